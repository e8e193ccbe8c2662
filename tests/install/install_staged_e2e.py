"""The installed tree, staged with DESTDIR: its layout and modes as
installed, and a private Apache that loads the installed oxa.load and
oxa.conf from it, serving a page through DirectoryIndex and the
administration login."""

import base64
import os
import shutil
import stat
import tempfile
import unittest
import urllib.parse

from oxa_staged_server import StagedServer, stage_install

BUILD = os.environ["OXA_BUILD_DIR"]
MODULE_DIR = os.environ["OXA_INSTALL_APACHE_MODULE_DIR"]
CONF_DIR = os.environ["OXA_INSTALL_APACHE_CONF_DIR"]
SUPPORT = os.environ["OXA_INSTALL_SUPPORT_DIR"]
TAG_MODULE_DIR = os.environ["OXA_INSTALL_TAG_MODULE_DIR"]
LIB_DIR = os.environ["OXA_INSTALL_LIB_DIR"]
UNIT_DIR = os.environ["OXA_INSTALL_SYSTEMD_UNIT_DIR"]
DEFAULT_ROOT = os.environ["OXA_INSTALL_DEFAULT_ROOT"]
DRIVER = os.environ["OXA_SQLITE_ODBC_DRIVER"]
TAG_MODULES = [name for name in os.environ.get("OXA_INSTALLED_TAG_MODULES", "").split(":") if name]
INSTALLATION = os.path.dirname(DEFAULT_ROOT)
ADMIN_PASSWORD = "staged-install-password"


def credentials(user, password):
    return "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()


def world_writable(root):
    """Every item below root (links aside) that others may write."""
    found = []
    for folder, dirs, names in os.walk(root):
        for name in dirs + names:
            path = os.path.join(folder, name)
            status = os.lstat(path)
            if not stat.S_ISLNK(status.st_mode) and status.st_mode & stat.S_IWOTH:
                found.append(f"{path} {oct(status.st_mode)}")
    return found


class InstalledTreeTest(unittest.TestCase):
    """The tree exactly as `cmake --install` leaves it, whatever the umask."""

    @classmethod
    def setUpClass(cls):
        cls.stage = tempfile.mkdtemp(prefix="oxa-install-")
        old_umask = os.umask(0)
        try:
            stage_install(BUILD, cls.stage)
        finally:
            os.umask(old_umask)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.stage, ignore_errors=True)

    def staged(self, path):
        return self.stage + path

    def test_files_and_modes(self):
        files = {
            f"{MODULE_DIR}/mod_oxa.so": 0o644,
            f"{CONF_DIR}/oxa.load": 0o644,
            f"{CONF_DIR}/oxa.conf": 0o644,
            f"{INSTALLATION}/php/bin/php": 0o755,
            f"{LIB_DIR}/tickwarden": 0o755,
            f"{UNIT_DIR}/apache2.service.d/oxa-tickwarden.conf": 0o644,
        }
        for module in TAG_MODULES:
            files[f"{TAG_MODULE_DIR}/{module}.so"] = 0o644
        if "oxamodule-image" in TAG_MODULES:
            files[f"{TAG_MODULE_DIR}/image-server-module-data"] = 0o644
        for path, expected in files.items():
            with self.subTest(path):
                self.assertTrue(os.path.isfile(self.staged(path)), path)
                self.assertEqual(oct(stat.S_IMODE(os.lstat(self.staged(path)).st_mode)), oct(expected))
        for folder in (f"{SUPPORT}/Modules", f"{SUPPORT}/oxa-logs", INSTALLATION):
            with self.subTest(folder):
                self.assertTrue(os.path.isdir(self.staged(folder)), folder)
                self.assertEqual(oct(stat.S_IMODE(os.lstat(self.staged(folder)).st_mode)), oct(0o755))

    def test_links_in_the_modules_folder(self):
        modules = self.staged(f"{SUPPORT}/Modules")
        expected = {"libsqlite3odbc.dylib": DRIVER}
        for module in TAG_MODULES:
            expected[f"{module}.so"] = f"{TAG_MODULE_DIR}/{module}.so"
        # The image-server module's images, read from beside the module.
        if "oxamodule-image" in TAG_MODULES:
            expected["image-server-module-data"] = f"{TAG_MODULE_DIR}/image-server-module-data"
        self.assertEqual({name: os.readlink(os.path.join(modules, name)) for name in os.listdir(modules)},
                         expected)

    def test_keep_alive_program_and_its_drop_in(self):
        self.assertEqual(os.readlink(self.staged(f"{SUPPORT}/tickwarden")), f"{LIB_DIR}/tickwarden")
        with open(self.staged(f"{UNIT_DIR}/apache2.service.d/oxa-tickwarden.conf")) as drop_in:
            settings = [line.strip() for line in drop_in if line.strip() and not line.startswith("#")]
        self.assertEqual(settings, ["[Service]", "NotifyAccess=all", "Restart=on-abnormal"])

    def test_configuration(self):
        with open(self.staged(f"{CONF_DIR}/oxa.load")) as load:
            self.assertEqual(load.read(), f"# Depends: mpm_prefork\nLoadModule oxa_module {MODULE_DIR}/mod_oxa.so\n")
        with open(self.staged(f"{CONF_DIR}/oxa.conf")) as conf:
            text = conf.read()
        for line in ('<FilesMatch "\\.oxa$">', '<FilesMatch "(?i)\\.oxamodule$">',
                     '<FilesMatch "(?i)^oxa(server|domain)admin\\.[^.]*$">', "SetHandler oxa-script",
                     "DirectoryIndex index.oxa", f"OXARoot {DEFAULT_ROOT}",
                     '<DirectoryMatch "/oxaEmailClient Data/">', "Require all denied"):
            self.assertIn(line, text)
        self.assertNotRegex(text, r"(?m)^\s*AddHandler")

    def test_nothing_writable_by_others_and_no_preferences(self):
        self.assertEqual(world_writable(self.stage), [])
        # The site's preferences are the server's to make, never the install's.
        self.assertFalse(os.path.lexists(self.staged(f"{SUPPORT}/OXA-Preferences")))


