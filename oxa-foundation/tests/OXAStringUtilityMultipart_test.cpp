/*
 * Runs OXAStringUtility's multipart parsers over bodies built in memory and compares the entries
 * and saved files they leave. Multipart, Field and Upload assemble a body; ParseWhole hands it
 * over in one piece, while ParseStreamed lets FeedRead deliver it in chunks, so both ways can be
 * held against the same expectations. Entries and Files carry the results in standard containers
 * that compare and print easily. The last test takes its body from curl, which posts to a small
 * loopback listener running on its own thread.
 */
#include "OXAStringUtility.h"

#include "OXACryptor.h"
#include "OXAStringID.h"
#include "OXATemporaryFolder.h"
#include "OXATokenizedString.h"
#include "TOXANameValuePairList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// POSIX leaves the declaration of this variable to the program. RunProgram passes it on, so the
// started program gets the same environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

typedef OXAStringUtility::MultipartEntryList EntryList;
// A vector of pairs keeps the order and repeated names, both of which the tests compare.
typedef std::vector<std::pair<std::string, std::string>> Entries;
// Sorted by name, because a directory is read in no particular order.
typedef std::map<std::string, std::string> Files;

std::string Bytes(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

// Passes the length along, so that a zero byte inside a file name or an upload reaches the parser
// instead of ending the text.
OXAString Text(const std::string& bytes_i)
{
    return OXAString(bytes_i.data(), static_cast<OXAUInt32>(bytes_i.size()));
}

Entries EntriesOf(const EntryList& list_i)
{
    Entries entries;
    for (OXAUInt32 i = 0; i < list_i.GetEntryCount(); ++i) {
        OXAStringID name;
        OXAString value;
        list_i.Get(i, name, value);
        entries.emplace_back(Bytes(name.GetString()), Bytes(value));
    }
    return entries;
}

// Every item of a folder with the content of the files (folders show as "<folder>").
Files FilesIn(const std::string& folder_i)
{
    Files files;
    // A missing folder counts as empty. An empty result therefore says that nothing was saved, not
    // whether the parser made the folder.
    if (!fs::exists(folder_i))
        return files;
    for (const auto& entry : fs::directory_iterator(folder_i))
        files[entry.path().filename().string()] =
            entry.is_directory() ? std::string("<folder>") : ReadTestFile(entry.path().string());
    return files;
}

struct Part
{
    std::string myHeaders;  // lines joined by CR LF
    std::string myBody;
};

// Builds the body as a client would send it. The CR LF after a part's body belongs to the next
// delimiter, not to the value. With boundary b and one field a holding 1, the result is "--b", the
// header line, a blank line, "1" and "--b--", with a line end after each. The default epilogue is
// that last CR LF, the two bytes that the streaming tests subtract from the body size. A preamble
// has to bring its own line end.
std::string Multipart(const std::string& boundary_i, const std::vector<Part>& parts_i,
                      const std::string& preamble_i = "", const std::string& epilogue_i = "\r\n")
{
    std::string body = preamble_i;
    for (const Part& part : parts_i)
        body += "--" + boundary_i + "\r\n" + part.myHeaders + "\r\n\r\n" + part.myBody + "\r\n";
    return body + "--" + boundary_i + "--" + epilogue_i;
}

std::string Field(const std::string& name_i)
{
    return "Content-Disposition: form-data; name=\"" + name_i + "\"";
}

// The file name goes in without any escaping, so backslashes, control characters and zero bytes
// arrive in the header just as the test wrote them.
std::string Upload(const std::string& name_i, const std::string& fileName_i)
{
    return Field(name_i) + "; filename=\"" + fileName_i + "\"\r\nContent-Type: application/octet-stream";
}

// One string carries several patterns: "jpg$ ||| gif$" is split into two. An upload needs to match
// only one of them.
OXATokenizedString Patterns(const std::string& patterns_i)
{
    return OXATokenizedString(Text(patterns_i), " ||| ");
}

struct WholeResult
{
    bool myResult;
    Entries myEntries;
};

// Parses the full message with boundary "b" unless told otherwise. The default pattern accepts any
// name that the parser lets through, and limit 0 sets no size limit; other limits count units of
// 1024 bytes.
WholeResult ParseWhole(const std::string& message_i, const std::string& folder_i,
                       const std::string& patterns_i = ".*", OXAUInt32 limit_i = 0,
                       const std::string& boundary_i = "b")
{
    EntryList list;
    const bool result = OXAStringUtility::ParseMultipartMessage(
        Text(message_i), Text(boundary_i), 0, static_cast<OXAUInt32>(message_i.size()), Text(folder_i),
        Patterns(patterns_i), limit_i, &list);
    return {result, EntriesOf(list)};
}

// Streamed delivery: the read function hands out at most myChunk bytes a
// call and notes how long the parser's pending text has grown.
struct Feed
{
    std::string myData;
    size_t myChunk = 8192;
    size_t myPosition = 0;
    // Points at the text the parser is working on. It may stay null, in which case no length is
    // noted.
    const OXAString* myPending = nullptr;
    size_t myLargestPending = 0;
    // When set, the calls succeed without handing out a byte.
    bool myDeliverNothing = false;
    int myReadCount = 0;
};

// Reads like a socket would: count_io comes in as the room in the buffer and goes out as the
// number of bytes delivered. False means that no more data will come, and then count_io is left
// alone.
bool FeedRead(void* buffer_o, unsigned int& count_io, void* context_i)
{
    Feed& feed = *static_cast<Feed*>(context_i);
    ++feed.myReadCount;
    // Measured on entry, so the figure is what the parser still held when it asked for more.
    if (feed.myPending)
        feed.myLargestPending = std::max<size_t>(feed.myLargestPending, feed.myPending->GetLength());
    if (feed.myDeliverNothing) {
        // Empty deliveries, then a refusal, so that a parser that waits on
        // them still ends.
        count_io = 0;
        // Calls 1 to 99 succeed with zero bytes and call 100 refuses.
        return feed.myReadCount < 100;
    }
    if (feed.myPosition >= feed.myData.size())
        return false;
    // The smallest of three bounds wins: the chunk size under test, the caller's room and what is
    // left of the data. With chunk 1 a delimiter is spread over many calls.
    const size_t count = std::min({feed.myChunk, static_cast<size_t>(count_io), feed.myData.size() - feed.myPosition});
    std::memcpy(buffer_o, feed.myData.data() + feed.myPosition, count);
    feed.myPosition += count;
    count_io = static_cast<unsigned int>(count);
    return true;
}

struct StreamResult
{
    // Bytes of the body used up to the end of the closing delimiter, or -1 if that delimiter was
    // never reached.
    OXASInt32 myConsumed;
    Entries myEntries;
    // What the parser had taken in but not used when it returned.
    std::string myRest;
    size_t myLargestPending;
};

// chunk_i 0: the caller already holds the whole body in pending.
StreamResult ParseStreamed(const std::string& body_i, size_t chunk_i, const std::string& folder_i,
                           const std::string& patterns_i = ".*", OXAUInt32 limit_i = 0,
                           const std::string& boundary_i = "b", OXAUInt32 contentLength_i = kOXAToEnd)
{
    EntryList list;
    OXAString pending;
    Feed feed;
    // Lets FeedRead watch the same string that the parser fills and empties; both live until this
    // function returns.
    feed.myPending = &pending;
    // In this case the feed stays empty, so a read would be refused at once and the parser has to
    // manage with what is pending.
    if (chunk_i == 0) {
        pending = Text(body_i);
    } else {
        feed.myData = body_i;
        feed.myChunk = chunk_i;
    }
    // kOXAToEnd stands for the body's own size; another value lets a caller announce a length that
    // differs from the data.
    const OXAUInt32 length = contentLength_i == kOXAToEnd ? static_cast<OXAUInt32>(body_i.size()) : contentLength_i;
    const OXASInt32 consumed = OXAStringUtility::ParseMultipartMessageStream(
        FeedRead, &feed, length, pending, Text(boundary_i), Text(folder_i), Patterns(patterns_i), limit_i, &list);
    return {consumed, EntriesOf(list), Bytes(pending), feed.myLargestPending};
}

// The three deliveries that must give the same result.
const size_t kDeliveries[] = {0, 8192, 1};

// The boundary of the bodies that carry AwkwardData.
const char kBoundary[] = "XyZ-boundary";

// Every byte value, and bytes that look like a line end or the start of a
// delimiter of kBoundary.
std::string AwkwardData(size_t size_i)
{
    std::string data;
    // i counts rounds, not bytes, since a round may add more than one. The result depends on the
    // size alone, so a test can call this again to get the expected content of a file.
    for (size_t i = 0; data.size() < size_i; ++i) {
        data += static_cast<char>(i % 256);
        // Round 0 meets this condition and the two below, so even a short result contains the near
        // misses.
        if (i % 97 == 0)
            data += "\r\n--";
        // Differs from kBoundary only in the last letter: the parser has to give up a match after
        // eleven equal characters and keep them as data.
        if (i % 1013 == 0)
            data += "\r\n--XyZ-boundarZ";
        if (i % 211 == 0)
            data += "\r\n\r\n-";
    }
    // The last round may overshoot, so the text is cut to the exact size.
    data.resize(size_i);
    return data;
}

}  // namespace

