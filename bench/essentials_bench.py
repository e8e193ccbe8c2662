"""Requests per second of the essentials module's variables through one
private Apache with mod_oxa, beside a static file in the same run: a page of
100 page-variable sets followed by their 100 gets, and a page of 20
site-variable reads (from the region's SQLite file, set once before). Runs
wrk against each in turn and writes the rates and their ratios.

    python3 essentials_bench.py MOD_OXA ESSENTIALS_MODULE REPORT [--duration S] [--connections N]
"""

import argparse
import os
import sys

from apache_bench import requests_per_second as rate, text_page, write_report  # also puts the e2e harness on the path
from oxa_e2e import OXAServer

PAGE_VARIABLES = 100
SITE_VARIABLES = 20


def page_variables_page():
    sets = "".join(f'<oxaSet name="v{number}">{number}</oxaSet>' for number in range(PAGE_VARIABLES))
    gets = ",".join(f'<oxaGet name="v{number}">' for number in range(PAGE_VARIABLES))
    return f"<html><body>\n{sets}<p>{gets}</p>\n</body></html>\n"


def site_variables_setup():
    return "".join(f'<oxaSet name="s{number}" scope="site">value {number}</oxaSet>' for number in range(SITE_VARIABLES))


def site_variables_page():
    gets = ",".join(f'<oxaGet name="s{number}" scope="site">' for number in range(SITE_VARIABLES))
    return f"<html><body>\n<p>{gets}</p>\n</body></html>\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("module")
    parser.add_argument("report")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--connections", type=int, default=8)
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    pages = {"static.html": text_page(), "page-variables.oxa": page_variables_page(),
             "site-variables.oxa": site_variables_page()}
    with OXAServer(pages=dict(pages, **{"setup.oxa": site_variables_setup()}),
                   modules=[os.path.abspath(options.module)], servers=8) as server:
        base = f"http://127.0.0.1:{server.port}/"
        if server.request("GET", "/setup.oxa").status != 200:
            raise RuntimeError("the site variables were not set")
        expected = {"page-variables.oxa": ",".join(str(number) for number in range(PAGE_VARIABLES)),
                    "site-variables.oxa": ",".join(f"value {number}" for number in range(SITE_VARIABLES))}
        for name in pages:
            answer = server.request("GET", "/" + name)
            if answer.status != 200 or (name in expected and expected[name] not in answer.text):
                raise RuntimeError(f"{name}: {answer}")
        for name in pages:
            rate(base + name, 1, options.connections)  # warm-up: children, caches
        rates = {name: rate(base + name, options.duration, options.connections) for name in pages}
    lines = [f"{name:20s} {value:10.1f} requests/s" for name, value in rates.items()]
    static = rates["static.html"]
    lines.append(f"100 page-variable sets and gets / static file: {rates['page-variables.oxa'] / static:.3f}")
    lines.append(f"20 site-variable reads / static file:          {rates['site-variables.oxa'] / static:.3f}")
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
