// oxaEncryptURL and the "fileServer" action through the real host: the link's
// form, the file served from a link, and every link that is refused with
// nothing sent.
#include "ConsoleOXACore.h"
#include "OXALogFile.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The fixed middle of a link, between its prefix and its encoded value. It has to stay an array,
// since Value() skips it by its sizeof, and to end in "=", the first one in a link, where the link
// test cuts.
const char kAction[] = "fileserver.oxamodule?uri=";

bool Contains(const std::string& text_i, const std::string& part_i)
{
    return text_i.find(part_i) != std::string::npos;
}

// A character's position is its six-bit value, "A" being 0 and "/" 63; both directions below index
// this one table.
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Collects six bits per character and writes a byte as soon as eight are held. "TW" gives 19 and
// 22, so 1238 in twelve bits; shifted right by the four left over, that is 77, "M". Bits still
// held at the end are dropped.
std::string Base64Decode(const std::string& text_i)
{
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text_i) {
        const char* at = std::strchr(kBase64, c);
        // The test of c itself is needed because strchr also finds the table's ending zero, which
        // would count as a 65th character. Anything outside the alphabet ends the text like "=", a
        // "%" included, so escapes must be undone first.
        if (c == '=' || !at || !c)
            break;
        bits = (bits << 6) | static_cast<unsigned>(at - kBase64);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // The mask removes bits already written, which stay in the upper part of the
            // accumulator.
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

// Packs three bytes into 24 bits and writes them as four characters, with "=" for each byte the
// last group lacks. The single byte "M" (77) gives the values 19 and 16 and so "TQ==". No line
// ends are added.
std::string Base64Encode(const std::string& bytes_i)
{
    std::string text;
    for (std::size_t i = 0; i < bytes_i.size(); i += 3) {
        // Without the unsigned cast a byte of 0x80 and up could be sign-extended where char is
        // signed, and would fill the bits above its own place.
        unsigned group = static_cast<unsigned char>(bytes_i[i]) << 16;
        if (i + 1 < bytes_i.size())
            group |= static_cast<unsigned char>(bytes_i[i + 1]) << 8;
        if (i + 2 < bytes_i.size())
            group |= static_cast<unsigned char>(bytes_i[i + 2]);
        text += kBase64[(group >> 18) & 63];
        text += kBase64[(group >> 12) & 63];
        text += i + 1 < bytes_i.size() ? kBase64[(group >> 6) & 63] : '=';
        text += i + 2 < bytes_i.size() ? kBase64[group & 63] : '=';
    }
    return text;
}

// Writes the three Base64 characters that a link carries escaped in the same upper-case form the
// tag uses, so that a value rebuilt by a test arrives as a real one would.
std::string Encoded(std::string text_i)
{
    std::string out;
    for (const char c : text_i)
        out += c == '+' ? std::string("%2B") : c == '/' ? std::string("%2F") : c == '=' ? std::string("%3D") : std::string(1, c);
    return out;
}

// The reverse of Encoded(), for link values only: an escape that is neither %2B nor %2F is taken
// for "=". The link test checks that no fourth escape occurs.
std::string Decoded(const std::string& value_i)
{
    std::string out;
    for (std::size_t i = 0; i < value_i.size(); ++i) {
        if (value_i[i] == '%' && i + 2 < value_i.size() + 0) {
            const std::string escape = value_i.substr(i, 3);
            out += escape == "%2B" ? '+' : escape == "%2F" ? '/' : '=';
            // Together with the loop's own step this passes the three characters of the escape.
            i += 2;
        } else {
            out += value_i[i];
        }
    }
    return out;
}

class EssentialsEncryptURLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variable belongs to the whole process, so it is cleared before the host is
        // installed; a value inherited from the shell would otherwise decide how the tests run.
        unsetenv("OXA_ENCRYPT_URL_KEY");
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
        // The action's notes too.
        myHost.Core().GetLogFile().SetEventFlags(OXALogFile::kDefaultEventFlags | OXALogFile::kNoteEvent);
    }
    // Runs after a failed assertion too, so a key set in one test doesn't reach the next.
    void TearDown() override { unsetenv("OXA_ENCRYPT_URL_KEY"); }

    // The URL is appended to the web root as it stands and must begin with "/". Binary mode keeps
    // the bytes unchanged, and the temporary stream closes the file before the method returns, so
    // a request may follow at once.
    void WriteSiteFile(const std::string& url_i, const std::string& bytes_i)
    {
        const std::filesystem::path path = myHost.WebRoot() + url_i;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes_i;
    }
    // The link the tag makes for these parameters, on a page at page_i.
    std::string Link(const std::string& parameters_i, const std::string& page_i = "/page.oxa")
    {
        return myHost.RunPage("<oxaEncryptURL " + parameters_i + ">", page_i).body;
    }
    // Returns the still escaped value, ready to go behind "uri=", or an empty string when the
    // action isn't in the text, as when the tag failed. The sizeof counts the ending zero, hence
    // the 1 taken off.
    static std::string Value(const std::string& link_i)
    {
        const std::size_t at = link_i.find(kAction);
        return at == std::string::npos ? std::string() : link_i.substr(at + sizeof kAction - 1);
    }
    // What the client gets for the link's value at the action's URL.
    std::string Fetch(OXAModuleTestHost& host_i, const std::string& query_i,
                      const std::string& action_i = "/fileserver.oxamodule")
    {
        // Clears what an earlier request left, such as its query, before the new one is set. The
        // host is a parameter so that a link made by one host can be tried on another.
        host_i.ResetRequest();
        host_i.Request().query = query_i;
        return host_i.RunAction(action_i);
    }
    // The whole round trip on the fixture's host: make the link, take its value, and ask the
    // action for it at the site's root.
    std::string Serve(const std::string& parameters_i) { return Fetch(myHost, "uri=" + Value(Link(parameters_i))); }

    OXAModuleTestHost myHost;
};

