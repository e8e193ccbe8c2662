"""The poll administration through a real Apache on 127.0.0.1, browsing as
an administrator would: a poll made, given two questions of three answers
and activated, votes counted and tallied, a response changed while the poll
is inactive (its vote field follows, the other counts stay), the display
options saved and seen on the tally page, the poll deleted with its vote
table; a posted table name never opened, requests without credentials or
from another site changing nothing, stored names shown as text, and a poll
name with a quote editing only its own poll. Checked in the region's SQLite
file."""

import re
import urllib.parse

from oxa_e2e import ServerTestCase, main
from plus_pages import AdministrationPages

ADMIN_PAGE = "/poll/admin.oxa"
DEFINITIONS = "__OXADB__PollDefs__"

# The buttons: the prefix and each code in base 36.
CREATE_POLL = "1oxaPollAction=IFHJS5"
DELETE_POLL = "1oxaPollAction=IZTA3V"
SAVE_OPTIONS = "1oxaPollAction=LRP9ID"
ADD_POST_ARGUMENT = "1oxaPollAction=JTJOME"
ADD_RESPONSE = "1oxaPollAction=KXI2R7"
DELETE_RESPONSE = "1oxaPollAction=L7HOPX"
LIST_RESPONSES = "1oxaPollAction=KNQWDS"
ACTIVATE = "1oxaPollAction=M0Y6W5"
DEACTIVATE = "1oxaPollAction=MBOGVF"

# The case-insensitive identifiers of the responses, as vote fields store them.
IDENTIFIERS = {"Yes": 1968771908, "No": 3649881375, "Pizza": 4127230605, "Soup": 3350429727}


def field(post_argument, response):
    return f"{post_argument}_OXA_{IDENTIFIERS[response]}"


