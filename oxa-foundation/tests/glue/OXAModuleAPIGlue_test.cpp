// The module glue against a fake host: what travels in each call, the first
// buffer sizes and the one retry on 'MBtS', the result shapes and the typed
// conversions.
#include "OXAModuleAPIGlue.h"

#include "OXAFakeModuleHost.h"
#include "OXAGlueCall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Any name would do for the tests that use this one: their hosts answer by a fixed status or text,
// whatever name is asked for. The tag block test is the exception, as it has parameters that match
// it.
const OXAStringID kName("Name", kOXAIgnoreCase);

// ---------------------------------------------------------------------------
// First sizes and the retry

struct TextAnswerCase
{
    // Shown by SCOPED_TRACE, so that a failure inside the shared loops tells which row it belongs
    // to.
    const char* what;
    OXAUInt32 selector;
    // The size in bytes of the first buffer, with the closing NUL counted: 32 holds at most 31
    // characters.
    OXAUInt32 firstSize;
    int slot; // the block the answer comes in
    // Every getter is brought to one shape that returns the text. For getters with an out argument
    // the lambda drops the bool, so a failed call shows up here as the default or as an empty
    // text.
    std::function<OXAString(_OXAAPI_ModuleProcessingInfo*)> call;
};

// One row for each text getter that follows the same buffer protocol. Two tests walk the table,
// one with answers around the first size and one with an answer that never fits. A new text getter
// gets both checks by adding a row with its selector, first size and answer slot.
std::vector<TextAnswerCase> TextAnswerCases()
{
    typedef _OXAAPI_ModuleProcessingInfo* Info;
    return {
        {"tag", OXA_FCC("MTag"), 32, 1, [](Info i) { return OXAGlueGetTag(i).GetName(); }},
        {"body", OXA_FCC("MTBd"), 63, 1, [](Info i) { return OXAGlueGetTagBody(i); }},
        {"parameter", OXA_FCC("MTPm"), 32, 2,
         [](Info i) {
             // The out argument starts empty and the default is "default", so the returned text
             // tells an answer, an empty result and a fallback apart.
             OXAString value;
             OXAGlueGetTagParameter(i, kName, 0, value, OXAString("default"));
             return value;
         }},
        {"page variable", OXA_FCC("MGPV"), 32, 2,
         [](Info i) {
             OXAString value;
             OXAGlueGetPageVariable(i, "v", value, "default");
             return value;
         }},
        {"post argument", OXA_FCC("MFAr"), 32, 2,
         [](Info i) {
             OXAString value;
             OXAGlueGetPostArgument(i, "a", 0, value, "default");
             return value;
         }},
        {"path argument", OXA_FCC("MPAr"), 32, 2,
         [](Info i) {
             OXAString value;
             OXAGlueGetPathArgument(i, "a", 0, value, "default");
             return value;
         }},
        {"cookie", OXA_FCC("MGCk"), 32, 2, [](Info i) { return OXAGlueGetCookie(i, "c"); }},
        {"cgi", OXA_FCC("MCGI"), 32, 2, [](Info i) { return OXAGlueGetCGIEnvironmentVariable(i, "REMOTE_ADDR"); }},
        {"virtual host", OXA_FCC("MVrH"), 32, 1, [](Info i) { return OXAGlueGetVirtualHost(i); }},
        {"action", OXA_FCC("MAct"), 64, 1, [](Info i) { return OXAGlueGetActionName(i).GetString(); }},
        {"page path", OXA_FCC("MUPa"), 256, 1, [](Info i) { return OXAGlueGetURLPath(i); }},
        {"page folder", OXA_FCC("MUPF"), 256, 1, [](Info i) { return OXAGlueGetURLParentFolderPath(i); }},
        {"virtual root", OXA_FCC("MVrP"), 256, 1, [](Info i) { return OXAGlueGetVirtualRootPath(i); }},
        {"preference", OXA_FCC("MGPr"), 32, 2,
         [](Info i) {
             OXAString value;
             OXAGlueGetPreference(i, "k", value, "default");
             return value;
         }},
        {"region", OXA_FCC("MARP"), 32, 1, [](Info i) { return OXAGlueGetAdminRegionPath(i); }},
        {"domain", OXA_FCC("MADN"), 32, 1, [](Info i) { return OXAGlueGetAdminDomainName(i); }},
        {"log path", OXA_FCC("MLFP"), 512, 2,
         [](Info i) {
             // The flags pointer is null here because this table looks at the text alone. The
             // flags word has its own test further down.
             OXAString path;
             OXAGlueGetLogFilePath(i, path, nullptr, "default");
             return path;
         }},
        {"module path", OXA_FCC("MMdP"), 256, 1,
         [](Info i) {
             OXAString path;
             OXAGlueGetModulePath(i, path);
             return path;
         }},
        {"module folder", OXA_FCC("MMPP"), 256, 1,
         [](Info i) {
             OXAString path;
             OXAGlueGetModuleParentFolderPath(i, path);
             return path;
         }},
        {"php example", OXA_FCC("MEPI"), 128, 2,
         [](Info i) {
             OXAString text;
             OXAGlueGetPHPExample(i, text, "default");
             return text;
         }},
    };
}

// The edge lies at the NUL: an answer of n characters needs n + 1 bytes. With a first size of 32,
// 31 characters fit at once, while 32 need a second call with 33 bytes.
TEST(OXAModuleAPIGlue, AnAnswerOfFirstSizeMinusOneTakesOneCallAndOfFirstSizeTwo)
{
    for (const TextAnswerCase& c : TextAnswerCases()) {
        SCOPED_TRACE(c.what);
        // For a first size of 32 the lengths are 31, 32 and 132: the last one that fits, the first
        // that doesn't, and one far beyond. A new host for each length keeps the recorded calls
        // apart.
        for (OXAUInt32 length : {c.firstSize - 1, c.firstSize, c.firstSize + 100}) {
            OXAFakeModuleHost host;
            const std::string answer(length, 'x');
            host.AnswerText(answer);
            EXPECT_EQ(answer, c.call(host.Info()).GetCStringAccess());
            // This has to be an ASSERT, since the lines below index into the recorded calls.
            ASSERT_EQ(length < c.firstSize ? 1u : 2u, host.calls.size()) << length;
            EXPECT_EQ(c.selector, host.calls[0].selector);
            EXPECT_EQ(c.firstSize, c.slot == 1 ? host.calls[0].size1 : host.calls[0].size2);
            if (host.calls.size() == 2) {
                // The retry asks for exactly the size the host reported, not for a doubled buffer:
                // a 132 character answer gives a second size of 133.
                EXPECT_EQ(length + 1, c.slot == 1 ? host.calls[1].size1 : host.calls[1].size2);
                // When the answer comes in the second block, the first one is free for an input
                // such as a name, and the retry must carry that input again. In slot 1 the block
                // is the answer buffer itself, so there is nothing to compare.
                if (c.slot == 2) {
                    EXPECT_EQ(host.calls[0].text1, host.calls[1].text1) << "input sent again";
                }
            }
        }
    }
}

// Present but empty differs from absent. The host answers with success, so the getters return true
// and the default must not replace the empty text.
TEST(OXAModuleAPIGlue, AnEmptyAnswerIsAnEmptyTextNotTheDefault)
{
    OXAFakeModuleHost host;
    host.AnswerText("");
    OXAString value;
    EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), kName, 0, value, OXAString("default")));
    EXPECT_EQ(OXAString(), value);
    EXPECT_TRUE(OXAGlueGetPreference(host.Info(), "k", value, "default"));
    EXPECT_EQ(OXAString(), value);
}

