"""The basket administration through a real Apache on 127.0.0.1, browsed as
an administrator would: with curl-like posts and Basic credentials, the
refusals of the gate and of another site's post, a basket added, its option
pages saved and read back through the export and SQLite, a basket page of
another child using the saved token method at once, defaulting and
deleting; then one flow clicked through in headless Chromium."""

import json
import os
import re
import sqlite3

from oxa_browser import Browser, chromium_or_skip, output_folder
from oxa_e2e import ADMINISTRATOR, ServerTestCase, basic_credentials, main, page_code

ADMIN_PAGE = "/shop/admin.oxa"
BASKET_PAGE = "/shop/basket.oxa"
PREFIX = "1oxaShoppingBasketAction="
HANDLE = "oxaShoppingBasket_SBHandle"
OPTIONS = "oxaShoppingBasket_Options"
PASSPHRASE = "correct horse battery"


def button(code):
    return PREFIX + page_code(code)


class BasketAdministration(ServerTestCase):
    server_options = {"servers": 3,
                      "pages": {ADMIN_PAGE.lstrip("/"): '<oxaShoppingBasket mode="admin"></oxaShoppingBasket>',
                                BASKET_PAGE.lstrip("/"): '<oxaShoppingBasket handle="shop"></oxaShoppingBasket>'}}

    def press(self, code=None, fields=(), credentials=ADMINISTRATOR, headers=None, connection=None):
        fields = list(fields) + ([(button(code), "label")] if code else [])
        headers = dict(headers or {})
        if credentials:
            headers["Authorization"] = basic_credentials(*credentials)
        return self.server.post_form(ADMIN_PAGE, fields, headers=headers, connection=connection)

    def page(self, code=None, fields=(), connection=None):
        answer = self.press(code, fields, connection=connection)
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def rows(self, sql="SELECT Name, Value FROM __OXADB__SB_Configs__ WHERE SB_Handle = 'shop' ORDER BY Name"):
        with sqlite3.connect(self.server.region_database()) as database:
            return [tuple(row) for row in database.execute(sql)]

    def configuration_table_exists(self):
        if not os.path.exists(self.server.region_database()):
            return False
        return bool(self.rows("SELECT name FROM sqlite_master WHERE name = '__OXADB__SB_Configs__'"))

    def test_1_the_gate_and_another_sites_post(self):
        for credentials in (None, ("admin", "wrong"), ("Admin", ADMINISTRATOR[1])):
            answer = self.press("ACfg", [(HANDLE, "shop")], credentials=credentials)
            self.assertEqual(answer.status, 401, credentials)
            self.assertEqual(answer.header("WWW-Authenticate"), f'Basic realm="{ADMIN_PAGE}"')
            self.assertNotIn("<form", answer.text)
        self.assertFalse(self.configuration_table_exists())

        answer = self.press("ACfg", [(HANDLE, "shop")], headers={"Origin": "http://elsewhere.example"})
        self.assertIn("The change was posted from another site and was not made.", answer.text)
        self.assertFalse(self.configuration_table_exists() and self.rows())

    def test_2_a_basket_configured_page_by_page(self):
        self.assertIn(">shop</td>", self.page("ACfg", [(HANDLE, "shop")]))
        self.assertIn('Configuration "shop"', self.page("LOps", [(HANDLE, "shop")]))
        description = "First line\r\n<script>alert(1)</script> <oxaStop>"

        # The save goes through one child; a basket page served by another
        # uses its token method on its next request.
        saver = self.server.connection()
        try:
            self.page("SOps", [(HANDLE, "shop"), (OPTIONS, "general"), ("7001", "Cookie"), ("7002", description)],
                      connection=saver)
            saving_child = self.server.child_pid(saver)
            basket = None
            for _ in range(50):
                other = self.server.connection()
                try:
                    if self.server.child_pid(other) != saving_child:
                        basket = self.server.request("GET", BASKET_PAGE, connection=other)
                        break
                finally:
                    other.close()
            self.assertIsNotNone(basket, "no other child served a connection")
        finally:
            saver.close()
        self.assertEqual(basket.status, 200, basket)
        self.assertRegex(basket.header("Set-Cookie") or "", r"^oxaToken=[0-9A-Z]+; path=/")

        self.page("SOps", [(HANDLE, "shop"), (OPTIONS, "customer information"), ("7004", " checked"),
                           ("7007", " checked"), ("7012", "Selective"), ("7013", " checked"), ("7066", " checked")])
        self.page("SOps", [(HANDLE, "shop"), (OPTIONS, "inventory"), ("7067", "yes"),
                           ("7068", "http://shop.example/out.oxa")])
        self.page("SOps", [(HANDLE, "shop"), (OPTIONS, "send order"), ("7069", "yes"), ("7070", PASSPHRASE),
                           ("7071", "yes"), ("7072", "Token"), ("7073", "Orders")])

        exported = self.server.request("GET", "/ShoppingBasketConfigs.oxamodule?handle=shop").text.split("\t")
        self.assertEqual(exported[:3], ["shop", "Cookie", description])
        self.assertEqual([exported[i] for i in (4, 5, 7, 12, 13, 14, 66)],
                         [" checked", "", " checked", "Selective", " checked", "", " checked"])
        self.assertEqual(exported[67:70], ["yes", "http://shop.example/out.oxa", "yes"])
        self.assertEqual(exported[71:74], ["yes", "Token", "Orders"])
        stored = dict(self.rows())
        self.assertEqual(stored[7070], exported[70])
        self.assertNotIn(PASSPHRASE, stored[7070])

        # No page shows the passphrase; the description comes back as text.
        for code in ("EGOp", "ECOp", "EIOp", "EOOp", "LOps"):
            self.assertNotIn(PASSPHRASE, self.page(code, [(HANDLE, "shop")]), code)
        general = self.page("EGOp", [(HANDLE, "shop")])
        self.assertIn("&lt;script&gt;alert(1)&lt;/script&gt; &lt;oxaStop&gt;</textarea>", general)
        self.assertIn('name="7001" value="Cookie" checked>', general)
        self.assertIn('name="7007" value=" checked" checked>', self.page("ECOp", [(HANDLE, "shop")]))
        # An empty passphrase field keeps the stored one.
        self.page("SOps", [(HANDLE, "shop"), (OPTIONS, "send order"), ("7070", ""), ("7072", "DateTime")])
        self.assertEqual(dict(self.rows())[7070], stored[7070])
        self.assertEqual(dict(self.rows())[7072], "DateTime")

        # Token method again: the basket sends no cookie.
        self.page("SOps", [(HANDLE, "shop"), (OPTIONS, "general"), ("7001", "Token"), ("7002", "")])
        self.assertIsNone(self.server.request("GET", BASKET_PAGE).header("Set-Cookie"))

        # Another site's save changes nothing.
        answer = self.press("SOps", [(HANDLE, "shop"), (OPTIONS, "general"), ("7001", "Both")],
                            headers={"Referer": "http://elsewhere.example/form.html"})
        self.assertIn("The change was posted from another site and was not made.", answer.text)
        self.assertEqual(dict(self.rows())[7001], "Token")

        # Defaulting one group removes exactly its rows; deleting the basket
        # removes all of them.
        before = {name for name, _ in self.rows()}
        self.assertIn("Are you sure you want to default the inventory options?",
                      self.page("DOpC", [(HANDLE, "shop"), (OPTIONS, "inventory")]))
        self.page("DOps", [(HANDLE, "shop"), (OPTIONS, "inventory")])
        self.assertEqual({name for name, _ in self.rows()}, before - {7067, 7068})
        self.page("ACfg", [(HANDLE, "keep")])
        self.assertIn('Are you sure you want to delete the "shop" configuration?',
                      self.page("DCCo", [(HANDLE, "shop")]))
        listed = self.page("DCfg", [(HANDLE, "shop")])
        self.assertNotIn(">shop</td>", listed)
        self.assertEqual(self.rows(), [])
        self.assertEqual(self.rows("SELECT SB_Handle, Name FROM __OXADB__SB_Configs__"), [("keep", 7000)])

    def test_3_rule_lists(self):
        prices = self.page("EPOp", [(HANDLE, "keep")])
        self.assertIn("Price Rules", prices)
        self.assertIn('name="oxaShoppingBasket_RuleName" value="buyOneGetOneFree"', prices)
        self.assertIn("Tax Rules", self.page("ETOp", [(HANDLE, "keep")]))

    def test_4_clicked_through_in_a_browser(self):
        program = chromium_or_skip(self)
        folder = output_folder()
        headers = {"Authorization": basic_credentials(*ADMINISTRATOR)}
        with Browser(program=program, headers=headers) as browser:
            def press(selector):
                browser.click(selector, then_loads=True)

            def submit(label, form_holding=None):
                """Presses the button labelled so; with form_holding, the one
                whose form holds a field matching that selector (the forms
                stand between table rows, so their fields are theirs by
                association, not by nesting)."""
                browser.evaluate(
                    "(() => { const b = [...document.querySelectorAll('input[type=submit]')].find(b => "
                    "b.value === %s && (%s === null || (b.form && [...b.form.elements].some(e => e.matches(%s))))); "
                    "b.setAttribute('data-pick', '1'); })()"
                    % (json.dumps(label), json.dumps(form_holding), json.dumps(form_holding or "*")))
                press("input[data-pick]")

            browser.open(self.server.url(ADMIN_PAGE))
            browser.screenshot(os.path.join(folder, "basket-list.png"))
            browser.type(f'input[name="{HANDLE}"][type="text"]', "browsed")
            submit("Add")
            self.assertIn("browsed", browser.evaluate("document.body.innerText"))
            submit("Edit", f'input[type="hidden"][value="browsed"]')
            self.assertIn('Configuration "browsed"', browser.evaluate("document.body.innerText"))
            browser.screenshot(os.path.join(folder, "option-groups.png"))
            submit("Edit", 'input[name="oxaShoppingBasket_Options"][value="customer information"]')
            browser.screenshot(os.path.join(folder, "customer-information.png"))
            for name in ("7005", "7023", "7045"):
                browser.click(f'input[name="{name}"]')
            browser.click('input[name="7012"][value="Selective"]')
            submit("Save")
            self.assertIn('Configuration "browsed"', browser.evaluate("document.body.innerText"))
            for options, picture in (("general", "general.png"), ("inventory", "inventory.png"),
                                     ("send order", "order-processing.png"), ("pricing", "price-rules.png")):
                submit("Edit", f'input[name="oxaShoppingBasket_Options"][value="{options}"]')
                browser.screenshot(os.path.join(folder, picture))
                submit("Back" if options == "pricing" else "Cancel")
            submit("Edit", 'input[name="oxaShoppingBasket_Options"][value="customer information"]')
            ticked = browser.evaluate("[...document.querySelectorAll('input[type=checkbox]:checked')]"
                                      ".map(e => e.name)")
            self.assertEqual(ticked, ["7005", "7023", "7045"])
            self.assertTrue(browser.evaluate("document.querySelector('input[name=\"7012\"][value=Selective]')"
                                             ".checked"))
        stored = self.rows("SELECT Name, Value FROM __OXADB__SB_Configs__ WHERE SB_Handle = 'browsed' "
                           "AND Value = ' checked' ORDER BY Name")
        self.assertEqual(stored, [(7005, " checked"), (7023, " checked"), (7045, " checked")])


