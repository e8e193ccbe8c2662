/*
 * Exercises the request state that OXAProcessorBase holds, through a minimal subclass and a
 * fixture with a temporary installation folder and a console core. The tests feed in CGI
 * variables, request fields, query strings and bodies, then read them back through the accessors;
 * others cover upload rules, reading from standard input and the data folder paths. The fixture
 * makes its processor at the first request for it, so the region path has to be chosen before
 * that. A multipart body takes its own route: a static parser fills an argument list, which the
 * caller then hands to the processor.
 */
#include "OXAProcessorBase.h"

#include "OXATemporaryFolder.h"
#include "ConsoleOXACore.h"
#include "OXADomainPreferences.h"
#include "OXAPreferencesTestSupport.h"
#include "OXARegionPreferences.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The smallest processor: the request state and nothing to deliver.
class TestProcessor : public OXAProcessorBase
{
public:
    using OXAProcessorBase::OXAProcessorBase;

    // No test here renders or sends a page, so an empty stream and an accepted send are enough.
    OXAString GetProcessedStream() override { return OXAString(); }
    bool SendStreamToDestination(const OXAString&) override { return true; }
};

// A vector rather than a map, because argument lists keep their order and may repeat a name, as in
// "a=1&a=2".
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// Reads a list directly, without a processor. Names become plain text here, so comparisons respect
// letter case even though lookups by name ignore it.
Pairs Entries(const OXAProcessorBase::ArgumentList& list_i)
{
    Pairs pairs;
    for (OXAUInt32 i = 0; i < list_i.GetEntryCount(); ++i) {
        OXAStringID name;
        OXAString value;
        list_i.Get(i, name, value);
        pairs.emplace_back(Text(name.GetString()), Text(value));
    }
    return pairs;
}

// The query arguments, or the post arguments, through the accessors by position.
Pairs Arguments(const OXAProcessorBase& processor_i, bool post_i)
{
    Pairs pairs;
    const OXAUInt32 count = post_i ? processor_i.GetHTMLPostArgumentCount() : processor_i.GetURLPathArgumentCount();
    for (OXAUInt32 i = 0; i < count; ++i) {
        OXAString name, value;
        if (post_i)
            processor_i.GetHTMLPostArgument(i, name, value);
        else
            processor_i.GetURLPathArgument(i, name, value);
        pairs.emplace_back(Text(name), Text(value));
    }
    return pairs;
}

Pairs URLPathArguments(const OXAProcessorBase& processor_i)
{
    return Arguments(processor_i, false);
}

Pairs PostArguments(const OXAProcessorBase& processor_i)
{
    return Arguments(processor_i, true);
}

// A multipart body as curl sends it ("curl -F title='Summer trip' -F
// photo=@photo.jpg;type=image/jpeg -F notes=@notes.txt;type=text/plain -F
// 'Caption=Beach & sea'"), captured on a local socket.
std::string CurlBody()
{
    // The captured body is read from the source tree, so the test run must set this variable. The
    // exception makes a missing one a clear failure; building a std::string from null would be
    // undefined.
    const char* source = std::getenv("OXA_TEST_SOURCE_DIR");
    if (!source)
        throw std::runtime_error("OXA_TEST_SOURCE_DIR is not set");
    return ReadTestFile(std::string(source) + "/oxa-foundation/tests/core/pages/fixtures/multipart-upload.body");
}

// What curl was given as photo.jpg: every byte value, and a line that only
// looks like a delimiter.
std::string CurlPhoto()
{
    // 7 and 256 have no common factor, so the first 256 steps already give every byte value, among
    // them null, CR and LF; i = 37 gives 259 % 256 = 3. With the 20 bytes added below the photo
    // has 1520 bytes, which the size limit cases depend on.
    std::string photo;
    for (int i = 0; i < 1500; ++i)
        photo += static_cast<char>((i * 7) % 256);
    return photo + "\r\n--not-a-boundary\r\n";
}

// The content type that came with the body: its first line names the boundary.
std::string CurlContentType(const std::string& body_i)
{
    // Drops the two dashes before the boundary and stops at the line end: for "--xyz\r\n" the line
    // end is at 5, so 3 characters from position 2 give "xyz".
    return "multipart/form-data; boundary=" + body_i.substr(2, body_i.find("\r\n") - 2);
}

// Hands a text out in small reads.
struct Reader
{
    // The position never passes the end of this text, so the subtraction in Read cannot wrap
    // around.
    std::string myText;
    size_t myPosition = 0;
    int myReads = 0;