// The retry is bounded. A host that asks for more each time would otherwise keep the glue in a
// loop, so a second refusal counts as a failure.
TEST(OXAModuleAPIGlue, AnAnswerThatGrowsAgainFailsAfterExactlyTwoCalls)
{
    for (const TextAnswerCase& c : TextAnswerCases()) {
        SCOPED_TRACE(c.what);
        OXAFakeModuleHost host;
        OXAUInt32 needed = c.firstSize + 10;
        // The needed size is captured by reference and grows with each call. For a first size of
        // 32 the host asks for 42, gets a buffer of 42 and then asks for 52. The size goes into
        // the second word when a second block travels, otherwise into the first, which matches the
        // slot column of the table.
        host.handler = [&needed](const OXAFakeHostCall&, void*, OXAUInt32* s1, void* d2, OXAUInt32* s2, OXAUInt32*) {
            *(d2 && s2 ? s2 : s1) = needed;
            needed += 10;
            return kOXAStatusBufferTooSmall;
        };
        OXAString result = c.call(host.Info());
        EXPECT_EQ(2u, host.calls.size());
        // The failure shape: empty, or the caller's default.
        EXPECT_TRUE(result.IsEmpty() || result == "default") << result.GetCStringAccess();
    }
}

// A pair has two answer buffers but one status, so the retry must take the size of both from the
// host, even if just one of them was too small.
TEST(OXAModuleAPIGlue, APairWhoseValueAloneIsTooLongGrowsBothBuffers)
{
    OXAFakeModuleHost host;
    const std::string longValue(40, 'v');
    // Both parts are answered through the shared helper, which applies the buffer protocol to the
    // two blocks together. The long value needs 41 bytes and doesn't fit the first 32.
    host.handler = [&](const OXAFakeHostCall&, void* d1, OXAUInt32* s1, void* d2, OXAUInt32* s2, OXAUInt32*) {
        return OXAFakeHostAnswerPair(d1, s1, d2, s2, "name", longValue);
    };
    // The old texts make sure that the results really come from the second call and aren't
    // leftovers.
    OXAString name("old name");
    OXAString value("old value");
    EXPECT_TRUE(OXAGlueGetPageVariableByIndex(host.Info(), 3, name, value));
    EXPECT_EQ(OXAString("name"), name);
    EXPECT_EQ(longValue, value.GetCStringAccess());
    ASSERT_EQ(2u, host.calls.size());
    EXPECT_EQ(32u, host.calls[0].size1);
    EXPECT_EQ(32u, host.calls[0].size2);
    // The name needs 4 + 1 bytes and the value 40 + 1. The retry uses those exact sizes, so the
    // name buffer is offered with 5 bytes after 32 in the first call.
    EXPECT_EQ(5u, host.calls[1].size1);
    EXPECT_EQ(41u, host.calls[1].size2);
    // The index has to travel again with the retry, or the host would answer for another pair.
    EXPECT_EQ(3u, host.calls[1].valueIn);
}

// Unlike the single lookups that take a default, these have none to give. A caller may therefore
// rely on its name and value staying as they were when false comes back, for instance at the end
// of a loop over the indexes.
TEST(OXAModuleAPIGlue, PairLookupsLeaveTheirOutArgumentsOnFailure)
{
    typedef std::function<bool(_OXAAPI_ModuleProcessingInfo*, OXAString&, OXAString&)> PairCall;
    const std::vector<std::pair<OXAUInt32, PairCall>> cases = {
        {OXA_FCC("MGPI"), [](auto i, auto& n, auto& v) { return OXAGlueGetPageVariableByIndex(i, 1, n, v); }},
        {OXA_FCC("MFAI"), [](auto i, auto& n, auto& v) { return OXAGlueGetPostArgumentByIndex(i, 1, n, v); }},
        {OXA_FCC("MPAI"), [](auto i, auto& n, auto& v) { return OXAGlueGetPathArgumentByIndex(i, 1, n, v); }},
        {OXA_FCC("MTPI"),
         [](auto i, auto& n, auto& v) {
             // This getter takes the name as an identifier, not as a text. The lambda wraps the
             // text and writes the result back afterwards, so a name touched on failure would
             // still be noticed by the common checks.
             OXAStringID name(n, kOXAIgnoreCase);
             bool found = OXAGlueGetTagParameterByIndex(i, 1, name, v);
             n = name.GetString();
             return found;
         }},
    };
    for (const auto& c : cases) {
        OXAFakeModuleHost host;
        host.AnswerStatus(kOXAStatusNotFound);
        OXAString name("n"), value("v");
        EXPECT_FALSE(c.second(host.Info(), name, value));
        EXPECT_EQ(OXAString("n"), name);
        EXPECT_EQ(OXAString("v"), value);
        // One call is enough: not found is a final answer, and just the status for a too small
        // buffer leads to a retry.
        ASSERT_EQ(1u, host.calls.size());
        EXPECT_EQ(c.first, host.calls[0].selector);
        EXPECT_EQ(1u, host.calls[0].valueIn);
    }
}

// Uses the form that gives the value as an identifier too. Both comparisons use another letter
// case than the host's answer, so they pass only if the identifiers ignore case.
TEST(OXAModuleAPIGlue, TagParameterByIndexGivesCaseInsensitiveIdentifiers)
{
    OXAFakeModuleHost host;
    host.handler = [](const OXAFakeHostCall&, void* d1, OXAUInt32* s1, void* d2, OXAUInt32* s2, OXAUInt32*) {
        return OXAFakeHostAnswerPair(d1, s1, d2, s2, "NAME", "Value");
    };
    OXAStringID name;
    OXAStringID value;
    ASSERT_TRUE(OXAGlueGetTagParameterByIndex(host.Info(), 0, name, value));
    EXPECT_EQ(OXAStringID("name", kOXAIgnoreCase), name);
    EXPECT_EQ(OXAStringID("VALUE", kOXAIgnoreCase), value);
    // Ignoring case affects the comparison alone. The spelling the host sent is kept in the text.
    EXPECT_EQ(OXAString("Value"), value.GetString());
}

// ---------------------------------------------------------------------------
// Tag parameters

// Names read again and again, in any order, keep their own identifiers: the
// host's (letter case ignored, bytes up to a NUL), however the remembered
// names share their places (same length and end bytes, one name inside
// another, names too long to remember).
TEST(OXAModuleAPIGlue, ParameterNameIdentifiersStayTheHostsWhateverWasReadBefore)
{
    // The list holds the awkward neighbours: "nxme" and "nyme" differ in one inner byte,
    // "indexName" contains "Name", and two long names differ only near their end. Names with a NUL
    // inside need the explicit length, because a std::string built from a plain literal would stop
    // at the NUL.
    const std::vector<std::string> names = {
        "name", "NAME", "nAme", "nxme", "nyme", "first", "fIrst", "indexName", "indexname", "a", "b",
        std::string("na\0me", 5), std::string("na\0xe", 5), std::string("na", 2),
        "aParameterNameLongerThanAnyRememberedOne", "aParameterNameLongerThanAnyRememberedTwo"};
    // The first round meets names not read before, the later ones meet them again after others
    // have been read in between.
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The step is 1, 3 and 5 in the three rounds. None of these shares a factor with the
            // 16 names, so each round visits every name once in a different order: round 1 goes 0,
            // 3, 6, 9, 12, 15, 2 and so on. A list whose length is a multiple of 3 or 5 would
            // leave names out of a round.
            const std::string& name = names[(i * (2 * round + 1)) % names.size()];
            // The expected name ends at the first NUL, so "na\0me" counts as "na". Without a NUL,
            // find gives npos and substr keeps the whole name.
            const std::string host = name.substr(0, name.find('\0'));
            // The glue gets the full size with the NUL and what follows it, and must cut the name
            // itself. The expected value is computed directly from the text, so it can't be
            // affected by names read earlier.
            EXPECT_EQ(OXAGlueParameterNameID(name.data(), static_cast<OXAUInt32>(name.size())),
                      OXAStringID::CalculateID(host.data(), static_cast<OXAUInt32>(host.size()), kOXAIgnoreCase))
                << round << " " << host;
        }
    }
}

