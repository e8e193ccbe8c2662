"""Requests per second of a page showing a random banner ad against the same
page without the tag, in one private Apache with mod_oxa and the commerce
module and in one run: three ads seeded into the region's SQLite file, each
page of the first kind choosing one, counting its impression and rewriting
its link. Runs wrk against each in turn and writes the rates and their
ratio.

    python3 banner_ad_bench.py MOD_OXA COMMERCE_MODULE REPORT [--duration S] [--connections N]
"""

import argparse
import os
import sqlite3
import sys

from apache_bench import requests_per_second as rate, write_report  # also puts the e2e harness on the path
from oxa_e2e import OXAServer

FRAME = "<html><body><p>News of the day</p>{}</body></html>"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("module")
    parser.add_argument("report")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--connections", type=int, default=8)
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    pages = {"ad.oxa": FRAME.format("<oxaBannerAd>"), "plain.oxa": FRAME.format("")}
    with OXAServer(pages=pages, modules=[os.path.abspath(options.module)], servers=8) as server:
        base = f"http://127.0.0.1:{server.port}/"
        server.request("GET", "/ad.oxa")  # builds the table
        with sqlite3.connect(server.region_database()) as database:
            for name in ("one", "two", "three"):
                database.execute('INSERT INTO __OXADB__Banner_Ads__ ("Group", Ad_Name, Active, Sales_Method, '
                                 "Projected_Hits, Projected_Clicks, Start_Date, End_Date, HTML_Code, Impressions, "
                                 "Click_Thrus, Next, Next_All) VALUES ('', ?, 1, 'IMP', 2000000000, 0, 0, 0, ?, 0, "
                                 "0, 0, 0)", (name, f'<a href="/{name}.html"><img src="/{name}.gif"></a>'))
        for path in pages:
            answer = server.request("GET", "/" + path)
            if answer.status != 200 or (path == "ad.oxa" and "BannerAd.oxamodule?id=" not in answer.text):
                raise RuntimeError(f"{path}: {answer}")
            rate(base + path, 1, options.connections)  # warm-up: children, connections
        rates = {name: rate(base + path, options.duration, options.connections)
                 for name, path in (("page without the tag", "plain.oxa"), ("page with an ad", "ad.oxa"))}
        with sqlite3.connect(server.region_database()) as database:
            shown = database.execute("SELECT sum(Impressions) FROM __OXADB__Banner_Ads__").fetchone()[0]
    lines = [f"{name:22s} {value:10.1f} requests/s" for name, value in rates.items()]
    lines.append(f"page with an ad / page without: {rates['page with an ad'] / rates['page without the tag']:.3f}")
    lines.append(f"impressions counted: {shown}")
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
