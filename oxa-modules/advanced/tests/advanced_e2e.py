"""PHP in pages and encrypted file links through a real Apache on 127.0.0.1:
oxaPHP with Debian's PHP behind the wrapper the harness installs like the
install step, its region ini file set through the administration pages, its
time limit; oxaEncryptURL links served by the "fileServer" action, and the
links it refuses."""

import os
import subprocess
import time
import unittest

from oxa_e2e import OXAServer, PageCase, main, region_preferences, run_page_cases

MODULE = "oxamodule-advanced.so"
TIME_LIMIT = 2
KEY = "E2eFileServer16k"


def server_user_id():
    """The user the children run as: the temporary scripts are theirs."""
    if os.geteuid() != 0:
        return os.geteuid()
    import pwd
    for user in ("www-data", "nobody"):
        try:
            return pwd.getpwnam(user).pw_uid
        except KeyError:
            continue
    return 0


def scripts_left():
    uid = server_user_id()
    return sorted(name for name in os.listdir("/tmp")
                  if name.startswith("TMPFILEPHP") and os.stat(os.path.join("/tmp", name)).st_uid == uid)


@unittest.skipUnless(os.access("/usr/bin/php", os.X_OK), "php-cli is not installed")
class PHPPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = OXAServer(servers=2, environment={"OXA_PHP_TIME_LIMIT": str(TIME_LIMIT),
                                                       "OXA_MAX_PROGRAM_OUTPUT_MB": "1", "E2E_SETTING": "seen"},
                               pages={"it's a \"dir\"/beside.txt": "beside\n"}).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def setUp(self):
        self.before = set(scripts_left())

    def tearDown(self):
        # Unit tests running beside this one make and remove scripts of their
        # own in /tmp for a moment; one this server left stays.
        deadline = time.monotonic() + 3
        while True:
            left = set(scripts_left()) - self.before
            if not left or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertEqual(set(), left, "a temporary script was left")

    def test_pages(self):
        run_page_cases(self, self.server, [
            PageCase("output", '[<oxaPHP><?php echo "sum=" . (2 + 3); ?></oxaPHP>]', body="[sum=5]"),
            PageCase("system tags in the output stay text",
                     "<oxaPHP><?php echo '<oxaSet name=\"v\">x</oxaSet>[<oxaGet name=\"v\">]'; ?></oxaPHP>",
                     body='<oxaSet name="v">x</oxaSet>[<oxaGet name="v">]'),
            PageCase("and run with oxaafter",
                     "<oxaPHP oxaafter=\"true\"><?php echo '<oxaSet name=\"v\">x</oxaSet>[<oxaGet name=\"v\">]'; ?>"
                     "</oxaPHP>", body="[x]"),
            PageCase("a page variable reaches the script with oxabefore",
                     '<oxaSet name="v">hello</oxaSet><oxaPHP oxabefore="true">'
                     "<?php echo strtoupper('<oxaGet name=\"v\">'); ?></oxaPHP>", body="HELLO"),
            PageCase("the page's folder, blanks and quotes in its name",
                     "<oxaPHP><?php echo basename(getcwd()), '|', trim(file_get_contents('beside.txt')); ?>"
                     "</oxaPHP>", file="it's a \"dir\"/page.oxa", path="/it%27s%20a%20%22dir%22/page.oxa",
                     body="it's a \"dir\"|beside"),
            PageCase("a fatal error gives the error page", "<oxaPHP><?php no_such_function(); ?></oxaPHP>after",
                     body_contains=["The PHP processor ended with exit status 255."]),
        ])

    def test_output_past_the_bound_stops_the_script(self):
        run_page_cases(self, self.server, [
            PageCase("within the bound", "<oxaPHP><?php echo str_repeat('y', 1000000); ?></oxaPHP>",
                     body="y" * 1000000),
            PageCase("past it", "<oxaPHP><?php while (true) echo str_repeat('x', 65536); ?></oxaPHP>after",
                     body_contains=["The PHP processor wrote more output than allowed and was stopped."]),
        ])
        self.assertNotIn(b"after", self.server.request("GET", "/case1.oxa").body)

    def test_the_servers_own_settings_stay_out_of_the_scripts_environment(self):
        run_page_cases(self, self.server, [PageCase(
            "environment", "<oxaPHP><?php var_export([getenv('OXA_PHP_TIME_LIMIT'), getenv('E2E_SETTING')]); ?>"
            "</oxaPHP>", body="array (\n  0 => false,\n  1 => 'seen',\n)")])

    def test_region_ini_file(self):
        ini = os.path.join(self.server.folder, "php ini", "precision.ini")
        os.makedirs(os.path.dirname(ini))
        os.chmod(os.path.dirname(ini), 0o755)
        with open(ini, "w") as file:
            file.write("precision=3\n")
        os.chmod(ini, 0o644)
        page = "<oxaPHP><?php echo ini_get('precision'); ?></oxaPHP>"
        boxes = [("oxaPHP", "yes"), ("oxaPHPbeforeon", "yes")]
        self.server.save_module_preferences(MODULE, boxes + [("oxaPHPPref_PHPINI", ini)])
        self.assertEqual({"PHPINI": ini}, self.server.module_preferences(MODULE))
        run_page_cases(self, self.server, [PageCase("the region's ini file", page, body="3")])

        # Shell syntax is just part of one file name: nothing is created.
        marks = [os.path.join(self.server.folder, f"injected{n}") for n in range(3)]
        hostile = f"/nonexistent.ini; touch {marks[0]}; $(touch {marks[1]}) `touch {marks[2]}`"
        self.server.save_module_preferences(MODULE, boxes + [("oxaPHPPref_PHPINI", hostile)])
        self.assertEqual({"PHPINI": hostile}, self.server.module_preferences(MODULE))
        self.server.write_page("hostile.oxa", page)
        answer = self.server.request("GET", "/hostile.oxa")
        self.assertEqual(200, answer.status)
        for mark in marks:
            self.assertFalse(os.path.exists(mark), mark)

    def test_a_script_that_never_ends_is_stopped(self):
        self.server.write_page("forever.oxa", "<oxaPHP><?php while (true) {} ?></oxaPHP>after")
        started = time.monotonic()
        answer = self.server.request("GET", "/forever.oxa")
        took = time.monotonic() - started
        self.assertIn(f"did not finish within {TIME_LIMIT} seconds and was stopped".encode(), answer.body)
        self.assertNotIn(b"after", answer.body)
        self.assertLess(took, TIME_LIMIT + 10)
        processes = subprocess.run(["ps", "-eo", "args"], stdout=subprocess.PIPE, text=True, check=True).stdout
        self.assertFalse([line for line in processes.splitlines()
                          if line.startswith("/usr/bin/php") and "TMPFILEPHP" in line])
        self.server.write_page("next.oxa", "<oxaPHP><?php echo 'next'; ?></oxaPHP>")
        self.assertEqual(b"next", self.server.request("GET", "/next.oxa").body)


