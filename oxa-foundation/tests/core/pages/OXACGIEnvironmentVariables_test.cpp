/*
 * Puts a set of gateway variables through its public calls and compares what reads back, as bytes
 * and as a count, with the expected text. A new set already holds one variable, so the expected
 * counts include it unless Clear came first. The later part builds pairs of sets from one filler,
 * one filled at once and one through FillLater, does the same thing to both and flattens them to a
 * line of text for comparison. The tests share no sets, so their order does not matter.
 */
#include "OXACGIEnvironmentVariables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

typedef OXACGIEnvironmentVariables CGI;

// Passes the length along with the pointer, so a value with a NUL inside is compared whole:
// "a\0b\r\n" stays 5 bytes, where a string made from the pointer alone would stop after the first.
std::string Text(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

TEST(OXACGIEnvironmentVariables, NewSetHoldsOnlyTheGatewayInterface)
{
    CGI variables;
    EXPECT_EQ(1u, variables.GetVariableCount());
    EXPECT_EQ("CGI/1.1", Text(variables.Get(CGI::kGatewayInterface)));
    EXPECT_EQ(OXA_FCC("Gtwy"), CGI::kGatewayInterface);

    // Clear also takes away the variable a new set starts with, so the count falls to 0 and not
    // back to 1.
    variables.Clear();
    EXPECT_EQ(0u, variables.GetVariableCount());
    EXPECT_EQ("", Text(variables.Get(CGI::kGatewayInterface)));
}

TEST(OXACGIEnvironmentVariables, SetReplacesAndGetOfAnAbsentVariableAddsNothing)
{
    CGI variables;
    EXPECT_TRUE(variables.Set(CGI::kScriptName, "/first.oxa"));
    EXPECT_TRUE(variables.Set(CGI::kScriptName, "/second.oxa"));
    EXPECT_EQ("/second.oxa", Text(variables.Get(CGI::kScriptName)));
    // Two and not three: the gateway interface from construction and one script name, since the
    // second Set replaced the first.
    EXPECT_EQ(2u, variables.GetVariableCount());

    // A named variable that was not set and a code without a name both read as empty text; the
    // count taken again below shows that asking added no entry.
    EXPECT_EQ("", Text(variables.Get(CGI::kRemoteHost)));
    EXPECT_EQ("", Text(variables.Get(OXA_FCC("Zzzz"))));
    EXPECT_EQ(2u, variables.GetVariableCount());

    // Values are bytes: NUL and line ends survive.
    const OXAString binary("a\0b\r\n", 5);
    variables.Set(CGI::kQueryString, binary);
    EXPECT_EQ(std::string("a\0b\r\n", 5), Text(variables.Get(CGI::kQueryString)));
}

TEST(OXACGIEnvironmentVariables, CopiesAreIndependentAndAssignmentReplacesEverything)
{
    CGI source;
    source.Set(CGI::kRequestMethod, "POST");
    source.Set(CGI::kRemoteAddress, "127.0.0.1");

    // The target starts without the gateway interface and with a host the source lacks. An
    // assignment that merged would keep the host; one that replaces gives exactly the source's
    // three: gateway interface, method and address.
    CGI target;
    target.Clear();
    target.Set(CGI::kHost, "old.example");
    target = source;
    EXPECT_EQ(3u, target.GetVariableCount());
    EXPECT_EQ("", Text(target.Get(CGI::kHost)));
    EXPECT_EQ("POST", Text(target.Get(CGI::kRequestMethod)));
    EXPECT_EQ("CGI/1.1", Text(target.Get(CGI::kGatewayInterface)));

    // Copied before the source changes. If either set shared storage with the source, the "GET" or
    // the Clear below would show through.
    CGI copy(source);
    source.Set(CGI::kRequestMethod, "GET");
    source.Clear();
    EXPECT_EQ("POST", Text(target.Get(CGI::kRequestMethod)));
    EXPECT_EQ("POST", Text(copy.Get(CGI::kRequestMethod)));
    EXPECT_EQ("127.0.0.1", Text(copy.Get(CGI::kRemoteAddress)));

    // An assignment that empties its target before copying would lose all three variables here.
    const CGI& same = target;
    target = same;
    EXPECT_EQ(3u, target.GetVariableCount());
}

// Every named code and a code of no name each keep their own value, through
// a copy, an assignment and a Clear, and each counts once however often set.
TEST(OXACGIEnvironmentVariables, EveryCodeKeepsItsOwnValue)
{
    // 24 named codes and two without a name; with two of the latter, a set that kept just one
    // place for unnamed codes would fail.
    const CGI::Variable codes[] = {
        CGI::kServerSoftware, CGI::kServerName,    CGI::kGatewayInterface, CGI::kServerProtocol, CGI::kServerPort,
        CGI::kRequestMethod,  CGI::kPathInfo,      CGI::kPathTranslated,   CGI::kScriptName,     CGI::kQueryString,
        CGI::kRemoteHost,     CGI::kRemoteAddress, CGI::kAuthType,         CGI::kRemoteUser,     CGI::kRemoteIdent,
        CGI::kContentType,    CGI::kContentLength, CGI::kHTTPAccept,       CGI::kHTTPUserAgent,  CGI::kHTTPReferer,
        CGI::kServerAddress,  CGI::kServerLocalPort, CGI::kHost,           CGI::kAllHTTP,        OXA_FCC("Zzzz"),
        OXA_FCC("Yyyy"),
    };
    // Gives a different text for each index, "value 0" to "value 25", so two codes sharing a place
    // would be noticed.
    auto value = [](std::size_t index_i) { return "value " + std::to_string(index_i); };
    CGI variables;
    variables.Clear();
    for (std::size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        variables.Set(codes[i], "first");
        // Overwrites "first". Had it added a second entry instead, the count would be 52 and not
        // 26.
        variables.Set(codes[i], value(i).c_str());
    }
    CGI assigned;
    assigned = variables;
    const CGI copy(variables);
    variables.Clear();
    EXPECT_EQ(0u, variables.GetVariableCount());
    const CGI* const sets[] = {&assigned, &copy};
    for (const CGI* set : sets) {
        EXPECT_EQ(sizeof codes / sizeof codes[0], set->GetVariableCount());
        for (std::size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
            EXPECT_EQ(value(i), Text(set->Get(codes[i]))) << i;
            EXPECT_EQ("", Text(variables.Get(codes[i]))) << i;
        }
    }
    // A third unnamed code, not set anywhere, must not be answered with the value of one of the
    // other two.
    EXPECT_EQ("", Text(assigned.Get(OXA_FCC("Xxxx"))));
}

TEST(OXACGIEnvironmentVariables, ParseAndSetAllHTTP)
{
    // One header block and what it should leave in the three variables. An expected "" means set
    // but empty: it reads like null, yet adds one to the count.
    struct Case
    {
        const char* name;
        std::string block;
        const char* accept;  // null: not set
        const char* userAgent;
        const char* referer;
    } const cases[] = {
        {"three lines keep their line ends",
         "HTTP_ACCEPT:text/html\r\nHTTP_USER_AGENT:Mozilla/5.0 (X11)\r\nHTTP_REFERER:http://a.example/b\r\n",
         "text/html\r\n", "Mozilla/5.0 (X11)\r\n", "http://a.example/b\r\n"},
        {"lower case, blanks and tabs after the colon", "http_accept: \t */*\nhttp_user_agent:\r\n curl\n",
         "*/*\n", "curl\n", nullptr},
        {"last line without a line end", "HTTP_REFERER:http://r.example/", nullptr, nullptr,
         "http://r.example/"},
        {"a repeated header: the last wins", "HTTP_ACCEPT:a\r\nHTTP_ACCEPT:b\r\n", "b\r\n", nullptr, nullptr},
        {"an empty value is set empty", "HTTP_ACCEPT:\r\n", "", nullptr, nullptr},
        {"other names and leading text are ignored",
         "SERVER_NAME:x\r\nHTTP_HOST:h\r\nHTTP_ACCEPT_LANGUAGE:en\r\nHTTP_ACCEPT_ENCODING:gzip\r\n", nullptr, nullptr,
         nullptr},
        {"a value holding http_ is not cut there",
         "HTTP_REFERER:http://h.example/my_http_page?HTTP_ACCEPT:x\r\nHTTP_USER_AGENT:ua\r\n", nullptr, "ua\r\n",
         "http://h.example/my_http_page?HTTP_ACCEPT:x\r\n"},
        {"a value that reads like another header sets only its own",
         "HTTP_REFERER: USER_AGENT: spoof\r\nHTTP_ACCEPT:a\r\n", "a\r\n", nullptr, "USER_AGENT: spoof\r\n"},
        {"HTTP_ inside the first line is no line start", "XHTTP_ACCEPT:a", nullptr, nullptr, nullptr},
        {"empty block", "", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        CGI variables;
        // By the expectations, a name counts only at a line start and in either case, blanks and
        // line ends after the colon are skipped, and the value keeps its closing line end. So
        // "http_user_agent:\r\n curl\n" gives "curl\n", and "HTTP_ACCEPT:\r\n" gives an empty
        // value.
        variables.ParseAndSetAllHTTP(OXAString(c.block.data(), static_cast<OXAUInt32>(c.block.size())));
        const struct
        {
            CGI::Variable code;
            const char* expected;
        } checks[] = {{CGI::kHTTPAccept, c.accept}, {CGI::kHTTPUserAgent, c.userAgent}, {CGI::kHTTPReferer, c.referer}};
        OXAUInt32 setCount = 1;  // GATEWAY_INTERFACE
        for (const auto& check : checks) {
            if (check.expected) {
                ++setCount;
                EXPECT_EQ(check.expected, Text(variables.Get(check.code))) << c.name;
            }
        }
        // A variable expected to be absent is not read above; if the parser set it after all, the
        // count gives it away. The block with the empty accept value must give 2, the one with
        // only other names 1.
        EXPECT_EQ(setCount, variables.GetVariableCount()) << c.name;
    }
}

// What a filler sets later: the server's name, the client's address, and
// an empty user.
void FillServerAndClient(const void* context_i, CGI& variables_io)
{
    // The context is the server's name as C text. With FillLater it is read when the fill runs,
    // not when it is asked for, so the text must live until then.
    variables_io.Set(CGI::kServerName, static_cast<const char*>(context_i));
    variables_io.Set(CGI::kRemoteAddress, "10.0.0.1");
    // An empty value reads the same as an absent variable, so only the count can show a difference
    // between the two sets here.
    variables_io.Set(CGI::kRemoteUser, "");
}

// Names the same three variables that FillServerAndClient sets; the two must be changed together.
constexpr OXAUInt32 kFilledLater =
    CGI::SlotBit(CGI::kServerName) | CGI::SlotBit(CGI::kRemoteAddress) | CGI::SlotBit(CGI::kRemoteUser);

// Every variable and the count, as text.
std::string Everything(const CGI& variables_i)
{
    const CGI::Variable codes[] = {CGI::kServerName, CGI::kRemoteAddress, CGI::kRemoteUser, CGI::kScriptName,
                                   CGI::kHTTPAccept, CGI::kGatewayInterface, OXA_FCC("Zzzz")};
    // The count comes first, then a bar before each value in the order of the codes: a new set
    // gives "1||||||CGI/1.1|".
    std::string text = std::to_string(variables_i.GetVariableCount());
    for (const CGI::Variable code : codes)
        text += "|" + Text(variables_i.Get(code));
    return text;
}

// A set whose server and client variables are filled later reads, whatever
// is done with it first, as the same set filled at once; a fill given up
// leaves the values the set had.
TEST(OXACGIEnvironmentVariables, WhatIsFilledLaterReadsAsWhatIsFilledAtOnce)
{
    static const char kServer[] = "www.example.com";
    const struct
    {
        const char* name;
        // A plain function pointer, so the lambdas can capture nothing. The set is not const
        // because some uses change it, and what a use returns is compared as well.
        std::string (*firstUse)(CGI&);
    } uses[] = {
        {"a read of one filled later", [](CGI& v) { return Text(v.Get(CGI::kRemoteAddress)); }},
        {"a read by reference", [](CGI& v) { return Text(v.GetReference(CGI::kServerName)); }},
        {"a read of one set at once", [](CGI& v) { return Text(v.Get(CGI::kScriptName)); }},
        {"a read of a code of no slot", [](CGI& v) { return Text(v.Get(OXA_FCC("Zzzz"))); }},
        {"a count", [](CGI& v) { return std::to_string(v.GetVariableCount()); }},
        {"a copy", [](CGI& v) { return Everything(CGI(v)); }},
        {"an assignment",
         [](CGI& v) {
             // The other set already has a server name of its own, which must give way to the one
             // still waiting to be filled in v.
             CGI other;
             other.Set(CGI::kServerName, "other");
             other = v;
             return Everything(other);
         }},
        {"a set of one filled later", [](CGI& v) { return std::to_string(v.Set(CGI::kServerName, "mine")); }},
        {"a set of one set at once", [](CGI& v) { return std::to_string(v.Set(CGI::kScriptName, "/b.oxa")); }},
        {"the header lines parsed", [](CGI& v) {
             v.ParseAndSetAllHTTP("HTTP_ACCEPT:text/html");
             return Text(v.Get(CGI::kHTTPAccept));
         }},
        {"an assignment of itself", [](CGI& v) {
             const CGI& same = v;
             v = same;
             return Everything(v);
         }},
    };
    for (const auto& use : uses) {
        CGI atOnce;
        atOnce.Set(CGI::kScriptName, "/a.oxa");
        FillServerAndClient(kServer, atOnce);
        CGI later;
        later.Set(CGI::kScriptName, "/a.oxa");
        later.FillLater(kFilledLater, FillServerAndClient, kServer);
        EXPECT_EQ(use.firstUse(atOnce), use.firstUse(later)) << use.name;
        // Compares the sets after the use, too. Setting "mine" comes after the fill in one set and
        // before it has run in the other; both must end with "mine", so a late fill may not
        // overwrite it.
        EXPECT_EQ(Everything(atOnce), Everything(later)) << use.name;
    }

    CGI dropped;
    dropped.Set(CGI::kServerName, "before");
    dropped.FillLater(kFilledLater, FillServerAndClient, kServer);
    dropped.DropLater();
    // The count of 2 is the gateway interface and the server name set before FillLater. The client
    // address, which only the filler would set, stays absent.
    EXPECT_EQ("2|before|||||CGI/1.1|", Everything(dropped));
    CGI cleared;
    cleared.FillLater(kFilledLater, FillServerAndClient, kServer);
    // Clear must give up the waiting fill as well, or the count and the reads below would bring
    // its values back.
    cleared.Clear();
    EXPECT_EQ("0|||||||", Everything(cleared));
}

}  // namespace