TEST_F(EssentialsEncryptURLTest, TheLinkIsThePrefixTheActionAndTheEncodedCipher)
{
    const struct
    {
        const char* url;
        const char* prefix;
    } cases[] = {
        {"http://www.example.test/dir/file.pdf", "http://www.example.test/"},
        {"https://host:8443/a/b/c.zip", "https://host:8443/"},
        {"/dir/file.pdf", "/"},
        {"file.pdf", ""},
        // A relative URL keeps its folder in the link.
        {"docs/file.pdf", "docs/"},
        {"http://host", "http://"},
    };
    for (const auto& c : cases) {
        const std::string link = Link("url=\"" + std::string(c.url) + "\" expiration=\"2460000.5\" mimeType=\"text/x\"");
        // The first "=" is the one ending the action, so this compares prefix and action and
        // leaves out the changing cipher. With no "=" at all, npos + 1 wraps to 0 and the empty
        // string fails the comparison.
        EXPECT_EQ(std::string(c.prefix) + kAction, link.substr(0, link.find('=') + 1)) << c.url;
        const std::string value = Value(link);
        // Checked first because the searches below would all pass on an empty value.
        EXPECT_FALSE(value.empty()) << link;
        // Base64 without line ends, with +, / and = encoded in upper case.
        EXPECT_EQ(std::string::npos, value.find_first_of("+/=:~\r\n ")) << value;
        for (std::size_t at = value.find('%'); at != std::string::npos; at = value.find('%', at + 1)) {
            const std::string escape = value.substr(at, 3);
            EXPECT_TRUE(escape == "%2B" || escape == "%2F" || escape == "%3D") << escape;
        }
    }
    // A new cipher prefix each time: the same URL never gives the same link.
    EXPECT_NE(Link("url=\"/a.txt\""), Link("url=\"/a.txt\""));

    const OXAModuleTestPage missing = myHost.RunPage("<oxaEncryptURL mimeType=\"text/plain\">after");
    EXPECT_TRUE(Contains(missing.body, "missing its &quot;url&quot; parameter.")) << missing.body;
}

