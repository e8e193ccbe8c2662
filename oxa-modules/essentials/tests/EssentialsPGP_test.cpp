// oxaPGP and oxaCloak through the real host, with pass-phrase files and
// client lists in the region; the rules and the list test alone.
#include "EssentialsPageTools.h"
#include "ConsoleOXACore.h"
#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXALogFile.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Makes the missing folders first, since opening a stream does not. Binary mode keeps the line
// ends as given, which the phrase files depend on. The stream is a temporary that closes at the
// end of its statement, so the file is complete when this returns.
void WriteFile(const std::string& path_i, const std::string& bytes_i)
{
    fs::create_directories(fs::path(path_i).parent_path());
    std::ofstream(path_i, std::ios::binary | std::ios::trunc) << bytes_i;
}

bool Contains(const std::string& text_i, const std::string& part_i)
{
    return text_i.find(part_i) != std::string::npos;
}

// Deciphers with the foundation directly and not through the tag, so that a fault shared by both
// directions of oxaPGP could not hide itself. The text is built from address and size, so zero
// bytes in it do not cut it short.
std::string Decipher(const std::string& message_i, const char* phrase_i)
{
    OXABuffer data;
    OXACryptor::PGPDecryptWithPhrase(OXAString(message_i.data(), static_cast<OXAUInt32>(message_i.size())), phrase_i,
                                     data);
    return std::string(static_cast<const char*>(data.GetAddress()), data.GetSize());
}

// The counterpart of Decipher: makes a message without oxaPGP, so that the tag's deciphering is
// tested on its own.
std::string Encipher(const std::string& text_i, const char* phrase_i)
{
    const OXAString message = OXACryptor::PGPEncryptWithPhrase(
        OXABuffer(OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()))), phrase_i, OXAString(), false);
    return std::string(message.GetCStringAccess(), message.GetLength());
}

// Pages run as /site/page.oxa inside the region /site. Relative file locations therefore start at
// /site, and files under /other lie outside the region.
class EssentialsPGPTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
        myHost.AddRegion("/site");
    }

    // Gives the disk path for a path below the web root, written without a leading slash.
    std::string Web(const std::string& path_i) const { return myHost.WebRoot() + "/" + path_i; }
    std::string Body(const std::string& page_i) { return myHost.RunPage(page_i, "/site/page.oxa").body; }

    OXAModuleTestHost myHost;
};

} // namespace

// A full round trip: the tag enciphers, the foundation deciphers to prove which phrase was used,
// and then the tag deciphers its own message.
TEST_F(EssentialsPGPTest, EnciphersTheTrimmedBodyAndDeciphersItBack)
{
    // Both files must give "abcdef". Here the lines join to "abcdef" with a space and a tab behind
    // it, and those trailing blanks are cut.
    WriteFile(Web("site/keys/phrase.txt"), "abc\r\ndef \t\r\n\r\n");
    WriteFile(Web("site/keys/lf.txt"), "abc\ndef\n");
    const struct
    {
        const char* phraseParameters;
        // For the last case this is "p" although the named file does not exist: a given passPhrase
        // wins and the file is not missed.
        const char* phrase; // what the foundation must use
    } cases[] = {
        {"passPhrase=\"abcdef\"", "abcdef"},
        {"PASSPHRASE=\"\"", ""}, // given empty: still the phrase, and no file
        {"fileLocation=\"keys/phrase.txt\"", "abcdef"},
        {"fileLocation=\"/site/keys/lf.txt\"", "abcdef"},
        {"passPhrase=\"p\" fileLocation=\"keys/none.txt\"", "p"},
    };
    for (const auto& c : cases) {
        const std::string message =
            Body(std::string("<oxaPGP ") + c.phraseParameters + "> \r\n Order 42: two books\t\r\n</oxaPGP>");
        // Fatal, because the steps below have nothing to work on without a message.
        ASSERT_EQ(0u, message.find("-----BEGIN PGP MESSAGE-----\r\n")) << c.phraseParameters << "\n" << message;
        EXPECT_TRUE(Contains(message, "-----END PGP MESSAGE-----")) << message;
        EXPECT_FALSE(Contains(message, "Version:")) << message;
        // Position 0 shows that the blanks and the line end before the text were cut before
        // enciphering. The cut at the end is shown by the exact comparison below.
        EXPECT_EQ(0u, Decipher(message, c.phrase).find("Order 42: two books")) << c.phraseParameters;

        // Back through the tag, with the armour's line ends as pages have them.
        for (const std::string& lineEnd : {std::string("\r\n"), std::string("\n"), std::string("\r")}) {
            std::string armour = message;
            // The search goes on behind the text just put in. Without that step, replacing "\r\n"
            // by itself would find the same place for ever.
            for (std::string::size_type at = 0; (at = armour.find("\r\n", at)) != std::string::npos;
                 at += lineEnd.size())
                armour.replace(at, 2, lineEnd);
            // The mode is spelled with a capital D here and with a small one in other tests; both
            // are accepted.
            EXPECT_EQ("[Order 42: two books]",
                      Body(std::string("[<oxaPGP mode=\"DecryptWithPhrase\" ") + c.phraseParameters + ">" + armour
                           + "</oxaPGP>]"))
                << c.phraseParameters;
        }
    }
}

