"""End-to-end harness: a private Apache with mod_oxa on 127.0.0.1.

Every test run gets its own temporary folder holding the Apache server root,
the document root and the system's installation folder (reached through
OXA_DEFAULT_ROOT, so nothing under /etc/oxa is touched), a free port, and an
Apache that is always stopped again. Python 3 standard library only.

    with OXAServer(pages={"a.oxa": "<p>hi</p>"}) as server:
        answer = server.request("GET", "/a.oxa")
        assert answer.status == 200

A module's test is mostly a page table (PageCase rows run by
run_page_cases) on a server shared by a test class (ServerTestCase), and a
few calls of the helpers below: the administration
pages (OXAServer.admin, admin_page, set_administrator, server_setting), the
region pages and a module's own preferences page (region_list,
module_fields, region_module, save_module_preferences, and
module_preferences from the preferences file), a region's data
folder and SQLite file (region_folder, region_database), multipart posts
(post_multipart), the child that serves a connection (child_pid), more
listeners and name-based virtual hosts (listeners=, VirtualHost), and a
scripted TCP peer for what the server sends out (ScriptedServer). Every
server has the SQLite ODBC driver linked into its Modules folder and the PHP
wrapper at "<installation folder>/php/bin/php", as the install step does.

Paths come from the environment that CTest sets (see oxa_add_e2e_test):
OXA_E2E_APACHE (the apache2 program), OXA_E2E_APACHE_MODULES (Apache's own
modules), OXA_E2E_MOD_OXA (the front end), OXA_E2E_TAG_MODULES (tag modules
to install, ":"-separated), OXA_E2E_PRELOAD (libraries to preload into Apache,
for sanitizer builds). Set by hand: OXA_E2E_KEEP keeps each temporary folder;
OXA_E2E_LOGS=<folder> copies each server's error log and core logs there
(one folder per server, with the test script's name) before the temporary
folder goes, so that a whole run's log lines can be reviewed.

With OXA_E2E_PRELOAD set (the sanitizer build), every process of the server
writes its AddressSanitizer and LeakSanitizer reports into the folder
"sanitizer" of the temporary folder, and UndefinedBehaviorSanitizer its
reports to standard error (the error log, or the start-up output; it takes no
log path beside AddressSanitizer); leaving the with block fails when a report
was written.
"""

import base64
import email
import glob
import grp
import html
import http.client
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import zlib

FILES_MATCH = (
    '<FilesMatch "\\.oxa$">\n    SetHandler oxa-script\n</FilesMatch>\n'
    '<FilesMatch "(?i)\\.oxamodule$">\n    SetHandler oxa-script\n</FilesMatch>\n'
    '<FilesMatch "(?i)^oxa(server|domain)admin\\.[^.]*$">\n    SetHandler oxa-script\n</FilesMatch>\n'
)

# The web mail users' mailboxes ("oxaEmailClient Data" beside a client page)
# are the module's to read: Apache serves nothing below such a folder.
WEB_MAIL_DATA_DENIED = (
    '<DirectoryMatch "/oxaEmailClient Data/">\n    Require all denied\n</DirectoryMatch>\n'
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

# The administration pages, their built-in administrator and default domain.
SERVER_ADMINISTRATION = "/serveradmin.oxa"
DOMAIN_ADMINISTRATION = "/domainadmin.oxa"
ADMINISTRATOR = ("admin", "KVQ")
DEFAULT_DOMAIN = "Default Domain"

# The install step links the system's SQLite ODBC driver into the Modules
# folder under this name (no ".so", so the module scan passes it over).
SQLITE_ODBC_DRIVER = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"
SQLITE_DRIVER_LINK = "libsqlite3odbc.dylib"
# The PHP wrapper the install step puts at "<installation folder>/php/bin/php".
PHP_WRAPPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "php-wrapper")
# A region's own SQLite file, in the "DB" folder of its data folder.
REGION_DATABASE = os.path.join("DB", "oxa_sqlite3.db")
DATA_FOLDER_NAME_LENGTH = 20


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


