"""<oxaSearchDatabase> through a real Apache on 127.0.0.1: a region database
seeded with the modify tag, searched by a table of pages (criteria from
values, page variables, path and post arguments; order; paging with the seven
variables printed by oxaGet; placeholders in text, attributes and a tag of
the body; precision), its error pages, a missing database, the region switch,
stored values that must not run, and a negative limit saved through the
region's preferences page."""

import sqlite3
import urllib.parse

from oxa_e2e import PageCase, ServerTestCase, main, region_preferences, run_page_cases

MODULE_FILE = "oxamodule-database.so"

# "/off/" switches the search tag off; "/neg/" gets its limit through the
# preferences page.
PREFERENCES = region_preferences({"/": {}, "/off/": {MODULE_FILE: {"oxaSearchDatabase": "no"}}, "/neg/": {}})

VARIABLES = ("ResultCount", "FirstIndex", "LastIndex", "PrevPage", "Page", "NextPage", "LastPage")


def tag(name, *attributes, body=None):
    text = f"<{name}" + "".join(f' {key}="{value}"' for key, value in attributes) + ">"
    return text if body is None else text + body + f"</{name}>"


def modify(*attributes):
    return tag("oxaModifyDatabase", *attributes)


def search(*attributes, body="&oxaDBFieldName;|"):
    return "[" + tag("oxaSearchDatabase", *attributes, body=body) + "]"


def paging():
    """The seven paging variables of r, joined by ","."""
    return "(" + ",".join(f'<oxaGet name="r_{name}">' for name in VARIABLES) + ")"


def seed(database, count, extra=lambda number: ()):
    """A page making the database (Name, Nr, Price, Flag, Group, Note) with
    records S01.. of Nr 1.. in the groups a, b, c in turn."""
    page = modify(("mode", "createDatabase"), ("databaseName", database))
    for name, kind in (("Name", "Text"), ("Nr", "Integer"), ("Price", "Number"), ("Flag", "Boolean"),
                       ("Group", "Text"), ("Note", "LongText")):
        page += modify(("mode", "addField"), ("databaseName", database), ("fieldName", name), ("fieldType", kind))
    for number in range(1, count + 1):
        page += modify(("mode", "addRecord"), ("databaseName", database), ("fieldName", "Name"),
                       ("fieldValue", f"S{number:02d}"), ("fieldName", "Nr"), ("fieldValue", str(number)),
                       ("fieldName", "Group"), ("fieldValue", "abc"[(number - 1) % 3]), *extra(number))
    return page


