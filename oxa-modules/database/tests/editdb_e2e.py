"""<oxaEditDatabase> through a real Apache on 127.0.0.1: the editor's loop
of one page driven by form posts as a browser sends them, checked against
the region's SQLite file with Python's sqlite3; the ODBC report and the
driver's types through a private odbc.ini; the record loop once more in
headless Chromium, a screenshot of each form in the test's output folder."""

import json
import os
import re
import sqlite3
import urllib.parse

from oxa_browser import Browser, chromium_or_skip, output_folder
from oxa_e2e import SQLITE_ODBC_DRIVER, OXAServer, ServerTestCase, main

EDITOR = "/edit.oxa"
ODBC_EDITOR = "/odbc.oxa"
PAGES = {
    "edit.oxa": "<html><body><oxaEditDatabase></body></html>",
    "odbc.oxa": '<oxaEditDatabase odbcDataSource="EditDSN" odbcUsername="someone">',
    "odbc-no-user.oxa": '<oxaEditDatabase odbcDataSource="EditDSN">',
}


class EditorServer(OXAServer):
    """One child; an odbc.ini names the data source "EditDSN", a SQLite file
    the server's user may write."""

    def __init__(self, **options):
        super().__init__(servers=1, pages=PAGES, **options)

    @property
    def data_source_file(self):
        return self.path("dsn/edit.db")

    def _prepare(self):
        super()._prepare()
        os.makedirs(self.path("dsn"))
        os.chmod(self.path("dsn"), 0o777)
        with open(self.path("odbc.ini"), "w") as ini:
            ini.write("[ODBC Data Sources]\nEditDSN = SQLite3\n\n"
                      f"[EditDSN]\nDriver = {SQLITE_ODBC_DRIVER}\nDatabase = {self.data_source_file}\n")
        os.chmod(self.path("odbc.ini"), 0o666)

    def environment(self):
        env = super().environment()
        env["ODBCINI"] = self.path("odbc.ini")
        return env


