"""The banner administration through a real Apache on 127.0.0.1, browsed
as an administrator would: ads added (with the date checks), searched,
listed, viewed and stepped through, saved, deleted after the question,
counted, exported, all deleted and imported again (checked in the region's
SQLite file); pages without credentials, changes posted from another site
and transfer names that leave the page's folder change nothing; an ad's
markup-like name and client show as text on every page, and a name holding
a quote is found by the search form and finds only itself."""

import datetime
import os
import re
import sqlite3

from oxa_e2e import ADMINISTRATOR, ServerTestCase, basic_credentials, main

TABLE = "__OXADB__Banner_Ads__"
PAGE = "/ads/admin.oxa"
COLUMNS = ('"Group", Client, Ad_Name, Active, Sales_Method, Projected_Hits, Projected_Clicks, Start_Date, '
           'End_Date, HTML_Code, Impressions, Click_Thrus, Next, Next_All')
SCRIPT = "<script>alert(1)</script>"
STOP = "<oxaStop>"
END = "[end of page]"


def day_number(year, month, day):
    return datetime.date(year, month, day).toordinal() + 1721424


def record_ids(page):
    return [int(found) for found in re.findall(r'name="oxaBannerAd_RecordID" value="(\d+)"', page)]


class BannerAdministration(ServerTestCase):
    server_options = {"servers": 1, "pages": {PAGE.lstrip("/"): f'<oxaBannerAd mode="admin">{END}'}}

    def setUp(self):
        self.folder = self.server.hand_to_children("ads")
        self.post("DeleteAllRecords", [("oxaBannerAd_Confirmation", "Yes")])

    def post(self, action, fields=(), credentials=ADMINISTRATOR, headers=None):
        headers = dict(headers or {})
        if credentials:
            headers["Authorization"] = basic_credentials(*credentials)
        return self.server.post_form(PAGE, list(fields) + [("oxaBannerAd_Action", action)], headers=headers)

    def page(self, action, fields=()):
        answer = self.post(action, fields)
        self.assertEqual(200, answer.status, answer.text)
        self.assertTrue(answer.text.rstrip().endswith(END), answer.text)
        return answer.text

    def add(self, name, client="Acme", **fields):
        page = self.page("Submit Record", [("Ad Name", name), ("Client", client)] + list(fields.items()))
        self.assertIn("Record successfully added.", page)
        return self.rows("OXAIDFIELD")[-1][0]

    def rows(self, columns=COLUMNS):
        with sqlite3.connect(self.server.region_database()) as database:
            return database.execute(f"SELECT {columns} FROM {TABLE} ORDER BY OXAIDFIELD").fetchall()

    def test_browse_change_and_transfer(self):
        spring = self.add("Spring", "Acme", **{"oxaBannerAd_StartMonth": "1", "oxaBannerAd_StartDay": "15",
                                               "oxaBannerAd_StartYear": "2030", "oxaBannerAd_EndMonth": "12",
                                               "oxaBannerAd_EndDay": "31", "oxaBannerAd_EndYear": "2030",
                                               "HTML Code": '<a href="/x">x</a>', "Sales Method": "CT",
                                               "Projected Clicks": "40"})
        summer = self.add("Summer", "Beta")
        autumn = self.add("Autumn", "Acme")
        self.assertEqual((day_number(2030, 1, 15), day_number(2030, 12, 31), 1, 1),
                         self.rows("Start_Date, End_Date, Next, Next_All")[0])

        # A date that fails a check stores nothing; the last failing check speaks.
        for fields, message in [
                ([("oxaBannerAd_StartMonth", "2"), ("oxaBannerAd_StartDay", "30"),
                  ("oxaBannerAd_StartYear", "2030")], "The specified numeric day was invalid."),
                ([("oxaBannerAd_EndMonth", "13"), ("oxaBannerAd_EndDay", "32"), ("oxaBannerAd_EndYear", "2030")],
                 "The specified numeric day was invalid."),
                ([("oxaBannerAd_EndDay", "5")], "The specified date was incomplete.")]:
            answer = self.post("Submit Record", [("Ad Name", "Bad")] + fields)
            self.assertIn(message, answer.text)
            self.assertEqual(3, len(self.rows()))

        # Search form, a search, the full list.
        self.assertIn('name="Ad_Name"', self.page("Search"))
        self.assertEqual([spring, autumn], record_ids(self.page("Search Now", [("Client", "Acme")])))
        self.assertEqual([spring, summer, autumn], record_ids(self.page("Search Now")))

        # View, first, previous and next, staying put at both ends.
        self.assertIn('value="Summer"', self.page("View", [("oxaBannerAd_RecordID", summer)]))
        for action, start, shown in [("First", None, spring), (">>", spring, summer), (">>", autumn, autumn),
                                     ("<<", summer, spring), ("<<", spring, spring)]:
            fields = [("oxaBannerAd_RecordID", start)] if start else []
            self.assertEqual([shown], record_ids(self.page(action, fields)), (action, start))

        # Save writes the form into the record.
        self.page("Save", [("oxaBannerAd_RecordID", summer), ("Group", "Top"), ("Client", "Beta"),
                           ("Ad Name", "Summer 2"), ("Active", "false"), ("Sales Method", "IMP"),
                           ("Projected Hits", "500"), ("HTML Code", "<b>sun</b>")])
        self.assertEqual(("Top", "Beta", "Summer 2", 0, "IMP", 500, "<b>sun</b>"),
                         self.rows('"Group", Client, Ad_Name, Active, Sales_Method, Projected_Hits, HTML_Code')[1])

        self.assertIn("There are <b>3</b> records", self.page("Count"))

        # A deletion asks first; "No" keeps the ad, "Yes" deletes it.
        self.assertIn("Are you sure you want to delete this record?",
                      self.page("Delete", [("oxaBannerAd_RecordID", autumn)]))
        self.page("DeleteRecord", [("oxaBannerAd_RecordID", autumn), ("oxaBannerAd_Confirmation", "No")])
        self.assertEqual(3, len(self.rows()))
        self.page("DeleteRecord", [("oxaBannerAd_RecordID", autumn), ("oxaBannerAd_Confirmation", "Yes")])
        self.assertEqual([(spring,), (summer,)], self.rows("OXAIDFIELD"))

        # Export, delete all after its question, import: every ad is back.
        before = self.rows()
        self.assertIn("Export Now", self.page("Export"))
        self.page("Export Now", [("oxaBannerAd_ExportFilename", "ads.txt")])
        self.assertTrue(os.path.isfile(os.path.join(self.folder, "ads.txt")))
        self.assertIn("Are you sure you want to delete all records?", self.page("Delete All"))
        self.assertEqual(2, len(self.rows()))
        self.page("DeleteAllRecords", [("oxaBannerAd_Confirmation", "Yes")])
        self.assertEqual([], self.rows())
        self.assertIn("Import Now", self.page("Import"))
        self.page("Import Now", [("oxaBannerAd_ImportFilename", "ads.txt")])
        self.assertEqual(before, self.rows())

    def test_an_import_counts_the_lines_it_refuses_and_keeps_the_others(self):
        self.add("Kept")
        self.server.write_page("ads/some.txt", "Ad Name\tImpressions\r\nFirst\t1\r\nClash\tmany\r\nLast\t\r\n")
        answer = self.post("Import Now", [("oxaBannerAd_ImportFilename", "some.txt")])
        self.assertIn("1 line of the import file was refused; the other ads were imported.", answer.text)
        self.assertEqual(["Kept", "First", "Last"], [row[0] for row in self.rows("Ad_Name")])

    def test_refused_requests_change_nothing(self):
        ad = self.add("Kept")
        self.page("Export Now", [("oxaBannerAd_ExportFilename", "kept.txt")])
        before = self.rows()
        pages = [("Search", []), ("Search Now", []), ("View", [("oxaBannerAd_RecordID", ad)]), ("First", []),
                 ("Count", []), ("New", []), ("Submit Record", [("Ad Name", "New")]),
                 ("Save", [("oxaBannerAd_RecordID", ad), ("Ad Name", "Changed")]),
                 ("DeleteRecord", [("oxaBannerAd_RecordID", ad), ("oxaBannerAd_Confirmation", "Yes")]),
                 ("DeleteAllRecords", [("oxaBannerAd_Confirmation", "Yes")]),
                 ("Export Now", [("oxaBannerAd_ExportFilename", "out.txt")]),
                 ("Import Now", [("oxaBannerAd_ImportFilename", "kept.txt")])]
        for action, fields in pages:
            answer = self.post(action, fields, credentials=None)
            self.assertEqual(401, answer.status, action)
            self.assertNotIn("Kept", answer.text, action)
        for action, fields in pages[6:]:
            answer = self.post(action, fields, headers={"Origin": "http://elsewhere.test"})
            self.assertIn("The change was posted from another site and was not made.", answer.text, action)
        for name in ["../out.txt", "..", "sub/../out.txt", "/ads/out.txt"]:
            answer = self.post("Export Now", [("oxaBannerAd_ExportFilename", name)])
            self.assertIn("The file name is refused.", answer.text, name)
        self.assertEqual(before, self.rows())
        self.assertFalse(os.path.exists(os.path.join(self.folder, "out.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.server.document_root, "out.txt")))

    def test_stored_texts_show_as_text_and_a_quoted_name_finds_only_itself(self):
        quoted = self.add("Bob's ad", "Bob's")
        marked = self.add(SCRIPT, STOP)
        last = self.add("Bob", "Bob")
        for action, fields in [("Search Now", []), ("View", [("oxaBannerAd_RecordID", marked)]),
                               (">>", [("oxaBannerAd_RecordID", quoted)]), ("<<", [("oxaBannerAd_RecordID", last)]),
                               ("Search Now", [("Client", STOP)]), ("Search Now", [("Ad_Name", SCRIPT)])]:
            page = self.page(action, fields)
            self.assertNotIn("<script>", page, action)
            self.assertNotIn(STOP, page, action)
            self.assertIn("&lt;script&gt;", page, action)
        for field, value in [("Client", "Bob's"), ("Ad_Name", "Bob's ad")]:
            self.assertEqual([quoted], record_ids(self.page("Search Now", [(field, value)])), field)


if __name__ == "__main__":
    main()