class DatabaseSearch(ServerTestCase):
    server_options = {"servers": 1, "preferences": PREFERENCES}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        prices = {1: "3.5", 2: "2.005", 3: "7", 4: "-0.25"}

        def extra(number):
            values = ()
            if number in prices:
                values += (("fieldName", "Price"), ("fieldValue", prices[number]))
            if number == 1:
                values += (("fieldName", "Flag"), ("fieldValue", "yes"))
            return values
        for path, source in (("/seed.oxa", seed("Shop", 30, extra)), ("/neg/seed.oxa", seed("Many", 120))):
            cls.server.write_page(path.lstrip("/"), source)
            answer = cls.server.request("GET", path)
            assert answer.status == 200, answer.body
        # Values a visitor might have written.
        with sqlite3.connect(cls.server.region_database("/")) as database:
            database.execute("UPDATE Shop SET Note = ? WHERE Nr = 5", ('<oxaGet name="secret" defaultValue="ran">',))
            database.execute("UPDATE Shop SET Note = ? WHERE Nr = 6", ("<b>bold</b>",))

    def pages(self, cases):
        run_page_cases(self, self.server, cases)

    def test_criteria_order_and_paging(self):
        post = {"method": "POST", "request_headers": {"Content-Type": "application/x-www-form-urlencoded"},
                "request_body": urllib.parse.urlencode([("g", "c"), ("g", "a")])}
        shop = ("databaseName", "Shop")
        self.pages([
            PageCase("a value", search(shop, ("keyFieldName", "Nr"), ("fieldValue", "7")), body="[S07|]"),
            PageCase("a page variable", '<oxaSet name="n">12</oxaSet>'
                     + search(shop, ("keyFieldName", "Nr"), ("pageVariableName", "n")), body="[S12|]"),
            PageCase("an empty page variable adds nothing", '<oxaSet name="n"></oxaSet>'
                     + search(shop, ("keyFieldName", "Nr"), ("pageVariableName", "n"), ("resultsPerPage", "2")),
                     body="[S01|S02|]"),
            PageCase("a path argument", search(shop, ("keyFieldName", "Group"), ("pathArgumentName", "g"),
                                               ("keyFieldName", "Nr"), ("pathArgumentName", "nr")),
                     path="/path.oxa?g=b&nr=5", body="[S05|]"),
            PageCase("the first post argument", search(shop, ("keyFieldName", "Group"), ("postArgumentName", "g"),
                                                       ("resultsPerPage", "3")), body="[S03|S06|S09|]", **post),
            PageCase("a missing argument compares with ''",
                     search(shop, ("keyFieldName", "Group"), ("postArgumentName", "none")), body="[]"),
            PageCase("reverse order", search(shop, ("orderByField", "Nr"), ("reverseOrder", "Yes"),
                                             ("resultsPerPage", "3")), body="[S30|S29|S28|]"),
            PageCase("a search string wins", search(shop, ("searchString", "Nr > '28'"), ("orderByField", "Nr"),
                                                    ("reverseOrder", "yes")), body="[S29|S30|]"),
            PageCase("the first page", search(shop, ("resultsPerPage", "8"), ("resultVariableName", "r"))
                     + paging(), body="[S01|S02|S03|S04|S05|S06|S07|S08|](30,1,8,0,1,2,4)"),
            PageCase("a middle page", search(shop, ("resultsPerPage", "8"), ("page", "2"),
                                             ("resultVariableName", "r")) + paging(),
                     body="[S09|S10|S11|S12|S13|S14|S15|S16|](30,9,16,1,2,3,4)"),
            PageCase("the last page", search(shop, ("resultsPerPage", "8"), ("page", "4"),
                                             ("resultVariableName", "r")) + paging(),
                     body="[S25|S26|S27|S28|S29|S30|](30,25,30,3,4,0,4)"),
            PageCase("past the last page", search(shop, ("resultsPerPage", "8"), ("page", "9"),
                                                  ("resultVariableName", "r")) + paging(),
                     body="[](30,0,0,8,9,0,4)"),
            PageCase("25 to a page", search(shop, ("resultVariableName", "r")) + paging(),
                     body="[" + "".join(f"S{n:02d}|" for n in range(1, 26)) + "](30,1,25,0,1,2,2)"),
        ])

    def test_placeholders_precision_and_stored_values(self):
        first4 = (("databaseName", "Shop"), ("searchString", "Nr < '5'"), ("orderByField", "Nr"))
        self.pages([
            PageCase("kinds", search(*first4, body="&oxaDBFieldName;:&OXADBFIELDnr;:&oxaDBFieldFlag;:"
                                                   "&oxaDBFieldPrice;|"),
                     body="[S01:1:True:3.5|S02:2:False:2.005|S03:3:False:7|S04:4:False:-0.25|]"),
            PageCase("precision", search(*first4, ("displayPrecision", "price,2"), body="&oxaDBFieldPrice;|"),
                     body="[3.50|2.01|7.00|-0.25|]"),
            PageCase("in an attribute", search(*first4, ("resultsPerPage", "2"),
                                               body='<a href="item.oxa?nr=&oxaDBFieldNr;">&oxaDBFieldName;</a>'),
                     body='[<a href="item.oxa?nr=1">S01</a><a href="item.oxa?nr=2">S02</a>]'),
            PageCase("in a tag of the body, run once per record",
                     search(*first4, ("resultsPerPage", "2"),
                            body='<oxaSet name="last">&oxaDBFieldName;</oxaSet>'
                                 '<oxaGet name="none" defaultValue="&oxaDBFieldNr;">|')
                     + '<oxaGet name="last">', body="[1|2|]S02"),
            PageCase("an unknown field stays", search(*first4, ("resultsPerPage", "1"),
                                                      body="&oxaDBFieldNone;"), body="[&oxaDBFieldNone;]"),
            PageCase("a stored tag never runs, stored markup stays",
                     search(("databaseName", "Shop"), ("searchString", "Nr >= '5' AND Nr <= '6'"),
                            ("orderByField", "Nr"), body="&oxaDBFieldNote;|"),
                     body='[&lt;oxaGet name="secret" defaultValue="ran">|<b>bold</b>|]'),
        ])

    def test_failures_a_missing_database_and_the_switch(self):
        shop = ("databaseName", "Shop")
        self.pages([
            PageCase("no semicolon", search(shop, body="&oxaDBFieldName"), body_contains=[
                "Invalid Format",
                "An OXA database field placeholder was found but was missing its closing semicolon.",
                "Make sure that all database field placeholders are formatted using the"]),
            PageCase("an empty name", search(shop, body="x &oxaDBField;"), body_contains=[
                "An empty fieldname was found in the following text:", "x &amp;oxaDBField;",
                "Check your code for improper field placeholders."]),
            PageCase("a precision of one part", search(shop, ("displayPrecision", "Price")), body_contains=[
                "The &quot;displayPrecision&quot; parameter was formatted incorrectly.",
                "Make sure that the &quot;displayPrecision&quot; parameter is &quot;fieldName,precision&quot;"]),
            PageCase("a negative precision", search(shop, ("displayPrecision", "Price,-2")), body_contains=[
                "The &quot;displayPrecision&quot; parameter was formatted incorrectly."]),
            PageCase("a search the engine refuses", search(shop, ("keyFieldName", "Nr"), ("fieldValue", "x")),
                     body_contains=["The database search failed due to an unexpected error.",
                                    "Check the syntax of your search criteria and try the search again."]),
            PageCase("a missing database", search(("databaseName", "Fresh"), ("resultVariableName", "r"))
                     + '<oxaGet name="r_ResultCount">', body="[]0"),
            PageCase("switched off", search(shop) + "done", path="/off/page.oxa", body="[]done"),
        ])
        self.assertIn("Fresh", {name for (name,) in self.server_tables()})
        # Each failure closed what it opened: the database can go now.
        self.pages([PageCase("delete", modify(("mode", "deleteDatabase"), ("databaseName", "Fresh"),
                                              ("resultVariableName", "R")) + '<oxaGet name="R_DatabaseName">',
                             body="Fresh")])

    def server_tables(self):
        with sqlite3.connect(self.server.region_database("/")) as database:
            return list(database.execute("SELECT name FROM sqlite_master WHERE type='table'"))

    def test_a_negative_limit_saved_through_the_preferences_page(self):
        boxes = [("oxaEditDatabase", "yes"), ("oxaModifyDatabase", "yes"), ("oxaSearchDatabase", "yes")]
        self.server.save_module_preferences(MODULE_FILE, boxes + [("oxaSearchDatabasePref_MaxResults", "-5")],
                                            "/neg/")
        self.assertEqual(self.server.module_preferences(MODULE_FILE, "/neg/"), {"maxResults": "-5"})
        many = ("databaseName", "Many")
        counted = '<oxaGet name="r_LastIndex">,<oxaGet name="r_LastPage">'
        self.pages([
            PageCase("500 asked, 100 given", search(many, ("resultsPerPage", "500"), ("resultVariableName", "r"),
                                                    body="") + counted, path="/neg/a.oxa", body="[]100,2"),
            PageCase("25 without asking", search(many, ("resultVariableName", "r"), body="") + counted,
                     path="/neg/b.oxa", body="[]25,5"),
            PageCase("the second page of 100", search(many, ("resultsPerPage", "500"), ("page", "2"),
                                                      ("resultVariableName", "r"), body="&oxaDBFieldNr;,")
                     + counted, path="/neg/c.oxa",
                     body="[" + "".join(f"{n}," for n in range(101, 121)) + "]120,2"),
        ])
        self.assertNotIn("exit signal", self.server.error_log())


if __name__ == "__main__":
    main()
