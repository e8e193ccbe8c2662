"""Requests per second through one private Apache with mod_oxa, side by side:
a static file, a page of text only, and a page with 50 built-in and embedded
tags. Runs wrk against each in turn and writes the rates and their ratios.

    python3 apache_bench.py MOD_OXA REPORT [--duration S] [--connections N]
"""

import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from oxa_e2e import OXAServer  # noqa: E402

PARAGRAPH = "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.</p>\n"
TEXT = "<html><body>\n" + PARAGRAPH * 40 + "</body></html>\n"


def tag_page():
    """The same text with 50 tags: 25 kept-as-written blocks (built-in) and
    25 more inside them (embedded)."""
    pieces = ["<html><body>\n"]
    for number in range(40):
        pieces.append(PARAGRAPH)
        if number < 25:
            pieces.append(f"<oxaDoNotProcess><b>{number}</b><oxaStop></oxaDoNotProcess>\n")
    pieces.append("</body></html>\n")
    return "".join(pieces)


def rate(url, duration, connections):
    result = subprocess.run(["wrk", "-t2", f"-c{connections}", f"-d{duration}s", url],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=True, text=True)
    match = re.search(r"Requests/sec:\s*([0-9.]+)", result.stdout)
    if not match or "Non-2xx" in result.stdout:
        raise RuntimeError(f"wrk on {url}:\n{result.stdout}")
    return float(match.group(1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("report")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--connections", type=int, default=8)
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    pages = {"static.html": TEXT, "text.oxa": TEXT, "tags.oxa": tag_page()}
    with OXAServer(pages=pages, modules=[], servers=8) as server:
        base = f"http://127.0.0.1:{server.port}/"
        for name in pages:
            answer = server.request("GET", "/" + name)
            if answer.status != 200:
                raise RuntimeError(f"{name}: {answer}")
        for name in pages:
            rate(base + name, 1, options.connections)  # warm-up: children, caches
        rates = {name: rate(base + name, options.duration, options.connections) for name in pages}
    lines = [f"{name:12s} {value:10.1f} requests/s" for name, value in rates.items()]
    lines.append(f"text page / static file: {rates['text.oxa'] / rates['static.html']:.3f}")
    lines.append(f"tag page / static file:  {rates['tags.oxa'] / rates['static.html']:.3f}")
    lines.append(f"tag page / text page:    {rates['tags.oxa'] / rates['text.oxa']:.3f}")
    report = "\n".join(lines) + "\n"
    with open(options.report, "w") as out:
        out.write(report)
    print(report, end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
