"""Requests per second through one private Apache with mod_oxa, the
programming and essentials modules and Debian's mod_php, side by side:

  static.html   the page below as a static file (what the others render)
  plain.oxa     the same text as a tag-free page (what vars.oxa would cost
                if its tags cost nothing)
  vars.oxa      20 page variables set and written, and a 10-step loop
  vars.php      the same page written in PHP
  loop1000.oxa  a numeric loop of 1,000 steps
  loop4000.oxa  the same loop of 4,000 steps
  calls.oxa     one page variable set and written 1,000 times (oxaGet)
  calls.html    what calls.oxa sends, as a static file

Runs wrk against each in turn, in interleaved rounds, with the server
configuration of apache_bench.py (static files read, not mapped), and writes
each page's median rate and its range, the server's CPU time per request, the
ratios of the median rates, the same ratios taken within each round (pages
measured seconds apart share the machine's state of the moment, so their
ratio moves less than the rates do) with their min / median / max, the
inverse rates of the two loops (a loop's time grows linearly
with its length when the 4,000-step page takes about four times as long),
and the CPU time of one module tag call: calls.oxa's CPU per request less
calls.html's, over its 1,000 calls.

With --instructions it adds Apache's instructions per request of each page
under callgrind (a one-child server, --requests requests on one
connection), with plain.oxa and callsplain.oxa (the two rendered texts as
tag-free pages), and the instructions of one module tag call: calls.oxa's
less callsplain.oxa's, over its 1,000 calls. --profiles keeps each measured
child's counts (PAGE.N) for callgrind_profile_diff.py; --no-rates skips wrk.

With --pin the server runs on all CPUs but the last two and wrk on those
two, so that the client does not take the server's CPUs: the rates then
follow the server's CPU time per request more closely (it needs 4 CPUs).

    python3 programming_bench.py MOD_OXA REPORT MODULE... [--duration S] [--connections N] [--rounds N]
        [--instructions] [--requests N] [--profiles FOLDER] [--no-rates] [--pin]
"""

import argparse
import os
import re
import statistics
import sys
import tempfile
from contextlib import nullcontext

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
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


def check_answers(server, pages):
    """Every page answers, and the renderings of one page agree."""
    answers = {}
    for name in pages:
        answer = server.request("GET", "/" + name)
        if answer.status != 200:
            raise RuntimeError(f"{name}: {answer}")
        answers[name] = answer.text
    for name in ("vars.oxa", "vars.php", "plain.oxa"):
        if name in answers and squeeze(answers[name]) != squeeze(answers["static.html"]):
            raise RuntimeError(f"{name} renders otherwise:\n{answers[name]}")
    for name in ("calls.oxa", "callsplain.oxa"):
        if name in answers and answers[name] != calls_rendered():
            raise RuntimeError(f"{name} renders otherwise: {answers[name][:200]}")
    for steps in (1000, 4000):
        name = f"loop{steps}.oxa"
        if name in answers and squeeze(answers[name]) != "".join(str(i) for i in range(1, steps + 1)):
            raise RuntimeError(f"{name}: {answers[name][:200]}")


def count_instructions(options, modules):
    """{page: instructions per request} in a one-child server under callgrind."""
    # Imported here: it pulls in the database benchmarks' helpers only when asked.
    from database_pages_bench import callgrind_wrapper, instructions_per_request
    pages = {"static.html": rendered(), "plain.oxa": rendered(), "vars.oxa": oxa_page(), "vars.php": php_page(),
             "loop1000.oxa": loop_page(1000), "calls.oxa": calls_page(), "callsplain.oxa": calls_rendered()}
    instructions = {}
    with tempfile.TemporaryDirectory() as folder:
        os.environ["OXA_E2E_APACHE"] = callgrind_wrapper(folder)
        try:
            with OXAServer(pages=pages, modules=modules, servers=1,
                           extra_config=SERVER_CONFIG + "MaxConnectionsPerChild 1\n") as server:
                check_answers(server, pages)
                for name in pages:
                    profiles = (options.profiles, name) if options.profiles else None
                    instructions[name] = instructions_per_request(server, "/" + name, folder,
                                                                  options.requests, profiles)
        finally:
            del os.environ["OXA_E2E_APACHE"]
    lines = [f"{name:14s} {count:12,.0f} instructions/request" for name, count in instructions.items()]
    lines.append(f"module tag call: {(instructions['calls.oxa'] - instructions['callsplain.oxa']) / CALLS:,.0f} "
                 f"instructions ((calls.oxa - callsplain.oxa) / {CALLS:,})")
    lines.append(f"(callgrind, one child, {options.requests} requests on one connection less one request)")
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("report")
    parser.add_argument("modules", nargs="+")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--connections", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--instructions", action="store_true")
    parser.add_argument("--requests", type=int, default=20, help="requests counted by callgrind")
    parser.add_argument("--profiles", help="a folder keeping the callgrind counts of each measured child")
    parser.add_argument("--rates", action=argparse.BooleanOptionalAction, default=True,
                        help="measure rates with wrk (--no-rates: only the instructions)")
    parser.add_argument("--pin", action="store_true",
                        help="the server on all CPUs but the last two, wrk on those two")
    options = parser.parse_args()
    if options.pin and (os.cpu_count() or 1) < 4:
        parser.error("--pin needs at least 4 CPUs")
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    modules = [os.path.abspath(module) for module in options.modules]
    lines = []
    if options.rates:
        lines += measure_rates(options, modules)
    if options.instructions:
        if options.profiles:
            os.makedirs(options.profiles, exist_ok=True)
        lines += count_instructions(options, modules)
    write_report(options.report, lines)
    return 0