// The size of 7 is the six letters of the name plus its NUL. The occurrence travels in the value
// word, counted from zero, so 1 asks for the second parameter of that name.
TEST(OXAModuleAPIGlue, TagParameterSendsNameAndOccurrence)
{
    OXAFakeModuleHost host;
    host.AnswerText("second");
    OXAString value;
    EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), OXAStringID("Colour", kOXAIgnoreCase), 1, value, OXAString()));
    ASSERT_EQ(1u, host.calls.size());
    EXPECT_EQ(OXA_FCC("MTPm"), host.calls[0].selector);
    EXPECT_EQ("Colour", host.calls[0].text1);
    EXPECT_EQ(7u, host.calls[0].size1);
    EXPECT_EQ(1u, host.calls[0].valueIn);
    EXPECT_EQ(OXAString("second"), value);
}

// The accepted words are compared without regard to case but otherwise exactly: blanks around a
// word aren't trimmed, and a number other than 1 isn't true. An unknown word or an empty text
// reads as false, not as the default.
TEST(OXAModuleAPIGlue, TruthWordsOfTagParameters)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"TRUE", true}, {"Yes", true}, {"ON", true}, {"1", true}, {"t", true}, {"y", true},
        {"2", false},   {"ja", false}, {" yes", false}, {"yes ", false}, {"", false}, {"false", false},
    };
    for (const auto& c : cases) {
        OXAFakeModuleHost host;
        host.AnswerText(c.first);
        // Both the starting value and the default are the opposite of what is expected. A getter
        // that left the value alone or fell back to the default would fail in every row.
        bool value = !c.second;
        EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), kName, 0, value, !c.second));
        EXPECT_EQ(c.second, value) << '"' << c.first << '"';
    }
}

// The conversions read as far as they can and never report an error. A present parameter without
// digits, such as "abc", gives 0 and true, not the default of 55.
TEST(OXAModuleAPIGlue, NumbersOfTagParameters)
{
    struct Case
    {
        const char* text;
        int asInt;
        unsigned int asUnsigned;
        double asDouble;
    };
    // The integer readings skip the comma in "1,000", while the double stops there and gives 1.
    // They also stop at the point in "3.5e2", which the double reads as 350. Values out of range
    // wrap to 32 bits: 4294967297 is 2^32 + 1 and gives 1, and -7 read as unsigned is 2^32 - 7 =
    // 4294967289.
    const Case cases[] = {
        {"1,000", 1000, 1000u, 1.0},       {"12abc", 12, 12u, 12.0},  {" -7 ", -7, 4294967289u, -7.0},
        {"abc", 0, 0u, 0.0},               {"-1", -1, 4294967295u, -1.0}, {"", 0, 0u, 0.0},
        {"3.5e2", 3, 3u, 350.0},           {"4294967297", 1, 1u, 4294967297.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OXAFakeModuleHost host;
        host.AnswerText(c.text);
        // The 99 here and the 55 below appear nowhere in the table, so an untouched variable and a
        // used default both stand out.
        int asInt = 99;
        unsigned int asUnsigned = 99;
        double asDouble = 99;
        EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), kName, 0, asInt, 55));
        EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), kName, 0, asUnsigned, 55u));
        EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), kName, 0, asDouble, 55.0));
        EXPECT_EQ(c.asInt, asInt);
        EXPECT_EQ(c.asUnsigned, asUnsigned);
        EXPECT_DOUBLE_EQ(c.asDouble, asDouble);
    }
}

// The same text is read by two rules. As a number "12.50" equals 12.5, while as an identifier it
// keeps its last zero, since identifiers compare by text.
TEST(OXAModuleAPIGlue, NumberAndIdentifierTagParameters)
{
    OXAFakeModuleHost host;
    host.AnswerText("12.50");
    OXANumber number;
    EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), kName, 0, number, OXANumber("1")));
    EXPECT_EQ(OXANumber("12.5"), number);
    OXAStringID id;
    EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), kName, 0, id, OXAStringID()));
    EXPECT_EQ(OXAString("12.50"), id.GetString());

    host.AnswerText("Mixed");
    EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), kName, 0, id, OXAStringID()));
    EXPECT_EQ(OXAStringID("MIXED", kOXAIgnoreCase), id);
}

// Every variable starts at a value other than its default, which proves that the default was
// really stored. The bool is false in all cases, so a caller can tell a default from a parameter
// that happens to hold the same value.
TEST(OXAModuleAPIGlue, AnAbsentTagParameterGivesTheDefaultForEveryType)
{
    OXAFakeModuleHost host;
    host.AnswerStatus(kOXAStatusNotFound);
    OXAString text;
    OXAStringID id;
    bool truth = false;
    OXANumber number;
    double real = 0;
    int integer = 0;
    unsigned int natural = 0;
    EXPECT_FALSE(OXAGlueGetTagParameter(host.Info(), kName, 0, text, OXAString("d")));
    EXPECT_FALSE(OXAGlueGetTagParameter(host.Info(), kName, 0, id, OXAStringID("d", kOXAIgnoreCase)));
    EXPECT_FALSE(OXAGlueGetTagParameter(host.Info(), kName, 0, truth, true));
    EXPECT_FALSE(OXAGlueGetTagParameter(host.Info(), kName, 0, number, OXANumber("7")));
    EXPECT_FALSE(OXAGlueGetTagParameter(host.Info(), kName, 0, real, 2.5));
    EXPECT_FALSE(OXAGlueGetTagParameter(host.Info(), kName, 0, integer, -3));
    EXPECT_FALSE(OXAGlueGetTagParameter(host.Info(), kName, 0, natural, 9u));
    EXPECT_EQ(OXAString("d"), text);
    EXPECT_EQ(OXAString("d"), id.GetString());
    EXPECT_TRUE(truth);
    EXPECT_EQ(OXANumber("7"), number);
    EXPECT_EQ(2.5, real);
    EXPECT_EQ(-3, integer);
    EXPECT_EQ(9u, natural);
    // Seven types with one call each: no overload asks the host a second time after not found.
    EXPECT_EQ(7u, host.calls.size());
}

// The host of a tag named oxaProbe that lacks every parameter.
void AnswerAsTagWithoutParameters(OXAFakeModuleHost& host_io)
{
    // Three answers are enough to follow the whole error path: the tag name goes into the message,
    // the error information must be accepted, and anything else, the parameter lookup included, is
    // not found.
    host_io.handler = [](const OXAFakeHostCall& call, void* d1, OXAUInt32* s1, void*, OXAUInt32*, OXAUInt32*) {
        if (call.selector == kOXAServerGetTag)
            return OXAFakeHostAnswer(d1, s1, "oxaProbe");
        if (call.selector == kOXAServerSetErrorInformation)
            return kOXAStatusSuccess;
        return kOXAStatusNotFound;
    };
}

// A missing required parameter isn't just a false result: the glue also builds an error text and a
// suggestion and hands both to the host. The order of the calls is fixed: the lookup, the tag
// name, then the error.
TEST(OXAModuleAPIGlue, RequiredParameterRecordsTheExactErrorTexts)
{
    OXAFakeModuleHost host;
    AnswerAsTagWithoutParameters(host);
    OXAString value("left over");
    EXPECT_FALSE(OXAGlueGetRequiredTagParameter(host.Info(), OXAStringID("fileName", kOXAIgnoreCase), 0, value));
    // There is no default to fall back on, so the old text is cleared and can't be mistaken for a
    // value.
    EXPECT_EQ(OXAString(), value);
    ASSERT_EQ(4u, host.calls.size());
    EXPECT_EQ(OXA_FCC("MTPm"), host.calls[0].selector);
    // The tag name is asked for twice, and it appears in both of the texts below.
    EXPECT_EQ(OXA_FCC("MTag"), host.calls[1].selector);
    EXPECT_EQ(OXA_FCC("MTag"), host.calls[2].selector);
    EXPECT_EQ(OXA_FCC("MSEI"), host.calls[3].selector);
    // The tag and its parameter are quoted with HTML entities already in place. The comparison is
    // exact, so a change to the wording in the glue has to be made here too.
    EXPECT_EQ("An &lt;oxaProbe&gt; tag was found but it is missing its &quot;fileName&quot; parameter.",
              host.calls[3].text1);
    EXPECT_EQ("Check the &lt;oxaProbe&gt; tag to see if the &quot;fileName&quot; parameter is missing or "
              "misspelled.",
              host.calls[3].text2);
    EXPECT_EQ(host.calls[3].text1.size() + 1, host.calls[3].size1);
    EXPECT_EQ(host.calls[3].text2.size() + 1, host.calls[3].size2);
}

