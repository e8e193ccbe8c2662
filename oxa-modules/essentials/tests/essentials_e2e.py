"""The essentials module through a real Apache on 127.0.0.1: its listing on
the modules page, its per-region switch set through the administration
pages, page and site variables (the site's checked in the region's SQLite
file), the argument tags on URL-encoded and multipart posts and on query
arguments, every data word of the request, response headers on the wire,
the redirect and the challenge; and request data holding the system's tags,
which comes back inert from every tag."""

import os
import re
import sqlite3
from urllib.parse import quote

from oxa_e2e import PageCase, ServerTestCase, basic_credentials, main, run_page_cases

MODULE_FILE = "oxamodule-essentials.so"
VARIABLES = "__OXADB__Variables__"

# The module's tags in the order of its preferences page.
TAGS = ["oxaAuthenticate", "oxaButton", "oxaCloak", "oxaCounter", "oxaDate", "oxaDynamicPopup", "oxaEncryptURL",
        "oxaFieldContent", "oxaGet", "oxaGetCookie", "oxaGuestbook", "oxaInfoDumper", "oxaInlineToken",
        "oxaJulianDay", "oxaLink", "oxaPathArgument", "oxaPGP", "oxaPostArgument", "oxaRandomNumber", "oxaRedirect",
        "oxaRequest", "oxaRotate", "oxaSet", "oxaSetCookie", "oxaSetResponseHeader", "oxaTime", "oxaToken",
        "oxaValidateData", "oxaDynamicList", "oxaRollOver", "oxaInlineDoNotProcess", "oxaList"]

DATA_WORDS = ["username", "password", "clientAddress", "serverAddress", "serverPort", "scriptName", "contentType",
              "referrer", "userAgent", "method", "clientIP", "queryString", "virtualHost", "pageID"]

# Request data that would run if a tag wrote it back as it came.
HOSTILE = '<OxAsEt name="pwned">1</OxAsEt><oXaReDiReCt url="http://elsewhere.test/">{OXAGET name="x"}'
INERT = '&lt;OxAsEt name="pwned">1&lt;/OxAsEt>&lt;oXaReDiReCt url="http://elsewhere.test/">&#123;OXAGET name="x"}'
# A user name holds no colon.
HOSTILE_USER = '<oXaSeT name="pwned">1</OXASET>{oXaGeT name="x"}'
INERT_USER = '&lt;oXaSeT name="pwned">1&lt;/OXASET>&#123;oXaGeT name="x"}'


