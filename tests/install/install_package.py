"""The Debian package made by `cpack -G DEB`: its control fields, maintainer
scripts, configuration files and file list (paths, modes, owners); its
lintian errors, when lintian is there, fail the test."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ["OXA_BUILD_DIR"]
MODULE_DIR = os.environ["OXA_INSTALL_APACHE_MODULE_DIR"]
CONF_DIR = os.environ["OXA_INSTALL_APACHE_CONF_DIR"]
SUPPORT = os.environ["OXA_INSTALL_SUPPORT_DIR"]
TAG_MODULE_DIR = os.environ["OXA_INSTALL_TAG_MODULE_DIR"]
LIB_DIR = os.environ["OXA_INSTALL_LIB_DIR"]
UNIT_DIR = os.environ["OXA_INSTALL_SYSTEMD_UNIT_DIR"]
DEFAULT_ROOT = os.environ["OXA_INSTALL_DEFAULT_ROOT"]
DRIVER = os.environ["OXA_SQLITE_ODBC_DRIVER"]
NAME = os.environ["OXA_PACKAGE_NAME"]
VERSION = os.environ["OXA_PACKAGE_VERSION"]
TAG_MODULES = [name for name in os.environ.get("OXA_INSTALLED_TAG_MODULES", "").split(":") if name]
INSTALLATION = os.path.dirname(DEFAULT_ROOT)


LIFECYCLE = r"""
set -e
for d in etc usr var; do
    mkdir -p {folder}/overlay/$d-up {folder}/overlay/$d-work
    mount -t overlay overlay -o lowerdir=/$d,upperdir={folder}/overlay/$d-up,workdir={folder}/overlay/$d-work /$d \
        || {{ echo "overlay not available"; exit 0; }}
done
printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
chmod 755 /usr/sbin/policy-rc.d
present() {{ if [ -e "$1" ]; then echo present; else echo absent; fi; }}
enabled() {{ if a2query -q -m oxa; then echo enabled; else echo disabled; fi; }}

dpkg -i {package}
echo "@installed.mpm=$(a2query -M)"
echo "@installed.oxa=$(enabled)"
echo "@installed.support=$(stat -c '%U:%G %a' {support})"
echo "@installed.logs=$(stat -c '%U:%G %a' {support}/oxa-logs)"
if apache2ctl -t; then echo "@installed.configtest=ok"; fi
echo "prefs" > {support}/OXA-Preferences
mkdir -p {support}/DB
echo "data" > {support}/DB/site.db
echo "log" > {support}/oxa-logs/OXA.log

dpkg -r {name}
echo "@removed.oxa=$(enabled)"
echo "@removed.module=$(present {module})"
echo "@removed.modules-folder=$(present {support}/Modules)"
echo "@removed.conffile=$(present {conf}/oxa.load)"
echo "@removed.preferences=$(present {support}/OXA-Preferences)"
echo "@removed.database=$(present {support}/DB/site.db)"