// ---------------------------------------------------------------------------
// Whole messages

TEST(OXAStringUtilityMultipart, FieldsInOrderWithPreambleAndEpilogueIgnored)
{
    OXATemporaryFolder folder;
    // The epilogue contains another delimiter line and a field z. Neither may count, because the
    // closing delimiter comes before them.
    const std::string message = Multipart("b",
                                          {{Field("a"), "1"},
                                           {Field("b"), ""},
                                           {Upload("nofile", ""), ""},
                                           {Field("A"), "line1\r\nline2"}},
                                          "preamble\r\n", "\r\nepilogue\r\n--b\r\n" + Field("z") + "\r\n\r\nz");
    const WholeResult parsed = ParseWhole(message, folder / "up");
    EXPECT_TRUE(parsed.myResult);
    // An empty file name is no upload: the field's (empty) body is its value.
    EXPECT_EQ((Entries{{"a", "1"}, {"b", ""}, {"nofile", ""}, {"A", "line1\r\nline2"}}), parsed.myEntries);
    EXPECT_TRUE(FilesIn(folder / "up").empty());

    EntryList list;
    // Put in beforehand to see that parsing adds to the list and does not clear it: one entry here
    // plus four from the message make five.
    list.Add(OXAStringID("x", kOXAIgnoreCase), "y");
    OXAStringUtility::ParseMultipartMessage(Text(message), "b", 0, static_cast<OXAUInt32>(message.size()), "",
                                            Patterns(".*"), 0, &list);
    OXAString value;
    // Index 1 asks for the second match. Ignoring letter case, "a" and "A" are the same name, so
    // this is the last field of the message.
    ASSERT_TRUE(list.Get(OXAStringID("a", kOXAIgnoreCase), 1, value));  // names in any letter case
    EXPECT_EQ("line1\r\nline2", Bytes(value));
    EXPECT_EQ(5u, list.GetEntryCount());  // appended after what was there
}

TEST(OXAStringUtilityMultipart, MalformedMessages)
{
    OXATemporaryFolder folder;
    const std::string twoFields = Multipart("b", {{Field("a"), "1"}, {Field("c"), "3"}});
    const struct {
        std::string message;
        bool result;
        Entries entries;
    } cases[] = {
        // No closing delimiter: nothing, even though the parts are complete.
        {"--b\r\n" + Field("a") + "\r\n\r\n1\r\n--b\r\n" + Field("c") + "\r\n\r\n3\r\n--b\r\n", false, {}},
        {"no delimiter at all", false, {}},
        {"--b--\r\n", true, {}},
        {"", false, {}},
        // The second part lacks its blank line: the parse stops there.
        {"--b\r\n" + Field("a") + "\r\n\r\n1\r\n--b\r\n" + Field("c") + "\r\n3\r\n--b\r\n" + Field("d") +
             "\r\n\r\n4\r\n--b--",
         true,
         {{"a", "1"}}},
        // Blank line straight before the next delimiter: an empty body, not a negative one.
        {"--b\r\n" + Field("a") + "\r\n\r\n--b\r\n" + Field("c") + "\r\n\r\n3\r\n--b--", true, {{"a", ""}, {"c", "3"}}},
        // The delimiter line straight after the previous delimiter: no header block.
        {"--b--b--", true, {}},
        // The closing delimiter is searched backward first: an early "--b--"
        // does not end the message.
        {"--b--x\r\n" + Field("a") + "\r\n\r\n1\r\n--b--", true, {{"a", "1"}}},
        {twoFields, true, {{"a", "1"}, {"c", "3"}}},
    };
    // The entries are compared even when the result is false, because a message without its
    // closing delimiter must not leave some of its fields behind.
    for (const auto& c : cases) {
        const WholeResult parsed = ParseWhole(c.message, folder / "up");
        EXPECT_EQ(c.result, parsed.myResult) << c.message;
        EXPECT_EQ(c.entries, parsed.myEntries) << c.message;
    }
    // An empty boundary delimits nothing.
    EXPECT_FALSE(ParseWhole(twoFields, folder / "up", ".*", 0, "").myResult);
    // The region: only the bytes from start for length count.
    EntryList list;
    // The two extra bytes on either side lie outside the region, which starts at 2 and is as long
    // as the message itself.
    const std::string framed = "xx" + twoFields + "yy";
    EXPECT_TRUE(OXAStringUtility::ParseMultipartMessage(Text(framed), "b", 2, static_cast<OXAUInt32>(twoFields.size()),
                                                        "", Patterns(""), 0, &list));
    EXPECT_EQ(2u, list.GetEntryCount());
    // Twenty bytes end inside the first header line, so no closing delimiter lies within the
    // region although the text has one. Below, the start itself lies past the end of the text.
    EXPECT_FALSE(OXAStringUtility::ParseMultipartMessage(Text(framed), "b", 2, 20, "", Patterns(""), 0, &list));
    EXPECT_FALSE(OXAStringUtility::ParseMultipartMessage(Text(framed), "b", 5000, 20, "", Patterns(""), 0, &list));
}