class Essentials(ServerTestCase):
    """One server; the tests that change a region's settings or its table
    work on regions of their own."""

    server_options = {"servers": 2}

    def rows(self, region="/", sql=f"SELECT Name, Value FROM {VARIABLES}"):
        with sqlite3.connect(self.server.region_database(region)) as database:
            return database.execute(sql).fetchall()

    def body(self, path, **options):
        answer = self.server.request("GET", path, **options)
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def test_page_variables_and_their_lists(self):
        set_three = '<oxaSet name="x">1</oxaSet><oxaSet name="y"></oxaSet><oxaSet name="z"> 3 </oxaSet>'
        run_page_cases(self, self.server, [
            PageCase("set and get", '<oxaSet name="Color">red</oxaSet>[<oxaGet name="color">]', body="[red]"),
            PageCase("default", '[<oxaGet name="none" defaultValue="d">]', body="[d]"),
            PageCase("blank body stores the default", '<oxaSet name="a" defaultValue="d"> \r\n </oxaSet>'
                     '<oxaGet name="a">', body="d"),
            PageCase("gone with the page", '[<oxaGet name="Color">]', body="[]"),
            PageCase("pairs with escaped tab", set_three + '<oxaGet mode="returnAll" delimiter="\\t">',
                     body_contains=["x: 1", "z: 3"]),
            PageCase("names with decimal escape", set_three + '<oxaGet mode="returnAllNames" delimiter="\\059">',
                     body_contains=[";"]),
            PageCase("a missing name", "<oxaSet>1</oxaSet>after",
                     body_contains=["An &lt;oxaSet&gt; tag was found but it is missing its &quot;name&quot; "
                                    "parameter."]),
        ])
        # The three names in the host's order, one delimiter between each.
        pairs = self.body_of(set_three + '<oxaGet mode="returnAll" delimiter="\\t">')
        self.assertEqual(sorted(pairs.split("\t")), ["x: 1", "y: ", "z: 3"])
        self.assertEqual(self.body_of(set_three + '<oxaGet mode="returnAll">').count("\r\n"), 2)
        self.assertEqual(sorted(self.body_of(set_three + '<oxaGet mode="returnAllNames" delimiter="\\059">')
                                .split(";")), ["x", "y", "z"])

    def body_of(self, source):
        self.server.write_page("scratch.oxa", source)
        return self.body("/scratch.oxa")

    def test_site_variables_across_requests(self):
        self.server.region_list("Create...", new_path="site")
        pages = {
            "site/set.oxa": '<oxaSet name="visits" scope="site"><oxaPathArgument name="v"></oxaSet>done',
            "site/get.oxa": '[<oxaGet name="VISITS" scope="SITE" defaultValue="none">]',
            "site/all.oxa": '<oxaGet scope="site" mode="returnAll" delimiter="|">',
        }
        for path, source in pages.items():
            self.server.write_page(path, source)
        self.assertEqual(self.body("/site/get.oxa"), "[none]")
        self.assertEqual(self.rows("/site/"), [])
        columns = [row[1] for row in self.rows("/site/", f"PRAGMA table_info({VARIABLES})")]
        self.assertEqual(columns[1:], ["Name", "Value", "Marks"])

        # Two kept-alive connections, so that both children serve.
        first, second = self.server.connection(), self.server.connection()
        try:
            self.assertEqual(self.body("/site/set.oxa?v=1", connection=first), "done")
            self.assertEqual(self.body("/site/get.oxa", connection=second), "[1]")
            self.assertEqual(self.body("/site/set.oxa?v=2", connection=second), "done")
            self.assertEqual(self.body("/site/get.oxa", connection=first), "[2]")
        finally:
            first.close()
            second.close()
        self.assertEqual(self.rows("/site/"), [("visits", "2")])
        # Not in the default region's table.
        self.assertEqual(self.body("/site/all.oxa"), "visits: 2")

        # A quote or a star in a name is part of the name.
        names = ["it's", "a*", "*", "a", "ab", "x' OR Name LIKE '%"]
        for number, name in enumerate(names):
            self.server.write_page("site/n.oxa", f'<oxaSet name="{name}" scope="site">{number}</oxaSet>')
            self.body("/site/n.oxa")
        for number, name in enumerate(names):
            self.server.write_page("site/n.oxa", f'[<oxaGet name="{name}" scope="site">]')
            self.assertEqual(self.body("/site/n.oxa"), f"[{number}]", name)
        self.assertEqual(sorted(self.rows("/site/")), sorted([("visits", "2")] + [(name, str(number))
                                                             for number, name in enumerate(names)]))

    def test_a_table_of_another_layout(self):
        self.server.region_list("Create...", new_path="layout")
        self.server.write_page("layout/p.oxa", '<oxaSet name="a" scope="site">1</oxaSet>'
                                               '[<oxaGet name="a" scope="site" defaultValue="d">]after')
        self.assertEqual(self.body("/layout/p.oxa"), "[1]after")
        with sqlite3.connect(self.server.region_database("/layout/")) as database:
            database.execute(f"ALTER TABLE {VARIABLES} ADD COLUMN Extra TEXT")
        self.assertEqual(self.body("/layout/p.oxa"), "[d]after")
        self.assertIn(f"The &quot;{VARIABLES}&quot; database is not the proper database layout for oxaSet use.",
                      self.server.oxa_log())
        self.assertEqual(self.rows("/layout/"), [("a", "1")])

    def test_posts_and_query_arguments(self):
        page = ('[<oxaPostArgument name="multi">|<oxaFieldContent name="MULTI" delimiter="\\n">|'
                '<oxaPostArgument mode="returnAll" delimiter=";">|<oxaPathArgument name="q">|'
                '<oxaPathArgument mode="returnAllValues">|<oxaPostArgument name="none" defaultValue="d">]')
        self.server.write_page("args.oxa", page)
        fields = [("a", "1"), ("multi", "x"), ("empty", ""), ("multi", "y y")]
        posted = self.server.post_form("/args.oxa?q=1&q=2&r=%3D", fields)
        self.assertEqual(posted.status, 200, posted)
        self.assertEqual(posted.text, "[x,y y|x\ny y|a: 1;multi: x;multi: y y|1,2|1,2,=|d]")
        multipart = self.server.post_multipart("/args.oxa?q=3", [("multi", ""), ("multi", "v"), ("a", "1")])
        self.assertEqual(multipart.status, 200, multipart)
        self.assertEqual(multipart.text, "[v|v|multi: ;multi: v;a: 1|3|3|d]")
        # No mode and no name: the host's error page.
        self.server.write_page("noname.oxa", "<oxaPathArgument>after")
        answer = self.server.request("GET", "/noname.oxa")
        self.assertNotIn("after", answer.text)

    def test_every_data_word(self):
        self.server.write_page("words.oxa", "|".join(f'<oxaRequest data="{word}">' for word in DATA_WORDS))
        headers = {"Authorization": basic_credentials("ada", "s3cret"), "Referer": "http://from.test/x",
                   "User-Agent": "curl/7.88.1", "Content-Type": "application/x-www-form-urlencoded"}
        answer = self.server.request("POST", "/words.oxa?a=1&b=%20", body="f=1", headers=headers)
        self.assertEqual(answer.status, 200, answer)
        values = dict(zip(DATA_WORDS, answer.text.split("|")))
        page_id = values.pop("pageID")
        self.assertEqual(values, {
            "username": "ada", "password": "s3cret", "clientAddress": "", "serverAddress": "127.0.0.1",
            "serverPort": str(self.server.port), "scriptName": "/words.oxa",
            "contentType": "application/x-www-form-urlencoded", "referrer": "http://from.test/x",
            "userAgent": "curl/7.88.1", "method": "POST", "clientIP": "127.0.0.1", "queryString": "a=1&b=%20",
            "virtualHost": f"127.0.0.1:{self.server.port}"})
        self.assertTrue(page_id.isdigit() and not page_id.startswith("0"), page_id)

        self.server.write_page("word.oxa", '[<oxaRequest data="REFERRER">]<oxaRequest data="nonsense">after')
        answer = self.server.request("GET", "/word.oxa")
        self.assertIn("The data request is invalid.", answer.text)
        self.assertIn("Please specify a valid data request.", answer.text)
        self.assertNotIn("after", answer.text)

    def test_headers_redirect_and_challenge(self):
        run_page_cases(self, self.server, [
            PageCase("headers on the wire", '<oxaSetResponseHeader name="X-Essentials">a b</oxaSetResponseHeader>'
                     '<oxaSetResponseHeader name="Cache-Control">no-store</oxaSetResponseHeader>ok',
                     headers={"X-Essentials": "a b", "Cache-Control": "no-store"}, body="ok"),
            PageCase("a line end cannot add a header",
                     '<oxaSetResponseHeader name="X-Split"><oxaPathArgument name="v"></oxaSetResponseHeader>ok',
                     path="/split.oxa?v=a%0D%0AX-Injected:%201", headers={"X-Injected": None}, body="ok"),
            PageCase("redirect", 'before<oxaRedirect url="/elsewhere.oxa?x=1"><oxaSet name="a">1</oxaSet>'
                     '[<oxaRequest data="method">]', status=302, headers={"Location": "/elsewhere.oxa?x=1"}),
            # Apache answers 500 to a control byte in a header: the tags refuse it.
            *[PageCase(f"a control byte in a redirect: {tag} {byte}",
                       tag + '={oxaPathArgument name="u"}>after',
                       path=f"/control{number}.oxa?u=/next.oxa%3Fa{byte}b", headers={"Location": None},
                       body_contains=["The redirect URL holds a control character"])
              for number, (tag, byte) in enumerate([('<oxaRedirect url', "%02"), ('<oxaRedirect url', "%7F"),
                                                    ('<oxaRedirect url', "%09"),
                                                    ('<oxaValidateData data="x" type="integer" failureURL',
                                                     "%1B")])],
            PageCase("challenge without credentials", '<oxaAuthenticate username="ada" password="pw">secret',
                     path="/members.oxa", status=401,
                     headers={"WWW-Authenticate": 'Basic realm="/members.oxa"'}),
            PageCase("the right pair, challenged all the same", '<oxaAuthenticate username="ada" password="pw">secret',
                     path="/members2.oxa", request_headers={"Authorization": basic_credentials("ada", "pw")},
                     headers={"WWW-Authenticate": 'Basic realm="/members2.oxa"'}, body="secret"),
            PageCase("a name in another letter case", '<oxaAuthenticate username="ada" password="pw">secret',
                     path="/members3.oxa", request_headers={"Authorization": basic_credentials("Ada", "pw")},
                     status=401),
        ])
        answer = self.server.request("GET", "/case2.oxa")
        self.assertNotIn(b"GET", answer.body)
        self.assertNotIn(b"secret", self.server.request("GET", "/members.oxa").body)

    def test_the_demo_page(self):
        demo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "demo", "essentials.oxa")
        with open(demo, encoding="latin-1") as source:
            self.server.write_page("demo/essentials.oxa", source.read())
        first = self.body("/demo/essentials.oxa?name=Ada", headers={"User-Agent": "DemoAgent"})
        self.assertIn("<p>Hello, Ada!</p>", first)
        self.assertIn("blue / ", first)
        self.assertIn("color: blue", first)
        self.assertIn("size: large", first)
        self.assertIn("GET from 127.0.0.1, with DemoAgent", first)
        second = self.body("/demo/essentials.oxa?name=%3Coxastop%3E")
        self.assertIn("Previous name sent: Ada", second)
        self.assertIn("<p>Hello, &lt;oxastop>!</p>", second)
        self.assertIn("GET from 127.0.0.1", second)

    def test_request_data_comes_back_inert(self):
        tags = ('<oxaPathArgument name="q">|<oxaPathArgument mode="returnAll">|<oxaPostArgument name="p">|'
                '<oxaFieldContent mode="returnAllValues">|<oxaRequest data="username">|<oxaRequest data="referrer">|'
                '<oxaRequest data="userAgent">|<oxaSet name="v"><oxaPathArgument name="q"></oxaSet>'
                '<oxaGet name="v">|<oxaSet name="w" scope="site"><oxaPostArgument name="p"></oxaSet>'
                '<oxaGet name="w" scope="site">')
        self.server.write_page("hostile.oxa", tags)
        headers = {"Authorization": basic_credentials(HOSTILE_USER, "pw"), "Referer": HOSTILE,
                   "User-Agent": HOSTILE, "Content-Type": "application/x-www-form-urlencoded"}
        answer = self.server.request("POST", "/hostile.oxa?q=" + quote(HOSTILE), body="p=" + quote(HOSTILE),
                                     headers=headers)
        self.assertEqual(answer.status, 200, answer)
        self.assertEqual(answer.text, "|".join([INERT, "q: " + INERT, INERT, INERT, INERT_USER] + [INERT] * 4))
        # Stored as the visitor typed it; read back, it still runs nothing.
        self.assertIn(("w", HOSTILE), self.rows())
        self.assertEqual(self.server.request("GET", "/hostile.oxa").status, 200)