// In deciphered text "<" and "{" become entities, so neither tag form can start, while the other
// characters, even the control byte, come through unchanged. A wrong phrase gives an empty result
// and no error words.
TEST_F(EssentialsPGPTest, DecipheredTextNeverRunsAsTagsAndAWrongPhraseGivesNothing)
{
    const std::string message = Encipher("<oxaRedirect url=\"/x\">{oxaGet name=\"y\"}\x01!", "right");
    EXPECT_EQ("[&lt;oxaRedirect url=\"/x\">&#123;oxaGet name=\"y\"}\x01!]",
              Body("[<oxaPGP mode=\"decryptWithPhrase\" passPhrase=\"right\">" + message + "</oxaPGP>]"));
    EXPECT_EQ("[]", Body("[<oxaPGP mode=\"decryptWithPhrase\" passPhrase=\"wrong\">" + message + "</oxaPGP>]"));
}

// A body of blanks counts as empty, as it is trimmed first. The last check has an empty body too,
// yet reports the missing phrase, so the order of the two steps is visible.
TEST_F(EssentialsPGPTest, AnEmptyBodyWritesNothingOnceThePhraseIsKnown)
{
    EXPECT_EQ("[]", Body("[<oxaPGP passPhrase=\"p\"> \r\n\t</oxaPGP>]"));
    EXPECT_EQ("[]", Body("[<oxaPGP mode=\"decryptWithPhrase\" passPhrase=\"p\"></oxaPGP>]"));
    // The phrase is looked for first.
    EXPECT_TRUE(Contains(Body("[<oxaPGP></oxaPGP>]"), "missing its &quot;fileLocation&quot; parameter"));
}