TEST(OXAStringUtilityMultipart, HeaderItems)
{
    const struct {
        std::string headers;
        Entries entries;
    } cases[] = {
        {"Content-Disposition: form-data; name=a", {{"a", "v"}}},
        {"content-disposition:FORM-DATA;NAME=\"a\"", {{"a", "v"}}},
        {"Content-Disposition: form-data ; name = \" spaced \" ", {{" spaced ", "v"}}},
        // "names" begins with "name" but no "=" follows: the item is ignored.
        {"Content-Disposition: form-data; names=x; name=a", {{"a", "v"}}},
        {"Content-Disposition: form-data; name=a; name=b", {{"b", "v"}}},
        // A folded line is a line of its own.
        {"Content-Disposition: form-data;\r\n\tname=a", {{"a", "v"}}},
        // A quote only at one end goes all the same.
        {"Content-Disposition: form-data; name=\"a", {{"a", "v"}}},
        // No disposition or another one: entered under its name.
        {"Content-Type: text/plain; name=t", {{"t", "v"}}},
        {"Content-Disposition: inline; name=i", {{"i", "v"}}},
        // Only an item's beginning counts, not a header that merely holds one.
        {"X-Note: name=n", {}},
        {"Content-Disposition: form-data", {}},
        // form-data with a file name but no list or folder: see the upload tests.
    };
    for (const auto& c : cases) {
        EntryList list;
        // Start 1 and length 1 select only the "v". A bracket in a value would show that the
        // parser had read beyond the part's body.
        const OXAString message("[v]");
        // The part counts as handled even when its headers give no name and nothing is entered,
        // hence true for the cases without entries too.
        EXPECT_TRUE(OXAStringUtility::ParseMessagePart(message, Text(c.headers), 1, 1, "", Patterns(".*"), 0, &list));
        EXPECT_EQ(c.entries, EntriesOf(list)) << c.headers;
    }
}

TEST(OXAStringUtilityMultipart, UploadNames)
{
    const struct {
        // A std::string rather than a char pointer, since one case has a zero byte in the middle
        // and states its length of 10.
        std::string fileName;
        std::string stored;  // empty: nothing saved and no entry
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"C:\\temp\\photo.jpg", "photo.jpg"},
        {"/home/user/photo.jpg", "photo.jpg"},
        {"Disk:Folder:photo.jpg", "photo.jpg"},
        {"..\\..\\..\\etc\\passwd", "passwd"},
        {"../../x.jpg", "x.jpg"},
        {"caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg"},
        // Names that could leave the folder or that the C library would cut short.
        {"..", ""},
        {".", ""},
        {std::string("a.php\0.jpg", 10), ""},
        {"a\tb.jpg", ""},
        {"a\x7F.jpg", ""},
        {"a\x1B.jpg", ""},
        // Hidden names and names that the server would run instead of send.
        {".htaccess", ""},
        {".jpg", ""},
        {"evil.oxa", ""},
        {"evil.OXAmodule", ""},
        {"evil.php", ""},
        {"evil.PHTML", ""},
        {"evil.phar", ""},
        {"dir/.htaccess", ""},
        {"evil.oxa.jpg", "evil.oxa.jpg"},
        {"photo.jpg.", "photo.jpg."},
    };
    for (const auto& c : cases) {
        OXATemporaryFolder folder;
        const std::string message = Multipart("b", {{Upload("up", c.fileName), "DATA"}});
        // The first pattern matches any name, so a file that is missing afterwards was turned down
        // for its name and not by the patterns.
        const WholeResult parsed = ParseWhole(message, folder / "up", ".* ||| jpg$");
        EXPECT_TRUE(parsed.myResult);
        if (c.stored.empty()) {
            EXPECT_TRUE(parsed.myEntries.empty()) << c.fileName;
            EXPECT_TRUE(FilesIn(folder / "up").empty()) << c.fileName;
        } else {
            EXPECT_EQ((Entries{{"up", c.stored}}), parsed.myEntries) << c.fileName;
            EXPECT_EQ((Files{{c.stored, "DATA"}}), FilesIn(folder / "up")) << c.fileName;
            // Apache serves uploads as they are: readable by all, writable by the server only.
            EXPECT_EQ(fs::perms(0644), fs::status(folder / ("up/" + c.stored)).permissions() & fs::perms::mask)
                << c.fileName;
        }
        // Nothing ever lands beside the upload folder.
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            EXPECT_EQ("up", entry.path().filename().string()) << c.fileName;
    }

    // A name that becomes empty without its path is no upload: a plain field.
    OXATemporaryFolder folder;
    // Nothing follows the last backslash, so the stripped name is empty.
    const WholeResult parsed = ParseWhole(Multipart("b", {{Upload("up", "C:\\dir\\"), "DATA"}}), folder / "up");
    EXPECT_EQ((Entries{{"up", "DATA"}}), parsed.myEntries);
    EXPECT_TRUE(FilesIn(folder / "up").empty());
}

