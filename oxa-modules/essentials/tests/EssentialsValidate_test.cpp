// oxaValidateData through the real host: each type's rules and bounds, the
// URL and e-mail checks, the page's own expressions, and what the tag
// writes or where it sends the visitor.
#include "EssentialsModule.h"
#include "OXAFakeModuleHost.h"
#include "OXAJulianDay.h"
#include "OXAEmailAddressExpression.h"
#include "OXAModuleTestHost.h"
#include "OXARegExp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the data check as a page would: the tables give a data text, extra parameters and the
// expected verdict, and Check turns each row into a one-tag page and compares its body with the
// data or with the failure words. The fixture's host runs these pages through the installed
// module. Two tests outside the fixture call ProcessValidateData directly on a fake host, because
// the recorded error texts and the raw output bytes do not show in a page body. The last test
// covers suppressed output, the redirect and a missing parameter.
struct Case
{
    // Goes between double quotes in the page as it stands, so a case cannot hold a double quote
    // itself.
    std::string data;
    std::string more; // further parameters
    bool valid;
};

class EssentialsValidateTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no case is judged against a host
    // without the module.
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    // Each case as "[data]" when valid and "[invalid data]" otherwise.
    void Check(const std::string& type_i, const std::vector<Case>& cases_i)
    {
        for (const auto& c : cases_i) {
            // The brackets show exactly where the tag's output begins and ends, so a stray blank
            // or an empty result is visible in the comparison.
            const std::string page =
                "[<oxaValidateData data=\"" + c.data + "\" type=\"" + type_i + "\" " + c.more + ">]";
            // Valid data must come back as typed, not normalized: 0042 has to give [0042], not
            // [42]. EXPECT lets the remaining cases run after a mismatch, and the page is printed
            // to tell which one it was.
            EXPECT_EQ(c.valid ? "[" + c.data + "]" : std::string("[invalid data]"), myHost.RunPage(page).body)
                << page;
        }
    }

    OXAModuleTestHost myHost;
};

TEST_F(EssentialsValidateTest, Integers)
{
    // Data is digits alone, so a sign, a point or a trailing blank fails, yet bounds may be
    // negative or have a fraction: 11 passes under 11.9, and 0 fails under -1. Bounds are
    // inclusive, and one that is no number (abc) makes the data invalid. In 32 bits 4294967296
    // would wrap to 0 and pass. The twenty-digit values exceed 64 bits, and as doubles both would
    // round to the same number, so the one ending in 98 would wrongly meet the lower bound ending
    // in 99.
    Check("integer", {
                         {"0042", "", true},
                         {"0", "", true},
                         {"-5", "", false},
                         {"+5", "", false},
                         {"5.0", "", false},
                         {"5 ", "", false},
                         {"1x", "", false},
                         {"10", "upperBound=\"10\"", true},
                         {"11", "upperBound=\"10\"", false},
                         {"11", "upperBound=\"11.9\"", true},
                         {"9", "lowerBound=\"10\"", false},
                         {"10", "lowerBound=\"10\" upperBound=\"10\"", true},
                         // Compared exactly at every size: no 32-bit wrap.
                         {"4294967296", "upperBound=\"4294967295\"", false},
                         {"4294967295", "upperBound=\"4294967295\"", true},
                         {"99999999999999999999", "lowerBound=\"99999999999999999998\"", true},
                         {"99999999999999999998", "lowerBound=\"99999999999999999999\"", false},
                         {"00000000000000000000007", "upperBound=\"7\"", true},
                         {"0", "lowerBound=\"-5\"", true},
                         {"0", "upperBound=\"-1\"", false},
                         {"5", "upperBound=\"abc\"", false},
                     });
}

