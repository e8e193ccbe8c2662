"""Database pages through one private Apache (prefork) with mod_oxa and the
database module, beside the same pages in PHP with PDO on the same SQLite
file (Debian's mod_php in the same server, a new connection per request and
a persistent one) and a static file of the same bytes:

  listing   100 of 10,000 records: a filter (half of them), an order, page 3
            of 100 and the total count
  small     10 of 100 records, in order, and the total count
  insert    one record inserted (wrk with one connection: SQLite takes one
            writer at a time)

Every page is checked to send the same bytes in each form first. Then wrk
runs against each in interleaved rounds; the report gives each page's
median rate with its range (min-max), the server's CPU time per request,
and the rate ratios to PHP. With --instructions, each page then runs in an
Apache under callgrind (one child) and the report adds the instructions per
request; --syscalls adds the system calls per request (strace).

    python3 database_pages_bench.py MOD_OXA DATABASE_MODULE ESSENTIALS_MODULE REPORT
        [--duration S] [--rounds N] [--connections N] [--instructions] [--syscalls]
"""

import argparse
import glob
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from apache_bench import MOD_PHP, rate, rate_table, write_report  # noqa: E402
import oxa_e2e  # noqa: E402
from oxa_e2e import OXAServer  # noqa: E402
from request_costs import count_system_calls  # noqa: E402

SERVER_CONFIG = (
    "EnableMMAP Off\n"
    f"LoadModule php_module {MOD_PHP}\n"
    '<FilesMatch "\\.php$">\n    SetHandler application/x-httpd-php\n</FilesMatch>\n'
)

ITEMS = 10000
SMALL = 100
FIELDS = (("Name", "Text"), ("Nr", "Integer"), ("Price", "Number"), ("Flag", "Boolean"), ("Note", "Text"))
ROW = ("<tr><td>&oxaDBFieldName;</td><td>&oxaDBFieldNr;</td><td>&oxaDBFieldPrice;</td>"
       "<td>&oxaDBFieldFlag;</td><td>&oxaDBFieldNote;</td></tr>")


def modify(*attributes):
    return "<oxaModifyDatabase" + "".join(f' {key}="{value}"' for key, value in attributes) + ">"


def setup_page():
    page = ""
    for table in ("Items", "Small"):
        page += modify(("mode", "createDatabase"), ("databaseName", table))
        for name, kind in FIELDS:
            page += modify(("mode", "addField"), ("databaseName", table), ("fieldName", name), ("fieldType", kind))
    page += modify(("mode", "createDatabase"), ("databaseName", "Log"))
    for name, kind in (("Name", "Text"), ("Nr", "Integer")):
        page += modify(("mode", "addField"), ("databaseName", "Log"), ("fieldName", name), ("fieldType", kind))
    return page


def oxa_listing(table, criteria, page, per_page):
    return ("<html><body>\n<table>\n"
            f'<oxaSearchDatabase databaseName="{table}"{criteria} orderByField="Nr" resultsPerPage="{per_page}" '
            f'page="{page}" resultVariableName="r">{ROW}\n</oxaSearchDatabase>\n</table>\n'
            '<p><oxaGet name="r_ResultCount"> found</p>\n</body></html>\n')


OXA_INSERT = ('<html><body>' + modify(("mode", "addRecord"), ("databaseName", "Log"), ("fieldName", "Name"),
                                      ("fieldValue", "entry"), ("fieldName", "Nr"), ("fieldValue", "1"))
              + 'done</body></html>\n')


def php_connect(file, persistent):
    options = ", null, null, [PDO::ATTR_PERSISTENT => true]" if persistent else ""
    return f"$db = new PDO('sqlite:{file}'{options}); $db->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);"


def php_listing(file, persistent, table, condition, page, per_page):
    where = f" WHERE {condition}" if condition else ""
    return ("<?php " + php_connect(file, persistent) + "\n"
            "function num($v) { $s = rtrim(rtrim(sprintf('%.6f', $v), '0'), '.'); return $s === '-0' ? '0' : $s; }\n"
            "echo \"<html><body>\\n<table>\\n\";\n"
            f"$rows = $db->query('SELECT Name, Nr, Price, Flag, Note FROM {table}{where} ORDER BY Nr "
            f"LIMIT {per_page} OFFSET {(page - 1) * per_page}');\n"
            "foreach ($rows as $r) { echo '<tr><td>', $r[0], '</td><td>', $r[1], '</td><td>', num($r[2]), "
            "'</td><td>', $r[3] ? 'True' : 'False', '</td><td>', $r[4], '</td></tr>'; }\n"
            f"$count = $db->query('SELECT COUNT(*) FROM {table}{where}')->fetchColumn();\n"
            "echo \"\\n</table>\\n<p>$count found</p>\\n</body></html>\\n\"; ?>")