def region_preferences(regions, server_items=()):
    """A preferences file: modules on, the default domain for every host,
    and its regions in order. regions: {path: {module file: {name: value}}},
    each module's items as its private preferences; server_items: lines
    ("name=\"value\"") at the top of the file."""
    lines = ["<OXA2>"] + [f"\t{item}" for item in server_items]
    lines += ["\t<modules>", '\t\tdisableAllModules="no"', "\t</modules>", "\t<domains>",
              '\t\t<domain name="Default Domain">', '\t\t\tvalidDomains="*"', "\t\t\t<regions>"]
    for path, modules in regions.items():
        lines.append(f'\t\t\t\t<region path="{path}">')
        for module, items in modules.items():
            lines += [f'\t\t\t\t\t<module name="{module}">', "\t\t\t\t\t\t<privatePreferences>"]
            lines += [f'\t\t\t\t\t\t\t{name}="{value}"' for name, value in items.items()]
            lines += ["\t\t\t\t\t\t</privatePreferences>", "\t\t\t\t\t</module>"]
        lines.append("\t\t\t\t</region>")
    lines += ["\t\t\t</regions>", "\t\t</domain>", "\t</domains>", "</OXA2>"]
    return "\n".join(lines) + "\n"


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


def form_values(page):
    """{name: value} of every input of the page that carries a value (text,
    hidden), the value's entities decoded; a name seen twice keeps its first."""
    values = {}
    for tag in re.findall(r"<input\b[^>]*>", page, re.I):
        name = re.search(r'\bname="([^"]*)"', tag, re.I)
        value = re.search(r'\bvalue="([^"]*)"', tag, re.I)
        if name and value:
            values.setdefault(name.group(1), html.unescape(value.group(1)))
    return values


def data_folder_name(name):
    """The data folder of a domain or region of that name: blanks dropped,
    "/" written "_", the first 20 bytes, then the CRC-32 of the whole name
    in lower case, in decimal (the core's CRC-32 starts its register at 0)."""
    short = name.replace(" ", "").replace("/", "_")[:DATA_FOLDER_NAME_LENGTH]
    return short + str(zlib.crc32(name.encode("latin-1").lower(), 0xFFFFFFFF))


def multipart_body(parts, boundary="oxaE2EBoundary"):
    """(body, content type) of a multipart/form-data post. A part is
    (name, value) for a field, or (name, file name, content) for a file sent
    as text/plain; values and contents are bytes or Latin-1 text."""
    def raw(data):
        return data.encode("latin-1") if isinstance(data, str) else data
    body = b""
    for part in parts:
        name, content = part[0], part[-1]
        disposition = f'Content-Disposition: form-data; name="{name}"'
        if len(part) == 3 and part[1] is not None:
            disposition += f'; filename="{part[1]}"\r\nContent-Type: text/plain'
        body += f"--{boundary}\r\n{disposition}\r\n\r\n".encode("latin-1") + raw(content) + b"\r\n"
    return body + f"--{boundary}--\r\n".encode("latin-1"), f"multipart/form-data; boundary={boundary}"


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


class VirtualHost:
    """A name-based virtual host of an OXAServer: its name, its pages below a
    document root of its own, the listener (an index into the server's
    ports) it answers on, and configuration lines of its own."""

    def __init__(self, name, pages=None, listener=0, config=""):
        self.name = name
        self.pages = pages or {}
        self.listener = listener
        self.config = config