TEST(OXAStringUtilityMultipart, FreeNamesAndTheOriginalEntry)
{
    OXATemporaryFolder folder;
    fs::create_directory(folder / "up");
    WriteTestFile(folder / "up/photo.jpg", "old");
    WriteTestFile(folder / "up/photo1.jpg", "old1");
    fs::create_directory(folder / "up/notes.txt");  // a folder holding the name is passed over too
    // The last two parts send the same name. The first of them takes free.jpg while the message is
    // still being parsed, and the second has to move on to free1.jpg.
    const std::string message = Multipart("b", {{Upload("pic", "C:\\x\\photo.jpg"), "new"},
                                                {Upload("doc", "notes.txt"), "n"},
                                                {Upload("other", "free.jpg"), "f"},
                                                {Upload("again", "free.jpg"), "g"}});
    // An "_Original" entry follows only where the stored name differs from the sent one. It holds
    // the name without the client's path: photo.jpg, not C:\x\photo.jpg. The part "other" got the
    // name it asked for and has no such entry.
    const WholeResult parsed = ParseWhole(message, folder / "up");
    EXPECT_EQ((Entries{{"pic", "photo2.jpg"},
                       {"pic_Original", "photo.jpg"},
                       {"doc", "notes1.txt"},
                       {"doc_Original", "notes.txt"},
                       {"other", "free.jpg"},
                       {"again", "free1.jpg"},
                       {"again_Original", "free.jpg"}}),
              parsed.myEntries);
    // The files that were there before keep their content; an upload never replaces them.
    EXPECT_EQ((Files{{"photo.jpg", "old"},
                     {"photo1.jpg", "old1"},
                     {"photo2.jpg", "new"},
                     {"notes.txt", "<folder>"},
                     {"notes1.txt", "n"},
                     {"free.jpg", "f"},
                     {"free1.jpg", "g"}}),
              FilesIn(folder / "up"));
}

TEST(OXAStringUtilityMultipart, PatternsAndSizeLimit)
{
    const std::string kilobyte(1024, 'k');
    const struct {
        std::string patterns;
        // In units of 1024 bytes, with 0 for no limit. Limit 1 keeps the 1024 bytes of a.txt and
        // drops the 1025 bytes of b.gif.
        OXAUInt32 limit;
        std::vector<std::string> saved;  // of a.txt (1024 bytes), b.gif (1025 bytes), c.gif (10 bytes)
    } cases[] = {
        {"jpg$ ||| gif$", 0, {"b.gif", "c.gif"}},
        {"jpg$ ||| gif$", 1, {"c.gif"}},  // exactly at the limit would stay: see a.txt below
        {".*", 1, {"a.txt", "c.gif"}},
        {"", 0, {}},
        // One that does not compile is passed over; the next may still match.
        {"(unclosed ||| [x ||| txt$", 0, {"a.txt"}},
        {"^c", 0, {"c.gif"}},
        {"\\.GIF$", 0, {}},  // letter case counts
    };
    for (const auto& c : cases) {
        OXATemporaryFolder folder;
        // The plain field comes last to show that a dropped upload does not end the parse.
        const std::string message = Multipart("b", {{Upload("a", "a.txt"), kilobyte},
                                                    {Upload("b", "b.gif"), kilobyte + "!"},
                                                    {Upload("c", "c.gif"), "0123456789"},
                                                    {Field("after"), "x"}});
        const WholeResult parsed = ParseWhole(message, folder / "up", c.patterns, c.limit);
        Entries expected;
        Files files;
        for (const std::string& name : c.saved) {
            // The field is named after the first letter of its file, so "b.gif" is expected under
            // "b".
            expected.emplace_back(name.substr(0, 1), name);
            files[name] = name[0] == 'a' ? kilobyte : name[0] == 'b' ? kilobyte + "!" : "0123456789";
        }
        expected.emplace_back("after", "x");
        EXPECT_EQ(expected, parsed.myEntries) << c.patterns << " " << c.limit;
        EXPECT_EQ(files, FilesIn(folder / "up")) << c.patterns << " " << c.limit;
    }
}

TEST(OXAStringUtilityMultipart, UploadFolders)
{
    OXATemporaryFolder folder;
    // The field after the upload must be entered whatever happens to the file, which tells a
    // skipped upload from a parse that broke off.
    const std::string message = Multipart("b", {{Upload("f", "a.bin"), "A"}, {Field("after"), "x"}});

    // A missing folder is made with its parents.
    EXPECT_EQ((Entries{{"f", "a.bin"}, {"after", "x"}}), ParseWhole(message, folder / "new/deep").myEntries);
    EXPECT_EQ((Files{{"a.bin", "A"}}), FilesIn(folder / "new/deep"));

    // No folder: no upload, the rest goes on.
    EXPECT_EQ((Entries{{"after", "x"}}), ParseWhole(message, "").myEntries);

    // A folder path that names a file: the save ends, parsing goes on.
    WriteTestFile(folder / "plain", "p");
    EXPECT_EQ((Entries{{"after", "x"}}), ParseWhole(message, folder / "plain").myEntries);
    // Here the missing folder would have to be made below a file, which fails just as well.
    EXPECT_EQ((Entries{{"after", "x"}}), ParseWhole(message, folder / "plain/sub").myEntries);
    EXPECT_EQ("p", ReadTestFile(folder / "plain"));

    // Without a list form-data uploads are not saved; attachments are.
    const std::string attachment = Multipart("b", {{"Content-Disposition: attachment; filename=m.txt", "M"},
                                                   {Upload("f", "f.txt"), "F"}});
    // The null list is what separates the two parts: the attachment is still written, while the
    // form-data upload f.txt is passed over. The result stays true.
    EXPECT_TRUE(OXAStringUtility::ParseMultipartMessage(Text(attachment), "b", 0,
                                                        static_cast<OXAUInt32>(attachment.size()),
                                                        Text(folder / "mail"), Patterns(".*"), 0, nullptr));
    EXPECT_EQ((Files{{"m.txt", "M"}}), FilesIn(folder / "mail"));
}

TEST(OXAStringUtilityMultipart, FailedWriteLeavesNoFileAndNoEntry)
{
    OXATemporaryFolder folder;
    fs::create_directory(folder / "up");
    // The large upload comes first, so the small one proves that parsing goes on after a failed
    // write.
    const std::string message =
        Multipart("b", {{Upload("big", "big.bin"), std::string(300000, 'x')}, {Upload("small", "s.bin"), "s"}});
    WholeResult parsed;
    {
        // In force for this block only. The 300000 bytes of big.bin run into the limit partway,
        // while the single byte of s.bin fits. The result is declared outside the block so that it
        // can be checked afterwards.
        FileSizeLimit full(100000);
        parsed = ParseWhole(message, folder / "up");
    }
    EXPECT_EQ((Entries{{"small", "s.bin"}}), parsed.myEntries);
    EXPECT_EQ((Files{{"s.bin", "s"}}), FilesIn(folder / "up"));
}