// The variables start at other values, so each overload must reset its own. A number becomes null
// here and not zero, which keeps a missing number apart from a real 0.
TEST(OXAModuleAPIGlue, RequiredParameterLeavesEveryTypeAtItsEmptyValue)
{
    OXAFakeModuleHost host;
    AnswerAsTagWithoutParameters(host);
    OXAStringID id("x", kOXAIgnoreCase);
    bool truth = true;
    OXANumber number("5");
    double real = 5;
    int integer = 5;
    unsigned int natural = 5;
    EXPECT_FALSE(OXAGlueGetRequiredTagParameter(host.Info(), kName, 0, id));
    EXPECT_FALSE(OXAGlueGetRequiredTagParameter(host.Info(), kName, 0, truth));
    EXPECT_FALSE(OXAGlueGetRequiredTagParameter(host.Info(), kName, 0, number));
    EXPECT_FALSE(OXAGlueGetRequiredTagParameter(host.Info(), kName, 0, real));
    EXPECT_FALSE(OXAGlueGetRequiredTagParameter(host.Info(), kName, 0, integer));
    EXPECT_FALSE(OXAGlueGetRequiredTagParameter(host.Info(), kName, 0, natural));
    EXPECT_EQ(OXAStringID(), id);
    EXPECT_FALSE(truth);
    EXPECT_TRUE(number.IsNull());
    EXPECT_EQ(0.0, real);
    EXPECT_EQ(0, integer);
    EXPECT_EQ(0u, natural);
    // Six types with four calls each: the lookup, the tag name twice and the error information.
    EXPECT_EQ(6u * 4u, host.calls.size());
}

// With the parameter present the error path must stay untouched. The tag name isn't read in
// advance for a message that may never be needed.
TEST(OXAModuleAPIGlue, RequiredParameterPresentMakesOneCall)
{
    OXAFakeModuleHost host;
    host.AnswerText("42");
    int value = 0;
    EXPECT_TRUE(OXAGlueGetRequiredTagParameter(host.Info(), kName, 2, value));
    EXPECT_EQ(42, value);
    ASSERT_EQ(1u, host.calls.size());
    EXPECT_EQ(2u, host.calls[0].valueIn);
}

// ---------------------------------------------------------------------------
// What travels

struct SendCase
{
    const char* what;
    OXAUInt32 selector;
    std::function<bool(_OXAAPI_ModuleProcessingInfo*)> call;
    // Null and "" mean different things here. Null expects no block at all, while "" expects a
    // block of one byte, the NUL.
    const char* text1; // null: no data1
    const char* text2; // null: no data2
    bool hasValue;
    // Rows without a value word give 0, since the fake host's record is compared with this field
    // even when no pointer was sent.
    OXAUInt32 value;
};

// Covers the calls that send texts and get back nothing but a status. Each must make a single
// call, fill just the blocks it needs and return true for success alone.
TEST(OXAModuleAPIGlue, TextsTravelWithTheirLengthPlusOne)
{
    typedef _OXAAPI_ModuleProcessingInfo* Info;
    // The four log rows share one selector and differ in the value word, which tells the host the
    // kind of entry. A mixed up word would still be sent successfully, so the word itself is
    // compared.
    const SendCase cases[] = {
        {"error", OXA_FCC("MSEI"), [](Info i) { return OXAGlueSetErrorInformation(i, "e", "s"); }, "e", "s", false, 0},
        {"set variable", OXA_FCC("MSPV"), [](Info i) { return OXAGlueSetPageVariable(i, "n", "val"); }, "n", "val",
         false, 0},
        {"header", OXA_FCC("MSRH"), [](Info i) { return OXAGlueSetHTTPResponseHeader(i, "X-A", "b"); }, "X-A", "b",
         false, 0},
        {"uri", OXA_FCC("MHRU"), [](Info i) { return OXAGlueSetHTTPResponseURI(i, "/next"); }, "/next", nullptr, false,
         0},
        {"name", OXA_FCC("MRMN"), [](Info i) { return OXAGlueRegisterModuleName(i, "Probe"); }, "Probe", nullptr,
         false, 0},
        {"version", OXA_FCC("MRMV"), [](Info i) { return OXAGlueRegisterModuleVersion(i, "1.0"); }, "1.0", nullptr,
         false, 0},
        {"author", OXA_FCC("MRMA"), [](Info i) { return OXAGlueRegisterModuleAuthor(i, "A"); }, "A", nullptr, false,
         0},
        {"developer", OXA_FCC("MRMD"), [](Info i) { return OXAGlueRegisterModuleDeveloperID(i, "D"); }, "D", nullptr,
         false, 0},
        {"tracker", OXA_FCC("MRVt"), [](Info i) { return OXAGlueRegisterModuleVersionTrackerURL(i, "http://t/"); },
         "http://t/", nullptr, false, 0},
        {"tag", OXA_FCC("MRfT"),
         [](Info i) { return OXAGlueRegisterForTag(i, OXATag("oxaProbe"), kOXATagOptionRequireClosingTag); },
         "oxaProbe", nullptr, true, 0x10},
        {"untag", OXA_FCC("MUfT"), [](Info i) { return OXAGlueUnregisterForTag(i, OXATag("oxaProbe")); }, "oxaProbe",
         nullptr, false, 0},
        {"unaction", OXA_FCC("MUfA"), [](Info i) { return OXAGlueUnregisterForAction(i, "Go"); }, "Go", nullptr, false,
         0},
        {"set preference", OXA_FCC("MSPr"), [](Info i) { return OXAGlueSetPreference(i, "k", "v"); }, "k", "v", false,
         0},
        {"remove preference", OXA_FCC("MRPr"), [](Info i) { return OXAGlueRemovePreference(i, "k"); }, "k", nullptr,
         false, 0},
        {"failure", OXA_FCC("MWtL"), [](Info i) { return OXAGlueAddFailureToServerLog(i, "f"); }, "f", nullptr, true,
         OXA_FCC("MLgF")},
        {"error log", OXA_FCC("MWtL"), [](Info i) { return OXAGlueAddErrorToServerLog(i, "e"); }, "e", nullptr, true,
         OXA_FCC("MLgE")},
        {"warning", OXA_FCC("MWtL"), [](Info i) { return OXAGlueAddWarningToServerLog(i, "w"); }, "w", nullptr, true,
         OXA_FCC("MLgW")},
        {"empty note", OXA_FCC("MWtL"), [](Info i) { return OXAGlueAddNoteToServerLog(i, ""); }, "", nullptr, true,
         OXA_FCC("MLgN")},
        {"server login", OXA_FCC("MVSL"), [](Info i) { return OXAGlueValidateServerLogin(i, "u", "p"); }, "u", "p",
         false, 0},
        {"domain login", OXA_FCC("MVDL"), [](Info i) { return OXAGlueValidateDomainLogin(i, "u", "p"); }, "u", "p",
         false, 0},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.what);
        OXAFakeModuleHost host;
        host.AnswerStatus(kOXAStatusSuccess);
        EXPECT_TRUE(c.call(host.Info()));
        ASSERT_EQ(1u, host.calls.size());
        const OXAFakeHostCall& call = host.calls[0];
        EXPECT_EQ(c.selector, call.selector);
        // The presence of a block is checked apart from its content, because an absent block and
        // an empty text could look the same in the recorded string.
        EXPECT_EQ(c.text1 != nullptr, call.hasData1);
        if (c.text1) {
            EXPECT_EQ(c.text1, call.text1);
            // The NUL is counted in both sizes: "val" travels with 4, and the empty note with 1.
            EXPECT_EQ(std::strlen(c.text1) + 1, call.size1);
        }
        EXPECT_EQ(c.text2 != nullptr, call.hasData2);
        EXPECT_EQ(c.text2 != nullptr, call.hasSize2);
        if (c.text2) {
            EXPECT_EQ(c.text2, call.text2);
            EXPECT_EQ(std::strlen(c.text2) + 1, call.size2);
        }
        EXPECT_EQ(c.hasValue, call.value != nullptr);
        EXPECT_EQ(c.value, call.valueIn);

        // Any other answer is false.
        host.AnswerStatus(kOXAMessageProcessTag);
        EXPECT_FALSE(c.call(host.Info()));
    }
}

