"""The essentials module's cookies, dates and session tokens through a real
Apache on 127.0.0.1: Set-Cookie lines on the wire, an enciphered cookie
carried back by curl's cookie jar, tampered and foreign cookies, the cookie
key as a setting; the date and time words, the GMT offset from the tag and
from the region's preferences set through the module's preferences page,
under the harness's UTC and under another zone; Julian days computed and
formatted; links and forms rewritten with the session token, the three
modes, and a hostile token or query argument that comes back inert."""

import os
import re
import subprocess
import tempfile
import urllib.parse

from oxa_e2e import OXAServer, PageCase, ServerTestCase, main, run_page_cases

MODULE_FILE = "oxamodule-essentials.so"
KEY = "E2eCookieKey0123"
OTHER_KEY = "AnotherKey987654"
TAGS = ["oxaAuthenticate", "oxaButton", "oxaCloak", "oxaCounter", "oxaDate", "oxaDynamicPopup", "oxaEncryptURL",
        "oxaFieldContent", "oxaGet", "oxaGetCookie", "oxaGuestbook", "oxaInfoDumper", "oxaInlineToken",
        "oxaJulianDay", "oxaLink", "oxaPathArgument", "oxaPGP", "oxaPostArgument", "oxaRandomNumber", "oxaRedirect",
        "oxaRequest", "oxaRotate", "oxaSet", "oxaSetCookie", "oxaSetResponseHeader", "oxaTime", "oxaToken",
        "oxaValidateData", "oxaDynamicList", "oxaRollOver", "oxaInlineDoNotProcess", "oxaList"]
# 1 January 2000 (a Saturday), 14:05:09.
AT_1405 = ' value="20000101140509"'
GET_SECRET = '[<oxaGetCookie name="secret" useEncryption="yes" defaultValue="none">]'