TEST(OXAStringUtilityMultipart, NestedMultipartTakesItsPlace)
{
    OXATemporaryFolder folder;
    // Two uploads in a multipart of their own, with a boundary that differs from the outer one so
    // that neither level takes the other's delimiters for its own.
    const std::string inner = Multipart("inner", {{Upload("f1", "one.txt"), "1"}, {Upload("f2", "two.txt"), "2"}});
    const std::string message =
        Multipart("b", {{Field("a"), "A"},
                        {Field("files") + "\r\nContent-Type: multipart/mixed; boundary=\"inner\"", inner},
                        {Field("c"), "C"}});
    // The inner entries stand where the field "files" stood, between a and c. That field itself
    // gets no entry.
    const WholeResult parsed = ParseWhole(message, folder / "up");
    EXPECT_TRUE(parsed.myResult);
    EXPECT_EQ((Entries{{"a", "A"}, {"f1", "one.txt"}, {"f2", "two.txt"}, {"c", "C"}}), parsed.myEntries);
    EXPECT_EQ((Files{{"one.txt", "1"}, {"two.txt", "2"}}), FilesIn(folder / "up"));

    // A nested part without its closing delimiter, handled last, makes the result false.
    const std::string broken = Multipart(
        "b", {{Field("a"), "A"}, {"Content-Type: multipart/mixed; boundary=inner", "--inner\r\n" + Field("x") + "\r\n\r\nx"}});
    const WholeResult failed = ParseWhole(broken, folder / "up2");
    EXPECT_FALSE(failed.myResult);
    EXPECT_EQ((Entries{{"a", "A"}}), failed.myEntries);

    // Nesting deeper than any real message is not followed (the stack stays bounded).
    std::string deep = "--l0--";
    for (int level = 1; level <= 40; ++level) {
        // Each round wraps the text so far in one more level: level 1 announces boundary l0, level
        // 2 announces l1, and the outermost is l40.
        const std::string boundary = "l" + std::to_string(level);
        deep = Multipart(boundary, {{"Content-Type: multipart/mixed; boundary=l" + std::to_string(level - 1), deep}});
    }
    EXPECT_FALSE(ParseWhole(deep, folder / "up3", ".*", 0, "l40").myResult);
}

TEST(OXAStringUtilityMultipart, ReturnBodyForMail)
{
    OXATemporaryFolder folder;
    // Holds zero bytes and line ends, so the decoded file matches only if decoding and saving keep
    // every byte.
    const std::string binary = AwkwardData(5000);
    const std::string encoded = Bytes(OXACryptor::Base64Encode(OXABuffer(Text(binary))));
    // Three kinds of part: text that becomes the body, an encoded attachment and one sent as it
    // is. The encoding is written in capitals, so its letter case must not matter.
    const std::string mail = Multipart("mail", {{"Content-Type: text/plain; charset=us-ascii", "Hello,\r\nsee attached."},
                                                {"Content-Type: application/octet-stream; name=\"d.bin\"\r\n"
                                                 "Content-Transfer-Encoding: BASE64\r\n"
                                                 "Content-Disposition: attachment; filename=\"d.bin\"",
                                                 encoded},
                                                {"Content-Disposition: attachment; filename=raw.txt", "as is"}});
    EntryList list;
    OXAString body;
    // The first part has no file name and goes to body; the other two are saved and entered in the
    // list.
    EXPECT_TRUE(OXAStringUtility::ParseMultipartMessage_ReturnBody(Text(mail), "mail", 0,
                                                                   static_cast<OXAUInt32>(mail.size()),
                                                                   Text(folder / "att"), Patterns(".*"), 0, body, &list));
    EXPECT_EQ("Hello,\r\nsee attached.", Bytes(body));
    EXPECT_EQ((Files{{"d.bin", binary}, {"raw.txt", "as is"}}), FilesIn(folder / "att"));
    // Attachments carry no field name unless a header item gives one.
    EXPECT_EQ((Entries{{"d.bin", "d.bin"}, {"", "raw.txt"}}), EntriesOf(list));

    // The size limit counts the encoded body; the last body part wins; a
    // nested multipart gives its raw body, its own parts none.
    const std::string alternative = Multipart("alt", {{"Content-Type: text/plain", "plain"}, {"Content-Type: text/html", "<p>"}});
    // Two parts compete for the body: the plain text "first" and the nested multipart after it.
    const std::string mail2 = Multipart("mail", {{"Content-Type: text/plain", "first"},
                                                 {"Content-Type: multipart/alternative; boundary=alt", alternative},
                                                 {"Content-Transfer-Encoding: base64\r\n"
                                                  "Content-Disposition: attachment; filename=big.bin",
                                                  encoded}});
    // The 5000 bytes need 6668 base64 characters without line ends. Divided by 1024 that gives a
    // limit of 6, or 6144 bytes, which lies between the two sizes.
    const OXAUInt32 limit = static_cast<OXAUInt32>(encoded.size() / 1024);  // under the encoded, over the decoded size
    // Guards the premise: the decoded size has to fit the limit, or the missing file would not
    // show which size is counted.
    ASSERT_GT(limit * 1024, binary.size());
    EXPECT_TRUE(OXAStringUtility::ParseMultipartMessage_ReturnBody(Text(mail2), "mail", 0,
                                                                   static_cast<OXAUInt32>(mail2.size()),
                                                                   Text(folder / "att2"), Patterns(".*"), limit, body,
                                                                   nullptr));
    // The nested part comes back with its own delimiters and headers, not as one of its two texts.
    EXPECT_EQ(alternative, Bytes(body));
    EXPECT_TRUE(FilesIn(folder / "att2").empty());

    // A form-data part is stored as received, whatever its transfer encoding.
    const std::string form = Multipart("b", {{Upload("f", "e.txt") + "\r\nContent-Transfer-Encoding: base64", "QUJD"}});
    // Only the file matters here, so the result is not looked at.
    ParseWhole(form, folder / "form");
    EXPECT_EQ((Files{{"e.txt", "QUJD"}}), FilesIn(folder / "form"));
}

