// Decimal number speed: text in and out, and the four operations on amounts
// of the size a shopping basket handles, plus one wide operand set.
#include "OXANumber.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ReadText(benchmark::State& state)
{
    OXANumber number;
    for (auto _ : state) {
        number.AssignString("-12345.6789");
        benchmark::DoNotOptimize(number);
    }
}
BENCHMARK(BM_ReadText);

void BM_TextRoundTrip(benchmark::State& state)
{
    OXANumber number;
    for (auto _ : state) {
        number.AssignString("1234567.89012345");
        OXAString text = number.GetStringRepresentation(2, true);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_TextRoundTrip);

void BM_Add(benchmark::State& state)
{
    OXANumber total("0.01");
    OXANumber const price("19.99");
    for (auto _ : state) {
        total += price;
        total -= price;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_Add);

void BM_Multiply(benchmark::State& state)
{
    OXANumber const price("19.99");
    OXANumber const rate("1.0825");
    for (auto _ : state) {
        OXANumber taxed = price * rate;
        benchmark::DoNotOptimize(taxed);
    }
}
BENCHMARK(BM_Multiply);

void BM_Divide(benchmark::State& state)
{
    OXANumber const total("1234.56");
    OXANumber const count("7");
    for (auto _ : state) {
        OXANumber share = total / count;
        benchmark::DoNotOptimize(share);
    }
}
BENCHMARK(BM_Divide);

// Thirty integer digits and eight fraction digits on each side.
void BM_WideMultiplyDivide(benchmark::State& state)
{
    OXANumber const left("123456789012345678901234567890.12345678");
    OXANumber const right("0.98765432");
    for (auto _ : state) {
        OXANumber product = left * right;
        OXANumber quotient = product / right;
        benchmark::DoNotOptimize(quotient);
    }
}
BENCHMARK(BM_WideMultiplyDivide);

} // namespace
