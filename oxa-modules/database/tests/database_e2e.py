"""The database module through a real Apache on 127.0.0.1: <oxaModifyDatabase>
in every mode against the region's own SQLite file (checked with Python's
sqlite3), pages posted as a browser posts forms, the failures with their
texts and log lines, the region's module preferences page saved through the
administration pages, and the per-region switch. Page variables are shown
with the essentials module's oxaGet and set with its oxaSet."""

import os
import sqlite3
import urllib.parse

from oxa_e2e import PageCase, ServerTestCase, main, region_preferences, run_page_cases

MODULE_FILE = "oxamodule-database.so"

# The regions "/" and "/off/" (switched through the administration pages),
# and "/caps/" whose switch reads "No": not a switch.
PREFERENCES = region_preferences({"/": {}, "/off/": {}, "/caps/": {MODULE_FILE: {"oxaModifyDatabase": "No"}}})

ADVICE = "Contact the system administrator and report this problem."


def modify(*attributes):
    """<oxaModifyDatabase> with the (name, value) attributes in order."""
    return "<oxaModifyDatabase" + "".join(f' {name}="{value}"' for name, value in attributes) + ">"


def get(name):
    return f'<oxaGet name="{name}">'


def result(*names):
    """The page variables R_<name>, between brackets and separated by "|"."""
    return "[" + "|".join(get("R_" + name) for name in names) + "]"


def posted(fields):
    """What a PageCase needs to post the fields ((name, value) pairs) as a
    form."""
    return {"method": "POST", "request_headers": {"Content-Type": "application/x-www-form-urlencoded"},
            "request_body": urllib.parse.urlencode(fields)}


def delete_page(name):
    """A page deleting the database: "[NAME]" when it did."""
    return modify(("mode", "deleteDatabase"), ("databaseName", name), ("resultVariableName", "R")) \
        + result("DatabaseName")