// Only 302, 401 and 404 are passed on besides 200. Any other number in the table becomes "200", so
// both 500 and 0 travel as "200".
TEST(OXAModuleAPIGlue, ResponseStatusSendsOneOfFourNumbersIn16Bytes)
{
    const std::vector<std::pair<OXAUInt32, const char*>> cases = {
        {200, "200"}, {302, "302"}, {401, "401"}, {404, "404"}, {500, "200"}, {0, "200"},
    };
    for (const auto& c : cases) {
        OXAFakeModuleHost host;
        host.AnswerStatus(kOXAStatusSuccess);
        EXPECT_TRUE(OXAGlueSetHTTPResponseStatus(host.Info(), c.first, "Found"));
        ASSERT_EQ(1u, host.calls.size());
        EXPECT_EQ(OXA_FCC("MHRS"), host.calls[0].selector);
        EXPECT_EQ(c.second, host.calls[0].text1);
        // The size is that of the whole fixed buffer and not of the digits: "200" would need 4
        // bytes, yet 16 are reported. The reason text follows the usual rule, with 5 letters and a
        // NUL making 6.
        EXPECT_EQ(16u, host.calls[0].size1);
        EXPECT_EQ("Found", host.calls[0].text2);
        EXPECT_EQ(6u, host.calls[0].size2);
    }
}

// Output is the exception to the rule that a text travels with its NUL. A counted NUL would end up
// in the page, so "abc" is sent with size 3.
TEST(OXAModuleAPIGlue, WriteToServerSendsTheBytesWithoutNulAndNothingForAnEmptyText)
{
    OXAFakeModuleHost host;
    // The status isn't success, so the true for the empty text below can't come from the host: the
    // glue gives it without a call. The same status makes the real write return false.
    host.AnswerStatus(kOXAMessageSetPreferences);
    EXPECT_TRUE(OXAGlueWriteToServer(host.Info(), OXAString()));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(OXAGlueWriteToServer(host.Info(), "abc"));
    ASSERT_EQ(1u, host.calls.size());
    EXPECT_EQ(OXA_FCC("MWtS"), host.calls[0].selector);
    EXPECT_EQ(3u, host.calls[0].size1);
    EXPECT_FALSE(host.calls[0].hasData2);
}

// These getters return the number directly and have no way to report a failure, so 0 stands for
// both no entries and a failed call.
TEST(OXAModuleAPIGlue, WordsArePresetToZeroAndZeroOnFailure)
{
    typedef std::function<unsigned int(_OXAAPI_ModuleProcessingInfo*)> WordCall;
    const std::vector<std::pair<OXAUInt32, WordCall>> cases = {
        {OXA_FCC("MTPC"), OXAGlueGetTagParameterCount}, {OXA_FCC("OXAD"), OXAGlueGetPageID},
        {OXA_FCC("MGPC"), OXAGlueGetPageVariableCount}, {OXA_FCC("MFAC"), OXAGlueGetPostArgumentCount},
        {OXA_FCC("MPAC"), OXAGlueGetPathArgumentCount}, {OXA_FCC("MGDL"), OXAGlueGetDefaultLanguage},
    };
    for (const auto& c : cases) {
        OXAFakeModuleHost host;
        // Adding instead of assigning shows what was in the word before: the result is 7 only if
        // the glue had set it to 0.
        host.handler = [](const OXAFakeHostCall&, void*, OXAUInt32*, void*, OXAUInt32*, OXAUInt32* v) {
            *v += 7;
            return kOXAStatusSuccess;
        };
        EXPECT_EQ(7u, c.second(host.Info()));
        EXPECT_FALSE(host.calls[0].hasData1 || host.calls[0].hasSize1 || host.calls[0].hasData2);
        EXPECT_EQ(c.first, host.calls[0].selector);
        // The host writes 9 and still fails. The glue must go by the status and drop the 9.
        host.handler = [](const OXAFakeHostCall&, void*, OXAUInt32*, void*, OXAUInt32*, OXAUInt32* v) {
            *v = 9;
            return kOXAMessageProcessAction;
        };
        EXPECT_EQ(0u, c.second(host.Info()));
    }
}

// Getters that return their text give an empty one on failure. The module path getter at the end
// has an out argument and a bool but no default, so there the old text stays.
TEST(OXAModuleAPIGlue, FailedTextCallsGiveEmptyNames)
{
    OXAFakeModuleHost host;
    host.AnswerStatus(kOXAMessageProcessTag);
    EXPECT_EQ(OXAString(), OXAGlueGetActionName(host.Info()).GetString());
    EXPECT_EQ(OXATag(), OXAGlueGetTag(host.Info()));
    EXPECT_EQ(OXAString(), OXAGlueGetTagBody(host.Info()));
    EXPECT_EQ(OXAString(), OXAGlueGetCookie(host.Info(), "c"));
    EXPECT_EQ(OXAString(), OXAGlueMapURLToPhysicalPath(host.Info(), "/a"));
    EXPECT_EQ(OXAString(), OXAGlueGetRegionDataFolderPath(host.Info(), "DB"));
    OXAString path("kept");
    EXPECT_FALSE(OXAGlueGetModulePath(host.Info(), path));
    EXPECT_EQ(OXAString("kept"), path);
}

// ---------------------------------------------------------------------------
// In-out buffers

// Answers the input text with a prefix, by the buffer protocol in data1.
void AnswerWithPrefix(OXAFakeModuleHost& host_io, const std::string& prefix_i,
                      OXAAPI_Status success_i = kOXAStatusSuccess)
{
    // Both values are captured by copy, because the handler is stored in the host and runs after
    // this function has returned.
    host_io.handler = [prefix_i, success_i](const OXAFakeHostCall& call, void* d1, OXAUInt32* s1, void*, OXAUInt32*,
                                           OXAUInt32*) {
        OXAAPI_Status status = OXAFakeHostAnswer(d1, s1, prefix_i + call.text1);
        // A too small buffer must be reported unchanged, or the glue wouldn't retry. Just a real
        // success is replaced by the status the caller chose.
        return status == kOXAStatusSuccess ? success_i : status;
    };
}