    // Callback for the piecewise parser. It is static, so the Reader arrives as the context
    // pointer. The count holds the room in the buffer on entry and the bytes delivered on return;
    // false means nothing is left.
    static bool Read(void* buffer_o, unsigned int& count_io, void* context_i)
    {
        Reader& reader = *static_cast<Reader*>(context_i);
        // Counted before the end check, so a call that delivers nothing counts too. A count of 0
        // therefore proves that the parser never called.
        ++reader.myReads;
        // The smallest of the room offered, 300 and what remains. A text of 1000 bytes read with
        // room for 512 arrives as 300, 300, 300 and 100, and the next call returns false. The
        // explicit size_t lets the list mix integer types.
        const size_t count = std::min<size_t>({count_io, 300, reader.myText.size() - reader.myPosition});
        // The count is left as it came in here, so a caller has to go by the return value.
        if (count == 0)
            return false;
        std::memcpy(buffer_o, reader.myText.data() + reader.myPosition, count);
        reader.myPosition += count;
        count_io = static_cast<unsigned int>(count);
        return true;
    }
};

// Each test gets its own installation folder, core and output streams, so preferences and files do
// not carry over from one test to the next.
class OXAProcessorBaseTest : public ::testing::Test
{
protected:
    OXAProcessorBaseTest()
        : myCore(OXAFileSpecification((myInstallation / "runtime").c_str()),
                 OXAFolderSpecification((myInstallation / "OXA-Files/oxa-logs").c_str()), myClient, myDisplay)
    {
        // Domain() looks the domain up by this name, so the entry has to exist before a test body
        // runs.
        myCore.myPreferences.AddDomain("Default Domain", "", "");
    }

    OXADomainPreferences& Domain() { return myCore.myPreferences.GetDomainPreferences("Default Domain"); }
    // Follows the current region path, so after a test changes that path this returns another
    // region's preferences.
    OXARegionPreferences& Region() { return Domain().GetRegionPathPreferences(myRegionPath); }

    // Makes the processor on the first call and returns the same one afterwards. It is built with
    // the region of that moment; a later change of the path does not reach it. Resetting the
    // pointer makes the next call start with fresh request state.
    TestProcessor& Processor()
    {
        if (!myProcessor)
            myProcessor = std::make_unique<TestProcessor>(
                myCore, myCore.myPreferences, Domain(), Region(), myCore.myModuleManager,
                myCore.myInstallationFolder, OXAFolderSpecification((myInstallation / "htdocs/").c_str()),
                OXAStringID("POST", kOXAIgnoreCase), OXARegionPreferences::kLanguageEnglish);
        return *myProcessor;
    }

    // The fixture does not create this folder, so a test can use its absence as proof that nothing
    // was made.
    std::string Data() const { return myInstallation / "OXA-Files/Data/"; }

    // The order of these members matters. The core is built from the folder and the two streams,
    // so they come first; destruction runs backwards, so the processor goes before the core it
    // refers to, and the folder goes last.
    OXATemporaryFolder myInstallation;
    std::ostringstream myClient;
    std::ostringstream myDisplay;
    ConsoleOXACore myCore;
    std::unique_ptr<TestProcessor> myProcessor;
    OXAString myRegionPath = "/";
};

} // namespace

TEST_F(OXAProcessorBaseTest, ConstructionKeepsTheRequestAndAClosedDatabaseManager)
{
    TestProcessor& processor = Processor();
    // The fixture passes "POST"; the identifiers ignore letter case, so "post" is equal.
    EXPECT_EQ(processor.GetRequestMethod(), OXAStringID("post", kOXAIgnoreCase));
    EXPECT_EQ(processor.GetLanguageCode(), OXARegionPreferences::kLanguageEnglish);
    EXPECT_EQ(Text(processor.GetWebServerRootFolderSpecification().GetPath()), myInstallation / "htdocs/");
    // Equal addresses: the processor refers to the live preferences and does not hold a copy.
    EXPECT_EQ(&processor.GetDomainPreferences(), &Domain());
    EXPECT_EQ(&processor.GetRegionPreferences(), &Region());
    EXPECT_EQ(processor.GetURLPathArgumentCount(), 0u);
    EXPECT_EQ(processor.GetHTMLPostArgumentCount(), 0u);

    // The manager exists from the start, tied to the core and its log file, but has no data source
    // and no connection yet.
    OXADatabaseManager& manager = processor.GetDatabaseManager();
    EXPECT_FALSE(manager.IsConnected());
    EXPECT_EQ(manager.GetContext(), &myCore);
    EXPECT_EQ(manager.GetLogFile(), &myCore.GetLogFile());
    EXPECT_EQ(Text(manager.GetODBCDataSource()), "");
}