PRODUCT = ('<form method="post" action="/lines.oxa">'
           '<oxaBuyMe productID="W1" name="Widget" price="10.00" priceRule="adminRule" mode="hidden"></form>')
LINES = '<oxaShoppingBasket handle="shop">[&oxaDBFieldProductID; &oxaSBItemPriceTotal;]</oxaShoppingBasket>'
RULE_NAME = "oxaShoppingBasket_RuleName"


class RuleAdministration(ServerTestCase):
    """Rules edited through one child while four children price a basket
    by them."""

    server_options = {"servers": 4,
                      "pages": {ADMIN_PAGE.lstrip("/"): '<oxaShoppingBasket mode="admin"></oxaShoppingBasket>',
                                "product.oxa": PRODUCT, "lines.oxa": LINES}}

    press = BasketAdministration.press
    page = BasketAdministration.page

    def rule(self, code, name, fields=(), group="pricing", connection=None):
        return self.page(code, [(HANDLE, "shop"), (RULE_NAME, name), (OPTIONS, group)] + list(fields),
                         connection=connection)

    def sql(self, statement):
        with sqlite3.connect(self.server.region_database()) as database:
            return [tuple(row) for row in database.execute(statement)]

    def test_every_child_prices_by_the_rule_as_edited(self):
        self.page("ACfg", [(HANDLE, "shop")])
        self.page("SOps", [(HANDLE, "shop"), (OPTIONS, "general"), ("7001", "Cookie"), ("7002", "")])
        self.page("EPOp", [(HANDLE, "shop")])

        # Without the administrator nothing is added.
        self.assertEqual(self.press("APRu", [(HANDLE, "shop"), (RULE_NAME, "adminRule")], credentials=None).status,
                         401)
        self.assertEqual(self.sql("SELECT Name FROM __OXADB__SB_Price_Rules__ WHERE Name = 'adminRule'"), [])
        self.assertIn(">adminRule</td>", self.rule("APRu", "adminRule"))
        editor = self.rule("EPRu", "adminRule")
        self.assertIn('Price Rule "adminRule"', editor)
        self.assertIn('name="oxaSBPriceRule_SegmentCount" value="1"', editor)
        self.assertIn('value="Remove Segment"', self.rule("APRS", "adminRule"))

        def save(first_break, connection=None):
            self.rule("SPRu", "adminRule", connection=connection, fields=[
                ("oxaSBPriceRule_Scope1", "item"), ("oxaSBPriceRule_StartValue1", "1"),
                ("oxaSBPriceRule_EndValue1", "0"), ("oxaSBPriceRule_PriceBreak1", first_break),
                ("oxaSBPriceRule_Scale1", "dollars"), ("oxaSBPriceRule_Step1", "0"),
                ("oxaSBPriceRule_Scheme1", "quantity"), ("oxaSBPriceRule_Scope2", "basket"),
                ("oxaSBPriceRule_StartValue2", "100"), ("oxaSBPriceRule_EndValue2", "0"),
                ("oxaSBPriceRule_PriceBreak2", "5"), ("oxaSBPriceRule_Scale2", "percent"),
                ("oxaSBPriceRule_Step2", "0"), ("oxaSBPriceRule_Scheme2", "weight")])
        save("1")
        self.assertEqual(self.sql("SELECT SegmentCount, Scope, StartValue, PriceBreak, Scale, Scheme "
                                  "FROM __OXADB__SB_Price_Rules__ WHERE Name = 'adminRule'"),
                         [(2, "item|basket", "1|100", "1|5", "dollars|percent", "quantity|weight")])

        widget = re.search(r'name="(oxaBuyMe=[^"]*)"', self.server.request("GET", "/product.oxa").text).group(1)
        token = self.server.post_form("/lines.oxa", [(widget, "1")]).header("Set-Cookie").split(";")[0]
        connections = [self.server.connection() for _ in range(4)]
        try:
            self.assertEqual(len({self.server.child_pid(connection) for connection in connections}), 4)

            def answers():
                return [self.server.request("GET", "/lines.oxa", headers={"Cookie": token},
                                            connection=connection).text for connection in connections]
            self.assertEqual(answers(), ["[W1 9.00]"] * 4)
            # Each child has the rule cached now; the edits go through the
            # first child (the four hold every child the server has).
            editor = connections[0]
            save("3", editor)
            self.assertEqual(answers(), ["[W1 7.00]"] * 4)
            self.rule("DPRS", "adminRule", connection=editor)
            self.assertEqual(self.sql("SELECT SegmentCount, Scope, PriceBreak, Scheme FROM __OXADB__SB_Price_Rules__ "
                                      "WHERE Name = 'adminRule'"), [(1, "item", "3", "quantity")])
            self.assertEqual(answers(), ["[W1 7.00]"] * 4)
            self.assertIn('delete the "adminRule" price rule?', self.rule("DPRC", "adminRule", connection=editor))
            self.assertNotIn(">adminRule</td>", self.rule("DPRu", "adminRule", connection=editor))
            self.assertEqual(self.sql("SELECT Name FROM __OXADB__SB_Price_Rules__ WHERE Name = 'adminRule'"), [])
            for answer in answers():
                self.assertIn('The price rule "adminRule" is undefined.', answer)
        finally:
            for connection in connections:
                connection.close()

    def test_the_shipping_and_tax_editors(self):
        self.page("ACfg", [(HANDLE, "other")])
        fields = [(HANDLE, "other"), (OPTIONS, "shipping")]
        self.page("ASRu", fields + [(RULE_NAME, "<script>post</script>")])
        editor = self.page("ESRu", fields + [(RULE_NAME, "<script>post</script>")])
        self.assertIn('Shipping Rule "&lt;script&gt;post&lt;/script&gt;"', editor)
        self.assertNotIn("<script>", editor)
        self.assertIn('Base shipping charge:  \r\n<input type="text" size="5" name="oxaSBShippingRule_BaseCharge" '
                      'value="0">', editor)
        self.page("SSRu", fields + [(RULE_NAME, "<script>post</script>"), ("oxaSBShippingRule_BaseCharge", "2.5"),
                                    ("oxaSBShippingRule_BaseChargeScale", "percent")])
        self.assertEqual(self.sql("SELECT BaseCharge, BaseChargeScale, Scope FROM __OXADB__SB_Ship_Rules__"),
                         [("2.5", "percent", "item")])

        fields = [(HANDLE, "other"), (OPTIONS, "tax")]
        for name in ("city", "state"):
            self.page("ATRu", fields + [(RULE_NAME, name)])
        menu = self.page("ETRu", fields + [(RULE_NAME, "state")])
        self.assertIn('<option value="city">city', menu)
        self.assertNotIn('<option value="state"', menu)
        self.page("STRu", fields + [(RULE_NAME, "city"), ("oxaSBTaxRule_NextRule1", "state")])
        for name, next_rule in (("state", "city"), ("state", "STATE")):
            refused = self.page("STRu", fields + [(RULE_NAME, name), ("oxaSBTaxRule_Percent1", "8"),
                                                  ("oxaSBTaxRule_NextRule1", next_rule)])
            self.assertIn("The tax rule was not saved: its next rules lead back to it", refused)
        self.assertEqual(self.sql("SELECT Name, ifnull(Percent, ''), ifnull(NextRule, '') FROM __OXADB__SB_Tax_Rules__"
                                  " ORDER BY Name"), [("city", "0", "state"), ("state", "", "")])


class WithoutAnAdministratorPassword(ServerTestCase):
    server_options = {"servers": 1,
                      "pages": {ADMIN_PAGE.lstrip("/"): '<oxaShoppingBasket mode="admin"></oxaShoppingBasket>'}}

    def test_the_administration_opens_without_credentials(self):
        self.assertEqual(self.server.post_form(ADMIN_PAGE, []).status, 401)
        self.server.set_administrator("admin", "")
        answer = self.server.post_form(ADMIN_PAGE, [(HANDLE, "open"), (button("ACfg"), "Add")])
        self.assertEqual(answer.status, 200, answer)
        self.assertIn(">open</td>", answer.text)


if __name__ == "__main__":
    main()
