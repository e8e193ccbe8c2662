/*
 * Checks the built-in error page templates and the two lookups that take a status, one to a text
 * and one to a template. The helpers convert engine strings to standard ones, split them at line
 * ends, hash them and pick out engine tags, and the tests chain these to pin bytes, layout and
 * tags. Nothing is shared between the tests except the constant templates, so they can run in any
 * order.
 */
#include "OXACryptor.h"
#include "OXAErrorPageProcessor.h"
#include "OXAStringStream.h"
#include "OXATagTokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Copies by length, so a null byte inside the string is kept and a size taken from the result is
// the engine string's own length.
std::string Text(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

// Splits at CR LF only, so a lone CR or LF stays inside a line where a test can find it.
// Neighbouring line ends give empty entries: "a\r\n\r\nb" becomes "a", "" and "b". Empty text
// gives one empty line.
std::vector<std::string> Lines(const std::string& text_i)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type end = text_i.find("\r\n", start);
        lines.push_back(text_i.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        // Steps over both bytes. The start may now equal the text's size, which substr accepts, so
        // text ending in CR LF gets a last empty entry.
        start = end + 2;
    }
}

// Gives the digest as 40 lower-case hex digits, the form used in the template table.
std::string SHA1Hex(const OXAString& string_i)
{
    OXABuffer digest(0, 0);
    OXACryptor::SHA1Compute(OXABuffer(string_i), digest);
    std::string hex;
    // A SHA-1 digest is 20 bytes long.
    for (OXAUInt32 i = 0; i < 20; ++i) {
        // Two digits and the null that snprintf adds. The zero padding in the format matters: byte
        // 0x0a must come out as "0a", or the text would be shorter than 40.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<const OXAUInt8*>(digest.GetAddress())[i]);
        hex += pair;
    }
    return hex;
}

// The engine tags of a template, as written.
std::vector<std::string> EngineTags(const OXAString& template_i)
{
    OXATagTokenizer tokenizer(OXAStringStream(template_i), false);
    std::vector<std::string> tags;
    // Follows the tokenizer's linked list to its null end. The texts are copied, so the result
    // does not depend on the tokenizer, which goes away on return.
    for (auto* entry = tokenizer.GetFirstTokenInList(); entry; entry = entry->nextEntry) {
        // This bit of the token type marks engine tags; ordinary HTML such as <html> lacks it and
        // is passed over.
        if (entry->token.type & 0x80)
            tags.push_back(Text(entry->token.text));
    }
    return tags;
}

// The hash alone would catch a changed byte; the sizes and single lines checked before it show
// where a template differs.
TEST(OXAErrorPageProcessor, TemplatesAreByteExactWithCRLFBetweenLines)
{
    struct Case
    {
        const OXAString* page;
        std::size_t lineCount;
        std::size_t byteCount;
        const char* sha1;
    } const cases[] = {
        {&OXAErrorPageProcessor::kDefaultOXAErrorPage, 41, 865, "aeecbdd0ddad0becb4dd88d532b7499ba10ab032"},
        {&OXAErrorPageProcessor::kDefaultOXAErrorPageWithContext, 47, 1064,
         "e6d519e0ff959b9b88a56d90def7c8053c8102ef"},
    };
    for (const Case& c : cases) {
        const std::string page = Text(*c.page);
        EXPECT_EQ(c.byteCount, page.size());
        const std::vector<std::string> lines = Lines(page);
        EXPECT_EQ(c.lineCount, lines.size());
        // Every line end is CR LF, and there is none after the last line.
        for (const std::string& line : lines)
            EXPECT_EQ(std::string::npos, line.find_first_of("\r\n")) << line;
        EXPECT_EQ("<html>", lines.front());
        EXPECT_EQ("</html>", lines.back());
        // Indexes count from 0, so this is the third line.
        EXPECT_EQ("<title>Wow!  I bet you didn't expect to see this...</title>", lines[2]);
        EXPECT_EQ("\t", lines[21]);
        // Third line from the end: index 38 of 41 lines, or 44 of 47.
        EXPECT_EQ("", lines[lines.size() - 3]);
        EXPECT_EQ(c.sha1, SHA1Hex(*c.page));
    }
}

// Cuts the code block out of the longer template and expects exactly the shorter one, so an edit
// to the common text must be made in both.
TEST(OXAErrorPageProcessor, CodeBlockFollowsTheExplanation)
{
    const std::vector<std::string> plain = Lines(Text(OXAErrorPageProcessor::kDefaultOXAErrorPage));
    const std::vector<std::string> withContext = Lines(Text(OXAErrorPageProcessor::kDefaultOXAErrorPageWithContext));
    // Ends the test on a mismatch, because the slices below rely on this layout: 41 + 6 = 47
    // lines.
    ASSERT_EQ(plain.size() + 6, withContext.size());
    EXPECT_EQ("\t\t<oxaGetErrorParameter name=\"explanation\">", withContext[23]);
    const std::vector<std::string> block = {
        "\t\t",
        "\t\t<p>This is the HTML code that was being processed:",
        "\t\t",
        "\t\t<p><table border><tr>",
        "\t\t\t<td><font color=\"#ff0000\"><pre><oxaGetErrorParameter name=\"completeTag\"></pre></font></td>",
        "\t\t</tr></table>",
    };
    // The end of the range is exclusive: indexes 24 to 29, six lines.
    EXPECT_EQ(block, std::vector<std::string>(withContext.begin() + 24, withContext.begin() + 30));
    std::vector<std::string> rest(withContext.begin(), withContext.begin() + 24);
    rest.insert(rest.end(), withContext.begin() + 30, withContext.end());
    EXPECT_EQ(plain, rest);
}

