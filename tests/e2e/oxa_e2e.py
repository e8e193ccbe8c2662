"""End-to-end harness: a private Apache with mod_oxa on 127.0.0.1.

Every test run gets its own temporary folder holding the Apache server root,
the document root and the system's installation folder (reached through
OXA_DEFAULT_ROOT, so nothing under /etc/oxa is touched), a free port, and an
Apache that is always stopped again. Python 3 standard library only.

    with OXAServer(pages={"a.oxa": "<p>hi</p>"}) as server:
        answer = server.request("GET", "/a.oxa")
        assert answer.status == 200

Paths come from the environment that CTest sets (see oxa_add_e2e_test):
OXA_E2E_APACHE (the apache2 program), OXA_E2E_APACHE_MODULES (Apache's own
modules), OXA_E2E_MOD_OXA (the front end), OXA_E2E_TAG_MODULES (tag modules
to install, ":"-separated), OXA_E2E_PRELOAD (libraries to preload into Apache,
for sanitizer builds).

With OXA_E2E_PRELOAD set (the sanitizer build), every process of the server
writes its AddressSanitizer and LeakSanitizer reports into the folder
"sanitizer" of the temporary folder, and UndefinedBehaviorSanitizer its
reports to standard error (the error log, or the start-up output; it takes no
log path beside AddressSanitizer); leaving the with block fails when a report
was written.
"""

import base64
import grp
import http.client
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.parse

FILES_MATCH = (
    '<FilesMatch "\\.oxa$">\n    SetHandler oxa-script\n</FilesMatch>\n'
    '<FilesMatch "(?i)\\.oxamodule$">\n    SetHandler oxa-script\n</FilesMatch>\n'
    '<FilesMatch "(?i)^oxa(server|domain)admin\\.[^.]*$">\n    SetHandler oxa-script\n</FilesMatch>\n'
)

# A keep-alive stand-in: notes its pid in "keepalive-started" and "TERM" in
# "keepalive-terminated", both beside it, and waits for SIGTERM.
KEEP_ALIVE_STAND_IN = """#!/bin/sh
dir=$(dirname "$0")
echo $$ >> "$dir/keepalive-started"
trap 'echo TERM >> "$dir/keepalive-terminated"; exit 0' TERM
while :; do sleep 1 & wait $!; done
"""

SANITIZER_FOLDER = "sanitizer"
# LeakSanitizer at the exit of Apache's processes: what Apache and APR keep
# until exit is theirs, not ours (see the file).
LEAK_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "apache-lsan.supp")
UNDEFINED_BEHAVIOUR_REPORT = re.compile(r"^.*: runtime error: .*$", re.MULTILINE)

START_TIMEOUT = 30.0
STOP_TIMEOUT = 30.0


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for(condition, timeout, step=0.05):
    """True once condition() is true; False after timeout seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


def pid_alive(pid):
    """True while the process runs. A zombie counts as gone: Apache's parent
    detaches, and the process that inherits it may reap it seconds later."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rpartition(")")[2].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def page_code(code):
    """An administration page code as the pages write it in their URLs:
    base 36, upper-case digits."""
    number = int.from_bytes(code.encode(), "big")
    digits = ""
    while number:
        number, digit = divmod(number, 36)
        digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[digit] + digits
    return digits


def basic_credentials(user, password):
    return "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()


class Answer:
    """One HTTP response: status, headers (name, value) in order, body bytes."""

    def __init__(self, status, reason, headers, body):
        self.status = status
        self.reason = reason
        self.headers = headers
        self.body = body

    def header(self, name):
        """The first value of the header (any letter case), or None."""
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def header_values(self, name):
        return [value for key, value in self.headers if key.lower() == name.lower()]

    @property
    def text(self):
        return self.body.decode("latin-1")

    def __repr__(self):
        return f"Answer({self.status} {self.reason}, {self.headers}, {self.body[:200]!r})"


