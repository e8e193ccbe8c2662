"""PHP through oxaPHP and files through encrypted links, beside what a site
builder would use instead, all in one private Apache (prefork):

  page.php           a small PHP script under Debian's mod_php
  page.oxa           the same script as the body of one oxaPHP tag
  php directly       the same script run by `php` from the command line
                     (the time of one run: what oxaPHP starts each time)
  big.bin (static)   a 50 MB file served by Apache as a static file
  big.bin (link)     the same file through an oxaEncryptURL link and the
                     "fileServer" action

Prints the median requests per second (and the time of one request with
one connection) for each, and the largest resident size of the children
before and after the file runs, which must stay flat (the action streams).

    python3 php_bench.py MOD_OXA ADVANCED_MODULE ESSENTIALS_MODULE REPORT [--duration S] [--rounds N]
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from apache_bench import MOD_PHP, rate, write_report  # noqa: E402
from oxa_e2e import OXAServer  # noqa: E402

SERVER_CONFIG = (
    "EnableMMAP Off\n"
    f"LoadModule php_module {MOD_PHP}\n"
    '<FilesMatch "\\.php$">\n    SetHandler application/x-httpd-php\n</FilesMatch>\n'
)

SCRIPT = ("<?php $total = 0; for ($i = 1; $i <= 1000; $i++) { $total += $i; }\n"
          "echo '<p>sum ', $total, '</p>'; foreach (range(1, 20) as $n) { echo \"<li>item $n</li>\"; } ?>")
BIG_SIZE = 50 * 1024 * 1024


def children_rss_kb(server):
    with open(os.path.join(server.server_root, "run", "httpd.pid")) as pid_file:
        parent = pid_file.read().strip()
    largest = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as stat:
                if stat.read().rsplit(")", 1)[1].split()[1] != parent:
                    continue
            with open(f"/proc/{pid}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        largest = max(largest, int(line.split()[1]))
        except OSError:
            continue
    return largest


def one_connection_rate(url, duration):
    """Requests per second over one connection (wrk -t1 -c1)."""
    result = subprocess.run(["wrk", "-t1", "-c1", f"-d{duration}s", "--timeout", "30s", url],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=True, text=True)
    match = re.search(r"Requests/sec:\s*([0-9.]+)", result.stdout)
    if not match or "Non-2xx" in result.stdout or "Socket errors" in result.stdout:
        raise RuntimeError(f"wrk on {url}:\n{result.stdout}")
    return float(match.group(1))


def php_directly_ms(runs):
    with tempfile.NamedTemporaryFile("w", suffix=".php", delete=False) as script:
        script.write(SCRIPT)
    try:
        started = time.perf_counter()
        for _ in range(runs):
            subprocess.run(["/usr/bin/php", "-f", script.name], stdout=subprocess.DEVNULL, check=True)
        return (time.perf_counter() - started) * 1000 / runs
    finally:
        os.unlink(script.name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("advanced")
    parser.add_argument("essentials")
    parser.add_argument("report")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--connections", type=int, default=8)
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    pages = {"page.php": SCRIPT, "page.oxa": f"<oxaPHP>{SCRIPT}</oxaPHP>",
             "link.oxa": '<oxaEncryptURL url="/big.bin">', "big.bin": bytes(range(256)) * (BIG_SIZE // 256)}
    modules = [os.path.abspath(options.advanced), os.path.abspath(options.essentials)]
    with OXAServer(pages=pages, modules=modules, servers=options.connections, extra_config=SERVER_CONFIG) as server:
        base = f"http://127.0.0.1:{server.port}"
        php_answer = server.request("GET", "/page.php").body
        oxa_answer = server.request("GET", "/page.oxa").body
        if php_answer != oxa_answer or b"sum 500500" not in php_answer:
            raise RuntimeError(f"the pages differ:\n{php_answer}\n{oxa_answer}")
        link = server.request("GET", "/link.oxa").text
        served = server.request("GET", link)
        if served.status != 200 or len(served.body) != BIG_SIZE:
            raise RuntimeError(f"the link gave {served.status}, {len(served.body)} bytes")
        targets = {"page.php": base + "/page.php", "page.oxa": base + "/page.oxa",
                   "big.bin (static)": base + "/big.bin", "big.bin (link)": base + link}
        for url in targets.values():
            rate(url, 1, options.connections)
        rss_before = children_rss_kb(server)
        rates = {name: [] for name in targets}
        single = {name: [] for name in targets}
        for _ in range(options.rounds):
            for name, url in targets.items():
                rates[name].append(rate(url, options.duration, options.connections, timeout=30)[0])
                single[name].append(one_connection_rate(url, options.duration))
        rss_after = children_rss_kb(server)
    direct = php_directly_ms(50)
    lines = [f"{'what':18s} {'requests/s':>11s} {'MB/s':>8s} {'ms/request (1 connection)':>26s}"]
    for name in targets:
        median = statistics.median(rates[name])
        one = 1000 / statistics.median(single[name])
        megabytes = f"{median * BIG_SIZE / 1e6:8.0f}" if name.startswith("big") else f"{'':8s}"
        lines.append(f"{name:18s} {median:11.1f} {megabytes} {one:26.2f}")
    lines.append(f"{'php directly':18s} {'':11s} {'':8s} {direct:26.2f}")
    lines.append(f"largest child resident size: {rss_before} KB before the runs, {rss_after} KB after")
    lines.append(f"({options.rounds} interleaved rounds of {options.duration} s, wrk -t2 -c{options.connections} "
                 f"and -c1, {options.connections} prefork children; the file is {BIG_SIZE} bytes)")
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