def pinned_apache(folder, cores):
    """An apache2 stand-in that starts the server on the given CPUs (its
    children inherit them)."""
    wrapper = os.path.join(folder, "apache2-pinned")
    with open(wrapper, "w") as script:
        script.write(f'#!/bin/sh\nexec taskset -c {cores} /usr/sbin/apache2 "$@"\n')
    os.chmod(wrapper, 0o755)
    return wrapper


# The ratios taken within each round: (heading, page, over page).
ROUND_RATIOS = (("vars.oxa / static.html", "vars.oxa", "static.html"),
                ("vars.oxa / vars.php", "vars.oxa", "vars.php"),
                ("plain.oxa / vars.php", "plain.oxa", "vars.php"))


def measure_rates(options, modules):
    pages = {"static.html": rendered(), "plain.oxa": rendered(), "vars.oxa": oxa_page(), "vars.php": php_page(),
             "loop1000.oxa": loop_page(1000), "loop4000.oxa": loop_page(4000),
             "calls.oxa": calls_page(), "calls.html": calls_rendered()}
    client_cores = None
    with tempfile.TemporaryDirectory() if options.pin else nullcontext() as folder:
        if options.pin:
            last = os.cpu_count() - 1
            client_cores = f"{last - 1},{last}"
            os.environ["OXA_E2E_APACHE"] = pinned_apache(folder, f"0-{last - 2}")
        try:
            measured = measure_pages(options, modules, pages, client_cores)
        finally:
            if options.pin:
                del os.environ["OXA_E2E_APACHE"]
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
    lines.append(f"plain.oxa / vars.php:       {rates['plain.oxa'] / rates['vars.php']:.3f}  (vars.oxa's output, no tags)")
    lines.append(f"loop1000.oxa / static.html: {rates['loop1000.oxa'] / rates['static.html']:.3f}")
    per_1000 = 1000.0 / rates["loop1000.oxa"]
    per_4000 = 1000.0 / rates["loop4000.oxa"]
    lines.append(f"1/rate: 1,000 steps {per_1000:.3f} ms, 4,000 steps {per_4000:.3f} ms, "
                 f"ratio {per_4000 / per_1000:.2f} (4.00 is linear)")
    per_call = (costs["calls.oxa"] - costs["calls.html"]) / CALLS
    lines.append(f"module tag call: {per_call:.3f} us CPU ((calls.oxa - calls.html) / {CALLS:,})")
    lines.append(f"CPU per request, vars.php / vars.oxa: {costs['vars.php'] / costs['vars.oxa']:.3f}")
    for heading, page, over in ROUND_RATIOS:
        ratios = sorted(mine[0] / theirs[0] for mine, theirs in zip(measured[page], measured[over]))
        lines.append(f"{heading + ', within rounds:':39s} {ratios[0]:.3f} / {statistics.median(ratios):.3f} / "
                     f"{ratios[-1]:.3f} (min / median / max)")
    where = f"; server on CPUs 0-{os.cpu_count() - 3}, wrk on {client_cores}" if client_cores else ""
    lines.append(f"({options.rounds} interleaved rounds of {options.duration} s, wrk -t2 -c{options.connections}{where}; "
                 "rates are medians with their range; CPU is the server's user and system time per request)")
    return lines


def measure_pages(options, modules, pages, client_cores):
    """{page: [(requests/s, CPU us/request) of each round]}."""
    with OXAServer(pages=pages, modules=modules, servers=8, extra_config=SERVER_CONFIG) as server:
        base = f"http://127.0.0.1:{server.port}/"
        check_answers(server, pages)
        for name in pages:
            rate(base + name, 1, options.connections, cores=client_cores)  # warm-up: children, caches
        measured = {name: [] for name in pages}
        for _ in range(options.rounds):
            for name in pages:
                measured[name].append(rate(base + name, options.duration, options.connections, server,
                                           cores=client_cores))
    return measured


if __name__ == "__main__":
    sys.exit(main())
