"""The commerce and plus modules through a real Apache on 127.0.0.1: both
load and appear on the modules page, their region pages show their tags and
switch them off; the card number check; the credit bank's page modes
against the region's SQLite file (read with Python's sqlite3), its redirects
and names the search language would read loosely; its administration pages
browsed with Basic credentials; and forty parallel deductions from one
balance on four children, each credit spent once."""

import re
import sqlite3
import threading

from oxa_e2e import (ADMINISTRATOR, OXAServer, PageCase, ServerTestCase, basic_credentials, main,
                     run_page_cases)

COMMERCE = "oxamodule-commerce.so"
PLUS = "oxamodule-plus.so"
TABLE = "__OXADB__Credit_Bank__"
ADMIN_PAGE = "/bank/admin.oxa"

# The buttons: the prefix and each code in base 36.
ADD_GROUP = "1oxaCreditBankAction=I56MH3"
LIST_USERS = "1oxaCreditBankAction=L6H65U"
CONFIRM_GROUP_DELETION = "1oxaCreditBankAction=IPL3R8"
DELETE_GROUP = "1oxaCreditBankAction=IZ6URR"
ADD_USER = "1oxaCreditBankAction=I56MHH"
CONFIRM_USER_DELETION = "1oxaCreditBankAction=IPL6IS"
DELETE_USER = "1oxaCreditBankAction=IZ6US5"
SET = "1oxaCreditBankAction=N50T37"
RAISE = "1oxaCreditBankAction=KDHF1U"
LOWER = "1oxaCreditBankAction=IZ6T0Y"
GROUP = "oxaCreditBank2_Group"
USER = "oxaCreditBank2_Username"
CREDITS = "oxaCreditBank2_Credits"
LIST_NUMBER = "oxaCreditBank2_ListNumber"

COMMERCE_TAGS = ["oxaBannerAd", "oxaCreditBank", "oxaCreditCard"]
PLUS_TAGS = ["oxaAuthenticateDB", "oxaGuestbookDB", "oxaPoll", "oxaQuiz"]


def bank(mode, **attributes):
    return f'<oxaCreditBank mode="{mode}"' + "".join(f' {k}="{v}"' for k, v in attributes.items()) + ">"


def accounts(server):
    """{user name: credits} of the region's accounts."""
    with sqlite3.connect(server.region_database()) as database:
        return dict(database.execute(f"SELECT Username, Credits FROM {TABLE} WHERE Group_Identifier = 0"))


def group_records(server):
    with sqlite3.connect(server.region_database()) as database:
        return sorted(row[0] for row in database.execute(f'SELECT "Group" FROM {TABLE} WHERE Group_Identifier = 1'))


class Modules(ServerTestCase):
    """Both modules on the modules page and on a region's page."""

    server_options = {"servers": 2}

    def test_both_modules_are_loaded_and_listed(self):
        page = self.server.admin_page("DMdL")
        for name, version in (("Commerce Module", "3.2.3"), ("Plus Module", "3.2.1")):
            self.assertIn(name, page)
            self.assertIn(version, page)

    def test_their_region_pages_switch_their_tags(self):
        self.server.region_list("Create...", new_path="switch")
        pages = {"card": '[<oxaCreditCard cardNumber="4111111111111111">]', "poll": "[<oxaPoll>]"}
        for name, source in pages.items():
            self.server.write_page(f"switch/{name}.oxa", source)
            self.server.write_page(f"{name}.oxa", source)
        region_page = self.server.region_list("Edit...", "/switch/")
        for module, tags, off in ((COMMERCE, COMMERCE_TAGS, "oxaCreditCard"), (PLUS, PLUS_TAGS, "oxaPoll")):
            with self.subTest(module):
                edit = self.server.region_module(module, "Edit...", "/switch/", region_page=region_page)
                self.assertIn("Deselect any OXA tags that should be disabled for this region.", edit)
                self.assertEqual(re.findall(r'<input type="checkbox" name="([^"]+)" value="yes" CHECKED>', edit), tags)
                saved = self.server.save_module_preferences(module, [(tag, "yes") for tag in tags if tag != off],
                                                            "/switch/", region_page=region_page)
                self.assertIn(f'name="{off}" value="yes">{off}', saved)
                self.assertEqual(self.server.module_preferences(module, "/switch/"), {off: "no"})
        self.assertEqual(self.server.request("GET", "/switch/card.oxa").text, "[]")
        self.assertEqual(self.server.request("GET", "/card.oxa").text, "[Yes]")
        self.assertEqual(self.server.request("GET", "/switch/poll.oxa").text, "[]")
        self.assertIn("tag was found but it is missing its &quot;name&quot; parameter.",
                      self.server.request("GET", "/poll.oxa").text)


