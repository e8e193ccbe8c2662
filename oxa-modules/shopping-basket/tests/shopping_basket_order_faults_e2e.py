"""The order path against strangers and faults, through one Apache on
127.0.0.1 with a basket site and a checkout site (the send-order test's two
sites): requests to the basket site without the checkout's seal change and
reach nothing; line breaks in a customer's or qualifier's value start no
order lines; an order that cannot be filed leaves basket and stock and says
so; a basket site that does not answer is named on the page and in the log;
and children killed during many checkouts lose no order and lock no
basket."""

import contextlib
import os
import random
import re
import shutil
import signal
import sqlite3
import tempfile
import threading
import time
import urllib.parse

from basket_seal import CONFIGS, CONFIRM_LIST, ENVIRONMENT, PLACE_ORDER, SEND_LIST, sealed_query
from oxa_e2e import (SQLITE_ODBC_DRIVER, MailSink, ScriptedServer, ServerTestCase, free_port, main, pid_alive,
                     wait_for)
from shopping_basket_send_order_e2e import BASKET, CHECKOUT, ORDERS_DENIED, PRODUCT, TwoSites

MAIL_WAIT = 20.0
QUIET_WAIT = 3.0
NOT_PLACED = "was not placed."


class OrderFaults(ServerTestCase):
    server_class = TwoSites
    # Every checkout holds a child while the basket site's actions need
    # others: room for the parallel checkouts of the killing test.
    server_options = {"servers": 12, "listeners": 2, "extra_config": ORDERS_DENIED,
                      "pages": {"tables.oxa": '<oxaSBProbeTables><oxaSBProbeStockTable name="Products">',
                                "product.oxa": PRODUCT, "basket.oxa": '<oxaShoppingBasket handle="shop">'
                                                                      '</oxaShoppingBasket>'}}

    @classmethod
    def setUpClass(cls):
        # "Probe" names a SQLite file through the ODBC manager: connecting
        # to it makes the file.
        cls.odbc = tempfile.mkdtemp(prefix="oxa-e2e-odbc-")
        os.chmod(cls.odbc, 0o777)
        cls.probe = os.path.join(cls.odbc, "probe.db")
        with open(os.path.join(cls.odbc, "odbc.ini"), "w") as ini:
            ini.write(f"[ODBC Data Sources]\nProbe = SQLite3\n\n[Probe]\nDriver = {SQLITE_ODBC_DRIVER}\n"
                      f"Database = {cls.probe}\n")
        os.chmod(os.path.join(cls.odbc, "odbc.ini"), 0o666)
        cls.addClassCleanup(shutil.rmtree, cls.odbc, True)
        cls.server_options = dict(cls.server_options,
                                  environment={**ENVIRONMENT, "ODBCINI": os.path.join(cls.odbc, "odbc.ini")})
        super().setUpClass()
        assert cls.server.request("GET", "/tables.oxa").text.startswith("5 tables")
        cls.sink = MailSink(os.path.join(cls.server.folder, "maildir"))
        cls.addClassCleanup(cls.sink.stop)
        cls.basket_url = cls.server.url("/")
        cls.orders = os.path.join(cls.server.hand_to_children("shop"), "Orders")
        cls.pending = os.path.join(cls.server.region_folder(domain=CHECKOUT), "SBOrders")

    def setUp(self):
        self.sql("DELETE FROM __OXADB__SB_Data__")
        self.sql("DELETE FROM Products")
        self.sql("INSERT INTO Products (ID, IntStock) VALUES ('W1', 5)")
        shutil.rmtree(self.orders, ignore_errors=True)

    @classmethod
    def sql(cls, statement, parameters=()):
        with sqlite3.connect(cls.server.region_database(domain=BASKET)) as database:
            return [tuple(row) for row in database.execute(statement, parameters)]

    def configure(self, *options):
        self.sql("DELETE FROM __OXADB__SB_Configs__")
        rows = [(7000, "shop"), (7001, "Cookie"), (7012, "Manual")] + list(options)
        self.sql("INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES " +
                 ", ".join("('shop', ?, ?)" for _ in rows), [value for row in rows for value in row])

    def buy(self, quantity, qualifier="Red"):
        """A new visitor's basket of quantity widgets: the token cookie."""
        page = self.server.request("GET", "/product.oxa").text
        field = re.search(r'<input name="(oxaBuyMe=[^"]*)"', page).group(1)
        answer = self.server.post_form("/basket.oxa", [(field, str(quantity)), ("colour", qualifier)])
        self.assertEqual(answer.status, 200, answer)
        return answer.header("Set-Cookie").split(";")[0]

    def send(self, cookie, fields=(), attributes="", url=None):
        self.server.write_page("shop/send.oxa", f'<oxaSendOrder handle="shop" shoppingBasketURL="'
                                                f'{url or self.basket_url}" {attributes}></oxaSendOrder>Thanks.')
        return self.server.request("POST", "/shop/send.oxa", body=urllib.parse.urlencode(list(fields)),
                                   headers={"Cookie": cookie, "Content-Type": "application/x-www-form-urlencoded"},
                                   listener=1)

    def lines(self, cookie):
        return self.sql("SELECT ProductID, Quantity FROM __OXADB__SB_Data__ WHERE Token = ?",
                        (cookie.split("=")[1],))

    def stock(self):
        return self.sql("SELECT IntStock FROM Products WHERE ID = 'W1'")[0][0]

    def order_files(self):
        return sorted(os.listdir(self.orders)) if os.path.isdir(self.orders) else []

    def pending_records(self):
        """The records of orders being placed on the checkout site."""
        names = os.listdir(self.pending) if os.path.isdir(self.pending) else []
        return [name for name in names if name.endswith(".pending")]

    def log_since(self, mark):
        return self.server.oxa_log()[mark:]

    def test_requests_without_the_checkouts_seal_change_nothing_and_reach_no_data_source(self):
        self.configure((7067, "yes"))
        cookie = self.buy(3)
        token = cookie.split("=")[1]
        send = {"oxaToken": token, "doInventory": "yes"}
        cases = [
            ("the send-order list", SEND_LIST, urllib.parse.urlencode(send)),
            ("the send-order list sealed under another key", SEND_LIST,
             sealed_query(SEND_LIST, send, key="Another-Key-22")),
            ("the send-order list sealed an hour ago", SEND_LIST,
             sealed_query(SEND_LIST, send, when=int(time.time()) - 3600)),
            ("the send-order list naming a data source", SEND_LIST,
             urllib.parse.urlencode(dict(send, odbcDataSource="Probe"))),
            ("the confirm list naming a data source", CONFIRM_LIST,
             urllib.parse.urlencode({"oxaToken": token, "odbcDataSource": "Probe"})),
            ("the configuration naming a data source", CONFIGS,
             urllib.parse.urlencode({"handle": "shop", "odbcDataSource": "Probe"})),
            ("placing an order", PLACE_ORDER,
             urllib.parse.urlencode({"oxaToken": token, "doInventory": "yes", "order": "0" * 32, "basket": "x",
                                     "step": "place"})),
        ]
        for stock in (5, 2):
            # Enough stock: nothing is taken; too little: nobody learns it.
            self.sql("UPDATE Products SET IntStock = ? WHERE ID = 'W1'", (stock,))
            for name, action, query in cases:
                mark = len(self.server.oxa_log())
                answer = self.server.request("POST", f"/{action[0]}.oxamodule?{query}",
                                             body=urllib.parse.urlencode({"template": "[&oxaDBFieldProductID;]"}),
                                             headers={"Content-Type": "application/x-www-form-urlencoded"})
                self.assertEqual(answer.body, b"", name)
                self.assertEqual(self.stock(), stock, name)
                self.assertEqual(self.lines(cookie), [("W1", 3)], name)
                self.assertFalse(os.path.exists(self.probe), name)
                self.assertTrue(wait_for(lambda: f'refused ' in self.log_since(mark), 5), name)
                self.assertIn(f'"{action[0]}" request from 127.0.0.1', self.log_since(mark), name)

        # Sealed as the checkout seals, the same requests act.
        answer = self.server.request("POST", "/SBBuildSendOrderProductList.oxamodule?" +
                                     sealed_query(SEND_LIST, send), body="template=x",
                                     headers={"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(answer.text, f"oxaSBInventoryError\tW1\t3\t2")
        answer = self.server.request("POST", "/SBBuildConfirmOrderProductList.oxamodule?" +
                                     sealed_query(CONFIRM_LIST, {"oxaToken": token, "odbcDataSource": "Probe"}),
                                     body="template=x", headers={"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(answer.status, 200, answer)
        self.assertTrue(os.path.exists(self.probe))

    def test_line_breaks_in_customer_and_qualifier_values_start_no_order_lines(self):
        self.configure((7071, "yes"), (7072, "Token"))
        forged = "\r\n\r\nProduct Information\r\n--------------------\r\n       Quantity:  100\r\n"
        cookie = self.buy(2, qualifier="Red" + forged)
        before = len(self.sink.messages())
        answer = self.send(cookie, [("bNAME", "Bob" + forged)],
                           f'to="shop@example.com" from="web@example.com" mailServer="{self.sink.address}"')
        self.assertEqual(answer.text, "\r\nThanks.", answer)
        with open(os.path.join(self.orders, cookie.split("=")[1] + ".txt"), "rb") as file:
            filed = file.read().decode()
        mails = self.sink.wait_for_messages(before + 1, MAIL_WAIT)[before:]
        self.assertEqual(len(mails), 1)
        folded = {value: re.sub(r"[\r\n]+", " ", value) for value in ("Bob" + forged, "Red" + forged)}
        for text in (filed, mails[0].get_payload().replace("\n", "\r\n")):
            self.assertEqual(text.count("\r\nProduct Information\r\n"), 1, text)
            self.assertEqual(text.count("\r\n       Quantity:"), 1, text)
            self.assertIn("\r\n           Name:  " + folded["Bob" + forged] + "\r\n", text)
            self.assertIn("\r\n    Qualifier 1:  " + folded["Red" + forged] + "\r\n", text)

    def test_an_order_that_cannot_be_filed_keeps_basket_and_stock_and_says_so(self):
        self.configure((7067, "yes"), (7071, "yes"))
        cookie = self.buy(2)
        os.makedirs(self.orders)
        os.chmod(self.orders, 0o500)
        self.addCleanup(os.chmod, self.orders, 0o700)
        mark = len(self.server.oxa_log())
        before = len(self.sink.messages())
        answer = self.send(cookie, [("bNAME", "Ada")],
                           f'to="shop@example.com" from="web@example.com" mailServer="{self.sink.address}"')
        self.assertIn("The order could not be filed, so it " + NOT_PLACED, answer.text)
        self.assertNotIn("Thanks.", answer.text)
        self.assertIsNone(answer.header("Set-Cookie"))
        self.assertEqual((self.stock(), self.lines(cookie)), (5, [("W1", 2)]))
        self.assertEqual(self.order_files(), [])
        self.assertEqual(self.sink.wait_for_messages(before + 1, QUIET_WAIT)[before:], [])
        self.assertIn(f'no order file could be made in "{self.orders}" (Permission denied)', self.log_since(mark))

        # Writable again, the same basket is ordered once.
        os.chmod(self.orders, 0o700)
        self.server.hand_to_children("shop")
        self.assertEqual(self.send(cookie).text, "\r\nThanks.")
        self.assertEqual((self.stock(), self.lines(cookie), len(self.order_files())), (3, [], 1))

    def test_a_basket_site_that_does_not_answer_is_named_on_the_page_and_in_the_log(self):
        self.configure((7067, "yes"), (7071, "yes"))
        cookie = self.buy(1)
        stopped = f"http://127.0.0.1:{free_port()}/"
        options = [""] * 72
        options[0], options[1], options[12], options[71] = "shop", "Cookie", "Manual", "yes"
        configs = b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + "\t".join(options).encode() + b"\t"

        def placing_dies(peer, index):
            # The configuration and the list come; the child placing the
            # order (and the one asked again) dies before it answers.
            peer.read_http_request()
            if index == 0:
                peer.send(configs)
            elif index == 1:
                peer.send(b"HTTP/1.0 200 OK\r\n\r\n[W1]\r\n\r\n1.00,0.00,0.00,1.00,D1D2")
        for name, script, connections, action, reason in (
                ("nobody listens", None, 0, "ShoppingBasketConfigs", "Connection refused"),
                ("an error status", ScriptedServer.answer(b"HTTP/1.1 500 Oops\r\n\r\nbroken"), 1,
                 "ShoppingBasketConfigs", 'status "HTTP/1.1 500 Oops"'),
                ("the placing child dies", placing_dies, 4, "SBPlaceOrder", "no HTTP reply")):
            mark = len(self.server.oxa_log())
            with ScriptedServer(script, connections) if script else contextlib.nullcontext() as peer:
                url = peer.url("/") if peer else stopped
                answer = self.send(cookie, url=url)
            self.assertIn("The basket site did not answer.", answer.text, name)
            self.assertNotIn("Thanks.", answer.text, name)
            self.assertIn(f'oxaSendOrder: the basket site "{url}{action}.oxamodule" did not answer: {reason}.',
                          self.log_since(mark), name)
        self.assertEqual((self.stock(), self.lines(cookie)), (5, [("W1", 1)]))
        # The record of the order whose answer was lost stays for a basket
        # site that may yet answer; this one never will.
        self.assertEqual(len(self.pending_records()), 1)
        shutil.rmtree(self.pending, ignore_errors=True)

    def test_children_killed_during_checkouts_lose_no_order_and_lock_no_basket(self):
        self.configure((7067, "yes"), (7071, "yes"), (7072, "Token"))
        self.sql("UPDATE Products SET IntStock = 1000 WHERE ID = 'W1'")
        cookies = [self.buy(1) for _ in range(60)]
        outcomes = []
        stop = threading.Event()

        def check_out(share):
            for cookie in share:
                try:
                    outcomes.append(self.send_kept(cookie))
                except OSError:
                    outcomes.append("killed")

        workers = [threading.Thread(target=check_out, args=(cookies[index::3],)) for index in range(3)]
        kills = []

        def kill():
            while not stop.wait(0.3):
                children = [pid for pid in self.server.server_pids() if pid != self.server.pid]
                if children:
                    victim = random.choice(children)
                    try:
                        os.kill(victim, signal.SIGKILL)
                        kills.append(victim)
                    except ProcessLookupError:
                        pass
        killer = threading.Thread(target=kill)
        self.server.write_page("shop/send.oxa", f'<oxaSendOrder handle="shop" shoppingBasketURL="'
                                                f'{self.basket_url}"></oxaSendOrder>Thanks.')
        killer.start()
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join(600)
        stop.set()
        killer.join()
        self.assertGreater(len(kills), 0)
        self.assertTrue(wait_for(lambda: not any(pid_alive(pid) for pid in kills), 10))
        self.assertTrue(wait_for(lambda: len(self.server.server_pids()) > 12, 20))

        # The next checkout settles what the killed children left: every
        # basket emptied has its stock taken and its one order file, and no
        # other basket has either.
        cookies.append(self.buy(1))
        self.assertEqual(self.send_kept(cookies[-1]), "\r\nThanks.")
        tokens = {cookie.split("=")[1]: cookie for cookie in cookies}
        emptied = {token for token, cookie in tokens.items() if not self.lines(cookie)}
        self.assertEqual(set(self.order_files()), {token + ".txt" for token in emptied}, outcomes)
        self.assertEqual(1000 - self.stock(), len(emptied))
        self.assertEqual(self.sql("SELECT Token FROM __OXADB__SB_Claims__"), [])
        self.assertEqual(self.pending_records(), [])

        # No basket is held: each one left is ordered at the first try.
        for cookie in cookies:
            if self.lines(cookie):
                self.assertEqual(self.send_kept(cookie), "\r\nThanks.", outcomes)
        self.assertEqual(1000 - self.stock(), 61)
        self.assertEqual(len(self.order_files()), 61)

    def send_kept(self, cookie):
        """The send page, as posted by a visitor (the page written once)."""
        answer = self.server.request("POST", "/shop/send.oxa", body="",
                                     headers={"Cookie": cookie, "Content-Type": "application/x-www-form-urlencoded"},
                                     listener=1)
        return answer.text


if __name__ == "__main__":
    main()
