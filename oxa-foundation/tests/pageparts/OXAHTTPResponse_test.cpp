/*
 * Checks the header block that OXAHTTPResponse builds: which lines it holds, in what order, and
 * how the setters, the body length and Reset change them. A typical test feeds values through the
 * setters, builds the block with GetResponse and passes it to Lines, which verifies the CR LF
 * framing and returns the lines for comparison with a literal list. A block without a date of its
 * own takes the current time, so LinesWithoutDate puts a fixed word in its place to keep those
 * lists constant. No response object is shared between tests, but the date test changes TZ for the
 * whole process, so its order of steps matters.
 */
#include "OXAHTTPResponse.h"
#include "OXAStringUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

std::string Text(const OXAString& string_i)
{
    // The length is passed along so that a NUL inside the string is kept; building from the
    // pointer alone would stop there and hide it from the checks in Lines.
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

OXAString Bytes(const std::string& text_i)
{
    // Takes data and size rather than a C string, so test values with an embedded NUL arrive
    // whole.
    return OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()));
}

// The block's lines without their CR LF; fails the test when a CR, LF or NUL
// stands anywhere but in a CR LF line end, or when the block does not end in
// exactly one empty line.
std::vector<std::string> Lines(const OXAString& block_i)
{
    const std::string block = Text(block_i);
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    std::string::size_type end;
    // Splits on the full CR LF pair, so a lone CR or LF stays inside its line and is caught below.
    // For "A\r\n\r\n" this gives "A" and "", with start ending at 5, the block's size.
    while ((end = block.find("\r\n", start)) != std::string::npos) {
        lines.push_back(block.substr(start, end - start));
        start = end + 2;
    }
    // After the loop start is just past the last CR LF; any bytes left over mean the block has an
    // unterminated tail.
    EXPECT_EQ(block.size(), start) << "the block must end in CR LF";
    // The explicit length 3 puts the NUL into the searched set; without it the literal would end
    // at the NUL and only CR and LF would be looked for.
    for (const std::string& line : lines)
        EXPECT_EQ(std::string::npos, line.find_first_of(std::string("\r\n\0", 3))) << line;
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
        EXPECT_EQ("", lines.back()) << "the block must end in an empty line";
        // The closing empty line is removed so that callers list header lines only, and so that
        // the next loop can demand that no other line is empty.
        lines.pop_back();
    }
    for (const std::string& line : lines)
        EXPECT_NE("", line) << "only the last line may be empty";
    return lines;
}

// The lines of a block with the Last-Modified date written as DATE.
std::vector<std::string> LinesWithoutDate(OXAHTTPResponse& response_io, OXAUInt32 bodyLength_i)
{
    // The block must be built before the date is read: on a response with no date set,
    // GetLastModified is empty until GetResponse has filled it in.
    std::vector<std::string> lines = Lines(response_io.GetResponse(bodyLength_i));
    const std::string date = Text(response_io.GetLastModified());
    for (std::string& line : lines) {
        // Compares the whole line with the getter's date, so a block that disagrees with
        // GetLastModified keeps its real date and fails the caller's comparison.
        if (line == "Last-Modified: " + date)
            line = "Last-Modified: DATE";
    }
    return lines;
}

TEST(OXAHTTPResponse, DefaultBlockHasFourLines)
{
    OXAHTTPResponse response(0x1000000);
    EXPECT_EQ("200 OK", Text(response.GetStatusLine()));
    EXPECT_EQ(200u, response.GetStatusCode());
    EXPECT_EQ("text/html", Text(response.GetContentType()));
    const std::vector<std::string> expected = {
        "Last-Modified: DATE",
        "MIME-Version: 1.0",
        "Content-Type: text/html",
        "Content-Length: 1234",
    };
    EXPECT_EQ(expected, LinesWithoutDate(response, 1234));
}