class DatabaseModule(ServerTestCase):
    """One server, one child: each test works on databases of its own."""

    server_options = {"servers": 1, "preferences": PREFERENCES}

    def pages(self, cases):
        run_page_cases(self, self.server, cases)

    def rows(self, sql, region="/"):
        with sqlite3.connect(self.server.region_database(region)) as database:
            return [tuple(row) for row in database.execute(sql)]

    def tables(self, region="/"):
        return {name for (name,) in self.rows("SELECT name FROM sqlite_master WHERE type='table'", region)}

    def logged(self, text):
        """The lines of the main log that hold the text."""
        return sum(1 for line in self.server.oxa_log().splitlines() if text in line)

    # -------------------------------------------------------------------------
    def test_databases_fields_and_records(self):
        self.pages([
            PageCase("create", modify(("mode", "createDatabase"), ("databaseName", "Guests"),
                                      ("resultVariableName", "R")) + result("ResultCount", "DatabaseName"),
                     body="[0|Guests]"),
            PageCase("create another", modify(("mode", "CREATEDATABASE"), ("databaseName", "Orders"),
                                              ("resultVariableName", "R")) + result("ResultCount"),
                     body="[1]"),
            PageCase("list", "[" + modify(("mode", "listDatabases"), ("resultVariableName", "R")) + "]"
                     + result("ResultCount"), body="[Guests,Orders][2]"),
            PageCase("delete", delete_page("orders"), body="[orders]"),
        ])
        self.assertNotIn("Orders", self.tables())

        fields = [("Name", "Text", "30", "X"), ("Flag", "Boolean", "0", ""), ("Visits", "Integer", "0", ""),
                  ("Weight", "Float", "2", ""), ("Price", "Number", "2", ""), ("Note", "LongText", "0", ""),
                  ("Code", "text", "8", "xq"), ("Label", "varchar", "-12", "")]
        self.pages([PageCase(f"add the field {name}",
                             modify(("mode", "addField"), ("databaseName", "Guests"), ("fieldName", name),
                                    ("fieldType", kind), ("fieldLength", length), ("fieldFlags", flags),
                                    ("resultVariableName", "R")) + result("ResultCount", "FieldName"),
                             body=f"[1|{name}]")
                    for name, kind, length, flags in fields])
        listed = "[Name.varchar.30.X,Flag.bit.0.,Visits.integer.0.,Weight.double.2.,Price.double.2.,Note.text.0.," \
                 "Code.varchar.8.XQ{}][{}]"
        self.pages([
            PageCase("list the fields", "[" + modify(("mode", "listFields"), ("databaseName", "Guests"),
                                                     ("resultVariableName", "R")) + "]" + result("ResultCount"),
                     body=listed.format(",Label.varchar.12.", 8)),
            PageCase("delete a field", modify(("mode", "deleteField"), ("databaseName", "Guests"),
                                              ("fieldName", "Label"), ("resultVariableName", "R"))
                     + result("FieldName"), body="[Label]"),
            PageCase("the fields without it", "[" + modify(("mode", "listFields"), ("databaseName", "Guests"),
                                                           ("resultVariableName", "R")) + "]"
                     + result("ResultCount"), body=listed.format("", 7)),
        ])

        add = (("mode", "addRecord"), ("databaseName", "Guests"), ("resultVariableName", "R"))
        self.pages([
            PageCase("a record from tag values",
                     modify(*add, ("fieldName", "Name"), ("fieldValue", "Ann"), ("fieldName", "Flag"),
                            ("fieldValue", "Yes"), ("fieldName", "Visits"), ("fieldValue", "1,234"),
                            ("fieldName", "Weight"), ("fieldValue", "61.5"), ("fieldName", "Price"),
                            ("fieldValue", "12.50"), ("fieldName", "Code"), ("fieldValue", "A1"),
                            ("fieldName", "Note"), ("fieldValue", "it's")) + result("ResultCount"),
                     body="[1]"),
            PageCase("a record from page variables",
                     '<oxaSet name="who">Bob</oxaSet><oxaSet name="visits">3</oxaSet>'
                     + modify(*add, ("fieldName", "Name"), ("pageVariableName", "who"), ("fieldName", "Visits"),
                              ("pageVariableName", "visits"), ("fieldName", "Code"), ("fieldValue", "B2"),
                              ("fieldName", "Note"), ("pageVariableName", "nothing")) + result("ResultCount"),
                     body="[1]"),
            PageCase("a record from path arguments",
                     modify(*add, ("fieldName", "Name"), ("pathArgumentName", "name"), ("fieldName", "Note"),
                            ("pathArgumentName", "tag"), ("fieldName", "Code"), ("fieldValue", "C3"))
                     + result("ResultCount"),
                     path="/path-arguments.oxa?name=Cy&tag=x&tag=y%20z", body="[1]"),
            PageCase("a record from posted arguments, one of them repeated",
                     modify(*add, ("fieldName", "Name"), ("postArgumentName", "name"), ("fieldName", "Note"),
                            ("postArgumentName", "tag"), ("fieldName", "Flag"), ("postArgumentName", "flag"),
                            ("fieldName", "Code"), ("fieldValue", "D4")) + result("ResultCount"),
                     body="[1]", **posted([("name", "Dee"), ("tag", "p"), ("tag", "q"), ("flag", "on"),
                                           ("tag", "r")])),
        ])
        self.assertEqual(self.rows("SELECT Name, Flag, Visits, Weight, Price, Note, Code FROM Guests "
                                   "ORDER BY OXAIDFIELD"),
                         [("Ann", 1, 1234, 61.5, 12.5, "it's", "A1"), ("Bob", 0, 3, 0.0, 0.0, "", "B2"),
                          ("Cy", 0, 0, 0.0, 0.0, "x,y z", "C3"), ("Dee", 1, 0, 0.0, 0.0, "p,q,r", "D4")])

        update = (("mode", "updateRecord"), ("databaseName", "Guests"), ("resultVariableName", "R"))
        self.pages([
            PageCase("update by a key",
                     modify(*update, ("keyFieldName", "Code"), ("fieldValue", "B2"), ("fieldName", "Visits"),
                            ("fieldValue", "7")) + result("ResultCount"), body="[1]"),
            PageCase("update by a posted key and a search order",
                     modify(*update, ("keyFieldName", "Flag"), ("postArgumentName", "flag"), ("orderByField", "Name"),
                            ("reverseOrder", "yes"), ("fieldName", "Weight"), ("fieldValue", "70.25"))
                     + result("ResultCount"), body="[2]", **posted([("flag", "1")])),
            PageCase("update by a search string",
                     modify(*update, ("searchString", "Visits > '5'"), ("fieldName", "Note"), ("fieldValue", "busy"))
                     + result("ResultCount"), body="[2]"),
            PageCase("delete by a posted key",
                     modify(("mode", "deleteRecord"), ("databaseName", "Guests"), ("keyFieldName", "Name"),
                            ("postArgumentName", "who"), ("resultVariableName", "R")) + result("ResultCount"),
                     body="[1]", **posted([("who", "Cy")])),
        ])
        self.assertEqual(self.rows("SELECT Name, Visits, Weight, Note FROM Guests ORDER BY OXAIDFIELD"),
                         [("Ann", 1234, 70.25, "busy"), ("Bob", 7, 0.0, "busy"), ("Dee", 0, 70.25, "p,q,r")])

        # A folder the server's user may write in.
        exports = os.path.join(self.server.document_root, "exports")
        os.makedirs(exports)
        os.chmod(exports, 0o777)
        self.pages([
            PageCase("export into the region",
                     modify(("mode", "export"), ("databaseName", "Guests"), ("fileLocation", "exports/guests.txt"),
                            ("resultVariableName", "R")) + result("ResultCount"), body="[3]"),
            PageCase("export what a search finds",
                     modify(("mode", "export"), ("databaseName", "Guests"), ("keyFieldName", "Name"),
                            ("fieldValue", "Bob"), ("fileLocation", "exports/bob.txt"), ("resultVariableName", "R"))
                     + result("ResultCount"), body="[1]"),
            PageCase("import into a fresh database",
                     modify(("mode", "createDatabase"), ("databaseName", "Copy"))
                     + modify(("mode", "import"), ("databaseName", "Copy"), ("fileLocation", "/exports/guests.txt"),
                              ("resultVariableName", "R")) + result("ResultCount"), body="[3]"),
        ])
        with open(os.path.join(self.server.document_root, "exports", "guests.txt"), encoding="latin-1") as exported:
            self.assertEqual(exported.readline(), "!Generated by OXA!\n")
        columns = "Name, Flag, Visits, Weight, Price, Note, Code"
        self.assertEqual(self.rows(f"SELECT {columns} FROM Copy ORDER BY Name"),
                         self.rows(f"SELECT {columns} FROM Guests ORDER BY Name"))
        self.pages([PageCase("delete the copy", delete_page("Copy"), body="[Copy]")])

    # -------------------------------------------------------------------------
    def test_each_failure_shows_its_texts_and_leaves_nothing_open(self):
        def field(name, kind, flags=""):
            return modify(("mode", "addField"), ("databaseName", "F"), ("fieldName", name), ("fieldType", kind),
                          ("fieldFlags", flags))

        def record(name, code):
            return modify(("mode", "addRecord"), ("databaseName", "F"), ("fieldName", "Name"), ("fieldValue", name),
                          ("fieldName", "Code"), ("fieldValue", code))

        setup = (modify(("mode", "createDatabase"), ("databaseName", "F")) + field("Name", "Text")
                 + field("Code", "Text", "Q") + field("Count", "Integer") + record("Ann", "a") + record("Bob", "b"))

        def tag(*attributes):
            return modify(("databaseName", "F"), *attributes)

        missing = "An &lt;oxaModifyDatabase&gt; tag was found but it is missing its &quot;fieldType&quot; parameter."
        cases = [
            # name, failing page, status text (when the module gives it), message, advice, logged
            ("initialization", tag(("mode", "listFields"), ("odbcDataSource", "a,b")), "Error",
             "The database system failed to initialize.", ADVICE, True),
            ("a missing parameter", tag(("mode", "addField"), ("fieldName", "X")), "Missing Required Parameter",
             missing, "Check the &lt;oxaModifyDatabase&gt; tag to see if the &quot;fieldType&quot; parameter is "
             "missing or misspelled.", False),
            ("creating what exists", tag(("mode", "createDatabase")), "Operation Failed",
             "Cannot create database &quot;F&quot; as it already exists.",
             "Make sure the database does not exist before trying to create it.", False),
            ("deleting what does not exist", modify(("mode", "deleteDatabase"), ("databaseName", "Nope")),
             "Operation Failed", "Cannot delete database &quot;Nope&quot; as it does not exist.",
             "Make sure the database exists before trying to delete it.", False),
            ("changing what does not exist", modify(("mode", "addRecord"), ("databaseName", "Nope")),
             "Inappropriate Request", "Cannot modify database as database &quot;Nope&quot; does not exist.",
             "Make sure the database exists before trying to modify it.", False),
            ("adding a field while records are there", tag(("mode", "addField"), ("fieldName", "More"),
                                                           ("fieldType", "Text")), "",
             "The database system was unable to add the &quot;More&quot; field to the &quot;F&quot; database.",
             ADVICE, True),
            ("deleting a field while records are there", tag(("mode", "deleteField"), ("fieldName", "Name")),
             "Inappropriate Request",
             "The database system was unable to delete the &quot;Name&quot; field from the &quot;F&quot; database.",
             ADVICE, True),
            ("a search the engine refuses", tag(("mode", "updateRecord"), ("keyFieldName", "Count"),
                                                ("fieldValue", "1 OR 1=1"), ("fieldName", "Name"),
                                                ("fieldValue", "x")), "Invalid Format",
             "The database search failed due to an unexpected error.",
             "Check the syntax of your search criteria and try the search again.", False),
            ("a record that cannot be inserted", tag(("mode", "addRecord"), ("fieldName", "Code"),
                                                     ("fieldValue", "a")), "",
             "The database system was unable to add a record to the &quot;F&quot; database.", ADVICE, True),
            ("a record that cannot be written back", tag(("mode", "updateRecord"), ("fieldName", "Code"),
                                                         ("fieldValue", "same")), "",
             "The database system was unable to update a record to the &quot;F&quot; database.", ADVICE, True),
            ("no unique-ID field", tag(("mode", "deleteRecord"), ("uniqueIDFieldName", "Nope")), "Not Found",
             "No unique ID field could be found in the &quot;F&quot; database.",
             "Make sure the database has a unique ID field.", True),
            ("a record that cannot be deleted", tag(("mode", "deleteRecord"), ("uniqueIDFieldName", "Count")),
             "Not Found", "The database system was unable to delete a record to the &quot;F&quot; database.",
             ADVICE, True),
            ("an empty export path", tag(("mode", "export"), ("fileLocation", " ")), "Invalid Value",
             "The database system was unable to export records due to an empty export file location.",
             "Enter a valid file location to hold the exported records.", False),
            ("an empty import path", tag(("mode", "import"), ("fileLocation", "")), "Invalid Value",
             "The database system was unable to import records due to an empty import filename.",
             "Enter a valid filename to import records from.", False),
            ("an export the engine cannot write", tag(("mode", "export"), ("fileLocation", "a-folder")), "",
             "The database system was unable to export records from the &quot;F&quot; database.", ADVICE, True),
            ("an export whose search fails", tag(("mode", "export"), ("searchString", "Nope = '1'"),
                                                 ("fileLocation", "x.txt")), "Not Found",
             "The database system was unable to search the &quot;F&quot; database.", ADVICE, True),
            ("an import of no file", tag(("mode", "import"), ("fileLocation", "missing.txt")), "",
             "The database system was unable to import to the &quot;F&quot; database.", ADVICE, True),
        ]
        os.makedirs(os.path.join(self.server.document_root, "a-folder", "inside"), exist_ok=True)
        for name, page, status_text, message, advice, logged in cases:
            with self.subTest(name):
                before = self.logged(message + " (")
                self.pages([
                    PageCase("set-up", "[" + setup + "]", body="[]"),
                    PageCase(name, page, body_contains=[message, advice] + ([status_text] if status_text else [])),
                    PageCase("the database can be deleted next", delete_page("F"), body="[F]"),
                ])
                self.assertEqual(self.logged(message + " ("), before + (1 if logged else 0))
                self.assertNotIn("F", self.tables())

        # A path outside the region: refused, nothing written there.
        outside = os.path.join(os.path.dirname(self.server.document_root), "outside.txt")
        for mode in ("export", "import"):
            self.pages([
                PageCase("set-up", "[" + setup + "]", body="[]"),
                PageCase(f"{mode} outside the region", tag(("mode", mode), ("fileLocation", "../outside.txt")),
                         body_contains=["Not Authorized"]),
                PageCase("the database can be deleted next", delete_page("F"), body="[F]"),
            ])
        self.assertFalse(os.path.exists(outside))

    # -------------------------------------------------------------------------
    def test_a_delete_form_without_its_key_deletes_nothing(self):
        setup = modify(("mode", "createDatabase"), ("databaseName", "Forms")) \
            + modify(("mode", "addField"), ("databaseName", "Forms"), ("fieldName", "Key"), ("fieldType", "Text")) \
            + "".join(modify(("mode", "addRecord"), ("databaseName", "Forms"), ("fieldName", "Key"),
                             ("fieldValue", key)) for key in ("", "a", "b"))
        delete = modify(("mode", "deleteRecord"), ("databaseName", "Forms"), ("keyFieldName", "Key"),
                        ("postArgumentName", "key"), ("resultVariableName", "R")) + result("ResultCount")
        self.pages([
            PageCase("set-up", "[" + setup + "]", body="[]"),
            PageCase("the key posted empty", delete, body="[0]", **posted([("key", ""), ("other", "x")])),
            PageCase("the key never posted", delete, body="[0]", **posted([("other", "x")])),
            PageCase("a get", delete, body="[0]", path="/delete-form.oxa?key="),
        ])
        self.assertEqual(len(self.rows("SELECT Key FROM Forms")), 3)
        self.pages([
            PageCase("the key posted", delete, body="[1]", **posted([("key", "a")])),
            PageCase("the same tag without a criterion",
                     modify(("mode", "deleteRecord"), ("databaseName", "Forms"), ("resultVariableName", "R"))
                     + result("ResultCount"), body="[2]"),
            PageCase("done", delete_page("Forms"), body="[Forms]"),
        ])

    # -------------------------------------------------------------------------
    def test_the_preferences_page_and_the_region_switch(self):
        page = self.server.region_module(MODULE_FILE, "Edit...", "/off/")
        for tag in ("oxaEditDatabase", "oxaModifyDatabase", "oxaSearchDatabase"):
            self.assertIn(f'<input type="checkbox" name="{tag}" value="yes" CHECKED>{tag}', page)
        self.assertIn('Limit oxaSearchDatabase search results to a maximum of <input type="text" '
                      'name="oxaSearchDatabasePref_MaxResults" value="100" size="5" maxlength="5"> results.', page)

        boxes = [("oxaEditDatabase", "yes"), ("oxaModifyDatabase", "yes"), ("oxaSearchDatabase", "yes")]
        forms = [
            ("every box cleared", [], {"oxaEditDatabase": "no", "oxaModifyDatabase": "no",
                                       "oxaSearchDatabase": "no", "maxResults": "100"}),
            ("every box marked", boxes + [("oxaSearchDatabasePref_MaxResults", "250")], {"maxResults": "250"}),
            ("no number", boxes + [("oxaSearchDatabasePref_MaxResults", "abc")], {"maxResults": "100"}),
            ("zero", boxes + [("oxaSearchDatabasePref_MaxResults", "0")], {"maxResults": "100"}),
            ("a negative number", boxes + [("oxaSearchDatabasePref_MaxResults", "-5")], {"maxResults": "-5"}),
            ("the modify box cleared", [boxes[0], boxes[2], ("oxaSearchDatabasePref_MaxResults", "25")],
             {"oxaModifyDatabase": "no", "maxResults": "25"}),
        ]
        for name, fields, stored in forms:
            with self.subTest(name):
                saved = self.server.save_module_preferences(MODULE_FILE, fields, "/off/")
                self.assertEqual(self.server.module_preferences(MODULE_FILE, "/off/"), stored)
                self.assertIn(f'name="oxaSearchDatabasePref_MaxResults" value="{stored["maxResults"]}"', saved)
                self.assertEqual("oxaModifyDatabase" in stored,
                                 'name="oxaModifyDatabase" value="yes">' in saved)

        # Switched off: every modify tag of the region does nothing; "No"
        # switches nothing off.
        both = modify(("mode", "createDatabase"), ("databaseName", "Quiet"), ("resultVariableName", "R")) \
            + modify(("mode", "listDatabases"), ("resultVariableName", "R")) + result("ResultCount")
        self.pages([
            PageCase("switched off", both, path="/off/page.oxa", body="[]"),
            PageCase("another region", both, path="/caps/page.oxa", body="Quiet[1]"),
        ])
        self.assertIn("Quiet", self.tables("/caps/"))
        self.assertFalse(os.path.exists(self.server.region_database("/off/"))
                         and "Quiet" in self.tables("/off/"))


if __name__ == "__main__":
    main()
