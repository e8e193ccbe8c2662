"""Polls through a real Apache on 127.0.0.1, seeded into the region's SQLite
file with Python's sqlite3 (the definition record inserted, the vote fields
added to the vote table the module built): votes posted from a form,
repeated votes refused by address and by cookie, unknown and inactive polls,
fifty parallel votes on four children counted exactly, a tally page, and a
response name holding an engine tag shown, not run, and poll names taken from
the request."""

import sqlite3
import threading
import urllib.parse

from oxa_e2e import OXAServer, PageCase, ServerTestCase, main, run_page_cases

DEFINITIONS = "__OXADB__PollDefs__"
# The case-insensitive identifiers of the responses, as vote fields store them.
IDENTIFIERS = {"Yes": 1968771908, "No": 3649881375, "Pizza": 4127230605, "Soup": 3350429727,
               '<oxaPoll mode="admin">': 3484960039}
COLLECT = '<oxaPoll mode="collect" name="{name}">'
TALLY = '<oxaPoll mode="tally" name="{name}">'


def field(post_argument, response):
    return f"{post_argument}_OXA_{IDENTIFIERS[response]}".replace(" ", "_")


def seed(server, name, questions, **columns):
    """The poll's definition record and vote fields; its id."""
    server.write_page("seed.oxa", TALLY.format(name="(none)"))
    server.request("GET", "/seed.oxa")
    values = {"PollName": name, "Username": "Admin", "Active": 1, "TallyMethod": 0, "BarGraphLength": 500,
              "BarGraphWidth": 15, "IPProtection": 0, "MaximumIPsRetained": 0, "CookieProtection": 0,
              "CookieExpiration": 0, "ColorCycle": 0, "ColorCycleMethod": 0, "Color1": "Red", "Color2": "Blue",
              "PostArgumentNames": "_,_".join(argument for argument, _ in questions),
              "ResponseNames": "_,_".join("_=_".join(responses) for _, responses in questions)}
    values.update(columns)
    with sqlite3.connect(server.region_database()) as database:
        cursor = database.execute(f"INSERT INTO {DEFINITIONS} ({', '.join(values)}) "
                                  f"VALUES ({', '.join('?' for _ in values)})", list(values.values()))
        poll = cursor.lastrowid
    # A first tally builds the vote table; the vote fields come after it.
    server.write_page("seed.oxa", TALLY.format(name=name))
    server.request("GET", "/seed.oxa")
    table = f"__OXADB__Poll{poll}__"
    with sqlite3.connect(server.region_database()) as database:
        kind = next(row[2] for row in database.execute(f"PRAGMA table_info({table})") if row[1] == "VoteCount")
        for argument, responses in questions:
            for response in responses:
                database.execute(f'ALTER TABLE {table} ADD COLUMN "{field(argument, response)}" {kind}')
    return poll


def tally(server, poll, *columns):
    with sqlite3.connect(server.region_database()) as database:
        return database.execute(f"SELECT {', '.join(columns)} FROM __OXADB__Poll{poll}__ "
                                "WHERE IPAddress = 'DefinitionRecord'").fetchone()


def vote(server, page, fields, source=None, headers=None):
    headers = dict(headers or {})
    headers["Content-Type"] = "application/x-www-form-urlencoded"
    return server.request("POST", page, body=urllib.parse.urlencode(fields), headers=headers, source=source)