class Pages(ServerTestCase):
    """The card check and the credit bank's page modes, one server, one
    child."""

    server_options = {"servers": 1}

    def test_card_numbers(self):
        numbers = [("4111111111111111", "Yes"), ("4111111111111112", "No"), ("4111 1111 1111 1111", "Yes"),
                   ("4111-1111-1111-1111", "Yes"), ("  378282246310005 ", "Yes"), ("0000000000000", "No"),
                   ("424242424242", "No"), ("42424242424242424", "No"), ("4111x11111111111", "No"),
                   ("4111\t1111 1111 1111", "No")]
        run_page_cases(self, self.server, [
            PageCase(number, f'[<oxaCreditCard cardNumber="{number}">]', body=f"[{answer}]")
            for number, answer in numbers] + [
            PageCase("no number", '<oxaCreditCard number="4111111111111111">after',
                     body_contains=["An &lt;oxaCreditCard&gt; tag was found but it is missing its "
                                    "&quot;cardNumber&quot; parameter.",
                                    "Check the &lt;oxaCreditCard&gt; tag to see if the &quot;cardNumber&quot; "
                                    "parameter is missing or misspelled."]),
        ])

    def test_credit_bank_modes(self):
        def case(name, source, answer):
            return PageCase(name, "[" + source + "]", body=f"[{answer}]")
        run_page_cases(self, self.server, [
            case("add", bank("addUser", group="club", username="ann", amount="3"), "Yes"),
            case("add without amount", bank("addUser", group="club", username="bob"), "Yes"),
            case("query", bank("QueryUser", username="ann"), "Yes"),
            case("query unknown", bank("queryUser", username="nobody"), "No"),
            case("credits", bank("queryCredits", username="ann"), "3"),
            case("credits unknown", bank("queryCredits", username="nobody"), "0"),
            case("increment", bank("increment", username="bob", amount="2"), "Yes"),
            case("increment unknown", bank("increment", username="nobody", amount="2"), "No"),
            case("decrement too much", bank("decrement", group="club", username="ann", amount="4"), "No"),
            case("decrement", bank("decrement", group="club", username="ann", amount="3"), "Yes"),
            case("decrement in another group", bank("decrement", group="other", username="bob", amount="1"),
                 "Unknown Account"),
            case("negative amount", bank("increment", username="bob", amount="-1"), "No"),
            case("oversized amount", bank("increment", username="bob", amount="2147483648"), "No"),
            case("delete", bank("deleteUser", username="ann"), "Yes"),
            case("delete again", bank("deleteUser", username="ann"), "No"),
            PageCase("duplicate", bank("addUser", group="other", username="bob") + "after",
                     body_contains=["The given username is already in use.",
                                    "Please specify a unique username for this record."]),
            PageCase("invalid mode", bank("withdraw", username="bob") + "after",
                     body_contains=["The given mode is invalid.", "Please specify a valid mode for the tag."]),
        ])
        self.assertEqual(accounts(self.server), {"bob": 2})
        self.assertEqual(group_records(self.server), ["club"])

    def test_redirects(self):
        self.server.write_page("add.oxa", bank("addUser", group="r", username="rita", amount="1"))
        self.assertEqual(self.server.request("GET", "/add.oxa").text, "Yes")
        urls = {"allowedURL": "/allowed.html", "deniedURL": "/denied.html", "unknownAccountURL": "/unknown.html"}
        for name, user, target in (("allowed", "rita", "/allowed.html"), ("denied", "rita", "/denied.html"),
                                   ("unknown", "nobody", "/unknown.html")):
            with self.subTest(name):
                self.server.write_page("go.oxa", bank("decrementAndRedirect", group="r", username=user, amount="1",
                                                      **urls))
                answer = self.server.request("GET", "/go.oxa")
                self.assertEqual(answer.status, 302, answer)
                self.assertEqual(answer.header("Location"), target)
        self.server.write_page("go.oxa", bank("decrementAndRedirect", group="r", username="rita", amount="1",
                                              allowedURL="/a", deniedURL="/d") + "after")
        self.assertIn("&quot;unknownAccountURL&quot;", self.server.request("GET", "/go.oxa").text)
        self.assertEqual(accounts(self.server)["rita"], 0)

    def test_names_reach_only_their_own_account(self):
        names = ["q'uote", "q*", "q", "*", "Q"]
        for credits, name in enumerate(names, 1):
            self.server.write_page("n.oxa", bank("addUser", group="names", username=name, amount=str(credits)))
            self.assertEqual(self.server.request("GET", "/n.oxa").text, "Yes", name)
        for name in ("q'uote", "q*", "*"):
            self.server.write_page("n.oxa", bank("decrement", group="names", username=name, amount="1"))
            self.assertEqual(self.server.request("GET", "/n.oxa").text, "Yes", name)
        stored = accounts(self.server)
        self.assertEqual({name: stored[name] for name in names}, {"q'uote": 0, "q*": 1, "q": 3, "*": 3, "Q": 5})


