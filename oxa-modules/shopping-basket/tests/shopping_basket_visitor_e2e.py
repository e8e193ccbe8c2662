"""A visitor fills a basket through a real Apache on 127.0.0.1: a product
page's buy buttons posted to the basket page (essentials loaded for the
totals' oxaGet), the token cookie, the basket's own controls, the trash-can
image, prices by the rules, refused fields, and a rule changed behind four
children that every child uses once the rule stamp moved."""

import re
import sqlite3

from oxa_e2e import ServerTestCase, main

PRODUCT = ('<form method="post" action="/basket.oxa">'
           '<oxaBuyMe productID="W1" name="Widget" price="10.00" priceRule="buyOneGetOneFree" mode="hidden">'
           '<oxaBuyMe productID="G2" name="Gadget" price="3" shipping="1.50" mode="checkbox">'
           '<oxaBuyMe productID="T3" name="Thing" price="2.5" qualifierPostArgument1="note" defaultValue="1">'
           '</form>')
BASKET = '<oxaShoppingBasket handle="shop"></oxaShoppingBasket>'
TOTAL = "<oxaShoppingBasket handle=\"shop\">[&oxaDBFieldProductID; &oxaSBItemPriceTotal;]</oxaShoppingBasket>" \
        '<oxaGet name="oxaSBTotal">'

LINES = '<oxaShoppingBasket handle="{}">[&oxaDBFieldProductID;]</oxaShoppingBasket>'


def buy_fields(page):
    return re.findall(r'<input name="(oxaBuyMe=[^"]*)" type="(\w+)"', page, re.S)


