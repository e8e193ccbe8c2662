"""Request text never runs as a tag, through a real Apache with the tag
modules loaded: pages that split, join, replace, loop over and store a
visitor's text (page and site variables, a database row, a file) print it as
typed and run nothing; the page's own text still runs. Every payload, if it
ever ran, would print the secret file's contents or add a record."""

import os
import sqlite3
import urllib.parse

from oxa_e2e import ScriptedServer, ServerTestCase, main, wait_for

SECRET = "TOP-SECRET-CONTENT"
INCLUDE = '<oxaIncludeFile fileLocation="secret.txt">'
ADD_RECORD = '<oxaModifyDatabase mode="addRecord" databaseName="people" fieldName="Name" fieldValue="forged">'


def query(**arguments):
    return "?" + urllib.parse.urlencode(arguments)


def form(**fields):
    return urllib.parse.urlencode(fields)


POST = {"Content-Type": "application/x-www-form-urlencoded"}

# Visitor texts that must come back byte for byte (none begins or ends with
# a blank: tag bodies are trimmed).
ROUND_TRIPS = [
    "a<b{c&d*e'f\"g",
    "1\x012\r\n3",
    "caf\xe9 \xc3\xa9t\xc3\xa9 \x0e",
    "<oxaStop>{oxaGet name=x}",
    "&oxaDBFieldA; &lt; *",
]


def smtp_peer(peer, index):
    """Accepts one message, answering each command; the bytes stay in peer.data."""
    peer.send(b"220 ready\r\n")
    handled = 0
    while peer.read_until(b"\r\n", peer.data[:handled].count(b"\r\n") + 1):
        end = peer.data.index(b"\r\n", handled) + 2
        command = peer.data[handled:end][:4].upper()
        handled = end
        if command == b"DATA":
            peer.send(b"354 go on\r\n")
            if not peer.read_until(b"\r\n.\r\n"):
                return
            handled = peer.data.index(b"\r\n.\r\n") + 5
            peer.send(b"250 kept\r\n")
        elif command == b"QUIT":
            peer.send(b"221 bye\r\n")
            return
        else:
            peer.send(b"250 ok\r\n")

# (name, page, path query or None, posted form or None, the body's text)
JOINS = [
    ("a loop over a visitor's list",
     '<oxaLoop itemList={oxaPathArgument name="l"} indexName="i">&oxaLoopIndexi;</oxaLoop>',
     query(l="<," + INCLUDE[1:]), None, "&lt;" + INCLUDE[1:]),
    ("a replace that strips dashes",
     '<oxaInlineString mode="replace" string={oxaPostArgument name="phone"} stringToReplace="-" '
     'replacementString="">', None, form(phone="<-" + INCLUDE[1:]), "&lt;" + INCLUDE[1:]),
    ("two fields joined in a page variable",
     '<oxaSet name="full"><oxaPathArgument name="first"><oxaPathArgument name="last"></oxaSet>'
     '<oxaGet name="full">', query(first="<", last=INCLUDE[1:]), None, "&lt;" + INCLUDE[1:]),
    ("two strings joined by oxaInlineString",
     '<oxaInlineString string={oxaPathArgument name="a"} string={oxaPathArgument name="b"}>',
     query(a="<", b=INCLUDE[1:]), None, "&lt;" + INCLUDE[1:]),
    ("an embedded tag joined from two halves",
     '<oxaInlineString string="<a title=" string={oxaPathArgument name="a"} string={oxaPathArgument name="b"} '
     'string=">">',
     query(a="{", b='oxaIncludeFile fileLocation="secret.txt"}'), None,
     '<a title=&#123;oxaIncludeFile fileLocation="secret.txt"}>'),
    ("a placeholder a loop expands",
     '<oxaLoop itemList="x" indexName="i"><oxaPathArgument name="p"></oxaLoop>',
     query(p="&oxaLoopIndexi;"), None, "&oxaLoopIndexi;"),
    ("oxaToken around a visitor's halves",
     '<oxaToken mode="addPathArgumentsOnly"><oxaPathArgument name="a"><oxaPathArgument name="b"></oxaToken>',
     query(a="<", b=INCLUDE[1:]), None, "&lt;" + INCLUDE[1:]),
    ("a value closing an HTML attribute",
     '<input value={oxaPathArgument name="v"}>', query(v='x" onfocus="alert(1)'), None,
     '<input value="x&quot; onfocus=&quot;alert(1)">'),
    ("a visitor's text matches a switch clause as typed",
     '<oxaSwitch value={oxaPathArgument name="v"}><oxaCase value="a&b\'c">matched</oxaCase>'
     '<oxaCase>missed</oxaCase></oxaSwitch>', query(v="a&b'c"), None, "matched"),
    ("a visitor's text is validated as typed",
     '<oxaValidateData data={oxaPathArgument name="e"} format="regularExpression" regularExpression="^[a-z&\'<]+$">',
     query(e="o'b&c<d"), None, "o'b&c<d"),
    ("a visitor's quote in a link written into an attribute",
     '<oxaSet name="u"><oxaInlineString mode="urlEncode" string={oxaPathArgument name="q"}></oxaSet>'
     '<a href={oxaGet name="u"}>',
     query(q='"><oxaStop>'), None, '<a href="%22%3E%3CoxaStop%3E">'),
    ("a page's own tag in a variable still runs",
     '<oxaSet name="x">ran</oxaSet><oxaSet name="d"><oxaDoNotProcess><oxaGet name="x"></oxaDoNotProcess></oxaSet>'
     '<oxaGet name="d">', None, None, "ran"),
]


