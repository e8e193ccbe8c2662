"""The whole shopping flow through one Apache on 127.0.0.1, with a basket
site and a checkout site (two listeners, one OXA domain each), every module
loaded, an SMTP sink and GnuPG: a new visitor buys on the product page, the
checkout sends the order, and the sink, the order files, the basket and the
stock show what happened; then the enciphered order, its fail-closed
forms, the stock shortfall, a free-form message and visitor text."""

import html
import os
import re
import shutil
import sqlite3
import stat
import subprocess
import tempfile
import unittest
import urllib.parse

from oxa_e2e import ADMINISTRATOR, MailSink, OXAServer, ServerTestCase, basic_credentials, main, page_code

BASKET, CHECKOUT = "Basket Site", "Checkout Site"
ESSENTIALS = "oxamodule-essentials.so"
FILE_IO = "oxamodule-fileio.so"
PASSPHRASE = "correct horse battery"
MAIL_WAIT = 20.0
QUIET_WAIT = 3.0

# The order folder is the shop's to read: Apache serves nothing below it.
ORDERS_DENIED = '<DirectoryMatch "/Orders/">\n    Require all denied\n</DirectoryMatch>\n'

PRODUCT = ('<form method="post" action="/basket.oxa">'
           '<oxaBuyMe productID="W1" name="Widget" price="10.00" qualifierPostArgument1="colour" '
           'productDB="Products" inventoryFieldName="IntStock" productIDFieldName="ID" mode="hidden"></form>')
CUSTOMER = [("PAYMENTMETHOD", "Credit Card"), ("CardType", "VISA"), ("CCNUMBER", "4111"), ("EXPMO", "04"),
            ("EXPYE", "2029"), ("CCNAME", "A Lovelace"), ("bNAME", "Ada Lovelace"), ("bADDRESS1", "1 Analytical Way"),
            ("bCITY", "London"), ("bSTATE", "Ohio"), ("bZIPCODE", "12345"), ("bCOUNTRY", "Albania"),
            ("bPHONE", "555"), ("sNAME", "Charles")]
MESSAGE = ("Payment Information\n-------------------\n Payment Method:  Credit Card\n           Type:  VISA"
           "\n         Number:  4111\nExpiration Date:  04/2029\n           Name:  A Lovelace\n"
           "\nBilling Information\n-------------------\n           Name:  Ada Lovelace"
           "\n        Address:  1 Analytical Way\n           City:  London\n          State:  Ohio"
           "\n       Zip Code:  12345\n        Country:  Albania\n          Phone:  555\n"
           "\nShipping Information\n--------------------\n           Name:  Charles\n"
           "\nProduct Information\n--------------------"
           "\n       Quantity:  2\n     Product ID:  W1\n           Name:  Widget\n    Qualifier 1:  Red"
           "\n    Total Price:  $20.00\n "
           "\n       Subtotal:  $20.00\n            Tax:  $0.00\n       Shipping:  $0.00\n          Total:  $20.00\n")


class TwoSites(OXAServer):
    """The basket site on the first listener, the checkout site on the
    second; the checkout's region "/plain/" has oxaPGP switched off, its
    region "/nofile/" the file module's oxaModifyFile."""

    @property
    def preferences(self):
        if not self.ports:
            return None
        lines = ["<OXA2>", "\t<modules>", '\t\tdisableAllModules="no"', "\t</modules>", "\t<domains>"]
        for name, port in ((BASKET, self.ports[0]), (CHECKOUT, self.ports[1])):
            lines += [f'\t\t<domain name="{name}">', f'\t\t\tvalidDomains="127.0.0.1:{port}"', "\t\t\t<regions>",
                      '\t\t\t\t<region path="/">', "\t\t\t\t</region>"]
            if name == CHECKOUT:
                for region, module, tag in (("/plain/", ESSENTIALS, "oxaPGP"), ("/nofile/", FILE_IO, "oxaModifyFile")):
                    lines += [f'\t\t\t\t<region path="{region}">', f'\t\t\t\t\t<module name="{module}">',
                              "\t\t\t\t\t\t<privatePreferences>", f'\t\t\t\t\t\t\t{tag}="no"',
                              "\t\t\t\t\t\t</privatePreferences>", "\t\t\t\t\t</module>", "\t\t\t\t</region>"]
            lines += ["\t\t\t</regions>", "\t\t</domain>"]
        return "\n".join(lines + ["\t</domains>", "</OXA2>"]) + "\n"

    @preferences.setter
    def preferences(self, value):
        pass


