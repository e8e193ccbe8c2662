"""The database services through a real Apache on 127.0.0.1, driven by a
tag module written against the database glue only (oxatest-dbglue): a table
made in the region's own SQLite file during 'MTag', fields added with the
shortcuts, records inserted, searched, moved over, read and written through
every buffer type, deleted by typed keys, exported and imported; the
services during 'MIni', 'MGPr', 'MSPr' and 'MTrm', whose private managers
are closed when the message returns.

The module shows codes by their four characters and success as "0"."""

import os
import sqlite3
import unittest

from oxa_e2e import SQLITE_ODBC_DRIVER, OXAServer, PageCase, ServerTestCase, main, run_page_cases

MODULE_FILE = "oxatest-dbglue.so"

# What each message with a private manager gets, in the module's order:
# connection data of four parts, of two parts, a table service (with the
# identifier it leaves), an import (with its count), the database count,
# the data source of the test's odbc.ini, and the end.
CONNECTING = "MOIn|MOIn|{0}/77|{0}/0|0|0|0"
REFUSED = "{0}|{0}|{0}/77|{0}/0|0|{0}|{0}"


def tag(operation, table="Guests", **parameters):
    """The module's tag with do="operation" and the parameters, in order."""
    text = f'<oxaDBGlue do="{operation}" table="{table}"'
    for name, value in parameters.items():
        text += f' {name}="{value}"'
    return text + ">"


class DatabaseGlueServer(OXAServer):
    """One prefork child, so that every request (and an unload) meets the
    same module. An odbc.ini names the data source "GlueDSN", whose file
    lies in a folder the server's user may write; the module notes what
    'MIni' and 'MTrm' got in a report file."""

    def __init__(self, **options):
        super().__init__(servers=1, **options)

    @property
    def data_source_file(self):
        return self.path("dsn/glue.db")

    @property
    def report_file(self):
        return self.path("dsn/report")

    def report(self):
        with open(self.report_file) as report:
            return report.read()

    def _prepare(self):
        super()._prepare()
        os.makedirs(self.path("dsn"))
        os.chmod(self.path("dsn"), 0o777)
        with open(self.path("odbc.ini"), "w") as ini:
            ini.write("[ODBC Data Sources]\nGlueDSN = SQLite3\n\n"
                      f"[GlueDSN]\nDriver = {SQLITE_ODBC_DRIVER}\nDatabase = {self.data_source_file}\n")
        # iODBC passes over an odbc.ini that its user may not write.
        os.chmod(self.path("odbc.ini"), 0o666)
        open(self.report_file, "w").close()
        os.chmod(self.report_file, 0o666)

    def environment(self):
        env = super().environment()
        env["ODBCINI"] = self.path("odbc.ini")
        # Blanks around the parts: the host trims them.
        env["OXA_TEST_DBGLUE_DSN"] = " GlueDSN , , "
        env["OXA_TEST_DBGLUE_REPORT"] = self.report_file
        return env