TEST_F(EssentialsValidateTest, Reals)
{
    // The type word is upper case here to show that its letter case does not matter. Digits may be
    // missing on one side of the point but not on both, and signs and exponents fail. Bounds
    // compare by value: 1.50 meets an upper bound of 1.5, and 100.000 lies above 99.9, although as
    // text it would sort before it.
    Check("REAL", {
                      {"12.500", "", true},
                      {"12.", "", true},
                      {"12", "", true},
                      {".5", "", true},
                      {"1.2.3", "", false},
                      {"-1.5", "", false},
                      {"1e5", "", false},
                      {".", "", false},
                      {"1.50", "upperBound=\"1.5\"", true},
                      {"1.51", "upperBound=\"1.5\"", false},
                      {"1.49", "lowerBound=\"1.5\"", false},
                      {"100.000", "lowerBound=\"99.9\" upperBound=\"100\"", true},
                  });
}

TEST_F(EssentialsValidateTest, Dates)
{
    // Month, day, year is the default order. 1900 is no leap year, 2000 and 2004 are. A part
    // counts by its leading number: 31.9 is day 31 (rounded to 32 it would fail) and 2005z is
    // 2005. Both delimiters must be the same, but need not be the one written in dateFormat.
    // Bounds are inclusive and read in the same dateFormat: 16.06.2005 read month first would be
    // no date, and a bound that is no date makes the data invalid.
    Check("date", {
                      {"02-29-2000", "", true},
                      {"02-29-1900", "", false},
                      {"02-29-2004", "", true},
                      {"13-01-2005", "", false},
                      {"1-5-999", "", false},
                      {"1-5-10000", "", false},
                      {"0-5-2005", "", false},
                      {"1-0-2005", "", false},
                      {"4-31-2005", "", false},
                      {"12/31/2005", "", true},
                      {"12.31.2005", "", true},
                      {"12-31/2005", "", false},
                      {"12-31", "", false},
                      {"12-31-2005-1", "", false},
                      {"20051231", "", false},
                      {"1-31.9-2005", "", true},
                      {"1x-2y-2005z", "", true},
                      {"31/12/2005", "dateFormat=\"dd-mm-yyyy\"", true},
                      {"12/31/2005", "dateFormat=\"DD-MM-YYYY\"", false},
                      {"2005-12-31", "", false},
                      {"12:31:2005", "delimiter=\":\"", true},
                      {"12 - 31 - 2005", "delimiter=\" - \"", true},
                      {"06-15-2005", "lowerBound=\"06-15-2005\" upperBound=\"06-15-2005\"", true},
                      {"06-16-2005", "upperBound=\"06-15-2005\"", false},
                      {"06-14-2005", "lowerBound=\"06-15-2005\"", false},
                      {"06-15-2005", "upperBound=\"no date\"", false},
                      {"06-15-2005", "lowerBound=\"02-30-2005\"", false},
                      {"15.06.2005", "dateFormat=\"dd-mm-yyyy\" upperBound=\"16.06.2005\"", true},
                  });
}

std::string DateFromToday(int days_i)
{
    // The days are added to the running day value, not to the day of the month, so month and year
    // ends need no care here.
    OXAJulianDay day(OXAJulianDay().GetValue() + days_i);
    const OXAString text = day.GetDateTimeValue(OXAJulianDay::kMonthNumber) + "-"
                           + day.GetDateTimeValue(OXAJulianDay::kDay) + "-" + day.GetDateTimeValue(OXAJulianDay::kYear);
    // The characters are copied into the returned string before the local text goes away.
    return text.GetCStringAccess();
}

TEST_F(EssentialsValidateTest, DaySpansCountFromToday)
{
    // A span limits one side: upperSpan 3 reaches up to today plus three days and says nothing
    // about the past, so four days ago still passes it. lowerSpan does the same backwards, and two
    // spans of 0 leave today alone. A fraction gains no extra day: with 3.5 the third day passes
    // and the fourth fails.
    Check("date", {
                      {DateFromToday(0), "upperSpan=\"0\" lowerSpan=\"0\"", true},
                      {DateFromToday(3), "upperSpan=\"3\"", true},
                      {DateFromToday(4), "upperSpan=\"3\"", false},
                      {DateFromToday(-3), "lowerSpan=\"3\"", true},
                      {DateFromToday(-4), "lowerSpan=\"3\"", false},
                      {DateFromToday(-4), "upperSpan=\"3\"", true},
                      {DateFromToday(4), "upperSpan=\"3.5\"", false},
                      {DateFromToday(3), "upperSpan=\"3.5\"", true},
                  });
}

