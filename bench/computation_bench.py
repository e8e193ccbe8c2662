"""Requests per second through one private Apache with mod_oxa, the
programming module and Debian's mod_php, side by side:

  math2500.oxa / math10000.oxa      oxaMath over a sum of 2,500 / 10,000 terms
  math10000.php                     the same sum in PHP
  replace256k.oxa / replace1m.oxa   oxaString replace over a 256 KB / 1 MB body
  replace1m.php                     str_replace over the same 1 MB
  split256k.oxa / split1m.oxa       oxaString split (the last piece) over 256 KB / 1 MB
  split1m.php                       explode over the same 1 MB
  plain256k.oxa / plain1m.oxa       the bodies alone as pages without tags (what
                                    the page engine costs by itself)

Runs wrk against each in turn and writes the rates, the OXA/PHP ratios and,
for each OXA pair, the ratio of the inverse rates (4.00 is linear growth
with the input).

    python3 computation_bench.py MOD_OXA REPORT MODULE... [--duration S] [--connections N]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from apache_bench import requests_per_second as rate, write_report  # noqa: E402
from oxa_e2e import OXAServer  # noqa: E402

MOD_PHP = "/usr/lib/apache2/modules/libphp8.2.so"
PHP_CONFIG = (f"LoadModule php_module {MOD_PHP}\n"
              '<FilesMatch "\\.php$">\n    SetHandler application/x-httpd-php\n</FilesMatch>\n')
LINE = "alpha,beta,gamma,delta;epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho\n"


def terms(count):
    return "+".join(str(n) for n in range(1, count + 1))


def body(size):
    return (LINE * (size // len(LINE) + 1))[:size]


def pages():
    result = {}
    for count in (2500, 10000):
        result[f"math{count}.oxa"] = f"<oxaMath>{terms(count)}</oxaMath>"
    result["math10000.php"] = f"<?php echo {terms(10000)}; ?>"
    for label, size in (("256k", 256 * 1024), ("1m", 1024 * 1024)):
        text = body(size)
        result[f"plain{label}.oxa"] = text
        result[f"replace{label}.oxa"] = (f'<oxaString mode="replace" stringToReplace="a" replacementString="A">'
                                         f"{text}</oxaString>")
        result[f"split{label}.oxa"] = (f'<oxaString mode="split" delimiter="," index="{text.count(",") + 1}">'
                                       f"{text}</oxaString>")
    text = body(1024 * 1024)
    result["replace1m.php"] = "<?php $t = <<<'EOT'\n" + text + "\nEOT;\necho str_replace('a', 'A', $t . \"\\n\"); ?>"
    result["split1m.php"] = ("<?php $t = <<<'EOT'\n" + text + "\nEOT;\n$p = explode(',', $t . \"\\n\"); "
                             "echo $p[count($p) - 1]; ?>")
    return result



def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mod_oxa")
    parser.add_argument("report")
    parser.add_argument("modules", nargs="+")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--connections", type=int, default=8)
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    sources = pages()
    modules = [os.path.abspath(module) for module in options.modules]
    with OXAServer(pages=sources, modules=modules, servers=8, extra_config=PHP_CONFIG) as server:
        base = f"http://127.0.0.1:{server.port}/"
        answers = {}
        for name in sources:
            answer = server.request("GET", "/" + name)
            if answer.status != 200:
                raise RuntimeError(f"{name}: {answer}")
            answers[name] = answer.body.strip()
        # OXA and PHP give the same results.
        expected_sum = str(10000 * 10001 // 2).encode()
        if answers["math10000.oxa"] != expected_sum or answers["math10000.php"] != expected_sum:
            raise RuntimeError(f"sums: {answers['math10000.oxa'][:80]} / {answers['math10000.php'][:80]}")
        for kind in ("replace", "split"):
            if answers[f"{kind}1m.oxa"] != answers[f"{kind}1m.php"]:
                raise RuntimeError(f"{kind}: OXA and PHP differ")
        for name in sources:
            rate(base + name, 1, options.connections, timeout=30)  # warm-up: children, caches
        rates = {name: rate(base + name, options.duration, options.connections, timeout=30) for name in sources}

    lines = [f"{name:16s} {value:10.1f} requests/s" for name, value in rates.items()]
    for oxa, php in (("math10000.oxa", "math10000.php"), ("replace1m.oxa", "replace1m.php"),
                     ("split1m.oxa", "split1m.php")):
        lines.append(f"{oxa} / {php}: {rates[oxa] / rates[php]:.3f}")
    for small, large, what in (("math2500.oxa", "math10000.oxa", "2,500 / 10,000 terms"),
                               ("replace256k.oxa", "replace1m.oxa", "replace 256 KB / 1 MB"),
                               ("split256k.oxa", "split1m.oxa", "split 256 KB / 1 MB"),
                               ("plain256k.oxa", "plain1m.oxa", "plain page 256 KB / 1 MB")):
        lines.append(f"1/rate {what}: {1000.0 / rates[small]:.3f} ms, {1000.0 / rates[large]:.3f} ms, "
                     f"ratio {rates[small] / rates[large]:.2f} (4.00 is linear)")
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