// Only "yes", in any letter case, suppresses the messages; "true" and "no" leave them on. The
// suppressed cases must give exactly "[]", so the page runs on to the closing bracket and the
// tag's body is not shown.
TEST_F(EssentialsPGPTest, FailuresAreReportedOrSuppressedButNeverShowThePlainBody)
{
    // A real, readable file, so that its refusal comes from lying outside the region and not from
    // being absent.
    WriteFile(Web("other/phrase.txt"), "outside");
    // A folder where a file is expected must be refused like a missing file.
    fs::create_directories(Web("site/folder"));
    const char* kInaccessible = "The specified file location is not accessible.";
    const struct
    {
        const char* parameters;
        // A null first entry marks a suppressed case; a null second one means there is no further
        // text to look for.
        const char* texts[2]; // the error's words; none when suppressed
    } cases[] = {
        {"mode=\"sign\" passPhrase=\"p\"",
         {"The value &quot;sign&quot; is an invalid mode value.", "Please provide a valid mode value."}},
        {"", {"An &lt;oxaPGP&gt; tag was found but it is missing its &quot;fileLocation&quot; parameter.", nullptr}},
        {"fileLocation=\"none.txt\"", {kInaccessible, "Double check the file location."}},
        {"fileLocation=\"folder\"", {kInaccessible, nullptr}},
        {"fileLocation=\"../other/phrase.txt\"", {kInaccessible, nullptr}},
        {"fileLocation=\"/other/phrase.txt\"", {kInaccessible, nullptr}},
        {"fileLocation=\"\"", {kInaccessible, nullptr}},
        {"fileLocation=\"none.txt\" suppressErrorMessages=\"true\"", {kInaccessible, nullptr}},
        {"fileLocation=\"none.txt\" suppressErrorMessages=\"no\"", {kInaccessible, nullptr}},
        {"fileLocation=\"none.txt\" suppressErrorMessages=\"YES\"", {nullptr, nullptr}},
        {"mode=\"sign\" passPhrase=\"p\" suppressErrorMessages=\"yes\"", {nullptr, nullptr}},
        {"suppressErrorMessages=\"Yes\"", {nullptr, nullptr}},
    };
    for (const auto& c : cases) {
        const std::string body = Body(std::string("[<oxaPGP ") + c.parameters + ">secret order</oxaPGP>]");
        // Compared exactly, unlike the error cases, where the words are only looked for within a
        // larger page.
        if (!c.texts[0]) {
            EXPECT_EQ("[]", body) << c.parameters;
            continue;
        }
        for (const char* text : c.texts) {
            if (text) {
                EXPECT_TRUE(Contains(body, text)) << c.parameters << "\n" << body;
            }
        }
    }
}

// The phrase is given quoted, through a nested tag, without quotes and under the debug trace,
// since it could show by a different way in each. The name and the spacing around "=" stay as
// written, and only the value becomes stars.
TEST_F(EssentialsPGPTest, ThePassPhraseIsNeverShownOrLogged)
{
    // The error page shows the failing tag, the trace each parameter, the
    // log an unreadable tag's start (a warning).
    myHost.Core().GetLogFile().SetEventFlags(OXALogFile::kAllEvents);
    const struct
    {
        const char* page;
        // What must stand in place of the phrase. Finding it proves that the parameter was shown
        // at all, so the absence of the phrase means something.
        const char* shown;
    } cases[] = {
        {"<oxaPGP mode=\"sign\" passPhrase=\"s3cret-phrase\">order</oxaPGP>", "passPhrase=&quot;****&quot;"},
        {"<oxaSet name=\"p\">s3cret-phrase</oxaSet><oxaPGP mode=\"sign\" PassPhrase = {oxaGet name=\"p\"}>o</oxaPGP>",
         "PassPhrase = &quot;****&quot;"},
        {"<oxaPGP passPhrase=s3cret-phrase>order</oxaPGP>", "passPhrase=&quot;****&quot;"},
        {"<oxaDebug mode=\"on\"><oxaPGP passPhrase=\"s3cret-phrase\">order</oxaPGP><oxaDebug mode=\"display\">",
         "passPhrase = ****"},
    };
    for (const auto& c : cases) {
        const std::string body = Body(c.page);
        EXPECT_TRUE(Contains(body, c.shown)) << c.page << "\n" << body;
        // Looks for the first part only, so that a phrase cut short in the output is noticed too.
        EXPECT_FALSE(Contains(body, "s3cret")) << c.page << "\n" << body;
    }
    // Makes sure the warning about the unreadable tag was logged; otherwise the next check would
    // pass on a log that never mentioned the tag.
    EXPECT_TRUE(Contains(myHost.MainLog(), "could not be read")) << myHost.MainLog();
    EXPECT_FALSE(Contains(myHost.MainLog(), "s3cret")) << myHost.MainLog();
}

