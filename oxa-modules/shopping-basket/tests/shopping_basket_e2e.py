"""The shopping basket module through a real Apache on 127.0.0.1: the
region preferences page and its switch, a product page's buy field posted
back and read under the installation's key (the shopping probe opens it, as
the basket will), and the configuration export of rows written with
sqlite3."""

import re
import sqlite3
import urllib.parse

from oxa_e2e import ServerTestCase, main, region_preferences

MODULE_FILE = "oxamodule-shopping.so"
TAGS = ("oxaBuyMe", "oxaCollectUserInfo", "oxaConfirmOrder", "oxaSendOrder", "oxaShoppingBasket")
PRODUCT = ('<form method="post" action="/fields.oxa">'
           '<oxaBuyMe productID="P-7" name="Widget" price="19.99" qualifierPostArgument1="size" '
           'priceRule="buyOneGetOneFree" mode="hidden" defaultValue="2"></form>')


def buy_field(page):
    found = re.search(r'<input name="(oxaBuyMe=[^"]*)" type="hidden" value="2">', page, re.S)
    if found is None:
        raise AssertionError(f"no buy field in:\n{page}")
    return found.group(1)


class ShoppingBasket(ServerTestCase):
    server_options = {"servers": 2, "preferences": region_preferences({"/": {}, "/off/": {}}),
                      "pages": {"product.oxa": PRODUCT, "off/product.oxa": PRODUCT,
                                "fields.oxa": "<oxaSBProbeBuyFields>",
                                "tables.oxa": "[<oxaSBProbeTables>]"}}

    def test_the_preferences_page_and_the_region_switch(self):
        page = self.server.region_module(MODULE_FILE, "Edit...", "/off/")
        for tag in TAGS:
            self.assertIn(f'<input type="checkbox" name="{tag}" value="yes" CHECKED>{tag}', page)
        self.assertEqual(page.count('<td width="33%">&nbsp;</td>'), 1, page)
        self.server.save_module_preferences(MODULE_FILE, [("oxaShoppingBasket", "yes")], "/off/")
        self.assertEqual(self.server.module_preferences(MODULE_FILE, "/off/"),
                         {tag: "no" for tag in TAGS if tag != "oxaShoppingBasket"})
        # Switched off, the product page of the region gets nothing from
        # the tag; elsewhere it still does.
        self.assertEqual(self.server.request("GET", "/off/product.oxa").text,
                         '<form method="post" action="/fields.oxa"></form>')
        self.assertIn('name="oxaBuyMe=', self.server.request("GET", "/product.oxa").text)

    def test_a_posted_buy_field_reads_back_under_the_key_and_a_changed_one_does_not(self):
        field = buy_field(self.server.request("GET", "/product.oxa").text)
        self.assertIn("\r\n", field)
        changed = field[:12] + ("A" if field[12] != "A" else "B") + field[13:]
        # Form encoding of the whole name: its "+", "/", "=" and CR LF
        # reach the module as they were.
        answer = self.server.post_form("/fields.oxa", [(field, "2"), (changed, "1"), ("size", "XL")])
        self.assertEqual(answer.text, "P-7|Widget||19.99|||size||||||||||buyOneGetOneFree|=2\n"
                                      "refused=1\n", answer)

    def test_the_export_of_a_basket(self):
        self.assertEqual(self.server.request("GET", "/tables.oxa").text, "[5 tables: 21 3 14 18 11]")
        with sqlite3.connect(self.server.region_database()) as database:
            database.executemany('INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES (?, ?, ?)',
                                 [("shop", 7000, "shop"), ("shop", 7069, "yes"), ("shop", 7001, "Cookie"),
                                  ("other", 7000, "other")])
        body = "shop\tCookie\t" + "\t" * 67 + "yes\t"
        for path in ("/ShoppingBasketConfigs.oxamodule?handle=shop", "/shoppingbasketconfigs.oxamodule?handle=shop"):
            answer = self.server.request("GET", path)
            self.assertEqual((answer.status, answer.text), (200, body), path)
            self.assertEqual(answer.header("Content-Type"), "text/plain")
            self.assertEqual(answer.header("Content-Length"), str(len(body)))
        for query in ("", "?handle=", "?handle=%2A"):
            answer = self.server.request("GET", "/ShoppingBasketConfigs.oxamodule" + query)
            self.assertEqual(answer.body, b"", query)
        self.assertEqual(self.server.request("GET", "/ShoppingBasketConfigs.oxamodule?handle="
                                             + urllib.parse.quote("OTHER")).text, "other\t")


if __name__ == "__main__":
    main()