// In these calls one block carries the input to the host and the answer back, so the first size
// depends on the input. The block may have been overwritten by the time of the retry, hence the
// check that the input arrives unchanged a second time.
TEST(OXAModuleAPIGlue, InOutBuffersStartAtTheirSizesAndGetTheInputAgainOnRetry)
{
    typedef _OXAAPI_ModuleProcessingInfo* Info;
    struct Case
    {
        const char* what;
        OXAUInt32 selector;
        std::function<OXAString(Info, const OXAString&)> call;
        // The smallest first size the call uses. With 0 the buffer starts at just the input and
        // its NUL.
        OXAUInt32 minimumSize;
    };
    const Case cases[] = {
        {"map", OXA_FCC("MUPh"), [](Info i, const OXAString& t) { return OXAGlueMapURLToPhysicalPath(i, t); }, 0},
        {"region", OXA_FCC("MRCP"),
         [](Info i, const OXAString& t) {
             // The copy is both the input and the place of the result, since this getter replaces
             // the path in its argument.
             OXAString path(t);
             OXAGlueVerifyRegionContainsFile(i, path);
             return path;
         },
         0},
        {"normalise", OXA_FCC("MNmS"),
         [](Info i, const OXAString& t) {
             OXAString text(t);
             OXAGlueNormalizeString(i, text);
             return text;
         },
         0},
        {"data folder", OXA_FCC("MRDF"), [](Info i, const OXAString& t) { return OXAGlueGetRegionDataFolderPath(i, t); },
         256},
        {"action", OXA_FCC("MRfA"),
         [](Info i, const OXAString& t) {
             OXAStringID name;
             OXAGlueRegisterForAction(i, t, name);
             return name.GetString();
         },
         32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The inputs have 0, 3, 40 and 300 bytes. That puts them on both sides of the minimum
        // sizes 32 and 256. The prefix of 300 makes the answer longer than the input, the empty
        // one makes it equal.
        for (const std::string& input : {std::string(), std::string("a/b"), std::string(40, 'n'), std::string(300, 'p')}) {
            for (const std::string& prefix : {std::string(), std::string(300, '/')}) {
                OXAFakeModuleHost host;
                AnswerWithPrefix(host, prefix);
                EXPECT_EQ(prefix + input, c.call(host.Info(), OXAString(input.c_str())).GetCStringAccess());
                // For "a/b" this gives 4 for the map call, 32 for the action and 256 for the data
                // folder. For 40 bytes the action starts at 41, because the input has outgrown its
                // minimum.
                const OXAUInt32 firstSize = std::max<OXAUInt32>(input.size() + 1, c.minimumSize);
                EXPECT_EQ(firstSize, host.calls[0].size1);
                EXPECT_EQ(input, host.calls[0].text1);
                // With an empty prefix the answer is as long as the input and always fits. With
                // the long prefix and "a/b" 304 bytes are needed, more than 256, so the data
                // folder call has to retry as well.
                const bool grows = prefix.size() + input.size() + 1 > firstSize;
                ASSERT_EQ(grows ? 2u : 1u, host.calls.size());
                if (grows) {
                    EXPECT_EQ(input, host.calls[1].text1);
                    EXPECT_EQ(prefix.size() + input.size() + 1, host.calls[1].size1);
                }
            }
        }
    }
}

// These calls write into their argument, so a caller that ignores the bool goes on with its own
// text. The path must come back exactly as given and never half replaced.
TEST(OXAModuleAPIGlue, ARegionRefusalLeavesThePathUnchanged)
{
    OXAFakeModuleHost host;
    host.AnswerStatus(kOXAStatusNotAuthorized);
    OXAString path("../outside.html");
    EXPECT_FALSE(OXAGlueVerifyRegionContainsFile(host.Info(), path));
    EXPECT_EQ(OXAString("../outside.html"), path);
    OXAString text("a b");
    EXPECT_FALSE(OXAGlueNormalizeString(host.Info(), text));
    EXPECT_EQ(OXAString("a b"), text);
    OXAStringID registered("kept", kOXAIgnoreCase);
    EXPECT_FALSE(OXAGlueRegisterForAction(host.Info(), "Go", registered));
    EXPECT_EQ(OXAString("kept"), registered.GetString());
}

// An empty name is a valid input: the host picks the name and sends it back. The answer has 21
// characters and fits the first 32 bytes.
TEST(OXAModuleAPIGlue, RegisteredActionNameIsCaseInsensitive)
{
    OXAFakeModuleHost host;
    host.handler = [](const OXAFakeHostCall&, void* d1, OXAUInt32* s1, void*, OXAUInt32*, OXAUInt32*) {
        return OXAFakeHostAnswer(d1, s1, "IMAGESERVER.oxamodule");
    };
    OXAStringID registered;
    EXPECT_TRUE(OXAGlueRegisterForAction(host.Info(), "", registered));
    EXPECT_EQ(OXAStringID("imageserver.OXAMODULE", kOXAIgnoreCase), registered);
    EXPECT_EQ(32u, host.calls[0].size1);
}

// ---------------------------------------------------------------------------
// Log path, PHP example, thread counts

TEST(OXAModuleAPIGlue, LogFilePathPassesTheCallersFlagsWordThrough)
{
    OXAFakeModuleHost host;
    // The 601 characters exceed the first buffer of 512 bytes, so the flags pointer is also
    // followed through the retry.
    const std::string longPath = "M" + std::string(600, 'l');
    host.handler = [&](const OXAFakeHostCall&, void*, OXAUInt32*, void* d2, OXAUInt32* s2, OXAUInt32* v) {
        // The caller may pass no flags pointer, as the second part of this test does, so the
        // handler must check it before writing.
        if (v)
            *v = 0x13;
        return OXAFakeHostAnswer(d2, s2, longPath);
    };
    OXAString path;
    unsigned int flags = 0;
    EXPECT_TRUE(OXAGlueGetLogFilePath(host.Info(), path, &flags, "default"));
    EXPECT_EQ(longPath, path.GetCStringAccess());
    EXPECT_EQ(0x13u, flags);
    ASSERT_EQ(2u, host.calls.size());
    for (const OXAFakeHostCall& call : host.calls) {
        EXPECT_FALSE(call.hasData1);
        EXPECT_FALSE(call.hasSize1);
        // Addresses are compared, not contents: the host writes straight into the caller's
        // variable, in both calls, and no copy lies in between.
        EXPECT_EQ(&flags, call.value);
    }

    // A null flags pointer travels as null.
    host.calls.clear();
    EXPECT_TRUE(OXAGlueGetLogFilePath(host.Info(), path, nullptr, "default"));
    EXPECT_EQ(nullptr, host.calls[0].value);

    host.AnswerStatus(kOXAStatusInvalidPointer);
    EXPECT_FALSE(OXAGlueGetLogFilePath(host.Info(), path, &flags, "default"));
    EXPECT_EQ(OXAString("default"), path);
}

// The first size word is present and 0 although no first block goes with it. That differs from the
// log path call, which sends neither of them, so the two can't share one way of leaving the block
// out.
TEST(OXAModuleAPIGlue, PHPExampleSendsAZeroSizeWordWithoutData1)
{
    OXAFakeModuleHost host;
    host.AnswerText("; php.ini");
    OXAString text;
    EXPECT_TRUE(OXAGlueGetPHPExample(host.Info(), text, "default"));
    EXPECT_EQ(OXAString("; php.ini"), text);
    EXPECT_FALSE(host.calls[0].hasData1);
    EXPECT_TRUE(host.calls[0].hasSize1);
    EXPECT_EQ(0u, host.calls[0].size1);
    EXPECT_EQ(128u, host.calls[0].size2);

    host.AnswerStatus(kOXAStatusInvalidPointer);
    EXPECT_FALSE(OXAGlueGetPHPExample(host.Info(), text, "default"));
    EXPECT_EQ(OXAString("default"), text);
}

// Unlike most of the glue these return the raw status and not a bool. A failure status is used
// here because true or false would lose which one it was.
TEST(OXAModuleAPIGlue, ThreadCountsSendNothingButTheSelectorAndReturnTheStatus)
{
    OXAFakeModuleHost host;
    host.AnswerStatus(kOXAStatusInvalidPointer);
    EXPECT_EQ(kOXAStatusInvalidPointer, OXAGlueIncThreadCount(host.Info()));
    EXPECT_EQ(kOXAStatusInvalidPointer, OXAGlueDecThreadCount(host.Info()));
    ASSERT_EQ(2u, host.calls.size());
    EXPECT_EQ(OXA_FCC("MTIN"), host.calls[0].selector);
    EXPECT_EQ(OXA_FCC("MTDE"), host.calls[1].selector);
    for (const OXAFakeHostCall& call : host.calls)
        EXPECT_FALSE(call.hasData1 || call.hasSize1 || call.hasData2 || call.hasSize2 || call.value);
}

// Never run: the test needs just an address to look for in what the host receives.
void NoThreadBody(void*) {}

// The procedure and its data travel together as one structure in the first block, with the size of
// the structure as the size word.
TEST(OXAModuleAPIGlue, StartThreadSendsTheProcedureAndItsDataAndReturnsTheStatus)
{
    OXAFakeModuleHost host;
    int data = 0;
    _OXAAPI_ThreadStart received{};
    host.handler = [&received](const OXAFakeHostCall& call_i, void* data1_i, OXAUInt32* size1_i, void*, OXAUInt32*,
                               OXAUInt32*) {
        // A wrong selector or size gives a status other than the one expected below, so the
        // mistake shows in the first check and nothing is copied.
        if (call_i.selector != OXA_FCC("MTSt") || *size1_i != sizeof received)
            return kOXAStatusInvalidParameterValue;
        // Copied while the call is running, since the block belongs to the caller and need not
        // exist after it returns.
        memcpy(&received, data1_i, sizeof received);
        return kOXAStatusOperationFailed;
    };
    EXPECT_EQ(kOXAStatusOperationFailed, OXAGlueStartThread(host.Info(), NoThreadBody, &data));
    EXPECT_EQ(&NoThreadBody, received.proc);
    EXPECT_EQ(&data, received.data);
    ASSERT_EQ(1u, host.calls.size());
    EXPECT_FALSE(host.calls[0].hasData2 || host.calls[0].hasSize2 || host.calls[0].value);
}

// The old text is replaced by the default, not kept. This is the opposite of the getters without a
// default, such as the module path.
TEST(OXAModuleAPIGlue, AMissingPreferenceGivesTheDefault)
{
    OXAFakeModuleHost host;
    host.AnswerStatus(kOXAStatusNotFound);
    OXAString value("old");
    EXPECT_FALSE(OXAGlueGetPreference(host.Info(), "colour", value, "blue"));
    EXPECT_EQ(OXAString("blue"), value);
    EXPECT_EQ("colour", host.calls[0].text1);
}

// ---------------------------------------------------------------------------
// RealType

TEST(OXAModuleAPIGlue, RealTypeMapsKindBytes)
{
    // The kind sits in the third byte from the right. The rest is dropped: 0x8787FFFF keeps just
    // 0x87 and gives 0x10000. Kinds 0x41 to 0x4C and 0x81 to 0x8A are translated, while their
    // neighbours 0x4D, 0x80 and 0x8B come back as they are, which pins down the ends of both
    // ranges.
    const std::vector<std::pair<unsigned int, unsigned int>> cases = {
        {0x87000000u | 0x00870000u | 0xFFFFu, 0x10000}, // BIT with flags and length
        {0x00060028u, 0x60000},                        // native text of length 40
        {0x008B0000u, 0x8B0000},                       // past the ODBC bytes: kept
        {0x00000000u, 0x00000},
        {0x00410000u, 0x60000}, {0x00420000u, 0x50000}, {0x00430000u, 0x40000}, {0x00440000u, 0x20000},
        {0x00450000u, 0x20000}, {0x00460000u, 0x40000}, {0x00470000u, 0x40000}, {0x00480000u, 0x40000},
        {0x00490000u, 0x60000}, {0x004A0000u, 0x60000}, {0x004B0000u, 0x60000}, {0x004C0000u, 0x60000},
        {0x004D0000u, 0x4D0000}, {0x00800000u, 0x800000},
        {0x00810000u, 0x70000}, {0x00820000u, 0x70000}, {0x00830000u, 0x70000}, {0x00840000u, 0x70000},
        {0x00850000u, 0x50000}, {0x00860000u, 0x20000}, {0x00870000u, 0x10000}, {0x00880000u, 0x70000},
        {0x00890000u, 0x70000}, {0x008A0000u, 0x70000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, RealType(c.first)) << std::hex << c.first;
}

} // namespace

// ---------------------------------------------------------------------------
// The call object's own buffers: in place up to 64 bytes, on the heap above

TEST(OXAGlueCall, AnswersAroundTheInPlaceSizeComeBackWholeInEveryShape)
{
    // The sizes lie around the 64 bytes held in place, so the first buffer and the one for the
    // retry change places between the object and the heap in all combinations. With a first size
    // of 63, an answer of 63 needs 64 and stays in place, and one of 64 needs 65 and moves to the
    // heap.
    for (OXAUInt32 firstSize : {32u, 63u, 64u, 65u}) {
        for (OXAUInt32 length : {62u, 63u, 64u, 65u, 66u}) {
            SCOPED_TRACE(std::to_string(firstSize) + " / " + std::to_string(length));
            std::string answer;
            // The running alphabet makes a shifted, repeated or cut piece visible, which a text of
            // one repeated letter would hide.
            for (OXAUInt32 i = 0; i < length; ++i)
                answer.push_back(static_cast<char>('a' + i % 26));
            OXAFakeModuleHost host;
            host.AnswerText(answer);
            OXAGlueCall call(host.Info(), kOXAServerGetTagParameter);
            // The size of 5 counts the NUL of "name", as it does for texts sent through the glue
            // functions.
            call.SetInputBytes(1, "name", 5);
            call.SetOutputBuffer(2, firstSize);
            call.SetValue(0);
            ASSERT_EQ(kOXAStatusSuccess, call.Run());
            EXPECT_EQ(length < firstSize ? 1 : 2, call.GetCallCount());
            EXPECT_EQ(answer, call.GetText(2).GetCStringAccess());
            // Into a string that already holds a longer text, and one that is shared.
            OXAString text(std::string(100, '#').c_str());
            call.GetText(2, text);
            EXPECT_EQ(answer, text.GetCStringAccess());
            // The length is checked on its own, because the string held 100 characters before and
            // the C string comparison stops at the first NUL.
            EXPECT_EQ(length, text.GetLength());
            OXAString shared("old");
            // Both strings hold the same text before the call. Writing into one of them must not
            // show through in the other, whether or not they share their storage.
            OXAString other = shared;
            call.GetText(2, shared);
            EXPECT_EQ(answer, shared.GetCStringAccess());
            EXPECT_EQ(OXAString("old"), other);
            const char* cString = call.GetCString(2);
            ASSERT_NE(nullptr, cString);
            EXPECT_EQ(answer, cString);
        }
    }
}

TEST(OXAGlueCall, InputAndInOutTextsAroundTheInPlaceSizeTravelWhole)
{
    for (OXAUInt32 length : {0u, 63u, 64u, 65u, 200u}) {
        SCOPED_TRACE(length);
        const std::string input(length, 'i');
        // One character more than the input needs length + 2 bytes, while the in-out buffer starts
        // with length + 1.
        const std::string answer(length + 1, 'o'); // always one retry
        OXAFakeModuleHost host;
        host.handler = [&](const OXAFakeHostCall&, void* d1, OXAUInt32* s1, void*, OXAUInt32*, OXAUInt32*) {
            return OXAFakeHostAnswer(d1, s1, answer);
        };
        OXAGlueCall call(host.Info(), kOXAServerMapURLToPhysicalPath);
        // A temporary input: the call keeps its own copy for the retry.
        call.SetInOutBuffer(1, OXAString(input.c_str()));
        call.SetInputText(2, OXAString(input.c_str()));
        ASSERT_EQ(kOXAStatusSuccess, call.Run());
        ASSERT_EQ(2u, host.calls.size());
        for (const OXAFakeHostCall& sent : host.calls) {
            EXPECT_EQ(input, sent.text1);
            EXPECT_EQ(input, sent.text2);
            // The second block is a pure input. Its size stays the same in both calls, while the
            // size of the first one grows from length + 1 to length + 2.
            EXPECT_EQ(length + 1, sent.size2);
        }
        EXPECT_EQ(length + 1, host.calls[0].size1);
        EXPECT_EQ(length + 2, host.calls[1].size1);
        EXPECT_EQ(answer, call.GetText(1).GetCStringAccess());
        EXPECT_EQ(OXAString(), call.GetText(2)); // an input is no answer
        EXPECT_EQ(nullptr, call.GetCString(2));
    }
}

// The host reports success but leaves no room for a NUL, or claims more bytes than the buffer has.
// Reads must stay within the 32 bytes offered, whatever the size word says.
TEST(OXAGlueCall, AnAnswerFillingTheWholeBufferIsCutToItAndHasNoCString)
{
    for (OXAUInt32 claimed : {32u, 33u, 1000u}) {
        SCOPED_TRACE(claimed);
        const std::string digits = "12345678901234567890123456789012"; // 32 bytes, no room for a NUL
        OXAFakeModuleHost host;
        // Exactly 32 bytes are written in every case and only the reported size changes, so an
        // answer longer than 32 could come from nowhere but memory past the buffer.
        host.handler = [&](const OXAFakeHostCall&, void*, OXAUInt32*, void* d2, OXAUInt32* s2, OXAUInt32*) {
            std::memcpy(d2, digits.data(), 32);
            *s2 = claimed;
            return kOXAStatusSuccess;
        };
        OXAGlueCall call(host.Info(), kOXAServerGetTagParameter);
        call.SetOutputBuffer(2, 32);
        ASSERT_EQ(kOXAStatusSuccess, call.Run());
        // A C string needs a NUL inside the buffer. There is none, so the caller gets null and has
        // to use the form that takes the length.
        EXPECT_EQ(nullptr, call.GetCString(2));
        EXPECT_EQ(OXAString(digits.data(), 32), call.GetText(2));
        // The typed readings see the same 32 bytes.
        OXANumber number;
        OXAString text;
        // Tag parameters start with a 32 byte buffer as well, so the same handler fills it to the
        // last byte here.
        EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), kName, 0, number, OXANumber("1")));
        EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), kName, 0, text, OXAString()));
        EXPECT_EQ(OXANumber(OXAString(digits.data(), 32)), number);
        EXPECT_EQ(OXAString(digits.data(), 32), text);
    }
}

