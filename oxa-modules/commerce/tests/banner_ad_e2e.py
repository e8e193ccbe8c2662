"""The banner ads through a real Apache on 127.0.0.1, ads seeded into the
region's SQLite file with Python's sqlite3: a page shows one ad whose links
lead to the "BannerAd" action, and following one redirects to the ad's
target and counts the click within the clicks bought; the sequential
rotation; the run-out rules; the client statistics byte for byte; links the
action refuses or counts nothing for; stored markup that runs no tag; a
group taken from the request read literally (with the essentials module's
oxaPathArgument); and
impressions and clicks counted exactly by several children at once."""

import datetime
import hashlib
import hmac
import re
import sqlite3
import threading

from oxa_e2e import ServerTestCase, main

KEY = "Banner-e2e-key-1"
SETTING = "OXA_BANNER_LINK_KEY"
TABLE = "__OXADB__Banner_Ads__"
# What the module's URL-encoding writes as %XX ("/", ":" and "~" included).
ENCODED = set(' "#$%&+;<=>?@[\\]^`{|}/:~')


def encode(text):
    return "".join(f"%{ord(c):02X}" if c in ENCODED else c for c in text)


def checked(query, key=KEY):
    check = hmac.new(key.encode(), SETTING.encode() + b"\0" + query.encode("latin-1"), hashlib.sha1).hexdigest()
    return f"{query}&oxaCheck={check}"


def link_query(ad_id, url, source=""):
    return f"id={ad_id}&url={encode(url)}&odbcDataSource={encode(source)}&odbcUsername=&odbcPassword="


def today():
    """The local day number the module counts dates in."""
    return datetime.date.today().toordinal() + 1721424


def add_ad(server, group, name, html_code=None, **fields):
    """Adds an ad (sold by impressions, 1000 bought, no dates) and gives its ID."""
    values = {"Group": group, "Client": "Acme", "Ad_Name": name, "Active": 1, "Sales_Method": "IMP",
              "Projected_Hits": 1000, "Projected_Clicks": 0, "Start_Date": 0, "End_Date": 0,
              "HTML_Code": html_code if html_code is not None else name, "Impressions": 0, "Click_Thrus": 0,
              "Next": 0, "Next_All": 0}
    values.update(fields)
    columns = ", ".join(f'"{column}"' for column in values)
    with sqlite3.connect(server.region_database()) as database:
        cursor = database.execute(f"INSERT INTO {TABLE} ({columns}) VALUES ({', '.join('?' * len(values))})",
                                  list(values.values()))
        return cursor.lastrowid


def ad_row(server, ad_id):
    """(Active, Impressions, Click Thrus) of the ad."""
    with sqlite3.connect(server.region_database()) as database:
        return database.execute(f"SELECT Active, Impressions, Click_Thrus FROM {TABLE} WHERE OXAIDFIELD = ?",
                                (ad_id,)).fetchone()