class Votes(ServerTestCase):
    """Votes from forms, refused votes and the tally, on one server."""

    server_options = {"servers": 2}

    def test_a_form_counts_each_response_once(self):
        poll = seed(self.server, "Lunch", [("Main Dish", ["Pizza", "Soup"]), ("Q2", ["Yes", "No"])])
        self.server.write_page("lunch.oxa", "[" + COLLECT.format(name="Lunch") + "]")
        for fields in ([("Main Dish", "Pizza"), ("Q2", "Yes"), ("submit", "Vote")],
                       [("Main Dish", "soup"), ("Main Dish", "SOUP"), ("Q2", "Yes, no")],
                       [("Q2", "Yes,Yes")],
                       [("Q2", "Maybe")]):
            answer = vote(self.server, "/lunch.oxa", fields)
            self.assertEqual((answer.status, answer.text), (200, "[]"))
        self.assertEqual(tally(self.server, poll, field("Main Dish", "Pizza"), field("Main Dish", "Soup"),
                               field("Q2", "Yes"), field("Q2", "No"), "VoteCount", "MaximumFieldValue"),
                         (1, 1, 3, 1, 3, 3))

    def test_unknown_and_inactive_polls_give_their_error_pages(self):
        seed(self.server, "Closed", [("Q2", ["Yes"])], Active=0)
        run_page_cases(self, self.server, [
            PageCase("inactive", COLLECT.format(name="Closed"), method="POST", request_body="Q2=Yes",
                     request_headers={"Content-Type": "application/x-www-form-urlencoded"},
                     body_contains=["This poll has not been activated.",
                                    "Please wait for poll activation before submitting your responses."]),
            PageCase("unknown", COLLECT.format(name="Nobody's"),
                     body_contains=["The specified poll is undefined.",
                                    "Please verify the poll name is spelled properly."]),
            PageCase("admin without credentials", '<oxaPoll mode="admin">', status=401),
        ])

    def test_an_address_votes_once_while_it_is_kept(self):
        poll = seed(self.server, "Kept", [("Q2", ["Yes"])], IPProtection=1, MaximumIPsRetained=1)
        self.server.write_page("kept.oxa", COLLECT.format(name="Kept"))
        for source, count in (("127.0.0.2", 1), ("127.0.0.2", 1), ("127.0.0.3", 2), ("127.0.0.2", 3)):
            vote(self.server, "/kept.oxa", [("Q2", "Yes")], source=source)
            self.assertEqual(tally(self.server, poll, "VoteCount"), (count,), source)

    def test_a_browser_votes_once_by_its_cookie(self):
        poll = seed(self.server, "Biscuit", [("Q2", ["Yes"])], CookieProtection=1)
        self.server.write_page("biscuit.oxa", COLLECT.format(name="Biscuit"))
        answer = vote(self.server, "/biscuit.oxa", [("Q2", "Yes")])
        self.assertEqual(answer.header("Set-Cookie"), "Biscuit_OXA_Admin=I Voted; path=/;")
        answer = vote(self.server, "/biscuit.oxa", [("Q2", "Yes")], headers={"Cookie": "Biscuit_OXA_Admin=I Voted"})
        self.assertIsNone(answer.header("Set-Cookie"))
        self.assertEqual(tally(self.server, poll, "VoteCount"), (1,))

    def test_the_tally_page_draws_the_counts_and_runs_no_stored_tag(self):
        poll = seed(self.server, "Shown", [("Q2", ["Yes", '<oxaPoll mode="admin">'])], BarGraphLength=100)
        with sqlite3.connect(self.server.region_database()) as database:
            database.execute(f'UPDATE __OXADB__Poll{poll}__ SET VoteCount = 4, MaximumFieldValue = 3, '
                             f'"{field("Q2", "Yes")}" = 3 WHERE IPAddress = \'DefinitionRecord\'')

        def row(label, extent, text):
            return ('\r\n<tr>\r\n<td width="125">' + label + '\r\n</td>\r\n<td>\r\n<table><tr><td>'
                    '\r\n<table><tr><td width="' + extent + '" height="15" bgcolor="Red">'
                    '<table><tr><td></td></tr></table></td></tr></table>\r\n</td><td>' + text +
                    '\r\n</td></tr></table>\r\n</td>\r\n</tr>')
        run_page_cases(self, self.server, [
            PageCase("tally", "[" + TALLY.format(name="Shown") + "]",
                     body="[<table>" + row("Yes", "100", "3") + row('&lt;oxaPoll mode="admin">', "0", "0") +
                          row("No Response", "33.333333", "1") + "\r\n</table>]"),
        ])

    def test_names_from_the_request_are_their_exact_bytes(self):
        poll = seed(self.server, "It's & *", [("Q2", ["Yes", "No"])])
        other = seed(self.server, "It's & Co", [("Q2", ["Yes"])])
        self.server.write_page("named.oxa", '<oxaPoll mode="collect" name={oxaPathArgument name="poll"}>')
        for name in ("It's & *", "It's & Co", "It's & *"):
            vote(self.server, "/named.oxa?" + urllib.parse.urlencode({"poll": name}), [("Q2", "Yes")])
        self.assertEqual(tally(self.server, poll, "VoteCount"), (2,))
        self.assertEqual(tally(self.server, other, "VoteCount"), (1,))
        self.server.write_page("shown.oxa", '<oxaPoll mode="tally" name={oxaPathArgument name="poll"} '
                                            'postArgumentName="Q2" responseName={oxaPathArgument name="r"}>')
        answer = self.server.request("GET", "/shown.oxa?" + urllib.parse.urlencode({"poll": "It's & *", "r": "yes"}))
        self.assertIn('<td width="500" height="15" bgcolor="Red">', answer.text)
        self.assertIn("\r\n\t\t\t2\r\n", answer.text)


class Parallel(ServerTestCase):
    """Voters at once on four children: fifty from distinct addresses, and
    forty posts from one address."""

    server_options = {"servers": 4}

    def test_every_parallel_vote_counts(self):
        poll = seed(self.server, "Crowd", [("Q2", ["Yes", "No"])], IPProtection=1)
        self.server.write_page("crowd.oxa", "[" + COLLECT.format(name="Crowd") + "]")
        answers = []
        lock = threading.Lock()
        start = threading.Barrier(50)

        def voter(number):
            start.wait()
            answer = vote(self.server, "/crowd.oxa", [("Q2", "Yes" if number % 2 else "No")],
                          source=f"127.0.0.{number + 2}")
            with lock:
                answers.append(answer.text)
        threads = [threading.Thread(target=voter, args=(number,)) for number in range(50)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(120)
        self.assertEqual(answers, ["[]"] * 50)
        self.assertEqual(tally(self.server, poll, field("Q2", "Yes"), field("Q2", "No"), "VoteCount"),
                         (25, 25, 50))
        with sqlite3.connect(self.server.region_database()) as database:
            self.assertEqual(database.execute(f"SELECT COUNT(*) FROM __OXADB__Poll{poll}__").fetchone(), (51,))

    def test_parallel_votes_from_one_address_count_once(self):
        poll = seed(self.server, "Twice", [("Q2", ["Yes"])], IPProtection=1)
        self.server.write_page("twice.oxa", COLLECT.format(name="Twice"))
        start = threading.Barrier(40)

        def voter():
            start.wait()
            vote(self.server, "/twice.oxa", [("Q2", "Yes")], source="127.0.0.99")
        threads = [threading.Thread(target=voter) for _ in range(40)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(120)
        self.assertEqual(tally(self.server, poll, field("Q2", "Yes"), "VoteCount"), (1, 1))


if __name__ == "__main__":
    main()