dpkg -P {name}
echo "@purged.conffile=$(present {conf}/oxa.load)"
echo "@purged.logs=$(present {support}/oxa-logs)"
echo "@purged.preferences=$(present {support}/OXA-Preferences)"
echo "@purged.database=$(present {support}/DB/site.db)"
"""


def run(*command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True).stdout


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="oxa-package-")
        run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.folder)
        packages = [name for name in os.listdir(cls.folder) if name.endswith(".deb")]
        assert len(packages) == 1, packages
        cls.package = os.path.join(cls.folder, packages[0])
        cls.control = os.path.join(cls.folder, "control")
        run("dpkg-deb", "--control", cls.package, cls.control)
        # "drwxr-xr-x root/root 0 2024-01-01 00:00 ./etc/oxa/" -> {"/etc/oxa": ("drwxr-xr-x", "root/root", target)}
        cls.files = {}
        for line in run("dpkg-deb", "--contents", cls.package).splitlines():
            fields = line.split(None, 5)
            path, _, target = fields[5].partition(" -> ")
            cls.files[path[1:].rstrip("/") or "/"] = (fields[0], fields[1], target or None)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def field(self, name):
        return run("dpkg-deb", "--field", self.package, name).strip()

    def control_file(self, name):
        with open(os.path.join(self.control, name)) as file:
            return file.read()

    def test_file_name_and_fields(self):
        architecture = run("dpkg", "--print-architecture").strip()
        self.assertEqual(os.path.basename(self.package), f"{NAME}_{VERSION}_{architecture}.deb")
        self.assertEqual(self.field("Package"), NAME)
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Architecture"), architecture)
        self.assertEqual(self.field("Section"), "httpd")
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        self.assertTrue(self.field("Description").strip())
        depends = [entry.strip() for entry in self.field("Depends").split(",")]
        for expected in (r"apache2-api-\d{8}", r"apache2-bin \(>= 2\.4\.16\)", r"libsqliteodbc", r"libiodbc2\b",
                         r"libc6 \(>= [\d.]+\)", r"libstdc\+\+6\b"):
            with self.subTest(expected):
                self.assertTrue(any(re.match(expected, entry) for entry in depends), depends)
        self.assertIn("apache2", [entry.strip() for entry in self.field("Recommends").split(",")])

    def test_files(self):
        expected = {
            f"{MODULE_DIR}/mod_oxa.so": ("-rw-r--r--", None),
            f"{CONF_DIR}/oxa.load": ("-rw-r--r--", None),
            f"{CONF_DIR}/oxa.conf": ("-rw-r--r--", None),
            f"{INSTALLATION}/php/bin/php": ("-rwxr-xr-x", None),
            f"{SUPPORT}/Modules": ("drwxr-xr-x", None),
            f"{SUPPORT}/oxa-logs": ("drwxr-xr-x", None),
            f"{SUPPORT}/Modules/libsqlite3odbc.dylib": ("lrwxrwxrwx", DRIVER),
            f"{LIB_DIR}/tickwarden": ("-rwxr-xr-x", None),
            f"{SUPPORT}/tickwarden": ("lrwxrwxrwx", f"{LIB_DIR}/tickwarden"),
            f"{UNIT_DIR}/apache2.service.d/oxa-tickwarden.conf": ("-rw-r--r--", None),
            f"/usr/share/doc/{NAME}/copyright": ("-rw-r--r--", None),
            f"/usr/share/doc/{NAME}/changelog.gz": ("-rw-r--r--", None),
        }
        for module in TAG_MODULES:
            expected[f"{TAG_MODULE_DIR}/{module}.so"] = ("-rw-r--r--", None)
            expected[f"{SUPPORT}/Modules/{module}.so"] = ("lrwxrwxrwx", f"{TAG_MODULE_DIR}/{module}.so")
        # The image-server module's images, read from beside the module.
        if "oxamodule-image" in TAG_MODULES:
            data = "image-server-module-data"
            expected[f"{TAG_MODULE_DIR}/{data}"] = ("-rw-r--r--", None)
            expected[f"{SUPPORT}/Modules/{data}"] = ("lrwxrwxrwx", f"{TAG_MODULE_DIR}/{data}")
        for path, (mode, target) in expected.items():
            with self.subTest(path):
                self.assertIn(path, self.files)
                self.assertEqual((self.files[path][0], self.files[path][2]), (mode, target))
        # Only what is listed above and the folders that hold it.
        folders = {os.path.dirname(path) for path in expected}
        while "/" not in folders:
            folders |= {os.path.dirname(folder) for folder in folders}
        self.assertEqual(sorted(set(self.files) - set(expected) - folders), [])

    def test_owners_and_modes(self):
        for path, (mode, owner, _) in self.files.items():
            with self.subTest(path):
                self.assertEqual(owner, "root/root")
                if not mode.startswith("l"):
                    self.assertEqual(mode[8], "-", "writable by others")
        # The site's preferences are never the package's.
        self.assertNotIn(f"{SUPPORT}/OXA-Preferences", self.files)

    def test_configuration_files(self):
        self.assertEqual(self.control_file("conffiles").split(),
                         [f"{CONF_DIR}/oxa.load", f"{CONF_DIR}/oxa.conf", f"{INSTALLATION}/php/bin/php"])

    def test_maintainer_scripts(self):
        postinst = self.control_file("postinst")
        self.assertIn("apache2_invoke enmod oxa", postinst)
        self.assertIn("apache2_switch_mpm prefork", postinst)
        self.assertIn(f'support="{SUPPORT}"', postinst)
        self.assertIn("hand_over \"$support\" root:www-data 1770", postinst)
        # systemd reads the drop-in for apache2.service in and out.
        self.assertIn("systemctl --system daemon-reload", postinst)
        self.assertIn("apache2_invoke dismod oxa", self.control_file("prerm"))
        postrm = self.control_file("postrm")
        self.assertIn("apache2_invoke dismod oxa", postrm)
        self.assertIn("systemctl --system daemon-reload", postrm)
        # Removing or purging never deletes the site's data.
        self.assertNotRegex(postrm, r'rm -rf? "\$support"[^/]')
        for script in ("postinst", "prerm", "postrm"):
            with self.subTest(script):
                self.assertEqual(os.stat(os.path.join(self.control, script)).st_mode & 0o777, 0o755)
                run("sh", "-n", os.path.join(self.control, script))

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare"), "needs root and unshare")
    def test_install_remove_purge(self):
        # dpkg itself, on this machine's /etc, /usr and /var seen through
        # overlays in a private mount namespace: nothing reaches the real
        # folders. A policy-rc.d there keeps Apache from being (re)started.
        script = LIFECYCLE.format(folder=self.folder, package=self.package, name=NAME, support=SUPPORT,
                                  conf=CONF_DIR, module=f"{MODULE_DIR}/mod_oxa.so")
        result = subprocess.run(["unshare", "--mount", "sh", "-c", script], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=300)
        if "overlay not available" in result.stdout:
            self.skipTest(result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout)
        states = dict(line.split("=", 1) for line in result.stdout.splitlines() if line.startswith("@"))
        expected = {
            # Installed: enabled on the prefork MPM, "OXA-Files" handed to the server's group.
            "@installed.mpm": "prefork",
            "@installed.oxa": "enabled",
            "@installed.support": "root:www-data 1770",
            "@installed.logs": "www-data:www-data 750",
            "@installed.configtest": "ok",
            # Removed: disabled, the program gone, the configuration files and the site's data kept.
            "@removed.oxa": "disabled",
            "@removed.module": "absent",
            "@removed.modules-folder": "absent",
            "@removed.conffile": "present",
            "@removed.preferences": "present",
            "@removed.database": "present",
            # Purged: the configuration files and the logs gone, the site's data still there.
            "@purged.conffile": "absent",
            "@purged.logs": "absent",
            "@purged.preferences": "present",
            "@purged.database": "present",
        }
        self.assertEqual({key: states.get(key) for key in expected}, expected, result.stdout)

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_lintian_finds_no_error(self):
        # lintian leaves a cache folder in the temporary folder: give it one of ours.
        with tempfile.TemporaryDirectory() as scratch:
            result = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", self.package],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                    env=dict(os.environ, TMPDIR=scratch))
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