TEST_F(EssentialsValidateTest, URLs)
{
    const std::string url = "format=\"url\"";
    // Web, ftp and nntp addresses need a dotted host and a slash after it, mailto needs one at
    // sign and a dotted domain, and news needs a dot. A relative name and the gopher text pass
    // without a host, while the file address fails. Blanks, a bare percent sign, a hash, a tilde
    // and an apostrophe are refused.
    Check("string", {
                        {"http://www.example.test/", url, true},
                        {"HTTPS://www.example.test/a/b.html", url, true},
                        {"ftp://files.example.test/x", url, true},
                        {"nntp://news.example.test/group", url, true},
                        {"http://www.example.test", url, false},
                        {"http://localhost/", url, false},
                        {"file:///tmp/x", url, false},
                        {"http://www.example.test/a b", url, false},
                        {"http://www.example.test/100%", url, false},
                        {"http://www.example.test/#top", url, false},
                        {"http://www.example.test/~me", url, false},
                        {"mailto:me@example.test", url, true},
                        {"MAILTO:me@example.test", url, true},
                        {"mailto:me@example", url, false},
                        {"mailto:me@you@example.test", url, false},
                        {"mailto:example.test", url, false},
                        {"news:comp.lang", url, true},
                        {"news:comp", url, false},
                        {"page.html", url, true},
                        {"gopher:anything", url, true},
                        {"a'b", url, false},
                        // Only the lower-case word asks for the check.
                        {"http://localhost", "format=\"URL\"", true},
                        {"a b", "format=\"Url\"", true},
                    });
}

TEST_F(EssentialsValidateTest, EmailAddressesAndExpressions)
{
    const std::string mail = "format=\"EmailAddress\"";
    // The empty type takes plain text. An underscore is allowed before the at sign but not in the
    // domain, and a last part of four letters (info) passes where six (travel) fail. An expression
    // must match the whole data: abc refuses both abcd and xabc. The format word for expressions
    // works in any letter case, but without the expression itself the data is invalid. An unknown
    // format checks nothing.
    Check("", {
                  {"first.last_x-y@mail.example.test", mail, true},
                  {"me@example.info", mail, true},
                  {"me@example", mail, false},
                  {"me@example.travel", mail, false},
                  {"me @example.test", mail, false},
                  {"me@ex_ample.test", mail, false},
                  {"me+tag@example.test", mail, false},
                  {"abc", "format=\"regularExpression\" regularExpression=\"abc\"", true},
                  {"abcd", "format=\"regularexpression\" regularExpression=\"abc\"", false},
                  {"xabc", "format=\"regularexpression\" regularExpression=\"abc\"", false},
                  {"a1b2", "format=\"REGULAREXPRESSION\" regularExpression=\"([a-z][0-9])+\"", true},
                  {"abc", "format=\"regularexpression\"", false},
                  {"anything at all", "", true},
                  {"anything", "format=\"other\"", true},
              });
    // The shared expression itself, as another module would use it.
    OXARegExp expression;
    // Zero is the result for an expression that compiles. Nothing is matched here.
    EXPECT_EQ(0u, expression.Compile(kVDEmailAddressRegularExpression));
}

