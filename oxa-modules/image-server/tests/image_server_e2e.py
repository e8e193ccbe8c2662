"""The image-server module and the page counter through a real Apache on
127.0.0.1: the action's exact headers and bytes from the document root and
from a folder below it, the tag's three modes, the administration frame's
images; counters across requests and client addresses, twenty visits at
once, and the counters' administration page worked through its forms."""

import http.client
import os
import re
import sqlite3
import threading

from oxa_e2e import SERVER_ADMINISTRATION, PageCase, ServerTestCase, main, run_page_cases

DATA_FILE = "image-server-module-data"


def built_images(modules):
    """The images of the data file installed with the module: {name: bytes}."""
    data_file = next(m for m in modules if os.path.basename(m) == DATA_FILE)
    with open(data_file, "rb") as data:
        text = data.read().decode("latin-1")
    return {name: bytes.fromhex(re.sub(r"\s", "", digits))
            for name, digits in re.findall(r'<IMAGE name="([^"]*)">(.*?)</IMAGE>', text, re.S)}


class ImageServerAndCounter(ServerTestCase):
    server_options = {"servers": 4, "pages": {"art/keep.txt": "a folder below the root"}}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.images = built_images(cls.server.modules)

    def counter_rows(self):
        with sqlite3.connect(self.server.region_database()) as database:
            return dict(database.execute("SELECT Name, Value FROM __OXADB__Counters__"))

    def visit(self, page, source_address=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=30,
                                                source_address=(source_address, 0) if source_address else None)
        try:
            connection.request("GET", page)
            answer = connection.getresponse()
            self.assertEqual(200, answer.status)
            return answer.read().decode()
        finally:
            connection.close()

    def test_the_action_serves_the_images(self):
        expected = self.images["odometerDigit7"]
        for path in ("/ImageServer.oxamodule?name=odometerDigit7", "/art/imageserver.OXAMODULE?name=ODOMETERDIGIT7"):
            answer = self.server.request("GET", path)
            self.assertEqual(200, answer.status, path)
            self.assertEqual("image/gif", answer.header("Content-Type"), path)
            self.assertEqual(str(len(expected)), answer.header("Content-Length"), path)
            self.assertEqual("1.0", answer.header("MIME-Version"), path)
            self.assertTrue(answer.header("Last-Modified").endswith(" GMT"), answer.header("Last-Modified"))
            self.assertEqual(expected, answer.body, path)
        # An unknown name sends no image.
        answer = self.server.request("GET", "/ImageServer.oxamodule?name=noSuchImage")
        self.assertNotEqual("image/gif", answer.header("Content-Type"))
        self.assertNotIn(b"GIF89a", answer.body)

    def test_the_tag(self):
        names = sorted(self.images)
        run_page_cases(self, self.server, [
            PageCase("serve", '<oxaImageServer name="My Logo" alt="Logo" border="">',
                     body='<img name="My Logo" src="ImageServer.oxamodule?name=My%20Logo" alt="Logo">'),
            PageCase("values from the request stay in their attributes",
                     '<oxaImageServer name={oxaPathArgument name="n"} alt={oxaPathArgument name="a"}>',
                     path="/attributes.oxa?n=x%22%20onerror%3D%22alert(1)&a=%3C/p%3E%3Cscript%3E",
                     body_contains=['<img name="x&quot; onerror=&quot;alert(1)" src="ImageServer.oxamodule?name=x%22',
                                    ' alt="&lt;/p&gt;&lt;script&gt;">']),
            PageCase("has an image", '<oxaImageServer mode="HASIMAGE" name="adminsettings">', body="yes"),
            PageCase("has no image", '<oxaImageServer mode="hasImage" name="nothing">', body="no"),
            PageCase("the list", '<oxaImageServer mode="getImageList" delimiter=",">', body=",".join(names)),
            PageCase("another mode", '<oxaImageServer mode="list">',
                     body_contains=["The specified mode is invalid."]),
        ])

    def test_the_administration_frame_shows_its_images(self):
        page = self.server.admin_page()
        sources = re.findall(r'<img name="([^"]+)" src="([^"]+)"', page)
        self.assertIn("OXALogoBar", [name for name, _ in sources], page)
        for name, source in sources:
            # Relative to the administration script's folder, the root.
            answer = self.server.request("GET", os.path.dirname(SERVER_ADMINISTRATION).rstrip("/") + "/" + source)
            self.assertEqual("image/gif", answer.header("Content-Type"), source)
            self.assertEqual(self.images[name], answer.body, source)

    def test_counters_count_across_requests_and_addresses(self):
        self.server.write_page("counted.oxa", '<oxaCounter name="visits" ignoreClientIPAddress="no">')
        self.server.write_page("plain.oxa", '<oxaCounter name="plain" length="4">')
        self.server.write_page("graphic.oxa", '<oxaCounter name="plain" type="graphic" increment="no">')
        self.assertEqual("1", self.visit("/counted.oxa", "127.0.0.1"))
        self.assertEqual("1", self.visit("/counted.oxa", "127.0.0.1"))
        self.assertEqual("2", self.visit("/counted.oxa", "127.0.0.2"))
        self.assertEqual("3", self.visit("/counted.oxa", "127.0.0.1"))
        self.assertEqual("0001", self.visit("/plain.oxa"))
        self.assertEqual("0002", self.visit("/plain.oxa", "127.0.0.2"))
        graphic = self.visit("/graphic.oxa")
        self.assertEqual('<img src="ImageServer.oxamodule?name=odometerDigit2">', graphic)
        digit = self.server.request("GET", "/ImageServer.oxamodule?name=odometerDigit2")
        self.assertEqual(self.images["odometerDigit2"], digit.body)

        # Twenty visits at once, spread over the children: twenty counts.
        self.server.write_page("busy.oxa", '<oxaCounter name="busy">')
        results = []
        threads = [threading.Thread(target=lambda: results.append(self.visit("/busy.oxa"))) for _ in range(20)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(sorted(str(n) for n in range(1, 21)), sorted(results))
        self.assertEqual(20, self.counter_rows()["busy"])

    def test_the_administration_page(self):
        self.server.write_page("counters/admin.oxa", '<oxaCounter mode="admin" displayLimit="25">')
        post = lambda *fields: self.server.post_form("/counters/admin.oxa", list(fields)).text
        action = "OXACounter2_AdminAction"
        name = "OXACounter2_CounterName"
        value = "OXACounter2_CounterValue"
        hidden = "OXACounter2_HiddenAction"
        page = post((action, "Add"), (name, "admin-a"), (value, "5"))
        self.assertIn('>admin-a<input type="hidden" name="OXACounter2_CounterName" value="admin-a">', page)
        post((action, "Set"), (name, "admin-a"), (value, "42"))
        self.assertEqual(42, self.counter_rows()["admin-a"])
        question = post((action, "Reset"), (name, "admin-a"), ("OXACounter2_ListNumber", "1"))
        self.assertIn("Are you sure you want to reset the admin-a counter?", question)
        self.assertEqual(42, self.counter_rows()["admin-a"])
        post((action, "Yes"), (name, "admin-a"), (hidden, "Reset"))
        self.assertEqual(0, self.counter_rows()["admin-a"])
        self.assertIn("Are you sure you want to delete the admin-a counter?",
                      post((action, "Delete"), (name, "admin-a")))
        post((action, "Yes"), (name, "admin-a"), (hidden, "Delete"))
        self.assertNotIn("admin-a", self.counter_rows())

        # Paging over more than 25 counters, by the page buttons' own forms.
        for index in range(30):
            post((action, "Add"), (name, f"page-{index:02d}"), (value, str(index)))
        total = len(self.counter_rows())
        first = post()
        self.assertEqual(25, first.count('value="Delete"'))
        self.assertIn('value="&gt;&gt;"', first)
        self.assertNotIn('value="&lt;&lt;"', first)
        second = post((action, ">>"), ("OXACounter2_ListNumber", "2"))
        self.assertEqual(total - 25, second.count('value="Delete"'))
        self.assertIn('value="&lt;&lt;"', second)
        self.assertNotIn('value="&gt;&gt;"', second)


if __name__ == "__main__":
    main()
