// The argument tags through the real host (posted fields and query
// arguments as the front end hands them over), and AddPathArguments, which
// no tag of its own reaches, against the fake host.
#include "EssentialsModule.h"
#include "OXAFakeModuleHost.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Checks what argument tags put on a page and what query text AddPathArguments builds, mostly
// through tables of input and expected output. The fixture tests fill the host's request first,
// then run small pages against it and compare the body. The request stays in place between the
// pages of one test, while each test starts with a host of its own. The last test runs no page:
// RunAddPathArguments calls the function directly, with a handler that answers from the two lists
// in the case.
typedef std::vector<std::pair<std::string, std::string>> Pairs;

class EssentialsArgumentsTest : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp makes googletest skip the test body, so no page runs on a host
    // without the module.
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    OXAModuleTestHost myHost;
};

TEST_F(EssentialsArgumentsTest, PostedFields)
{
    myHost.Request().method = "POST";
    // The order and spelling matter: the lists below show the fields as added, while a lookup by
    // name ignores case, so "multi" gathers the empty value, x and y.
    myHost.Request().AddPostField("a", "1").AddPostField("b", "2").AddPostField("multi", "").AddPostField("multi", "x");
    myHost.Request().AddPostField("MULTI", "y").AddPostField("", "nameless");
    // Without a delimiter, returnAll puts CRLF between its entries, while the other lists use a
    // comma. The doubled backslashes reach the tag as a backslash and what follows it: \n becomes
    // a line feed, and \124 the character with decimal code 124, "|".
    const struct
    {
        const char* tag;
        const char* body;
    } cases[] = {
        {"<oxaPostArgument name=\"a\">", "1"},
        {"<oxaPostArgument name=\"A\">", "1"},
        // Occurrences joined; the empty first one adds no delimiter.
        {"<oxaPostArgument name=\"multi\">", "x,y"},
        {"<oxaPostArgument name=\"multi\" delimiter=\" + \">", "x + y"},
        {"<oxaPostArgument name=\"none\" defaultValue=\"d\">", "d"},
        {"<oxaPostArgument name=\"none\">!", "!"},
        {"<oxaPostArgument name=\"\">", "nameless"},
        // An unknown mode without a name reads the empty name.
        {"<oxaPostArgument mode=\"other\">", "nameless"},
        {"<oxaPostArgument mode=\"returnAll\">", "a: 1\r\nb: 2\r\nmulti: \r\nmulti: x\r\nMULTI: y\r\n: nameless"},
        {"<oxaPostArgument mode=\"RETURNALLNAMES\" delimiter=\"\\n\">", "a\nb\nmulti\nmulti\nMULTI\n"},
        // Only a list still empty takes no delimiter: an empty value later on
        // leaves two in a row.
        {"<oxaPostArgument mode=\"returnAllValues\" delimiter=\"\\124\">", "1|2||x|y|nameless"},
        {"<oxaPostArgument mode=\"returnAllValues\" defaultValue=\"unused\">", "1,2,,x,y,nameless"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.body, myHost.RunPage(c.tag).body) << c.tag;
        // oxaFieldContent is the same tag under another name.
        std::string same = c.tag;
        // Position 1 skips the "<", and 15 is the length of "oxaPostArgument", so the parameters
        // behind it stay as they are. Every tag in the table has to start with that name.
        same.replace(1, 15, "oxaFieldContent");
        EXPECT_EQ(c.body, myHost.RunPage(same).body) << same;
    }
}