TEST_F(EssentialsEncryptURLTest, ALinkServesItsFileWithItsType)
{
    std::string bytes(5000, '\0');
    // Since 7 is odd, every run of 256 bytes holds each byte value once: index 1 gives a line feed
    // and index 219 a zero. A copy that stopped at a zero or translated line ends would show.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    WriteSiteFile("/files/report.bin", bytes);
    WriteSiteFile("/files/notes.txt", "some notes\n");
    WriteSiteFile("/files/empty.txt", "");
    WriteSiteFile("/files/a|b.txt", "piped");
    WriteSiteFile("/docs/beside.txt", "beside the page");

    // Without a mimeType the type expected here goes with the file's extension, and an expiration
    // that is absent or "0" doesn't stop the file from being served.
    const struct
    {
        const char* parameters;
        const char* type;
        std::string body;
    } cases[] = {
        {"url=\"/files/report.bin\" mimeType=\"application/pdf\"", "application/pdf", bytes},
        {"url=\"/files/report.bin\"", "application/x-macbinary", bytes},
        {"url=\"http://www.example.test/files/notes.txt\" expiration=\"0\"", "text/plain", "some notes\n"},
        {"url=\"HTTPS://www.example.test/files/notes.txt\"", "text/plain", "some notes\n"},
        {"url=\"/files/empty.txt\"", "text/plain", ""},
        // Everything after the second "|" is the URL.
        {"url=\"/files/a|b.txt\"", "text/plain", "piped"},
        // "." segments name their own folder; ".." within the site is fine.
        {"url=\"/files/./x/../notes.txt\"", "text/plain", "some notes\n"},
        // An expiration far ahead.
        {"url=\"/files/notes.txt\" expiration=\"9999999\"", "text/plain", "some notes\n"},
    };
    for (const auto& c : cases) {
        const std::string answer = Serve(c.parameters);
        const std::size_t end = answer.find("\r\n\r\n");
        ASSERT_NE(std::string::npos, end) << c.parameters << "\n" << answer;
        // Keeps the last header's line end, so each expected line can be matched with its "\r\n".
        // Without that, a length of 5 would also be found in "Content-Length: 5000".
        const std::string header = answer.substr(0, end + 2);
        EXPECT_TRUE(Contains(header, "Content-Type: " + std::string(c.type) + "\r\n")) << c.parameters << header;
        EXPECT_TRUE(Contains(header, "Content-Length: " + std::to_string(c.body.size()) + "\r\n"))
            << c.parameters << header;
        EXPECT_TRUE(answer.substr(end + 4) == c.body) << c.parameters;
    }
    // The two notes differ: with a type given in the link the file is logged by its URL, otherwise
    // by its full path. They are in the log because SetUp() adds note events to the flags.
    const std::string log = myHost.MainLog();
    EXPECT_TRUE(Contains(log, "FILESERVER: Serving /files/report.bin using user-specified MIME type application/pdf"))
        << log;
    EXPECT_TRUE(Contains(log, "FILESERVER: Serving " + myHost.WebRoot() + "/files/notes.txt")) << log;

    // A relative URL names the file beside the page; its link is relative to
    // the page, so the action is reached in the page's folder.
    const std::string relative = Link("url=\"beside.txt\"", "/docs/page.oxa");
    // rfind with position 0 can only match at the start, so this says the link begins with the
    // action and has no folder before it.
    EXPECT_EQ(0u, relative.rfind(kAction, 0)) << relative;
    const std::string answer = Fetch(myHost, "uri=" + Value(relative), "/docs/fileserver.oxamodule");
    // "beside the page" is 15 bytes. The size test comes first because on a shorter answer the
    // subtraction would wrap and substr would throw.
    EXPECT_TRUE(answer.size() > 15 && answer.substr(answer.size() - 15) == "beside the page") << answer;
}

TEST_F(EssentialsEncryptURLTest, BlanksInTheArrivingValueAreItsPlusSigns)
{
    WriteSiteFile("/notes.txt", "some notes\n");
    // Links until one holds a "+" (most do).
    std::string value;
    // Each call makes a new cipher, so trying again gives another value; the bound keeps the loop
    // finite and the assertion after it reports when no "+" turned up.
    for (int tries = 0; tries < 50 && !Contains(value, "%2B"); ++tries)
        value = Value(Link("url=\"/notes.txt\""));
    ASSERT_TRUE(Contains(value, "%2B")) << value;
    std::string raw = value;
    // Only the plus signs are unescaped; "/" and "=" stay as the tag wrote them. The search can go
    // on from the same place, as the "+" put there doesn't match again.
    for (std::size_t at = raw.find("%2B"); at != std::string::npos; at = raw.find("%2B", at))
        raw.replace(at, 3, "+"); // a "+" in a query arrives as a blank
    EXPECT_TRUE(Contains(Fetch(myHost, "uri=" + raw), "some notes\n"));
}