// The numeric overload takes an optional text: null selects the default reason for 401 and 404,
// while a given text, even an empty one, replaces it. GetStatusCode reports 200 for the other
// codes tried here, so 302 writes "Status: 302" but reads back as 200.
TEST(OXAHTTPResponse, StatusLineOnlyWhenNotBeginningWith200)
{
    const OXAString found("Found");
    const OXAString empty;
    const OXAString gone("Gone Away");
    struct Case
    {
        OXAHTTPResponse::StatusCode code;
        const OXAString* text;
        const char* statusLine;
        OXAHTTPResponse::StatusCode reported;
    } const cases[] = {
        {302, &found, "302", 200},  // another code keeps only its digits
        {401, nullptr, "401 Unauthorized", 401},
        {404, nullptr, "404 Not Found", 404},
        {404, &gone, "404 Gone Away", 404},
        {401, &empty, "401", 401},  // an empty text drops the default reason too
        {200, &empty, "200", 200},
        {200, &gone, "200 Gone Away", 200},
        {500, nullptr, "500", 200},
        {0, nullptr, "0", 200},
    };
    for (const Case& c : cases) {
        OXAHTTPResponse response;
        response.SetStatusCode(c.code, c.text);
        EXPECT_EQ(c.statusLine, Text(response.GetStatusLine())) << c.code;
        EXPECT_EQ(c.reported, response.GetStatusCode()) << c.code;
        const std::vector<std::string> lines = Lines(response.GetResponse(0));
        ASSERT_FALSE(lines.empty());
        // With position 0, rfind can match only at the start, so this is a prefix test: a 200
        // response has no Status line and begins with its date.
        if (c.code == 200)
            EXPECT_EQ(0u, lines.front().rfind("Last-Modified: ", 0)) << lines.front();
        else
            EXPECT_EQ(std::string("Status: ") + c.statusLine, lines.front());
    }
}

// The overload taking two strings joins them with one blank, and leaves the blank out when the
// text is empty: "401" and "" give "401". An empty code still writes a Status line, since it does
// not begin with "200".
TEST(OXAHTTPResponse, StatusLineFromTexts)
{
    struct Case
    {
        const char* code;
        const char* text;
        const char* statusLine;
        bool statusHeader;
    } const cases[] = {
        {"200", "Fine", "200 Fine", false},
        {"2000", "", "2000", false},  // the test is on the first three bytes only
        {"401", "", "401", true},
        {"302", "Found", "302 Found", true},
        {"", "", "", true},
    };
    for (const Case& c : cases) {
        OXAHTTPResponse response;
        response.SetStatusCode(OXAString(c.code), OXAString(c.text));
        EXPECT_EQ(c.statusLine, Text(response.GetStatusLine()));
        const std::vector<std::string> lines = Lines(response.GetResponse(0));
        EXPECT_EQ(c.statusHeader, lines.front() == std::string("Status: ") + c.statusLine) << c.code;
    }
}

TEST(OXAHTTPResponse, FieldHeadersIgnoreLetterCaseAndEmptyValues)
{
    OXAHTTPResponse response;
    response.SetResponseHeader("content-type", "text/plain");
    response.SetResponseHeader("Content-Type", "");
    EXPECT_EQ("text/plain", Text(response.GetContentType()));
    // This value is not used: the line written later carries 12, the body length passed to
    // GetResponse.
    response.SetResponseHeader("CONTENT-LENGTH", "99");
    response.SetResponseHeader("Content-Encoding", "gzip");
    response.SetResponseHeader("content-encoding", "");
    // Neither this header nor the server name set below adds a line to the block.
    response.SetResponseHeader("Server", "Apache/2.4");
    response.SetResponseHeader("", "ignored");
    response.SetServerName("OXA");
    response.SetResponseHeader("Last-Modified", "Sat, 01 Jan 2000 00:00:00 GMT");
    response.SetResponseHeader("last-modified", "");
    const std::vector<std::string> expected = {
        "Last-Modified: Sat, 01 Jan 2000 00:00:00 GMT",
        "Content-Encoding: gzip",
        "MIME-Version: 1.0",
        "Content-Type: text/plain",
        "Content-Length: 12",
    };
    EXPECT_EQ(expected, Lines(response.GetResponse(12)));

    // Unlike an empty Content-Type passed to SetResponseHeader, which is ignored, the direct
    // setter stores the empty value. The line is still written, at index 3 because
    // Content-Encoding is present.
    response.SetContentType("");
    EXPECT_EQ("Content-Type: ", Lines(response.GetResponse(12))[3]);
}

