"""Requests per second of the database search pages on SQLite and on
PostgreSQL in one server and one run: a listing of 100 of 10,000 records (a
filter, an order, page 3, the total count) and one of 10 of 100, each once
from the region's SQLite file and once from a private PostgreSQL server on
this machine through its ODBC data source, the connection kept by each
child. Each page is checked to send the same bytes from both databases
first; wrk then runs against each in interleaved rounds. The report gives
each page's median rate with its range, Apache's CPU time per request, the
ratio PostgreSQL / SQLite and, with --instructions, Apache's instructions per
request under callgrind (the PostgreSQL server's own work is in neither).

    python3 database_backends_bench.py MOD_OXA DATABASE_MODULE ESSENTIALS_MODULE REPORT
        [--duration S] [--rounds N] [--connections N] [--instructions] [--syscalls] [--requests N]
        [--profiles FOLDER] [--no-rates]

With --profiles the callgrind counts of each measured child are kept there
(PAGE-BACKEND.N) for callgrind_profile_diff.py.
"""

import os
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from apache_bench import rate, rate_table, write_report  # noqa: E402
from database_pages_bench import (FIELDS, ITEMS, SMALL, callgrind_wrapper, instructions_per_request,  # noqa: E402
                                  modify, oxa_listing, parse_options)
from oxa_e2e import OXAServer  # noqa: E402
from oxa_postgresql import PostgreSQLServer  # noqa: E402
from request_costs import count_system_calls  # noqa: E402

SOURCE = "items"
TABLES = (("Items", ITEMS), ("Small", SMALL))
# backend: the tags' attribute naming its database (none: the region's SQLite file)
BACKENDS = {"sqlite": "", "postgresql": f' odbcDataSource="{SOURCE}"'}
# page: (table, criteria, page number, records per page)
PAGES = {"listing": ("Items", ' keyFieldName="Flag" fieldValue="1"', 3, 100), "small": ("Small", "", 1, 10)}


def setup_page(source):
    attribute = (("odbcDataSource", SOURCE),) if source else ()
    page = ""
    for table, _ in TABLES:
        page += modify(("mode", "createDatabase"), ("databaseName", table), *attribute)
        for name, kind in FIELDS:
            page += modify(("mode", "addField"), ("databaseName", table), ("fieldName", name), ("fieldType", kind),
                           *attribute)
    return page


def seed_sqlite(server):
    """The records, written straight into the region file's tables."""
    with sqlite3.connect(server.region_database("/")) as database:
        for table, count in TABLES:
            columns = [row[1] for row in database.execute(f"PRAGMA table_info({table})")]
            rows = [tuple({"Name": f"Item {n}", "Nr": n, "Price": n / 4, "Flag": n % 2, "Note": f"note {n}",
                           "OXAIDFIELD": n}[column] for column in columns) for n in range(1, count + 1)]
            database.executemany(f"INSERT INTO {table} ({','.join(columns)}) "
                                 f"VALUES ({','.join('?' * len(columns))})", rows)


def seed_postgresql(database):
    for table, count in TABLES:
        database.psql(SOURCE, f"INSERT INTO {table.lower()} (name, nr, price, flag, note) SELECT 'Item ' || n, n, "
                              f"n / 4.0, n % 2 = 1, 'note ' || n FROM generate_series(1, {count}) AS n")


def make_tables(server, backends):
    for backend in backends:
        server.write_page(f"setup-{backend}.oxa", setup_page(BACKENDS[backend]))
        answer = server.request("GET", f"/setup-{backend}.oxa")
        if answer.status != 200:
            raise RuntimeError(f"the {backend} tables were not made: {answer}")


def write_listings(server):
    """Every page on every backend; {(page, backend): path}."""
    paths = {}
    for page, (table, criteria, number, per_page) in PAGES.items():
        for backend, source in BACKENDS.items():
            server.write_page(f"{page}-{backend}.oxa", oxa_listing(table, source + criteria, number, per_page))
            paths[(page, backend)] = f"/{page}-{backend}.oxa"
    return paths


def check_listings(server, paths):
    for page in PAGES:
        bodies = {backend: server.request("GET", paths[(page, backend)]) for backend in BACKENDS}
        for backend, answer in bodies.items():
            if answer.status != 200:
                raise RuntimeError(f"{page} ({backend}): {answer}")
        if bodies["sqlite"].body != bodies["postgresql"].body:
            raise RuntimeError(f"{page}: the backends differ:\n{bodies['sqlite'].text[:600]}\n---\n"
                               f"{bodies['postgresql'].text[:600]}")
        if page == "listing" and (bodies["sqlite"].text.count("<tr>") != 100 or
                                  "Item 401<" not in bodies["sqlite"].text):
            raise RuntimeError(f"listing: {bodies['sqlite'].text[:300]}")


def main():
    options = parse_options()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    modules = [os.path.abspath(module) for module in options.modules]

    measured = {}
    calls = {}
    instructions = {}
    with PostgreSQLServer() as database:
        database.new_database(SOURCE)
        with OXAServer(modules=modules, servers=8, environment=database.environment()) as server:
            make_tables(server, BACKENDS)
            seed_sqlite(server)
            seed_postgresql(database)
            paths = write_listings(server)
            check_listings(server, paths)
            base = f"http://127.0.0.1:{server.port}"
            if options.rates:
                for path in paths.values():
                    rate(base + path, 1, options.connections)  # every child and its kept connection warm
                measured = {key: [] for key in paths}
                for _ in range(options.rounds):
                    for key, path in paths.items():
                        measured[key].append(rate(base + path, options.duration, options.connections, server,
                                                  timeout=30))
            if options.syscalls:
                calls = count_system_calls(server, options.requests, [path.lstrip("/") for path in paths.values()])
        if options.instructions:
            with tempfile.TemporaryDirectory() as folder:
                os.environ["OXA_E2E_APACHE"] = callgrind_wrapper(folder)
                try:
                    with OXAServer(modules=modules, servers=1, environment=database.environment(),
                                   extra_config="MaxConnectionsPerChild 1\n") as server:
                        # The PostgreSQL tables are there already; this
                        # server's region file gets its own.
                        make_tables(server, ["sqlite"])
                        seed_sqlite(server)
                        for key, path in write_listings(server).items():
                            profiles = (options.profiles, "-".join(key)) if options.profiles else None
                            instructions[key] = instructions_per_request(server, path, folder, options.requests,
                                                                         profiles)
                finally:
                    del os.environ["OXA_E2E_APACHE"]

    lines = rate_table((("page", 8), ("backend", 11)), {page: BACKENDS for page in PAGES}, measured,
                       [("/sqlite", 8, "sqlite")], instructions, calls)
    lines.append(f"(listing: 100 of 10,000 records, page 3 of a filter and an order, with the count; small: 10 of "
                 f"100; {options.rounds} interleaved rounds of {options.duration} s, wrk -t2 -c{options.connections}, "
                 "8 prefork children, each keeping its PostgreSQL connection; PostgreSQL on the same machine; CPU is "
                 "Apache's user and system time per request, without the PostgreSQL server's; instructions per "
                 f"request by callgrind in a one-child server over {options.requests} requests on one connection)")
    lines.append(f"load average at the end: {' '.join(f'{value:.2f}' for value in os.getloadavg())} "
                 f"on {os.cpu_count()} processors")
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