TEST_F(OXAProcessorBaseTest, CGIVariablesAreACopyOfTheFrontEndsSet)
{
    OXACGIEnvironmentVariables variables;
    variables.Set(OXACGIEnvironmentVariables::kScriptName, "/index.oxa");
    variables.Set(OXACGIEnvironmentVariables::kRemoteAddress, "10.1.2.3");
    Processor().SetCGIEnvironmentVariables(variables);
    // Changing the caller's set afterwards must not show in the processor.
    variables.Set(OXACGIEnvironmentVariables::kScriptName, "/changed.oxa");

    EXPECT_EQ(Text(Processor().GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName)), "/index.oxa");
    Processor().SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteAddress, "10.9.9.9");
    EXPECT_EQ(Text(Processor().GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteAddress)), "10.9.9.9");
    EXPECT_EQ(Text(Processor().GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteUser)), "");
    // Never set by this test: a new set already holds this value, while other unset variables such
    // as the remote user read as empty.
    EXPECT_EQ(Text(Processor().GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kGatewayInterface)), "CGI/1.1");
}

// A shared set is read where it is; a single change goes to a copy and
// leaves the shared set as it was. A processor given no set reads a new one.
TEST_F(OXAProcessorBaseTest, ASharedCGISetIsReadInPlaceAndChangedOnlyInACopy)
{
    using Variables = OXACGIEnvironmentVariables;
    // No set has been given yet, so this reads the defaults of a new one.
    EXPECT_EQ(Text(Processor().GetCGIEnvironmentVariable(Variables::kGatewayInterface)), "CGI/1.1");
    EXPECT_EQ(Processor().GetCGIEnvironmentVariables().GetVariableCount(), Variables().GetVariableCount());

    Variables shared;
    shared.Set(Variables::kScriptName, "/index.oxa");
    Processor().ShareCGIEnvironmentVariables(shared);
    // Sharing keeps a reference, so the caller's set has to outlive its use by the processor.
    EXPECT_EQ(&Processor().GetCGIEnvironmentVariables(), &shared);
    EXPECT_EQ(Text(Processor().GetCGIEnvironmentVariable(Variables::kScriptName)), "/index.oxa");

    // The first single change makes the private copy. The address then differs, the script name
    // has come along, and the shared set still has no remote address.
    Processor().SetCGIEnvironmentVariable(Variables::kRemoteAddress, "10.9.9.9");
    EXPECT_NE(&Processor().GetCGIEnvironmentVariables(), &shared);
    EXPECT_EQ(Text(Processor().GetCGIEnvironmentVariable(Variables::kRemoteAddress)), "10.9.9.9");
    EXPECT_EQ(Text(Processor().GetCGIEnvironmentVariable(Variables::kScriptName)), "/index.oxa");
    EXPECT_EQ(Text(shared.Get(Variables::kRemoteAddress)), "");
    // A new processor still reads a new set: the change went to no set of theirs.
    EXPECT_EQ(Text(Variables().Get(Variables::kRemoteAddress)), "");
}

TEST_F(OXAProcessorBaseTest, RequestFieldsFromAllHTTPKeepTheLastOfARepeatedField)
{
    // Field names are matched without the "HTTP_" prefix, outer blanks or letter case, so the
    // first and sixth lines name the same field. The last line has no blanks at its colon and ends
    // in a bare LF, yet still counts.
    Processor().AddHTMLRequestFields("HTTP_HOST : first\r\n"
                                     "Accept-Language : fr, en\r\n"
                                     "X-Forwarded-For : 1.2.3.4\r\n"
                                     "no colon on this line\r\n"
                                     "Referer : http://a.example:8080/x: y\r\n"
                                     "  HOST : second  \r\n"
                                     "Cookie:a=1\n");
    TestProcessor& processor = Processor();
    EXPECT_EQ(Text(processor.GetHTMLRequestFieldValue(OXAProcessorBase::kVirtualHostField)), "second");
    EXPECT_EQ(Text(processor.GetHTMLRequestFieldValue(OXAProcessorBase::kAcceptLanguageField)), "fr, en");
    // Hyphens and underscores are equal in a field name too.
    EXPECT_EQ(Text(processor.GetHTMLRequestFieldValue("x_forwarded_for")), "1.2.3.4");
    // Every ": " of the text loses its blank, in values too; a colon without
    // one (a port) stays as it is.
    EXPECT_EQ(Text(processor.GetHTMLRequestFieldValue(OXAProcessorBase::kRefererField)),
              "http://a.example:8080/x:y");
    EXPECT_EQ(Text(processor.GetHTMLRequestFieldValue(OXAProcessorBase::kCookieField)), "a=1");
    EXPECT_EQ(Text(processor.GetHTMLRequestFieldValue(OXAProcessorBase::kUserAgentField)), "");
    // An unknown field code reads as empty text, just like a known field that was not sent.
    EXPECT_EQ(Text(processor.GetHTMLRequestFieldValue(OXA_FCC("Nope"))), "");
    // Seven lines, less the one without a colon and the repeated host, leave 5.
    EXPECT_EQ(processor.GetHTMLRequestFields().GetElementCount(), 5u);
}