def php_insert(file, persistent):
    return ("<?php " + php_connect(file, persistent) + "\n"
            "$insert = $db->prepare('INSERT INTO Log (Name, Nr) VALUES (?, ?)'); $insert->execute(['entry', 1]);\n"
            "echo \"<html><body>done</body></html>\\n\"; ?>")


def seed(database_file):
    """The records, written straight into the tables the tags made."""
    with sqlite3.connect(database_file) as database:
        for table, count in (("Items", ITEMS), ("Small", SMALL)):
            columns = [row[1] for row in database.execute(f"PRAGMA table_info({table})")]
            rows = []
            for number in range(1, count + 1):
                values = {"Name": f"Item {number}", "Nr": number, "Price": number / 4, "Flag": number % 2,
                          "Note": f"note {number}", "OXAIDFIELD": number}
                rows.append(tuple(values[column] for column in columns))
            database.executemany(f"INSERT INTO {table} ({','.join(columns)}) "
                                 f"VALUES ({','.join('?' * len(columns))})", rows)


# page: (OXA page, PHP page (file, persistent) -> text, wrk connections or None for the option's)
def page_sources(database_file):
    listing = (oxa_listing("Items", ' keyFieldName="Flag" fieldValue="1"', 3, 100),
               lambda persistent: php_listing(database_file, persistent, "Items", "Flag = 1", 3, 100))
    small = (oxa_listing("Small", "", 1, 10),
             lambda persistent: php_listing(database_file, persistent, "Small", "", 1, 10))
    insert = (OXA_INSERT, lambda persistent: php_insert(database_file, persistent))
    return {"listing": listing, "small": small, "insert": insert}


def start_server(options, extra_config=""):
    return OXAServer(pages={"setup.oxa": setup_page()}, modules=[os.path.abspath(m) for m in options.modules],
                     servers=options.servers, extra_config=SERVER_CONFIG + extra_config)


def install_pages(server):
    """Writes every form of every page; returns {page: {form: path}}."""
    if server.request("GET", "/setup.oxa").status != 200:
        raise RuntimeError("the tables were not made")
    database_file = server.region_database("/")
    seed(database_file)
    forms = {}
    for page, (oxa, php) in page_sources(database_file).items():
        server.write_page(f"{page}.oxa", oxa)
        server.write_page(f"{page}.php", php(False))
        server.write_page(f"{page}-persistent.php", php(True))
        forms[page] = {"oxa": f"/{page}.oxa", "pdo": f"/{page}.php", "pdo persistent": f"/{page}-persistent.php"}
    for page, paths in forms.items():
        bodies = {form: server.request("GET", path) for form, path in paths.items()}
        for form, answer in bodies.items():
            if answer.status != 200:
                raise RuntimeError(f"{page} ({form}): {answer}")
        reference = bodies["oxa"].body
        for form, answer in bodies.items():
            if answer.body != reference:
                raise RuntimeError(f"{page}: {form} differs from oxa:\n{answer.text[:600]}\n---\n"
                                   f"{reference.decode('latin-1')[:600]}")
        if page == "listing" and (reference.count(b"<tr>") != 100 or b"Item 401<" not in reference):
            raise RuntimeError(f"listing: {reference[:300]}")
        server.write_page(f"{page}.html", reference)
        paths["static"] = f"/{page}.html"
    return forms


def measure_rates(server, forms, options):
    base = f"http://127.0.0.1:{server.port}"
    measured = {(page, form): [] for page, paths in forms.items() for form in paths}
    for (page, form) in measured:
        rate(base + forms[page][form], 1, connections_of(page, options))
    for _ in range(options.rounds):
        for (page, form) in measured:
            measured[(page, form)].append(
                rate(base + forms[page][form], options.duration, connections_of(page, options), server, timeout=30))
    return measured


def connections_of(page, options):
    return 1 if page == "insert" else options.connections


# --- instructions per request (callgrind) ------------------------------------------------

