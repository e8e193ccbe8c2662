"""The PHP wrapper installed at "<installation folder>/php/bin/php":
`php -u UID [-c INI] FILE` runs Debian's /usr/bin/php on FILE, each
argument reaching PHP as one word."""

import os
import shutil
import subprocess
import tempfile
import unittest

WRAPPER = os.path.join(os.environ["OXA_SOURCE_DIR"], "packaging", "php-wrapper")


@unittest.skipUnless(os.access("/usr/bin/php", os.X_OK), "php-cli is not installed")
class PHPWrapperTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="oxa-php-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w") as file:
            file.write(text)
        return path

    def run_wrapper(self, *arguments):
        return subprocess.run([WRAPPER, *arguments], cwd=self.folder, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=60)

    def test_runs_the_file(self):
        # Names that a shell would take apart or run.
        for name in ("plain.php", "with blanks.php", "$(touch injected).php", "-leading.php", "quote'\";.php"):
            with self.subTest(name):
                script = self.write(name, "<?php echo 'ran ', basename(__FILE__);")
                result = self.run_wrapper("-u", str(os.getuid()), script)
                self.assertEqual((result.returncode, result.stdout), (0, "ran " + name), result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "injected")))

    def test_ini_file(self):
        script = self.write("ini.php", "<?php echo ini_get('precision');")
        ini = self.write("my settings; $(touch injected).ini", "precision=7\n")
        result = self.run_wrapper("-u", "33", "-c", ini, script)
        self.assertEqual((result.returncode, result.stdout), (0, "7"), result.stderr)
        self.assertNotEqual(self.run_wrapper("-u", "33", script).stdout, "7")
        self.assertFalse(os.path.exists(os.path.join(self.folder, "injected")))

    def test_exit_status_of_the_script(self):
        script = self.write("fails.php", "<?php exit(3);")
        self.assertEqual(self.run_wrapper("-u", "0", script).returncode, 3)

    def test_usage_errors(self):
        script = self.write("never.php", "<?php echo 'ran';")
        cases = {
            "no user id": [script],
            "user id not a number": ["-u", "www-data", script],
            "empty user id": ["-u", "", script],
            "no file": ["-u", "0"],
            "two files": ["-u", "0", script, script],
            "unknown option": ["-u", "0", "-d", "x=1", script],
        }
        for name, arguments in cases.items():
            with self.subTest(name):
                result = self.run_wrapper(*arguments)
                self.assertEqual((result.returncode, result.stdout), (2, ""))
                self.assertIn("usage: php -u UID [-c INI] FILE", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
