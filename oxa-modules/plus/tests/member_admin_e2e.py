"""The member administration through a real Apache on 127.0.0.1: the
administrator adds members, exports them to a transfer file beside the
page (passwords in plain text, the file readable by the server's user
alone), empties the table and imports the file again, after which the
members log in on a protected page with their old passwords; importing the
same file again changes nothing, a file with a malformed line reports its
count; without credentials nothing is written or changed. The pages are
then browsed as an administrator's browser posts their forms: navigation,
view, add, change, delete, count and the paged search on sixty members."""

import html
import os
import re
import sqlite3
import stat
from html.parser import HTMLParser

from oxa_e2e import ADMINISTRATOR, ServerTestCase, basic_credentials, main

TABLE = "__OXADB__Authentication__"
ADMIN_PAGE = "/members/admin.oxa"


class FormReader(HTMLParser):
    """What a browser posts for a page's form: hidden, text and password
    inputs, checked radio buttons and boxes, text areas; and its buttons."""

    def __init__(self, page):
        super().__init__(convert_charrefs=True)
        self.fields, self.buttons, self._area = [], [], None
        self.feed(page)

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "textarea":
            self._area = [attributes.get("name"), ""]
        if tag != "input":
            return
        kind = (attributes.get("type") or "text").lower()
        name, value = attributes.get("name"), attributes.get("value") or ""
        if kind == "submit":
            self.buttons.append((name, value))
        elif kind not in ("radio", "checkbox") or "checked" in attributes:
            self.fields.append((name, value))

    def handle_data(self, data):
        if self._area:
            self._area[1] += data

    def handle_endtag(self, tag):
        if tag == "textarea" and self._area:
            self.fields.append(tuple(self._area))
            self._area = None


def record_ids(page):
    """The record IDs the result list offers, in its order."""
    return [int(found) for found in re.findall(r'name="oxaAuthenticateDB_RecordID" value="(\d+)"', page)]


def input_value(page, name):
    return dict(FormReader(page).fields).get(name)


