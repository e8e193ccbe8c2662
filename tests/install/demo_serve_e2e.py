"""The demo's serve path (what scripts/serve-demo.sh runs once it has built):
"/" and every demo page answer 200 with their source beside their output,
and SIGTERM, SIGINT and SIGHUP each leave no process or folder of it."""

import html
import os
import re
import signal
import subprocess
import sys
import time
import unittest
import urllib.request

BUILD = os.environ["OXA_BUILD_DIR"]
SOURCE = os.environ["OXA_SOURCE_DIR"]
SERVER = os.path.join(SOURCE, "scripts", "oxa_staged_server.py")
DEMO_SOURCES = os.path.join(SOURCE, "demo")
STARTED = re.compile(r"Serving the OXA demo at (http://127\.0\.0\.1:\d+/) ")
FOLDER = re.compile(r"^Temporary folder \(removed at the end\): (/\S+)$")


def processes_naming(text):
    """Pids of the processes whose command line holds text."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                if text.encode() in cmdline.read():
                    found.append(int(entry))
        except OSError:
            pass
    return found


def fetch(url):
    try:
        with urllib.request.urlopen(url, timeout=30) as answer:
            return answer.status, answer.read().decode("utf-8")
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode("utf-8", "replace")


class DemoServer:
    """The serve path started as a child process, with its URL and folder."""

    def __init__(self):
        self.process = subprocess.Popen([sys.executable, SERVER, "serve-demo", BUILD], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        self.lines = []
        self.url = None
        self.folder = None
        deadline = time.monotonic() + 120
        while self.url is None and time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            self.lines.append(line)
            match = STARTED.search(line)
            if match:
                self.url = match.group(1)
        if self.url is None:
            self.process.kill()
            raise AssertionError("the demo did not start:\n" + "".join(self.lines) + self.process.stdout.read())
        while self.folder is None and time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            self.lines.append(line)
            match = FOLDER.search(line)
            if match:
                self.folder = match.group(1)

    def stop(self, number):
        self.process.send_signal(number)
        try:
            output, _ = self.process.communicate(timeout=90)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise
        return self.process.returncode, "".join(self.lines) + output


class DemoServeTest(unittest.TestCase):
    def test_every_page_and_its_source(self):
        server = DemoServer()
        try:
            pages = sorted(name for name in os.listdir(DEMO_SOURCES) if name.endswith(".oxa"))
            self.assertIn("index.oxa", pages)
            home_status, home = fetch(server.url)
            self.assertEqual(home_status, 200, home)
            self.assertIn("<h1>OXA demo</h1>", home)
            for link in ("serveradmin.oxa", "domainadmin.oxa"):
                self.assertIn(f'href="{link}"', home)
            self.assertIn("<code>admin</code>", home)
            self.assertIn("OXA_ADMIN_PASSWORD", home)
            for name in pages:
                with self.subTest(name):
                    if name != "index.oxa" and name != "error.oxa":
                        self.assertIn(f'href="{name}"', home, "the home page links every page")
                    status, text = fetch(server.url + name)
                    self.assertEqual(status, 200, text)
                    with open(os.path.join(DEMO_SOURCES, name), encoding="latin-1") as page:
                        source = page.read()
                    shown = re.search(r'<section class="source">.*?<pre>(.*?)</pre>', text, re.DOTALL)
                    # mistake.oxa is answered by the error page, which shows its own source.
                    expected = source if name != "mistake.oxa" else open(os.path.join(DEMO_SOURCES, "error.oxa")).read()
                    self.assertEqual(html.unescape(shown.group(1)), expected)
                    self.assertNotRegex(shown.group(1), r"<|\{oxa")
            self.assertTrue(server.folder and os.path.isdir(server.folder), server.folder)
        finally:
            server.stop(signal.SIGTERM)

    def test_what_the_tags_did(self):
        server = DemoServer()
        try:
            def output(name):
                status, text = fetch(server.url + name)
                self.assertEqual(status, 200)
                return text.split('<section class="output">', 1)[1]
            cases = [
                ("verbatim.oxa", ["<oxaAbort> tag", "The page goes on"], []),
                ("stop.oxa", ["which is carried out.", "(nothing between the colon and"],
                 ["disappears with it", "<oxaStop>"]),
                ("abort.oxa", ["This is the last paragraph"], ["never sent", "</body>"]),
                ("debug.oxa", ["Begin OXA Debug Information", "A sentence kept as written."], ["<oxaDebug"]),
                ("fileio.oxa", ["This text lives in fileio-notes.txt", "this file is 1", "exists: False",
                                "is a folder: True", '"fileio-notes.txt"', "[]"], ["<oxaGetFileInfo", "<oxaListFolder"]),
                ("database.oxa", ["Tables: DemoGuests", "Name.varchar.40.,Visits.integer.0.", "0 guests"],
                 ["<oxaModifyDatabase", "<oxaSearchDatabase"]),
                ("images.oxa", ['<img name="OXALogoBar" src="ImageServer.oxamodule?name=OXALogoBar" border="0" alt="OXA">',
                                "<td>yes</td>", "errorNoteIcon, greenyDigit0", " times.",
                                '<img src="ImageServer.oxamodule?name=greenyDigit'], ["<oxaCounter", "<oxaImageServer"]),
                ("advanced.oxa", ["says 6 x 7 = 42.", "Hello, visitor!", "1, 2, 3, 4, 5",
                                  '<a href="fileserver.oxamodule?uri='], ["<oxaPHP", "<?php", "<oxaEncryptURL"]),
                ("mistake.oxa", ["Invalid Format", "has a prohibited closing tag",
                                 "&lt;oxaGetErrorParameter name=&quot;type&quot;&gt;"], ["never reaches the"]),
            ]
            for name, present, absent in cases:
                with self.subTest(name):
                    text = output(name)
                    for piece in present:
                        self.assertIn(piece, text)
                    for piece in absent:
                        self.assertNotIn(piece, text)
            # The encrypted link is served by the essentials module's action.
            link = re.search(r'<a href="(fileserver\.oxamodule\?uri=[^"]+)"', output("advanced.oxa")).group(1)
            status, text = fetch(server.url + link)
            self.assertEqual(status, 200)
            self.assertIn("This text lives in fileio-notes.txt", text)
            status, text = fetch(server.url + "no-such-page.oxa")
            self.assertEqual(status, 404)
            self.assertIn("could not be found", text)
        finally:
            server.stop(signal.SIGTERM)

    def test_signals_leave_nothing_behind(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(number).name):
                server = DemoServer()
                self.assertTrue(server.folder, "".join(server.lines))
                with open(os.path.join(server.folder, "apache", "run", "httpd.pid")) as note:
                    apache = int(note.read())
                self.assertIn(apache, processes_naming(server.folder))
                status, output = server.stop(number)
                self.assertEqual(status, 0, output)
                self.assertEqual(processes_naming(server.folder), [], output)
                self.assertFalse(os.path.exists(server.folder), output)
                with self.assertRaises(OSError):
                    urllib.request.urlopen(server.url, timeout=5)


if __name__ == "__main__":
    unittest.main(verbosity=2)