TEST(OXAHTTPResponse, HeaderNamesAreHTTPTokens)
{
    const struct
    {
        const char* name;
        bool token;
    } cases[] = {
        {"X-Good", true},   {"a1!#$%&'*+-.^_`|~", true}, {"", false},        {"Bad Name", false},
        {"X:Y", false},     {"X\"Y", false},             {"X(Y)", false},    {"X\tY", false},
        {"X\x7FY", false},  {"caf\xC3\xA9", false},       {"X/Y", false},     {"X@Y", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.token, OXAStringUtility::IsHTTPToken(c.name)) << c.name;
        OXAHTTPResponse response;
        response.SetResponseHeader(c.name, "v");
        // A refused name must leave no trace, so the block is searched for the name with its
        // value. For the empty name this looks for ": v", which none of the default lines
        // contains.
        const bool written = response.GetResponse(0).Contains(OXAString(c.name) + ": v");
        EXPECT_EQ(c.token, written) << c.name;
    }
}

// These names are kept apart by exact spelling and written after Content-Length in byte order, so
// "Expires" comes before "expires" because capitals sort first. A MIME-Version given here is added
// beside the fixed 1.0 line and does not replace it.
TEST(OXAHTTPResponse, NamedHeadersAreSortedByNameAsPassed)
{
    OXAHTTPResponse response;
    response.SetResponseHeader("Retry-After", "120");
    response.SetResponseHeader("MIME-Version", "2.0");
    response.SetResponseHeader("expires", "0");
    response.SetResponseHeader("Expires", "Thu, 01 Jan 1970 00:00:00 GMT");
    response.SetResponseHeader("Content-Language", "en");
    response.SetResponseHeader("Content-Language", "de");  // same spelling: replaced
    response.SetResponseHeader("content-language", "");    // stored, not written
    const std::vector<std::string> expected = {
        "Last-Modified: DATE",
        "MIME-Version: 1.0",
        "Content-Type: text/html",
        "Content-Length: 0",
        "Content-Language: de",
        "Expires: Thu, 01 Jan 1970 00:00:00 GMT",
        "MIME-Version: 2.0",
        "Retry-After: 120",
        "expires: 0",
    };
    EXPECT_EQ(expected, LinesWithoutDate(response, 0));
}

// Headers outside the fixed and sorted groups are appended on every call, so two Set-Cookie
// headers both survive. An empty value drops the header, but one of blanks does not: trimming the
// finished line also takes the blank after the colon, leaving "X-Blanks:".
TEST(OXAHTTPResponse, OtherHeadersAreAppendedInOrderAndTrimmed)
{
    OXAHTTPResponse response;
    response.SetResponseHeader("Set-Cookie", "a=1");
    response.SetResponseHeader("X-Trailing", "value \r\n");
    response.SetResponseHeader("X-Empty", "");
    response.SetResponseHeader("Set-Cookie", "b=2\t");
    response.SetResponseHeader("X-Blanks", "   ");
    const std::vector<std::string> expected = {
        "Last-Modified: DATE", "MIME-Version: 1.0", "Content-Type: text/html", "Content-Length: 5",
        "Set-Cookie: a=1",     "X-Trailing: value", "Set-Cookie: b=2",         "X-Blanks:",
    };
    EXPECT_EQ(expected, LinesWithoutDate(response, 5));
}

