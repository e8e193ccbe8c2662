"""Allocations and system calls per request on the page road, counted in
the one child of a private Apache (prefork, the configuration of
apache_bench.py) for a static file (EnableMMAP Off), the tag-free page and
the page of built-in tags, and with --modules the page of variables and a
loop served through those tag modules (programming_bench.py's vars.oxa):

  mallocs/req    calls of the C allocator (malloc, calloc, realloc and the
                 aligned ones; C++'s new ends in malloc) made by the child,
                 counted by bench/malloc_count.c, a small library preloaded
                 into Apache that counts per process in a shared file
  syscalls/req   system calls of the child, counted by strace -f -c
                 attached to it (without the counting library)

Both are counted over N requests on one kept-alive connection after a
warm-up, so they do not depend on how busy the machine is.

    python3 request_costs.py MOD_OXA REPORT [--requests N] [--calls] [--modules MODULE...]

--calls adds each page's system calls by name, per request.
"""

import argparse
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from apache_bench import SERVER_CONFIG, tag_page, text_page, write_report  # noqa: E402
from oxa_e2e import OXAServer  # noqa: E402
from programming_bench import oxa_page as variables_page  # noqa: E402

SHIM_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "malloc_count.c")
COUNT_FILE_SIZE = 4096
WARM_UP = 20
TRACED_PAUSE = 0.01
PAGES = {"static.html": text_page(), "text.oxa": text_page(), "tags.oxa": tag_page()}


def build_shim(folder):
    library = os.path.join(folder, "malloc_count.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", library, SHIM_SOURCE], check=True)
    return library


def allocations_of(count_file, pid):
    """The allocations the process has made so far, from its slot."""
    with open(count_file, "rb") as counts:
        data = counts.read()
    for offset in range(0, len(data), 16):
        slot_pid, allocations = struct.unpack_from("<qQ", data, offset)
        if slot_pid == pid:
            return allocations
    return 0


def run_requests(server, connection, path, count, pause=0.0):
    """pause: seconds between requests, so that the child has always
    finished one and waits for the next (traced, it is much slower than the
    client, and whether its next read finds a request would vary)."""
    for _ in range(count):
        time.sleep(pause)
        answer = server.request("GET", path, connection=connection)
        if answer.status != 200:
            raise RuntimeError(f"{path}: {answer}")


def count_allocations(server, count_file, requests, pages):
    result = {}
    for path in pages:
        connection = server.connection()
        try:
            run_requests(server, connection, "/" + path, WARM_UP)
            child = server.child_pid(connection)
            before = allocations_of(count_file, child)
            run_requests(server, connection, "/" + path, requests)
            result[path] = (allocations_of(count_file, child) - before) / requests
        finally:
            connection.close()
    return result


def count_system_calls(server, requests, pages):
    """{page: (calls per request, {name: calls per request})}"""
    result = {}
    for path in pages:
        connection = server.connection()
        try:
            run_requests(server, connection, "/" + path, WARM_UP)
            child = server.child_pid(connection)
            with tempfile.NamedTemporaryFile("r", suffix=".strace") as summary:
                tracer = subprocess.Popen(["strace", "-f", "-c", "-o", summary.name, "-p", str(child)],
                                          stderr=subprocess.PIPE, text=True)
                # Attached once strace says so.
                line = tracer.stderr.readline()
                if "attached" not in line:
                    tracer.kill()
                    raise RuntimeError(f"strace: {line}")
                run_requests(server, connection, "/" + path, requests, TRACED_PAUSE)
                time.sleep(0.2)
                tracer.send_signal(signal.SIGINT)
                tracer.communicate(timeout=30)
                calls = {}
                total = 0
                for row in summary.read().splitlines():
                    fields = row.split()
                    if len(fields) >= 5 and re.fullmatch(r"[0-9.]+", fields[0]) and fields[-1] != "total":
                        calls[fields[-1]] = int(fields[3])
                    elif len(fields) >= 4 and fields[-1] == "total":
                        total = int(fields[3])
            result[path] = (total / requests, {name: n / requests for name, n in calls.items()})
        finally:
            connection.close()
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("report")
    parser.add_argument("--requests", type=int, default=200)
    parser.add_argument("--calls", action="store_true", help="each page's system calls by name")
    parser.add_argument("--modules", nargs="+", default=[], help="tag modules; adds vars.oxa")
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    pages = dict(PAGES)
    modules = [os.path.abspath(module) for module in options.modules]
    if modules:
        pages["vars.oxa"] = variables_page()
    with tempfile.TemporaryDirectory() as folder:
        shim = build_shim(folder)
        count_file = os.path.join(folder, "allocations")
        with open(count_file, "wb") as counts:
            counts.write(bytes(COUNT_FILE_SIZE))
        environment = {"LD_PRELOAD": shim, "OXA_MALLOC_COUNT_FILE": count_file}
        with OXAServer(pages=pages, modules=modules, servers=1, keep_alive=False, extra_config=SERVER_CONFIG,
                       environment=environment) as server:
            allocations = count_allocations(server, count_file, options.requests, pages)
    with OXAServer(pages=pages, modules=modules, servers=1, keep_alive=False, extra_config=SERVER_CONFIG) as server:
        calls = count_system_calls(server, options.requests, pages)
    static = calls["static.html"][0]
    lines = [f"{'page':12s} {'mallocs/req':>12s} {'syscalls/req':>13s} {'-static':>8s}"]
    for path in pages:
        lines.append(f"{path:12s} {allocations[path]:12.1f} {calls[path][0]:13.2f} {calls[path][0] - static:8.2f}")
    lines.append(f"({options.requests} requests on one kept-alive connection to the one prefork child, after "
                 f"{WARM_UP} to warm up; '-static' is the page's system calls over the static file's)")
    if options.calls:
        for path in pages:
            named = sorted(calls[path][1].items(), key=lambda item: (-item[1], item[0]))
            lines.append(f"{path}: " + ", ".join(f"{name} {count:g}" for name, count in named))
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
