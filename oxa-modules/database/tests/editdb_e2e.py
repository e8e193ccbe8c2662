"""<oxaEditDatabase> through a real Apache on 127.0.0.1: the editor's loop
of one page driven by form posts as a browser sends them, checked against
the region's SQLite file with Python's sqlite3; the ODBC report and the
driver's types through a private odbc.ini."""

import os
import sqlite3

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


if __name__ == "__main__":
    main()