class TableInTheRegionsFile(ServerTestCase):
    """One table through a sequence of pages; each page's answer is exact."""

    server_class = DatabaseGlueServer

    def pages(self, cases):
        run_page_cases(self, self.server, cases)

    def test_a_table_lives_through_the_glue(self):
        guests = "Ann,true,3,4000000000,61.5,12.5,first\tline"
        self.pages([
            # Made during 'MTag' with the shortcuts (a number field has none);
            # the unique-identifier column is not counted. An unsigned field
            # is an INTEGER and a number a DOUBLE column on SQLite.
            PageCase("create", tag("create"),
                     body="0000000 7 Flag:0x1 Count:0x2 Size:0x2 Weight:0x4 Price:0x4 Name:0x6 Note:0x7"),
            PageCase("the fields when opened again", tag("fields"),
                     body="7 Flag:0x1 Count:0x2 Size:0x2 Weight:0x4 Price:0x4 Name:0x6 Note:0x7"),
            # Each value through its own setter: text, truth, int, unsigned,
            # float, number (as text) and long text, then the insert.
            PageCase("insert", "|".join([
                tag("insert", name="Ann", flag="yes", count="3", size="4000000000", weight="61.5", price="12.50",
                    note="first\tline"),
                tag("insert", name="Bob", flag="no", count="-7", size="0", weight="80.25", price="0.1", note=""),
                tag("insert", name="Cy", flag="on", count="12", size="5", weight="0", price="-3", note="x")]),
                     body="000000000 records=1|000000000 records=2|000000000 records=3"),
            # Every record forwards, then the last, the one before it, and a
            # jump of two from the first.
            PageCase("search everything", tag("search", search=""),
                     body=f"0 found=3 [{guests}] [Bob,false,-7,0,80.25,0.1,] [Cy,true,12,5,0,-3,x] MEOF "
                          "last=Cy prev=Bob jump2=Cy 0"),
            PageCase("search with a condition and an order", tag("search", search="Count>'0' ORDER BY Name desc"),
                     body=f"0 found=2 [Cy,true,12,5,0,-3,x] [{guests}] MEOF last=Ann prev=Cy jump2=MEOF 0"),
            PageCase("search by text with a wildcard", tag("search", search="Name='b*'"),
                     body="0 found=1 [Bob,false,-7,0,80.25,0.1,] MEOF last=Bob prev=MBOF jump2=MEOF 0"),
            # One field read through every buffer type, the record found by
            # a key of each type (the text key on the field named as the
            # unique identifier, in any letter case).
            PageCase("an integer by an unsigned key", tag("read", keytype="unsigned", key="1", field="Count"),
                     body="b=true u=3 i=3 f=3 n=3 t=[3] l=[3]"),
            PageCase("a float by a signed key", tag("read", keytype="int", key="2", field="Weight"),
                     body="b=true u=80 i=80 f=80.25 n=80.25 t=[80.2] l=[80.2]"),
            PageCase("a number by a double key", tag("read", keytype="double", key="3", field="Price"),
                     body="b=true u=4294967293 i=-3 f=-3 n=-3 t=[-3.0] l=[-3.0]"),
            PageCase("a truth value by a text key", tag("read", keyfield="Name", keytype="text", key="ann",
                                                        field="Flag"),
                     body="b=true u=1 i=1 f=1 n=1 t=[1] l=[1]"),
            PageCase("a text", tag("read", keytype="unsigned", key="1", field="Note"),
                     body="b=false u=0 i=0 f=0 n=0 t=[first\tline] l=[first\tline]"),
            PageCase("a key that is not there", tag("read", keytype="unsigned", key="9", field="Flag"), body="MNtF"),
            # A missing field reads as 0, false, a null number and empty.
            PageCase("a missing field", tag("read", keytype="unsigned", key="2", field="Missing"),
                     body="b=false u=0 i=0 f=0 n=null t=[] l=[]"),
        ])

        def write(field, form, value, body):
            return PageCase(f"{field} through the {form} setter",
                            tag("write", keytype="unsigned", key="2", field=field, form=form, value=value),
                            body="00 " + body)
        self.pages([
            write("Count", "int-double", "-2.99", "b=true u=4294967294 i=-2 f=-2 n=-2 t=[-2] l=[-2]"),
            write("Count", "int-unsigned", "4294967295", "b=true u=4294967295 i=-1 f=-1 n=-1 t=[-1] l=[-1]"),
            write("Count", "int-number", "41.9", "b=true u=41 i=41 f=41 n=41 t=[41] l=[41]"),
            write("Count", "int", "-5", "b=true u=4294967291 i=-5 f=-5 n=-5 t=[-5] l=[-5]"),
            write("Flag", "text", "yes", "b=true u=1 i=1 f=1 n=1 t=[1] l=[1]"),
            write("Flag", "bool", "0", "b=false u=0 i=0 f=0 n=0 t=[0] l=[0]"),
            write("Name", "text", "Bobby", "b=false u=0 i=0 f=0 n=0 t=[Bobby] l=[Bobby]"),
            write("Note", "long", "a\\b 'q'", "b=false u=0 i=0 f=0 n=0 t=[a\\b 'q'] l=[a\\b 'q']"),
            write("Weight", "float", "2.5", "b=true u=2 i=2 f=2.5 n=2.5 t=[ 2.5] l=[ 2.5]"),
            write("Price", "number", "7.25", "b=true u=7 i=7 f=7.25 n=7.25 t=[ 7.2] l=[ 7.2]"),
            write("Size", "unsigned", "17", "b=true u=17 i=17 f=17 n=17 t=[17] l=[17]"),
            PageCase("a missing field is not written",
                     tag("write", keytype="unsigned", key="2", field="Missing", form="text", value="x"),
                     body="MITp0 b=false u=0 i=0 f=0 n=null t=[] l=[]"),
            PageCase("the record as written", tag("search", search="Name='Bobby'"),
                     body="0 found=1 [Bobby,false,-5,17,2.5,7.25,a\\b 'q'] MEOF last=Bobby prev=MBOF jump2=MEOF 0"),
        ])

        # The region's own SQLite file holds the table and the values.
        with sqlite3.connect(self.server.region_database()) as connection:
            columns = [row[1] for row in connection.execute("PRAGMA table_info(Guests)")]
            self.assertEqual(columns, ["OXAIDFIELD", "Flag", "Count", "Size", "Weight", "Price", "Name", "Note"])
            rows = connection.execute("SELECT OXAIDFIELD, Name, Count, Size, Note FROM Guests ORDER BY 1").fetchall()
        self.assertEqual(rows, [(1, "Ann", 3, -294967296, "first\tline"), (2, "Bobby", -5, 17, "a\\b 'q'"),
                                (3, "Cy", 12, 5, "x")])

        # Export (chosen fields, then all of them), refused outside the
        # region; import into the emptied table.
        transfer = os.path.join(self.server.region_folder(), "Transfer")
        outside = self.server.path("out.txt")
        self.pages([
            PageCase("export chosen fields", tag("export", path="some.txt", fields="Name, Flag,Count,Note"),
                     body="0 count=3"),
            PageCase("export a field that is not there", tag("export", path="none.txt", fields="Name,Missing"),
                     body="MNtF count=0"),
            PageCase("export outside the region", tag("export", path=outside, outside="yes", fields=""),
                     body="MNAu count=0"),
        ])
        with open(os.path.join(transfer, "some.txt"), "rb") as exported:
            self.assertEqual(exported.read(), b"!Generated by OXA!\n(T,40)Name\t(B)Flag\t(I)Count\t(L)Note\n"
                                              b"Ann\tT\t3\tfirst\\tline\nBobby\tF\t-5\ta\\\\b 'q'\nCy\tT\t12\tx\n")
        self.assertFalse(os.path.exists(os.path.join(transfer, "none.txt")))
        self.assertFalse(os.path.exists(outside))

        self.pages([
            PageCase("delete everything", tag("deleteall"), body="0 records=0"),
            PageCase("import", tag("import", path="some.txt"), body="0 count=3 records=3"),
            PageCase("the records imported", tag("search", search="ORDER BY Name"),
                     body="0 found=3 [Ann,true,3,0,0,0,first\tline] [Bobby,false,-5,0,0,0,a\\b 'q'] "
                          "[Cy,true,12,0,0,0,x] MEOF last=Cy prev=Bobby jump2=Cy 0"),
            PageCase("import outside the region", tag("import", path="/etc/hostname", outside="yes"),
                     body="MNAu count=0 records=3"),
            # Deleted by keys of each type; a key that is gone answers 'MNtF'.
            PageCase("delete by typed keys", "|".join([
                tag("delete", keytype="int", key="3"), tag("delete", keytype="double", key="2.0"),
                tag("delete", keytype="int", key="3")]),
                     body="0 records=2|0 records=1|MNtF records=1"),
            PageCase("delete by a text key", tag("delete", keyfield="Name", keytype="text", key="Ann"),
                     body="0 records=0"),
        ])

    def test_refusals_and_the_connection_rules(self):
        self.pages([
            # An identifier that was never handed out, in each result shape.
            PageCase("an unknown identifier", tag("unknown"), body="MDID|0|[]|MDID"),
            PageCase("an empty name", tag("blank"), body="MInv 55"),
            # A connected manager refuses another data source, keeps its own.
            PageCase("another data source", tag("blank") + "|" + tag("connect", source="GlueDSN", user="", password=""),
                     body="MInv 55|MOpF"),
            PageCase("connection data of four parts", tag("connect", source="a", user="b", password="c,d"),
                     body="MOIn"),
            PageCase("the manager's own file again", tag("connect", source=" ", user="", password=""), body="0"),
            PageCase("a field descriptor", tag("describe", table="Other", field="Missing") + "|" +
                     tag("name", table="other"), body="MNtF 0x0|Other"),
        ])