class OXAServer:
    """A private Apache (prefork) with mod_oxa.

    pages: {relative path: text or bytes} written below the document root.
    modules: tag module files to install (default: OXA_E2E_TAG_MODULES).
    keep_alive: install the keep-alive stand-in.
    extra_config: text added to the server configuration (before the
    handler lines); "{folder}" in it stands for the temporary folder. root_path: the "OXARoot" directive (relative to the
    temporary folder), when given.
    servers: the number of prefork children (fixed).
    preferences: text of an "OXA-Preferences" file to install first.
    files: {path relative to the temporary folder: text} written first.
    default_root: OXA_DEFAULT_ROOT relative to the temporary folder (the
    default: "oxa/runtime", installed with modules, keep-alive stand-in and
    preferences; another root gets nothing installed).
    lua: load mod_lua (for hooks written in extra_config).
    environment: {name: value} added to Apache's environment.
    """

    def __init__(self, pages=None, modules=None, keep_alive=True, extra_config="", root_path=None,
                 servers=2, preferences=None, lua=False, files=None, default_root=None, environment=None):
        self.pages = pages or {}
        env_modules = os.environ.get("OXA_E2E_TAG_MODULES", "")
        self.modules = modules if modules is not None else [m for m in env_modules.split(":") if m]
        self.keep_alive = keep_alive
        self.extra_config = extra_config
        self.root_path = root_path
        self.servers = servers
        self.preferences = preferences
        self.lua = lua
        self.files = files or {}
        self.default_root_relative = default_root
        self.extra_environment = environment or {}
        self.apache = os.environ.get("OXA_E2E_APACHE", "/usr/sbin/apache2")
        self.apache_modules = os.environ.get("OXA_E2E_APACHE_MODULES", "/usr/lib/apache2/modules")
        self.mod_oxa = os.environ["OXA_E2E_MOD_OXA"]
        self.port = None
        self.folder = None
        self.start_output = ""
        self.pid = None

    # Layout ----------------------------------------------------------------
    @property
    def server_root(self):
        return os.path.join(self.folder, "apache")

    @property
    def document_root(self):
        return os.path.join(self.folder, "htdocs")

    @property
    def installation_folder(self):
        return os.path.join(self.folder, "oxa")

    @property
    def default_root(self):
        if self.default_root_relative:
            return os.path.join(self.folder, self.default_root_relative)
        return os.path.join(self.installation_folder, "runtime")

    def path(self, relative):
        """A path inside the temporary folder."""
        return os.path.join(self.folder, relative)

    @property
    def support_folder(self):
        return os.path.join(self.installation_folder, "OXA-Files")

    @property
    def modules_folder(self):
        return os.path.join(self.support_folder, "Modules")

    @property
    def logs_folder(self):
        return os.path.join(self.support_folder, "oxa-logs")

    @property
    def error_log_path(self):
        return os.path.join(self.server_root, "logs", "error.log")

    @property
    def config_path(self):
        return os.path.join(self.server_root, "conf", "httpd.conf")

    def error_log(self):
        try:
            with open(self.error_log_path, encoding="latin-1") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def start_messages(self):
        """What the server printed while starting: its start-up output, and
        its standard error once that became the error log (modules create
        their configuration after Apache's first, dry-run pass)."""
        return self.start_output + self.error_log()

    def oxa_log(self):
        """Every line of the core's main log files."""
        text = ""
        if os.path.isdir(self.logs_folder):
            for name in sorted(os.listdir(self.logs_folder)):
                if name.startswith("OXA") and "Tag Use" not in name:
                    with open(os.path.join(self.logs_folder, name), encoding="latin-1") as log:
                        text += log.read()
        return text

    def keep_alive_file(self, name):
        try:
            with open(os.path.join(self.support_folder, "keepalive-" + name)) as note:
                return note.read()
        except FileNotFoundError:
            return ""

    def write_page(self, relative, content):
        path = os.path.join(self.document_root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as page:
            page.write(content.encode("latin-1") if isinstance(content, str) else content)
        os.chmod(path, 0o644)
        return path

    # Life cycle ------------------------------------------------------------
    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="oxa-e2e-")
        try:
            self._prepare()
            self.start()
        except BaseException:
            self.stop()
            shutil.rmtree(self.folder, ignore_errors=True)
            raise
        return self

    def __exit__(self, *exception):
        reports = ""
        try:
            self.stop()
            reports = self.sanitizer_reports()
        finally:
            if os.environ.get("OXA_E2E_KEEP"):
                print("kept", self.folder)
            else:
                shutil.rmtree(self.folder, ignore_errors=True)
        if reports and exception[0] is None:
            raise AssertionError("sanitizer reports from the server:\n" + reports)
        if reports:
            print(reports)
        return False

    def sanitizer_reports(self):
        """Every sanitizer report that the server's processes wrote."""
        folder = os.path.join(self.folder, SANITIZER_FOLDER)
        if not os.path.isdir(folder):
            return ""
        reports = "".join(line + "\n" for line in UNDEFINED_BEHAVIOUR_REPORT.findall(self.start_messages()))
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), encoding="latin-1") as report:
                reports += f"--- {name}\n" + report.read()
        return reports

    def _server_account(self):
        if os.geteuid() != 0:
            return None
        for user in ("www-data", "nobody"):
            try:
                entry = pwd.getpwnam(user)
            except KeyError:
                continue
            return user, grp.getgrgid(entry.pw_gid).gr_name
        return None

    def _prepare(self):
        os.chmod(self.folder, 0o755)
        if os.environ.get("OXA_E2E_PRELOAD"):
            # The children write their reports as the server's user.
            os.makedirs(os.path.join(self.folder, SANITIZER_FOLDER))
            os.chmod(os.path.join(self.folder, SANITIZER_FOLDER), 0o1777)
        for sub in ("conf", "logs", "run"):
            os.makedirs(os.path.join(self.server_root, sub))
        os.makedirs(self.document_root)
        os.chmod(self.document_root, 0o755)
        for relative, content in self.pages.items():
            self.write_page(relative, content)
        for relative, content in self.files.items():
            target = self.path(relative)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "w") as file:
                file.write(content)
        self.port = free_port()
        self.write_config()
        if self.default_root_relative:
            return
        os.makedirs(self.modules_folder)
        for module in self.modules:
            shutil.copy(module, self.modules_folder)
        if self.keep_alive:
            stand_in = os.path.join(self.support_folder, "tickwarden")
            with open(stand_in, "w") as program:
                program.write(KEEP_ALIVE_STAND_IN)
            os.chmod(stand_in, 0o755)
        if self.preferences is not None:
            with open(os.path.join(self.support_folder, "OXA-Preferences"), "w") as prefs:
                prefs.write(self.preferences)

    def write_config(self):
        account = self._server_account()
        load = lambda name, file: f"LoadModule {name} {self.apache_modules}/{file}\n"
        text = (
            f'ServerRoot "{self.server_root}"\n'
            f'DefaultRuntimeDir "{self.server_root}/run"\n'
            f'PidFile "{self.server_root}/run/httpd.pid"\n'
            f'Mutex file:{self.server_root}/run default\n'
            # Before the modules: what they log while being configured passes this level.
            f'ErrorLog "{self.error_log_path}"\n'
            "LogLevel info\n"
            + load("mpm_prefork_module", "mod_mpm_prefork.so")
            + load("authz_core_module", "mod_authz_core.so")
            + load("mime_module", "mod_mime.so")
            + (load("lua_module", "mod_lua.so") if self.lua else "")
            + f"LoadModule oxa_module {self.mod_oxa}\n"
            f"Listen 127.0.0.1:{self.port}\n"
            "ServerName 127.0.0.1\n"
            + (f"User {account[0]}\nGroup {account[1]}\n" if account else "")
            + f'DocumentRoot "{self.document_root}"\n'
            f'<Directory "{self.document_root}">\n    Require all granted\n</Directory>\n'
            "TypesConfig /etc/mime.types\n"
            f"StartServers {self.servers}\nMinSpareServers {self.servers}\n"
            f"MaxSpareServers {self.servers}\nMaxRequestWorkers {self.servers}\n"
            "KeepAlive On\nKeepAliveTimeout 30\nMaxKeepAliveRequests 0\nTimeout 30\n"
            + (f'OXARoot "{self.path(self.root_path)}"\n' if self.root_path else "")
            + self.extra_config.replace("{folder}", self.folder)
            + FILES_MATCH
        )
        with open(self.config_path, "w") as config:
            config.write(text)

    def environment(self):
        env = {
            "PATH": "/usr/sbin:/usr/bin:/sbin:/bin",
            "TZ": "UTC",
            "LANG": "C",
            "OXA_DEFAULT_ROOT": self.default_root,
        }
        preload = os.environ.get("OXA_E2E_PRELOAD")
        if preload:
            env["LD_PRELOAD"] = preload
            reports = os.path.join(self.folder, SANITIZER_FOLDER)
            env["ASAN_OPTIONS"] = f"log_path={reports}/asan:detect_leaks=1"
            env["LSAN_OPTIONS"] = f"suppressions={LEAK_SUPPRESSIONS}:print_suppressions=0:fast_unwind_on_malloc=0"
            env["UBSAN_OPTIONS"] = "print_stacktrace=1"
        env.update(self.extra_environment)
        return env

    def start(self):
        started = subprocess.run([self.apache, "-f", self.config_path, "-k", "start"], env=self.environment(),
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=START_TIMEOUT)
        self.start_output = started.stdout.decode("latin-1")
        pid_file = os.path.join(self.server_root, "run", "httpd.pid")
        if started.returncode != 0 or not wait_for(lambda: os.path.exists(pid_file) and self._accepts(), START_TIMEOUT):
            raise RuntimeError(f"Apache did not start ({started.returncode}):\n{self.start_output}\n{self.error_log()}"
                               + self.sanitizer_reports())
        with open(pid_file) as pid:
            self.pid = int(pid.read().strip())

    def _accepts(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def stop(self):
        """Stops Apache (gracelessly after STOP_TIMEOUT); safe to call twice."""
        if self.folder is None or not os.path.exists(self.config_path):
            return
        pid_file = os.path.join(self.server_root, "run", "httpd.pid")
        pid = self.pid
        if pid is None and os.path.exists(pid_file):
            with open(pid_file) as note:
                pid = int(note.read().strip() or 0) or None
        if pid is None or not pid_alive(pid):
            self.pid = None
            return
        subprocess.run([self.apache, "-f", self.config_path, "-k", "stop"], env=self.environment(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=STOP_TIMEOUT)
        if not wait_for(lambda: not pid_alive(pid), STOP_TIMEOUT):
            os.kill(pid, signal.SIGKILL)
        self.pid = None

    # Requests --------------------------------------------------------------
    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def connection(self):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)

    def request(self, method, path, body=None, headers=None, connection=None):
        """One request; a fresh connection unless one is given."""
        own = connection is None
        conn = self.connection() if own else connection
        try:
            conn.request(method, path, body=body, headers=headers or {})
            response = conn.getresponse()
            data = response.read()
            return Answer(response.status, response.reason, response.getheaders(), data)
        finally:
            if own:
                conn.close()

    def post_form(self, path, fields, headers=None, connection=None):
        """A POST of the fields, in order, URL-encoded as a browser sends a form."""
        headers = dict(headers or {})
        headers["Content-Type"] = "application/x-www-form-urlencoded"
        return self.request("POST", path, body=urllib.parse.urlencode(fields), headers=headers,
                            connection=connection)

    def raw_request(self, data):
        """Sends the bytes as they are; the whole answer, read to the close."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=30) as sock:
            sock.sendall(data)
            chunks = []
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                chunks.append(chunk)
        return b"".join(chunks)


class PageCase:
    """A table row: a page source and the exact answer it must give. The page
    is written at file (below the document root), else at the request path."""

    def __init__(self, name, source, status=200, body=None, headers=None, body_contains=None, path=None,
                 method="GET", request_headers=None, request_body=None, file=None):
        self.name = name
        self.file = file
        self.source = source
        self.status = status
        self.body = body
        self.headers = headers or {}
        self.body_contains = body_contains or []
        self.path = path
        self.method = method
        self.request_headers = request_headers or {}
        self.request_body = request_body


def run_page_cases(test, server, cases):
    """Writes each case's page, requests it and checks status, headers, body."""
    for number, case in enumerate(cases):
        with test.subTest(case.name):
            path = case.path or f"/case{number}.oxa"
            if case.source is not None:
                server.write_page(case.file or path.split("?")[0].lstrip("/"), case.source)
            answer = server.request(case.method, path, body=case.request_body, headers=case.request_headers)
            test.assertEqual(answer.status, case.status, answer)
            for name, value in case.headers.items():
                test.assertEqual(answer.header(name), value, f"{name}: {answer}")
            if case.body is not None:
                expected = case.body.encode("latin-1") if isinstance(case.body, str) else case.body
                test.assertEqual(answer.body, expected)
            for piece in case.body_contains:
                test.assertIn(piece.encode("latin-1") if isinstance(piece, str) else piece, answer.body)


def main():
    unittest.main(verbosity=2)


def serve(argv):
    """oxa_e2e.py serve SITE_FOLDER MOD_OXA [TAG_MODULE...] [--port N] [--once]

    Serves the site folder (its files copied into a fresh document root)
    through a private Apache with the given front end until interrupted;
    --once fetches the first page and stops (a smoke check)."""
    import argparse
    parser = argparse.ArgumentParser(prog="oxa_e2e.py serve")
    parser.add_argument("site")
    parser.add_argument("mod_oxa")
    parser.add_argument("modules", nargs="*")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--once", action="store_true")
    options = parser.parse_args(argv)
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    pages = {}
    for folder, _, names in os.walk(options.site):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as page:
                pages[os.path.relpath(path, options.site)] = page.read()
    server = OXAServer(pages=pages, modules=[os.path.abspath(m) for m in options.modules], servers=4)
    if options.port:
        server_port = options.port
        original = server.write_config

        def fixed_port():
            server.port = server_port
            original()
        server.write_config = fixed_port
    with server:
        url = f"http://127.0.0.1:{server.port}/"
        print(f"Serving {options.site} through Apache at {url}  (Ctrl-C stops it)", flush=True)
        if options.once:
            answer = server.request("GET", "/index.oxa")
            print(answer.status, answer.text[:200])
            return 0 if answer.status == 200 else 1
        try:
            signal.pause()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    import sys
    if len(sys.argv) > 1 and sys.argv[1] == "serve":
        sys.exit(serve(sys.argv[2:]))
    print(__doc__)
