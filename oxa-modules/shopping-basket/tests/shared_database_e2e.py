"""Two Apache servers on one PostgreSQL database, each with its own
installation and folders, the basket configured through the first one's
administration: a visitor's basket filled through the first (three
products, a quantity changed, a line removed) and checked out through the
second with the same cookie leaves the same order file, stock and empty
basket as one checked out through the first; a price rule saved through the
first prices the second's next page in every child; sixty orders of a
stock of forty sent through both at once take it exactly once; one basket
sent through both at once (a form posted twice) is ordered once."""

import concurrent.futures
import html
import os
import re
import threading
import unittest
import urllib.parse

from basket_seal import ENVIRONMENT, SEND_LIST, sealed_query
from oxa_e2e import ADMINISTRATOR, OXAServer, basic_credentials, main, page_code
from oxa_postgresql import PostgreSQLServer

SOURCE = "shop"
STOCKED = 'productDB="Products" inventoryFieldName="IntStock" productIDFieldName="ID"'
PRODUCT = ('<form method="post" action="/basket.oxa">'
           f'<oxaBuyMe productID="W1" name="Widget" price="10.00" qualifierPostArgument1="colour" {STOCKED} '
           'mode="hidden">'
           f'<oxaBuyMe productID="G2" name="Gadget" price="3" shipping="1.50" {STOCKED} mode="checkbox">'
           f'<oxaBuyMe productID="T3" name="Thing" price="2.5" {STOCKED} defaultValue="1">'
           '</form>')
RULED = ('<form method="post" action="/lines.oxa">'
         '<oxaBuyMe productID="R4" name="Ruled" price="10.00" priceRule="sharedRule" mode="hidden"></form>')
CONTROLS = ('<oxaShoppingBasket handle="shop" odbcDataSource="shop">'
            '[&oxaDBFieldProductID; &oxaSBModifiableQuantity; &oxaSBDeleteRadioButtons;]</oxaShoppingBasket>')
LINES = '<oxaShoppingBasket handle="shop" odbcDataSource="shop">[&oxaDBFieldProductID; &oxaSBItemPriceTotal;]' \
        '</oxaShoppingBasket>'

# The visitor's name holds a tag: it reaches the order as text.
VISITOR = 'Ada <oxaGet name="oxaSBTotal"> Lovelace'
CUSTOMER = [("PAYMENTMETHOD", "Credit Card"), ("CardType", "VISA"), ("CCNUMBER", "4111"), ("EXPMO", "04"),
            ("EXPYE", "2029"), ("CCNAME", "A Lovelace"), ("bNAME", VISITOR), ("bADDRESS1", "1 Analytical Way"),
            ("bCITY", "London"), ("bSTATE", "Ohio"), ("bZIPCODE", "12345"), ("bCOUNTRY", "Albania"),
            ("bPHONE", "555"), ("sNAME", "Charles")]
ORDER = ("Payment Information\r\n-------------------\r\n Payment Method:  Credit Card\r\n           Type:  VISA"
         "\r\n         Number:  4111\r\nExpiration Date:  04/2029\r\n           Name:  A Lovelace\r\n"
         "\r\nBilling Information\r\n-------------------\r\n           Name:  " + VISITOR +
         "\r\n        Address:  1 Analytical Way\r\n           City:  London\r\n          State:  Ohio"
         "\r\n       Zip Code:  12345\r\n        Country:  Albania\r\n          Phone:  555\r\n"
         "\r\nShipping Information\r\n--------------------\r\n           Name:  Charles\r\n"
         "\r\nProduct Information\r\n--------------------"
         "\r\n       Quantity:  3\r\n     Product ID:  W1\r\n           Name:  Widget\r\n    Qualifier 1:  Red"
         "\r\n    Total Price:  $30.00\r\n "
         "\r\n       Quantity:  2\r\n     Product ID:  T3\r\n           Name:  Thing"
         "\r\n    Total Price:  $5.00\r\n "
         "\r\n       Subtotal:  $35.00\r\n            Tax:  $0.00\r\n       Shipping:  $0.00\r\n"
         "          Total:  $35.00\r\n")