// Mail attachments land in a private folder: a name that would run or
// configure the server is kept under a harmless one instead of being dropped
// (a web upload under it is refused: UploadNames).
TEST(OXAStringUtilityMultipart, MailAttachmentsKeepHarmlessNames)
{
    // The dot in front of a runnable extension, or at the start of a hidden name, turns into an
    // underscore and the rest stays. "b.tar.phar" keeps its first dot, and "e..phtml" loses only
    // the second. An inner extension is treated too, as in "y.OXA.txt". A control character still
    // means that nothing is saved.
    const struct {
        std::string fileName;
        std::string stored;  // empty: nothing saved
    } cases[] = {
        {"x.oxa", "x_oxa"},           {"y.OXA.txt", "y_OXA.txt"},   {".htaccess", "_htaccess"},
        {"a.php", "a_php"},           {"b.tar.phar", "b.tar_phar"}, {"c.oxamodule", "c_oxamodule"},
        {"foxa.txt", "foxa.txt"},     {"d.oxax", "d.oxax"},         {"e..phtml", "e._phtml"},
        {"a\tb.txt", ""},
    };
    for (const auto& c : cases) {
        OXATemporaryFolder folder;
        // The text part in front gives the mail a body, so the attachment is handled as one part
        // among several.
        const std::string mail =
            Multipart("mail", {{"Content-Type: text/plain", "text"},
                               {"Content-Disposition: attachment; filename=\"" + c.fileName + "\"", "DATA"}});
        OXAString body;
        EXPECT_TRUE(OXAStringUtility::ParseMultipartMessage_ReturnBody(Text(mail), "mail", 0,
                                                                       static_cast<OXAUInt32>(mail.size()),
                                                                       Text(folder / "att"), Patterns(".*"), 0, body,
                                                                       nullptr));
        if (c.stored.empty())
            EXPECT_TRUE(FilesIn(folder / "att").empty()) << c.fileName;
        else
            EXPECT_EQ((Files{{c.stored, "DATA"}}), FilesIn(folder / "att")) << c.fileName;
    }
}

// ---------------------------------------------------------------------------
// Streamed bodies

TEST(OXAStringUtilityMultipart, StreamedDeliveriesAgree)
{
    // Larger than a delivery of 8192 bytes, so the upload spans several reads and a near miss of
    // the delimiter can fall across two of them.
    const std::string big = AwkwardData(40000);
    const std::string inner = Multipart("inner", {{Upload("n1", "nested.bin"), AwkwardData(9000)},
                                                  {"Content-Type: text/plain", "unnamed inner"}});
    // Mixes values, saved uploads, uploads dropped by pattern or size, unnamed parts and a nested
    // level. A part that used too many or too few bytes would upset the ones that follow it.
    const std::string body = Multipart(
        kBoundary,
        {{Field("title"), "Holiday"},
         {Upload("photo", "C:\\pics\\photo.jpg"), big},
         {"Content-Type: text/plain", "third, unnamed"},
         {Upload("empty", "empty.txt"), ""},
         {Upload("dropped", "skip.exe"), AwkwardData(20000)},
         {Upload("toolarge", "large.bin"), std::string(65537, 'L')},
         {Upload("limit", "limit.bin"), std::string(65536, 'l')},
         {Field("mixed") + "\r\nContent-Type: multipart/mixed; boundary=inner", inner},
         {"Content-Disposition: inline; name=named", "kept"},
         {Field("last"), "end"}},
        "preamble\r\n", "\r\nepilogue");
    // An unnamed part is entered under its number, counted from 1 within its own level. The third
    // outer part becomes Part3, and the second part of the nested message becomes Part2 because
    // counting starts again there.
    const Entries expected = {{"title", "Holiday"},
                              {"photo", "photo.jpg"},
                              {"OXA_MultipartMessage_Part3", "third, unnamed"},
                              {"empty", "empty.txt"},
                              {"limit", "limit.bin"},
                              {"n1", "nested.bin"},
                              {"OXA_MultipartMessage_Part2", "unnamed inner"},
                              {"named", "kept"},
                              {"last", "end"}};
    const Files files = {{"photo.jpg", big}, {"empty.txt", ""}, {"limit.bin", std::string(65536, 'l')},
                         {"nested.bin", AwkwardData(9000)}};
    // The preamble counts as used and the epilogue does not.
    const OXASInt32 closingEnd = static_cast<OXASInt32>(body.size() - std::string("\r\nepilogue").size());
    for (size_t chunk : kDeliveries) {
        OXATemporaryFolder folder;
        // Limit 64 means 65536 bytes: limit.bin has exactly that many and stays, large.bin has one
        // more and goes. skip.exe fails on the patterns instead.
        const StreamResult parsed = ParseStreamed(body, chunk, folder / "up", "jpg$ ||| txt$ ||| bin$", 64, kBoundary);
        EXPECT_EQ(closingEnd, parsed.myConsumed) << chunk;
        EXPECT_EQ(expected, parsed.myEntries) << chunk;
        EXPECT_EQ(files, FilesIn(folder / "up")) << chunk;
        // What was read past the closing "--" stays pending.
        if (chunk == 0)
            EXPECT_EQ("\r\nepilogue", parsed.myRest);
        else
            EXPECT_EQ(0, std::string("\r\nepilogue").compare(0, parsed.myRest.size(), parsed.myRest)) << chunk;
    }

    // The whole-message parser reads the same body into the same files.
    OXATemporaryFolder folder;
    // Only the result and the files are compared. The numbered names for unnamed parts are
    // expected of the streamed parse alone.
    const WholeResult whole = ParseWhole(body, folder / "up", "jpg$ ||| txt$ ||| bin$", 64, kBoundary);
    EXPECT_TRUE(whole.myResult);
    EXPECT_EQ(files, FilesIn(folder / "up"));
}

TEST(OXAStringUtilityMultipart, StreamedUploadsNeedLittleMemory)
{
    // Neither an accepted nor a dropped upload is gathered in memory.
    const std::string data = AwkwardData(1 << 20);
    // Two uploads of 1 MiB: the pattern below accepts the first and drops the second. The short
    // field at the end shows that both were passed over completely.
    const std::string body = Multipart(kBoundary, {{Upload("kept", "kept.bin"), data}, {Upload("dropped", "dropped.exe"), data},
                                             {Field("f"), "v"}});
    OXATemporaryFolder folder;
    const StreamResult parsed = ParseStreamed(body, 8192, folder / "up", "bin$", 0, kBoundary);
    EXPECT_EQ((Entries{{"kept", "kept.bin"}, {"f", "v"}}), parsed.myEntries);
    EXPECT_EQ(data, ReadTestFile(folder / "up/kept.bin"));
    // The bound is 24576 bytes, three deliveries, against 1048576 bytes for either upload.
    // Gathering one of them would break it at once.
    EXPECT_LT(parsed.myLargestPending, 3u * 8192);
}