class MemberAdministration(ServerTestCase):
    server_options = {"servers": 1, "pages": {
        ADMIN_PAGE.lstrip("/"): '<oxaAuthenticateDB mode="admin">done',
        "members/page.oxa": "<oxaAuthenticateDB>members only",
    }}

    def post(self, action, fields=(), credentials=ADMINISTRATOR):
        headers = {"Authorization": basic_credentials(*credentials)} if credentials else {}
        return self.server.post_form(ADMIN_PAGE, list(fields) + [("oxaAuthenticateDB_Action", action)],
                                     headers=headers)

    def done(self, action, fields=()):
        """The page of a successful action (the page's own text follows it)."""
        answer = self.post(action, fields)
        self.assertEqual((200, True), (answer.status, answer.text.strip().endswith("done")), answer.text)
        return answer.text

    def press(self, page, button, values=None, extra=()):
        """Posts the page's form as a browser does when the button is
        pressed, with the inputs of values changed and the extra fields."""
        form = FormReader(page)
        pressed = [found for found in form.buttons if found[1] == button]
        self.assertTrue(pressed, f"no button {button!r} on the page:\n{page}")
        values = dict(values or {})
        fields = [(name, values.pop(name, value)) for name, value in form.fields]
        answer = self.server.post_form(ADMIN_PAGE, fields + list(values.items()) + list(extra) + pressed[:1],
                                       headers={"Authorization": basic_credentials(*ADMINISTRATOR)})
        self.assertEqual((200, True), (answer.status, answer.text.strip().endswith("done")), answer.text)
        self.pages.append(answer.text)
        return answer.text

    def member_id(self, name):
        with sqlite3.connect(self.server.region_database()) as database:
            return database.execute(f"SELECT OXAIDFIELD FROM {TABLE} WHERE Username = ?", (name,)).fetchone()[0]

    def stored(self, name, field):
        with sqlite3.connect(self.server.region_database()) as database:
            return database.execute(f"SELECT {field} FROM {TABLE} WHERE Username = ?", (name,)).fetchone()[0]

    def members(self):
        with sqlite3.connect(self.server.region_database()) as database:
            return database.execute(f"SELECT Username, Email_Address, Groups, Start_Date, End_Date, Start_Time, "
                                    f"End_Time FROM {TABLE} ORDER BY Username").fetchall()

    def logs_in(self, user, password):
        answer = self.server.request("GET", "/members/page.oxa",
                                     headers={"Authorization": basic_credentials(user, password)})
        return answer.status == 200 and answer.text.strip() == "members only"

    def test_export_then_import_into_an_emptied_table(self):
        folder = self.server.hand_to_children("members")
        self.done("Submit Record", [("Username", "ann"), ("Password", "Secret 1"), ("Email Address", "ann@x.test"),
                                    ("Groups", "staff"), ("oxaAuthenticateDB_EndHour", "11"),
                                    ("oxaAuthenticateDB_EndMinute", "59"), ("oxaAuthenticateDB_EndMeridian", "PM")])
        self.done("Submit Record", [("Username", "bob"), ("Password", "pw2")])
        before = self.members()

        refused = self.post("Export Now", [("oxaAuthenticateDB_ExportFilename", "members.txt")], credentials=None)
        self.assertEqual(401, refused.status)
        self.assertFalse(os.path.exists(os.path.join(folder, "members.txt")))

        self.done("Export Now", [("oxaAuthenticateDB_ExportFilename", "members.txt")])
        path = os.path.join(folder, "members.txt")
        with open(path, "rb") as exported:
            lines = exported.read().split(b"\r\n")
        self.assertEqual(b"!Generated by OXA!", lines[0])
        self.assertTrue(lines[1].startswith(b"(T,50,X,Q)Username\t(T,90,X)Password\t"), lines[1])
        self.assertEqual(b"ann\tSecret 1\tann@x.test\tstaff\t0\t0\t0\t2359", lines[2])
        self.assertEqual(0o600, stat.S_IMODE(os.stat(path).st_mode))

        self.done("DeleteAllRecords", [("oxaAuthenticateDB_Confirmation", "Yes")])
        self.assertEqual([], self.members())
        self.assertFalse(self.logs_in("ann", "Secret 1"))
        self.done("Import Now", [("oxaAuthenticateDB_ImportFilename", "members.txt")])
        self.assertEqual(before, self.members())
        self.assertTrue(self.logs_in("ann", "Secret 1"))
        self.assertTrue(self.logs_in("bob", "pw2"))
        self.done("Import Now", [("oxaAuthenticateDB_ImportFilename", "members.txt")])
        self.assertEqual(before, self.members())

        self.server.write_page("members/bad.txt", "cy\tc1\r\ndee\t\r\n")
        answer = self.post("Import Now", [("oxaAuthenticateDB_ImportFilename", "bad.txt")])
        self.assertIn("1 line of the import file was refused", answer.text)
        self.assertEqual(3, len(self.members()))
        answer = self.post("Import Now", [("oxaAuthenticateDB_ImportFilename", "../page.oxa")])
        self.assertIn("may not hold", answer.text)

    def test_pages_as_an_administrator_browses_them(self):
        self.pages = []
        self.server.hand_to_children("members")
        self.done("DeleteAllRecords", [("oxaAuthenticateDB_Confirmation", "Yes")])
        passwords = [f"Pw-{i:02d}-x" for i in range(60)]
        self.server.write_page("members/seed.txt", "".join(
            f"member{i:02d}\t{passwords[i]}\tm{i}@x.test\tg{i % 3}\t0\t0\t0\t0\r\n" for i in range(60)))
        search = self.done("Import Now", [("oxaAuthenticateDB_ImportFilename", "seed.txt")])
        self.assertEqual(60, len(self.members()))
        self.assertIn("60 Records Available", search)

        # One by one, and at both ends the record stays.
        first = self.press(search, "First")
        self.assertEqual("member00", input_value(first, "Username"))
        following = self.press(first, ">>")
        self.assertEqual("member01", input_value(following, "Username"))
        self.assertEqual("member00", input_value(self.press(following, "<<"), "Username"))
        self.assertEqual("member00", input_value(self.press(first, "<<"), "Username"))
        last = self.press(first, "Last")
        self.assertEqual("member59", input_value(last, "Username"))
        self.assertEqual("member59", input_value(self.press(last, ">>"), "Username"))
        self.assertEqual("", input_value(last, "Password"))

        # Added with times as hour, minute and AM/PM (the member's window
        # of the day: the whole day, so that the member logs in whenever the
        # test runs); shown back the same.
        blank = self.press(last, "New")
        added = self.press(blank, "Submit Record", {
            "Username": "newbie", "Password": "New pw1", "Groups": "g0",
            "oxaAuthenticateDB_StartHour": "12", "oxaAuthenticateDB_StartMinute": "0",
            "oxaAuthenticateDB_StartMeridian": "AM", "oxaAuthenticateDB_EndHour": "11",
            "oxaAuthenticateDB_EndMinute": "59", "oxaAuthenticateDB_EndMeridian": "PM"})
        self.assertIn("Record successfully added.", added)
        self.assertEqual((0, 2359), (self.stored("newbie", "Start_Time"), self.stored("newbie", "End_Time")))
        results = self.press(search, "Search Now", {"Username": "newbie"})
        self.assertEqual([self.member_id("newbie")], record_ids(results))
        form = self.press(results, "View", {"oxaAuthenticateDB_RecordID": str(self.member_id("newbie"))})
        fields = FormReader(form).fields
        self.assertEqual(["12", "00", "AM", "11", "59", "PM"],
                         [dict(fields)[f"oxaAuthenticateDB_{which}{part}"]
                          for which in ("Start", "End") for part in ("Hour", "Minute", "Meridian")])

        # A password typed on the form replaces the stored one; left empty
        # it keeps it.
        changed = self.press(form, "Save", {"Password": "Changed 2", "Groups": "vip"})
        self.assertTrue(self.logs_in("newbie", "Changed 2"))
        self.assertFalse(self.logs_in("newbie", "New pw1"))
        self.press(changed, "Save", {"Email Address": "n@x.test"})
        self.assertEqual(("n@x.test", "vip", 0), tuple(self.stored("newbie", field)
                                                          for field in ("Email_Address", "Groups", "Start_Time")))
        self.assertTrue(self.logs_in("newbie", "Changed 2"))

        # Deleting asks first; "No" keeps the member.
        question = self.press(changed, "Delete")
        self.assertIn("Are you sure you want to delete this record?", question)
        self.assertEqual("newbie", input_value(self.press(question, "No"), "Username"))
        self.assertEqual(61, len(self.members()))
        self.press(self.press(changed, "Delete"), "Yes")
        self.assertEqual(60, len(self.members()))
        question = self.press(first, "Delete All")
        self.assertIn("Are you sure you want to delete all records?", question)
        self.press(question, "No")
        self.assertEqual(60, len(self.members()))
        self.assertIn("There are <b>60</b> records", self.done("Count"))

        # Names that would be markup or a tag show as text; a quote is part
        # of the name it is searched by.
        for name in ("<script>alert(1)</script>", "<oxaStop>", "o'neil", "oneil", "o"):
            self.press(blank, "Submit Record", {"Username": name, "Password": "pw", "Groups": "g2"})
        for name in ("<script>alert(1)</script>", "<oxaStop>"):
            results = self.press(search, "Search Now", {"Username": name})
            self.assertEqual([self.member_id(name)], record_ids(results))
            form = self.press(results, "View", {"oxaAuthenticateDB_RecordID": str(self.member_id(name))})
            for page in (results, form):
                self.assertNotIn("<script>", page)
                self.assertNotIn("<oxaStop>", page)
                self.assertIn(html.escape(name[:8], quote=False), page)
            self.assertEqual(name, input_value(form, "Username"))
        results = self.press(search, "Search Now", {"Username": "o'neil"})
        self.assertEqual([self.member_id("o'neil")], record_ids(results))

        # Not, order and Rev, fifteen a page: every member outside g1, by
        # name from the last, page after page.
        with sqlite3.connect(self.server.region_database()) as database:
            rows = database.execute(f"SELECT OXAIDFIELD, Username FROM {TABLE} WHERE Groups <> 'g1'").fetchall()
        expected = [found for found, _ in sorted(rows, key=lambda row: row[1], reverse=True)]
        page = self.press(search, "Search Now", {"Groups": "g1", "oxaAuthenticateDB_OrderField1": "Username",
                                                 "oxaAuthenticateDB_ResultsPerPage": "15"},
                          extra=[("oxaAuthenticateDB_Not", "Groups"), ("oxaAuthenticateDB_Desc", "Username")])
        listed, pages = record_ids(page), 1
        self.assertNotIn('value="Prev"', page)
        while 'value="Next"' in page:
            page = self.press(page, "Next")
            listed, pages = listed + record_ids(page), pages + 1
            self.assertIn('value="Prev"', page)
        self.assertEqual(expected, listed)
        self.assertEqual(3, pages)

        # No page showed a password.
        for page in self.pages:
            for password in passwords + ["New pw1", "Changed 2"]:
                self.assertNotIn(password, page)

    def test_without_credentials_every_page_answers_401_and_changes_nothing(self):
        folder = self.server.hand_to_children("members")
        self.done("Submit Record", [("Username", "kept"), ("Password", "pw")])
        before = self.members()
        kept = str(self.member_id("kept"))
        for action, fields in [
                ("Search", []), ("Search Now", []), ("View", [("oxaAuthenticateDB_RecordID", kept)]),
                ("First", []), ("Last", []), ("<<", []), (">>", []), ("Prev", []), ("Next", []), ("New", []),
                ("Count", []), ("Import", []), ("Export", []), ("Delete All", []),
                ("Submit Record", [("Username", "eve"), ("Password", "x")]),
                ("Save", [("oxaAuthenticateDB_RecordID", kept), ("Username", "eve")]),
                ("Delete", [("oxaAuthenticateDB_RecordID", kept)]),
                ("DeleteRecord", [("oxaAuthenticateDB_RecordID", kept), ("oxaAuthenticateDB_Confirmation", "Yes")]),
                ("DeleteAllRecords", [("oxaAuthenticateDB_Confirmation", "Yes")]),
                ("Import Now", [("oxaAuthenticateDB_ImportFilename", "members.txt")]),
                ("Export Now", [("oxaAuthenticateDB_ExportFilename", "stolen.txt")])]:
            for credentials in (None, ("admin", "wrong")):
                answer = self.post(action, fields, credentials=credentials)
                self.assertEqual(401, answer.status, action)
                self.assertNotIn("kept", answer.text)
        self.assertEqual(before, self.members())
        self.assertFalse(os.path.exists(os.path.join(folder, "stolen.txt")))


if __name__ == "__main__":
    main()
