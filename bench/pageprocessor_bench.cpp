// Page processing throughput: a page with built-in tags, paired tags with
// bodies and embedded tags in engine and HTML tags, turned into the full
// response by the console web page processor. The sized runs report their
// fitted complexity: tags run on the token list in place and the page is
// copied once, so the time must stay linear in the page size.
#include "ConsoleOXACore.h"
#include "ConsoleWebPageProcessor.h"
#include "OXADomainPreferences.h"
#include "OXARegionPreferences.h"
#include "OXAStringStream.h"
#include "OXATag.h"
#include "OXATagDispatcher.h"
#include "OXATagProcessingInfo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// One module tag, oxaEcho, that writes its "text" parameter.
class EchoDispatcher : public OXATagDispatcher
{
public:
    bool FindTag(const OXATag& tag_i, OXADomainPreferences&, OXARegionPreferences&,
                 Registration& registration_o) override
    {
        if (tag_i != myEcho)
            return false;
        registration_o.module = this;
        registration_o.options = 0;
        return true;
    }

    OXAAPI_Status ProcessTag(const Registration&, OXATagProcessingInfo& info_io, OXADomainPreferences&,
                             OXARegionPreferences&, OXAString& output_io) override
    {
        info_io.GetTagParameter(OXAStringID("text", kOXAIgnoreCase), output_io);
        return 0;
    }

private:
    const OXATag myEcho{"oxaEcho"};
};

// A console core in a temporary folder, removed at the end.
class BenchCore
{
public:
    BenchCore()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "oxa-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        myFolder = pattern;
        myCore = new ConsoleOXACore(OXAFileSpecification((myFolder + "/runtime").c_str()),
                                    OXAFolderSpecification((myFolder + "/logs").c_str()), myClient, myDisplay);
    }
    ~BenchCore()
    {
        delete myCore;
        std::error_code ignored;
        std::filesystem::remove_all(myFolder, ignored);
    }

    // The full response text of the page.
    OXAString Respond(const OXAString& page_i)
    {
        OXADomainPreferences& domain = myCore->myPreferences.FindMatchingDomain("bench.test");
        OXARegionPreferences& region = domain.GetRegionalPreferencesForScriptName("/bench.oxa");
        ConsoleWebPageProcessor processor(*myCore, myCore->myPreferences, domain, region, myCore->myModuleManager,
                                          myCore->myInstallationFolder,
                                          OXAFolderSpecification(myFolder.c_str()),
                                          OXAFileSystemItem((myFolder + "/bench.oxa").c_str()), "/bench.oxa",
                                          std::make_unique<OXAStringStream>(page_i),
                                          OXAStringID("GET", kOXAIgnoreCase));
        processor.SetTagDispatcher(&myDispatcher);
        return processor.GetProcessedStream();
    }

private:
    std::string myFolder;
    std::ostringstream myClient;
    std::ostringstream myDisplay;
    EchoDispatcher myDispatcher;
    ConsoleOXACore* myCore = nullptr;
};

// About size_i bytes: paragraphs of text and markup; every fourth paragraph
// holds an HTML tag with an embedded tag, a paired oxaDoNotProcess, a module
// tag whose value is an embedded tag, an oxaGetErrorParameter and an
// oxaDebug: five tags and two embedded tags per 1.4 KB, about 360 tags and
// 145 embedded tags in 100 KB.
OXAString MakePage(std::size_t size_i)
{
    const std::string text =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
        "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip "
        "ex ea commodo consequat. ";
    std::string page = "<html><head><title>Page</title></head><body>\n";
    for (int paragraph = 0; page.size() < size_i; ++paragraph) {
        if (paragraph % 4 == 0) {
            page += "<p title={oxaEcho text=\"note\"}>" + text +
                    "<oxaDoNotProcess> <b>kept</b> </oxaDoNotProcess>"
                    "<oxaEcho text={oxaEcho text=\"inner\"}><oxaGetErrorParameter name=\"type\">"
                    "<oxaDebug mode=\"clear\"></p>\n";
        } else {
            page += "<p class=\"body\">" + text + "</p>\n";
        }
    }
    page += "</body></html>\n";
    return OXAString(page.data(), static_cast<OXAUInt32>(page.size()));
}