TEST_F(OXAProcessorBaseTest, QueryArgumentsDecodeValuesButNotNames)
{
    TestProcessor& processor = Processor();
    // "b=" and "c" have no value and are skipped, as is the empty piece between the two
    // ampersands. "%41" stays undecoded because it is a name; in the value of q, "+" and "%20"
    // become blanks and "%3D" an equals sign. An empty name with a value is kept.
    processor.AddURLPathArguments("a=1&a=2&b=&c&%41=x&&q=a+b%20c%3D&=anonymous");
    EXPECT_EQ(URLPathArguments(processor),
              (Pairs{{"a", "1"}, {"a", "2"}, {"%41", "x"}, {"q", "a b c="}, {"", "anonymous"}}));

    OXAString value("untouched");
    // The number counts from 0 among arguments of the same name, in any letter case, so 1 is the
    // second "a".
    EXPECT_TRUE(processor.GetURLPathArgument("A", 1, value));
    EXPECT_EQ(Text(value), "2");
    EXPECT_TRUE(processor.GetURLPathArgument("a", value));
    EXPECT_EQ(Text(value), "1");
    value = "untouched";
    // There are only two, at 0 and 1. A failed lookup returns false and leaves the output as it
    // was, so a caller can put a default there first.
    EXPECT_FALSE(processor.GetURLPathArgument("a", 2, value));
    EXPECT_FALSE(processor.GetURLPathArgument("b", value));
    EXPECT_EQ(Text(value), "untouched");
    OXAString name("untouched");
    // Five arguments take positions 0 to 4, so 5 is the first one past the end.
    EXPECT_FALSE(processor.GetURLPathArgument(5, name, value));
    EXPECT_EQ(Text(name), "untouched");

    // A second query string appends.
    processor.AddURLPathArguments("b=3");
    EXPECT_EQ(processor.GetURLPathArgumentCount(), 6u);
}