// "\r\n", "\n" and a lone "\r" all end a line, and empty lines vanish. Blanks are cut only at the
// very end: " a b \t\r\n" keeps its leading space, and "x \ny" gives "x y" because the space
// before an inner line end stays.
TEST(EssentialsPGPPhraseTest, LinesJoinedAndTrailingBlanksCut)
{
    const struct
    {
        const char* file;
        const char* phrase;
    } cases[] = {
        {"abc\r\ndef", "abcdef"},   {"abc\rdef\n", "abcdef"},   {"abc\n\ndef\r\n", "abcdef"},
        {" a b \t\r\n", " a b"},    {"", ""},                   {"\r\n\r\n", ""},
        {"x \ny", "x y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.phrase, std::string(PGPPhraseFromFileText(c.file).GetCStringAccess())) << c.file;
}

// ---------------------------------------------------------------------------
// Cloak

TEST(EssentialsCloakRuleTest, AddressesHostNamesAndPatterns)
{
    const struct
    {
        const char* rule;
        const char* host;
        const char* address;
        // In the last row this is true although the address differs: the part "10" equals the
        // first label of the host name.
        bool allowed;
    } cases[] = {
        {"10.0.3.4", "", "10.0.3.4", true},
        {"10.0.3.4", "", "10.0.3.40", false},
        {"", "", "", false},                              // an empty rule allows nobody
        {"", "", "10.0.3.4", false},
        {"10.0.*", "", "10.0.3.4", true},
        {"10.0.*", "", "10.1.3.4", false},
        {"192.168.*", "", "192.168.1.5", true},           // a shorter rule matches a longer address
        {"*.*.*.4", "", "10.0.3.4", true},
        {"*.*.*.4", "", "10.0.3.5", false},
        {"10.0.*.4.9", "", "10.0.3.4", false},            // a part beyond the address is empty
        {"10.0", "", "10.0.3.4", false},                  // no star: the whole address only
        {"Shop.Test", "shop.test", "10.0.3.4", true},
        {"shop.test", "www.shop.test", "10.0.3.4", false},
        {"*.shop.test", "host.shop.test", "10.0.3.4", true},
        {"*.SHOP.test", "host.shop.test", "10.0.3.4", true},
        {"*.shop.test", "a.host.shop.test", "10.0.3.4", false}, // labels compare by position from the left
        {"*.shop.test", "", "10.0.3.4", false},
        {"*", "", "10.0.3.4", true},
        {"10.*", "10.shop.test", "192.0.2.1", true},      // a part matches the host's part as well
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.allowed, CheckAllowedIPs_RunCheck(c.rule, c.host, c.address))
            << c.rule << " for " << c.host << " / " << c.address;
}

TEST(EssentialsCloakListTest, WholeNamesOnly)
{
    const struct
    {
        const char* list;
        const char* host;
        const char* address;
        bool named;
    } cases[] = {
        {"10.0.0.1\n", "", "10.0.0.1", true},
        {"10.0.0.12\n", "", "10.0.0.1", false},           // an extension of the address names another client
        {"110.0.0.1\n", "", "10.0.0.1", false},
        {"a 10.0.0.1,b", "", "10.0.0.1", true},
        {"10.0.0.12 10.0.0.1", "", "10.0.0.1", true},     // a later whole occurrence counts
        {"10.0.0.1-x", "", "10.0.0.1", false},
        {"host.SHOP.test\r\n", "HOST.shop.test", "192.0.2.1", true},
        {"myhost.shop.test", "host.shop.test", "192.0.2.1", false},
        {"host.shop.test.", "host.shop.test", "192.0.2.1", false},
        {"10.0.*", "", "10.0.3.4", false},                // no patterns in the list
        {"anything", "", "", false},                      // empty names never match
        {"", "", "10.0.0.1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.named, ClientListNames(c.list, c.host, c.address)) << c.list << " for " << c.address;
}

// allowedIP takes several rules, parted by commas or given as repeated parameters, and blanks
// around them are ignored. The client list is a second way in: a client that no rule allows can
// still be named there. With neither parameter nobody sees the body.
TEST_F(EssentialsPGPTest, CloakShowsTheBodyToAllowedClientsOnly)
{
    WriteFile(Web("site/clients.txt"), "# shop staff\n10.0.0.12\nhost.shop.test\n");
    const struct
    {
        const char* address;
        const char* host;
        const char* parameters;
        // A client that is not allowed gets "[]": the body vanishes without an error and the page
        // goes on.
        bool shown;
    } cases[] = {
        {"10.0.3.4", "", "allowedIP=\"10.0.*\"", true},
        {"10.1.3.4", "", "allowedIP=\"10.0.*\"", false},
        {"1.2.3.4", "", "allowedIP=\"1.2.3.4, 5.6.7.8\"", true},
        {"5.6.7.8", "", "allowedIP=\"1.2.3.4, 5.6.7.8\"", true},
        {"5.6.7.8", "", "allowedIP=\"1.2.3.4\" allowedIP=\"\t5.6.7.8\r\n\"", true},
        {"9.9.9.9", "", "allowedIP=\"1.2.3.4, 5.6.7.8\"", false},
        {"192.0.2.1", "host.shop.test", "allowedIP=\"*.shop.test\"", true},
        {"192.0.2.1", "a.host.shop.test", "allowedIP=\"*.shop.test\"", false},
        {"10.0.0.12", "", "clientListLocation=\"clients.txt\"", true},
        {"10.0.0.1", "", "clientListLocation=\"clients.txt\"", false},
        {"192.0.2.1", "host.shop.test", "clientListLocation=\"/site/clients.txt\"", true},
        {"10.0.0.12", "", "allowedIP=\"1.1.1.1\" clientListLocation=\"clients.txt\"", true},
        {"10.0.0.12", "", "", false},
        // A rule that allows: the list is not read, so a missing one is no error.
        {"10.0.3.4", "", "allowedIP=\"10.0.*\" clientListLocation=\"none.txt\"", true},
    };
    for (const auto& c : cases) {
        // The request is kept from page to page, so both fields are set for each case, even when
        // the host name is empty.
        myHost.Request().clientAddress = c.address;
        myHost.Request().clientHostName = c.host;
        const std::string body = Body(std::string("[<oxaCloak ") + c.parameters + ">staff only</oxaCloak>]");
        EXPECT_EQ(c.shown ? "[staff only]" : "[]", body) << c.address << " " << c.host << " " << c.parameters;
    }
}

// Unlike a client that is merely not allowed, a list that cannot be used gives an error. The words
// differ by place: a missing file or a folder within the region is said not to exist, while an
// empty location or one outside the region gets the text that names both possibilities.
TEST_F(EssentialsPGPTest, AnUnusableClientListIsAnErrorAndHidesTheBody)
{
    // Exists on disk, so the refusal is about the region and not about a missing file.
    WriteFile(Web("other/clients.txt"), "192.0.2.10");
    fs::create_directories(Web("site/folder"));
    const char* kSuggestion = "Please specify an existing client list file within this region.";
    const struct
    {
        const char* location;
        const char* text;
    } cases[] = {
        {"none.txt", "The specified client list file does not exist ."},
        {"folder", "The specified client list file does not exist ."},
        {"", "The specified client list file either does not exist or exists outside of this region."},
        {"../other/clients.txt",
         "The specified client list file either does not exist or exists outside of this region."},
        {"/other/clients.txt",
         "The specified client list file either does not exist or exists outside of this region."},
    };
    for (const auto& c : cases) {
        const std::string body =
            Body(std::string("[<oxaCloak clientListLocation=\"") + c.location + "\">staff only</oxaCloak>]");
        // Looked for within the body, as the error text comes with other output such as the
        // suggestion below.
        EXPECT_TRUE(Contains(body, c.text)) << c.location << "\n" << body;
        EXPECT_TRUE(Contains(body, kSuggestion)) << c.location;
        // An error must not fall back to showing what the tag was to hide.
        EXPECT_FALSE(Contains(body, "staff only")) << c.location;
    }
}