def callgrind_wrapper(folder):
    """An apache2 stand-in that starts Apache under callgrind (every process
    of it, each writing its counts when it exits) and stops it plainly."""
    # Under valgrind the server takes far longer to start.
    oxa_e2e.START_TIMEOUT = max(oxa_e2e.START_TIMEOUT, 300.0)
    # The children write there as the server's user.
    os.chmod(folder, 0o1777)
    wrapper = os.path.join(folder, "apache2-callgrind")
    with open(wrapper, "w") as script:
        script.write("#!/bin/sh\n"
                     'case " $* " in *" -k start "*)\n'
                     f'  exec valgrind --tool=callgrind --callgrind-out-file={folder}/callgrind.%p '
                     f'--log-file={folder}/valgrind.%p.log --vgdb=no /usr/sbin/apache2 "$@" ;;\n'
                     'esac\nexec /usr/sbin/apache2 "$@"\n')
    os.chmod(wrapper, 0o755)
    return wrapper


def child_instructions(server, path, folder, requests, keep=None):
    """The instructions of a child that served requests requests of the path
    on one connection and exited (MaxConnectionsPerChild 1); its counts are
    copied to keep when given."""
    connection = server.connection()
    try:
        for _ in range(requests):
            answer = server.request("GET", path, connection=connection)
            if answer.status != 200:
                raise RuntimeError(f"{path}: {answer}")
        child = server.child_pid(connection)
    finally:
        connection.close()
    counts = os.path.join(folder, f"callgrind.{child}")
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        try:
            with open(counts) as data:
                for line in data:
                    if line.startswith("totals:"):
                        if keep:
                            shutil.copyfile(counts, keep)
                        return int(line.split()[1])
        except FileNotFoundError:
            pass
        time.sleep(0.2)
    raise RuntimeError(f"no counts from child {child}")


def instructions_per_request(server, path, folder, requests, profiles=None):
    """The instructions one request of the path costs a child once it
    served one: the difference of a child that served 1 + requests and one
    that served 1, over requests (the child's start and first request
    cancel out). With profiles (a folder and a name), both children's
    counts are kept there as NAME.1 and NAME.REQUESTS+1 for
    callgrind_profile_diff.py."""
    keep = [os.path.join(profiles[0], f"{profiles[1]}.{n}") if profiles else None for n in (1 + requests, 1)]
    return (child_instructions(server, path, folder, 1 + requests, keep[0]) -
            child_instructions(server, path, folder, 1, keep[1])) / requests


def parse_options():
    """The options of the database page benchmarks (this one and
    database_backends_bench.py)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("modules", nargs=2, help="the database and essentials modules")
    parser.add_argument("report")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--connections", type=int, default=8)
    parser.add_argument("--instructions", action="store_true")
    parser.add_argument("--syscalls", action="store_true")
    parser.add_argument("--requests", type=int, default=50, help="requests counted by callgrind and strace")
    parser.add_argument("--profiles", help="a folder keeping the callgrind counts of each measured child")
    parser.add_argument("--rates", action=argparse.BooleanOptionalAction, default=True,
                        help="measure rates with wrk (--no-rates: only the counts)")
    return parser.parse_args()


def main():
    options = parse_options()
    options.servers = 8
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)

    with start_server(options) as server:
        forms = install_pages(server)
        measured = measure_rates(server, forms, options) if options.rates else {}
        calls = count_system_calls(server, options.requests, [path.lstrip("/") for page in ("small",)
                                   for form, path in forms[page].items() if form != "static"]) \
            if options.syscalls else {}
    instructions = {}
    if options.instructions:
        options.servers = 1
        with tempfile.TemporaryDirectory() as folder:
            os.environ["OXA_E2E_APACHE"] = callgrind_wrapper(folder)
            try:
                with start_server(options, "MaxConnectionsPerChild 1\n") as server:
                    forms = install_pages(server)
                    for page, paths in forms.items():
                        for form, path in paths.items():
                            profiles = (options.profiles, f"{page}-{form.replace(' ', '-')}") \
                                if options.profiles else None
                            instructions[(page, form)] = instructions_per_request(server, path, folder,
                                                                                   options.requests, profiles)
            finally:
                del os.environ["OXA_E2E_APACHE"]

    lines = rate_table((("page", 9), ("form", 15)), forms, measured,
                       [("/pdo", 6, "pdo"), ("/pdo pers.", 10, "pdo persistent")], instructions, calls)
    lines.append(f"({options.rounds} interleaved rounds of {options.duration} s, wrk -t2 -c{options.connections} "
                 "(the insert -c1), 8 prefork children; CPU is the server's user and system time per request; "
                 "instructions per request by callgrind in a one-child server over "
                 f"{options.requests} requests on one connection)")
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
