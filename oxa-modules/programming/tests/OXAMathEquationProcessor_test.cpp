// The math processor alone, at precisions the tag never asks for: a result
// that the precision cannot hold fails, never comes back as a null number
// with success.
#include "OXAMathEquationProcessor.h"

#include <gtest/gtest.h>

namespace {

TEST(OXAMathEquationProcessorTest, APowerWithoutIntegerRoomOverflows)
{
    const struct
    {
        int precision;
        int scale;
        const char* equation;
        bool solves;
    } cases[] = {
        {5, 5, "0^0", false},     // 1 has no room: no integer digits at all
        {5, 5, "0.5^0.9", false}, // the exponent's integer part is 0 too
        {6, 5, "0^0", true},      // one integer digit: 1
        {6, 5, "0.5^-1", true},   // 2
        {6, 5, "0.5^3", true},    // 0.125
    };
    for (const auto& c : cases) {
        OXAMathEquationProcessor processor(c.precision, c.scale);
        ASSERT_EQ(0u, processor.ProcessEquation(c.equation)) << c.equation;
        OXANumber result;
        const OXAAPI_Status status = processor.SolveEquation(result);
        if (c.solves) {
            EXPECT_EQ(0u, status) << c.equation;
            EXPECT_FALSE(result.IsNull()) << c.equation;
            EXPECT_FALSE(result.IsZero()) << c.equation;
        } else {
            EXPECT_NE(0u, status) << c.equation;
            EXPECT_EQ(OXAMathEquationProcessor::kOverflow, processor.GetFault()) << c.equation;
        }
    }
}

} // namespace