TEST(OXAStringUtilityMultipart, StreamedEnds)
{
    // Built without an epilogue, so the parser must recognise the closing delimiter with no byte
    // after it.
    const std::string complete = Multipart("b", {{Field("a"), "1"}, {Upload("f", "f.txt"), "data"}}, "", "");
    for (size_t chunk : kDeliveries) {
        OXATemporaryFolder folder;
        // The closing delimiter as the very last bytes.
        StreamResult parsed = ParseStreamed(complete, chunk, folder / "up");
        EXPECT_EQ(static_cast<OXASInt32>(complete.size()), parsed.myConsumed) << chunk;
        EXPECT_EQ((Entries{{"a", "1"}, {"f", "f.txt"}}), parsed.myEntries) << chunk;

        // Cut before the closing delimiter: -1, the complete parts stay.
        const std::string cut = complete.substr(0, complete.find("--b--") - 2);
        OXATemporaryFolder cutFolder;
        parsed = ParseStreamed(cut, chunk, cutFolder / "up");
        EXPECT_EQ(-1, parsed.myConsumed) << chunk;
        EXPECT_EQ((Entries{{"a", "1"}}), parsed.myEntries) << chunk;
        // The upload that could not end leaves no partial file.
        EXPECT_TRUE(FilesIn(cutFolder / "up").empty()) << chunk;

        // Cut inside the headers, inside a value, before the delimiter's end.
        for (const std::string& piece : {complete.substr(0, 10), complete.substr(0, complete.find("1\r\n") + 1),
                                         complete.substr(0, 2)}) {
            EXPECT_EQ(-1, ParseStreamed(piece, chunk, cutFolder / "up3").myConsumed) << chunk << piece;
        }
    }

    // A read function that fails, or that delivers nothing, ends the parse.
    OXATemporaryFolder folder;
    for (bool nothing : {false, true}) {
        // With the flag unset the feed has no data and refuses the first call; with it set the
        // first call succeeds but delivers nothing.
        Feed feed;
        feed.myDeliverNothing = nothing;
        // The headers and the start of the upload are already pending, so the parser has begun the
        // part when it first needs to read.
        OXAString pending("--b\r\n" + Text(Upload("f", "f.txt")) + "\r\n\r\npartial");
        EntryList list;
        // The announced 100000 bytes are far more than will come, so only the read function can
        // tell the parser that the input is over.
        EXPECT_EQ(-1, OXAStringUtility::ParseMultipartMessageStream(FeedRead, &feed, 100000, pending, "b",
                                                                    Text(folder / "up"), Patterns(".*"), 0, &list));
        // One call must be enough. A parser that tried again after an empty delivery would reach
        // 100 here.
        EXPECT_EQ(1, feed.myReadCount);
        EXPECT_EQ(0u, list.GetEntryCount());
        EXPECT_TRUE(FilesIn(folder / "up").empty());
    }
}

TEST(OXAStringUtilityMultipart, StreamedPartsWithoutNamesOrList)
{
    const std::string body = Multipart("b", {{Field("a"), "A"},
                                             {"Content-Type: text/plain", "two"},
                                             {"Content-Type: text/plain", "three"},
                                             {"Content-Disposition: attachment; filename=m.txt", "M"},
                                             {Field(""), "ignored"}});
    OXATemporaryFolder folder;
    // Single bytes are the hardest delivery for headers and delimiters, since none of them arrives
    // in one piece.
    StreamResult parsed = ParseStreamed(body, 1, folder / "up");
    // Parts without a name item are entered: the two texts under their numbers and the attachment
    // under an empty name. The last part does state a name, but an empty one, and is left out.
    EXPECT_EQ((Entries{{"a", "A"},
                       {"OXA_MultipartMessage_Part2", "two"},
                       {"OXA_MultipartMessage_Part3", "three"},
                       {"", "m.txt"}}),
              parsed.myEntries);

    // Without a list nothing is consumed by the parts, nothing saved, yet the level completes.
    OXAString pending = Text(body);
    // Has no data to give, so the body has to be parsed from pending alone.
    Feed feed;
    EXPECT_EQ(static_cast<OXASInt32>(body.size() - 2),
              OXAStringUtility::ParseMultipartMessageStream(FeedRead, &feed, static_cast<OXAUInt32>(body.size()),
                                                            pending, "b", Text(folder / "none"), Patterns(".*"), 0,
                                                            nullptr));
    EXPECT_TRUE(FilesIn(folder / "none").empty());

    // A part that begins with nothing left to consume gives an empty value.
    EntryList list;
    OXAString empty;
    // The length left is 0 and pending is empty, so the part ends at once and uses 0 bytes. The 7
    // is the part number, which turns up in the name of the entry.
    EXPECT_EQ(0, OXAStringUtility::ParseMessagePartStream(FeedRead, &feed, 0, empty, "--b", "Content-Type: text/plain",
                                                          7, "", Patterns(".*"), 0, &list));
    EXPECT_EQ((Entries{{"OXA_MultipartMessage_Part7", ""}}), EntriesOf(list));
}

TEST(OXAStringUtilityMultipart, StreamedHostileNamesAndFailedWrites)
{
    // Two names that must be refused, an upload too large for the limit below and a field that
    // must still be read correctly after the three failures.
    const std::string body = Multipart("b", {{Upload("evil", std::string("a.php\0.jpg", 10)), "<?php"},
                                             {Upload("up", ".."), "x"},
                                             {Upload("big", "big.jpg"), std::string(300000, 'x')},
                                             {Field("after"), "ok"}});
    for (size_t chunk : kDeliveries) {
        OXATemporaryFolder folder;
        // Made beforehand, so an empty result below means an empty folder and not a missing one.
        fs::create_directory(folder / "up");
        StreamResult parsed;
        {
            FileSizeLimit full(100000);
            // The patterns let any name through, so they are not what keeps the first two files
            // out.
            parsed = ParseStreamed(body, chunk, folder / "up", "jpg$ ||| .*");
        }
        // Refused and failed uploads count as used too; the total falls short of the body only by
        // the CR LF of the epilogue.
        EXPECT_EQ(static_cast<OXASInt32>(body.size() - 2), parsed.myConsumed) << chunk;
        EXPECT_EQ((Entries{{"after", "ok"}}), parsed.myEntries) << chunk;
        EXPECT_TRUE(FilesIn(folder / "up").empty()) << chunk;
    }
}

// ---------------------------------------------------------------------------
// A real client's body

