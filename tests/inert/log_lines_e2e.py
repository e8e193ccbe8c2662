"""Request text never starts a log line of its own, through a real Apache:
each way a visitor's value reaches a log (a refused header name, decoded or
not; the logEntry action; the tag an error page reports; the network
module's sending thread; an administration line; Apache's error log) is fed
line ends, NUL, their escapes and other control bytes. Every line that holds
the value must be one well-formed line of its log, with no control byte but
the log's own separators."""

import base64
import re
import urllib.parse

from oxa_e2e import ServerTestCase, main, region_preferences, wait_for

# What the value carries before and after its marker.
PAYLOADS = [
    ("CR", "\r"),
    ("LF", "\n"),
    ("CR LF", "\r\n"),
    ("NUL", "\0"),
    ("escapes", "\\015\\012"),
    ("tab", "\t"),
    ("other control bytes", "\x0b\x0c\x1b\x7f"),
]
EVERY = [name for name, _ in PAYLOADS]
# What a page reads from its query (a value holding NUL is dropped whole),
# what the send-mail tag takes (it refuses CR, LF and NUL) and what a region
# path may hold (no tab).
PAGE_VALUES = [name for name in EVERY if name != "NUL"]
MAIL_VALUES = ["escapes", "tab", "other control bytes"]
REGION_VALUES = [name for name in EVERY if name != "tab"]

# A line of the core's logs: date, time and kind, then the fields.
OXA_LINE = re.compile(rb"^[A-Z][a-z]+day, [A-Z][a-z]+ \d{1,2}, \d{4}\t\d\d:\d\d:\d\d\t[A-Z]+:\t")
# A line of Apache's error log.
APACHE_LINE = re.compile(rb"^\[[^\]]+\] \[[a-z_]+:[a-z0-9]+\] ")
CONTROL_BYTE = re.compile(rb"[\x00-\x1f\x7f]")

PAGES = {
    "header.oxa": '<oxaSetResponseHeader name={oxaPathArgument name="a"}>x</oxaSetResponseHeader>',
    "decoded.oxa": '<oxaSet name="h"><oxaInlineString string="H" mode="append" '
                   'stringToAppend={oxaPathArgument name="a"}></oxaSet>'
                   '<oxaSetResponseHeader name={oxaGet name="h"}>x</oxaSetResponseHeader>',
    # An empty body leaves only continuations: the engine's guard stops the
    # page and reports the loop's tag, its index name with it.
    "guard.oxa": '[<oxaLoop first="1" last="300" indexName={oxaPathArgument name="a"}></oxaLoop>]',
    "mail.oxa": '<oxaSendMail mailServer={oxaPathArgument name="a"} from="a@example.com" to="b@example.com" '
                'subject="s">body</oxaSendMail>',
    # A parameter without quotes: the tag cannot be read.
    "unreadable.oxa": '<oxaSetResponseHeader name={oxaPathArgument name="a"} value=x>x</oxaSetResponseHeader>',
}


def query(value):
    return "?" + urllib.parse.urlencode({"a": value}, encoding="latin-1")


class LogLines(ServerTestCase):
    server_options = {
        "pages": PAGES,
        "preferences": region_preferences({"/": {}}, ['loggingLevels="Note Warning Error Failure Admin"']),
    }

    def oxa_log(self):
        return self.server.oxa_log().encode("latin-1")

    def error_log(self):
        return self.server.error_log().encode("latin-1")

    def header_page(self, page):
        return lambda value: self.server.request("GET", f"/{page}{query(value)}")

    def log_entry(self, value):
        return self.server.request("GET", "/logEntry.oxamodule?type=error&entry="
                                   + urllib.parse.quote(value, encoding="latin-1"))

    def new_region(self, value):
        self.server.region_list("Create...", new_path="/r" + value)

    def administration_login(self, value):
        pair = ("u" + value + ":p").encode("latin-1")
        return self.server.request("GET", "/serveradmin.oxa",
                                   headers={"Authorization": "Basic " + base64.b64encode(pair).decode()})

    def test_no_value_starts_a_line(self):
        # (route, request, log, its lines, the payloads it takes)
        routes = [
            ("a refused header name", self.header_page("header.oxa"), self.oxa_log, OXA_LINE, PAGE_VALUES),
            ("a refused header name, decoded", self.header_page("decoded.oxa"), self.oxa_log, OXA_LINE,
             PAGE_VALUES),
            ("the logEntry action", self.log_entry, self.oxa_log, OXA_LINE, EVERY),
            ("the tag the error page reports", self.header_page("guard.oxa"), self.oxa_log, OXA_LINE, PAGE_VALUES),
            ("the sending thread's log", self.header_page("mail.oxa"), self.oxa_log, OXA_LINE, MAIL_VALUES),
            ("an administration line", self.new_region, self.oxa_log, OXA_LINE, REGION_VALUES),
            ("Apache's error log: a login", self.administration_login, self.error_log, APACHE_LINE, EVERY),
            ("Apache's error log: an unreadable tag", self.header_page("unreadable.oxa"), self.error_log,
             APACHE_LINE, PAGE_VALUES),
        ]
        for route_number, (route, send, log, line_start, takes) in enumerate(routes):
            for payload_number, (name, control) in enumerate(PAYLOADS):
                if name not in takes:
                    continue
                with self.subTest(route=route, payload=name):
                    # The marker ahead of the control bytes always reaches
                    # the log (a NUL may end the value); what follows them
                    # would begin a forged line.
                    marker = f"marker{route_number}x{payload_number}end".encode()
                    forged = f"forged{route_number}x{payload_number}end".encode()
                    send("v" + marker.decode() + control + forged.decode() + control + "w")
                    self.assertTrue(wait_for(lambda: marker in log(), 10), f"{marker} never logged")
                    # Any CR or LF ends a line for some reader of the log.
                    for line in re.split(rb"[\r\n]", log()):
                        if marker in line or forged in line:
                            self.assertRegex(line, line_start)
                            self.assertIsNone(CONTROL_BYTE.search(line_start.sub(b"", line)), line)


if __name__ == "__main__":
    main()
