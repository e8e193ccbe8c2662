"""Requests per second through one private Apache with mod_oxa, the
programming and essentials modules and Debian's mod_php, side by side:

  static.html   the page below as a static file (what the others render)
  vars.oxa      20 page variables set and written, and a 10-step loop
  vars.php      the same page written in PHP
  loop1000.oxa  a numeric loop of 1,000 steps
  loop4000.oxa  the same loop of 4,000 steps
  calls.oxa     one page variable set and written 1,000 times (oxaGet)
  calls.html    what calls.oxa sends, as a static file

Runs wrk against each in turn, in interleaved rounds, with the server
configuration of apache_bench.py (static files read, not mapped), and writes
each page's median rate and its range, the server's CPU time per request, the
ratios, the inverse rates of the two loops (a loop's time grows linearly
with its length when the 4,000-step page takes about four times as long),
and the CPU time of one module tag call: calls.oxa's CPU per request less
calls.html's, over its 1,000 calls.

    python3 programming_bench.py MOD_OXA REPORT MODULE... [--duration S] [--connections N] [--rounds N]
"""

import argparse
import os
import re
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from apache_bench import SERVER_CONFIG, rate, write_report  # noqa: E402
from oxa_e2e import OXAServer  # noqa: E402

VARIABLES = 20
LOOP_STEPS = 10


def oxa_page():
    lines = ["<html><body>"]
    lines += [f'<oxaSet name="v{n}">value {n}</oxaSet>' for n in range(1, VARIABLES + 1)]
    lines += [f'<p><oxaGet name="v{n}"></p>' for n in range(1, VARIABLES + 1)]
    lines.append(f'<ul><oxaLoop first="1" last="{LOOP_STEPS}" indexName="i"><li>item &oxaLoopIndexi;</li>'
                 "</oxaLoop></ul>")
    lines.append("</body></html>")
    return "\n".join(lines) + "\n"


def php_page():
    lines = ["<html><body>"]
    lines += [f'<?php $v{n} = "value {n}"; ?>' for n in range(1, VARIABLES + 1)]
    lines += [f"<p><?php echo $v{n}; ?></p>" for n in range(1, VARIABLES + 1)]
    lines.append(f"<ul><?php for ($i = 1; $i <= {LOOP_STEPS}; $i++) {{ ?><li>item <?php echo $i; ?></li>"
                 "<?php } ?></ul>")
    lines.append("</body></html>")
    return "\n".join(lines) + "\n"


def loop_page(steps):
    return f'<oxaLoop first="1" last="{steps}" indexName="i">&oxaLoopIndexi; </oxaLoop>\n'


CALLS = 1000


def calls_page():
    return '<oxaSet name="v">value</oxaSet>\n' + '<oxaGet name="v"> ' * CALLS + "\n"


def calls_rendered():
    return "\n" + "value " * CALLS + "\n"


def rendered():
    """What both dynamic pages send: the static file's text."""
    lines = ["<html><body>"] + [""] * VARIABLES
    lines += [f"<p>value {n}</p>" for n in range(1, VARIABLES + 1)]
    lines.append("<ul>" + "".join(f"<li>item {i}</li>" for i in range(1, LOOP_STEPS + 1)) + "</ul>")
    lines.append("</body></html>")
    return "\n".join(lines) + "\n"



def squeeze(text):
    return re.sub(r"\s+", "", text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("report")
    parser.add_argument("modules", nargs="+")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--connections", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    pages = {"static.html": rendered(), "vars.oxa": oxa_page(), "vars.php": php_page(),
             "loop1000.oxa": loop_page(1000), "loop4000.oxa": loop_page(4000),
             "calls.oxa": calls_page(), "calls.html": calls_rendered()}
    modules = [os.path.abspath(module) for module in options.modules]
    with OXAServer(pages=pages, modules=modules, servers=8, extra_config=SERVER_CONFIG) as server:
        base = f"http://127.0.0.1:{server.port}/"
        # Every page answers, and the three renderings of one page agree.
        answers = {}
        for name in pages:
            answer = server.request("GET", "/" + name)
            if answer.status != 200:
                raise RuntimeError(f"{name}: {answer}")
            answers[name] = answer.text
        for name in ("vars.oxa", "vars.php"):
            if squeeze(answers[name]) != squeeze(answers["static.html"]):
                raise RuntimeError(f"{name} renders otherwise:\n{answers[name]}")
        if answers["calls.oxa"] != answers["calls.html"]:
            raise RuntimeError(f"calls.oxa renders otherwise: {answers['calls.oxa'][:200]}")
        for steps in (1000, 4000):
            if squeeze(answers[f"loop{steps}.oxa"]) != "".join(str(i) for i in range(1, steps + 1)):
                raise RuntimeError(f"loop{steps}.oxa: {answers[f'loop{steps}.oxa'][:200]}")
        for name in pages:
            rate(base + name, 1, options.connections)  # warm-up: children, caches
        measured = {name: [] for name in pages}
        for _ in range(options.rounds):
            for name in pages:
                measured[name].append(rate(base + name, options.duration, options.connections, server))
    rates = {name: statistics.median(value[0] for value in values) for name, values in measured.items()}
    costs = {name: statistics.median(value[1] for value in values) for name, values in measured.items()}

    lines = []
    for name, values in measured.items():
        low = min(value[0] for value in values)
        high = max(value[0] for value in values)
        lines.append(f"{name:14s} {rates[name]:10.1f} requests/s ({low:.0f}-{high:.0f}), "
                     f"CPU {costs[name]:8.1f} us/request")
    lines.append(f"vars.oxa / static.html:     {rates['vars.oxa'] / rates['static.html']:.3f}")
    lines.append(f"vars.oxa / vars.php:        {rates['vars.oxa'] / rates['vars.php']:.3f}")
    lines.append(f"vars.php / static.html:     {rates['vars.php'] / rates['static.html']:.3f}")
    lines.append(f"loop1000.oxa / static.html: {rates['loop1000.oxa'] / rates['static.html']:.3f}")
    per_1000 = 1000.0 / rates["loop1000.oxa"]
    per_4000 = 1000.0 / rates["loop4000.oxa"]
    lines.append(f"1/rate: 1,000 steps {per_1000:.3f} ms, 4,000 steps {per_4000:.3f} ms, "
                 f"ratio {per_4000 / per_1000:.2f} (4.00 is linear)")
    per_call = (costs["calls.oxa"] - costs["calls.html"]) / CALLS
    lines.append(f"module tag call: {per_call:.3f} us CPU ((calls.oxa - calls.html) / {CALLS:,})")
    lines.append(f"CPU per request, vars.php / vars.oxa: {costs['vars.php'] / costs['vars.oxa']:.3f}")
    lines.append(f"({options.rounds} interleaved rounds of {options.duration} s, wrk -t2 -c{options.connections}; "
                 "rates are medians with their range; CPU is the server's user and system time per request)")
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
