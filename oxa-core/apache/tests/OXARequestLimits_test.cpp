/*
 * Checks the counting and the reading of limits in OXARequestLimits with tables of inputs and
 * expected results. ReadLimit is called directly with a variable of its own, since
 * GetBodyTimeLimit and GetArgumentLimit keep their first value and could not be tried with
 * several.
 */
#include "OXARequestLimits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(OXARequestLimitsTest, CountArguments)
{
    const struct
    {
        const char* text;
        OXAUInt32 count;
    } cases[] = {
        {"", 0}, {"a=1", 1}, {"a=1&b=2", 2}, {"a=1&&b=2&", 4}, {"&", 2}, {"no-equals-sign", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OXARequestLimits::CountArguments(c.text), c.count) << c.text;
}

TEST(OXARequestLimitsTest, CountParts)
{
    // Holds "--XyZ" four times: two begin a part, one stands inside a line and one is followed by
    // "--", which leaves 2.
    const std::string two = "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                            "--XyZ\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\nin --XyZ text\r\n"
                            "--XyZ--\r\n";
    const struct
    {
        const char* what;
        std::string body;
        const char* contentType;
        OXAUInt32 count;
    } cases[] = {
        {"two parts, a delimiter inside a line not counted", two, "multipart/form-data; boundary=XyZ", 2},
        {"quoted boundary", two, "multipart/form-data; boundary=\"XyZ\"", 2},
        {"boundary in other letter case, then parameters", two, "multipart/form-data; BOUNDARY=XyZ; charset=x", 2},
        {"another boundary", two, "multipart/form-data; boundary=Other", 0},
        {"no boundary", two, "multipart/form-data", 0},
        {"no closing delimiter", "--XyZ\r\n\r\n1\r\n--XyZ\r\n\r\n2", "multipart/form-data; boundary=XyZ", 2},
        {"empty body", "", "multipart/form-data; boundary=XyZ", 0},
    };
    for (const auto& c : cases) {
        const OXAString body(c.body.data(), static_cast<OXAUInt32>(c.body.size()));
        EXPECT_EQ(OXARequestLimits::CountParts(body, c.contentType), c.count) << c.what;
    }
}

TEST(OXARequestLimitsTest, ReadLimitTakesOnlyPositiveWholeNumbers)
{
    // The default is 7, so a result of 7 means that the value was refused. 4294967295 is the
    // largest 32-bit value; one more must give the default rather than wrap to 0.
    const struct
    {
        const char* value; // nullptr: unset
        OXAUInt32 limit;
    } cases[] = {
        {nullptr, 7}, {"", 7}, {"25", 25}, {"0", 7}, {"-3", 7}, {"12x", 7}, {" 5", 7}, {"4294967296", 7},
        {"4294967295", 4294967295u},
    };
    for (const auto& c : cases) {
        // Unset and empty are separate cases, as setenv with "" still defines the variable.
        if (c.value)
            setenv("OXA_TEST_REQUEST_LIMIT", c.value, 1);
        else
            unsetenv("OXA_TEST_REQUEST_LIMIT");
        EXPECT_EQ(OXARequestLimits::ReadLimit("OXA_TEST_REQUEST_LIMIT", 7), c.limit) << (c.value ? c.value : "unset");
    }
    // The environment belongs to the whole process, so the last value would otherwise remain for
    // later tests.
    unsetenv("OXA_TEST_REQUEST_LIMIT");
}

} // namespace