TEST_F(EssentialsEncryptURLTest, RefusedLinksSendNothing)
{
    WriteSiteFile("/notes.txt", "some notes\n");
    // The installation folder (preferences, logs, modules), reached from a
    // document root that holds it.
    const std::filesystem::path modules(myHost.ModulesFolder());
    const std::filesystem::path installation = modules.parent_path().parent_path();
    std::filesystem::create_symlink(installation, myHost.WebRoot() + "/installed");
    // If the symbolic link led nowhere, the preferences and module cases below would be refused
    // merely as missing files and would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(myHost.WebRoot() + "/installed/OXA-Files"));
    std::filesystem::create_directories(myHost.WebRoot() + "/folder");
    // A link in the site to a folder outside it.
    const std::string outside = myHost.Folder() + "/outside";
    std::filesystem::create_directories(outside);
    // The text contains "some notes", the words the loop below looks for, so serving this file
    // would be noticed.
    std::ofstream(outside + "/passwd") << "some notes from outside\n";
    std::filesystem::create_directory_symlink(outside, myHost.WebRoot() + "/etc");

    std::string tampered = Value(Link("url=\"/notes.txt\""));
    // Puts in "A", or "B" where an "A" already stands, so the value differs from the real one
    // whatever the cipher was.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    const struct
    {
        const char* name;
        std::string query;
    } cases[] = {
        {"expired", "uri=" + Value(Link("url=\"/notes.txt\" expiration=\"2451544.5\""))},
        {"tampered", "uri=" + tampered},
        {"not a cipher", "uri=bm90IGEgY2lwaGVyIGF0IGFsbCwgbm8u"},
        {"empty", "uri="},
        {"no argument", ""},
        {"the plain url form", "url=L25vdGVzLnR4dA=="},
        {"above the root", "uri=" + Value(Link("url=\"/../notes.txt\""))},
        {"above the root in the middle", "uri=" + Value(Link("url=\"/a/../../notes.txt\""))},
        {"the preferences", "uri=" + Value(Link("url=\"/installed/OXA-Files/OXA-Preferences\""))},
        {"a module", "uri=" + Value(Link("url=\"/installed/OXA-Files/Modules/" + myHost.ModuleFileName() + "\""))},
        {"a folder", "uri=" + Value(Link("url=\"/folder\""))},
        {"no such file", "uri=" + Value(Link("url=\"/missing.txt\""))},
        {"no path", "uri=" + Value(Link("url=\"http://host\""))},
        {"through a link out of the site", "uri=" + Value(Link("url=\"/etc/passwd\""))},
    };
    for (const auto& c : cases) {
        const std::string answer = Fetch(myHost, c.query);
        EXPECT_FALSE(Contains(answer, "some notes")) << c.name;
        // Covers the files whose contents aren't "some notes", such as the preferences and the
        // module: an answer that served one would carry its length.
        EXPECT_FALSE(Contains(answer, "Content-Length")) << c.name << "\n" << answer;
    }
    // The loop shows only that nothing was sent. The log tells which rule refused a link, so a
    // case can't pass here for another reason, such as a folder reported as missing.
    const std::string log = myHost.MainLog();
    EXPECT_TRUE(Contains(log, "FILESERVER: The file \"" + myHost.WebRoot() + "/installed/OXA-Files/Modules/"
                                  + myHost.ModuleFileName() + "\" belongs to the installation and is not served."))
        << log;
    EXPECT_TRUE(Contains(log, "FILESERVER: The file \"" + myHost.WebRoot() + "/folder\" was requested but is not a file."))
        << log;
    EXPECT_TRUE(Contains(log, "FILESERVER: The file \"" + myHost.WebRoot()
                                  + "/etc/passwd\" leads out of the region's folder and is not served."))
        << log;
    EXPECT_TRUE(Contains(log, "FILESERVER: The file \"" + myHost.WebRoot()
                                  + "/missing.txt\" was requested but does not exist."))
        << log;

    // A link made under another key.
    const std::string link = Value(Link("url=\"/notes.txt\""));
    // Set before the second host is installed, so that host works with this key while the link
    // above was made without one. The key is 16 bytes, the longest that is accepted.
    setenv("OXA_ENCRYPT_URL_KEY", "Another16Chars42", 1);
    OXAModuleTestHost other;
    ASSERT_TRUE(other.Install(OXA_MODULE_UNDER_TEST));
    // With the same file at the same URL in both sites, the refusal below can't come from a
    // missing file; the host's own link then shows that the file is served.
    std::filesystem::copy_file(myHost.WebRoot() + "/notes.txt", other.WebRoot() + "/notes.txt");
    EXPECT_FALSE(Contains(Fetch(other, "uri=" + link), "some notes"));
    const std::string own = Value(other.RunPage("<oxaEncryptURL url=\"/notes.txt\">").body);
    EXPECT_TRUE(Contains(Fetch(other, "uri=" + own), "some notes"));
}

