"""A private PostgreSQL server for end-to-end tests: initdb into a temporary
folder, a free port on 127.0.0.1 (as the "postgres" user when run as root),
and an odbc.ini with one data source of the ANSI driver per database.
Apache finds the data sources through ODBCINI (environment())."""

import glob
import os
import pwd
import shutil
import subprocess
import tempfile

from oxa_e2e import free_port

DRIVER = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so"
ROLE = "oxa"


class PostgreSQLServer:
    def __init__(self):
        self.folder = None
        self.port = None
        self.user = None
        self.databases = []
        binaries = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        self.bin = os.path.dirname(binaries[-1]) if binaries else None

    @property
    def odbc_ini(self):
        return os.path.join(self.folder, "odbc.ini")

    def environment(self):
        return {"ODBCINI": self.odbc_ini}

    def _run(self, arguments):
        if self.user:
            arguments = ["/usr/sbin/runuser", "-u", self.user, "--"] + arguments
        with open(os.path.join(self.folder, "commands.log"), "ab") as log:
            subprocess.run(arguments, cwd=self.folder, stdout=log, stderr=subprocess.STDOUT, check=True, timeout=120)

    def __enter__(self):
        if not self.bin or not os.path.exists(DRIVER):
            raise RuntimeError("PostgreSQL or its ODBC driver is not installed (scripts/install-deps.sh --test)")
        self.folder = tempfile.mkdtemp(prefix="oxa-e2e-postgresql-")
        os.chmod(self.folder, 0o755)
        if os.geteuid() == 0:
            self.user = "postgres"
            entry = pwd.getpwnam(self.user)
            os.chown(self.folder, entry.pw_uid, entry.pw_gid)
        self.port = free_port()
        data = os.path.join(self.folder, "data")
        self._run([self.bin + "/initdb", "-D", data, "-E", "UTF8", "--locale=C", "-A", "trust", "-U", ROLE])
        self._run([self.bin + "/pg_ctl", "-D", data, "-o", f"-p {self.port} -k {self.folder} -h 127.0.0.1 -F",
                   "-l", os.path.join(self.folder, "server.log"), "-w", "start"])
        return self

    def __exit__(self, *exception):
        try:
            self._run([self.bin + "/pg_ctl", "-D", os.path.join(self.folder, "data"), "-m", "immediate", "stop"])
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)

    def psql(self, database, sql):
        """The rows of a statement, each a tuple of texts."""
        arguments = [self.bin + "/psql", "-X", "-q", "-A", "-t", "-F", "\t", "-v", "ON_ERROR_STOP=1", "-h",
                     "127.0.0.1", "-p", str(self.port), "-U", ROLE, "-d", database, "-c", sql]
        done = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True, timeout=60)
        return [tuple(line.split("\t")) for line in done.stdout.decode().splitlines() if line]

    def new_database(self, name):
        """A new empty UTF-8 database with a data source of the same name."""
        self.psql("postgres", f"CREATE DATABASE {name} ENCODING 'UTF8' TEMPLATE template0")
        self.databases.append(name)
        lines = ["[ODBC Data Sources]"] + [f"{db} = PostgreSQL ANSI" for db in self.databases]
        for db in self.databases:
            lines += ["", f"[{db}]", f"Driver = {DRIVER}", "Servername = 127.0.0.1", f"Port = {self.port}",
                      f"Database = {db}", f"Username = {ROLE}", "BoolsAsChar = 0", "LowerCaseIdentifier = 1"]
        with open(self.odbc_ini, "w") as ini:
            ini.write("\n".join(lines) + "\n")
        # iODBC passes over an odbc.ini that its user may not write.
        os.chmod(self.odbc_ini, 0o666)
        return name