TEST(OXAGlueCall, ANumberParameterReadsUpToAnEmbeddedNulAsFromAString)
{
    // The literal is split because "\034" would be read as a single octal character. The array has
    // 6 bytes: 1, 2, NUL, 3, 4 and the closing NUL. The host reports 5, which leaves out the last
    // one.
    const char bytes[] = "12\0" "34";
    OXAFakeModuleHost host;
    host.handler = [&](const OXAFakeHostCall&, void*, OXAUInt32*, void* d2, OXAUInt32* s2, OXAUInt32*) {
        std::memcpy(d2, bytes, sizeof bytes);
        *s2 = sizeof bytes - 1;
        return kOXAStatusSuccess;
    };
    OXANumber number;
    OXAString text;
    EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), kName, 0, number, OXANumber("1")));
    EXPECT_TRUE(OXAGlueGetTagParameter(host.Info(), kName, 0, text, OXAString()));
    // The number ends at the inner NUL and is 12, the same as when it is built from a string of
    // all five bytes. The text reading keeps all five, so the NUL cuts the number but not the
    // text.
    EXPECT_EQ(OXANumber(OXAString(bytes, sizeof bytes - 1)), number);
    EXPECT_EQ(OXANumber("12"), number);
    EXPECT_EQ(OXAString(bytes, sizeof bytes - 1), text);
    EXPECT_EQ(5u, text.GetLength());
}

