"""Requests per second through one private Apache (prefork) with mod_oxa,
Debian's mod_php and mod_include side by side, all in the same server:

  static.html    a 6.5 KB page of text as a static file (EnableMMAP Off)
  vars.php       that page with 20 variables and a 10-step loop in PHP
  vars.shtml     that page with 20 set/echo pairs through mod_include
  tags.oxa       that page with 50 built-in and embedded tags
  text.oxa       that page with no tags
  big.html       a 100 KB page of text as a static file
  big.oxa        that 100 KB page with no tags

Runs wrk against each in turn, in interleaved rounds (so that a slow moment
of the machine falls on every page alike), and writes each page's median
rate, its range, and its ratios to the static file of its size and to
mod_php's page; then the server's CPU time per request, read from /proc,
which a busy machine disturbs less than the rates, with the same ratios.

    python3 apache_bench.py MOD_OXA REPORT [--duration S] [--connections N] [--rounds N]
"""

import argparse
import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from oxa_e2e import OXAServer  # noqa: E402

MOD_PHP = "/usr/lib/apache2/modules/libphp8.2.so"
# Static files are read, not mapped: on virtual machines a mapped file is
# several times slower to send, which would flatter every dynamic page.
SERVER_CONFIG = (
    "EnableMMAP Off\n"
    f"LoadModule php_module {MOD_PHP}\n"
    "LoadModule include_module /usr/lib/apache2/modules/mod_include.so\n"
    '<FilesMatch "\\.php$">\n    SetHandler application/x-httpd-php\n</FilesMatch>\n'
    '<FilesMatch "\\.shtml$">\n    Options +Includes\n    SetOutputFilter INCLUDES\n</FilesMatch>\n'
)

PARAGRAPH = "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.</p>\n"
PARAGRAPHS = 72  # about 6.5 KB
VARIABLES = 20
LOOP_STEPS = 10


def text_page(paragraphs=PARAGRAPHS):
    return "<html><body>\n" + PARAGRAPH * paragraphs + "</body></html>\n"


def tag_page():
    """The text with 50 tags: 25 kept-as-written blocks (built-in) and 25
    more inside them (embedded)."""
    pieces = ["<html><body>\n"]
    for number in range(PARAGRAPHS):
        pieces.append(PARAGRAPH)
        if number < 25:
            pieces.append(f"<oxaDoNotProcess><b>{number}</b><oxaStop></oxaDoNotProcess>\n")
    pieces.append("</body></html>\n")
    return "".join(pieces)


def php_page():
    lines = ["<html><body>"]
    lines += [f'<?php $v{n} = "value {n}"; ?>' for n in range(1, VARIABLES + 1)]
    lines += [f"<p><?php echo $v{n}; ?></p>" for n in range(1, VARIABLES + 1)]
    lines.append(f"<ul><?php for ($i = 1; $i <= {LOOP_STEPS}; $i++) {{ ?><li>item <?php echo $i; ?></li>"
                 "<?php } ?></ul>")
    lines.append(PARAGRAPH * (PARAGRAPHS - VARIABLES))
    lines.append("</body></html>")
    return "\n".join(lines) + "\n"


def include_page():
    lines = ["<html><body>"]
    lines += [f'<!--#set var="v{n}" value="value {n}" -->' for n in range(1, VARIABLES + 1)]
    lines += [f'<p><!--#echo var="v{n}" --></p>' for n in range(1, VARIABLES + 1)]
    lines.append(PARAGRAPH * (PARAGRAPHS - VARIABLES))
    lines.append("</body></html>")
    return "\n".join(lines) + "\n"


def server_cpu_seconds(server):
    """User and system time used so far by the Apache parent and its
    children: on a busy machine the time per request shifts less than the
    rate does."""
    with open(os.path.join(server.server_root, "run", "httpd.pid")) as pid_file:
        parent = pid_file.read().strip()
    ticks = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if pid == parent or fields[1] == parent:
            ticks += int(fields[11]) + int(fields[12])
    return ticks / os.sysconf("SC_CLK_TCK")


def rate(url, duration, connections, server=None, timeout=None, cores=None):
    """Requests per second, and the server's CPU microseconds per request.
    timeout: wrk's bound on one request, in seconds; cores: the CPUs wrk
    runs on ("6,7"), all when None."""
    before = server_cpu_seconds(server) if server else 0.0
    bound = ["--timeout", f"{timeout}s"] if timeout else []
    pinned = ["taskset", "-c", cores] if cores else []
    threads = min(2, connections)
    result = subprocess.run([*pinned, "wrk", f"-t{threads}", f"-c{connections}", f"-d{duration}s", *bound, url],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=True, text=True)
    used = server_cpu_seconds(server) - before if server else 0.0
    match = re.search(r"Requests/sec:\s*([0-9.]+)", result.stdout)
    total = re.search(r"([0-9]+) requests in", result.stdout)
    if not match or not total or "Non-2xx" in result.stdout or "Socket errors" in result.stdout:
        raise RuntimeError(f"wrk on {url}:\n{result.stdout}")
    return float(match.group(1)), used * 1e6 / max(int(total.group(1)), 1)