class PollAdministration(AdministrationPages, ServerTestCase):
    admin_page = ADMIN_PAGE
    server_options = {"servers": 1, "pages": {
        ADMIN_PAGE.lstrip("/"): '<oxaPoll mode="admin">',
        "poll/vote.oxa": '[<oxaPoll name="Lunch">]',
        "poll/tally.oxa": '[<oxaPoll mode="tally" name="Lunch">]',
    }}

    def columns(self, table):
        return [row[1] for row in self.query(f"PRAGMA table_info({table})")]

    def poll_id(self, name):
        return self.query(f"SELECT OXAIDFIELD FROM {DEFINITIONS} WHERE PollName = ?", (name,))[0][0]

    def response(self, button, poll, argument, response, database="posted"):
        return self.page(button, [("oxaPoll_PollName", poll), ("oxaPoll_PostArgumentName", argument),
                                  ("oxaPoll_DatabaseName", database), ("oxaPoll_ResponseName", response)])

    def build(self, poll, questions):
        self.page(CREATE_POLL, [("oxaPoll_PollName", poll)])
        for argument, responses in questions:
            self.page(ADD_POST_ARGUMENT, [("oxaPoll_PollName", poll), ("oxaPoll_PostArgumentName", argument)])
            for response in responses:
                self.response(ADD_RESPONSE, poll, argument, response)

    def vote(self, fields):
        answer = self.server.post_form("/poll/vote.oxa", fields)
        return answer.text

    def test_a_poll_is_made_voted_on_changed_and_deleted(self):
        self.build("Lunch", [("Main", ["Pizza", "Soup", "Yes"]), ("Q2", ["Yes", "No", "Pizza"])])
        self.page(ACTIVATE, [("oxaPoll_PollName", "Lunch")])
        self.assertEqual(self.vote([("Main", "Pizza"), ("Q2", "Yes")]), "[]")
        self.assertEqual(self.vote([("Main", "Pizza"), ("Q2", "No")]), "[]")
        poll = self.poll_id("Lunch")
        votes = f"__OXADB__Poll{poll}__"
        counted = (f'SELECT "{field("Main", "Pizza")}", "{field("Q2", "Yes")}", "{field("Q2", "No")}", VoteCount '
                   f"FROM {votes} WHERE IPAddress = 'DefinitionRecord'")
        self.assertEqual(self.query(counted), [(2, 1, 1, 2)])
        tally = self.server.request("GET", "/poll/tally.oxa").text
        self.assertIn('<td width="500" height="15" bgcolor="Red">', tally)

        # Inactive again, a response goes and comes back; the counts of the
        # others stay, and a vote is refused meanwhile.
        self.page(DEACTIVATE, [("oxaPoll_PollName", "Lunch")])
        self.assertIn("This poll has not been activated.", self.vote([("Q2", "Yes")]))
        self.response(DELETE_RESPONSE, "Lunch", "Q2", "No")
        self.assertNotIn(field("Q2", "No"), self.columns(votes))
        self.response(ADD_RESPONSE, "Lunch", "Q2", "No")
        self.assertEqual(self.query(counted), [(2, 1, 0, 2)])
        self.assertEqual(self.query(f"SELECT ResponseNames FROM {DEFINITIONS} WHERE OXAIDFIELD = ?", (poll,)),
                         [("Pizza_=_Soup_=_Yes_,_Yes_=_Pizza_=_No",)])
        self.page(ACTIVATE, [("oxaPoll_PollName", "Lunch")])
        self.vote([("Q2", "No")])
        self.assertEqual(self.query(counted), [(2, 1, 1, 3)])

        # The options change the tally: percentages, vertical bars (width
        # above length), the cycle's third colour renamed.
        self.page(DEACTIVATE, [("oxaPoll_PollName", "Lunch")])
        self.page(SAVE_OPTIONS, [("oxaPoll_PollName", "Lunch"), ("oxaPoll_TallyMethod", "1"),
                                 ("oxaPoll_MaxBarGraphLength", "20"), ("oxaPoll_BarGraphWidth", "2,00"),
                                 ("oxaPoll_ColorCycle1", "3"), ("oxaPoll_Color3", "#00ff00")])
        self.assertEqual(self.query(f"SELECT TallyMethod, BarGraphLength, BarGraphWidth, ColorCycle, Color3 "
                                    f"FROM {DEFINITIONS} WHERE OXAIDFIELD = ?", (poll,)),
                         [(1, 20, 200, 3, "#00ff00")])
        tally = self.server.request("GET", "/poll/tally.oxa").text
        self.assertIn('<td valign="bottom">', tally)
        self.assertIn('<td width="20" height="', tally)
        self.assertIn('bgcolor="#00ff00"', tally)
        self.assertIn("%", tally)

        # Deleting the poll drops its definition and its vote table.
        self.page(DELETE_POLL, [("oxaPoll_PollName", "Lunch")])
        self.assertEqual(self.query(f"SELECT COUNT(*) FROM {DEFINITIONS} WHERE PollName = 'Lunch'"), [(0,)])
        self.assertEqual(self.query("SELECT COUNT(*) FROM sqlite_master WHERE name = ?", (votes,)), [(0,)])

    def test_posts_reach_only_the_polls_own_tables_and_show_as_text(self):
        self.build("Tom's", [("Q2", ["Yes"])])
        self.build("Toms", [("Q2", ["Yes"])])
        self.build("Other", [("Q2", ["Yes"])])
        other = f"__OXADB__Poll{self.poll_id('Other')}__"
        for table in (other, DEFINITIONS, "__OXADB__Authentication__", "Fresh"):
            before = self.columns(table)
            self.response(ADD_RESPONSE, "Tom's", "Q2", "No", table)
            self.response(DELETE_RESPONSE, "Tom's", "Q2", "Yes", table)
            self.assertEqual(self.columns(table), before, table)
            self.response(ADD_RESPONSE, "Tom's", "Q2", "Yes", table)
        self.assertEqual(self.query("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Fresh'"), [(0,)])
        self.assertEqual(self.query(f"SELECT PollName, ResponseNames FROM {DEFINITIONS} ORDER BY OXAIDFIELD"),
                         [("Tom's", "No_=_Yes"), ("Toms", "Yes"), ("Other", "Yes")])

        # Stored names come back as text.
        for response in ("<oxaStop>", "<script>alert(1)</script>"):
            self.response(ADD_RESPONSE, "Toms", "Q2", response)
        page = self.page(LIST_RESPONSES, [("oxaPoll_PollName", "Toms"), ("oxaPoll_PostArgumentName", "Q2"),
                                          ("oxaPoll_DatabaseName", "x")])
        self.assertIn("&lt;oxaStop&gt;", page)
        self.assertIn("&lt;script&gt;alert(1)&lt;/script&gt;", page)
        self.assertNotIn("<script>", page)

        # Without credentials, or posted from another site: nothing changes.
        before = self.query(f"SELECT * FROM {DEFINITIONS} ORDER BY OXAIDFIELD")
        for button in (CREATE_POLL, DELETE_POLL, ACTIVATE):
            answer = self.press(button, [("oxaPoll_PollName", "Toms")], credentials=None)
            self.assertEqual(answer.status, 401)
            foreign = self.press(button, [("oxaPoll_PollName", "Toms")],
                                 headers={"Origin": "http://elsewhere.example"})
            self.assertIn("The change was posted from another site and was not made.", foreign.text)
        self.assertEqual(self.press(None, credentials=None).status, 401)
        self.assertEqual(self.query(f"SELECT * FROM {DEFINITIONS} ORDER BY OXAIDFIELD"), before)


if __name__ == "__main__":
    main()
