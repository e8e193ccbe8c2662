#!/usr/bin/env python3
"""A private Apache serving a staged install of the build.

The build is installed with `cmake --install` into <folder>/stage (DESTDIR),
and a private Apache on 127.0.0.1 reads the installed oxa.load and oxa.conf,
their absolute paths moved into the staging folder, as a real install's
Apache reads them from /etc/apache2/mods-available. The installed runtime
root is reached through OXA_DEFAULT_ROOT, so nothing under /etc/oxa or
/etc/apache2 is touched. Python 3 standard library only.

    with StagedServer(build, site=folder) as server:
        status = server.request("GET", "/")[0]

    oxa_staged_server.py serve-demo BUILD [--port N] [--once]

serves the demo (BUILD/demo/site, with the demo's preferences) until SIGINT,
SIGTERM or SIGHUP, then stops Apache and removes its temporary folder.
"""

import argparse
import grp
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
import time

APACHE = "/usr/sbin/apache2"
APACHE_MODULES = "/usr/lib/apache2/modules"
START_TIMEOUT = 30.0
STOP_TIMEOUT = 30.0


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def pid_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def wait_for(condition, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


def stage_install(build, stage):
    """Installs the build into the staging folder (DESTDIR)."""
    environment = dict(os.environ, DESTDIR=stage)
    subprocess.run(["cmake", "--install", build], env=environment, check=True,
                   stdout=subprocess.DEVNULL)


def find_installed(stage, name):
    """The one path below the staging folder whose file name is name."""
    found = [os.path.join(folder, name) for folder, _, names in os.walk(stage) if name in names]
    if len(found) != 1:
        raise RuntimeError(f"{name}: {len(found)} installed copies in {stage}")
    return found[0]


class StagedServer:
    """A private Apache (prefork) that loads the staged oxa.load and oxa.conf.

    build: the build folder; folder: an empty folder to use (default: a new
    temporary one, removed at the end); site: a folder copied to the document
    root; preferences: a preferences file put into the staged "OXA-Files"
    first; port: 0 for a free one; environment: added to Apache's; inherit:
    names of variables passed on from this process's environment when set.
    """

    def __init__(self, build, folder=None, site=None, preferences=None, port=0, servers=4, environment=None,
                 inherit=()):
        self.build = os.path.abspath(build)
        self.own_folder = folder is None
        self.folder = folder
        self.site = site
        self.preferences = preferences
        self.port = port
        self.servers = servers
        self.extra_environment = environment or {}
        self.inherit = inherit
        self.pid = None
        self.start_output = ""

    # Layout ----------------------------------------------------------------
    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    @property
    def stage(self):
        return self.path("stage")

    @property
    def server_root(self):
        return self.path("apache")

    @property
    def config_path(self):
        return self.path("apache", "conf", "httpd.conf")

    @property
    def pid_file(self):
        return self.path("apache", "run", "httpd.pid")

    @property
    def error_log_path(self):
        return self.path("apache", "logs", "error.log")

    @property
    def document_root(self):
        return self.path("htdocs")

    def staged(self, absolute):
        """The staged copy of an installed absolute path."""
        return self.stage + absolute

    # Staging ---------------------------------------------------------------
    def prepare(self):
        if self.folder is None:
            self.folder = tempfile.mkdtemp(prefix="oxa-staged-")
        # The server's children (another user when started as root) read it.
        os.chmod(self.folder, 0o755)
        stage_install(self.build, self.stage)
        load = find_installed(self.stage, "oxa.load")
        conf = find_installed(self.stage, "oxa.conf")
        self.installed_load = load[len(self.stage):]
        self.installed_conf = conf[len(self.stage):]
        self.relink()
        for sub in ("conf", "logs", "run"):
            os.makedirs(self.path("apache", sub), exist_ok=True)
        self.load_text = self.rewrite(load)
        self.conf_text = self.rewrite(conf)
        self.root = re.search(r"^\s*OXARoot\s+(\S+)", self.conf_text, re.MULTILINE).group(1).strip('"')
        self.support_folder = os.path.join(os.path.dirname(self.root), "OXA-Files")
        with open(self.path("apache", "conf", "oxa.load"), "w") as out:
            out.write(self.load_text)
        with open(self.path("apache", "conf", "oxa.conf"), "w") as out:
            out.write(self.conf_text)
        if self.site:
            shutil.copytree(self.site, self.document_root)
        else:
            os.makedirs(self.document_root)
        os.chmod(self.document_root, 0o755)
        if self.preferences:
            target = os.path.join(self.support_folder, "OXA-Preferences")
            shutil.copyfile(self.preferences, target)
            os.chmod(target, 0o600)
        if not self.port:
            self.port = free_port()
        self.write_config()

    def relink(self):
        """Links to installed files point to their staged copies."""
        for folder, dirs, names in os.walk(self.stage):
            for name in dirs + names:
                link = os.path.join(folder, name)
                if not os.path.islink(link):
                    continue
                target = os.readlink(link)
                if os.path.isabs(target) and os.path.lexists(self.staged(target)):
                    os.unlink(link)
                    os.symlink(self.staged(target), link)

    def rewrite(self, path):
        """The configuration file's text, installed paths moved into the stage."""
        with open(path) as file:
            text = file.read()

        def move(match):
            value = match.group(2).strip('"')
            return f'{match.group(1)}"{self.staged(value)}"'
        text = re.sub(r"^(\s*LoadModule\s+\S+\s+)(\S+)", move, text, flags=re.MULTILINE)
        return re.sub(r"^(\s*OXARoot\s+)(\S+)", move, text, flags=re.MULTILINE)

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

    def write_config(self):
        account = self._server_account()
        load = lambda name, file: f"LoadModule {name} {APACHE_MODULES}/{file}\n"
        text = (
            f'ServerRoot "{self.server_root}"\n'
            f'DefaultRuntimeDir "{self.server_root}/run"\n'
            f'PidFile "{self.pid_file}"\n'
            f'Mutex file:{self.server_root}/run default\n'
            f'ErrorLog "{self.error_log_path}"\n'
            "LogLevel info\n"
            + load("mpm_prefork_module", "mod_mpm_prefork.so")
            + load("authz_core_module", "mod_authz_core.so")
            + load("mime_module", "mod_mime.so")
            + load("dir_module", "mod_dir.so")
            + f'Include "{self.path("apache", "conf", "oxa.load")}"\n'
            f"Listen 127.0.0.1:{self.port}\n"
            "ServerName 127.0.0.1\n"
            + (f"User {account[0]}\nGroup {account[1]}\n" if account else "")
            + f'DocumentRoot "{self.document_root}"\n'
            f'<Directory "{self.document_root}">\n    Require all granted\n</Directory>\n'
            "TypesConfig /etc/mime.types\n"
            f"StartServers {self.servers}\nMinSpareServers {self.servers}\n"
            f"MaxSpareServers {self.servers}\nMaxRequestWorkers {self.servers}\n"
            f'Include "{self.path("apache", "conf", "oxa.conf")}"\n'
        )
        with open(self.config_path, "w") as config:
            config.write(text)

    # Life cycle ------------------------------------------------------------
    def environment(self):
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C", "OXA_DEFAULT_ROOT": self.root}
        for name in self.inherit:
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(self.extra_environment)
        return env

    def error_log(self):
        try:
            with open(self.error_log_path, encoding="latin-1") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def _accepts(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def start(self):
        started = subprocess.run([APACHE, "-f", self.config_path, "-k", "start"], env=self.environment(),
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=START_TIMEOUT)
        self.start_output = started.stdout.decode("latin-1")
        if started.returncode != 0 or not wait_for(lambda: os.path.exists(self.pid_file) and self._accepts(),
                                                   START_TIMEOUT):
            raise RuntimeError(f"Apache did not start ({started.returncode}):\n{self.start_output}\n"
                               + self.error_log())
        with open(self.pid_file) as note:
            self.pid = int(note.read().strip())

    def running(self):
        return self.pid is not None and pid_alive(self.pid)

    def stop(self):
        """Stops Apache by its pid file (killed after STOP_TIMEOUT); safe to call twice."""
        if self.folder is None:
            return
        pid = self.pid
        if pid is None and os.path.exists(self.pid_file):
            with open(self.pid_file) as note:
                pid = int(note.read().strip() or 0) or None
        if pid is None or not pid_alive(pid):
            self.pid = None
            return
        os.kill(pid, signal.SIGTERM)
        if not wait_for(lambda: not pid_alive(pid), STOP_TIMEOUT):
            os.kill(pid, signal.SIGKILL)
            wait_for(lambda: not pid_alive(pid), STOP_TIMEOUT)
        self.pid = None

    def remove(self):
        if self.own_folder and self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        try:
            self.prepare()
            self.start()
        except BaseException:
            self.stop()
            self.remove()
            raise
        return self

    def __exit__(self, *exception):
        try:
            self.stop()
        finally:
            self.remove()
        return False

    # Requests --------------------------------------------------------------
    def request(self, method, path, headers=None, body=None):
        """(status, headers, body bytes) of one request."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, response.getheaders(), response.read()
        finally:
            connection.close()


class Stop(Exception):
    """Raised by the signal handlers of serve-demo."""


def serve_demo(argv):
    parser = argparse.ArgumentParser(prog="oxa_staged_server.py serve-demo")
    parser.add_argument("build")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--once", action="store_true", help="fetch / and stop (a smoke check)")
    options = parser.parse_args(argv)

    def stop(number, frame):
        raise Stop(signal.Signals(number).name)
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, stop)

    demo = os.path.join(os.path.abspath(options.build), "demo")
    server = StagedServer(options.build, site=os.path.join(demo, "site"),
                          preferences=os.path.join(demo, "OXA-Preferences"), port=options.port,
                          inherit=("OXA_ADMIN_PASSWORD", "OXA_ADMIN_PASSWORD_KEY"))
    try:
        with server:
            url = f"http://127.0.0.1:{server.port}/"
            print(f"Serving the OXA demo at {url}  (pid {os.getpid()}; Ctrl-C or kill {os.getpid()} stops it)\n"
                  f"Administration: {url}serveradmin.oxa, user \"admin\", password "
                  + ("from OXA_ADMIN_PASSWORD" if os.environ.get("OXA_ADMIN_PASSWORD")
                     else "the built-in default (OXA_ADMIN_PASSWORD unset)") + "\n"
                  f"Temporary folder (removed at the end): {server.folder}",
                  flush=True)
            if options.once:
                status = server.request("GET", "/")[0]
                print(status, flush=True)
                return 0 if status == 200 else 1
            while server.running():
                time.sleep(1)
            print("Apache stopped on its own:\n" + server.error_log()[-2000:], file=sys.stderr)
            return 1
    except Stop as reason:
        print(f"Stopped ({reason}).", flush=True)
        return 0
    finally:
        # A second signal while stopping must not leave Apache behind.
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        server.stop()
        server.remove()


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "serve-demo":
        sys.exit(serve_demo(sys.argv[2:]))
    print(__doc__)
    sys.exit(2)