def curl(server, path, jar, *options):
    """The body curl gets, reading and writing the cookie jar."""
    done = subprocess.run(["curl", "--silent", "--show-error", "--max-time", "30", "-c", jar, "-b", jar,
                           *options, server.url(path)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                          check=True)
    return done.stdout.decode("latin-1")


class Cookies(ServerTestCase):
    server_options = {"environment": {"OXA_COOKIE_KEY": KEY}}

    def test_set_cookie_lines_on_the_wire(self):
        run_page_cases(self, self.server, [
            PageCase("trimmed, path, no expiry", '<oxaSetCookie name="a">  x y,z \r\n</oxaSetCookie>ok', body="ok",
                     headers={"Set-Cookie": "a=x y,z; path=/"}),
            PageCase("blank body takes the default", '<oxaSetCookie name="a" defaultValue=" d "> </oxaSetCookie>',
                     headers={"Set-Cookie": "a= d ; path=/"}),
            PageCase("expiry of a Julian day", '<oxaSetCookie name="a" expiration="2451544.5">v</oxaSetCookie>',
                     headers={"Set-Cookie": "a=v; path=/; expires=Sat, 01 Jan 2000 12:00:00 GMT"}),
            PageCase("too large", '<oxaSetCookie name="a">' + "x" * 4001 + '</oxaSetCookie>',
                     body_contains=["The cookie value is too large."]),
        ])
        self.server.write_page("two.oxa", '<oxaSetCookie name="a">1</oxaSetCookie>'
                                          '<oxaSetCookie name="a">2</oxaSetCookie>')
        # Two lines, in the order the tags ran: of two cookies of one name
        # the browser keeps the later tag's value.
        self.assertEqual(self.server.request("GET", "/two.oxa").header_values("Set-Cookie"),
                         ["a=1; path=/", "a=2; path=/"])

    def test_names_and_values_from_the_request_add_no_attribute(self):
        self.server.write_page("from.oxa", '<oxaSetCookie name={oxaPathArgument name="n"}>'
                                           '<oxaPathArgument name="v"></oxaSetCookie>after')
        cases = [
            ("cn=c; Domain=.example.com; Path", "v", "The cookie name is not valid"),
            ("a", "x; Domain=.example.com; Max-Age=99999999", "The cookie value holds a &quot;;&quot;"),
            ("a", "x\r\nX-Injected: 1", "The cookie value holds a &quot;;&quot;"),
            ("a", "x\x1fy", "The cookie value holds a &quot;;&quot;"),
        ]
        for name, value, error in cases:
            with self.subTest(name=name, value=value):
                query = urllib.parse.urlencode({"n": name, "v": value})
                answer = self.server.request("GET", f"/from.oxa?{query}")
                self.assertEqual(answer.header_values("Set-Cookie"), [])
                self.assertIsNone(answer.header("X-Injected"))
                self.assertIn(error, answer.text)
        answer = self.server.request("GET", "/from.oxa?n=visitor&v=Ada%20L.")
        self.assertEqual(answer.header_values("Set-Cookie"), ["visitor=Ada L.; path=/"])

    def test_an_enciphered_cookie_through_a_cookie_jar(self):
        self.server.write_page("set.oxa", '<oxaSetCookie name="secret" useEncryption="yes">'
                                          'Ada &amp; <b>Bob</b>; 42</oxaSetCookie>set')
        self.server.write_page("get.oxa", GET_SECRET)
        with tempfile.TemporaryDirectory() as folder:
            jar = os.path.join(folder, "jar")
            self.assertEqual(curl(self.server, "/set.oxa", jar), "set")
            with open(jar) as text:
                stored = [line.split("\t") for line in text if "\tsecret\t" in line]
            self.assertEqual(len(stored), 1)
            value = stored[0][6].strip()
            self.assertNotIn("Bob", value)
            self.assertRegex(value, r"^[A-Za-z0-9+/=]+$")
            self.assertEqual(curl(self.server, "/get.oxa", jar), "[Ada &amp; <b>Bob</b>; 42]")

            # One changed character among the prefix's check bytes, a text
            # too short for the prefix, and a plain value: the default.
            tampered = value[:11] + ("A" if value[11] != "A" else "B") + value[12:]
            for bad in (tampered, value[:12], "plain"):
                answer = self.server.request("GET", "/get.oxa", headers={"Cookie": f"secret={bad}"})
                self.assertEqual(answer.text, "[none]", bad)

    def test_kept_alive_requests_read_their_own_cookies(self):
        # One child answers them all: each reads the headers it brought,
        # whether they repeat the last request's, add to them, change or
        # drop one.
        self.server.write_page("cookie.oxa", '[<oxaGetCookie name="a" defaultValue="none">]')
        steps = [({"Cookie": "a=1"}, "[1]"), ({"Cookie": "a=1"}, "[1]"), ({"Cookie": "a=1", "X-More": "m"}, "[1]"),
                 ({"Cookie": "a=1"}, "[1]"), ({"Cookie": "a=2"}, "[2]"), ({}, "[none]"), ({"Cookie": "a=22"}, "[22]"),
                 ({"X-Before": "b", "Cookie": "a=3"}, "[3]"), ({}, "[none]")]
        connection = self.server.connection()
        try:
            answers = [self.server.request("GET", "/cookie.oxa", headers=headers, connection=connection).text
                       for headers, _ in steps]
        finally:
            connection.close()
        self.assertEqual(answers, [expected for _, expected in steps])

    def test_a_cookie_made_under_another_key_reads_as_the_default(self):
        self.server.write_page("set.oxa", '<oxaSetCookie name="secret" useEncryption="yes">hidden</oxaSetCookie>')
        line = self.server.request("GET", "/set.oxa").header("Set-Cookie")
        cookie = line.split(";")[0]
        with OXAServer(pages={"get.oxa": GET_SECRET}, environment={"OXA_COOKIE_KEY": OTHER_KEY}) as other:
            self.assertEqual(other.request("GET", "/get.oxa", headers={"Cookie": cookie}).text, "[none]")
        self.server.write_page("get.oxa", GET_SECRET)
        self.assertEqual(self.server.request("GET", "/get.oxa", headers={"Cookie": cookie}).text, "[hidden]")

    def test_a_refused_key_is_logged_and_stops_enciphering_only(self):
        pages = {"get.oxa": GET_SECRET, "plain.oxa": '<oxaSetCookie name="p">v</oxaSetCookie>'
                                                     '[<oxaGetCookie name="p">]'}
        with OXAServer(pages=pages, environment={"OXA_COOKIE_KEY": "seventeen-bytes!!"}) as refused:
            self.assertIn("The cookie key is not usable", refused.request("GET", "/get.oxa").text)
            self.assertIn("OXA_COOKIE_KEY is refused", refused.oxa_log())
            self.assertNotIn("seventeen-bytes!!", refused.oxa_log())
            answer = refused.request("GET", "/plain.oxa", headers={"Cookie": "p=kept"})
            self.assertEqual((answer.header("Set-Cookie"), answer.text), ("p=v; path=/", "[kept]"))

    def test_hostile_cookies_come_back_inert(self):
        self.server.write_page("hostile.oxa", '[<oxaGetCookie name="h">]')
        answer = self.server.request("GET", "/hostile.oxa", headers={"Cookie": 'h=<OxaReDiReCt url="x">{oXaGet}'})
        self.assertEqual(answer.text, '[&lt;OxaReDiReCt url="x">&#123;oXaGet}]')

    def test_the_demo_page(self):
        demo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "demo", "essentials.oxa")
        with open(demo, encoding="latin-1") as source:
            self.server.write_page("demo/essentials.oxa", source.read())
        with tempfile.TemporaryDirectory() as folder:
            jar = os.path.join(folder, "jar")
            first = curl(self.server, "/demo/essentials.oxa?name=Ada", jar)
            self.assertIn("kept in an enciphered cookie: (none yet)", first)
            self.assertIn("1 January 2000 was a Saturday.", first)
            self.assertRegex(first, r'<a href="essentials\.oxa\?oxaToken=[0-9A-Z]{1,25}">This page again</a>')
            second = curl(self.server, "/demo/essentials.oxa?name=Bob", jar)
            self.assertIn("kept in an enciphered cookie: Ada", second)