TEST(OXAErrorPageProcessor, TemplatesHoldOnlyErrorParameterTags)
{
    const std::vector<std::string> plain = {
        "<oxaGetErrorParameter name=\"type\">",
        "<oxaGetErrorParameter name=\"explanation\">",
        "<oxaGetErrorParameter name=\"correctiveAction\">",
    };
    EXPECT_EQ(plain, EngineTags(OXAErrorPageProcessor::kDefaultOXAErrorPage));
    std::vector<std::string> withContext = plain;
    // Tags are listed in page order, so the extra one belongs between the explanation and the
    // corrective action.
    withContext.insert(withContext.begin() + 2, "<oxaGetErrorParameter name=\"completeTag\">");
    EXPECT_EQ(withContext, EngineTags(OXAErrorPageProcessor::kDefaultOXAErrorPageWithContext));
}

// The lookup respects letter case: 'MNAu' has its own text while 'mnau' gets the fallback. 'MGen'
// maps to the same word as the fallback.
TEST(OXAErrorPageProcessor, StatusTexts)
{
    struct Case
    {
        OXAAPI_Status status;
        const char* text;
    } const cases[] = {
        {OXA_FCC("MAct"), "Not Supported During Action"},
        {OXA_FCC("MBtS"), "Buffer Too Small"},
        {OXA_FCC("MDCr"), "Database is corrupt"},
        {OXA_FCC("MDID"), "Database ID Invalid"},
        {OXA_FCC("MDNI"), "Database Not Initialized"},
        {OXA_FCC("MDbL"), "Database Locked"},
        {OXA_FCC("MGPr"), "Not Supported During Get Preferences"},
        {OXA_FCC("MGen"), "Error"},
        {OXA_FCC("MIFt"), "Invalid Format"},
        {OXA_FCC("MIMd"), "Invalid Mode"},
        {OXA_FCC("MIPV"), "Invalid Parameter Value"},
        {OXA_FCC("MIPt"), "Invalid Pointer"},
        {OXA_FCC("MIRq"), "Inappropriate Request"},
        {OXA_FCC("MIdx"), "Not Indexed"},
        {OXA_FCC("MInf"), "Infinite Loop Detected"},
        {OXA_FCC("MIni"), "Not Supported During Initialization"},
        {OXA_FCC("MInv"), "Invalid Value"},
        {OXA_FCC("MMRP"), "Missing Required Parameter"},
        {OXA_FCC("MNAu"), "Not Authorized"},
        {OXA_FCC("MNtF"), "Not Found"},
        {OXA_FCC("MOCF"), "ODBC Connection Failed"},
        {OXA_FCC("MOCR"), "ODBC Connection Rejected"},
        {OXA_FCC("MOCT"), "ODBC Connection Timed Out"},
        {OXA_FCC("MODr"), "Not Supported By ODBC Driver"},
        {OXA_FCC("MOLF"), "ODBC Login Failed"},
        {OXA_FCC("MOSN"), "ODBC Server Not Found"},
        {OXA_FCC("MOpF"), "Operation Failed"},
        {OXA_FCC("MSPr"), "Not Supported During Set Preferences"},
        {OXA_FCC("MSeq"), "Out of Sequence"},
        {OXA_FCC("MTag"), "Not Supported During Tag"},
        {OXA_FCC("MTrm"), "Not Supported During Termination"},
        {OXA_FCC("MUnF"), "Unsupported Function"},
        {OXA_FCC("MUnk"), "Unknown Error"},
        {OXA_FCC("MUnq"), "Value Not Unique"},
        // Everything else falls back to "Error": success, the missing-file
        // status, a module's own code, a letter-case variant, all bits set.
        {0, "Error"},
        {OXA_FCC("MFnF"), "Error"},
        {OXA_FCC("Zq9x"), "Error"},
        {OXA_FCC("mnau"), "Error"},
        {0xFFFFFFFFu, "Error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, Text(OXAErrorPageProcessor::GetErrorString(c.status))) << std::hex << c.status;
}

// Compares addresses, not contents: the lookup must return a reference to one of the two static
// templates. It is separate from the text lookup, as 'MFnF' has no text of its own but does select
// the plain page.
TEST(OXAErrorPageProcessor, NotAuthorisedAndMissingPageUseTheTemplateWithoutCode)
{
    const OXAString* const plain = &OXAErrorPageProcessor::kDefaultOXAErrorPage;
    const OXAString* const withContext = &OXAErrorPageProcessor::kDefaultOXAErrorPageWithContext;
    EXPECT_EQ(plain, &OXAErrorPageProcessor::GetDefaultErrorPage(OXA_FCC("MNAu")));
    EXPECT_EQ(plain, &OXAErrorPageProcessor::GetDefaultErrorPage(OXA_FCC("MFnF")));
    // The braced list must deduce a single element type, hence 0u and not 0 beside the OXA_FCC
    // values.
    for (OXAAPI_Status status : {OXA_FCC("MIFt"), OXA_FCC("MInf"), OXA_FCC("MMRP"), OXA_FCC("Zq9x"), 0u})
        EXPECT_EQ(withContext, &OXAErrorPageProcessor::GetDefaultErrorPage(status)) << std::hex << status;
}

}  // namespace