class Editor(ServerTestCase):
    server_class = EditorServer

    def post(self, fields, page=EDITOR):
        answer = self.server.post_form(page, fields)
        self.assertEqual(200, answer.status, answer.body)
        return answer.body.decode("latin-1")

    def columns(self, table):
        with sqlite3.connect(self.server.region_database()) as database:
            return [row[1] for row in database.execute(f"PRAGMA table_info('{table}')")]

    def tables(self):
        if not os.path.exists(self.server.region_database()):
            return set()
        with sqlite3.connect(self.server.region_database()) as database:
            return {name for (name,) in database.execute("SELECT name FROM sqlite_master WHERE type='table'")}

    def test_databases_and_fields(self):
        # A first visit: the empty list, the markup unprocessed.
        body = self.server.request("GET", EDITOR).body.decode("latin-1")
        self.assertIn("No databases were found.", body)
        self.assertIn('<form method="post" action="/edit.oxa">', body)
        self.assertIn('name="oxaEditDatabase_Action" value="Fields"', body)
        self.assertNotIn('value="ODBC"', body)

        # "Fields" with a new name makes the table and shows its fields.
        body = self.post([("oxaEditDatabase_Name", "Guests"), ("oxaEditDatabase_Action", "Fields")])
        self.assertIn("Fields (Guests):", body)
        self.assertIn("Guests", self.tables())
        kinds = [("Flag", "boolean"), ("Visits", "integer"), ("Size", "uinteger"), ("Weight", "float"),
                 ("Price", "number"), ("Name", "text"), ("Note", "longtext")]
        for name, kind in kinds:
            body = self.post([("oxaEditDatabase_FieldName", name), ("oxaEditDatabase_FieldType", kind),
                              ("oxaEditDatabase_FieldIndexed", "indexed"), ("oxaEditDatabase_FieldUnique", "notunique"),
                              ("oxaEditDatabase_FieldLength", "30"), ("oxaEditDatabase_Name", "Guests"),
                              ("oxaEditDatabase_Action", "Add Field")])
            self.assertIn(f'value="{name}">{name} (<em>', body)
        self.assertEqual(["OXAIDFIELD"] + [name for name, _ in kinds], self.columns("Guests"))

        # The list now offers the table.
        body = self.post([])
        self.assertIn('<input type="radio" name="oxaEditDatabase_SelectedDatabase" value="Guests">Guests', body)

        # Deleting a field asks first; "No" keeps it, "Yes" removes it.
        body = self.post([("oxaEditDatabase_FieldName", "Size"), ("oxaEditDatabase_Name", "Guests"),
                          ("oxaEditDatabase_Action", "Delete Field")])
        self.assertIn("Are you sure you want to delete the Size field?", body)
        self.assertIn('<input type="hidden" name="oxaEditDatabase_Action" value="DeleteField">', body)
        confirm = [("oxaEditDatabase_Name", "Guests"), ("oxaEditDatabase_FieldName", "Size"),
                   ("oxaEditDatabase_Action", "DeleteField")]
        self.post(confirm + [("oxaEditDatabase_Confirmation", "No")])
        self.assertIn("Size", self.columns("Guests"))
        body = self.post(confirm + [("oxaEditDatabase_Confirmation", "Yes")])
        self.assertIn("6 Fields Available", body)
        self.assertNotIn("Size", self.columns("Guests"))

        # A failure row: the field exists already.
        answer = self.server.post_form(EDITOR, [("oxaEditDatabase_FieldName", "Name"),
                                                ("oxaEditDatabase_FieldType", "text"),
                                                ("oxaEditDatabase_Name", "Guests"),
                                                ("oxaEditDatabase_Action", "Add Field")])
        self.assertIn(b"The database system was unable to add the &quot;Name&quot; field to the &quot;Guests&quot;"
                      b" database.  The field already exists.", answer.body)

        # A module database is hidden and out of reach of the post.
        with sqlite3.connect(self.server.region_database()) as database:
            database.execute("CREATE TABLE __OXADB__Variables__ (OXAIDFIELD INTEGER PRIMARY KEY, V TEXT)")
        for action in ("Remove", "Fields"):
            body = self.post([("oxaEditDatabase_SelectedDatabase", "__OXADB__Variables__"),
                              ("oxaEditDatabase_Action", action)])
            self.assertIn("1 Database Available", body)
            self.assertNotIn("__OXADB__Variables__", body)
        self.post([("oxaEditDatabase_Name", "__OXADB__Variables__"), ("oxaEditDatabase_Action", "DeleteDatabase"),
                   ("oxaEditDatabase_Confirmation", "Yes")])
        self.assertIn("__OXADB__Variables__", self.tables())

        # Remove asks, and drops only on the yes word.
        body = self.post([("oxaEditDatabase_SelectedDatabase", "Guests"), ("oxaEditDatabase_Action", "Remove")])
        self.assertIn("Are you sure you want to delete the Guests database?", body)
        drop = [("oxaEditDatabase_Name", "Guests"), ("oxaEditDatabase_Action", "DeleteDatabase")]
        self.post(drop + [("oxaEditDatabase_Confirmation", "No")])
        self.assertIn("Guests", self.tables())
        body = self.post(drop + [("oxaEditDatabase_Confirmation", "Yes")])
        self.assertNotIn("Guests", self.tables())
        self.assertIn("No databases were found.", body)

    def test_odbc_report_and_driver_types(self):
        body = self.post([], page=ODBC_EDITOR)
        self.assertIn('value="ODBC"', body)
        self.assertNotIn('value="ODBC"', self.post([], page="/odbc-no-user.oxa"))
        body = self.post([("oxaEditDatabase_Action", "ODBC")], page=ODBC_EDITOR)
        self.assertIn("ODBC Driver Reported Capabilites", body)
        self.assertIn("&nbsp;List Databases&nbsp;</td><td align=\"left\">&nbsp;SQLTables&nbsp;</td>", body)
        self.assertIn("&nbsp;SQL_VARCHAR&nbsp;", body)
        # The field list offers the driver's types.
        body = self.post([("oxaEditDatabase_Name", "Odd"), ("oxaEditDatabase_Action", "Fields")], page=ODBC_EDITOR)
        self.assertIn('<option value="varchar">varchar (Max Size: ', body)
        self.assertNotIn('<option value="text" selected>', body)
        body = self.post([("oxaEditDatabase_Name", "Odd"), ("oxaEditDatabase_FieldName", "Code"),
                          ("oxaEditDatabase_FieldType", "varchar"), ("oxaEditDatabase_FieldLength", "8"),
                          ("oxaEditDatabase_Action", "Add Field")], page=ODBC_EDITOR)
        self.assertIn("Code (<em>varchar, 8 </em>)", body)
        with sqlite3.connect(self.server.data_source_file) as database:
            self.assertEqual(["OXAIDFIELD", "Code"],
                             [row[1] for row in database.execute("PRAGMA table_info('Odd')")])

    def record_id(self, body):
        found = re.search(r'<input type="hidden" name="oxaEditDatabase_RecordID" value="([^"]*)">', body)
        self.assertIsNotNone(found, body)
        return found.group(1)

    def rows(self, sql):
        with sqlite3.connect(self.server.region_database()) as database:
            return [tuple(row) for row in database.execute(sql)]

    def test_the_record_loop(self):
        on = [("oxaEditDatabase_Name", "Loop")]
        self.post(on + [("oxaEditDatabase_Action", "Fields")])
        for name, kind in (("Name", "text"), ("Age", "integer"), ("Town", "text"), ("Member", "boolean")):
            self.post(on + [("oxaEditDatabase_FieldName", name), ("oxaEditDatabase_FieldType", kind),
                            ("oxaEditDatabase_FieldIndexed", "indexed"), ("oxaEditDatabase_FieldLength", "60"),
                            ("oxaEditDatabase_Action", "Add Field")])
        body = self.post(on + [("oxaEditDatabase_Action", "Records")])
        self.assertIn("There are no records in the &quot;Loop&quot; database.", body)
        body = self.post(on + [("oxaEditDatabase_Action", "New")])
        self.assertIn("Submit Record", body)

        # Records submitted again and again from the blank form.
        for number in range(1, 31):
            body = self.post(on + [("Name", f"n{number:02}"), ("Age", str(number)),
                                   ("Town", "Oslo" if number % 3 else "Rome"), ("Member", "true"),
                                   ("oxaEditDatabase_Action", "Submit Record")])
            self.assertIn("Record successfully added.", body)
        self.assertEqual(30, self.rows("SELECT COUNT(*) FROM Loop")[0][0])

        # A search with a negated field and a descending order, paged.
        search = on + [("Member", "true"), ("Town", "Rome"), ("oxaEditDatabase_Not", "Town"),
                       ("oxaEditDatabase_OrderField1", "Age"), ("oxaEditDatabase_Desc", "Age"),
                       ("oxaEditDatabase_ResultsPerPage", "8")]
        body = self.post(search + [("oxaEditDatabase_Action", "Search Now")])
        self.assertIn("Showing 1 - 8 of 20 results matching your search.", body)
        self.assertIn('value="Next"', body)
        self.assertNotIn('value="Prev"', body)
        self.assertLess(body.index("n29"), body.index("n28"))
        self.assertNotIn("n30", body)
        carried = re.findall(r'<input type="hidden" name="([^"]*)" value="([^"]*)">', body)
        self.assertIn(("oxaEditDatabase_Not", "Town"), carried)
        self.assertIn(("oxaEditDatabase_ResultsPage", "1"), carried)
        # The browser posts the hidden criteria back with the pressed button.
        page3 = [field for field in carried if field[0] != "oxaEditDatabase_ResultsPage"]
        body = self.post(page3 + [("oxaEditDatabase_ResultsPage", "2"), ("oxaEditDatabase_Action", "Next")])
        self.assertIn("Showing 17 - 20 of 20 results", body)
        self.assertNotIn('value="Next"', body)
        body = self.post(page3 + [("oxaEditDatabase_ResultsPage", "3"), ("oxaEditDatabase_Action", "Prev")])
        self.assertIn("Showing 9 - 16 of 20 results", body)
        # A value crafted to add a condition finds nothing.
        body = self.post(on + [("Name", "n01' OR Name = 'n02"), ("oxaEditDatabase_Action", "Search Now")])
        self.assertIn("No records found.", body)

        # View, then save a text holding markup; "Save >>" as the browser posts it.
        first = self.rows("SELECT OXAIDFIELD FROM Loop WHERE Name = 'n01'")[0][0]
        body = self.post(on + [("oxaEditDatabase_RecordID", str(first)), ("oxaEditDatabase_Action", "View")])
        self.assertIn('name="Name" wrap="soft">n01</textarea>', body)
        text = 'a &amp; b "q" </textarea><b>x</b>'
        body = self.post(on + [("oxaEditDatabase_RecordID", str(first)), ("Name", "n01"), ("Age", "1"),
                               ("Town", text), ("Member", "true"), ("oxaEditDatabase_Action", "Save")])
        self.assertEqual([(text,)], self.rows(f"SELECT Town FROM Loop WHERE OXAIDFIELD = {first}"))
        self.assertIn("a &amp;amp; b &quot;q&quot; &lt;/textarea&gt;&lt;b&gt;x&lt;/b&gt;</textarea>", body)
        body = self.post(on + [("oxaEditDatabase_RecordID", str(first)), ("Name", "n01"), ("Age", "100"),
                               ("Town", text), ("Member", "true"), ("oxaEditDatabase_Action", "Save >>")])
        self.assertEqual([(100,)], self.rows(f"SELECT Age FROM Loop WHERE OXAIDFIELD = {first}"))
        self.assertIn('name="Name" wrap="soft">n02</textarea>', body)

        # The arrows at both ends.
        last = self.rows("SELECT MAX(OXAIDFIELD) FROM Loop")[0][0]
        body = self.post(on + [("oxaEditDatabase_RecordID", str(first)), ("oxaEditDatabase_Action", "<<")])
        self.assertEqual(str(first), self.record_id(body))
        body = self.post(on + [("oxaEditDatabase_Action", "Last")])
        self.assertEqual(str(last), self.record_id(body))
        body = self.post(on + [("oxaEditDatabase_RecordID", str(last)), ("oxaEditDatabase_Action", ">>")])
        self.assertEqual(str(last), self.record_id(body))

        # Duplicate, then Delete answered No, then Yes.
        body = self.post(on + [("oxaEditDatabase_RecordID", str(last)), ("Name", "copy"), ("Age", "7"),
                               ("Town", "Bergen"), ("Member", "false"), ("oxaEditDatabase_Action", "Duplicate")])
        self.assertEqual([("copy", 7, "Bergen", 0)], self.rows("SELECT Name, Age, Town, Member FROM Loop "
                                                               "WHERE Name = 'copy'"))
        copy = self.rows("SELECT OXAIDFIELD FROM Loop WHERE Name = 'copy'")[0][0]
        body = self.post(on + [("oxaEditDatabase_RecordID", str(copy)), ("oxaEditDatabase_Action", "Delete")])
        self.assertIn("Are you sure you want to delete this record?", body)
        confirm = on + [("oxaEditDatabase_RecordID", str(copy)), ("oxaEditDatabase_Action", "DeleteRecord")]
        self.post(confirm + [("oxaEditDatabase_Confirmation", "No")])
        self.assertEqual(31, self.rows("SELECT COUNT(*) FROM Loop")[0][0])
        self.post(confirm + [("oxaEditDatabase_Confirmation", "Yes")])
        self.assertEqual([], self.rows("SELECT * FROM Loop WHERE Name = 'copy'"))

        # Export with reordered, excluded and unnumbered fields; import the file.
        # The server's user writes the file into a folder of the region.
        exports = os.path.join(self.server.document_root, "exports")
        os.makedirs(exports, exist_ok=True)
        os.chmod(exports, 0o777)
        body = self.post(on + [("oxaEditDatabase_Action", "Export")])
        self.assertIn('name="TownPos"', body)
        body = self.post(on + [("oxaEditDatabase_ExportFilename", "exports/loop.txt"), ("TownPos", "1"), ("NamePos", "2"),
                               ("AgePos", "x"), ("oxaEditDatabase_OrderField1", "Name"),
                               ("oxaEditDatabase_Action", "Export Now")])
        self.assertIn("Record Search (Loop):", body)
        with open(os.path.join(exports, "loop.txt"), "rb") as exported:
            content = exported.read()
        self.assertIn(b"n02", content)
        self.assertNotIn(b"100", content)
        body = self.post([("oxaEditDatabase_Name", "Copied"), ("oxaEditDatabase_ImportFilename", "exports/loop.txt"),
                          ("oxaEditDatabase_Action", "Import Now")])
        self.assertIn("Record Search (Copied):", body)
        self.assertEqual(30, self.rows("SELECT COUNT(*) FROM Copied")[0][0])
        self.assertEqual(["OXAIDFIELD", "Town", "Name", "Member"], self.columns("Copied"))

        # Paths that climb out of the region are refused and touch nothing.
        for field, action in (("oxaEditDatabase_ExportFilename", "Export Now"),
                              ("oxaEditDatabase_ImportFilename", "Import Now")):
            answer = self.server.post_form(EDITOR, on + [(field, "../../escape.txt"),
                                                         ("oxaEditDatabase_Action", action)])
            self.assertNotIn(b"Record Search", answer.body)
        self.assertFalse(os.path.exists(os.path.join(self.server.document_root, "..", "escape.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.server.document_root, "..", "..", "escape.txt")))

        # Delete All asks and needs "Yes".
        body = self.post(on + [("oxaEditDatabase_Action", "Delete All")])
        self.assertIn("Are you sure you want to delete all records?", body)
        self.post(on + [("oxaEditDatabase_Action", "DeleteAllRecords"), ("oxaEditDatabase_Confirmation", "Yes")])
        self.assertEqual(0, self.rows("SELECT COUNT(*) FROM Loop")[0][0])

    def test_a_form_posted_from_another_site_changes_nothing(self):
        self.post([("oxaEditDatabase_Name", "Kept"), ("oxaEditDatabase_Action", "Fields")])
        drop = [("oxaEditDatabase_Name", "Kept"), ("oxaEditDatabase_Action", "DeleteDatabase"),
                ("oxaEditDatabase_Confirmation", "Yes")]
        forged = [("oxaEditDatabase_Name", "Forged"), ("oxaEditDatabase_Action", "Fields")]
        for fields in (drop, forged):
            for headers in ({"Origin": "http://evil.example"}, {"Referer": "http://evil.example/form.html"}):
                with self.subTest(fields=fields[1], headers=headers):
                    answer = self.server.post_form(EDITOR, fields, headers=headers)
                    self.assertIn(b"The change was posted from another site and was not made.", answer.body)
        self.assertIn("Kept", self.tables())
        self.assertNotIn("Forged", self.tables())
        # From the page's own site the same post drops the table.
        answer = self.server.post_form(EDITOR, drop, headers={"Origin": self.server.url("/").rstrip("/")})
        self.assertEqual(200, answer.status)
        self.assertNotIn("Kept", self.tables())

    def test_transfer_files_never_run_hide_or_leave_the_site(self):
        on = [("oxaEditDatabase_Name", "Pwn")]
        self.post(on + [("oxaEditDatabase_Action", "Fields")])
        self.post(on + [("oxaEditDatabase_FieldName", "Code"), ("oxaEditDatabase_FieldType", "text"),
                        ("oxaEditDatabase_FieldIndexed", "indexed"), ("oxaEditDatabase_Action", "Add Field")])
        self.post(on + [("Code", "<?php echo 'ran'; ?>"), ("oxaEditDatabase_Action", "Submit Record")])
        root = self.server.document_root
        for folder in ("w", os.path.join("w", ".hidden")):
            os.makedirs(os.path.join(root, folder), exist_ok=True)
            os.chmod(os.path.join(root, folder), 0o777)
        outside = self.server.path("outside")
        os.makedirs(outside, exist_ok=True)
        os.chmod(outside, 0o777)
        os.symlink(outside, os.path.join(root, "w", "out"))

        def files():
            return sorted(os.path.relpath(os.path.join(folder, name), root)
                          for folder, _, names in os.walk(root) for name in names) + sorted(os.listdir(outside))

        before = files()
        for name in ("/w/pwn.oxa", "w/pwn.PHP", "w/x.oxamodule", "w/.htaccess", "w/.hidden/x.txt",
                     "w/records.phtml.txt"):
            with self.subTest(name):
                answer = self.server.post_form(EDITOR, on + [("oxaEditDatabase_ExportFilename", name),
                                                             ("oxaEditDatabase_Action", "Export Now")])
                self.assertIn(b"The file name is refused", answer.body)
        answer = self.server.post_form(EDITOR, on + [("oxaEditDatabase_ExportFilename", "w/out/x.txt"),
                                                     ("oxaEditDatabase_Action", "Export Now")])
        self.assertNotIn(b"Record Search", answer.body)
        # A page's source is never read in.
        answer = self.server.post_form(EDITOR, [("oxaEditDatabase_Name", "Source"),
                                                ("oxaEditDatabase_ImportFilename", "edit.oxa"),
                                                ("oxaEditDatabase_Action", "Import Now")])
        self.assertIn(b"The file name is refused", answer.body)
        self.assertEqual(before, files())
        self.assertEqual([], self.rows("SELECT * FROM Source") if "Source" in self.tables() else [])
        # A plain name in the same folder is written.
        self.post(on + [("oxaEditDatabase_ExportFilename", "w/pwn.txt"), ("oxaEditDatabase_Action", "Export Now")])
        self.assertTrue(os.path.exists(os.path.join(root, "w", "pwn.txt")))


class EditorInBrowser(ServerTestCase):
    """The record loop clicked through in headless Chromium: the buttons'
    own labels ("Save >>", the arrows) go out as the browser encodes them."""

    server_class = EditorServer

    def press(self, browser, label, field="oxaEditDatabase_Action"):
        browser.click(f'input[type="submit"][name="{field}"][value={json.dumps(label)}]', then_loads=True)
        # The click cleared the browser's events: what is left came with this post.
        posted = [urllib.parse.parse_qs(event["params"]["request"].get("postData", ""))
                  for event in browser._events if event["method"] == "Network.requestWillBeSent"]
        self.assertIn([label], [fields.get(field) for fields in posted])

    def fill(self, browser, name, text):
        """Replaces the control's text as a user would: click, select all, type."""
        browser.click(f"[name={json.dumps(name)}]")
        browser.evaluate(f"document.querySelector('[name={json.dumps(name)}]').select()")
        browser.command("Input.insertText", text=text)

    def shown(self, browser):
        return browser.evaluate("[document.querySelector('[name=\"oxaEditDatabase_RecordID\"]').value,"
                                " document.querySelector('[name=\"Name\"]').value]")

    def heading(self, browser):
        return browser.evaluate("document.querySelector('font').innerText")

    def snap(self, browser, name):
        browser.screenshot(os.path.join(output_folder(), f"editor-{name}.png"))

    def rows(self, sql):
        with sqlite3.connect(self.server.region_database()) as database:
            return [tuple(row) for row in database.execute(sql)]

    def test_the_record_loop_clicked_through(self):
        program = chromium_or_skip(self)
        with Browser(program=program) as browser:
            browser.open(self.server.url(EDITOR))
            self.assertEqual("Databases:", self.heading(browser))
            self.snap(browser, "databases")
            browser.type('input[name="oxaEditDatabase_Name"]', "Walk")
            self.press(browser, "Fields")
            for name, kind in (("Name", "text"), ("Age", "integer")):
                browser.type('input[name="oxaEditDatabase_FieldName"]', name)
                browser.evaluate(f"document.querySelector('select').value = '{kind}'")
                browser.click('input[name="oxaEditDatabase_FieldIndexed"][value="indexed"]')
                self.press(browser, "Add Field")
            self.assertEqual("Fields (Walk):", self.heading(browser))
            self.snap(browser, "fields")

            browser.open(self.server.url(EDITOR))
            browser.type('input[name="oxaEditDatabase_Name"]', "Walk")
            self.press(browser, "Records")
            self.press(browser, "New")
            self.snap(browser, "blank-record")
            for number in (1, 2, 3):
                browser.type('[name="Name"]', f"w{number}")
                browser.type('[name="Age"]', str(number))
                self.press(browser, "Submit Record")
                self.assertIn("Record successfully added.", browser.evaluate("document.body.innerText"))
            self.assertEqual([("w1", 1), ("w2", 2), ("w3", 3)],
                             self.rows("SELECT Name, Age FROM Walk ORDER BY OXAIDFIELD"))
            ids = [row[0] for row in self.rows("SELECT OXAIDFIELD FROM Walk ORDER BY OXAIDFIELD")]

            self.press(browser, "Search")
            self.assertEqual("Record Search (Walk):", self.heading(browser))
            self.snap(browser, "search")
            browser.click('input[name="oxaEditDatabase_OrderField1"][value="Age"]')
            self.press(browser, "Search Now")
            self.assertIn("Showing 1 - 3 of 3 results matching your search.",
                          browser.evaluate("document.body.innerText"))
            self.snap(browser, "results")
            browser.click(f'input[name="oxaEditDatabase_RecordID"][value="{ids[0]}"]')
            self.press(browser, "View")
            self.assertEqual([str(ids[0]), "w1"], self.shown(browser))
            self.snap(browser, "record")

            # A saved value lands in the file and the editor moves on.
            self.fill(browser, "Age", "41")
            self.press(browser, "Save")
            self.assertEqual([str(ids[0]), "w1"], self.shown(browser))
            self.assertEqual([(41,)], self.rows(f"SELECT Age FROM Walk WHERE OXAIDFIELD = {ids[0]}"))
            self.fill(browser, "Name", "w1 & <b>")
            self.press(browser, "Save >>")
            self.assertEqual([str(ids[1]), "w2"], self.shown(browser))
            self.assertEqual([("w1 & <b>", 41)], self.rows(f"SELECT Name, Age FROM Walk WHERE OXAIDFIELD = {ids[0]}"))
            self.press(browser, ">>")
            self.assertEqual([str(ids[2]), "w3"], self.shown(browser))
            self.press(browser, ">>")
            self.assertEqual([str(ids[2]), "w3"], self.shown(browser))
            self.press(browser, "<<")
            self.assertEqual([str(ids[1]), "w2"], self.shown(browser))
            self.press(browser, "<<")
            self.assertEqual([str(ids[0]), "w1 & <b>"], self.shown(browser))

            # Delete asks; "No" keeps the record, "Yes" removes it and moves on.
            self.press(browser, "Delete")
            self.assertIn("Are you sure you want to delete this record?", browser.evaluate("document.body.innerText"))
            self.snap(browser, "delete-record")
            self.press(browser, "No", field="oxaEditDatabase_Confirmation")
            self.assertEqual(3, self.rows("SELECT COUNT(*) FROM Walk")[0][0])
            self.assertEqual([str(ids[0]), "w1 & <b>"], self.shown(browser))
            self.press(browser, "Delete")
            self.press(browser, "Yes", field="oxaEditDatabase_Confirmation")
            self.assertEqual([], self.rows(f"SELECT * FROM Walk WHERE OXAIDFIELD = {ids[0]}"))
            self.assertEqual([str(ids[1]), "w2"], self.shown(browser))

            # Export into a folder of the region the server's user may write,
            # then import the file back into the same database.
            exports = os.path.join(self.server.document_root, "exports")
            os.makedirs(exports)
            os.chmod(exports, 0o777)
            self.press(browser, "Export")
            self.snap(browser, "export")
            browser.type('[name="oxaEditDatabase_ExportFilename"]', "exports/walk.txt")
            self.press(browser, "Export Now")
            self.assertEqual("Record Search (Walk):", self.heading(browser))
            with open(os.path.join(exports, "walk.txt"), "rb") as exported:
                content = exported.read()
            self.assertIn(b"w2", content)
            self.assertIn(b"w3", content)
            self.press(browser, "Import")
            self.snap(browser, "import")
            browser.type('[name="oxaEditDatabase_ImportFilename"]', "exports/walk.txt")
            self.press(browser, "Import Now")
            self.assertEqual([("w2", 2), ("w2", 2), ("w3", 3), ("w3", 3)],
                             self.rows("SELECT Name, Age FROM Walk ORDER BY Name, OXAIDFIELD"))

if __name__ == "__main__":
    main()