TEST_F(EssentialsArgumentsTest, QueryArguments)
{
    // The second "a" comes after "b" on purpose: a lookup by name joins both to "1,2", while the
    // lists keep them in their places as a, b, a.
    myHost.Request().query = "a=1&b=x%20y&a=2&empty=";
    const struct
    {
        const char* tag;
        const char* body;
    } cases[] = {
        {"<oxaPathArgument name=\"a\">", "1,2"},
        {"<oxaPathArgument name=\"b\">", "x y"},
        {"<oxaPathArgument name=\"empty\" defaultValue=\"d\">", "d"}, // not kept by the host
        {"<oxaPathArgument mode=\"returnAll\" delimiter=\"&\">", "a: 1&b: x y&a: 2"},
        {"<oxaPathArgument mode=\"returnAllNames\">", "a,b,a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.body, myHost.RunPage(c.tag).body) << c.tag;
    // The other set is not looked at.
    EXPECT_EQ("[]", myHost.RunPage("[<oxaPostArgument name=\"a\">]").body);
}

TEST_F(EssentialsArgumentsTest, NoModeAndNoNameIsAMissingParameterWithoutWords)
{
    for (const char* tag : {"oxaPostArgument", "oxaFieldContent", "oxaPathArgument"}) {
        // The default value does not stand in for the missing name: the page ends at the tag, so
        // "after" is not written. An empty name that is given, as in PostedFields, is a valid
        // lookup instead.
        const std::string body = myHost.RunPage(std::string("<") + tag + " defaultValue=\"d\">after").body;
        EXPECT_EQ(std::string::npos, body.find("after")) << tag;
        EXPECT_EQ(std::string::npos, body.find("parameter.")) << tag << ": no texts of the glue\n" << body;
    }
}

TEST_F(EssentialsArgumentsTest, RequestDataNeverRunsAsTags)
{
    // The host decodes values, not names: a name holds what the client sent.
    myHost.Request().query = "q=%3COxAStop%3E&e=%7BoXaGet+name%3Dx%7D&</OXAIF>=1&c=%01%3C&d=oxaStop%3E";
    myHost.Request().AddPostField("p", "<oxaRedirect url=\"http://elsewhere.test/\">");
    // Only the "<" or "{" that would open a tag is replaced, so the closing characters stay.
    // Argument c ends in "<" and d is "oxaStop>": joined with an empty delimiter they would spell
    // a tag that neither holds alone.
    const struct
    {
        const char* tag;
        const char* body;
    } cases[] = {
        {"<oxaPathArgument name=\"q\">!", "&lt;OxAStop>!"},
        {"<oxaPathArgument name=\"e\">!", "&#123;oXaGet name=x}!"},
        {"<oxaPathArgument mode=\"returnAllNames\">!", "q,e,&lt;/OXAIF>,c,d!"},
        // The engine's parameter delimiter comes back as sent and starts
        // nothing; a tag cannot form across two arguments either.
        {"<oxaPathArgument mode=\"returnAllValues\" delimiter=\"\">!",
         "&lt;OxAStop>&#123;oXaGet name=x}1\x01&lt;oxaStop>!"},
        {"<oxaPostArgument name=\"p\">!", "&lt;oxaRedirect url=\"http://elsewhere.test/\">!"},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = myHost.RunPage(c.tag);
        EXPECT_EQ(c.body, page.body) << c.tag;
        // A redirect carried out from the posted value would change the status, which the body
        // alone might not show.
        EXPECT_EQ(200, page.status) << c.tag;
    }
}

// AddPathArguments against a fake host that serves the tag's parameters
// and the request's query arguments by index.
struct AddPathArgumentsCase
{
    const char* name;
    // The order counts, because a pathArgumentName pairs only with a pathArgumentValue directly
    // behind it.
    Pairs parameters;
    Pairs query;
    // If false, request arguments named oxaToken in any case are left out.
    bool keepToken;
    // If true, the request's arguments are ignored and only the tag's pairs are added.
    bool tagPairsOnly;
    // The text already in the query when the call starts. New pairs go behind it, with "&" between
    // if it isn't empty.
    const char* before;
    const char* after;
};

std::string RunAddPathArguments(const AddPathArgumentsCase& case_i)
{
    OXAFakeModuleHost host;
    // Captures by reference, which holds because the host and its handler live only as long as
    // this function, and case_i outlives the call.
    host.handler = [&](const OXAFakeHostCall& call, void* data1, OXAUInt32* size1, void* data2, OXAUInt32* size2,
                       OXAUInt32* value) -> OXAAPI_Status {
        // Selects the list an index refers to; a selector that is neither of the two leaves it
        // null.
        const Pairs* list = call.selector == kOXAServerGetTagParameterByIndex ? &case_i.parameters
                            : call.selector == kOXAServerGetPathArgumentByIndex ? &case_i.query
                                                                                : nullptr;
        // Here value carries the count out, while for the two by-index selectors it brings the
        // index in. This branch must come before the index check, since its list is null.
        if (call.selector == kOXAServerGetTagParameterCount) {
            *value = static_cast<OXAUInt32>(case_i.parameters.size());
            return kOXAStatusSuccess;
        }
        // The index counts from 0, so one equal to the size is already past the end. No count is
        // served for the query arguments; this status is what marks their end. The null test has
        // to come first, as the size is read through the pointer.
        if (!list || *value >= list->size())
            return kOXAStatusNotFound;
        return OXAFakeHostAnswerPair(data1, size1, data2, size2, (*list)[*value].first, (*list)[*value].second);
    };
    OXAString query(case_i.before);
    AddPathArguments(host.Info(), case_i.keepToken, case_i.tagPairsOnly, query);
    // Passing the length keeps the whole text for the comparison, even if it held a null byte.
    return std::string(query.GetCStringAccess(), query.GetLength());
}

TEST(EssentialsAddPathArgumentsTest, BuildsTheQueryText)
{
    // Written with b before a and one name in capitals, so the cases using it also check sorting
    // and that parameter names match in any case.
    const Pairs pairs = {{"pathArgumentName", "b"}, {"pathArgumentValue", "2"},
                         {"pathArgumentName", "a"}, {"PATHARGUMENTVALUE", "1"}};
    // In the first case the tag gives b=2 and a=1, the request's a=9 gives way to the tag's a, and
    // c=3 is added, which sorts to a=1&b=2&c=3. Sorting goes by character code, so "B" comes
    // before "a".
    const AddPathArgumentsCase cases[] = {
        {"tag pairs win, names sorted", pairs, {{"a", "9"}, {"c", "3"}}, false, false, "", "a=1&b=2&c=3"},
        {"after existing text", pairs, {}, false, false, "x=y", "x=y&a=1&b=2"},
        {"pairs only", pairs, {{"c", "3"}}, false, true, "", "a=1&b=2"},
        {"the token left out", {}, {{"oxaToken", "T"}, {"OXATOKEN", "U"}, {"c", "3"}}, false, false, "", "c=3"},
        {"the token kept", {}, {{"oxaToken", "T"}, {"c", "3"}}, true, false, "", "c=3&oxaToken=T"},
        {"a request name twice: the first value", {}, {{"c", "3"}, {"c", "4"}}, false, false, "", "c=3"},
        {"case-sensitive order", {}, {{"b", "1"}, {"B", "2"}, {"a", "3"}}, false, false, "", "B=2&a=3&b=1"},
        {"a name followed by a name: the second pairs",
         {{"pathArgumentName", "x"}, {"pathArgumentName", "y"}, {"pathArgumentValue", "1"}}, {}, false, false, "",
         "y=1"},
        {"a name followed by another parameter: both passed over",
         {{"pathArgumentName", "x"}, {"mode", "m"}, {"pathArgumentValue", "1"}}, {}, false, false, "", ""},
        {"a name at the end", {{"pathArgumentValue", "0"}, {"pathArgumentName", "x"}}, {}, false, false, "", ""},
        {"the tag's pairs as written, the request's encoded again",
         {{"pathArgumentName", "a b"}, {"pathArgumentValue", "x%26y"}}, {{"q", "<oxaStop>&\"z\""}, {"r s", "1"}},
         false, false, "", "a b=x%26y&q=%3CoxaStop%3E%26%22z%22&r%20s=1"},
        {"a tag pair and a request argument of one name: the tag's",
         {{"pathArgumentName", "a b"}, {"pathArgumentValue", "tag"}}, {{"a b", "request"}}, false, false, "",
         "a b=tag"},
        {"nothing at all", {}, {}, false, false, "x", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.after, RunAddPathArguments(c)) << c.name;
}

} // namespace