TEST(OXAHTTPResponse, URIGivesLocationUnlessItHoldsASemicolon)
{
    struct Case
    {
        const char* uri;
        std::vector<std::string> lines;
    } const cases[] = {
        {"http://a.example/next.oxa", {"URI: http://a.example/next.oxa", "Location: http://a.example/next.oxa"}},
        {"/map;x=1", {"URI: /map;x=1"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        OXAHTTPResponse response;
        response.SetStatusCode(302, nullptr);
        response.SetURI(c.uri);
        std::vector<std::string> expected = {"Status: 302", "Last-Modified: DATE", "MIME-Version: 1.0",
                                             "Content-Type: text/html"};
        // The URI lines belong between Content-Type and Content-Length, so they are inserted
        // before the last line is added.
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("Content-Length: 0");
        EXPECT_EQ(expected, LinesWithoutDate(response, 0)) << c.uri;
    }

    OXAHTTPResponse response;
    response.SetResponseHeader("uri", "/by-header");
    response.SetResponseHeader("URI", "");
    // The name matched in lower case and the later empty value did not clear it. Index 3 follows
    // the date, MIME-Version and Content-Type, as a 200 response has no Status line.
    EXPECT_EQ("URI: /by-header", LinesWithoutDate(response, 0)[3]);
}

TEST(OXAHTTPResponse, LastModifiedIsTheBuildTimeInGMTAndKept)
{
    // A zone five hours west of GMT without summer time, so a block that
    // showed local time would be five hours off.
    const char* const savedZone = std::getenv("TZ");
    // Copied at once, because the setenv below may invalidate the text that getenv returned; the
    // pointer is used later only to tell whether TZ was set.
    const std::string saved = savedZone ? savedZone : "";
    setenv("TZ", "EST5", 1);
    // Makes the C library take up the changed TZ before the response formats its date.
    tzset();

    OXAHTTPResponse response;
    EXPECT_EQ("", Text(response.GetLastModified()));
    const std::time_t before = std::time(nullptr);
    const std::vector<std::string> first = Lines(response.GetResponse(1));
    const std::time_t after = std::time(nullptr);

    const std::string date = Text(response.GetLastModified());
    EXPECT_EQ("Last-Modified: " + date, first.at(0));
    const char kRFC1123[] = "%a, %d %b %Y %H:%M:%S GMT";
    std::tm parts = {};
    // strptime returns where it stopped reading, so a NUL there shows that the whole date fits the
    // format with nothing after it.
    const char* const rest = strptime(date.c_str(), kRFC1123, &parts);
    ASSERT_TRUE(rest && *rest == '\0') << date;
    // timegm reads the fields as GMT whatever TZ says; mktime would apply the zone set above and
    // shift the result.
    const std::time_t shown = timegm(&parts);
    // Written back in the same form, the date reads the same (two-digit day,
    // English names).
    char written[64];
    std::tm shownParts = {};
    gmtime_r(&shown, &shownParts);
    ASSERT_NE(0u, std::strftime(written, sizeof written, kRFC1123, &shownParts));
    EXPECT_EQ(written, date);
    // The shown second must lie between the two clock readings around the build, with one second
    // of slack at the lower end.
    EXPECT_LE(before, shown + 1);
    EXPECT_GE(after, shown);

    // Built again (the clock may have moved on): the same date.
    EXPECT_EQ(first, Lines(response.GetResponse(1)));

    // Reset forgets it.
    response.Reset();
    EXPECT_EQ("", Text(response.GetLastModified()));

    // A variable that was unset is removed again, since an empty TZ is not the same as none.
    if (savedZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(OXAHTTPResponse, ResetRestoresTheConstructedState)
{
    OXAHTTPResponse response;
    const std::vector<std::string> fresh = LinesWithoutDate(response, 7);
    response.SetStatusCode(404, nullptr);
    response.SetContentType("image/gif");
    response.SetURI("/elsewhere");
    response.SetResponseHeader("Content-Encoding", "gzip");
    response.SetResponseHeader("Expires", "0");
    response.SetResponseHeader("X-Other", "1");
    response.SetResponseHeader("Last-Modified", "Sat, 01 Jan 2000 00:00:00 GMT");
    response.Reset();
    EXPECT_EQ("200 OK", Text(response.GetStatusLine()));
    // Both lists have the date masked, so a clock that moved on between the two builds does not
    // matter.
    EXPECT_EQ(fresh, LinesWithoutDate(response, 7));
}

TEST(OXAHTTPResponse, LineBreaksNeverReachTheBlock)
{
    // Each setter below gets this text. Line breaks are dropped and the rest is kept, so it must
    // come out as the single run held in flat, joined to the value before it.
    const std::string inject = "\r\nSet-Cookie: evil=1\r\n\r\n<script>";
    OXAHTTPResponse response;
    const OXAString reason = Bytes("Denied" + inject);
    response.SetStatusCode(401, &reason);
    EXPECT_EQ("401 DeniedSet-Cookie: evil=1<script>", Text(response.GetStatusLine()));
    // Replaces the status set above through the overload taking two strings, so both the code and
    // the text carry the line breaks into the expected Status line.
    response.SetStatusCode(Bytes("401" + inject), Bytes("Denied" + inject));
    response.SetContentType(Bytes("text/html" + inject));
    response.SetURI(Bytes("http://a.example/" + inject));
    response.SetResponseHeader("X-Value", Bytes("v" + inject + std::string("\0tail", 5)));
    response.SetResponseHeader("Content-Encoding", Bytes("gzip" + inject));
    response.SetResponseHeader("Expires", Bytes("0" + inject));
    response.SetResponseHeader("Last-Modified", Bytes("Sat" + inject));
    // A name with a line break is refused whole.
    response.SetResponseHeader(Bytes("X-Name" + inject), "1");
    // The length 16 counts five bytes, the NUL and ten more, so the whole name is passed. Like the
    // name above it is refused, and neither appears in the expected lines.
    response.SetResponseHeader(Bytes(std::string("X-Nul\0Set-Cookie", 16)), "1");

    const std::vector<std::string> lines = Lines(response.GetResponse(3));
    const std::string flat = "Set-Cookie: evil=1<script>";
    const std::vector<std::string> expected = {
        "Status: 401" + flat + " Denied" + flat,
        "Last-Modified: Sat" + flat,
        "Content-Encoding: gzip" + flat,
        "MIME-Version: 1.0",
        "Content-Type: text/html" + flat,
        "URI: http://a.example/" + flat,
        "Location: http://a.example/" + flat,
        "Content-Length: 3",
        "Expires: 0" + flat,
        "X-Value: v" + flat + "tail",
    };
    EXPECT_EQ(expected, lines);
    // The getter returns the stripped value too, so the line breaks are gone outside the block as
    // well.
    EXPECT_EQ("text/html" + flat, Text(response.GetContentType()));
}

// Apache answers 500 to a header holding any control byte but the tab.
TEST(OXAHTTPResponse, ControlBytesNeverReachTheBlock)
{
    OXAHTTPResponse response;
    response.SetStatusCode(302, nullptr);
    // The literal is split after \x1B because a hex escape takes every hex digit that follows;
    // unsplit, the "1" would become part of the escape.
    response.SetURI(Bytes("/next\x01.oxa?a=\x1B" "1\x7F"));
    // (0x02-0x08 are the engine's marks of request text, written as the
    // characters they stand for.)
    response.SetResponseHeader("X-Value", Bytes("a\x10" "b\tc\x1F"));
    const std::vector<std::string> lines = LinesWithoutDate(response, 0);
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Location: /next.oxa?a=1"));
    // The tab survives while the two other control bytes vanish, leaving "ab", a tab and "c".
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "X-Value: ab\tc"));
}

// The lookup ignores letter case and goes by the last extension, point included: "archive.tar.gz"
// is matched by ".gz", and "image.gif.bak" does not count as a GIF. A name without a listed
// extension gets application/octet-stream.
TEST(OXAHTTPResponse, ContentTypeByExtension)
{
    struct Case
    {
        const char* name;
        const char* contentType;
    } const cases[] = {
        {"PICTURE.JPG", "image/jpeg"},
        {"archive.tar.gz", "application/x-gzip"},
        {"archive.tar", "application/x-tar"},
        {"README", "application/octet-stream"},
        {"", "application/octet-stream"},
        {"gif", "application/octet-stream"},  // an ending without its point
        {".gif", "image/gif"},
        {"page.Oxa", "text/html"},
        {"index.shtml", "text/html"},
        {"notes.text", "text/plain"},
        {"tour.qtvr", "video/quicktime"},
        {"sheet.xl", "application/excel"},
        {"sheet.xls", "application/excel"},
        {"stream.ra", "audio/vnd.pn-realaudio"},
        {"stream.ram", "audio/x-pn-realaudio"},
        {"song.midi", "audio/x-midi"},
        {"tool.exe", "application/octet-stream"},
        {"letter.word", "application/msword"},
        // Common variants that the table does not list.
        {"song.mid", "application/octet-stream"},
        {"photo.jpe", "application/octet-stream"},
        {"sound.aif", "application/octet-stream"},
        {"image.gif.bak", "application/octet-stream"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.contentType, Text(OXAHTTPResponse::GetContentTypeForFileExtension(c.name))) << c.name;
}

}  // namespace
