// Tag tokenizer throughput. The page benchmarks run over several sizes and
// report their fitted complexity: tokenizing must stay linear in the page
// size, for ordinary pages as for long text runs and for closing tags that
// find nothing to pair with.
#include "OXAStringStream.h"
#include "OXATagTokenizer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// About size_i bytes of page: paragraphs of text with HTML markup, and every
// fourth paragraph an engine tag pair with a nested pair inside; roughly one
// tag per 330 bytes (about 300 tags in 100 KB).
OXAString MakePage(std::size_t size_i)
{
    const std::string text =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
        "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip "
        "ex ea commodo consequat. ";
    std::string page = "<html><head><title>Page</title></head><body>\n";
    for (int paragraph = 0; page.size() < size_i; ++paragraph)
    {
        if (paragraph % 4 == 0)
            page += "<oxaIf name=\"visitor\" value=\"a > b\">" + text + "<oxaGet name=\"count\"></oxaGet></oxaIf>\n";
        else
            page += "<p class=\"body\">" + text + "</p>\n";
    }
    page += "</body></html>\n";
    return OXAString(page.data(), static_cast<OXAUInt32>(page.size()));
}

void Tokenize(benchmark::State& state_i, const OXAString& page_i, bool pairHTML_i)
{
    for (auto _ : state_i)
    {
        OXATagTokenizer tokenizer(OXAStringStream(page_i), pairHTML_i);
        benchmark::DoNotOptimize(tokenizer.GetLastTokenInList());
    }
    state_i.SetBytesProcessed(static_cast<int64_t>(state_i.iterations()) * page_i.GetLength());
    state_i.SetComplexityN(page_i.GetLength());
}

void BM_TokenizePage(benchmark::State& state_i)
{
    Tokenize(state_i, MakePage(static_cast<std::size_t>(state_i.range(0))), state_i.range(1) != 0);
}
BENCHMARK(BM_TokenizePage)->ArgsProduct({{100 << 10}, {0, 1}});
BENCHMARK(BM_TokenizePage)
    ->ArgsProduct({benchmark::CreateRange(25 << 10, 800 << 10, 2), {0}})
    ->Complexity(benchmark::oN);

// Tokenizing and joining the tokens back into one string.
void BM_TokenizeAndJoinPage(benchmark::State& state_i)
{
    const OXAString page = MakePage(100 << 10);
    for (auto _ : state_i)
    {
        OXATagTokenizer tokenizer(OXAStringStream(page), false);
        OXAString joined;
        tokenizer.EmptyTokenList(joined);
        benchmark::DoNotOptimize(joined.GetLength());
    }
    state_i.SetBytesProcessed(static_cast<int64_t>(state_i.iterations()) * page.GetLength());
}
BENCHMARK(BM_TokenizeAndJoinPage);

// One text token as long as the page.
void BM_TokenizeOneTextRun(benchmark::State& state_i)
{
    Tokenize(state_i, OXAString('x', static_cast<OXAUInt32>(state_i.range(0))), false);
}
BENCHMARK(BM_TokenizeOneTextRun)->Range(25 << 10, 800 << 10)->Complexity(benchmark::oN);

// Start tags that nothing closes and closing tags that close nothing: each
// closing tag looks for a partner.
void BM_TokenizeUnpairedTags(benchmark::State& state_i)
{
    std::string page;
    while (page.size() < static_cast<std::size_t>(state_i.range(0)))
        page += "<oxaOpen a=1><div>";
    while (page.size() < 2 * static_cast<std::size_t>(state_i.range(0)))
        page += "</oxaClose></div>";
    Tokenize(state_i, OXAString(page.data(), static_cast<OXAUInt32>(page.size())), true);
}
BENCHMARK(BM_TokenizeUnpairedTags)->Range(8 << 10, 256 << 10)->Complexity(benchmark::oN);

// The page in range mode, as the tag processor reads it: tokenized, or
// loaded from the image a first tokenizing left (as the page cache does for a
// page that has not changed).
class RangeTokenizer : public OXATagTokenizer
{
public:
    RangeTokenizer() : OXATagTokenizer(false)
    {
        myTextsAsRanges = true;
        myFoldPlainHTMLTags = true;
    }
};

void BM_TokenizeOrLoadPage(benchmark::State& state_i)
{
    const OXAString page = MakePage(static_cast<std::size_t>(state_i.range(0)));
    std::shared_ptr<const OXATagTokenizer::ListImage> image;
    RangeTokenizer().Process(OXAStringStream(page), image);
    const bool load = state_i.range(1) != 0;
    for (auto _ : state_i)
    {
        RangeTokenizer tokenizer;
        std::shared_ptr<const OXATagTokenizer::ListImage> slot = image;
        if (load)
            tokenizer.Process(OXAStringStream(page), slot);
        else
            tokenizer.Process(OXAStringStream(page));
        benchmark::DoNotOptimize(tokenizer.GetLastTokenInList());
    }
    state_i.SetBytesProcessed(static_cast<int64_t>(state_i.iterations()) * page.GetLength());
}
BENCHMARK(BM_TokenizeOrLoadPage)->ArgsProduct({{6 << 10, 100 << 10}, {0, 1}});

}  // namespace