// The page must come out processed, not as an error page.
bool ProcessedWell(BenchCore& core_i, const OXAString& page_i)
{
    const OXAString response = core_i.Respond(page_i);
    return !response.Contains("Wow!") && response.Contains("<p title=\"note\">") &&
           response.Contains("<b>kept</b>inner") && !response.Contains("<oxa");
}

void BM_ProcessPage100KB(benchmark::State& state_io)
{
    BenchCore core;
    const OXAString page = MakePage(100 * 1024);
    if (!ProcessedWell(core, page))
        state_io.SkipWithError("the page was not processed as expected");
    for (auto _ : state_io)
        benchmark::DoNotOptimize(core.Respond(page));
    state_io.SetBytesProcessed(static_cast<int64_t>(state_io.iterations()) * page.GetLength());
}
BENCHMARK(BM_ProcessPage100KB)->Unit(benchmark::kMicrosecond);

// The built-in-tag page of bench/apache_bench.py: 72 paragraphs of text and
// 25 blocks kept as written, each holding an oxaStop that is never carried
// out; what each block costs beyond the text is the per-tag cost.
OXAString MakeBuiltInTagPage(bool withBlocks_i = true)
{
    const std::string paragraph =
        "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.</p>\n";
    std::string page = "<html><body>\n";
    for (int number = 0; number < 72; ++number) {
        page += paragraph;
        if (withBlocks_i && number < 25)
            page += "<oxaDoNotProcess><b>" + std::to_string(number) + "</b><oxaStop></oxaDoNotProcess>\n";
    }
    page += "</body></html>\n";
    return OXAString(page.data(), static_cast<OXAUInt32>(page.size()));
}

void BM_ProcessBuiltInTagPage(benchmark::State& state_io)
{
    BenchCore core;
    const OXAString page = MakeBuiltInTagPage();
    const OXAString response = core.Respond(page);
    if (!response.Contains("<b>24</b><oxaStop>") || response.Contains("DoNotProcess"))
        state_io.SkipWithError("the page was not processed as expected");
    for (auto _ : state_io)
        benchmark::DoNotOptimize(core.Respond(page));
    state_io.SetBytesProcessed(static_cast<int64_t>(state_io.iterations()) * page.GetLength());
}
BENCHMARK(BM_ProcessBuiltInTagPage)->Unit(benchmark::kMicrosecond);

// The same page without the blocks: what the text costs.
void BM_ProcessTagFreePage(benchmark::State& state_io)
{
    BenchCore core;
    const OXAString page = MakeBuiltInTagPage(false);
    for (auto _ : state_io)
        benchmark::DoNotOptimize(core.Respond(page));
    state_io.SetBytesProcessed(static_cast<int64_t>(state_io.iterations()) * page.GetLength());
}
BENCHMARK(BM_ProcessTagFreePage)->Unit(benchmark::kMicrosecond);

void BM_ProcessPageBySize(benchmark::State& state_io)
{
    BenchCore core;
    const OXAString page = MakePage(static_cast<std::size_t>(state_io.range(0)));
    if (!ProcessedWell(core, page))
        state_io.SkipWithError("the page was not processed as expected");
    for (auto _ : state_io)
        benchmark::DoNotOptimize(core.Respond(page));
    state_io.SetComplexityN(state_io.range(0));
    state_io.SetBytesProcessed(static_cast<int64_t>(state_io.iterations()) * page.GetLength());
}
BENCHMARK(BM_ProcessPageBySize)->Arg(100 << 10)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Complexity()->Unit(benchmark::kMicrosecond);

} // namespace