class Administration(ServerTestCase):
    """The administration of region "/" browsed with Basic credentials."""

    server_options = {"servers": 1, "pages": {ADMIN_PAGE.lstrip("/"): bank("admin", displayLimit="3")}}

    def press(self, button=None, fields=(), credentials=ADMINISTRATOR):
        fields = list(fields) + ([(button, "label")] if button else [])
        headers = {"Authorization": basic_credentials(*credentials)} if credentials else {}
        return self.server.post_form(ADMIN_PAGE, fields, headers=headers)

    def page(self, button=None, fields=()):
        answer = self.press(button, fields)
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    @staticmethod
    def listed(page):
        """(user name, credits) of each row of an account list, names as written."""
        return re.findall(r'name="oxaCreditBank2_Username" value="([^"]*)">[^<]*</td>'
                          r'<td bgcolor="[^"]+" align="right">(-?\d+)</td>', page)

    def test_browsing_as_an_administrator(self):
        # Without credentials: 401, and nothing is made.
        answer = self.press(ADD_GROUP, [(GROUP, "Gold")], credentials=None)
        self.assertEqual(answer.status, 401)
        self.assertEqual(answer.header("WWW-Authenticate"), f'Basic realm="{ADMIN_PAGE}"')
        self.assertEqual(self.press(credentials=("admin", "kvq")).status, 401)

        self.assertIn("<b>Group Name</b>", self.page())
        for group in ("Gold", "<script>x</script>", "Gold"):
            groups = self.page(ADD_GROUP, [(GROUP, group)])
        self.assertIn("&lt;script&gt;x&lt;/script&gt;", groups)
        self.assertNotIn("<script>x</script>", groups)
        self.assertEqual(group_records(self.server), ["<script>x</script>", "Gold"])

        for number in range(1, 8):
            self.page(ADD_USER, [(GROUP, "Gold"), (USER, f"u{number}"), (CREDITS, str(number))])
        first = self.page(LIST_USERS, [(GROUP, "Gold")])
        self.assertIn("<b>&quot;Gold&quot; Users</b>", first)
        self.assertEqual(self.listed(first), [("u1", "1"), ("u2", "2"), ("u3", "3")])
        self.assertIn('value="&gt;&gt;"', first)
        self.assertNotIn('value="&lt;&lt;"', first)
        last = self.page(LIST_USERS, [(GROUP, "Gold"), (LIST_NUMBER, "2")])
        self.assertEqual(self.listed(last), [("u7", "7")])
        self.assertIn('value="&lt;&lt;"', last)
        self.assertNotIn('value="&gt;&gt;"', last)

        for button, number, credits in ((SET, "10", 10), (RAISE, "5", 15), (LOWER, "16", 15), (LOWER, "15", 0),
                                        (SET, "-3", 0), (SET, "2147483648", 0), (RAISE, "1e9", 0)):
            with self.subTest(button=button, number=number):
                page = self.page(button, [(GROUP, "Gold"), (USER, "u1"), (CREDITS, number), (LIST_NUMBER, "0")])
                self.assertEqual(self.listed(page)[0], ("u1", str(credits)))
                self.assertEqual(accounts(self.server)["u1"], credits)
        self.assertIn("The number of credits must be a whole number from 0 to 2147483647.", page)

        # The account question, then the deletion.
        question = self.page(CONFIRM_USER_DELETION, [(GROUP, "Gold"), (USER, "u2"), (LIST_NUMBER, "0")])
        self.assertIn("Are you sure you want to delete u2?", question)
        self.assertIn("u2", accounts(self.server))
        self.page(DELETE_USER, [(GROUP, "Gold"), (USER, "u2"), (LIST_NUMBER, "0")])
        self.assertNotIn("u2", accounts(self.server))

        # Changes refused without credentials or from another site.
        self.assertEqual(self.press(SET, [(GROUP, "Gold"), (USER, "u3"), (CREDITS, "99")], credentials=None).status,
                         401)
        foreign = self.server.post_form(ADMIN_PAGE, [(GROUP, "Gold"), (USER, "u3"), (CREDITS, "99"), (SET, "=")],
                                        headers={"Authorization": basic_credentials(*ADMINISTRATOR),
                                                 "Origin": "http://elsewhere.example"})
        self.assertIn("The change was posted from another site and was not made.", foreign.text)
        self.assertEqual(accounts(self.server)["u3"], 3)

        # The group question, then the group goes with its accounts.
        question = self.page(CONFIRM_GROUP_DELETION, [(GROUP, "Gold")])
        self.assertIn("Are you sure you want to delete the &quot;Gold&quot; group and all the usernames it "
                      "contains?", question)
        self.page(DELETE_GROUP, [(GROUP, "Gold")])
        self.assertEqual(accounts(self.server), {})
        self.assertEqual(group_records(self.server), ["<script>x</script>"])