class Dates(ServerTestCase):
    def test_date_and_time_words(self):
        run_page_cases(self, self.server, [
            PageCase("default date", f"<oxaDate{AT_1405}>", body="Saturday, January 1, 2000"),
            PageCase("default time", f"<oxaTime{AT_1405}>", body="2:05 PM"),
            PageCase("a sequence", f'<oxaDate{AT_1405} format="longMonth" text=" " format="day" html="&lt;br&gt;" '
                                   'format="longYear">', body="January 1<br>2000"),
            PageCase("text alone", f'<oxaDate{AT_1405} text="only">', body="only"),
            PageCase("the other tag's word", f'[<oxaDate{AT_1405} format="hour">]', body="[]"),
            PageCase("time words", f'<oxaTime{AT_1405} format="paddedHour" text=":" format="minute" text=":" '
                                   'format="second" text=" " format="AMPM" text=" " format="militaryHour">',
                     body="02:05:09 PM 14"),
            PageCase("midnight on the 12-hour clock", '<oxaTime value="20000101000000" format="hour">', body="12"),
            PageCase("half-hour offset", f'<oxaTime{AT_1405} gmtOffset="5.5">', body="7:35 PM"),
            PageCase("offset at the bound", f'<oxaDate{AT_1405} gmtOffset="12" format="longWeekday">',
                     body="Sunday"),
            PageCase("offset without a value", f'<oxaTime{AT_1405} gmtOffset="">', body="2:05 PM"),
            PageCase("offset beyond the bound", f'<oxaTime{AT_1405} gmtOffset="12.5">',
                     body_contains=["The GMT offset is invalid."]),
        ])

    def test_julian_days(self):
        run_page_cases(self, self.server, [
            PageCase("a date", '<oxaJulianDay month="December" day="31" year="1999">', body="2451543"),
            PageCase("pm", '<oxaJulianDay month="dec" day="31" year="1999" hour="6" ampm="pm">', body="2451543.75"),
            PageCase("noon am", '<oxaJulianDay month="1" day="1" year="2000" hour="12" ampm="am">', body="2451544.5"),
            PageCase("date only", '<oxaJulianDay month="1" day="1" year="2000" hour="18" dateOnly="yes">',
                     body="2451544"),
            PageCase("a step back", '<oxaJulianDay month="1" day="1" year="2000" relativeStep="-12" '
                                    'relativeUnits="hours">', body="2451543.5"),
            PageCase("an unknown unit", '<oxaJulianDay month="1" day="1" year="2000" relativeStep="1" '
                                        'relativeUnits="weeks">',
                     body_contains=["The value &quot;weeks&quot; is an invalid relative units value."]),
            PageCase("formatted", '<oxaJulianDay julianDay="2451544" format="longWeekday" text=", " '
                                  'format="daySuffix">', body="Saturday, January 1, 2000  00:00:00"),
            PageCase("the long date", '<oxaJulianDay julianDay="2451543.75">', body="December 31, 1999"),
            PageCase("the Julian hour at midnight", '<oxaJulianDay julianDay="2451544" format="hour">', body="0"),
        ])

    def test_the_offset_from_the_region_preferences(self):
        self.server.region_list("Create...", new_path="gmt")
        self.server.write_page("gmt/time.oxa", f"<oxaTime{AT_1405}>|<oxaTime{AT_1405} gmtOffset=\"1\">")
        self.server.write_page("time.oxa", f"<oxaTime{AT_1405}>")
        page = self.server.region_module(MODULE_FILE, "Edit...", "/gmt/")
        self.assertIn('<input type="checkbox" name="oxaDateAndTimePrefs_UseGMT">', page)
        self.assertIn("<option selected>0</option>", page)
        self.assertEqual(len(re.findall("<option", page)), 49)

        checked = [(tag, "yes") for tag in TAGS]
        self.server.save_module_preferences(MODULE_FILE, checked + [("oxaDateAndTimePrefs_UseGMT", "on"),
                                                                    ("oxaDateAndTimePrefs_GMTOffset", "-5.5")],
                                            "/gmt/")
        # On UTC: five and a half hours back; the tag's own offset wins; the
        # other region keeps local time.
        self.assertEqual(self.server.request("GET", "/gmt/time.oxa").text, "8:35 AM|3:05 PM")
        self.assertEqual(self.server.request("GET", "/time.oxa").text, "2:05 PM")
        page = self.server.region_module(MODULE_FILE, "Edit...", "/gmt/")
        self.assertIn('<input type="checkbox" name="oxaDateAndTimePrefs_UseGMT" CHECKED>', page)
        self.assertIn("<option selected>-5.5</option>", page)

        self.server.save_module_preferences(MODULE_FILE, checked, "/gmt/")
        self.assertEqual(self.server.request("GET", "/gmt/time.oxa").text, "2:05 PM|3:05 PM")


