"""Dynamic lists and pop-up menus, the list tag, rotation and data validation
through a real Apache on 127.0.0.1: items from query and form arguments and
from a field of the region's SQLite file (the site-variables table that
oxaSet fills), lists kept in page and site variables, a folder of the region
holding hidden and visible files, and validation's display and redirect."""

import os
import sqlite3
from urllib.parse import quote

from oxa_e2e import PageCase, ServerTestCase, main, run_page_cases

VARIABLES = "__OXADB__Variables__"


class EssentialsLists(ServerTestCase):

    def body(self, path, **options):
        answer = self.server.request("GET", path, **options)
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def test_dynamic_lists_and_popups(self):
        # Site variables made through the engine are the database source.
        self.server.write_page("fill.oxa", '<oxaSet name="a" scope="site">pear</oxaSet>'
                                           '<oxaSet name="b" scope="site">Apple</oxaSet>'
                                           '<oxaSet name="c" scope="site">apple</oxaSet>done')
        self.assertEqual(self.body("/fill.oxa"), "done")
        with sqlite3.connect(self.server.region_database()) as database:
            self.assertEqual(sorted(database.execute(f"SELECT Value FROM {VARIABLES}").fetchall()),
                             [("Apple",), ("apple",), ("pear",)])
        field = f'source="databaseField" databaseName="{VARIABLES}"'
        hostile = quote("<oxaSet name=\"x\">")
        run_page_cases(self, self.server, [
            PageCase("string source", '<oxaDynamicList source="string" string="b,A,a,c">', body="A,b,c"),
            PageCase("numerical", '<oxaDynamicList source="string" string="10,9,x,9.0" order="numerical">',
                     body="9,10"),
            PageCase("query and form arguments in one list",
                     '<oxaDynamicList source="pathArguments" source="postArguments" ListDelimiter="|">',
                     path=f"/args.oxa?q=Blue&r={hostile}", method="POST",
                     request_headers={"Content-Type": "application/x-www-form-urlencoded"},
                     request_body=b"p=red&s=blue", body='&lt;oxaSet name="x">|Blue|red'),
            PageCase("database field", f'<oxaDynamicList {field} fieldName="Value" ListDelimiter=", ">',
                     body="Apple, pear"),
            PageCase("unknown field", f'<oxaDynamicList {field} fieldName="value">after',
                     body_contains=[f'The "value" value is an unknown field in the {VARIABLES} database.']),
            PageCase("pop-up with its selection",
                     '<oxaDynamicPopup name="c" source="string" string="Red,Blue" stringDelimiter="," '
                     'selectedItem="Red" selectedValue="r">',
                     body='<select name="c">\r\n<option value="Blue">Blue</option>\r\n'
                          '<option selected value="r">Red</option>\r\n</select>'),
            PageCase("pop-up from the query, encoded", '<oxaDynamicPopup name="c" source="pathArguments">',
                     path="/popup.oxa?v=%22%3E", body='<select name="c">\r\n<option value="&quot;&gt;">'
                                                      '&quot;&gt;</option>\r\n</select>'),
        ])
        unknown = self.server.request("GET", "/case4.oxa")
        self.assertNotIn(b"after", unknown.body)

    def test_the_list_tag(self):
        run_page_cases(self, self.server, [
            PageCase("page list", '<oxaList name="l" mode="fromString" string="b;a" delimiter=";">'
                     '<oxaList name="l" mode="push" value="c">[<oxaList name="l" mode="getLength">|'
                     '<oxaList name="l" mode="get" index="2">|<oxaList name="l" mode="toString" order="reverse">|'
                     '<oxaList name="l" mode="search" value="c">|<oxaList name="l" mode="pop">|'
                     '<oxaList name="l" mode="toRow">]', body="[3|a|c,a,b|3|c|<tr><td>b</td><td>a</td></tr>]"),
            PageCase("site list, first page", '<oxaList name="s" scope="site" mode="push" '
                     'value={oxaPathArgument name="v"}>done', path="/push.oxa?v=x%2Cy", body="done"),
            PageCase("site list, second page", '[<oxaList name="s" scope="site" mode="toString" delimiter="|">]',
                     body="[x,y]"),
            PageCase("bad mode", '<oxaList name="s" mode="sort">after',
                     body_contains=["The value &quot;sort&quot; is an invalid mode value."]),
        ])
        with sqlite3.connect(self.server.region_database()) as database:
            self.assertEqual(database.execute(f"SELECT Value FROM {VARIABLES} WHERE Name='s'").fetchall(),
                             [("x%2Cy,",)])

    def test_rotation(self):
        folder = os.path.join(self.server.document_root, "banners")
        os.makedirs(folder, exist_ok=True)
        for name in ["one.png", "two.png", ".hidden.png"]:
            with open(os.path.join(folder, name), "w") as image:
                image.write("x")
        self.server.write_page("items.oxa", '[<oxaRotate item=" a " itemList="b; c" delimiter=";">]')
        self.server.write_page("folder.oxa", '<oxaRotate source="folder" folderLocation="/banners/">')
        items = {self.body("/items.oxa") for _ in range(60)}
        self.assertEqual(items, {"[ a ]", "[b]", "[c]"})
        entries = {self.body("/folder.oxa") for _ in range(60)}
        self.assertEqual(entries, {"/banners/one.png", "/banners/two.png"})
        self.server.write_page("outside.oxa", '<oxaRotate source="folder" folderLocation="/../../..">after')
        self.assertNotIn(b"after", self.server.request("GET", "/outside.oxa").body)

    def test_validation(self):
        validate = '[<oxaValidateData data={oxaPostArgument name="v"} {}>]'
        cases = [
            ("integer", "0042", 'type="integer" upperBound="100"', "[0042]"),
            ("integer out of bounds", "4294967296", 'type="integer" upperBound="4294967295"', "[invalid data]"),
            ("real", "12.500", 'type="real"', "[12.500]"),
            ("leap day", "02-29-2000", 'type="date"', "[02-29-2000]"),
            ("no leap day", "02-29-1900", 'type="date"', "[invalid data]"),
            ("day first", "31/12/2005", 'type="date" dateFormat="dd-mm-yyyy"', "[31/12/2005]"),
            ("url", "http://www.example.test/", 'format="url"', "[http://www.example.test/]"),
            ("e-mail", "me@example", 'format="emailAddress"', "[invalid data]"),
            # A megabyte checked in one pass, not once per offset (hours).
            ("a long e-mail", "a" * 1048576 + "@", 'format="emailAddress"', "[invalid data]"),
            ("a long valid e-mail", "a" * 1048576 + "@example.test", 'format="emailAddress"',
             "[" + "a" * 1048576 + "@example.test]"),
            ("expression", "abcd", 'format="regularExpression" regularExpression="abc"', "[invalid data]"),
            ("shown inert", "<oxaStop>", "", "[&lt;oxaStop>]"),
        ]
        rows = []
        for number, (name, value, parameters, body) in enumerate(cases):
            rows.append(PageCase(name, validate.replace("{}", parameters), path=f"/valid{number}.oxa",
                                 method="POST", request_headers={"Content-Type": "application/x-www-form-urlencoded"},
                                 request_body=("v=" + quote(value)).encode(), body=body))
        rows.append(PageCase("failure page", '<oxaValidateData data="x" type="integer" failureURL="/again.html">'
                             'after', status=302, headers={"Location": "/again.html"}))
        run_page_cases(self, self.server, rows)

    def test_the_demo_section(self):
        demo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "demo", "essentials.oxa")
        with open(demo, encoding="latin-1") as source:
            self.server.write_page("demo/essentials.oxa", source.read())
        page = self.body("/demo/essentials.oxa?name=Ada")
        self.assertIn("sorted: Ada, green, red</p>", page)
        self.assertIn('<option selected value="green">green</option>', page)
        self.assertIn("A list of 3 steps, last first: serve / bake / mix</p>", page)
        self.assertIn("Is the name one plain word? Ada</p>", page)
        self.assertIn("invalid data", self.body("/demo/essentials.oxa?name=Ada+Lovelace"))


if __name__ == "__main__":
    main()