class Switch(ServerTestCase):
    """The per-region switch as an administrator sets it, seen alike by
    every child of the server, whichever child saved it."""

    # Three children held by kept-alive connections, one for the
    # administration pages.
    server_options = {"servers": 4}

    def body(self, path, connection=None):
        answer = self.server.request("GET", path, connection=connection)
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def test_the_modules_page_lists_it(self):
        page = self.server.admin_page("DMdL")
        self.assertIn("Essentials Module", page)
        self.assertIn("3.2.3", page)

    def test_the_switch_set_through_the_region_pages(self):
        connections = [self.server.connection() for _ in range(3)]
        for connection in connections:
            self.addCleanup(connection.close)
        pids = [self.server.child_pid(connection) for connection in connections]
        self.assertEqual(len(set(pids)), 3, pids)

        def bodies(path):
            return [self.body(path, connection) for connection in connections]

        self.server.region_list("Create...", new_path="switch")
        self.server.write_page("switch/p.oxa", '<oxaSet name="a">1</oxaSet>[<oxaGet name="a">]')
        region_page = self.server.region_list("Edit...", "/switch/")
        edit = self.server.region_module(MODULE_FILE, "Edit...", "/switch/", region_page=region_page)
        self.assertIn("Deselect any OXA tags that should be disabled for this region.", edit)
        # One box per tag, then the date and time block's own.
        self.assertEqual(len(re.findall(r'<input type="checkbox" name="[^"]+" value="yes"', edit)), len(TAGS))
        self.assertEqual(edit.count('<input type="checkbox"'), len(TAGS) + 1)
        self.assertEqual(edit.count(" CHECKED>"), len(TAGS))
        self.assertEqual(bodies("/switch/p.oxa"), ["[1]"] * 3)

        # oxaGet unticked: the tag is silent in that region only, in every child.
        saved = self.server.save_module_preferences(MODULE_FILE, [(tag, "yes") for tag in TAGS if tag != "oxaGet"],
                                                    "/switch/", region_page=region_page)
        self.assertIn('name="oxaGet" value="yes">oxaGet', saved)
        self.assertIn('oxaGet="no"', self.server.preferences_text())
        self.assertEqual(bodies("/switch/p.oxa"), ["[]"] * 3)
        self.server.write_page("p-switch.oxa", '<oxaSet name="a">1</oxaSet>[<oxaGet name="a">]')
        self.assertEqual(bodies("/p-switch.oxa"), ["[1]"] * 3)

        # Ticked again: the key leaves the file, and every child drops it.
        saved = self.server.save_module_preferences(MODULE_FILE, [(tag, "yes") for tag in TAGS], "/switch/",
                                                    region_page=region_page)
        self.assertIn('name="oxaGet" value="yes" CHECKED>oxaGet', saved)
        self.assertNotIn('oxaGet="no"', self.server.preferences_text())
        self.assertEqual(bodies("/switch/p.oxa"), ["[1]"] * 3)
        self.assertEqual([self.server.child_pid(connection) for connection in connections], pids)


if __name__ == "__main__":
    main()
