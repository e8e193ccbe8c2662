// Regular-expression compilation and searching.
#include "OXARegExp.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times the regular-expression class in two parts: compiling a pattern, and executing a compiled
// one from offset 0. Apart from the compile benchmark, each one builds its expression and subject
// string before the timed loop, so only the search is measured.
const char* const kEmailExpression = "^[A-Za-z0-9._-]+@([A-Za-z0-9-]+[.])+[A-Za-z]{2,4}$";
const char* const kDateExpression =
    "(\\c{3})[,] (\\d{1,2}) (\\c{3}) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) ([-+]?[0-9GMT]{3,4})";

void BM_CompileDateExpression(benchmark::State& state_i)
{
    const OXAString expression(kDateExpression);
    for (auto _ : state_i) {
        // A new object each iteration keeps every compile starting from the same state; its
        // construction and destruction are timed too.
        OXARegExp compiled;
        benchmark::DoNotOptimize(compiled.Compile(expression));
    }
}
BENCHMARK(BM_CompileDateExpression);

void BM_Match(benchmark::State& state_i, const char* expression_i, const char* text_i)
{
    OXARegExp compiled(expression_i);
    const OXAString text(text_i);
    for (auto _ : state_i)
        benchmark::DoNotOptimize(compiled.Execute(text, 0));
}
// The repeated group has to take "mail.", "example." and "co." so that "uk" is left for the final
// two to four letters.
BENCHMARK_CAPTURE(BM_Match, EmailAddress, kEmailExpression, "first.last-name@mail.example.co.uk");
BENCHMARK_CAPTURE(BM_Match, DateHeader, kDateExpression, "Date: Sun, 06 Nov 1994 08:49:37 GMT");

// A search that tries every offset of a text before it finds the match at its end.
void BM_SearchLongText(benchmark::State& state_i)
{
    OXARegExp compiled("(\\d{4})-(\\d{2})");
    std::string text;
    // The filler is 34 bytes and has no run of four digits, so it can't match early. For 256,
    // eight copies give 272 bytes and the date makes 279, hence the byte count below uses the real
    // size.
    while (text.size() < (size_t)state_i.range(0))
        text += "lorem ipsum 12 dolor 3-4 sit amet ";
    text += "2024-05";
    const OXAString subject(text.data(), (OXAUInt32)text.size());
    for (auto _ : state_i)
        benchmark::DoNotOptimize(compiled.Execute(subject, 0));
    state_i.SetBytesProcessed((int64_t)state_i.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_SearchLongText)->Range(256, 64 << 10);

// The costly case of a greedy engine: every try runs to the end of the text.
void BM_SearchWithoutMatch(benchmark::State& state_i)
{
    OXARegExp compiled("a*b");
    const std::string text((size_t)state_i.range(0), 'a');
    const OXAString subject(text.data(), (OXAUInt32)text.size());
    for (auto _ : state_i)
        benchmark::DoNotOptimize(compiled.Execute(subject, 0));
    state_i.SetComplexityN(state_i.range(0));
}
// Complexity() without an argument lets the library choose the best-fitting curve instead of
// assuming linear growth.
BENCHMARK(BM_SearchWithoutMatch)->Range(64, 4 << 10)->Complexity();

} // namespace