TEST_F(EssentialsEncryptURLTest, AChangedByteNeverServesAnotherFile)
{
    // The cipher alone would let a byte of the link's URL be changed: "/a1"
    // into "/a2" by one flipped bit pattern somewhere in its last bytes.
    WriteSiteFile("/a1.txt", "first");
    WriteSiteFile("/a2.txt", "second");
    // The escapes are undone before the Base64, which would end at the first "%". The unchanged
    // bytes are sent again at the end of the test, which shows that a refusal in the loop comes
    // from the changed byte and not from these helpers.
    const std::string bytes = Base64Decode(Decoded(Value(Link("url=\"/a1.txt\""))));
    // Keeps the loop below from passing on an empty or very short value.
    ASSERT_GT(bytes.size(), 24u);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string changed = bytes;
        // '1' ^ '2' is 3, which turns either digit into the other. As it isn't zero, the byte
        // changes at every position, wherever the digit of the URL may lie.
        changed[at] = static_cast<char>(changed[at] ^ ('1' ^ '2'));
        const std::string answer = Fetch(myHost, "uri=" + Encoded(Base64Encode(changed)));
        EXPECT_FALSE(Contains(answer, "second")) << at;
        EXPECT_FALSE(Contains(answer, "first")) << at;
    }
    // Unchanged, it serves its own file.
    EXPECT_TRUE(Contains(Fetch(myHost, "uri=" + Encoded(Base64Encode(bytes))), "first"));
}

TEST_F(EssentialsEncryptURLTest, ARefusedKeyFailsTheTagAndTheActionClearly)
{
    // More than 16 bytes, or a byte that is no printable ASCII.
    for (const char* key : {"Seventeen-chars-!", "tab\tinside"}) {
        // The first key is 17 bytes, one too many; the second is short enough and fails only for
        // its tab. Each gets a new host, installed after the variable is set, so each log speaks
        // of one key alone.
        setenv("OXA_ENCRYPT_URL_KEY", key, 1);
        OXAModuleTestHost host;
        ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
        const OXAModuleTestPage page = host.RunPage("<oxaEncryptURL url=\"/notes.txt\">after");
        EXPECT_TRUE(Contains(page.body, "The file-server key is not usable")) << page.body;
        // The failed tag ends the page, so the text behind it isn't written.
        EXPECT_FALSE(Contains(page.body, "after"));
        const std::string log = host.MainLog();
        EXPECT_TRUE(Contains(log, "OXA_ENCRYPT_URL_KEY is refused")) << log;
        EXPECT_FALSE(Contains(log, key)) << "the value is never logged";
    }
}

// The bar separates the parts inside the cipher, and the URL begins after the second one. A bar in
// the type would make that second bar come too early and shift where the URL starts, so the tag
// fails and no link is made.
TEST_F(EssentialsEncryptURLTest, AMIMETypeHoldingABarIsRefused)
{
    const OXAModuleTestPage page = myHost.RunPage("<oxaEncryptURL url=\"/a.txt\" mimeType=\"text/a|b\">after");
    EXPECT_TRUE(Contains(page.body, "holding &quot;|&quot;")) << page.body;
    EXPECT_FALSE(Contains(page.body, "after"));
}

} // namespace
