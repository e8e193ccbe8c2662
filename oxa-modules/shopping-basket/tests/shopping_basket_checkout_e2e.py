"""A checkout site and a basket site on one Apache on 127.0.0.1 (two
listeners, one OXA domain each, with its own region database): the
customer-information form built from the basket site's configuration over
HTTP, its failures against a basket site that is missing, answers 404 or
500 or stays silent, the confirm list posted to the basket site, the
confirmation page built from it (hidden fields, table, totals, summary),
the stock cases of the send-order list, and twenty parallel orders of a
stock of five."""

import concurrent.futures
import html.parser
import sqlite3
import time
import urllib.parse

from basket_seal import ENVIRONMENT, SEND_LIST, sealed_query
from oxa_e2e import OXAServer, ScriptedServer, ServerTestCase, free_port, main

BASKET, CHECKOUT = "Basket Site", "Checkout Site"
TOKEN = "TOK1"


class TwoSites(OXAServer):
    """Two OXA domains, each answering one listener's "127.0.0.1:<port>"."""

    @property
    def preferences(self):
        if not self.ports:
            return None
        lines = ["<OXA2>", "\t<modules>", '\t\tdisableAllModules="no"', "\t</modules>", "\t<domains>"]
        for name, port in ((BASKET, self.ports[0]), (CHECKOUT, self.ports[1])):
            lines += [f'\t\t<domain name="{name}">', f'\t\t\tvalidDomains="127.0.0.1:{port}"', "\t\t\t<regions>",
                      '\t\t\t\t<region path="/">', "\t\t\t\t</region>", "\t\t\t</regions>", "\t\t</domain>"]
        return "\n".join(lines + ["\t</domains>", "</OXA2>"]) + "\n"

    @preferences.setter
    def preferences(self, value):
        pass


def info_page(url, handle="shop"):
    return f'<form><oxaCollectUserInfo handle="{handle}" shoppingBasketURL="{url}"></form>'


def confirm_page(url, body=""):
    return (f'<form method="post" action="/send.oxa"><oxaConfirmOrder handle="shop" shoppingBasketURL="{url}">'
            f'{body}</oxaConfirmOrder></form>')


class HiddenFields(html.parser.HTMLParser):
    """The hidden inputs of a page as the browser would post them on."""

    def __init__(self, text):
        super().__init__()
        self.fields = []
        self.feed(text)

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "input" and attributes.get("type") == "hidden":
            self.fields.append((attributes["name"], attributes["value"]))


CARD = "4111111111111111"
VISITOR = '"><b>x</b><oxaStop>{oxaGet name="x"}'
CUSTOMER = [("PAYMENTMETHOD", "Credit Card"), ("CardType", "VISA"), ("CCNUMBER", CARD), ("EXPMO", "04"),
            ("EXPYE", "2029"), ("CCNAME", "A Lovelace"), ("bNAME", VISITOR), ("bADDRESS1", "1 Analytical Way"),
            ("bCITY", "London"), ("bSTATE", "Ohio"), ("bZIPCODE", "12345"), ("bCOUNTRY", "Albania"),
            ("bPHONE", "555"), ("sNAME", "Charles")]