class Visitor(ServerTestCase):
    server_options = {"servers": 4,
                      "pages": {"product.oxa": PRODUCT, "basket.oxa": BASKET, "total.oxa": TOTAL,
                                "tables.oxa": "<oxaSBProbeTables>", "bump.oxa": "<oxaSBProbeBumpRules>",
                                "links.oxa": LINES.format("links"), "both.oxa": LINES.format("both")}}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        assert cls.server.request("GET", "/tables.oxa").text.startswith("5 tables")
        cls.sql("INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES "
                "('shop', 7000, 'shop'), ('shop', 7001, 'Cookie'), ('links', 7000, 'links'), ('links', 7001, 'Token'), "
                "('both', 7000, 'both'), ('both', 7001, 'Both')")

    @classmethod
    def sql(cls, statement, parameters=()):
        with sqlite3.connect(cls.server.region_database()) as database:
            return [tuple(row) for row in database.execute(statement, parameters)]

    def fields(self):
        page = self.server.request("GET", "/product.oxa").text
        found = buy_fields(page)
        self.assertEqual([kind for _, kind in found], ["hidden", "checkbox", "text"], page)
        return [name for name, _ in found]

    def test_a_new_visitor_fills_a_basket_and_finds_it_again(self):
        widget, gadget, thing = self.fields()
        first = self.server.post_form("/basket.oxa", [(widget, "2"), (gadget, "1"), (thing, ""), ("note", "x")])
        self.assertEqual(first.status, 200, first)
        cookie = first.header("Set-Cookie")
        self.assertRegex(cookie, r"^oxaToken=[0-9A-Z]+; path=/; expires=\w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d GMT$")
        token = cookie.split(";")[0]
        # The default table: two lines (the empty box adds nothing), the
        # widget's second unit free, and the totals carried out by oxaGet.
        page = first.text
        self.assertIn("\t\t\tW1\r\n", page)
        self.assertIn("\t\t\tG2\r\n", page)
        self.assertNotIn("T3", page)
        self.assertIn("\t\t\t$10.00\r\n\t\t</td>\r\n\t\t<td align=\"right\">&nbsp;\r\n\t\t\t$10.00\r\n", page)
        self.assertIn("Shipping Total\r\n\t\t</td>\r\n\t\t<td align=\"right\">\r\n\t\t\t$1.50\r\n", page)
        self.assertIn("Total\r\n\t\t</td>\r\n\t\t<td align=\"right\">\r\n\t\t\t$14.50\r\n\t\t</td>\r\n\t</tr>\r\n</table>",
                      page)

        again = self.server.request("GET", "/basket.oxa", headers={"Cookie": token})
        self.assertIsNone(again.header("Set-Cookie"))
        self.assertEqual(again.text, page)

        # The quantity control and the keep/remove radio change the rows.
        ids = self.sql("SELECT UniqueID, ProductID FROM __OXADB__SB_Data__ WHERE Token = ? ORDER BY OXAIDFIELD",
                       (token.split("=")[1],))
        self.assertEqual([product for _, product in ids], ["W1", "G2"])
        self.server.post_form("/basket.oxa", [(f"oxaSBModifiableQuantity---{ids[0][0]}---2", "4"),
                                              (f"oxaSBDeleteRadioItem---{ids[1][0]}", "remove")],
                              headers={"Cookie": token})
        self.assertEqual(self.sql("SELECT ProductID, Quantity FROM __OXADB__SB_Data__ WHERE Token = ?",
                                  (token.split("=")[1],)), [("W1", 4.0)])
        self.assertEqual(self.server.request("GET", "/total.oxa", headers={"Cookie": token}).text, "[W1 20.00]20.00")

        image = self.server.request("GET", "/ImageServer.oxamodule?name=ShoppingBasketTrashcan")
        self.assertEqual((image.status, image.header("Content-Type")), (200, "image/gif"))
        self.assertTrue(image.body.startswith(b"GIF89a"))

    def test_a_changed_or_foreign_field_and_a_bad_quantity_add_nothing(self):
        widget, _, thing = self.fields()
        changed = widget[:15] + ("A" if widget[15] != "A" else "B") + widget[16:]
        for fields, text in (([(changed, "1")], b"was not made by this shop"),
                             ([(thing, "-1")], b"is not a number from 0 to 100000"),
                             ([(thing, "abc")], b"is not a number from 0 to 100000"),
                             ([(thing, "1000000000")], b"is not a number from 0 to 100000")):
            before = self.sql("SELECT COUNT(*) FROM __OXADB__SB_Data__")
            answer = self.server.post_form("/basket.oxa", fields)
            self.assertIn(text, answer.body, fields[0][1])
            self.assertEqual(self.sql("SELECT COUNT(*) FROM __OXADB__SB_Data__"), before)

    def test_the_token_in_links_and_in_both(self):
        widget, _, _ = self.fields()
        added = self.server.post_form("/links.oxa?oxaToken=LINK7", [(widget, "1")])
        self.assertEqual((added.text, added.header("Set-Cookie")), ("[W1]", None))
        self.assertEqual(self.server.request("GET", "/links.oxa?oxaToken=LINK7").text, "[W1]")
        self.assertEqual(self.server.request("GET", "/links.oxa", headers={"Cookie": "oxaToken=LINK7"}).text.strip(),
                         "")
        both = self.server.request("GET", "/both.oxa?oxaToken=LINK7")
        self.assertEqual(both.text, "[W1]")
        self.assertTrue(both.header("Set-Cookie").startswith("oxaToken=LINK7; path=/; expires="), both)

    def test_an_undefined_rule_shows_the_error_page_without_totals(self):
        widget, _, _ = self.fields()
        first = self.server.post_form("/basket.oxa", [(widget, "1")])
        token = first.header("Set-Cookie").split(";")[0]
        self.sql("UPDATE __OXADB__SB_Data__ SET PriceRule = 'noSuchRule' WHERE Token = ?", (token.split("=")[1],))
        answer = self.server.request("GET", "/total.oxa", headers={"Cookie": token})
        self.assertIn(b'The price rule "noSuchRule" is undefined.', answer.body)
        self.assertIn(b"Please specify existing price rule.", answer.body)
        self.assertNotIn(b"[W1", answer.body)

    def test_every_child_uses_a_changed_rule_once_the_stamp_moved(self):
        widget, _, _ = self.fields()
        self.sql("INSERT INTO __OXADB__SB_Price_Rules__ (Name, SegmentCount, Scope, StartValue, EndValue, "
                 "PriceBreak, Scale, Step, Scheme) VALUES ('changing', 1, 'item', '1', '0', '1', 'dollars', '0', "
                 "'quantity'), ('r17957068', 1, 'item', '1', '0', '2', 'dollars', '0', 'quantity'), "
                 "('r20620006', 1, 'item', '1', '0', '3', 'dollars', '0', 'quantity')")
        token = self.server.post_form("/basket.oxa", [(widget, "1")]).header("Set-Cookie").split(";")[0]
        connections = [self.server.connection() for _ in range(4)]
        try:
            pids = {self.server.child_pid(connection) for connection in connections}
            self.assertEqual(len(pids), 4)

            def totals():
                return [self.server.request("GET", "/total.oxa", headers={"Cookie": token},
                                            connection=connection).text for connection in connections]
            # Two names with one identifier (found by a search over "r0",
            # "r1", ...) each get their own rule.
            for rule, total in (("r17957068", "8.00"), ("r20620006", "7.00"), ("changing", "9.00")):
                self.sql("UPDATE __OXADB__SB_Data__ SET PriceRule = ? WHERE Token = ?", (rule, token.split("=")[1]))
                self.assertEqual(totals(), [f"[W1 {total}]{total}"] * 4, rule)
            self.sql("UPDATE __OXADB__SB_Price_Rules__ SET PriceBreak = '4' WHERE Name = 'changing'")
            self.assertEqual(totals(), ["[W1 9.00]9.00"] * 4, "cached in every child")
            self.assertEqual(self.server.request("GET", "/bump.oxa", connection=connections[0]).text, "bumped")
            self.assertEqual(totals(), ["[W1 6.00]6.00"] * 4)
        finally:
            for connection in connections:
                connection.close()


if __name__ == "__main__":
    main()