class SendOrder(ServerTestCase):
    server_class = TwoSites
    server_options = {"servers": 4, "listeners": 2, "extra_config": ORDERS_DENIED,
                      "pages": {"tables.oxa": '<oxaSBProbeTables><oxaSBProbeStockTable name="Products">',
                                "product.oxa": PRODUCT, "basket.oxa": '<oxaShoppingBasket handle="shop">'
                                                                      '</oxaShoppingBasket>',
                                "admin.oxa": '<oxaShoppingBasket mode="admin"></oxaShoppingBasket>'}}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        assert cls.server.request("GET", "/tables.oxa").text.startswith("5 tables")
        cls.sink = MailSink(os.path.join(cls.server.folder, "maildir"))
        cls.basket_url = cls.server.url("/")
        # The send pages' folders are the children's: they make the order
        # folders there.
        cls.server.hand_to_children("shop")
        cls.server.hand_to_children("plain")
        cls.server.hand_to_children("nofile")
        cls.server.write_page("confirm.oxa", f'<form><oxaConfirmOrder handle="shop" shoppingBasketURL="'
                                             f'{cls.basket_url}"></oxaConfirmOrder></form>')

    @classmethod
    def tearDownClass(cls):
        cls.sink.stop()
        super().tearDownClass()

    def setUp(self):
        self.sql("DELETE FROM __OXADB__SB_Data__")
        self.sql("DELETE FROM Products")
        self.sql("INSERT INTO Products (ID, IntStock) VALUES ('W1', 5)")
        for folder in ("shop", "plain", "nofile"):
            shutil.rmtree(os.path.join(self.server.document_root, folder, "Orders"), ignore_errors=True)

    @classmethod
    def sql(cls, statement, parameters=()):
        with sqlite3.connect(cls.server.region_database(domain=BASKET)) as database:
            return [tuple(row) for row in database.execute(statement, parameters)]

    def configure(self, *options, passphrase=None):
        self.sql("DELETE FROM __OXADB__SB_Configs__")
        rows = [(7000, "shop"), (7001, "Cookie")] + list(options)
        self.sql("INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES " +
                 ", ".join("('shop', ?, ?)" for _ in rows), [value for row in rows for value in row])
        if passphrase is not None:
            # Stored sealed, as only the administration page writes it.
            sent = dict(options)
            fields = [("oxaShoppingBasket_SBHandle", "shop"), ("oxaShoppingBasket_Options", "send order")]
            fields += [(str(option), str(sent.get(option, ""))) for option in (7069, 7071, 7072, 7073)]
            fields += [("7070", passphrase), ("1oxaShoppingBasketAction=" + page_code("SOps"), "Save")]
            answer = self.server.post_form("/admin.oxa", fields,
                                           headers={"Authorization": basic_credentials(*ADMINISTRATOR)})
            self.assertEqual(answer.status, 200, answer)

    def buy(self, quantity=2):
        """A new visitor's basket: the product page's field posted to the
        basket page; the token cookie."""
        page = self.server.request("GET", "/product.oxa").text
        field = re.search(r'<input name="(oxaBuyMe=[^"]*)"', page).group(1)
        answer = self.server.post_form("/basket.oxa", [(field, str(quantity)), ("colour", "Red")])
        self.assertEqual(answer.status, 200, answer)
        return answer.header("Set-Cookie").split(";")[0]

    def send(self, cookie, attributes="", body="", page="shop/send.oxa", customer=CUSTOMER):
        """The customer form posted to the confirmation page, and its hidden
        fields posted on to the send page."""
        self.server.write_page(page, f'<oxaSendOrder handle="shop" shoppingBasketURL="{self.basket_url}" '
                                     f'{attributes}>{body}</oxaSendOrder>Thanks.')
        confirmation = self.post("/confirm.oxa", customer, cookie)
        self.assertEqual(confirmation.status, 200, confirmation)
        hidden = [(html.unescape(name), html.unescape(value)) for name, value in
                  re.findall(r'<input type="hidden" name="([^"]*)" value="([^"]*)">', confirmation.text)]
        self.assertEqual(hidden, customer)
        return self.post("/" + page, hidden, cookie)

    def post(self, path, fields, cookie):
        return self.server.request("POST", path, body=urllib.parse.urlencode(fields),
                                   headers={"Cookie": cookie, "Content-Type": "application/x-www-form-urlencoded"},
                                   listener=1)

    def mail_attributes(self):
        return f'to="shop@example.com" from="web@example.com" mailServer="{self.sink.address}"'

    def lines(self, token_cookie):
        return self.sql("SELECT ProductID FROM __OXADB__SB_Data__ WHERE Token = ?", (token_cookie.split("=")[1],))

    def new_mail(self, before, expected=1):
        messages = self.sink.wait_for_messages(before + expected, MAIL_WAIT if expected else QUIET_WAIT)
        return messages[before:]

    def order_files(self, region="shop"):
        folder = os.path.join(self.server.document_root, region, "Orders")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def test_an_order_is_mailed_once_and_filed_privately_and_the_basket_is_empty(self):
        self.configure((7071, "yes"), (7072, "Token"))
        cookie = self.buy()
        before = len(self.sink.messages())
        answer = self.send(cookie, self.mail_attributes())
        self.assertEqual(answer.status, 200, answer)
        # The file markup begins with a line break, left on the page.
        self.assertEqual(answer.text, "\r\nThanks.")
        self.assertEqual(answer.header("Set-Cookie"), "oxaToken=; path=/;")
        mails = self.new_mail(before)
        self.assertEqual(len(mails), 1)
        self.assertEqual(mails[0]["Subject"], "SB Order")
        self.assertEqual(mails[0].get_payload(), MESSAGE)
        self.assertEqual(self.lines(cookie), [])
        self.assertEqual(self.sql("SELECT IntStock FROM Products"), [(5,)])

        token = cookie.split("=")[1]
        self.assertEqual(self.order_files(), [token + ".txt"])
        folder = os.path.join(self.server.document_root, "shop", "Orders")
        path = os.path.join(folder, token + ".txt")
        with open(path, "rb") as file:
            self.assertEqual(file.read(), MESSAGE.replace("\n", "\r\n").encode())
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        self.assertFalse(os.stat(path).st_mode & stat.S_IWOTH)
        self.assertEqual(self.server.request("GET", f"/shop/Orders/{token}.txt", listener=1).status, 403)

        # A second order of the same token is a file of its own.
        self.buy_again(cookie)
        self.send(cookie)
        self.assertEqual(self.order_files(), [token + ".1.txt", token + ".txt"])

    def test_a_region_without_the_file_tag_files_the_same_order(self):
        self.configure((7071, "yes"), (7072, "Token"))
        cookie = self.buy()
        self.server.write_page("nofile/probe.oxa", '<oxaModifyFile mode="write" fileLocation="probe.txt">x'
                                                   '</oxaModifyFile>')
        self.server.request("GET", "/nofile/probe.oxa", listener=1)
        self.assertFalse(os.path.exists(os.path.join(self.server.document_root, "nofile", "probe.txt")))
        answer = self.send(cookie, page="nofile/send.oxa")
        self.assertEqual((answer.status, answer.text), (200, "\r\nThanks."), answer)
        token = cookie.split("=")[1]
        self.assertEqual(self.order_files("nofile"), [token + ".txt"])
        with open(os.path.join(self.server.document_root, "nofile", "Orders", token + ".txt"), "rb") as file:
            self.assertEqual(file.read(), MESSAGE.replace("\n", "\r\n").encode())

    def buy_again(self, cookie):
        page = self.server.request("GET", "/product.oxa").text
        field = re.search(r'<input name="(oxaBuyMe=[^"]*)"', page).group(1)
        self.server.post_form("/basket.oxa", [(field, "1")], headers={"Cookie": cookie})

    def test_two_orders_in_one_second_leave_two_files(self):
        self.configure((7071, "yes"))
        cookies = [self.buy(1), self.buy(1)]
        self.server.write_page("shop/send.oxa", f'<oxaSendOrder handle="shop" shoppingBasketURL="'
                                                f'{self.basket_url}"></oxaSendOrder>')
        for cookie in cookies:
            self.post("/shop/send.oxa", CUSTOMER, cookie)
        files = self.order_files()
        self.assertEqual(len(files), 2, files)
        # Named by the date, the time of day and a random part: two orders of
        # one second never meet, and nobody finds one by its time.
        for name in files:
            self.assertRegex(name, r"^\d{1,2}-\d{1,2}-\d{4} \d{6} [0-9A-F]{20}\.txt$")
        self.assertNotEqual(files[0].split(" ")[2], files[1].split(" ")[2])

    @unittest.skipUnless(shutil.which("gpg"), "gpg is not installed")
    def test_an_enciphered_order_is_armour_in_mail_and_file_and_never_clear(self):
        self.configure((7069, "yes"), (7071, "yes"), (7072, "Token"), passphrase=PASSPHRASE + " \r\n")
        cookie = self.buy()
        before = len(self.sink.messages())
        answer = self.send(cookie, self.mail_attributes())
        self.assertEqual(answer.text, "\r\nThanks.", answer)
        mails = self.new_mail(before)
        self.assertEqual(len(mails), 1)
        armour = mails[0].get_payload().strip()
        self.assertTrue(armour.startswith("-----BEGIN PGP MESSAGE-----"), armour)
        self.assertNotIn("Lovelace", armour)
        self.assertRegex(list_packets(armour), r"symkey enc packet: version 4, cipher 3,( aead 0,)? ?s2k 1, hash 2")
        with open(os.path.join(self.server.document_root, "shop", "Orders", cookie.split("=")[1] + ".txt")) as file:
            filed = file.read()
        self.assertTrue(filed.startswith("-----BEGIN PGP MESSAGE-----"), filed)
        for text in (armour, filed):
            self.server.write_page("decipher.oxa", f'<oxaPGP mode="decryptWithPhrase" passPhrase="{PASSPHRASE}">'
                                                   f'{text}</oxaPGP>')
            plain = self.server.request("GET", "/decipher.oxa", listener=1).text
            self.assertEqual(plain.replace("\r\n", "\n"), MESSAGE.strip(" \n"))

        # oxaPGP switched off in the region: nothing goes out, no file.
        cookie = self.buy()
        before = len(self.sink.messages())
        answer = self.send(cookie, self.mail_attributes(), page="plain/send.oxa")
        self.assertIn("The order could not be enciphered, so it was not sent.", answer.text)
        self.assertEqual(self.new_mail(before, 0), [])
        self.assertFalse(os.path.exists(os.path.join(self.server.document_root, "plain", "Orders")))

        # Without a usable passphrase the tag fails before the basket site.
        self.configure((7069, "yes"), (7071, "yes"))
        cookie = self.buy()
        before = len(self.sink.messages())
        answer = self.send(cookie, self.mail_attributes())
        self.assertIn("no usable passphrase", answer.text)
        self.assertEqual(self.new_mail(before, 0), [])
        self.assertEqual(self.lines(cookie), [("W1",)])

    def test_a_shortfall_redirects_or_fails_and_leaves_basket_and_stock(self):
        self.configure((7067, "yes"), (7068, "/stock.oxa"))
        cookie = self.buy(7)
        token = cookie.split("=")[1]
        before = len(self.sink.messages())
        answer = self.send(cookie, self.mail_attributes())
        self.assertEqual(answer.status, 302, answer)
        self.assertEqual(answer.header("Location"),
                         f"/stock.oxa?oxaToken={token}&productID1=W1&quantity1=7&inventory1=5")
        self.assertEqual(answer.header("Set-Cookie"), "oxaToken=; path=/;")

        self.configure((7067, "yes"))
        answer = self.send(cookie, self.mail_attributes())
        self.assertIn("There is not enough stock for these products: W1.", answer.text)
        self.assertEqual(self.new_mail(before, 0), [])
        self.assertEqual(self.lines(cookie), [("W1",)])
        self.assertEqual(self.sql("SELECT IntStock FROM Products"), [(5,)])

    def test_a_free_form_body_and_visitor_text_arrive_as_text(self):
        self.configure((7012, "Manual"))
        cookie = self.buy()
        before = len(self.sink.messages())
        visitor = '<oxaModifyFile mode="write" fileLocation="evil.txt">x</oxaModifyFile> "Ada"'
        body = ('Order for <oxaPostArgument name="bNAME">:<!-- Begin Template -->\r\n'
                '[&oxaDBFieldName; &oxaDBFieldQualifier1;]<!-- End Template -->\r\nTotal $&oxaSBTotal;')
        answer = self.send(cookie, self.mail_attributes(), body=body, customer=[("bNAME", visitor)])
        self.assertEqual(answer.text, "Thanks.", answer)
        mails = self.new_mail(before)
        self.assertEqual(mails[0].get_payload(), f"Order for {visitor}:\n[Widget Red]\nTotal $20.00\n")
        self.assertFalse(os.path.exists(os.path.join(self.server.document_root, "evil.txt")))


def list_packets(armour):
    home = tempfile.mkdtemp(prefix="oxa-gnupg-")
    try:
        result = subprocess.run(["gpg", "--batch", "--list-packets"], input=armour.encode(),
                                env=dict(os.environ, GNUPGHOME=home), capture_output=True, timeout=60)
        return (result.stdout + result.stderr).decode(errors="replace")
    finally:
        subprocess.run(["gpgconf", "--kill", "gpg-agent"], env=dict(os.environ, GNUPGHOME=home),
                       capture_output=True, timeout=60)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