class EncryptedLinks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = OXAServer(servers=2, environment={"OXA_ENCRYPT_URL_KEY": KEY},
                               preferences=region_preferences({"/": {}})).__enter__()
        cls.big = bytes((n * 31 + 7) % 256 for n in range(3 * 1024 * 1024 + 777))
        path = os.path.join(cls.server.document_root, "files", "big.bin")
        os.makedirs(os.path.dirname(path))
        with open(path, "wb") as file:
            file.write(cls.big)
        os.chmod(os.path.dirname(path), 0o755)
        os.chmod(path, 0o644)
        # A document root that holds the installation folder.
        assert os.path.exists(os.path.join(cls.server.support_folder, "OXA-Preferences"))
        os.symlink(cls.server.installation_folder, os.path.join(cls.server.document_root, "installed"))
        # A link in the site to a folder outside it, whose file anyone may read.
        outside = cls.server.path("outside")
        os.makedirs(outside)
        with open(os.path.join(outside, "passwd"), "wb") as file:
            file.write(b"root:x:0:0:outside the site\n")
        os.chmod(outside, 0o755)
        os.chmod(os.path.join(outside, "passwd"), 0o644)
        os.symlink(outside, os.path.join(cls.server.document_root, "etc"))

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def link(self, parameters, server=None):
        server = server or self.server
        name = f"link{abs(hash(parameters))}.oxa"
        server.write_page(name, f"<oxaEncryptURL {parameters}>")
        answer = server.request("GET", "/" + name)
        self.assertEqual(200, answer.status, answer)
        return answer.text

    def test_a_link_serves_its_file(self):
        link = self.link('url="/files/big.bin" mimeType="application/x-test"')
        self.assertTrue(link.startswith("/fileserver.oxamodule?uri="), link)
        answer = self.server.request("GET", link)
        self.assertEqual(200, answer.status)
        self.assertEqual("application/x-test", answer.header("Content-Type"))
        self.assertEqual(str(len(self.big)), answer.header("Content-Length"))
        self.assertTrue(answer.body == self.big, "the file arrives byte for byte")

    def test_refused_links_send_nothing(self):
        other = OXAServer(servers=1, environment={"OXA_ENCRYPT_URL_KEY": "Another16Chars42"})
        with other:
            foreign = self.link('url="/files/big.bin"', server=other)
        cases = {
            "expired": self.link('url="/files/big.bin" expiration="2451544.5"'),
            "made under another key": foreign,
            "the plain url form": "/fileserver.oxamodule?url=L2ZpbGVzL2JpZy5iaW4=",
            "above the document root": self.link('url="/../files/big.bin"'),
            "the preferences file": self.link('url="/installed/OXA-Files/OXA-Preferences"'),
            "through a link out of the site": self.link('url="/etc/passwd"'),
        }
        for name, link in cases.items():
            with self.subTest(name):
                answer = self.server.request("GET", link)
                self.assertNotEqual(str(len(self.big)), answer.header("Content-Length"))
                self.assertNotIn(self.big[:64], answer.body)
                self.assertNotIn(b"<preferences", answer.body)
                self.assertNotIn(b"domains", answer.body)
                self.assertNotIn(b"outside the site", answer.body)
        self.assertIn("/installed/OXA-Files/OXA-Preferences\" belongs to the installation and is not served.",
                      self.server.oxa_log())
        self.assertIn("/etc/passwd\" leads out of the region's folder and is not served.", self.server.oxa_log())


if __name__ == "__main__":
    main()