class PrivateManagers(unittest.TestCase):
    """'MIni' at start-up and again at a load, 'MGPr' and 'MSPr' through the
    module's own preferences page, 'MTrm' at an unload."""

    def setUp(self):
        self.server = DatabaseGlueServer(pages={"init.oxa": '<oxaDBGlue do="init">'})
        self.server.__enter__()

    def tearDown(self):
        self.server.__exit__(None, None, None)

    def assert_closed(self):
        self.assertTrue(os.path.exists(self.server.data_source_file), "the data source was connected")
        self.assertGreater(len(self.server.server_pids()), 0)
        self.assertEqual(self.server.processes_holding(self.server.data_source_file), [])

    def test_initialize_connects_a_private_manager_that_is_closed_afterwards(self):
        self.assertEqual(self.server.request("GET", "/init.oxa").text, CONNECTING.format("MIni"))
        self.assertEqual(self.server.report(), "MIni: " + CONNECTING.format("MIni") + "\n")
        self.assert_closed()

    def test_preference_forms_are_refused_every_database_service(self):
        os.remove(self.server.data_source_file)
        edit = self.server.region_module(MODULE_FILE, "Edit...")
        self.assertIn("<form>none|" + REFUSED.format("MGPr") + "</form>", edit)
        saved = self.server.save_module_preferences(MODULE_FILE, [("anything", "posted")])
        self.assertIn("<form>" + REFUSED.format("MSPr") + "|" + REFUSED.format("MGPr") + "</form>", saved)
        self.assertFalse(os.path.exists(self.server.data_source_file), "nothing connected")

    def test_terminate_connects_a_private_manager_that_is_closed_afterwards(self):
        os.remove(self.server.data_source_file)
        module_id = dict(self.server.module_fields(MODULE_FILE, ""))["OXAAdmin_RgnMgmt_ModuleID"]
        change = [("OXAAdmin_RgnMgmt_ModuleID", module_id)]
        self.server.admin_page("MMdS", change + [("OXAAdmin_RgnMgmt_Function", "Unload")])
        self.assertEqual(self.server.report(), "MIni: " + CONNECTING.format("MIni") + "\nMTrm: " +
                         CONNECTING.format("MTrm") + "\n")
        self.assert_closed()

        os.remove(self.server.data_source_file)
        self.server.admin_page("MMdS", change + [("OXAAdmin_RgnMgmt_Function", "Load")])
        self.assertTrue(self.server.report().endswith("\nMIni: " + CONNECTING.format("MIni") + "\n"))
        self.assert_closed()


if __name__ == "__main__":
    main()