TEST_F(OXAProcessorBaseTest, URLEncodedPostsDecodeNamesAndSkipEmptyValues)
{
    // Pairs are split before they are decoded: "a%3Db=c%26d" gives the name "a=b" and the value
    // "c&d", where decoding first would break both. Unlike in a query string, names are decoded,
    // so "%7A" becomes "z". Other content types give no arguments.
    const struct
    {
        const char* myContentType;
        const char* myBody;
        Pairs myArguments;
    } cases[] = {
        {"application/x-www-form-urlencoded", "a%3Db=c%26d", {{"a=b", "c&d"}}},
        {"  Application/X-WWW-Form-URLEncoded; charset=UTF-8", "x=1&y=&z&%7A=2+3&=v",
         {{"x", "1"}, {"z", "2 3"}, {"", "v"}}},
        {"text/plain", "a=1", {}},
        {"", "a=1", {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.myContentType);
        // A new processor for each case, so no content type or argument is left from the one
        // before.
        myProcessor.reset();
        // The content type has to be in place first, because it decides whether the body is
        // decoded.
        Processor().AddHTMLRequestFields(OXAString("Content-Type : ") + test.myContentType + "\r\n");
        Processor().AddHTMLPostArguments(test.myBody);
        EXPECT_EQ(PostArguments(Processor()), test.myArguments);
    }

    // The list from a multipart parse replaces what was there.
    OXAProcessorBase::ArgumentList list;
    list.Add(OXAStringID("Only", kOXAIgnoreCase), "one");
    Processor().SetHTMLPostArguments(list);
    EXPECT_EQ(PostArguments(Processor()), (Pairs{{"Only", "one"}}));
    // The processor took a copy; the caller's list is still intact.
    EXPECT_EQ(Entries(list), (Pairs{{"Only", "one"}}));
    OXAString value;
    EXPECT_TRUE(Processor().GetHTMLPostArgument("ONLY", value));
    EXPECT_EQ(Text(value), "one");
}

TEST_F(OXAProcessorBaseTest, MultipartPostFromCurlSavesTheUploadUnderTheRegionsFolder)
{
    Domain().AddRegion("/shop");
    // Set before the first calls to Region() and Processor() below, so that both work on the shop
    // region.
    myRegionPath = "/shop/";
    // A relative path, which lands below the region's own folder in the web root:
    // htdocs/shop/uploads/.
    Region().SetFileUploadPath("uploads");
    Region().SetFileUploadPatternList("\\.jpg$");
    Region().SetFileUploadIPList("a:127.0.0.*");
    Region().SetFileUploadMaxSize(2);

    const std::string body = CurlBody();
    // As the front end fills a page request.
    OXACGIEnvironmentVariables variables;
    // The multipart parser takes the content type from the CGI variables, while
    // AddHTMLPostArguments goes by the request field. A page request therefore needs it in both
    // places.
    variables.Set(OXACGIEnvironmentVariables::kContentType, Bytes(CurlContentType(body)));
    variables.Set(OXACGIEnvironmentVariables::kRemoteAddress, "127.0.0.1");
    TestProcessor& processor = Processor();
    processor.SetCGIEnvironmentVariables(variables);
    processor.AddHTMLRequestFields(Bytes("Content-Type : " + CurlContentType(body) + "\r\n"));
    processor.AddURLPathArguments("step=2");
    processor.AddHTMLPostArguments(Bytes(body));
    // A multipart body adds nothing here; its arguments arrive only through the parse and the
    // SetHTMLPostArguments call below.
    EXPECT_EQ(processor.GetHTMLPostArgumentCount(), 0u);

    const OXAString uploadFolder = processor.GetRegionUploadFolderPath();
    EXPECT_EQ(Text(uploadFolder), myInstallation / "htdocs/shop/uploads/");
    OXAProcessorBase::ArgumentList arguments;
    OXAProcessorBase::ParseMultipartHTMLPostArguments(Bytes(body), processor.GetCGIEnvironmentVariables(),
                                                      processor.GetRegionPreferences(), uploadFolder, arguments);
    processor.SetHTMLPostArguments(arguments);

    // The text file matches no pattern: neither saved nor entered.
    EXPECT_EQ(PostArguments(processor),
              (Pairs{{"title", "Summer trip"}, {"photo", "photo.jpg"}, {"Caption", "Beach & sea"}}));
    // Compares all 1520 bytes, including the line in the photo that only resembles a delimiter and
    // the line end just before the real one.
    EXPECT_EQ(ReadTestFile(myInstallation / "htdocs/shop/uploads/photo.jpg"), CurlPhoto());
    EXPECT_FALSE(fs::exists(myInstallation / "htdocs/shop/uploads/notes.txt"));
    EXPECT_EQ(URLPathArguments(processor), (Pairs{{"step", "2"}}));
}

TEST_F(OXAProcessorBaseTest, MultipartUploadRules)
{
    const std::string body = CurlBody();
    const Pairs fields{{"title", "Summer trip"}, {"Caption", "Beach & sea"}};
    const Pairs withPhoto{{"title", "Summer trip"}, {"photo", "photo.jpg"}, {"Caption", "Beach & sea"}};
    const Pairs withBoth{{"title", "Summer trip"},
                         {"photo", "photo.jpg"},
                         {"notes", "notes.txt"},
                         {"Caption", "Beach & sea"}};
    // A file is saved only if the address is allowed, a pattern matches its name and it is within
    // the limit; otherwise its argument is missing as well, while plain fields always come
    // through. A "d:" rule wins over a wider "a:" rule. A limit of 0 means none, and the 1520-byte
    // photo passes at 2 but not at 1.
    const struct
    {
        const char* myLabel;
        const char* myAddress;
        const char* myAddressRules;
        const char* myPatterns;
        OXAUInt32 myLimit;
        Pairs myArguments;
    } cases[] = {
        {"allowed", "192.168.1.20", "a:192.168.1.*", "\\.jpg$", 2, withPhoto},
        {"no limit", "192.168.1.20", "a:192.168.1.*", "\\.jpg$", 0, withPhoto},
        {"two patterns", "192.168.1.20", "a:192.168.1.*\nd:10.*.*.*", "\\.jpg$\n\\.txt$", 2, withBoth},
        {"photo over the limit", "192.168.1.20", "a:192.168.1.*", "\\.jpg$\n\\.txt$", 1,
         {{"title", "Summer trip"}, {"notes", "notes.txt"}, {"Caption", "Beach & sea"}}},
        {"denied address", "192.168.1.20", "a:192.168.*.*\nd:192.168.1.20", "\\.jpg$", 2, fields},
        {"address not listed", "10.0.0.1", "a:192.168.1.*", "\\.jpg$", 2, fields},
        {"no address list", "192.168.1.20", "", "\\.jpg$", 2, fields},
        {"no address", "", "a:*.*.*.*", "\\.jpg$", 2, fields},
        {"no pattern", "192.168.1.20", "a:192.168.1.*", "", 2, fields},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.myLabel);
        // A new folder for each case, so the file count below sees only this case's uploads.
        OXATemporaryFolder uploads;
        Region().SetFileUploadIPList(test.myAddressRules);
        Region().SetFileUploadPatternList(test.myPatterns);
        Region().SetFileUploadMaxSize(test.myLimit);
        OXACGIEnvironmentVariables variables;
        variables.Set(OXACGIEnvironmentVariables::kContentType, Bytes(CurlContentType(body)));
        variables.Set(OXACGIEnvironmentVariables::kRemoteAddress, test.myAddress);

        OXAProcessorBase::ArgumentList arguments;
        OXAProcessorBase::ParseMultipartHTMLPostArguments(Bytes(body), variables, Region(),
                                                          Bytes(uploads.Path() + "/"), arguments);
        EXPECT_EQ(Entries(arguments), test.myArguments);
        for (const auto& entry : test.myArguments) {
            // The argument's value for an upload is the name of the saved file.
            if (entry.first == "photo" || entry.first == "notes") {
                EXPECT_TRUE(fs::is_regular_file(uploads / entry.second)) << entry.second;
            }
        }
        size_t files = 0;
        for (const auto& item : fs::directory_iterator(uploads.Path()))
            files += item.is_regular_file() ? 1 : 0;
        // Every case yields the two plain fields, so the other arguments are uploads: 3 - 2 = 1
        // file with the photo alone, 4 - 2 = 2 with the notes too. This also catches a refused
        // file left behind.
        EXPECT_EQ(files, test.myArguments.size() - 2);
    }
}