class BannerTestCase(ServerTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.write_page("ads/build.oxa", "[<oxaBannerAd>]")
        # The first page builds the table.
        assert cls.server.request("GET", "/ads/build.oxa").text == "[]"

    def show(self, attributes=""):
        self.server.write_page("ads/show.oxa", f"[<oxaBannerAd {attributes}>]")
        answer = self.server.request("GET", "/ads/show.oxa")
        self.assertEqual(answer.status, 200, answer)
        self.assertTrue(answer.text.startswith("[") and answer.text.endswith("]"), answer)
        return answer.text[1:-1]

    def click(self, query):
        # Relative to the page's folder, as a browser resolves the link.
        return self.server.request("GET", "/ads/BannerAd.oxamodule?" + query)


class Pages(BannerTestCase):
    """One child: the ad, its links, the rotations, the statistics."""

    server_options = {"servers": 1, "environment": {SETTING: KEY}}

    def test_an_ad_links_through_the_action_which_redirects_and_counts(self):
        target = "http://www.example.test/spring.html?x=1&y=2"
        ad_id = add_ad(self.server, "main", "Spring", f'<a href="{target}"><img src="s.gif"></a>',
                       Projected_Clicks=2)
        page = self.show('group="main"')
        self.assertEqual(page, f'<a href="BannerAd.oxamodule?{checked(link_query(ad_id, target))}">'
                               '<img src="s.gif"></a>')
        self.assertEqual(ad_row(self.server, ad_id), (1, 1, 0))
        href = re.search(r'href="([^"]+)"', page).group(1)
        for clicks in (1, 2, 2):
            answer = self.click(href.split("?", 1)[1])
            self.assertEqual(answer.status, 302, answer)
            self.assertEqual(answer.header("Location"), target)
            self.assertEqual(ad_row(self.server, ad_id), (1, 1, clicks))

    def test_sequential_rotation_walks_the_group_and_wraps(self):
        for name in ("A", "B", "C"):
            add_ad(self.server, "seq", name)
        shown = [self.show('group="seq" rotation="sequential"') for _ in range(5)]
        self.assertEqual(shown, ["A", "B", "C", "A", "B"])

    def test_run_out_ads_are_deactivated_and_scheduled_or_open_ended_ones_stay(self):
        ids = {
            "future": add_ad(self.server, "run", "future", Start_Date=today() + 3, End_Date=today() + 9),
            "open-ended": add_ad(self.server, "run", "open-ended"),
            "ended": add_ad(self.server, "run", "ended", End_Date=today() - 1),
            "reached": add_ad(self.server, "run", "reached", Projected_Hits=4, Impressions=4),
        }
        for _ in range(3):
            self.assertEqual(self.show('group="run"'), "open-ended")
        self.assertEqual({name: ad_row(self.server, ad_id)[:2] for name, ad_id in ids.items()},
                         {"future": (1, 0), "open-ended": (1, 3), "ended": (0, 0), "reached": (0, 4)})

    def test_client_statistics_table(self):
        add_ad(self.server, "stats", "Launch <i>now</i>", Client="Beta & Sons", Start_Date=2451544,
               End_Date=2451910, Impressions=15, Click_Thrus=3)
        add_ad(self.server, "stats", "Other", Client="Gamma")
        self.assertEqual(self.show('mode="clientStats" Client="Beta & Sons"'),
                         "<table>\r\n<tr><th>Banner Ad Statistics for Beta &amp; Sons</th></tr>\r\n<tr>\r\n<td>"
                         "\r\n<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">\r\n<tr>"
                         "\r\n<th>Ad Name</th>\r\n<th>Start Date</th>\r\n<th>End Date</th>\r\n<th>Impressions</th>"
                         "\r\n<th>Click Thrus</th>\r\n</tr>"
                         "\r\n<tr>\r\n<td>Launch &lt;i&gt;now&lt;/i&gt;\r\n</td>\r\n<td>Jan 1, 2000\r\n</td>"
                         "\r\n<td>Jan 1, 2001\r\n</td>\r\n<td align=\"right\">15\r\n</td>"
                         "\r\n<td align=\"right\">3\r\n</td>\r\n</tr>"
                         "\r\n</table>\r\n</td></tr>\r\n</table>")

    def test_stored_markup_runs_no_tag(self):
        add_ad(self.server, "inert", "inert",
               '<p title="{oxaCreditCard cardNumber=&quot;4111111111111111&quot;}">'
               '<oxaCreditCard cardNumber="4111111111111111"></p>')
        page = self.show('group="inert"')
        self.assertEqual(page, '<p title="&#123;oxaCreditCard cardNumber=&quot;4111111111111111&quot;}">'
                               '&lt;oxaCreditCard cardNumber="4111111111111111"></p>')
        self.assertNotIn("Yes", page)

    def test_a_group_from_the_request_names_itself_never_a_pattern(self):
        ad_id = add_ad(self.server, "spring", "spring")
        self.server.write_page("ads/asked.oxa", '[<oxaBannerAd group={oxaPathArgument name="g"}>]')
        self.assertEqual(self.server.request("GET", "/ads/asked.oxa?g=sp*").text, "[]")
        self.assertEqual(self.server.request("GET", "/ads/asked.oxa?g=spring").text, "[spring]")
        # The page's own pattern stays one.
        self.assertEqual(self.show('group="sp*"'), "spring")
        self.assertEqual(ad_row(self.server, ad_id), (1, 2, 0))

    def test_links_the_action_refuses_or_counts_nothing_for(self):
        ad_id = add_ad(self.server, "refused", "refused")
        good = link_query(ad_id, "/t")
        check = checked(good)[len(good):]
        injected = f"{ad_id}' OR '1'='1"
        cases = [
            ("no check", good, 400),
            ("another target", link_query(ad_id, "http://evil.example/") + check, 400),
            ("another key", checked(good, "Another-key-1234"), 400),
            ("a target holding an encoded CR LF",
             checked(link_query(ad_id, "/t\r\nSet-Cookie: a=b")).replace("\r", "%0D").replace("\n", "%0A"), 400),
            ("an id that is no number",
             link_query(encode(injected), "/t") + checked(link_query(injected, "/t"))[len(link_query(injected, "/t")):],
             302),
            ("a data source that does not open under the key", checked(link_query(ad_id, "/t", "QUJDREVGR0g=")), 302),
        ]
        for name, query, status in cases:
            with self.subTest(name):
                answer = self.click(query)
                self.assertEqual(answer.status, status, answer)
                if status == 400:
                    self.assertEqual(answer.text, "This banner ad link is not valid.\n")
                    self.assertIsNone(answer.header("Location"))
                    self.assertIsNone(answer.header("Set-Cookie"))
                else:
                    self.assertEqual(answer.header("Location"), "/t")
        self.assertEqual(ad_row(self.server, ad_id), (1, 0, 0))


class Parallel(BannerTestCase):
    """Four children showing and clicking one ad at once."""

    server_options = {"servers": 4, "environment": {SETTING: KEY}}

    def run_at_once(self, count, request):
        answers = []
        lock = threading.Lock()
        start = threading.Barrier(count)

        def run():
            start.wait()
            answer = request()
            with lock:
                answers.append(answer)
        threads = [threading.Thread(target=run) for _ in range(count)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(120)
        self.assertEqual(len(answers), count)
        return answers

    def test_impressions_and_clicks_are_counted_exactly(self):
        ad_id = add_ad(self.server, "crowd", "crowd", '<a href="/landing.html">x</a>')
        self.server.write_page("ads/crowd.oxa", '<oxaBannerAd group="crowd">')
        pages = self.run_at_once(40, lambda: self.server.request("GET", "/ads/crowd.oxa").text)
        self.assertTrue(all("BannerAd.oxamodule?id=" in page for page in pages), pages[:2])
        self.assertEqual(ad_row(self.server, ad_id), (1, 40, 0))
        query = re.search(r'\?([^"]+)"', pages[0]).group(1)
        answers = self.run_at_once(40, lambda: self.click(query))
        self.assertEqual([answer.status for answer in answers], [302] * 40)
        self.assertEqual(ad_row(self.server, ad_id), (1, 40, 40))


if __name__ == "__main__":
    main()