class Parallel(ServerTestCase):
    """Four children spending from one balance at once."""

    server_options = {"servers": 4}

    def test_each_credit_is_spent_once(self):
        self.server.write_page("add.oxa", bank("addUser", group="crowd", username="payer", amount="25"))
        self.assertEqual(self.server.request("GET", "/add.oxa").text, "Yes")
        self.server.write_page("spend.oxa", "[" + bank("decrement", group="crowd", username="payer", amount="1")
                               + "]")
        answers = []
        lock = threading.Lock()
        start = threading.Barrier(40)

        def spend():
            start.wait()
            text = self.server.request("GET", "/spend.oxa").text
            with lock:
                answers.append(text)
        threads = [threading.Thread(target=spend) for _ in range(40)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(120)
        self.assertEqual(len(answers), 40)
        self.assertEqual(answers.count("[Yes]"), 25, answers)
        self.assertEqual(answers.count("[No]"), 15, answers)
        self.assertEqual(accounts(self.server)["payer"], 0)

    def test_groups_added_at_once_both_exist(self):
        pages = {f"g{n}.oxa": bank("addUser", group=f"new{n}", username=f"first{n}") for n in range(1, 5)}
        for path, source in pages.items():
            self.server.write_page(path, source)
        answers = {}
        start = threading.Barrier(len(pages))

        def add(path):
            start.wait()
            answers[path] = self.server.request("GET", "/" + path).text
        threads = [threading.Thread(target=add, args=(path,)) for path in pages]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(120)
        self.assertEqual(answers, {path: "Yes" for path in pages})
        self.assertEqual([group for group in group_records(self.server) if group.startswith("new")],
                         ["new1", "new2", "new3", "new4"])


if __name__ == "__main__":
    main()
