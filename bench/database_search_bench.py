"""Requests per second of the database module's search tag through one
private Apache with mod_oxa, beside a static file of the same output in the
same run: a page listing 100 records, five placeholders each, from a table of
10,000 records in the region's SQLite file. Runs wrk against each in turn and
writes the rates and their ratio.

    python3 database_search_bench.py MOD_OXA DATABASE_MODULE REPORT [--duration S] [--connections N]
"""

import argparse
import os
import sqlite3
import sys

from apache_bench import requests_per_second as rate, write_report  # also puts the e2e harness on the path
from oxa_e2e import OXAServer

RECORDS = 10000
FIELDS = (("Name", "Text"), ("Nr", "Integer"), ("Price", "Number"), ("Flag", "Boolean"), ("Note", "Text"))


def setup_page():
    tags = ['<oxaModifyDatabase mode="createDatabase" databaseName="Items">']
    tags += [f'<oxaModifyDatabase mode="addField" databaseName="Items" fieldName="{name}" fieldType="{kind}">'
             for name, kind in FIELDS]
    return "".join(tags)


LISTING = ('<html><body>\n<table>\n<oxaSearchDatabase databaseName="Items" keyFieldName="Flag" fieldValue="1" '
           'orderByField="Nr" resultsPerPage="100" page="3">\n'
           '<tr><td>&oxaDBFieldName;</td><td>&oxaDBFieldNr;</td><td>&oxaDBFieldPrice;</td>'
           '<td>&oxaDBFieldFlag;</td><td>&oxaDBFieldNote;</td></tr>\n'
           '</oxaSearchDatabase>\n</table>\n</body></html>\n')


def seed(database_file):
    """10,000 records written straight into the table the tag made."""
    with sqlite3.connect(database_file) as database:
        columns = [row[1] for row in database.execute("PRAGMA table_info(Items)")]
        rows = []
        for number in range(1, RECORDS + 1):
            values = {"Name": f"Item {number}", "Nr": number, "Price": number / 4, "Flag": number % 2,
                      "Note": f"note {number}", "OXAIDFIELD": number}
            rows.append(tuple(values[column] for column in columns))
        database.executemany(f"INSERT INTO Items ({','.join(columns)}) VALUES ({','.join('?' * len(columns))})",
                             rows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("module")
    parser.add_argument("report")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--connections", type=int, default=8)
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    with OXAServer(pages={"setup.oxa": setup_page(), "listing.oxa": LISTING},
                   modules=[os.path.abspath(options.module)], servers=8) as server:
        if server.request("GET", "/setup.oxa").status != 200:
            raise RuntimeError("the table was not made")
        seed(server.region_database("/"))
        answer = server.request("GET", "/listing.oxa")
        if answer.status != 200 or answer.text.count("<tr>") != 100 or "Item 401<" not in answer.text:
            raise RuntimeError(f"listing.oxa: {answer}")
        server.write_page("static.html", answer.text)
        base = f"http://127.0.0.1:{server.port}/"
        names = ("static.html", "listing.oxa")
        for name in names:
            rate(base + name, 1, options.connections)  # warm-up: children, caches
        rates = {name: rate(base + name, options.duration, options.connections) for name in names}
    lines = [f"{name:12s} {value:10.1f} requests/s" for name, value in rates.items()]
    lines.append("100 of 10,000 records, five placeholders each / static file of the same output: "
                 f"{rates['listing.oxa'] / rates['static.html']:.3f}")
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
