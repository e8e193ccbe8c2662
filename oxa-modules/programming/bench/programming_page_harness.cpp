// Runs the pages of bench/programming_bench.py in process, through the module
// test host, with the programming and essentials modules installed: a
// load-independent measure under callgrind, where the Apache benchmark's
// rates move with the machine's load.
//
//     programming_page_harness PAGE [REPEATS [PROGRAMMING.so ESSENTIALS.so]]
//
// PAGE is vars, loop1000 or loop4000; the modules are the built ones unless
// given (a copy of an earlier build, for a before and after). Every run's body is checked against
// what the page must show, so a faster wrong answer cannot pass.
#include "OXAModuleTestHost.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int kVariables = 20;
const int kLoopSteps = 10;

std::string VarsPage()
{
    std::string page = "<html><body>\n";
    for (int n = 1; n <= kVariables; ++n)
        page += "<oxaSet name=\"v" + std::to_string(n) + "\">value " + std::to_string(n) + "</oxaSet>\n";
    for (int n = 1; n <= kVariables; ++n)
        page += "<p><oxaGet name=\"v" + std::to_string(n) + "\"></p>\n";
    page += "<ul><oxaLoop first=\"1\" last=\"" + std::to_string(kLoopSteps) +
            "\" indexName=\"i\"><li>item &oxaLoopIndexi;</li></oxaLoop></ul>\n</body></html>\n";
    return page;
}

std::string VarsShown()
{
    std::string shown;
    for (int n = 1; n <= kVariables; ++n)
        shown += "<p>value" + std::to_string(n) + "</p>";
    shown += "<ul>";
    for (int i = 1; i <= kLoopSteps; ++i)
        shown += "<li>item" + std::to_string(i) + "</li>";
    return shown + "</ul>";
}

std::string LoopPage(int steps_i)
{
    return "<oxaLoop first=\"1\" last=\"" + std::to_string(steps_i) +
           "\" indexName=\"i\">&oxaLoopIndexi; </oxaLoop>\n";
}

std::string LoopShown(int steps_i)
{
    std::string shown;
    for (int i = 1; i <= steps_i; ++i)
        shown += std::to_string(i);
    return shown;
}

// The text without blanks, as the Apache benchmark compares pages.
std::string Squeezed(const std::string& text_i)
{
    std::string squeezed;
    for (char c : text_i)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            squeezed += c;
    return squeezed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s vars|loop1000|loop4000 [repeats [programming.so essentials.so]]\n",
                     argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
    std::string page;
    std::string shown;
    if (name == "vars") {
        page = VarsPage();
        shown = VarsShown();
    } else if (name == "loop1000" || name == "loop4000") {
        const int steps = name == "loop1000" ? 1000 : 4000;
        page = LoopPage(steps);
        shown = LoopShown(steps);
    } else {
        std::fprintf(stderr, "unknown page %s\n", name.c_str());
        return 2;
    }
    OXAModuleTestHost host;
    const std::string programming = argc > 4 ? argv[3] : OXA_PROGRAMMING_MODULE;
    const std::string essentials = argc > 4 ? argv[4] : OXA_ESSENTIALS_MODULE;
    if (!host.Install(programming) || !host.Install(essentials)) {
        std::fprintf(stderr, "the modules did not load\n");
        return 1;
    }
    for (int run = 0; run < repeats; ++run) {
        const std::string body = host.RunPage(page).body;
        const std::string squeezed = Squeezed(body);
        if (squeezed.find(shown) == std::string::npos) {
            std::fprintf(stderr, "%s shows otherwise:\n%s\n", name.c_str(), body.substr(0, 400).c_str());
            return 1;
        }
    }
    return 0;
}
