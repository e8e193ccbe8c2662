"""A 20-line shopping basket page through one private Apache (prefork) with
mod_oxa and the shopping basket module, beside the same page in PHP with PDO
on the same SQLite file (Debian's mod_php in the same server) and a static
file of the same bytes. Every line names the seeded price rule
"buyOneGetOneFree" (every second unit free): the OXA page shows the basket
through oxaShoppingBasket, the PHP page reads the lines and the rule with PDO
and prices them with the same arithmetic. Each page is checked to send the
same bytes first; then wrk runs against each in interleaved rounds, and the
report gives each page's median rate, the server's CPU time per request and
the ratio of the basket to PHP.

    python3 basket_page_bench.py MOD_OXA SHOPPING_MODULE ESSENTIALS_MODULE PROBE_MODULE REPORT
        [--duration S] [--rounds N] [--connections N]
"""

import argparse
import os
import sqlite3
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from apache_bench import MOD_PHP, rate, write_report  # noqa: E402
from oxa_e2e import OXAServer  # noqa: E402

SERVER_CONFIG = (
    "EnableMMAP Off\n"
    f"LoadModule php_module {MOD_PHP}\n"
    '<FilesMatch "\\.php$">\n    SetHandler application/x-httpd-php\n</FilesMatch>\n'
)
LINES = 20
TOKEN = "BENCH20"

OXA_PAGE = ('<html><body>\n<oxaShoppingBasket handle="bench">&oxaDBFieldProductID; &oxaSBItemPriceTotal;<br>'
            '</oxaShoppingBasket><p>Total <oxaGet name="oxaSBTotal"></p>\n</body></html>\n')

# The same lines and rule, read with PDO and priced as the module prices an
# item rule with a percent break counted in quantity steps.
PHP_PAGE = r"""<?php
$db = new PDO('sqlite:DATABASE');
$lines = $db->prepare('SELECT ProductID, Quantity, QuantityMultiplier, Price, PriceRule FROM __OXADB__SB_Data__ '
                      . 'WHERE Token = ? ORDER BY OXAIDFIELD');
$lines->execute([$_GET['oxaToken'] ?? '']);
$rules = [];
$find = $db->prepare('SELECT StartValue, EndValue, PriceBreak, Scale, Step FROM __OXADB__SB_Price_Rules__ WHERE Name = ?');
$out = "<html><body>\n";
$sum = 0;
foreach ($lines as $line) {
    $q = (float)$line['Quantity']; $m = (float)$line['QuantityMultiplier']; $p = (float)$line['Price'];
    $total = round($p * $q * $m, 4);
    $name = $line['PriceRule'];
    if ($name !== '') {
        if (!isset($rules[$name])) { $find->execute([$name]); $rules[$name] = $find->fetch(PDO::FETCH_ASSOC); }
        $r = $rules[$name];
        $start = (float)$r['StartValue']; $step = (float)$r['Step'];
        if ($q >= $start) {
            $n = $step > 0 ? floor(($q - $start) / $step) + 1 : 1;
            $break = round((float)$r['PriceBreak'] * 0.01 * $step * $m * $p, 2);
            $total = max(0, $total - $n * $break);
        }
    }
    $sum += $total;
    $out .= $line['ProductID'] . ' ' . number_format($total, 2, '.', '') . '<br>';
}
$out .= '<p>Total ' . number_format($sum, 2, '.', '') . "</p>\n</body></html>\n";
echo $out;
"""


def main():
    parser = argparse.ArgumentParser()
    for name in ("mod_oxa", "shopping", "essentials", "probe", "report"):
        parser.add_argument(name)
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--connections", type=int, default=8)
    options = parser.parse_args()
    os.environ["OXA_E2E_MOD_OXA"] = os.path.abspath(options.mod_oxa)
    modules = [os.path.abspath(path) for path in (options.shopping, options.essentials, options.probe)]
    with OXAServer(pages={"basket.oxa": OXA_PAGE, "tables.oxa": "<oxaSBProbeTables>"},
                   modules=modules, servers=8, extra_config=SERVER_CONFIG) as server:
        if not server.request("GET", "/tables.oxa").text.startswith("5 tables"):
            raise RuntimeError("the basket tables were not built")
        database = server.region_database()
        with sqlite3.connect(database) as connection:
            connection.execute("INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES "
                               "('bench', 7000, 'bench'), ('bench', 7001, 'Token')")
            connection.executemany(
                "INSERT INTO __OXADB__SB_Data__ (Token, UniqueID, Quantity, QuantityMultiplier, ProductID, Price, "
                "Shipping, Weight, PriceRule) VALUES (?, ?, ?, 1, ?, ?, 0, 0, 'buyOneGetOneFree')",
                [(TOKEN, f"1.{n}", 1 + n % 5, f"P{n}", 4.5 + n) for n in range(LINES)])
        server.write_page("basket.php", PHP_PAGE.replace("DATABASE", database))
        query = f"?oxaToken={TOKEN}"
        oxa = server.request("GET", "/basket.oxa" + query).body
        php = server.request("GET", "/basket.php" + query).body
        if oxa != php or b"Total" not in oxa:
            raise RuntimeError(f"the pages differ:\n{oxa.decode()}\n---\n{php.decode()}")
        server.write_page("static.html", oxa.decode())
        base = f"http://127.0.0.1:{server.port}/"
        targets = {"static file": "static.html", "OXA basket": "basket.oxa" + query, "PHP PDO": "basket.php" + query}
        for path in targets.values():
            rate(base + path, 1, options.connections)  # warm-up: children, caches
        rates = {name: [] for name in targets}
        costs = {name: [] for name in targets}
        for _ in range(options.rounds):
            for name, path in targets.items():
                value, cpu = rate(base + path, options.duration, options.connections, server)
                rates[name].append(value)
                costs[name].append(cpu)
    lines = [f"{LINES}-line basket, price rule on every line; {options.rounds} rounds of {options.duration} s, "
             f"{options.connections} connections"]
    for name in targets:
        lines.append(f"{name:12s} {statistics.median(rates[name]):9.1f} requests/s "
                     f"({min(rates[name]):.1f}-{max(rates[name]):.1f}), "
                     f"{statistics.median(costs[name]):8.1f} us CPU/request")
    lines.append(f"OXA basket / PHP: {statistics.median(rates['OXA basket']) / statistics.median(rates['PHP PDO']):.3f}")
    write_report(options.report, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