TEST_F(OXAProcessorBaseTest, MultipartBoundaryFromTheContentType)
{
    // The blank text after the closing delimiter must not turn into another argument.
    const std::string body = "--xyz\r\n"
                             "Content-Disposition: form-data; name=\"a\"\r\n"
                             "\r\n"
                             "1\r\n"
                             "--xyz--\r\n\r\n  \t";
    // The boundary may be quoted, and its attribute name may have any letter case and blanks
    // around the equals sign. "boundary xyz" has no equals sign and does not count; "boundaryxyz"
    // is passed over and the later attribute used. Any type other than form-data adds nothing.
    const struct
    {
        const char* myContentType;
        Pairs myArguments;
    } cases[] = {
        {"multipart/form-data; boundary=\"xyz\"", {{"kept", "k"}, {"a", "1"}}},
        {"  Multipart/Form-Data ;charset=UTF-8; BOUNDARY = xyz ", {{"kept", "k"}, {"a", "1"}}},
        {"multipart/form-data; boundary xyz", {{"kept", "k"}}},
        {"multipart/form-data; boundaryxyz; boundary=xyz", {{"kept", "k"}, {"a", "1"}}},
        {"multipart/form-data", {{"kept", "k"}}},
        {"multipart/mixed; boundary=xyz", {{"kept", "k"}}},
        {"application/x-www-form-urlencoded; boundary=xyz", {{"kept", "k"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.myContentType);
        OXACGIEnvironmentVariables variables;
        variables.Set(OXACGIEnvironmentVariables::kContentType, test.myContentType);
        OXAProcessorBase::ArgumentList arguments;
        // Present before the parse, to show that the parser appends to the list it is given and
        // leaves it alone when there is nothing to parse.
        arguments.Add(OXAStringID("kept", kOXAIgnoreCase), "k");
        OXAProcessorBase::ParseMultipartHTMLPostArguments(Bytes(body), variables, Region(),
                                                          Bytes(myInstallation / "uploads/"), arguments);
        EXPECT_EQ(Entries(arguments), test.myArguments);
    }
}

TEST_F(OXAProcessorBaseTest, MultipartBodyReadPieceByPiece)
{
    Region().SetFileUploadPatternList("\\.jpg$");
    Region().SetFileUploadIPList("a:127.0.0.1");
    const std::string body = CurlBody();
    OXACGIEnvironmentVariables variables;
    variables.Set(OXACGIEnvironmentVariables::kContentType, Bytes(CurlContentType(body)));
    variables.Set(OXACGIEnvironmentVariables::kRemoteAddress, "127.0.0.1");
    variables.Set(OXACGIEnvironmentVariables::kContentLength, Bytes(std::to_string(body.size())));

    // The photo alone is 1520 bytes, so at no more than 300 bytes a call the body needs at least
    // six reads. Delimiters and file data have to survive being cut between them.
    Reader reader{body};
    OXAString pending;
    OXAProcessorBase::ArgumentList arguments;
    OXAProcessorBase::ParseMultipartHTMLPostArguments(Reader::Read, &reader, pending, variables, Region(),
                                                      Bytes(myInstallation / "uploads/"), arguments);
    EXPECT_EQ(Entries(arguments),
              (Pairs{{"title", "Summer trip"}, {"photo", "photo.jpg"}, {"Caption", "Beach & sea"}}));
    EXPECT_EQ(ReadTestFile(myInstallation / "uploads/photo.jpg"), CurlPhoto());
    EXPECT_GT(reader.myReads, 1);

    // A length of 0 reads nothing at all.
    variables.Set(OXACGIEnvironmentVariables::kContentLength, "0");
    // A new reader, so its call count starts at 0 again.
    Reader unread{body};
    OXAProcessorBase::ArgumentList none;
    OXAProcessorBase::ParseMultipartHTMLPostArguments(Reader::Read, &unread, pending, variables, Region(),
                                                      Bytes(myInstallation / "other/"), none);
    EXPECT_EQ(unread.myReads, 0);
    EXPECT_EQ(none.GetEntryCount(), 0u);
}

TEST_F(OXAProcessorBaseTest, BodyFromStandardInputAsACGIProgramReadsIt)
{
    const std::string body(1300, 'x');
    // The number read is the smaller of the stated length and what the input holds: 1200 of 1300,
    // then 1300 when 5000 was stated. A null length means the variable is not set. A multipart
    // body is left in the input, so that it can be read piece by piece.
    const struct
    {
        const char* myContentType;
        const char* myLength;
        size_t myRead;
    } cases[] = {
        {"application/x-www-form-urlencoded", "1200", 1200},
        {" APPLICATION/X-WWW-FORM-URLENCODED", "5000", 1300}, // input ends first
        {"application/x-www-form-urlencoded", nullptr, 0},
        {"application/x-www-form-urlencoded", "0", 0},
        {"multipart/form-data; boundary=x", "1200", 0},
    };
    // Standard input belongs to the whole test process, so it is kept here and put back after the
    // loop.
    const int savedInput = dup(STDIN_FILENO);
    ASSERT_GE(savedInput, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.myContentType);
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        // The 1300 bytes fit into the pipe's buffer on the usual platforms, so this write returns
        // although nothing is reading yet.
        ASSERT_EQ(write(pipeEnds[1], body.data(), body.size()), static_cast<ssize_t>(body.size()));
        // With the write end closed, the input ends after the 1300 bytes. Left open, the case that
        // states 5000 would wait for more without end.
        close(pipeEnds[1]);
        dup2(pipeEnds[0], STDIN_FILENO);
        // Standard input now refers to the pipe itself, so this second descriptor would only leak,
        // one for each case.
        close(pipeEnds[0]);
        // The length is read from the process environment here, not from the processor's CGI
        // variables.
        if (test.myLength)
            setenv("CONTENT_LENGTH", test.myLength, 1);
        else
            unsetenv("CONTENT_LENGTH");

        myProcessor.reset();
        Processor().AddHTMLRequestFields(OXAString("Content-Type : ") + test.myContentType);
        // Text already in the string shows that the body is appended to it.
        OXAString read("a=");
        EXPECT_EQ(Processor().read_content_stdin(read), test.myRead);
        EXPECT_EQ(Text(read), "a=" + body.substr(0, test.myRead));
    }
    // Later tests in the same process get the real standard input and no leftover length.
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    unsetenv("CONTENT_LENGTH");
}

TEST_F(OXAProcessorBaseTest, DataFolderPathsFollowTheNamesAndTheirIdentifiers)
{
    // The identifier is computed with the same class the names use, so the expected paths hold no
    // fixed numbers.
    const auto id = [](const char* name_i) {
        return std::to_string(OXAStringID(name_i, kOXAIgnoreCase).GetID());
    };
    // The folder name is the domain's name without blanks, followed by its identifier in decimal.
    const std::string domain = Data() + "DefaultDomain" + id("Default Domain") + "/";
    // The slash of a region path becomes an underscore, so the root region "/" gives "_" and its
    // identifier, inside the domain's folder.
    const std::string region = domain + "_" + id("/") + "/";
    // Domain and region give the outer levels, the other types a folder inside the region. "..x"
    // is an ordinary name: only "." and ".." as a whole are refused.
    const struct
    {
        OXAProcessorBase::DataFolderType myType;
        const char* myCustomName;
        std::string myPath;
    } cases[] = {
        {OXAProcessorBase::kDomainDataFolder, "", domain},
        {OXAProcessorBase::kRegionDataFolder, "", region},
        {OXAProcessorBase::kDatabaseDataFolder, "", region + "DB/"},
        {OXAProcessorBase::kFMDataFolder, "", region + "FM/"},
        {OXAProcessorBase::kCustomDataFolder, "Images", region + "Images/"},
        {OXAProcessorBase::kCustomDataFolder, "..x", region + "..x/"},
    };
    // Asking for a path also creates its folders, which is why each one must exist afterwards.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.myPath);
        const OXAString path =
            Processor().GetDataFolderPath("Default Domain", "/", test.myType, test.myCustomName);
        EXPECT_EQ(Text(path), test.myPath);
        EXPECT_TRUE(fs::is_directory(test.myPath));
    }

    // The identifier ignores letter case; the name keeps it.
    EXPECT_EQ(Text(Processor().GetDataFolderPath("default domain", "/", OXAProcessorBase::kDomainDataFolder, "")),
              Data() + "defaultdomain" + id("Default Domain") + "/");
    // Spaces dropped, then cut to 20 bytes; the identifier is that of the
    // whole name as given.
    EXPECT_EQ(Text(Processor().GetDataFolderPath("A Very Long Domain Name.example", "/Shop Front/Cart Items",
                                                 OXAProcessorBase::kRegionDataFolder, "")),
              Data() + "AVeryLongDomainName." + id("A Very Long Domain Name.example") + "/" +
                  "_ShopFront_CartItems" + id("/Shop Front/Cart Items") + "/");

    // The forms that take the preferences.
    EXPECT_EQ(Text(Processor().GetDataFolderPath(Domain(), Region(), OXAProcessorBase::kDatabaseDataFolder)),
              region + "DB/");
    EXPECT_EQ(Text(Processor().GetDataFolderPath(Domain(), Region(), OXAString("Mail"))), region + "Mail/");
}