def requests_per_second(url, duration, connections, timeout=None):
    """Requests per second alone (the other benchmarks' measure)."""
    return rate(url, duration, connections, timeout=timeout)[0]


def rate_table(columns, rows, measured, ratios, instructions, calls):
    """The lines of a table of rates measured in interleaved rounds, with the
    system calls per request after it.
    columns: the two first columns' headings and widths, (("page", 8), ("backend", 11));
    rows: each group's items, {page: [backend, ...]}, a line each;
    measured: {(group, item): [(requests/s, CPU us/request) of each round]} (empty: dashes);
    ratios: (heading, width, item) columns of the median rate over that item's in the group;
    instructions: {(group, item): instructions/request} (empty: no column);
    calls: {path: (system calls/request, ...)}."""
    (first, first_width), (second, second_width) = columns
    lines = [f"{first:{first_width}s} {second:{second_width}s} {'requests/s':>11s} {'range (min-max)':>17s} "
             f"{'CPU us/req':>11s} " + " ".join(f"{heading:>{width}s}" for heading, width, _ in ratios) +
             (f" {'instr/req':>12s}" if instructions else "")]
    for group, items in rows.items():
        median = {item: statistics.median(r for r, _ in measured[(group, item)]) for item in items} \
            if measured else {}
        for item in items:
            line = f"{group:{first_width}s} {item:{second_width}s} "
            if measured:
                values = measured[(group, item)]
                low, high = min(r for r, _ in values), max(r for r, _ in values)
                cost = statistics.median(c for _, c in values)
                line += f"{median[item]:11.1f} {low:8.0f}-{high:<8.0f} {cost:11.1f} " + " ".join(
                    f"{median[item] / median[base]:{width}.2f}" for _, width, base in ratios)
            else:
                line += f"{'-':>11s} {'-':>17s} {'-':>11s} " + " ".join(f"{'-':>{width}s}" for _, width, _ in ratios)
            if instructions:
                line += f" {instructions[(group, item)]:12.0f}"
            lines.append(line)
    for path, (total, _) in calls.items():
        lines.append(f"system calls per request, {path}: {total:.1f}")
    return lines


def write_report(path, lines):
    """The report's lines, to the file and to the terminal."""
    report = "\n".join(lines) + "\n"
    with open(path, "w") as out:
        out.write(report)
    print(report, end="")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("report")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--connections", type=int, default=16)
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    big = text_page(PARAGRAPHS * 100 * 1024 // (len(PARAGRAPH) * PARAGRAPHS))
    pages = {"static.html": text_page(), "vars.php": php_page(), "vars.shtml": include_page(),
             "tags.oxa": tag_page(), "text.oxa": text_page(), "big.html": big, "big.oxa": big}
    rates = {name: [] for name in pages}
    costs = {name: [] for name in pages}
    with OXAServer(pages=pages, modules=[], servers=options.connections, extra_config=SERVER_CONFIG) as server:
        base = f"http://127.0.0.1:{server.port}/"
        for name in pages:
            answer = server.request("GET", "/" + name)
            if answer.status != 200 or b"<?php" in answer.body or b"<!--#" in answer.body:
                raise RuntimeError(f"{name}: {answer}")
        for name in pages:
            rate(base + name, 1, options.connections)  # warm-up: children, caches
        for _ in range(options.rounds):
            for name in pages:
                requests, cost = rate(base + name, options.duration, options.connections, server)
                rates[name].append(requests)
                costs[name].append(cost)
    median = {name: statistics.median(values) for name, values in rates.items()}
    cost = {name: statistics.median(values) for name, values in costs.items()}
    static_of = {name: "big.html" if name.startswith("big") else "static.html" for name in pages}
    lines = [f"{'page':12s} {'requests/s':>11s} {'range':>17s} {'/static':>8s} {'/mod_php':>9s} "
             f"{'CPU us/req':>11s} {'static/':>8s} {'mod_php/':>9s}"]
    for name in pages:
        low, high = min(rates[name]), max(rates[name])
        lines.append(f"{name:12s} {median[name]:11.1f} {low:8.0f}-{high:<8.0f} "
                     f"{median[name] / median[static_of[name]]:8.3f} {median[name] / median['vars.php']:9.3f} "
                     f"{cost[name]:11.1f} {cost[static_of[name]] / cost[name]:8.3f} "
                     f"{cost['vars.php'] / cost[name]:9.3f}")
    lines.append(f"({options.rounds} interleaved rounds of {options.duration} s, wrk -t2 -c{options.connections}, "
                 f"{options.connections} prefork children; big.* are {len(big)} bytes, the rest about "
                 f"{len(pages['static.html'])}; '/static' is against the static file of the same size; the last three "
                 "columns are the server's CPU time per request (user and system, Apache parent and children) "
                 "and the static file's and mod_php's time over the page's)")
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