class DatesInAnotherZone(ServerTestCase):
    """A server three hours east of GMT."""

    server_options = {"environment": {"TZ": "XYZ-3"}}

    def test_local_time_and_the_zone_token(self):
        run_page_cases(self, self.server, [
            PageCase("local time", f"<oxaTime{AT_1405}>", body="2:05 PM"),
            PageCase("moved to GMT", f'<oxaTime{AT_1405} gmtOffset="0">', body="11:05 AM"),
            PageCase("the expiry's zone is the server's",
                     '<oxaSetCookie name="a" expiration="2451544">v</oxaSetCookie>',
                     headers={"Set-Cookie": "a=v; path=/; expires=Sat, 01 Jan 2000 00:00:00 +0300"}),
        ])


class Tokens(ServerTestCase):
    BODY = ('<a href="page.html">1</a><A HREF="page.html?a=1">2</A><a href="#top">3</a><a href="/shop/">4</a>'
            '<a href="mailto:x@example.test">5</a><a href=\'single.html\'>6</a><form method="post" '
            'action="/cgi/send"></form><a href="x.html#s">7</a>')

    def rewritten(self, token):
        return (f'<a href="page.html?oxaToken={token}">1</a><A HREF="page.html?oxaToken={token}&a=1">2</A>'
                f'<a href="list.oxa?oxaToken={token}#top">3</a><a href="/shop/">4</a>'
                f'<a href="mailto:x@example.test">5</a><a href=\'single.html\'>6</a><form method="post" '
                f'action="/cgi/send?oxaToken={token}"></form><a href="x.html?oxaToken={token}#s">7</a>')

    def test_a_body_of_links_carries_the_token(self):
        self.server.write_page("shop/list.oxa", f"<oxaToken>{self.BODY}</oxaToken>")
        self.assertEqual(self.server.request("GET", "/shop/list.oxa?oxaToken=ABC123").text, self.rewritten("ABC123"))
        # Without a token, or with one this scheme never writes: a new one,
        # the same in every link.
        for query in ("", "?oxaToken=%22%3E%3CoxaStop%3E", "?oxaToken=abc", "?oxaToken=A%26b%3D1"):
            text = self.server.request("GET", "/shop/list.oxa" + query).text
            token = re.search(r'page\.html\?oxaToken=([0-9A-Z]{1,25})"', text)
            self.assertIsNotNone(token, text)
            self.assertEqual(text, self.rewritten(token.group(1)), query)
            self.assertNotIn("oxaStop", text)

    def test_modes_and_query_arguments(self):
        pairs = 'pathArgumentName="b" pathArgumentValue="2" pathArgumentName="a" pathArgumentValue="1"'
        query = "?oxaToken=T0K3N&z=9&q=%22%3E%3CoXaStOp%3E{oxaGet}"
        hostile = "q=%22%3E%3CoXaStOp%3E%7BoxaGet%7D"
        run_page_cases(self, self.server, [
            PageCase("no mode: the token only", f'<oxaToken {pairs}><a href="p"></oxaToken>', path="/m1.oxa" + query,
                     body='<a href="p?oxaToken=T0K3N">'),
            PageCase("token and the tag's pairs", f'<oxaToken {pairs} mode="addTokenOnly"><a href="p"></oxaToken>',
                     path="/m2.oxa" + query, body='<a href="p?oxaToken=T0K3N&a=1&b=2">'),
            PageCase("token with every argument",
                     f'<oxaToken {pairs} mode="addTokenWithPathArguments"><a href="p"></oxaToken>',
                     path="/m3.oxa" + query, body=f'<a href="p?oxaToken=T0K3N&a=1&b=2&{hostile}&z=9">'),
            PageCase("arguments only", f'<oxaToken {pairs} mode="addPathArgumentsOnly"><a href="p"></oxaToken>',
                     path="/m4.oxa" + query, body=f'<a href="p?a=1&b=2&oxaToken=T0K3N&{hostile}&z=9">'),
            PageCase("inline", f'<oxaInlineToken url="p.html?x=1" {pairs} mode="addTokenOnly">',
                     path="/m5.oxa" + query, body="p.html?oxaToken=T0K3N&a=1&b=2&x=1"),
            PageCase("inline anchor", '<oxaInlineToken url="#top">', path="/m6.oxa?oxaToken=T0K3N",
                     body="m6.oxa?oxaToken=T0K3N#top"),
            PageCase("do not process", '<oxaInlineDoNotProcess data="<oxaGet name=\'x\'>">', path="/m7.oxa",
                     body="<oxaGet name='x'>"),
        ])


if __name__ == "__main__":
    main()