ADMIN_PREFIX = "1oxaShoppingBasketAction="
HANDLE = "oxaShoppingBasket_SBHandle"
OPTIONS = "oxaShoppingBasket_Options"
RULE_NAME = "oxaShoppingBasket_RuleName"


def pages(url):
    return {"product.oxa": PRODUCT, "ruled.oxa": RULED, "basket.oxa": CONTROLS, "lines.oxa": LINES,
            "admin.oxa": '<oxaShoppingBasket mode="admin" odbcDataSource="shop"></oxaShoppingBasket>',
            "confirm.oxa": f'<form><oxaConfirmOrder handle="shop" shoppingBasketURL="{url}" odbcDataSource="shop">'
                           '</oxaConfirmOrder></form>',
            "shop/send.oxa": f'<oxaSendOrder handle="shop" shoppingBasketURL="{url}" odbcDataSource="shop">'
                             '</oxaSendOrder>Thanks.'}


class BasketOnTwoServers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.database = PostgreSQLServer().__enter__()
        cls.addClassCleanup(cls.database.__exit__, None, None, None)
        cls.database.new_database(SOURCE)
        cls.first, cls.second = [cls.start_server() for _ in range(2)]
        tables = cls.first.request("GET", "/tables.oxa")
        assert tables.text.startswith("5 tables"), tables
        cls.administer("ACfg")
        for options in (("general", ("7001", "Cookie"), ("7002", "")),
                        ("inventory", ("7067", "yes"), ("7068", "")),
                        ("send order", ("7069", ""), ("7070", ""), ("7071", "yes"), ("7072", "Token"),
                         ("7073", "Orders"))):
            cls.administer("SOps", (OPTIONS, options[0]), *options[1:])

    @classmethod
    def start_server(cls):
        server = OXAServer(servers=3, environment={**cls.database.environment(), **ENVIRONMENT}).__enter__()
        cls.addClassCleanup(server.__exit__, None, None, None)
        for path, text in pages(server.url("/")).items():
            server.write_page(path, text)
        server.write_page("tables.oxa", '<oxaSBProbeTables odbcDataSource="shop">'
                                        '<oxaSBProbeStockTable name="Products" odbcDataSource="shop">')
        # The send page's folder is the children's: they file the orders there.
        server.hand_to_children("shop")
        return server

    @classmethod
    def administer(cls, code, *fields, connection=None):
        """A press of an administration button on the first server."""
        answer = cls.first.post_form("/admin.oxa", [(HANDLE, "shop")] + list(fields) +
                                     [(ADMIN_PREFIX + page_code(code), "label")],
                                     headers={"Authorization": basic_credentials(*ADMINISTRATOR)},
                                     connection=connection)
        assert answer.status == 200 and "<form" in answer.text, answer
        return answer.text

    def sql(self, statement):
        return self.database.psql(SOURCE, statement)

    def fill(self):
        """A new visitor's basket filled through the first server: three
        products, then the first one's quantity changed and the second
        removed with the basket's own controls. The token cookie."""
        product = self.first.request("GET", "/product.oxa").text
        widget, gadget, thing = re.findall(r'<input name="(oxaBuyMe=[^"]*)"', product)
        added = self.first.post_form("/basket.oxa", [(widget, "2"), ("colour", "Red"), (gadget, "1"), (thing, "2")])
        self.assertEqual(added.status, 200, added)
        cookie = added.header("Set-Cookie").split(";")[0]
        controls = dict(re.findall(r"\[(\w+) ([^\]]*)\]", added.text))
        self.assertEqual(sorted(controls), ["G2", "T3", "W1"], added.text)
        quantity = re.search(r'name="(oxaSBModifiableQuantity[^"]*)"', controls["W1"]).group(1)
        removal = re.search(r'name="(oxaSBDeleteRadioItem[^"]*)"', controls["G2"]).group(1)
        changed = self.first.post_form("/basket.oxa", [(quantity, "3"), (removal, "remove")],
                                       headers={"Cookie": cookie})
        self.assertEqual(changed.status, 200, changed)
        return cookie

    def check_out(self, server, cookie, send=True):
        """The customer form posted to the server's confirmation page, and
        its hidden fields on to its send page: the two answers."""
        def post(path, fields):
            return server.request("POST", path, body=urllib.parse.urlencode(fields),
                                  headers={"Cookie": cookie, "Content-Type": "application/x-www-form-urlencoded"})
        confirmation = post("/confirm.oxa", CUSTOMER)
        self.assertEqual(confirmation.status, 200, confirmation)
        hidden = [(html.unescape(name), html.unescape(value)) for name, value in
                  re.findall(r'<input type="hidden" name="([^"]*)" value="([^"]*)">', confirmation.text)]
        self.assertEqual(hidden, CUSTOMER)
        return confirmation, post("/shop/send.oxa", hidden) if send else None

    def test_a_basket_filled_through_one_server_is_checked_out_through_the_other(self):
        confirmations = []
        for checkout in (self.first, self.second):
            self.sql("DELETE FROM products")
            self.sql("INSERT INTO products (id, intstock) VALUES ('W1', 10), ('G2', 10), ('T3', 10)")
            cookie = self.fill()
            token = cookie.split("=")[1]
            # Both servers show the basket as it was left.
            for server in (self.first, self.second):
                self.assertEqual(server.request("GET", "/lines.oxa", headers={"Cookie": cookie}).text,
                                 "[W1 30.00][T3 5.00]")
            confirmation, sent = self.check_out(checkout, cookie)
            confirmations.append(confirmation.text)
            self.assertNotIn("<oxaGet", confirmation.text)
            self.assertIn("Total\r\n\t\t</td>\r\n\t\t<td align=\"right\">\r\n\t\t\t$35.00", confirmation.text)
            # The filed order's markup leaves its line break on the page.
            self.assertEqual((sent.status, sent.text), (200, "\r\nThanks."), sent)
            self.assertEqual(sent.header("Set-Cookie"), "oxaToken=; path=/;")
            with open(os.path.join(checkout.document_root, "shop", "Orders", token + ".txt"), "rb") as order:
                self.assertEqual(order.read().decode(), ORDER)
            self.assertEqual(self.sql("SELECT id, intstock FROM products ORDER BY id"),
                             [("G2", "10"), ("T3", "8"), ("W1", "7")])
            self.assertEqual(self.sql(f"SELECT productid FROM __oxadb__sb_data__ WHERE token = '{token}'"), [])
        self.assertEqual(confirmations[0], confirmations[1])

    def test_one_basket_sent_through_both_servers_at_once_is_ordered_once(self):
        for round in range(3):
            self.sql("DELETE FROM products")
            self.sql("INSERT INTO products (id, intstock) VALUES ('W1', 10), ('G2', 10), ('T3', 10)")
            cookie = self.fill()
            token = cookie.split("=")[1]
            confirmation, _ = self.check_out(self.first, cookie, send=False)
            hidden = [(html.unescape(name), html.unescape(value)) for name, value in
                      re.findall(r'<input type="hidden" name="([^"]*)" value="([^"]*)">', confirmation.text)]
            # The customer's one form, posted twice, lands on both servers.
            start = threading.Barrier(2)

            def send(server):
                start.wait()
                return server.request("POST", "/shop/send.oxa", body=urllib.parse.urlencode(hidden),
                                      headers={"Cookie": cookie, "Content-Type": "application/x-www-form-urlencoded"})
            with concurrent.futures.ThreadPoolExecutor(2) as pool:
                answers = list(pool.map(send, (self.first, self.second)))
            # One files the order; the other finds the basket gone or held,
            # and says that it placed no order.
            texts = sorted(answer.text for answer in answers)
            self.assertEqual(texts[0], "\r\nThanks.", round)
            self.assertIn("was not placed.", texts[1], round)
            folders = [os.path.join(server.document_root, "shop", "Orders") for server in (self.first, self.second)]
            filed = [name for folder in folders if os.path.isdir(folder)
                     for name in os.listdir(folder) if name.startswith(token)]
            self.assertEqual(filed, [token + ".txt"], round)
            self.assertEqual(self.sql("SELECT id, intstock FROM products ORDER BY id"),
                             [("G2", "10"), ("T3", "8"), ("W1", "7")], round)
            self.assertEqual(self.sql(f"SELECT productid FROM __oxadb__sb_data__ WHERE token = '{token}'"), [])

    def test_sixty_orders_of_a_stock_of_forty_through_both_servers_at_once(self):
        # Each order is a chance for the two servers to read the same stock.
        self.sql("DELETE FROM products")
        self.sql("INSERT INTO products (id, intstock) VALUES ('P5', 40)")
        tokens = [f"PAR{index}" for index in range(60)]
        self.sql("INSERT INTO __oxadb__sb_data__ (token, uniqueid, quantity, quantitymultiplier, productid, price, "
                 "shipping, weight, productdb, inventoryfieldname, productidfieldname) VALUES " +
                 ", ".join(f"('{token}', 'u', 1, 1, 'P5', 2, 0, 0, 'Products', 'IntStock', 'ID')" for token in tokens))

        def send(index):
            server = (self.first, self.second)[index % 2]
            query = sealed_query(SEND_LIST, {"oxaToken": tokens[index], "odbcDataSource": SOURCE,
                                             "doInventory": "yes"})
            return server.request("POST", f"/SBBuildSendOrderProductList.oxamodule?{query}",
                                  body=urllib.parse.urlencode({"template": "[&oxaDBFieldProductID;]"}),
                                  headers={"Content-Type": "application/x-www-form-urlencoded"})
        with concurrent.futures.ThreadPoolExecutor(20) as pool:
            answers = list(pool.map(send, range(60)))
        passed = [answer for answer in answers if "\r\n\r\n" in answer.text]
        refused = [answer for answer in answers if answer.text.startswith("oxaSBInventoryError\tP5\t1\t0")]
        self.assertEqual((len(passed), len(refused)), (40, 20), [answer.text for answer in answers])
        self.assertEqual(self.sql("SELECT intstock FROM products"), [("0",)])
        self.assertEqual(len(self.sql("SELECT token FROM __oxadb__sb_data__ WHERE token LIKE 'PAR%'")), 20)

    def test_a_rule_saved_through_one_server_prices_the_others_next_page(self):
        def save(price_break, connection=None):
            self.administer("SPRu", (OPTIONS, "pricing"), (RULE_NAME, "sharedRule"),
                            ("oxaSBPriceRule_Scope1", "item"), ("oxaSBPriceRule_StartValue1", "1"),
                            ("oxaSBPriceRule_EndValue1", "0"), ("oxaSBPriceRule_PriceBreak1", price_break),
                            ("oxaSBPriceRule_Scale1", "dollars"), ("oxaSBPriceRule_Step1", "0"),
                            ("oxaSBPriceRule_Scheme1", "quantity"), connection=connection)
        self.administer("APRu", (OPTIONS, "pricing"), (RULE_NAME, "sharedRule"))
        save("1")
        product = self.first.request("GET", "/ruled.oxa").text
        ruled = re.search(r'<input name="(oxaBuyMe=[^"]*)"', product).group(1)
        cookie = self.first.post_form("/lines.oxa", [(ruled, "1")]).header("Set-Cookie").split(";")[0]
        connections = [self.second.connection() for _ in range(3)]
        try:
            self.assertEqual(len({self.second.child_pid(connection) for connection in connections}), 3)

            def answers():
                return [self.second.request("GET", "/lines.oxa", headers={"Cookie": cookie},
                                            connection=connection).text for connection in connections]
            # Every child of the second server has the rule cached now.
            self.assertEqual(answers(), ["[R4 9.00]"] * 3)
            save("4")
            self.assertEqual(answers(), ["[R4 6.00]"] * 3)
        finally:
            for connection in connections:
                connection.close()


if __name__ == "__main__":
    main()
