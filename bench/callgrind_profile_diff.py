"""The functions one request costs: the difference of two callgrind counts
of the same page (a child that served 1 + N requests and one that served 1,
as database_pages_bench.py --profiles keeps them), divided by N, by
function, inclusive and self, largest first.

    python3 callgrind_profile_diff.py LONGER SHORTER N [--top 40] [--inclusive]
"""

import argparse
import re
import subprocess
import sys


def costs(counts, inclusive):
    """{function: instructions} from callgrind_annotate."""
    command = ["callgrind_annotate", "--threshold=100", f"--inclusive={'yes' if inclusive else 'no'}", counts]
    text = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    found = {}
    for line in text.splitlines():
        match = re.match(r"\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(\S.*?)(?: \[[^]]*\])?$", line)
        if match and ":" in match.group(2) and not match.group(2).startswith(("=>", "<")):
            found[match.group(2)] = found.get(match.group(2), 0) + int(match.group(1).replace(",", ""))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("longer")
    parser.add_argument("shorter")
    parser.add_argument("requests", type=int)
    parser.add_argument("--top", type=int, default=40)
    parser.add_argument("--inclusive", action="store_true")
    options = parser.parse_args()
    longer = costs(options.longer, options.inclusive)
    shorter = costs(options.shorter, options.inclusive)
    difference = {name: (longer.get(name, 0) - shorter.get(name, 0)) / options.requests
                  for name in set(longer) | set(shorter)}
    for name, cost in sorted(difference.items(), key=lambda item: -abs(item[1]))[:options.top]:
        print(f"{cost:12.0f}  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