class OXAServer:
    """A private Apache (prefork) with mod_oxa.

    pages: {relative path: text or bytes} written below the document root.
    modules: tag module files to install (default: OXA_E2E_TAG_MODULES).
    keep_alive: True installs the keep-alive stand-in; a path installs that
    program instead (a link at "OXA-Files/tickwarden", as the install makes);
    False installs none.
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
    listeners: the number of ports listened on (ports; port is the first).
    virtual_hosts: VirtualHost entries; a listener that has any answers
    other names from the main document root.
    port: the first listener's port (default: a free one).
    """

    def __init__(self, pages=None, modules=None, keep_alive=True, extra_config="", root_path=None,
                 servers=2, preferences=None, lua=False, files=None, default_root=None, environment=None,
                 listeners=1, virtual_hosts=(), port=None):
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
        self.listener_count = listeners
        self.virtual_hosts = list(virtual_hosts)
        self.fixed_port = port
        # Empty in a test that a build folder's first configuration made
        # (the tag modules' folders come before Apache's is looked up).
        self.apache = os.environ.get("OXA_E2E_APACHE") or "/usr/sbin/apache2"
        self.apache_modules = os.environ.get("OXA_E2E_APACHE_MODULES") or "/usr/lib/apache2/modules"
        self.mod_oxa = os.environ["OXA_E2E_MOD_OXA"]
        self.ports = []
        self.folder = None
        self.start_output = ""
        self.pid = None

    # Layout ----------------------------------------------------------------
    @property
    def port(self):
        """The first listener's port."""
        return self.ports[0] if self.ports else None

    @property
    def server_root(self):
        return os.path.join(self.folder, "apache")

    @property
    def document_root(self):
        return os.path.join(self.folder, "htdocs")

    def document_root_of(self, host=None):
        """The document root of a virtual host by name; the main one for
        any other name."""
        for virtual_host in self.virtual_hosts:
            if host is not None and virtual_host.name.lower() == host.split(":")[0].lower():
                return os.path.join(self.folder, "vhosts", virtual_host.name)
        return self.document_root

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

    def tag_use_log(self):
        """Every line of the core's tag use logs."""
        text = ""
        if os.path.isdir(self.logs_folder):
            for name in sorted(os.listdir(self.logs_folder)):
                if name.startswith("OXA Tag Use"):
                    with open(os.path.join(self.logs_folder, name), encoding="latin-1") as log:
                        text += log.read()
        return text

    def preferences_text(self):
        """The preferences file as it stands ("" while there is none)."""
        try:
            with open(os.path.join(self.support_folder, "OXA-Preferences"), encoding="latin-1") as prefs:
                return prefs.read()
        except FileNotFoundError:
            return ""

    def region_folder(self, region="/", domain=DEFAULT_DOMAIN):
        """The data folder of a region (made by the core on first use)."""
        return os.path.join(self.support_folder, "Data", data_folder_name(domain), data_folder_name(region))

    def region_database(self, region="/", domain=DEFAULT_DOMAIN):
        """The path of a region's own SQLite file."""
        return os.path.join(self.region_folder(region, domain), REGION_DATABASE)

    def keep_alive_file(self, name):
        try:
            with open(os.path.join(self.support_folder, "keepalive-" + name)) as note:
                return note.read()
        except FileNotFoundError:
            return ""

    def write_page(self, relative, content, host=None):
        """Writes a page below the document root (of the virtual host named)."""
        path = os.path.join(self.document_root_of(host), relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as page:
            page.write(content.encode("latin-1") if isinstance(content, str) else content)
        os.chmod(path, 0o644)
        return path

    def hand_to_children(self, relative, host=None):
        """Makes a folder below the document root (when missing) and hands
        it, with all it holds, to the children's user and group, so that
        pages may change files there; nothing to do when not run as root."""
        path = os.path.join(self.document_root_of(host), relative)
        os.makedirs(path, exist_ok=True)
        account = self._server_account()
        if account:
            uid, gid = pwd.getpwnam(account[0]).pw_uid, grp.getgrnam(account[1]).gr_gid
            for folder, names, files in os.walk(path):
                for name in [folder] + [os.path.join(folder, each) for each in names + files]:
                    os.chown(name, uid, gid, follow_symlinks=False)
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
            if os.environ.get("OXA_E2E_LOGS"):
                self.copy_logs(os.environ["OXA_E2E_LOGS"])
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

    def copy_logs(self, folder):
        """Copies Apache's error log and the core's logs into a folder of
        their own below folder, beside the name of the test script, for a
        review of what a whole run logged."""
        target = os.path.join(folder, os.path.basename(self.folder))
        os.makedirs(target, exist_ok=True)
        with open(os.path.join(target, "script"), "w") as script:
            script.write(os.path.basename(sys.argv[0]) + "\n")
        if os.path.isfile(self.error_log_path):
            shutil.copy(self.error_log_path, target)
        if os.path.isdir(self.logs_folder):
            shutil.copytree(self.logs_folder, os.path.join(target, "oxa-logs"), dirs_exist_ok=True)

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
        for virtual_host in self.virtual_hosts:
            root = self.document_root_of(virtual_host.name)
            os.makedirs(root)
            os.chmod(os.path.dirname(root), 0o755)
            os.chmod(root, 0o755)
            for relative, content in virtual_host.pages.items():
                self.write_page(relative, content, host=virtual_host.name)
        for relative, content in self.files.items():
            target = self.path(relative)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "w") as file:
                file.write(content)
        self.ports = [self.fixed_port or free_port()]
        while len(self.ports) < self.listener_count:
            port = free_port()
            if port not in self.ports:
                self.ports.append(port)
        self.write_config()
        if self.default_root_relative:
            return
        os.makedirs(self.modules_folder)
        for module in self.modules:
            shutil.copy(module, self.modules_folder)
        os.symlink(SQLITE_ODBC_DRIVER, os.path.join(self.modules_folder, SQLITE_DRIVER_LINK))
        wrapper = os.path.join(self.installation_folder, "php", "bin", "php")
        os.makedirs(os.path.dirname(wrapper))
        shutil.copy(PHP_WRAPPER, wrapper)
        os.chmod(wrapper, 0o755)
        keep_alive = os.path.join(self.support_folder, "tickwarden")
        if isinstance(self.keep_alive, str):
            os.symlink(os.path.abspath(self.keep_alive), keep_alive)
        elif self.keep_alive:
            with open(keep_alive, "w") as program:
                program.write(KEEP_ALIVE_STAND_IN)
            os.chmod(keep_alive, 0o755)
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
            + "".join(f"Listen 127.0.0.1:{port}\n" for port in self.ports)
            + "ServerName 127.0.0.1\n"
            + (f"User {account[0]}\nGroup {account[1]}\n" if account else "")
            + f'DocumentRoot "{self.document_root}"\n'
            f'<Directory "{self.document_root}">\n    Require all granted\n</Directory>\n'
            "TypesConfig /etc/mime.types\n"
            f"StartServers {self.servers}\nMinSpareServers {self.servers}\n"
            f"MaxSpareServers {self.servers}\nMaxRequestWorkers {self.servers}\n"
            "KeepAlive On\nKeepAliveTimeout 30\nMaxKeepAliveRequests 0\nTimeout 30\n"
            + (f'OXARoot "{self.path(self.root_path)}"\n' if self.root_path else "")
            + self.virtual_host_config()
            + self.extra_config.replace("{folder}", self.folder)
            + FILES_MATCH
            + WEB_MAIL_DATA_DENIED
        )
        with open(self.config_path, "w") as config:
            config.write(text)

    def virtual_host_config(self):
        """The virtual hosts; on each of their listeners the main server
        first, so that it answers the names no virtual host has."""
        text = ""
        for listener in sorted({virtual_host.listener for virtual_host in self.virtual_hosts}):
            text += (f"<VirtualHost 127.0.0.1:{self.ports[listener]}>\n    ServerName 127.0.0.1\n"
                     f'    DocumentRoot "{self.document_root}"\n</VirtualHost>\n')
        for virtual_host in self.virtual_hosts:
            root = self.document_root_of(virtual_host.name)
            text += (f"<VirtualHost 127.0.0.1:{self.ports[virtual_host.listener]}>\n"
                     f"    ServerName {virtual_host.name}\n    DocumentRoot \"{root}\"\n"
                     f'    <Directory "{root}">\n        Require all granted\n    </Directory>\n'
                     + virtual_host.config + "</VirtualHost>\n")
        return text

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
    def url(self, path, listener=0):
        return f"http://127.0.0.1:{self.ports[listener]}{path}"

    def connection(self, listener=0, source=None, timeout=30):
        """source: the client's own loopback address (127.0.0.x), when not 127.0.0.1."""
        return http.client.HTTPConnection("127.0.0.1", self.ports[listener], timeout=timeout,
                                          source_address=(source, 0) if source else None)

    def request(self, method, path, body=None, headers=None, connection=None, host=None, listener=0, source=None):
        """One request; a fresh connection (to that listener, from the source
        address) unless one is given. host: the Host header."""
        own = connection is None
        conn = self.connection(listener, source) if own else connection
        headers = dict(headers or {})
        if host is not None:
            headers["Host"] = host
        try:
            conn.request(method, path, body=body, headers=headers)
            response = conn.getresponse()
            data = response.read()
            return Answer(response.status, response.reason, response.getheaders(), data)
        finally:
            if own:
                conn.close()

    def post_form(self, path, fields, headers=None, connection=None, host=None):
        """A POST of the fields (a dict or (name, value) pairs), in order,
        URL-encoded as a browser sends a form."""
        headers = dict(headers or {})
        headers["Content-Type"] = "application/x-www-form-urlencoded"
        return self.request("POST", path, body=urllib.parse.urlencode(fields), headers=headers,
                            connection=connection, host=host)

    def post_multipart(self, path, parts, headers=None, connection=None, host=None, boundary="oxaE2EBoundary"):
        """A multipart/form-data POST of the parts (see multipart_body)."""
        body, content_type = multipart_body(parts, boundary)
        headers = dict(headers or {})
        headers["Content-Type"] = content_type
        return self.request("POST", path, body=body, headers=headers, connection=connection, host=host)

    def child_pid(self, connection):
        """The pid of the child that serves the kept-alive connection: the
        server's process that holds its other end. A connection not yet open
        gets a request first (Apache accepts one once data has come)."""
        if connection.sock is None:
            self.request("HEAD", "/", connection=connection)
        client_port = connection.sock.getsockname()[1]
        server_port = connection.sock.getpeername()[1]
        found = []

        def holder():
            inode = _socket_inode(server_port, client_port)
            found[:] = self.processes_holding(f"socket:[{inode}]") if inode else []
            return bool(found)
        if not wait_for(holder, START_TIMEOUT):
            raise AssertionError(f"no child holds the connection from port {client_port}")
        return found[0]

    def server_pids(self):
        """The pids of the server's processes, the parent and its children."""
        pids = []
        for name in os.listdir("/proc"):
            if name.isdigit():
                try:
                    with open(f"/proc/{name}/cmdline", "rb") as cmdline:
                        if self.config_path.encode() in cmdline.read():
                            pids.append(int(name))
                except OSError:
                    continue
        return pids

    def processes_holding(self, target):
        """The server's processes with a descriptor open on the target (a
        file's path, or "socket:[inode]")."""
        holders = []
        for pid in self.server_pids():
            try:
                descriptors = os.listdir(f"/proc/{pid}/fd")
            except OSError:
                continue
            for descriptor in descriptors:
                try:
                    if os.readlink(f"/proc/{pid}/fd/{descriptor}") == target:
                        holders.append(pid)
                        break
                except OSError:
                    continue
        return holders

    # Administration --------------------------------------------------------
    def admin(self, code=None, fields=None, script=SERVER_ADMINISTRATION, credentials=ADMINISTRATOR, page=None,
              query="", headers=None, connection=None, host=None):
        """One request to an administration page: a GET, or with fields a
        form POST of them. code: the page's four-character code; page: a
        page value sent as it stands instead; query: text after them in the
        URL. credentials: (user, password), or None to send none."""
        if code is not None:
            page = page_code(code)
        path = script + (f"?page={page}" if page is not None else "") + query
        headers = dict(headers or {})
        if credentials is not None:
            headers["Authorization"] = basic_credentials(*credentials)
        if fields is None:
            return self.request("GET", path, headers=headers, connection=connection, host=host)
        return self.post_form(path, fields, headers=headers, connection=connection, host=host)

    def admin_page(self, code=None, fields=None, **options):
        """The text of an administration page (as admin); an answer other
        than 200 fails."""
        answer = self.admin(code, fields, **options)
        if answer.status != 200:
            raise AssertionError(f"administration page {code or options.get('page')}: {answer}")
        return answer.text

    def set_administrator(self, user, password, credentials=ADMINISTRATOR, connection=None):
        """Stores the server administrator's pair through the security page."""
        page = self.admin_page("MGSP", [("OXAAdmin_DmnMgmt_Function", "Save"), ("OXAAdmin_AdminUsername", user),
                                        ("OXAAdmin_AdminPassword1", password),
                                        ("OXAAdmin_AdminPassword2", password)],
                               credentials=credentials, connection=connection)
        if "The security preferences have been saved." not in page:
            raise AssertionError(f"the administrator was not saved: {page}")

    def server_setting(self, name, credentials=ADMINISTRATOR, connection=None):
        """A field's value on the server settings page, as the serving
        child holds it (for instance "OXAAdmin_HPINIEXAMPLE")."""
        return form_values(self.admin_page("DSet", credentials=credentials, connection=connection))[name]

    def region_list(self, function, selection="", new_path="", domain=DEFAULT_DOMAIN):
        """The region list's form of a domain posted with the button
        function ("Create...", "Duplicate...", "Edit...", "Delete..."), the
        region selected and the new path typed; the page that answers."""
        fields = [("OXAAdmin_DmnMgmt_DomainName", domain)]
        if selection:
            fields.append(("OXAAdmin_RgnMgmt_RegionPath", selection))
        if new_path:
            fields.append(("OXAAdmin_RgnMgmt_NewRegionPath", new_path))
        fields.append(("OXAAdmin_RgnMgmt_Function", function))
        return self.admin_page("MRgn", fields)

    def module_fields(self, module_file, function, region="/", domain=DEFAULT_DOMAIN, region_page=None):
        """The hidden fields of a module's row on a region's page (fetched
        unless given), with the row's button function pressed."""
        if region_page is None:
            region_page = self.region_list("Edit...", region, domain=domain)
        rows = re.findall(r'<form action="[^"]*\?page=' + page_code("MMRP") + r'" method="post">(.*?)</form>',
                          region_page, re.S | re.I)
        row = next((each for each in rows if module_file in each), None)
        if row is None:
            raise AssertionError(f"no row of {module_file} on the region page:\n{region_page}")
        fields = re.findall(r'<input type="hidden" name="([^"]+)" value="([^"]*)">', row)
        names = [name for name, _ in fields]
        if names != ["OXAAdmin_DmnMgmt_DomainName", "OXAAdmin_RgnMgmt_RegionPath", "OXAAdmin_RgnMgmt_ModuleID"]:
            raise AssertionError(f"the row of {module_file} holds {names}")
        return [(name, html.unescape(value)) for name, value in fields] + [("OXAAdmin_RgnMgmt_Function", function)]

    def region_module(self, module_file, function, region="/", domain=DEFAULT_DOMAIN, region_page=None):
        """A module's row button on a region's page: "Edit..." opens the
        module's own preferences page, "Enable" and "Disable" switch it in
        the region; the page that answers."""
        return self.admin_page("MMRP", self.module_fields(module_file, function, region, domain, region_page))

    def save_module_preferences(self, module_file, fields, region="/", domain=DEFAULT_DOMAIN, region_page=None):
        """Posts the module's own preferences page of a region with the
        fields ((name, value) pairs); the page that answers."""
        return self.admin_page("MMPP", self.module_fields(module_file, "Save", region, domain, region_page)
                               + list(fields))

    def module_preferences(self, module_file, region="/", domain=DEFAULT_DOMAIN):
        """A module's private preferences in a region as the preferences file
        holds them: {key: value}, {} when it holds none."""
        text = self.preferences_text()
        for pattern in (f'<domain name="{re.escape(domain)}">(.*?)</domain>',
                        f'<region path="{re.escape(region)}">(.*?)</region>',
                        f'<module name="{re.escape(module_file)}">(.*?)</module>',
                        r"<privatePreferences>(.*?)</privatePreferences>"):
            found = re.search(pattern, text, re.S)
            if found is None:
                return {}
            text = found.group(1)
        return dict(re.findall(r'^\s*([^=\s]+)="(.*)"\s*$', text, re.M))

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