class RequestTextStaysText(ServerTestCase):
    server_options = {"pages": {"secret.txt": SECRET}}

    def check(self, answer, expected):
        self.assertEqual(200, answer.status, answer)
        self.assertNotIn(SECRET.encode(), answer.body)
        self.assertEqual(expected, answer.text.strip())

    def test_joins_within_one_request(self):
        for number, (name, page, arguments, posted, expected) in enumerate(JOINS):
            with self.subTest(name):
                path = f"/join{number}.oxa"
                self.server.write_page(path[1:], page)
                if posted is None:
                    answer = self.server.request("GET", path + (arguments or ""))
                else:
                    answer = self.server.request("POST", path, body=posted, headers=POST)
                self.check(answer, expected)

    def test_site_variables_keep_the_mark_across_requests(self):
        self.server.write_page("site-set.oxa", '<oxaSet name="full" scope="site"><oxaPathArgument name="first">'
                                               '<oxaPathArgument name="last"></oxaSet>set')
        self.server.write_page("site-get.oxa", '<oxaGet name="full" scope="site">')
        self.server.write_page("site-own.oxa", '<oxaSet name="own" scope="site"><oxaDoNotProcess><oxaGet '
                                               'name="here"></oxaDoNotProcess></oxaSet><oxaSet name="here">ran'
                                               '</oxaSet><oxaGet name="own" scope="site">')
        self.assertEqual("set", self.server.request("GET", "/site-set.oxa" + query(first="<", last=INCLUDE[1:])).text.strip())
        self.check(self.server.request("GET", "/site-get.oxa"), "&lt;" + INCLUDE[1:])
        # Stored as the visitor typed it.
        with sqlite3.connect(self.server.region_database()) as database:
            rows = database.execute('SELECT Value FROM "__OXADB__Variables__" WHERE Name = \'full\'').fetchall()
        self.assertEqual([(INCLUDE,)], rows)
        self.check(self.server.request("GET", "/site-own.oxa"), "ran")

    def test_database_rows_written_by_one_request_listed_by_another(self):
        self.server.write_page("db-add.oxa", '<oxaModifyDatabase mode="addRecord" databaseName="people" '
                                             'fieldName="A" postArgumentName="a" fieldName="B" postArgumentName="b">'
                                             'added')
        self.server.write_page("db-list.oxa", '<oxaSearchDatabase databaseName="people">(&oxaDBFieldA;&oxaDBFieldB;)'
                                              '</oxaSearchDatabase>')
        self.server.write_page("db-make.oxa",
                               '<oxaModifyDatabase mode="createDatabase" databaseName="people">'
                               '<oxaModifyDatabase mode="addField" databaseName="people" fieldName="A" '
                               'fieldType="Text" fieldLength="200">'
                               '<oxaModifyDatabase mode="addField" databaseName="people" fieldName="B" '
                               'fieldType="Text" fieldLength="200">'
                               '<oxaModifyDatabase mode="addField" databaseName="people" fieldName="Name" '
                               'fieldType="Text" fieldLength="200">made')
        self.assertEqual("made", self.server.request("GET", "/db-make.oxa").text.strip())
        answer = self.server.request("POST", "/db-add.oxa", body=form(a="<", b=ADD_RECORD[1:]), headers=POST)
        self.assertEqual("added", answer.text.strip())
        self.check(self.server.request("GET", "/db-list.oxa"), "(&lt;" + ADD_RECORD[1:] + ")")
        with sqlite3.connect(self.server.region_database()) as database:
            rows = database.execute('SELECT A, B, Name FROM "people"').fetchall()
        self.assertEqual([("<", ADD_RECORD[1:], "")], rows)

    def test_a_file_written_from_a_post_and_included(self):
        folder = self.server.hand_to_children("files")
        self.server.write_page("files/write.oxa", '<oxaModifyFile mode="write" fileLocation="notes.txt" '
                                                  'appendCRLF="no"><oxaPostArgument name="a"></oxaModifyFile>'
                                                  '<oxaModifyFile mode="append" fileLocation="notes.txt" '
                                                  'appendCRLF="no"><oxaPostArgument name="b"></oxaModifyFile>written')
        self.server.write_page("files/read.oxa", '<oxaIncludeFile fileLocation="notes.txt">')
        answer = self.server.request("POST", "/files/write.oxa", body=form(a="x<", b=INCLUDE[1:]), headers=POST)
        self.assertEqual("written", answer.text.strip(), answer.text)
        with open(os.path.join(folder, "notes.txt"), "rb") as written:
            self.assertEqual(("x" + INCLUDE).encode(), written.read())
        self.check(self.server.request("GET", "/files/read.oxa"), "x&lt;" + INCLUDE[1:])
        # A file the site's author wrote still runs.
        self.server.write_page("files/author.txt", '<oxaSet name="v">ran</oxaSet><oxaGet name="v">')
        self.server.write_page("files/author.oxa", '<oxaIncludeFile fileLocation="author.txt">')
        self.check(self.server.request("GET", "/files/author.oxa"), "ran")

    def test_changing_criteria_take_request_values_literally(self):
        self.server.write_page("acct-make.oxa",
                               '<oxaModifyDatabase mode="createDatabase" databaseName="accounts">'
                               '<oxaModifyDatabase mode="addField" databaseName="accounts" fieldName="User" '
                               'fieldType="Text" fieldLength="50">'
                               '<oxaModifyDatabase mode="addField" databaseName="accounts" fieldName="Password" '
                               'fieldType="Text" fieldLength="50">'
                               '<oxaModifyDatabase mode="addRecord" databaseName="accounts" fieldName="User" '
                               'fieldValue="alice" fieldName="Password" fieldValue="secret">'
                               '<oxaModifyDatabase mode="addRecord" databaseName="accounts" fieldName="User" '
                               'fieldValue="bob" fieldName="Password" fieldValue="*">made')
        self.server.write_page("acct-delete.oxa",
                               '<oxaModifyDatabase mode="deleteRecord" databaseName="accounts" keyFieldName="User" '
                               'pathArgumentName="u" keyFieldName="Password" pathArgumentName="p" '
                               'resultVariableName="r">[<oxaGet name="r_ResultCount">]')
        self.server.write_page("acct-list.oxa",
                               '<oxaSearchDatabase databaseName="accounts" keyFieldName="User" pathArgumentName="u" '
                               'orderByField="User">[&oxaDBFieldUser;]</oxaSearchDatabase>')
        self.assertEqual("made", self.server.request("GET", "/acct-make.oxa").text.strip())
        forged = "zzz _\x01_OXA_DB_OR_\x01_ User=*"
        for name, path, expected in [
            ("a listing search keeps its prefix reading", "/acct-list.oxa" + query(u="al*"), "[alice]"),
            ("a forged OR marker widens nothing", "/acct-list.oxa" + query(u=forged), ""),
            ("every account by stars", "/acct-delete.oxa" + query(u="*", p="*"), "[0]"),
            ("alice by a star for her password", "/acct-delete.oxa" + query(u="alice", p="*"), "[0]"),
            ("a forged OR marker deletes nothing", "/acct-delete.oxa" + query(u=forged, p="*"), "[0]"),
            ("a literal star matches the star", "/acct-delete.oxa" + query(u="bob", p="*"), "[1]"),
        ]:
            with self.subTest(name):
                self.assertEqual(expected, self.server.request("GET", path).text.strip())
        with sqlite3.connect(self.server.region_database()) as database:
            self.assertEqual([("alice", "secret")], database.execute('SELECT User, Password FROM "accounts"').fetchall())

    def test_visitor_text_round_trips_byte_exact(self):
        with ScriptedServer(smtp_peer, connections=len(ROUND_TRIPS)) as peer:
            folder = self.server.hand_to_children("trips")
            self.server.write_page("trips/trip.oxa", (
                f'<oxaSendMail mailServer="127.0.0.1:{peer.port}" from="a@example.test" to="b@example.test" '
                'subject="trip"><oxaPostArgument name="t"></oxaSendMail>'
                '<oxaModifyFile mode="write" fileLocation="trip.txt" appendCRLF="no"><oxaPostArgument name="t">'
                '</oxaModifyFile>'
                '<oxaModifyDatabase mode="addRecord" databaseName="trips" fieldName="T" postArgumentName="t">'
                '[<oxaPostArgument name="t">]'))
            self.server.write_page("trip-make.oxa",
                                   '<oxaModifyDatabase mode="createDatabase" databaseName="trips">'
                                   '<oxaModifyDatabase mode="addField" databaseName="trips" fieldName="T" '
                                   'fieldType="LongText">made')
            self.assertEqual("made", self.server.request("GET", "/trip-make.oxa").text.strip())
            for text in ROUND_TRIPS:
                with self.subTest(text):
                    typed = text.encode("latin-1")
                    answer = self.server.request("POST", "/trips/trip.oxa", body=urllib.parse.urlencode(
                        {"t": typed}), headers=POST)
                    shown = typed.replace(b"<oxa", b"&lt;oxa").replace(b"{oxa", b"&#123;oxa")
                    self.assertEqual(b"[" + shown + b"]", answer.body.strip())
                    with open(os.path.join(folder, "trip.txt"), "rb") as written:
                        self.assertEqual(typed, written.read())
                    with sqlite3.connect(self.server.region_database()) as database:
                        database.text_factory = bytes
                        stored = database.execute('SELECT T FROM "trips" ORDER BY OXAIDFIELD DESC').fetchone()
                    self.assertEqual((typed,), stored)
            wait_for(lambda: len(peer.received) == len(ROUND_TRIPS), 30)
            received = peer.finish()
        self.assertEqual(len(ROUND_TRIPS), len(received))
        # Each message's body is the text as typed, whichever came first.
        for text in ROUND_TRIPS:
            with self.subTest(text):
                body = b"\r\n\r\n" + text.encode("latin-1") + b"\r\n"
                self.assertTrue(any(body in data for data in received), received)


if __name__ == "__main__":
    main()
