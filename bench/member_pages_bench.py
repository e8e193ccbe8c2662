"""A protected page through one private Apache (prefork) with mod_oxa and
the plus module: the page with <oxaAuthenticateDB> served to a member by the
page's cookie and by Basic credentials, beside the same page without the
tag. Every form is checked first (the tag lets the member in, a request
without credentials is challenged); then wrk runs against each in
interleaved rounds and the report gives each form's median rate with its
range (min-max), the server's CPU time per request, and the rates' ratios to
the page without the tag.

    python3 member_pages_bench.py MOD_OXA PLUS_MODULE REPORT
        [--duration S] [--rounds N] [--connections N] [--servers N]
"""

import argparse
import base64
import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from apache_bench import server_cpu_seconds, write_report  # noqa: E402
from oxa_e2e import OXAServer  # noqa: E402

USER, PASSWORD = "member", "Secret1"
BODY = "<html><body>\n" + "<p>Members only: news of the club.</p>\n" * 40 + "</body></html>\n"
SIGN_UP = (f'<oxaAuthenticateDB mode="addUser" username="{USER}" password="{PASSWORD}" group="club">'
           '<oxaAuthenticateDB mode="addUser" username="other" password="x" group="club">done')
PROTECTED = ('<oxaAuthenticateDB group="club" setCookie="yes" cookieExpirationDate="12-31-2030" '
             'cookieExpirationTime="23:59">' + BODY)


def rate(url, headers, duration, connections, server):
    """Requests per second and the server's CPU microseconds per request."""
    before = server_cpu_seconds(server)
    options = [argument for name, value in headers.items() for argument in ("-H", f"{name}: {value}")]
    result = subprocess.run(["wrk", f"-t{min(2, connections)}", f"-c{connections}", f"-d{duration}s", "--timeout",
                             "30s", *options, url], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=True,
                            text=True)
    used = server_cpu_seconds(server) - before
    match = re.search(r"Requests/sec:\s*([0-9.]+)", result.stdout)
    total = re.search(r"([0-9]+) requests in", result.stdout)
    if not match or not total or "Non-2xx" in result.stdout or "Socket errors" in result.stdout:
        raise RuntimeError(f"wrk on {url}:\n{result.stdout}")
    return float(match.group(1)), used * 1e6 / max(int(total.group(1)), 1)


def prepare(server):
    """{form: (path, headers)}, each form checked."""
    if server.request("GET", "/signup.oxa").text.strip() != "done":
        raise RuntimeError("the members were not added")
    basic = {"Authorization": "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()}
    if server.request("GET", "/members/page.oxa").status != 401:
        raise RuntimeError("the protected page let a request without credentials in")
    first = server.request("GET", "/members/page.oxa", headers=basic)
    cookie = first.header("Set-Cookie").split(";")[0]
    forms = {"without the tag": ("/members/plain.oxa", {}),
             "by cookie": ("/members/page.oxa", {"Cookie": cookie}),
             "by Basic credentials": ("/members/page.oxa", basic)}
    for form, (path, headers) in forms.items():
        answer = server.request("GET", path, headers=headers)
        if answer.status != 200 or answer.text != BODY:
            raise RuntimeError(f"{form}: {answer}")
    return forms


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("modules", nargs="+")
    parser.add_argument("report")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--connections", type=int, default=8)
    parser.add_argument("--servers", type=int, default=8)
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    pages = {"signup.oxa": SIGN_UP, "members/page.oxa": PROTECTED, "members/plain.oxa": BODY}
    with OXAServer(pages=pages, modules=[os.path.abspath(m) for m in options.modules],
                   servers=options.servers) as server:
        forms = prepare(server)
        base = f"http://127.0.0.1:{server.port}"
        measured = {form: [] for form in forms}
        for form, (path, headers) in forms.items():
            rate(base + path, headers, 1, options.connections, server)
        for _ in range(options.rounds):
            for form, (path, headers) in forms.items():
                measured[form].append(rate(base + path, headers, options.duration, options.connections, server))
    plain = statistics.median(r for r, _ in measured["without the tag"])
    lines = ["A protected page (<oxaAuthenticateDB group=\"club\" setCookie=\"yes\">) beside the same page "
             "without the tag", ""]
    for form, results in measured.items():
        rates = [r for r, _ in results]
        cpu = statistics.median(c for _, c in results)
        median = statistics.median(rates)
        lines.append(f"  {form:22} {median:9.0f} requests/s ({min(rates):.0f}-{max(rates):.0f}), "
                     f"{cpu:6.0f} us CPU per request, {median / plain:5.2f} of the page without the tag")
    lines.append("")
    lines.append(f"({options.rounds} interleaved rounds of {options.duration} s, wrk -t2 -c{options.connections}, "
                 f"{options.servers} Apache children)")
    write_report(options.report, lines)


if __name__ == "__main__":
    main()
