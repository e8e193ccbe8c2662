// A 50-line basket whose every line names a price, a shipping and a tax
// rule, shown through the basket tag in process (the module test host and
// the shopping probe, the basket's own sources): the time of a warm request
// (rules in the cache), of a cold one (the rule stamp moved before each, so
// every rule is read again), and of the stamp check itself (one stat) beside
// a warm request.
//
//     basket_rules_bench [REQUESTS [REPORT]]
#include "OXAModuleTestHost.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const int kLines = 50;

bool Execute(const std::string& file_i, const std::string& sql_i)
{
    sqlite3* database = nullptr;
    const bool done = sqlite3_open(file_i.c_str(), &database) == SQLITE_OK &&
                      sqlite3_exec(database, sql_i.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(database);
    return done;
}

double Seconds(std::chrono::steady_clock::time_point since_i)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since_i).count();
}

// A new stamp file in the folder (a new file, as the module writes it).
void MoveStamp(const std::string& stamp_i)
{
    std::ofstream(stamp_i + ".new") << "bench\n";
    std::rename((stamp_i + ".new").c_str(), stamp_i.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    const int requests = argc > 1 ? std::atoi(argv[1]) : 200;
    OXAModuleTestHost host;
    if (!host.Install(OXA_SHOPPING_PROBE)) {
        std::fprintf(stderr, "the shopping probe did not load\n");
        return 1;
    }
    host.RunPage("<oxaSBProbeTables>");
    const std::string database = host.RegionDatabase();
    std::string sql = "INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES ('shop', 7000, 'shop');"
                      "INSERT INTO __OXADB__SB_Ship_Rules__ (Name, BaseCharge, BaseChargeScale, SegmentCount, Scope, "
                      "StartValue, EndValue, Charge, Scale, Step, Scheme) VALUES ('perUnit', '', '', 1, 'item', '1', "
                      "'0', '0.75', 'dollars', '1', 'quantity');"
                      "INSERT INTO __OXADB__SB_Tax_Rules__ (Name, SegmentCount, Scope, Percent, Location, NextRule) "
                      "VALUES ('country', 1, 'item', '5', '*', 'state'), ('state', 1, 'item', '2.5', '*', '');";
    for (int line = 0; line < kLines; ++line)
        sql += "INSERT INTO __OXADB__SB_Data__ (Token, UniqueID, Quantity, QuantityMultiplier, ProductID, Price, "
               "Shipping, Weight, PriceRule, ShippingRule, TaxRule) VALUES ('BENCH', '1." + std::to_string(line) +
               "', " + std::to_string(1 + line % 6) + ", 1, 'P" + std::to_string(line) +
               "', 9.99, 0, 0.5, 'buyOneGetOneFree', 'perUnit', 'country');";
    if (!Execute(database, sql)) {
        std::fprintf(stderr, "the basket could not be written\n");
        return 1;
    }
    host.Request().query = "oxaToken=BENCH";
    const std::string page = "<oxaSBProbeBasket handle=\"shop\">&oxaSBItemTotal;,</oxaSBProbeBasket>";
    const std::string expected = host.RunPage(page).body;
    if (expected.empty() || expected.find("Error") != std::string::npos) {
        std::fprintf(stderr, "the basket page failed:\n%s\n", expected.c_str());
        return 1;
    }
    // Each request's time, checked against the first answer, the stamp
    // moved before each when cold.
    const auto run = [&](const std::string& stamp_i) {
        double total = 0;
        for (int n = 0; n < requests; ++n) {
            if (!stamp_i.empty())
                MoveStamp(stamp_i);
            const auto start = std::chrono::steady_clock::now();
            const std::string body = host.RunPage(page).body;
            total += Seconds(start);
            if (body != expected) {
                std::fprintf(stderr, "a request showed another basket:\n%s\n", body.c_str());
                std::exit(1);
            }
        }
        return total / requests;
    };
    // The stamp lives in the region's data folder "SB".
    std::string stampPath;
    {
        const OXAModuleTestPage bumped = host.RunPage("<oxaSBProbeBumpRules>");
        if (bumped.body != "bumped") {
            std::fprintf(stderr, "the stamp could not be written\n");
            return 1;
        }
        const std::string find = "find " + host.Folder() + " -name Rules.stamp";
        FILE* found = popen(find.c_str(), "r");
        char line[4096] = {0};
        if (found && std::fgets(line, sizeof line, found))
            stampPath = std::string(line, std::string(line).find('\n'));
        if (found)
            pclose(found);
    }
    if (stampPath.empty()) {
        std::fprintf(stderr, "no stamp file\n");
        return 1;
    }
    // Alternating rounds, so that the machine's load weighs on both alike.
    double warm = 0;
    double cold = 0;
    run(std::string());
    for (int round = 0; round < 4; ++round) {
        cold += run(stampPath) / 4;
        warm += run(std::string()) / 4;
    }
    const int stats = 100000;
    struct stat status;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < stats; ++n)
        stat(stampPath.c_str(), &status);
    const double check = Seconds(start) / stats;

    char report[512];
    std::snprintf(report, sizeof report,
                  "50-line basket, price, shipping and tax rules, %d requests each\n"
                  "warm request (rules cached):      %9.1f us\n"
                  "cold request (stamp moved first): %9.1f us\n"
                  "stamp check (one stat):           %9.3f us = %.3f%% of a warm request\n",
                  requests, warm * 1e6, cold * 1e6, check * 1e6, 100 * check / warm);
    std::fputs(report, stdout);
    if (argc > 2)
        std::ofstream(argv[2]) << report;
    return 0;
}
