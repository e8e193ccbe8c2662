/*
 * Checks how OXAHeaderBlock::Apply divides a response into header calls and a body, and how
 * GetStatusCode reads a status value. A recording sink turns each call into a line of text, so one
 * vector comparison covers the kind, the value and the order of the calls. Apply works on the
 * response in place: after true it holds the body alone, after false it is unchanged.
 */
#include "OXAHeaderBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every call as one line: "type name=value" / "status N".
class RecordingSink : public OXAHeaderBlock::Sink
{
public:
    void SetContentType(const OXAString& contentType_i) override
    {
        calls.push_back(std::string("type ") + contentType_i.GetCStringAccess());
    }
    void SetHeader(const OXAString& name_i, const OXAString& value_i) override
    {
        calls.push_back(std::string("header ") + name_i.GetCStringAccess() + "=" + value_i.GetCStringAccess());
    }
    void SetStatus(int status_i) override { calls.push_back("status " + std::to_string(status_i)); }

    // One list for the three kinds of call, so that their order relative to each other is kept
    // too.
    std::vector<std::string> calls;
};

struct Case
{
    const char* what;
    std::string response;
    std::vector<std::string> calls;
    std::string body;
};

TEST(OXAHeaderBlock, AppliesLinesInOrderAndKeepsTheBody)
{
    // Each response has an empty line that ends its block, so Apply must return true even where no
    // body follows.
    const std::vector<Case> cases = {
        {"status with reason, type, length",
         "Status: 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 12\r\n\r\n0123456789ab",
         {"status 404", "type text/html", "header Content-Length=12"},
         "0123456789ab"},
        {"lower-case content type name", "content-type: text/plain\r\n\r\nx", {"type text/plain"}, "x"},
        {"two cookies arrive in the page's order", "Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\n",
         {"header Set-Cookie=a=1", "header Set-Cookie=b=2"}, ""},
        {"colon and blank inside a value lose the blank; two leading blanks keep one",
         "X-Time: at 10: 30\r\nX-Pad:  v\r\n\r\n", {"header X-Time=at 10:30", "header X-Pad= v"}, ""},
        {"only the first empty line divides", "A: 1\r\n\r\nbody\r\n\r\nmore", {"header A=1"}, "body\r\n\r\nmore"},
        {"first status and type win", "Status: 302\r\nContent-Type: a/b\r\nStatus: 404\r\nContent-Type: c/d\r\n\r\n",
         {"status 302", "type a/b"}, ""},
        {"lines without a colon or name are dropped", "no colon here\r\n: empty name\r\nB: 2\r\n\r\n",
         {"header B=2"}, ""},
        {"a stray CR inside a line is never passed on", "X-Split: a\rInjected: b\r\nC: 3\r\n\r\n", {"header C=3"},
         ""},
        {"LF-only lines inside the block are lines too", "A: 1\nB: 2\r\n\r\n", {"header A=1", "header B=2"}, ""},
        {"names that are no HTTP token are dropped", "Bad Name: 1\r\nX(y): 2\r\n\tX-Tab: 3\r\nX-Good!#$%&'*+.^_`|~: 4\r\n\r\n",
         {"header X-Tab=3", "header X-Good!#$%&'*+.^_`|~=4"}, ""},
    };
    for (const Case& c : cases) {
        // Made anew for each case, since Apply cuts the block off the text it is given.
        OXAString response(c.response.data(), static_cast<OXAUInt32>(c.response.size()));
        RecordingSink sink;
        EXPECT_TRUE(OXAHeaderBlock::Apply(response, sink)) << c.what;
        EXPECT_EQ(sink.calls, c.calls) << c.what;
        EXPECT_EQ(std::string(response.GetCStringAccess(), response.GetLength()), c.body) << c.what;
    }
}

TEST(OXAHeaderBlock, TextWithoutBlockEndIsAllBody)
{
    // The first line would be a good header, but no empty line follows. The end of the block must
    // therefore be found before any line is applied, or the sink would have a call.
    OXAString response("Content-Type: text/plain\r\nno end of block");
    RecordingSink sink;
    EXPECT_FALSE(OXAHeaderBlock::Apply(response, sink));
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_STREQ(response.GetCStringAccess(), "Content-Type: text/plain\r\nno end of block");
}

TEST(OXAHeaderBlock, StatusThatIsNoHTTPStatusBecomes500)
{
    // A leading blank and a reason after the number are accepted. 99 and 600 lie just outside the
    // three-digit classes 1xx to 5xx and become 500, as do texts without a number.
    const std::vector<std::pair<const char*, int>> cases = {
        {"404 Not Found", 404}, {"200", 200}, {" 301", 301}, {"abc", 500},
        {"0", 500},             {"", 500},    {"99", 500},   {"600", 500}, {"-200", 500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OXAHeaderBlock::GetStatusCode(c.first), c.second) << '"' << c.first << '"';
}

} // namespace