// ---------------------------------------------------------------------------
// The tag block

namespace {

// "v" is a value at the text's first byte, "1234567" one that ends with it,
// and "oxa"'s value is empty, right past the last byte.
//   0 v | 1 Name | 5 oxaTag | 11 body | 15 NAME | 19 1234567 | 26
const char kBlockText[] = "vNameoxaTagbodyNAME1234567";

// The pairs are offset and length, first for the name and then for the value. Parameter(15, 4, 19,
// 7) is NAME with the value 1234567. The third parameter takes its name from the first three
// letters of the tag name, and its empty value starts at 26, the length of the text.
OXAFakeTagBlock& EdgeBlock(OXAFakeTagBlock& block_io)
{
    return block_io.Name(5, 6).Body(11, 4).Parameter(1, 4, 0, 1).Parameter(15, 4, 19, 7).Parameter(5, 3, 26, 0);
}

} // namespace

// With a block attached, the answers come from offsets into a text without NULs between its parts.
// Each read must therefore go by the stored length, or "v" would run on into "vName".
TEST(OXAModuleAPIGlue, TagBlockAnswersEveryTagReadWithoutCallingTheHostUpToTheBuffersEdges)
{
    OXAFakeModuleHost host;
    OXAFakeTagBlock block(kBlockText);
    _OXAAPI_ModuleProcessingInfo* info = host.InfoWithBlock(EdgeBlock(block).Get());

    EXPECT_EQ("oxaTag", std::string(OXAGlueGetTagName(info).GetCStringAccess()));
    EXPECT_EQ(OXATag("oxaTag"), OXAGlueGetTag(info));
    EXPECT_EQ("body", std::string(OXAGlueGetTagBody(info).GetCStringAccess()));
    EXPECT_EQ(3u, OXAGlueGetTagParameterCount(info));

    struct Case
    {
        const char* name;
        OXAUInt32 occurrence;
        bool found;
        const char* text;
    };
    // Name and NAME are two occurrences of one name, so occurrence 0 gives "v", 1 gives "1234567"
    // and 2 is past the last. The name "nam" must not match as the beginning of a longer one, and
    // the empty value of "oxa" is found and doesn't turn into the default.
    const Case cases[] = {
        {"name", 0, true, "v"}, {"NAME", 1, true, "1234567"}, {"Name", 2, false, "default"},
        {"OXA", 0, true, ""},   {"oxa", 1, false, "default"}, {"nam", 0, false, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.occurrence));
        OXAString text;
        EXPECT_EQ(c.found,
                  OXAGlueGetTagParameter(info, OXAStringID(c.name, kOXAIgnoreCase), c.occurrence, text,
                                         OXAString("default")));
        // The expected string is built with the reported length, so bytes taken from beyond the
        // value would show.
        EXPECT_EQ(c.text, std::string(text.GetCStringAccess(), text.GetLength()));
    }
    int number = 0;
    // The value ends with the last byte of the block's text. The conversions must stop there by
    // length, as no other character follows to end the number.
    EXPECT_TRUE(OXAGlueGetTagParameter(info, kName, 1, number, -1));
    EXPECT_EQ(1234567, number);
    OXANumber exact;
    EXPECT_TRUE(OXAGlueGetTagParameter(info, kName, 1, exact, OXANumber()));
    EXPECT_EQ(OXANumber("1234567"), exact);
    OXAStringID name;
    OXAString value;
    ASSERT_TRUE(OXAGlueGetTagParameterByIndex(info, 1, name, value));
    EXPECT_EQ("NAME", std::string(name.GetCStringAccess()));
    EXPECT_EQ("1234567", std::string(value.GetCStringAccess()));
    ASSERT_TRUE(OXAGlueGetTagParameterByIndex(info, 2, name, value));
    EXPECT_EQ("oxa", std::string(name.GetCStringAccess()));
    EXPECT_TRUE(value.IsEmpty());
    // Indexes count from zero, so 3 is the first one past the three parameters.
    EXPECT_FALSE(OXAGlueGetTagParameterByIndex(info, 3, name, value));
    // Nothing was asked of the host up to here, not even for the lookups that found nothing: the
    // block's answer is final.
    EXPECT_EQ("", host.Selectors());

    // The plain record of the same host still asks the host.
    host.AnswerText("asked");
    EXPECT_EQ("asked", std::string(OXAGlueGetTagBody(host.Info()).GetCStringAccess()));
    EXPECT_EQ("MTBd", host.Selectors());
}