class StagedServerTest(unittest.TestCase):
    """Apache with the staged oxa.load and oxa.conf Included."""

    @classmethod
    def setUpClass(cls):
        cls.server = StagedServer(BUILD, servers=2, environment={"OXA_ADMIN_PASSWORD": ADMIN_PASSWORD})
        cls.server.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def write_page(self, name, text):
        path = os.path.join(self.server.document_root, name)
        with open(path, "w") as page:
            page.write(text)
        os.chmod(path, 0o644)

    def test_started_from_the_staged_root(self):
        log = self.server.error_log()
        self.assertIn("OXA Started", log)
        self.assertNotIn("OXA Config Directory Not Found", log)
        self.assertTrue(os.path.isdir(os.path.join(self.server.support_folder, "oxa-logs")))

    def test_pages(self):
        self.write_page("index.oxa", "<p>served <oxaDoNotProcess><b>as written</b></oxaDoNotProcess></p>")
        self.write_page("photo.oxa.txt", "<oxaAbort>kept")
        # Web mail users' mailboxes are never served.
        os.makedirs(os.path.join(self.server.document_root, "mail", "oxaEmailClient Data", "ada"), mode=0o755)
        self.write_page("mail/oxaEmailClient Data/ada/Inbox.mbx", "someone's mail")
        self.assertEqual(self.server.request("GET", "/mail/oxaEmailClient%20Data/ada/Inbox.mbx")[0], 403)
        cases = [("/", b"<p>served <b>as written</b></p>"),
                 ("/index.oxa", b"<p>served <b>as written</b></p>"),
                 # Only names ending in ".oxa" reach the module.
                 ("/photo.oxa.txt", b"<oxaAbort>kept")]
        for path, body in cases:
            with self.subTest(path):
                self.assertEqual(self.server.request("GET", path)[::2], (200, body))

    def test_administration_login(self):
        cases = [
            ("no credentials", {}, 401),
            ("wrong password", {"Authorization": credentials("admin", "wrong")}, 401),
            ("wrong user", {"Authorization": credentials("root", ADMIN_PASSWORD)}, 401),
            ("administrator", {"Authorization": credentials("admin", ADMIN_PASSWORD)}, 200),
        ]
        for name, headers, expected in cases:
            with self.subTest(name):
                status, answer_headers, body = self.server.request("GET", "/serveradmin.oxa", headers)
                self.assertEqual(status, expected, body[:300])
                if expected == 401:
                    self.assertIn(("WWW-Authenticate", 'Basic realm="/serveradmin.oxa"'), answer_headers)

    def test_nothing_writable_by_others_while_serving(self):
        self.assertEqual(world_writable(self.server.stage), [])

    def test_the_preferences_file_is_the_servers_alone(self):
        # Written at start-up: it holds the administration password.
        # Written by the first save, which stores the administrator's pair.
        fields = urllib.parse.urlencode([("OXAAdmin_DmnMgmt_Function", "Save"), ("OXAAdmin_AdminUsername", "admin"),
                                         ("OXAAdmin_AdminPassword1", ADMIN_PASSWORD),
                                         ("OXAAdmin_AdminPassword2", ADMIN_PASSWORD)])
        number = int.from_bytes(b"MGSP", "big")
        code = ""
        while number:
            number, digit = divmod(number, 36)
            code = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[digit] + code
        status, _, body = self.server.request(
            "POST", f"/serveradmin.oxa?page={code}", body=fields,
            headers={"Authorization": credentials("admin", ADMIN_PASSWORD),
                     "Content-Type": "application/x-www-form-urlencoded"})
        self.assertIn(b"The security preferences have been saved.", body, status)
        path = os.path.join(self.server.support_folder, "OXA-Preferences")
        self.assertEqual(oct(os.stat(path).st_mode & 0o777), "0o600", path)
        self.assertEqual(world_writable(self.server.stage), [])


class DefaultPasswordTest(unittest.TestCase):
    def test_built_in_default_while_no_password_is_set(self):
        with StagedServer(BUILD, servers=1) as server:
            for password, expected in (("KVQ", 200), (ADMIN_PASSWORD, 401)):
                with self.subTest(password):
                    status = server.request("GET", "/serveradmin.oxa", {"Authorization": credentials("admin", password)})[0]
                    self.assertEqual(status, expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