class Checkout(ServerTestCase):
    server_class = TwoSites
    server_options = {"servers": 5, "listeners": 2, "environment": ENVIRONMENT,
                      "pages": {"tables.oxa": '<oxaSBProbeTables><oxaSBProbeStockTable name="Products">'}}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        answer = cls.server.request("GET", "/tables.oxa")
        assert answer.text.startswith("5 tables"), answer
        cls.server.write_page("info.oxa", info_page(cls.server.url("/")))
        cls.server.write_page("nourl.oxa", info_page(cls.server.url("")))
        cls.server.write_page("confirm.oxa", confirm_page(cls.server.url("/")))

    @classmethod
    def sql(cls, statement, parameters=()):
        with sqlite3.connect(cls.server.region_database(domain=BASKET)) as database:
            return [tuple(row) for row in database.execute(statement, parameters)]

    def configure(self, *options):
        self.sql("DELETE FROM __OXADB__SB_Configs__")
        rows = [(7000, "shop"), (7001, "Token")] + list(options)
        self.sql("INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES " +
                 ", ".join("('shop', ?, ?)" for _ in rows), [value for row in rows for value in row])

    def checkout(self, path, body=None, headers=None):
        headers = dict(headers or {})
        if body is not None:
            headers["Content-Type"] = "application/x-www-form-urlencoded"
            body = urllib.parse.urlencode(body)
        # The page may wait out the basket site's 30 s reply time: the client waits longer.
        connection = self.server.connection(listener=1, timeout=90)
        try:
            return self.server.request("POST" if body else "GET", path, body=body, headers=headers,
                                       connection=connection)
        finally:
            connection.close()

    def test_the_form_follows_the_gathering_method_of_the_basket_site(self):
        for options, present, absent in (
                ([], ['value="Credit Card" checked>', "<b>Name:</b>", 'name="bNAME" size="30" value=""',
                      "Shipping Information", "<option value=\"JCB\">JCB", "<OPTION>Guinea</OPTION>"], []),
                ([(7012, "Selective"), (7019, " checked"), (7022, " checked"), (7027, " checked")],
                 ['value="Purchase Order" checked>', 'value="Check">', "State:</td><td>\r\n<SELECT name=\"bSTATE\">"],
                 ["Credit Card", "Shipping Information", "Name:"]),
                ([(7012, "Selective"), (7013, " checked"), (7017, " checked"), (7005, " checked"),
                  (7014, " checked"), (7003, "authorize.net"), (7034, " checked"), (7056, " checked")],
                 ['name="x_Exp_Month"', '<option value="Mastercard">Mastercard\r\n</select>',
                  "<b>Name:</b></td><td><input type=\"text\" name=\"x_Ship_To_Name\""],
                 ["VISA", "Purchase Order", "Billing Information", 'name="x_Card_Num"'])):
            self.configure(*options)
            page = self.checkout(f"/info.oxa?oxaToken={TOKEN}")
            self.assertEqual(page.status, 200, page)
            for part in present:
                self.assertIn(part, page.text, options)
            for part in absent:
                self.assertNotIn(part, page.text, options)
        self.configure((7012, "Manual"))
        self.assertEqual(self.checkout(f"/info.oxa?oxaToken={TOKEN}").text, "<form></form>")
        # Without "/" at the end of the address the same request is made.
        self.assertEqual(self.checkout(f"/nourl.oxa?oxaToken={TOKEN}").text, "<form></form>")

    def test_posted_values_come_back_as_text_and_the_cookie_is_set_once(self):
        self.configure((7001, "Both"))
        visitor = '"><oxaStop>{oxaGet name="x"}'
        page = self.checkout(f"/info.oxa?oxaToken={TOKEN}", body={"bNAME": visitor, "bCOUNTRY": "Guinea"})
        self.assertIn('name="bNAME" size="30" value="&quot;&gt;&lt;oxaStop&gt;&#123;oxaGet name=&quot;x&quot;}"',
                      page.text)
        self.assertIn("<OPTION SELECTED>Guinea</OPTION>", page.text)
        self.assertNotIn("<OPTION SELECTED>Equatorial Guinea", page.text)
        self.assertEqual(page.header("Set-Cookie"), f"oxaToken={TOKEN}; path=/;")
        again = self.checkout(f"/info.oxa?oxaToken={TOKEN}", headers={"Cookie": "oxaToken=OTHER"})
        self.assertIsNone(again.header("Set-Cookie"))
        self.assertIn("Billing Information", again.text)

    def test_each_token_method_reads_only_its_own_carrier(self):
        cookie = {"Cookie": f"oxaToken={TOKEN}"}
        for method, path, headers, found in (
                ("Token", f"/info.oxa?oxaToken={TOKEN}", None, True),
                ("Token", "/info.oxa", cookie, False),
                ("Cookie", "/info.oxa", cookie, True),
                ("cookie", f"/info.oxa?oxaToken={TOKEN}", None, False),
                ("BOTH", "/info.oxa", cookie, True),
                ("Both", "/info.oxa?oxaToken=not-a-token", None, False),
                ("Other", f"/info.oxa?oxaToken={TOKEN}", cookie, True)):
            self.configure((7001, method))
            answer = self.checkout(path, headers=headers)
            self.assertEqual(b"Billing Information" in answer.body, found, (method, path, headers))
            self.assertEqual(b"The page is missing an oxaToken." in answer.body, not found, (method, path))
            self.assertIsNone(answer.header("Set-Cookie"), (method, path))

    def test_a_basket_site_that_fails_gives_the_error_page_within_the_time_out(self):
        self.configure()
        stopped = f"http://127.0.0.1:{free_port()}/"
        invalid = b"The \"shoppingBasketURL\" parameter value is invalid."
        silent = b"The basket site did not answer."
        for reply, text in ((b"HTTP/1.1 404 Not Found\r\n\r\nconfigs", invalid),
                            (b"HTTP/1.1 500 Oops\r\n\r\nshop\tBoth\t", silent)):
            with ScriptedServer(ScriptedServer.answer(reply)) as peer:
                self.server.write_page("peer.oxa", info_page(peer.url("/")))
                answer = self.checkout(f"/peer.oxa?oxaToken={TOKEN}")
            self.assertIn(text, answer.body, reply)
            self.assertNotIn(b"Billing Information", answer.body)
            self.assertIn(b"GET /ShoppingBasketConfigs.oxamodule?handle=shop&odbcDataSource=&odbcUsername="
                          b"&odbcPassword=&oxaSeal=", peer.received[0])
        with ScriptedServer(ScriptedServer.silent) as peer:
            self.server.write_page("peer.oxa", info_page(peer.url("/")))
            started = time.monotonic()
            answer = self.checkout(f"/peer.oxa?oxaToken={TOKEN}")
            self.assertLess(time.monotonic() - started, 40)
        self.assertIn(silent, answer.body)
        self.server.write_page("peer.oxa", info_page(stopped))
        self.assertIn(silent, self.checkout(f"/peer.oxa?oxaToken={TOKEN}").body)
        missing = self.checkout("/info.oxa")
        self.assertIn(b"The page is missing an oxaToken.", missing.body)
        self.assertNotIn(b"Billing Information", missing.body)

    def add_line(self, token, product, quantity, stock_field="IntStock", qualifier=""):
        self.sql("INSERT INTO __OXADB__SB_Data__ (Token, UniqueID, Quantity, QuantityMultiplier, ProductID, Price, "
                 "Shipping, Weight, ProductDB, InventoryFieldName, ProductIDFieldName, Qualifier1) "
                 "VALUES (?, 'u', ?, 1, ?, 2, 0.5, 0, 'Products', ?, 'ID', ?)",
                 (token, quantity, product, stock_field, qualifier))

    def product_list(self, action, token, inventory=None):
        """The action asked as a checkout asks it (the send-order list
        sealed)."""
        values = {"oxaToken": token, **({"doInventory": inventory} if inventory else {})}
        query = sealed_query(SEND_LIST, values) if action == SEND_LIST[0] else urllib.parse.urlencode(values)
        return self.server.request("POST", f"/{action}.oxamodule?{query}",
                                   body=urllib.parse.urlencode({"template": "[&oxaDBFieldProductID; "
                                                                            "&oxaDBFieldQualifier1;]"}),
                                   headers={"Content-Type": "application/x-www-form-urlencoded"})

    def test_the_confirm_list_holds_the_lines_and_totals(self):
        self.sql("DELETE FROM __OXADB__SB_Data__")
        self.add_line("CONF1", "A", 2, qualifier="<oxaStop>")
        self.add_line("CONF1", "B", 1)
        answer = self.product_list("SBBuildConfirmOrderProductList", "CONF1")
        self.assertEqual((answer.status, answer.header("Content-Type")), (200, "text/plain"))
        self.assertEqual(answer.text, "[A &lt;oxaStop&gt;][B ]\r\n\r\n6.00,1.50,0.00,7.50")
        self.assertEqual(len(self.sql("SELECT * FROM __OXADB__SB_Data__ WHERE Token = 'CONF1'")), 2)

    def test_the_confirmation_page_shows_the_order_and_passes_the_fields_on(self):
        self.configure()
        self.sql("DELETE FROM __OXADB__SB_Data__")
        self.add_line(TOKEN, "A", 2)
        self.add_line(TOKEN, "B", 1)
        page = self.checkout(f"/confirm.oxa?oxaToken={TOKEN}", body=CUSTOMER)
        self.assertEqual(page.status, 200, page)
        # Every posted field, in posting order, with its exact value.
        self.assertEqual(HiddenFields(page.text).fields, CUSTOMER)
        self.assertNotIn("<b>x</b>", page.text)
        self.assertNotIn("<oxaStop>", page.text)
        table = page.text[page.text.index('<table border="1">'):]
        for part in ("Total Price", "<td>&nbsp;A</td>", "<td>&nbsp;B</td>",
                     "Subtotal\r\n\t\t</td>\r\n\t\t<td align=\"right\">\r\n\t\t\t$6.00",
                     "Tax\r\n\t\t</td>\r\n\t\t<td align=\"right\">\r\n\t\t\t$0.00",
                     "Shipping\r\n\t\t</td>\r\n\t\t<td align=\"right\">\r\n\t\t\t$1.50",
                     "Total\r\n\t\t</td>\r\n\t\t<td align=\"right\">\r\n\t\t\t$7.50",
                     "Payment Information", "Credit Card Number:</td><td width=\"50%\">************1111</td>",
                     "Expiration Date:</td><td width=\"50%\">04&nbsp;/&nbsp;2029</td>",
                     "Name:</td><td width=\"50%\">&quot;&gt;&lt;b&gt;x&lt;/b&gt;&lt;oxaStop&gt;&#123;oxaGet name=&quot;"
                     "x&quot;}</td>",
                     "Shipping Information", "Name:</td><td width=\"50%\">Charles</td>"):
            self.assertIn(part, table)
        # The full card number only in its hidden field.
        self.assertEqual(page.text.count(CARD), 1)
        # The basket stays until the order is sent.
        self.assertEqual(len(self.sql("SELECT * FROM __OXADB__SB_Data__ WHERE Token = ?", (TOKEN,))), 2)

        missing = self.checkout(f"/confirm.oxa?oxaToken={TOKEN}", body=[f for f in CUSTOMER if f[0] != "bCITY"])
        self.assertIn(b"The billing city was not given a value.", missing.body)
        self.assertNotIn(b"Subtotal", missing.body)

    def test_a_failed_product_list_gives_the_error_page_and_no_totals(self):
        invalid = b"The basket site did not answer."
        for list_script in (ScriptedServer.answer(b"HTTP/1.1 500 Oops\r\n\r\n[A]\r\n\r\n1.00,0.00,0.00,1.00"),
                            ScriptedServer.silent):
            def script(peer, index):
                if index == 0:
                    ScriptedServer.answer(b"HTTP/1.1 200 OK\r\n\r\nshop\tToken\t")(peer, index)
                else:
                    list_script(peer, index)
            with ScriptedServer(script, connections=2) as peer:
                self.server.write_page("peer.oxa", confirm_page(peer.url("/")))
                started = time.monotonic()
                answer = self.checkout(f"/peer.oxa?oxaToken={TOKEN}", body=CUSTOMER)
                self.assertLess(time.monotonic() - started, 40)
            self.assertIn(invalid, answer.body)
            self.assertNotIn(b"type=\"hidden\"", answer.body)
            self.assertNotIn(b"Subtotal", answer.body)
            self.assertIn(b"POST /SBBuildConfirmOrderProductList.oxamodule?oxaToken=TOK1&", peer.received[1])

    def test_the_send_order_list_checks_and_lowers_the_stock(self):
        for field, stock, quantities, passes, left in (
                ("IntStock", 2, [3], False, "2"),
                ("IntStock", 3, [3], True, "0"),
                ("IntStock", 3, [2, 2], False, "3"),
                ("UIntStock", 4, [1, 2], True, "1"),
                ("FloatStock", 2.0, [2.5], False, "2.0"),
                ("NumberStock", 5.5, [1.25], True, "4.25"),
                ("TextStock", "9", [20], True, "9")):
            self.sql("DELETE FROM __OXADB__SB_Data__")
            self.sql("DELETE FROM Products")
            self.sql(f"INSERT INTO Products (ID, {field}) VALUES ('P1', ?)", (stock,))
            for quantity in quantities:
                self.add_line("SEND1", "P1", quantity, field)
            answer = self.product_list("SBBuildSendOrderProductList", "SEND1", "yes")
            case = (field, stock, quantities)
            self.assertEqual(answer.text.startswith("oxaSBInventoryError\tP1\t"), not passes, case)
            self.assertEqual([str(value) for value, in self.sql(f"SELECT {field} FROM Products")], [left], case)
            self.assertEqual(len(self.sql("SELECT * FROM __OXADB__SB_Data__")), 0 if passes else len(quantities),
                             case)

    def test_twenty_parallel_orders_of_a_stock_of_five_leave_it_at_zero(self):
        self.sql("DELETE FROM __OXADB__SB_Data__")
        self.sql("DELETE FROM Products")
        self.sql("INSERT INTO Products (ID, IntStock) VALUES ('P5', 5)")
        tokens = [f"PAR{i}" for i in range(20)]
        for token in tokens:
            self.add_line(token, "P5", 1)
        with concurrent.futures.ThreadPoolExecutor(20) as pool:
            answers = list(pool.map(lambda token: self.product_list("SBBuildSendOrderProductList", token, "YES"),
                                    tokens))
        passed = [answer for answer in answers if "\r\n\r\n" in answer.text]
        refused = [answer for answer in answers if answer.text.startswith("oxaSBInventoryError\tP5\t1\t0")]
        self.assertEqual((len(passed), len(refused)), (5, 15), [answer.text for answer in answers])
        self.assertEqual(self.sql("SELECT IntStock FROM Products"), [(0,)])
        self.assertEqual(len(self.sql("SELECT * FROM __OXADB__SB_Data__")), 15)


if __name__ == "__main__":
    main()