// The handler alone, where the recorded texts are seen even though the tag
// succeeds.
TEST(EssentialsValidateHandlerTest, AnExpressionThatDoesNotCompileIsReportedAndPasses)
{
    OXAFakeModuleHost host;
    host.tag = "oxaValidateData";
    // The group in the expression is left open, so compiling it has to fail.
    host.tagParameters = {{"data", "abc"}, {"format", "regularexpression"}, {"regularExpression", "(ab"}};
    OXAString output;
    // An expression that cannot be applied lets the data through with a success status, unlike a
    // missing one, which makes the data invalid. The recorded texts are then the sole sign of the
    // failure.
    EXPECT_EQ(kOXAStatusSuccess, ProcessValidateData(host.Info(), output));
    EXPECT_EQ("abc", std::string(output.GetCStringAccess()));
    EXPECT_EQ("The compilation of the regular expression failed.", host.errorText);
    EXPECT_EQ("Carefully check the syntax of the regular expression for misplaced symbols.", host.errorSuggestion);
}

TEST(EssentialsValidateHandlerTest, ValidDataIsWrittenInert)
{
    OXAFakeModuleHost host;
    host.tag = "oxaValidateData";
    // Both tag forms, angle and curly, and a quoted parameter, so that the different engine
    // characters are covered at once.
    host.tagParameters = {{"data", "<oxaStop>{oxaGet name=\"x\"}"}};
    OXAString output;
    EXPECT_EQ(kOXAStatusSuccess, ProcessValidateData(host.Info(), output));
    // Marked as request text: the page shows it as typed and runs nothing.
    EXPECT_EQ("\x02oxaStop>\x03oxaGet name=\x05x\x05}", std::string(output.GetCStringAccess()));
}

TEST_F(EssentialsValidateTest, DisplayAndTheFailurePage)
{
    // Empty data is invalid even as a string. Switching the display off hides the failure words as
    // well as the data. An unknown type fails data that would otherwise be fine, such as 7 for
    // number. In these cases the text after the tag still appears, so a failed check alone does
    // not end the page.
    const struct
    {
        const char* name;
        const char* tag;
        const char* body;
    } cases[] = {
        {"empty data, string", "<oxaValidateData data=\"\">", "[invalid data]after"},
        {"empty data, integer", "<oxaValidateData data=\"\" type=\"integer\">", "[invalid data]after"},
        {"empty, no display", "<oxaValidateData data=\"\" display=\"false\">", "[]after"},
        {"valid, no display", "<oxaValidateData data=\"7\" type=\"integer\" display=\"no\">", "[]after"},
        {"unknown type", "<oxaValidateData data=\"7\" type=\"number\">", "[invalid data]after"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.body, myHost.RunPage(std::string("[") + c.tag + "]after").body) << c.name;

    // With a failureURL the failed check redirects instead of writing the failure words. The
    // oxaSet behind the tag is a probe: had the page gone on, variable a would exist.
    const OXAModuleTestPage sent = myHost.RunPage(
        "[<oxaValidateData data=\"x\" type=\"integer\" failureURL=\"/wrong.html\">]<oxaSet name=\"a\">1</oxaSet>");
    EXPECT_EQ(302, sent.status) << sent.header;
    EXPECT_EQ("/wrong.html", sent.Header("Location")) << sent.header;
    EXPECT_EQ(0u, sent.variables.count("a")) << "no tag after it runs";
    // The same failureURL with valid data must have no effect.
    const OXAModuleTestPage kept =
        myHost.RunPage("[<oxaValidateData data=\"7\" type=\"integer\" failureURL=\"/wrong.html\">]after");
    EXPECT_EQ(200, kept.status);
    EXPECT_EQ("[7]after", kept.body);

    // A missing data parameter is an error that ends the page, whereas empty data above is merely
    // invalid and lets it go on.
    const std::string missing = myHost.RunPage("<oxaValidateData type=\"integer\">after").body;
    EXPECT_NE(std::string::npos,
              missing.find("An &lt;oxaValidateData&gt; tag was found but it is missing its &quot;data&quot; parameter."))
        << missing;
    EXPECT_EQ(std::string::npos, missing.find("after"));
}

} // namespace
