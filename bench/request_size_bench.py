"""Child CPU time that request bodies and arguments cost, by size, through
one private Apache with mod_oxa: text bodies of 1, 4 and 16 MiB, and 1k, 10k
and 40k URL-encoded arguments, each posted to a page several times over one
kept-alive connection. Writes the CPU seconds per MiB and per thousand
arguments at each size, and each step's ratio to proportional (1.0 is linear).

    python3 request_size_bench.py MOD_OXA REPORT [--repeat N]
"""

import argparse
import http.client
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from apache_bench import write_report  # noqa: E402
from oxa_e2e import OXAServer  # noqa: E402

MEBIBYTE = 1024 * 1024
BODY_SIZES = (1, 4, 16)
ARGUMENT_COUNTS = (1000, 10000, 40000)
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of the process so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def measure(server, connection, pid, body, content_type, repeat):
    """Child CPU seconds for one request, averaged over repeat requests."""
    before = cpu_seconds(pid)
    for _ in range(repeat):
        answer = server.request("POST", "/plain.oxa", body=body, headers={"Content-Type": content_type},
                                connection=connection)
        if answer.status != 200:
            raise RuntimeError(f"POST of {len(body)} bytes: {answer}")
    return (cpu_seconds(pid) - before) / repeat


def rows(label, unit, sizes, costs):
    lines = [f"{label}:"]
    for index, (size, cost) in enumerate(zip(sizes, costs)):
        line = f"  {size:>6} {unit}: {cost:.4f} s CPU, {cost / size * (1000 if unit == 'args' else 1):.5f} s per " \
               + ("thousand arguments" if unit == "args" else "MiB")
        if index:
            proportional = costs[index - 1] * size / sizes[index - 1]
            line += f", {cost / proportional:.2f}x proportional" if proportional > 0 else ""
        lines.append(line)
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("report")
    parser.add_argument("--repeat", type=int, default=3)
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    environment = {"OXA_MAX_REQUEST_ARGUMENTS": str(max(ARGUMENT_COUNTS)), "OXA_REQUEST_BODY_TIMEOUT": "600"}
    with OXAServer(pages={"plain.oxa": "<p>plain</p>"}, modules=[], servers=1, environment=environment) as server:
        # A quadratic cost would take minutes at the largest sizes: wait for it.
        connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=1800)
        pid = server.child_pid(connection)
        # Warm the child (its first request loads the preferences).
        measure(server, connection, pid, b"x", "text/plain", 1)
        body_costs = [measure(server, connection, pid, b"x" * (size * MEBIBYTE), "text/plain", options.repeat)
                      for size in BODY_SIZES]
        argument_costs = [measure(server, connection, pid,
                                  "&".join(f"name{number}=value{number}" for number in range(count)).encode(),
                                  "application/x-www-form-urlencoded", options.repeat)
                          for count in ARGUMENT_COUNTS]
        connection.close()
    lines = rows("Text bodies", "MiB", BODY_SIZES, body_costs) + rows("Arguments", "args", ARGUMENT_COUNTS,
                                                                         argument_costs)
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