class ServerTestCase(unittest.TestCase):
    """A test class whose tests share one server, started once for the
    class: server_class with the arguments server_options. Its tests leave
    the server as they found it, or work on names of their own."""

    server_class = OXAServer
    server_options = {}

    @classmethod
    def setUpClass(cls):
        cls.server = cls.server_class(**cls.server_options).__enter__()
        cls.addClassCleanup(cls.server.__exit__, None, None, None)


def _socket_inode(local_port, remote_port):
    """The inode of the established IPv4 socket from 127.0.0.1:local_port to
    127.0.0.1:remote_port, or None."""
    ends = (f"0100007F:{local_port:04X}", f"0100007F:{remote_port:04X}")
    with open("/proc/net/tcp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if (fields[1], fields[2]) == ends and fields[3] == "01":
                return fields[9]
    return None


class PageCase:
    """A table row: a page source and the exact answer it must give. The page
    is written at file (below the document root of host), else at the request
    path; the request goes to that listener with that Host header."""

    def __init__(self, name, source, status=200, body=None, headers=None, body_contains=None, path=None,
                 method="GET", request_headers=None, request_body=None, file=None, host=None, listener=0):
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
        self.host = host
        self.listener = listener


def run_page_cases(test, server, cases):
    """Writes each case's page, requests it and checks status, headers, body."""
    for number, case in enumerate(cases):
        with test.subTest(case.name):
            path = case.path or f"/case{number}.oxa"
            if case.source is not None:
                server.write_page(case.file or path.split("?")[0].lstrip("/"), case.source, host=case.host)
            answer = server.request(case.method, path, body=case.request_body, headers=case.request_headers,
                                    host=case.host, listener=case.listener)
            test.assertEqual(answer.status, case.status, answer)
            for name, value in case.headers.items():
                test.assertEqual(answer.header(name), value, f"{name}: {answer}")
            if case.body is not None:
                expected = case.body.encode("latin-1") if isinstance(case.body, str) else case.body
                test.assertEqual(answer.body, expected)
            for piece in case.body_contains:
                test.assertIn(piece.encode("latin-1") if isinstance(piece, str) else piece, answer.body)


class MailSink:
    """An SMTP sink for mail that pages send: aiosmtpd (Debian's
    python3-aiosmtpd, run by the system's Python) on a free loopback port,
    storing each message in a Maildir below folder. Its address is
    "127.0.0.1:PORT"; stop() ends it. The sink rewrites what it stores (use
    a ScriptedServer for the exact bytes on the wire)."""

    PYTHON = "/usr/bin/python3"
    START_WAIT = 15.0

    def __init__(self, folder):
        self.folder = folder
        self.port = free_port()
        self.process = subprocess.Popen(
            [self.PYTHON, "-m", "aiosmtpd", "-n", "-l", f"127.0.0.1:{self.port}", "-c",
             "aiosmtpd.handlers.Mailbox", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(self._accepts, self.START_WAIT):
            self.stop()
            raise RuntimeError("the SMTP sink did not start")

    def _accepts(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return False

    @property
    def address(self):
        return f"127.0.0.1:{self.port}"

    def messages(self):
        """The messages stored so far (email.message.Message), in file order."""
        found = []
        for path in sorted(glob.glob(os.path.join(self.folder, "new", "*"))):
            with open(path, "rb") as stored:
                found.append(email.message_from_bytes(stored.read()))
        return found

    def wait_for_messages(self, count, timeout):
        """The messages once at least count arrived; those there after
        timeout seconds otherwise."""
        wait_for(lambda: len(self.messages()) >= count, timeout)
        return self.messages()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)


SCRIPT_WAIT = 60.0


class ScriptedServer:
    """A TCP peer on 127.0.0.1 for what the server sends out (a page that
    fetches over HTTP, mail sent to a server): it accepts up to `connections`
    connections one after the other and runs script(peer, index) on each,
    keeping the bytes each received. Every wait is bounded (SCRIPT_WAIT), so
    a client that misbehaves fails the test instead of hanging it.

        with ScriptedServer(ScriptedServer.answer(b"HTTP/1.0 200 OK\\r\\n\\r\\nhi")) as peer:
            ... a page fetches peer.url("/x") ...
        peer.received[0]   # the request, byte for byte
    """

    def __init__(self, script, connections=1):
        self.script = script
        self.connections = connections
        self.received = []
        self._stop = threading.Event()
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(16)
        self._listener.settimeout(0.1)
        self.port = self._listener.getsockname()[1]
        self._thread = threading.Thread(target=self._run, daemon=True)

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exception):
        self.finish()
        return False

    def finish(self):
        """Takes no more connections and waits for the running script; the
        bytes each connection received."""
        self._stop.set()
        self._thread.join(SCRIPT_WAIT)
        self._listener.close()
        return self.received

    def _run(self):
        for index in range(self.connections):
            deadline = time.monotonic() + SCRIPT_WAIT
            connection = None
            while connection is None and not self._stop.is_set() and time.monotonic() < deadline:
                try:
                    connection, _ = self._listener.accept()
                except socket.timeout:
                    continue
            if connection is None:
                return
            peer = ScriptedPeer(connection, self._stop)
            try:
                self.script(peer, index)
            finally:
                connection.close()
                self.received.append(peer.data)

    @staticmethod
    def answer(reply):
        """A script that reads one HTTP request and sends the reply (bytes)."""
        def script(peer, index):
            peer.read_http_request()
            peer.send(reply)
        return script

    @staticmethod
    def silent(peer, index):
        """A script that reads and never answers, until the client closes."""
        peer.wait_for_close()


class ScriptedPeer:
    """One accepted connection of a ScriptedServer: what came (data) and
    bounded reads."""

    def __init__(self, connection, stop):
        self.connection = connection
        self.stop = stop
        self.data = b""
        connection.settimeout(0.05)

    def _read_some(self, deadline):
        """False once the client closed, the server stops or the deadline
        passed."""
        if self.stop.is_set() or time.monotonic() >= deadline:
            return False
        try:
            chunk = self.connection.recv(65536)
        except socket.timeout:
            return True
        except OSError:
            return False
        self.data += chunk
        return bool(chunk)

    def read_http_request(self):
        """The header block and as many body bytes as its Content-Length says."""
        deadline = time.monotonic() + SCRIPT_WAIT
        while b"\r\n\r\n" not in self.data:
            if not self._read_some(deadline):
                return
        head, _, _ = self.data.partition(b"\r\n\r\n")
        length = re.search(rb"\r\nContent-Length: *(\d+)", head, re.I)
        wanted = len(head) + 4 + (int(length.group(1)) if length else 0)
        while len(self.data) < wanted and self._read_some(deadline):
            pass

    def read_until(self, marker, count=1):
        """Reads until the bytes hold the marker count times (a line-wise
        peer: count lines with b"\\r\\n"); False when it never came."""
        deadline = time.monotonic() + SCRIPT_WAIT
        while self.data.count(marker) < count:
            if not self._read_some(deadline):
                return False
        return True

    def send(self, data):
        try:
            self.connection.sendall(data)
        except OSError:
            pass

    def wait_for_close(self):
        """Reads until the client closes (or the server stops, or the bound
        passes)."""
        deadline = time.monotonic() + SCRIPT_WAIT
        while self._read_some(deadline):
            pass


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
    server = OXAServer(pages=pages, modules=[os.path.abspath(m) for m in options.modules], servers=4,
                       port=options.port or None)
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