TEST_F(OXAProcessorBaseTest, DataFolderNamesThatWouldLeaveTheRegionAreRefused)
{
    // The last name is built with its length, as the text would otherwise end at the null byte.
    // Names that are empty, contain a slash or a null, or are one or two dots are refused.
    for (const OXAString& name : {OXAString(""), OXAString("."), OXAString(".."), OXAString("../../etc"),
                                  OXAString("a/b"), OXAString("/"), OXAString("a\0b", 3)}) {
        SCOPED_TRACE(Text(name));
        EXPECT_FALSE(OXAProcessorBase::IsDataFolderName(name));
        EXPECT_THROW(Processor().GetDataFolderPath(Domain(), Region(), name), OXAFolderSpecification::ItemNotFound);
    }
    EXPECT_TRUE(OXAProcessorBase::IsDataFolderName("DB"));
    // Refused before anything was made.
    EXPECT_FALSE(fs::exists(Data()));

    // Slashes in a domain name cannot climb out of the data folder either.
    const OXAString path =
        Processor().GetDataFolderPath("../../x", "/", OXAProcessorBase::kDomainDataFolder, "");
    // Each slash turns into an underscore, so "../../x" becomes the single folder name ".._.._x"
    // followed by its identifier.
    EXPECT_EQ(Text(path), Data() + ".._.._x" + std::to_string(OXAStringID("../../x", kOXAIgnoreCase).GetID()) + "/");
}