namespace {

// Accepts one HTTP request on a loopback port and keeps its head and body.
class OneRequestListener
{
public:
    // If a call fails, the port stays 0 and no thread is started, so a test has to check Port
    // before it uses the listener.
    OneRequestListener()
    {
        mySocket = socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at 0, which lets the system choose a free one. getsockname then writes
        // the chosen number back into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (mySocket < 0 || bind(mySocket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(mySocket, 1) != 0 || getsockname(mySocket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        myPort = ntohs(address.sin_port);
        // The socket is already listening here, so a client that connects before the thread
        // reaches accept waits in the queue. The thread uses this object, which must therefore
        // outlive it.
        myThread = std::thread([this] { Serve(); });
    }
    // The thread has to end before the socket closes, because it may still be waiting on it.
    // Destroying a std::thread that is still joinable would also terminate the program.
    ~OneRequestListener()
    {
        if (myThread.joinable())
            myThread.join();
        if (mySocket >= 0)
            close(mySocket);
    }
    int Port() const { return myPort; }
    // Waits for the request to be read.
    void Finish()
    {
        // Once joined, the thread has finished writing myHead and myBody, so they can be read
        // without a lock. The check keeps the destructor from joining a second time.
        if (myThread.joinable())
            myThread.join();
    }
    std::string myHead;
    // Stays empty when the body did not arrive in full.
    std::string myBody;

private:
    void Serve()
    {
        // Waits up to 30 seconds. Without a bound, a client that never connects would leave Finish
        // and the destructor hanging.
        pollfd wait{mySocket, POLLIN, 0};
        if (poll(&wait, 1, 30000) != 1)
            return;
        const int connection = accept(mySocket, nullptr, nullptr);
        if (connection < 0)
            return;
        // Limits the wait of a single recv, so a client that stalls in the middle of its request
        // ends the loop below.
        timeval timeout{30, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string received;
        // npos means that the end of the head has not been seen yet; afterwards this is the size
        // of the whole request.
        size_t expected = std::string::npos;
        char buffer[65536];
        for (;;) {
            // Searches all the text received so far, because the blank line may be split between
            // two receipts.
            const size_t headEnd = received.find("\r\n\r\n");
            if (headEnd != std::string::npos && expected == std::string::npos) {
                myHead = received.substr(0, headEnd);
                std::string lower = myHead;
                // Header names may come in any letter case. Lowering changes no length, so
                // positions in the copy are valid.
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                const size_t length = lower.find("content-length:");
                // 15 is the length of "content-length:" and 4 that of the blank line's CR LF CR
                // LF. A head of 200 bytes with length 1000 gives 1204. Without the header the body
                // counts as empty.
                expected = length == std::string::npos ? 0 : headEnd + 4 + std::stoul(lower.substr(length + 15));
            }
            if (expected != std::string::npos && received.size() >= expected)
                break;
            const ssize_t count = recv(connection, buffer, sizeof buffer, 0);
            // Covers a closed connection, an error and the timeout alike.
            if (count <= 0)
                break;
            received.append(buffer, static_cast<size_t>(count));
        }
        if (expected != std::string::npos && received.size() >= expected)
            myBody = received.substr(myHead.size() + 4, expected - myHead.size() - 4);
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // Leaves out the terminating zero of the array. MSG_NOSIGNAL turns a client that has
        // already gone into an error result instead of a SIGPIPE that would end the test program.
        send(connection, reply, sizeof reply - 1, MSG_NOSIGNAL);
        close(connection);
    }

    int mySocket = -1;
    int myPort = 0;
    std::thread myThread;
};

// Gives the exit status of the program, or -1 if it could not be started or did not exit by
// itself. The name is looked up in PATH.
int RunProgram(const std::vector<std::string>& arguments_i)
{
    std::vector<char*> argv;
    // The pointers refer to the caller's strings, which live through the call. The cast only
    // satisfies the parameter type of posix_spawnp.
    for (const std::string& argument : arguments_i)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument array must end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(OXAStringUtilityMultipart, BodyFromCurl)
{
    OXATemporaryFolder sources;
    // Larger than the listener's buffer of 65536 bytes, so the request takes more than one recv.
    const std::string photo = AwkwardData(70000);
    WriteTestFile(sources / "photo.jpg", photo);
    WriteTestFile(sources / "notes.txt", "first line\r\nsecond line\n");
    WriteTestFile(sources / "empty.txt", "");

    OneRequestListener listener;
    // 0 would mean that the listener could not be set up and that there is nothing to post to.
    ASSERT_NE(0, listener.Port());
    // The empty "Expect:" stops curl from sending that header and waiting for an interim answer,
    // which the listener never gives. The title is sent twice, and one file goes out under a
    // Windows path and another as run.sh.
    const int status = RunProgram({"curl", "--silent", "--show-error", "--max-time", "30", "--output", "/dev/null",
                                   "-H", "Expect:",
                                   "-F", "title=Holiday photos",
                                   "-F", "photo=@" + (sources / "photo.jpg") + ";type=image/jpeg",
                                   "-F", "notes=@" + (sources / "notes.txt"),
                                   "-F", "report=@" + (sources / "notes.txt") + ";filename=C:\\Users\\me\\report.txt",
                                   "-F", "empty=@" + (sources / "empty.txt"),
                                   "-F", "skipped=@" + (sources / "notes.txt") + ";filename=run.sh",
                                   "-F", "title=again",
                                   "http://127.0.0.1:" + std::to_string(listener.Port()) + "/upload"});
    // Has to come before the first look at myHead and myBody, which the listener's thread writes.
    listener.Finish();
    ASSERT_EQ(0, status) << "curl could not post to the test listener";
    const size_t boundaryAt = listener.myHead.find("boundary=");
    ASSERT_NE(std::string::npos, boundaryAt) << listener.myHead;
    // Skips the nine characters of "boundary=". The next line cuts at the end of the header line;
    // if this was the last header, no line end is found and the rest is taken whole.
    std::string boundary = listener.myHead.substr(boundaryAt + 9);
    boundary = boundary.substr(0, boundary.find("\r\n"));
    ASSERT_FALSE(listener.myBody.empty());

    // In the order of the command line, with both titles. The part "skipped" is absent because
    // run.sh matches neither pattern, and report has lost its path.
    const Entries expected = {{"title", "Holiday photos"}, {"photo", "photo.jpg"},   {"notes", "notes.txt"},
                              {"report", "report.txt"},    {"empty", "empty.txt"}, {"title", "again"}};
    const Files files = {{"photo.jpg", photo},
                         {"notes.txt", "first line\r\nsecond line\n"},
                         {"report.txt", "first line\r\nsecond line\n"},
                         {"empty.txt", ""}};
    const std::string patterns = "\\.jpg$ ||| \\.txt$";

    OXATemporaryFolder whole;
    const WholeResult parsed = ParseWhole(listener.myBody, whole / "up", patterns, 0, boundary);
    EXPECT_TRUE(parsed.myResult);
    EXPECT_EQ(expected, parsed.myEntries);
    EXPECT_EQ(files, FilesIn(whole / "up"));

    for (size_t chunk : kDeliveries) {
        OXATemporaryFolder folder;
        const StreamResult streamed = ParseStreamed(listener.myBody, chunk, folder / "up", patterns, 0, boundary);
        // The two bytes not used are the CR LF that curl sends after the closing delimiter.
        EXPECT_EQ(static_cast<OXASInt32>(listener.myBody.size() - 2), streamed.myConsumed) << chunk;
        EXPECT_EQ(expected, streamed.myEntries) << chunk;
        EXPECT_EQ(files, FilesIn(folder / "up")) << chunk;
    }
}