TEST_F(OXAProcessorBaseTest, AFileWhereADataFolderShouldBeIsReported)
{
    // No slash at the end, since this path is used for a file.
    const std::string domain =
        Data() + "DefaultDomain" + std::to_string(OXAStringID("Default Domain", kOXAIgnoreCase).GetID());
    fs::create_directories(Data());
    WriteTestFile(domain, "not a folder");
    // The database folder lies two levels further down, so the exception shows that the folders
    // above it are checked as well.
    EXPECT_THROW(Processor().GetDataFolderPath(Domain(), Region(), OXAProcessorBase::kDatabaseDataFolder),
                 OXAFileSystemItem::IsNotAFolder);
}

TEST_F(OXAProcessorBaseTest, AdministratorLoginAndDisplayMessages)
{
    myCore.myPreferences.SetAdminUsername("root");
    myCore.myPreferences.SetAdminPassword("s3cret word");
    OXAString user, password;
    // Both values come back through the two output strings.
    Processor().GetServerAdminUserPass(user, password);
    EXPECT_EQ(Text(user), "root");
    EXPECT_EQ(Text(password), "s3cret word");

    Processor().DisplayWebServerMessage("hello");
    // The message goes to the display stream given to the core, with a line end added.
    EXPECT_EQ(myDisplay.str(), "hello\n");
}
