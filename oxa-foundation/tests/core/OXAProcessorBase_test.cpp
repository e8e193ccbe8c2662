/*
 * Checks how a request processor takes in the parts of a web request: CGI variables, header
 * fields, query arguments and posted arguments. A fixture builds a core with one domain in a
 * temporary folder and makes the processor on first use, so a test can drop it and start again.
 * Each test feeds raw text in and reads the parsed pairs back through small helpers, in list
 * order. Header fields have to be added before a posted body, since the content type among them
 * decides whether the body is parsed.
 */
#include "OXAProcessorBase.h"

#include "../OXATemporaryFolder.h"
#include "ConsoleOXACore.h"
#include "OXADomainPreferences.h"
#include "OXAPreferencesTestSupport.h"
#include "OXARegionPreferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

    OXAString GetProcessedStream() override { return OXAString(); }
    bool SendStreamToDestination(const OXAString&) override { return true; }
};

typedef std::vector<std::pair<std::string, std::string>> Pairs;

// Reads the list by position, so repeated names and their order survive in the result. The two
// helpers below do the same through the processor's own accessors.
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

Pairs URLPathArguments(const OXAProcessorBase& processor_i)
{
    Pairs pairs;
    for (OXAUInt32 i = 0; i < processor_i.GetURLPathArgumentCount(); ++i) {
        OXAString name, value;
        processor_i.GetURLPathArgument(i, name, value);
        pairs.emplace_back(Text(name), Text(value));
    }
    return pairs;
}

Pairs PostArguments(const OXAProcessorBase& processor_i)
{
    Pairs pairs;
    for (OXAUInt32 i = 0; i < processor_i.GetHTMLPostArgumentCount(); ++i) {
        OXAString name, value;
        processor_i.GetHTMLPostArgument(i, name, value);
        pairs.emplace_back(Text(name), Text(value));
    }
    return pairs;
}

class OXAProcessorBaseTest : public ::testing::Test
{
protected:
    OXAProcessorBaseTest()
        : myCore(OXAFileSpecification((myInstallation / "runtime").c_str()),
                 OXAFolderSpecification((myInstallation / "OXA-Files/oxa-logs").c_str()), myClient, myDisplay)
    {
        // Added before a test can ask for the processor, whose construction looks this domain up
        // by name.
        myCore.myPreferences.AddDomain("Default Domain", "", "");
    }

    OXADomainPreferences& Domain() { return myCore.myPreferences.GetDomainPreferences("Default Domain"); }
    OXARegionPreferences& Region() { return Domain().GetRegionPathPreferences("/"); }

    // Creates the processor on the first call and returns the same one afterwards. After
    // myProcessor.reset() the next call builds a new one, and references to the old one are
    // dangling.
    TestProcessor& Processor()
    {
        if (!myProcessor)
            myProcessor = std::make_unique<TestProcessor>(
                myCore, myCore.myPreferences, Domain(), Region(), myCore.myModuleManager,
                myCore.myInstallationFolder, OXAFolderSpecification((myInstallation / "htdocs/").c_str()),
                OXAStringID("POST", kOXAIgnoreCase), OXARegionPreferences::kLanguageEnglish);
        return *myProcessor;
    }

    std::string Data() const { return myInstallation / "OXA-Files/Data/"; }

    // The order of these members matters. The folder and both streams must exist before the core,
    // which is built from them, and the processor comes last so that it is destroyed before the
    // core it refers to.
    OXATemporaryFolder myInstallation;
    std::ostringstream myClient;
    std::ostringstream myDisplay;
    ConsoleOXACore myCore;
    std::unique_ptr<TestProcessor> myProcessor;
};

} // namespace

TEST_F(OXAProcessorBaseTest, ConstructionKeepsTheRequestAndAClosedDatabaseManager)
{
    TestProcessor& processor = Processor();
    // Built with "POST" and compared with "post": the identifier ignores case.
    EXPECT_EQ(processor.GetRequestMethod(), OXAStringID("post", kOXAIgnoreCase));
    EXPECT_EQ(processor.GetLanguageCode(), OXARegionPreferences::kLanguageEnglish);
    EXPECT_EQ(Text(processor.GetWebServerRootFolderSpecification().GetPath()), myInstallation / "htdocs/");
    EXPECT_EQ(&processor.GetDomainPreferences(), &Domain());
    EXPECT_EQ(&processor.GetRegionPreferences(), &Region());
    EXPECT_EQ(processor.GetURLPathArgumentCount(), 0u);
    EXPECT_EQ(processor.GetHTMLPostArgumentCount(), 0u);

    // The manager is there from the start and knows the core and its log file, but has no data
    // source and no connection yet.
    OXADatabaseManager& manager = processor.GetDatabaseManager();
    EXPECT_FALSE(manager.IsConnected());
    EXPECT_EQ(manager.GetOXACore(), &myCore);
    EXPECT_EQ(manager.GetLogFile(), &myCore.GetLogFile());
    EXPECT_EQ(Text(manager.GetODBCDataSource()), "");
}

TEST_F(OXAProcessorBaseTest, CGIVariablesAreACopyOfTheFrontEndsSet)
{
    OXACGIEnvironmentVariables variables;
    variables.Set(OXACGIEnvironmentVariables::kScriptName, "/index.oxa");
    variables.Set(OXACGIEnvironmentVariables::kRemoteAddress, "10.1.2.3");
    Processor().SetCGIEnvironmentVariables(variables);
    // Changes the caller's set after the hand-over; the processor must still answer "/index.oxa".
    variables.Set(OXACGIEnvironmentVariables::kScriptName, "/changed.oxa");

    EXPECT_EQ(Text(Processor().GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName)), "/index.oxa");
    // Setting a single variable replaces the value copied from the set above, here 10.1.2.3.
    Processor().SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteAddress, "10.9.9.9");
    EXPECT_EQ(Text(Processor().GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteAddress)), "10.9.9.9");
    EXPECT_EQ(Text(Processor().GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteUser)), "");
    // The test never sets this one. It has a default value, while the unset remote user reads as
    // empty.
    EXPECT_EQ(Text(Processor().GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kGatewayInterface)), "CGI/1.1");
}

TEST_F(OXAProcessorBaseTest, RequestFieldsFromAllHTTPKeepTheLastOfARepeatedField)
{
    // HTTP_HOST and HOST name the same field, because the prefix is dropped and blanks around the
    // name are trimmed, so the later "second" wins. The last line ends in a bare line feed and has
    // no blanks around its colon, and is still read.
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
    // Dashes and underscores count as the same, and so do capitals and small letters.
    EXPECT_EQ(Text(processor.GetHTMLRequestFieldValue("x_forwarded_for")), "1.2.3.4");
    // Every ": " of the text loses its blank, in values too; a colon without
    // one (a port) stays as it is.
    EXPECT_EQ(Text(processor.GetHTMLRequestFieldValue(OXAProcessorBase::kRefererField)),
              "http://a.example:8080/x:y");
    EXPECT_EQ(Text(processor.GetHTMLRequestFieldValue(OXAProcessorBase::kCookieField)), "a=1");
    EXPECT_EQ(Text(processor.GetHTMLRequestFieldValue(OXAProcessorBase::kUserAgentField)), "");
    EXPECT_EQ(Text(processor.GetHTMLRequestFieldValue(OXA_FCC("Nope"))), "");
    // Seven lines give five fields: the line without a colon is skipped and the two host lines
    // become one.
    EXPECT_EQ(processor.GetHTMLRequestFields().GetElementCount(), 5u);
}

TEST_F(OXAProcessorBaseTest, QueryArgumentsDecodeValuesButNotNames)
{
    TestProcessor& processor = Processor();
    // Arguments with an empty value, "b=" and "c", are dropped, as is the gap in "&&", but an
    // empty name with a value is kept. The name "%41" stays encoded, while "a+b%20c%3D" becomes "a
    // b c=".
    processor.AddURLPathArguments("a=1&a=2&b=&c&%41=x&&q=a+b%20c%3D&=anonymous");
    EXPECT_EQ(URLPathArguments(processor),
              (Pairs{{"a", "1"}, {"a", "2"}, {"%41", "x"}, {"q", "a b c="}, {"", "anonymous"}}));

    OXAString value("untouched");
    // Names are matched without regard to case, and occurrence 1 is the second "a". Without an
    // occurrence the first one is returned.
    EXPECT_TRUE(processor.GetURLPathArgument("A", 1, value));
    EXPECT_EQ(Text(value), "2");
    EXPECT_TRUE(processor.GetURLPathArgument("a", value));
    EXPECT_EQ(Text(value), "1");
    value = "untouched";
    EXPECT_FALSE(processor.GetURLPathArgument("a", 2, value));
    // "b" had no value in the query, so it was never stored and looks the same as an absent name.
    EXPECT_FALSE(processor.GetURLPathArgument("b", value));
    EXPECT_EQ(Text(value), "untouched");
    OXAString name("untouched");
    // Five pairs fill positions 0 to 4, so 5 is refused and both outputs keep their text.
    EXPECT_FALSE(processor.GetURLPathArgument(5, name, value));
    EXPECT_EQ(Text(name), "untouched");

    // A second query string appends.
    processor.AddURLPathArguments("b=3");
    EXPECT_EQ(processor.GetURLPathArgumentCount(), 6u);
}

TEST_F(OXAProcessorBaseTest, URLEncodedPostsDecodeNamesAndSkipEmptyValues)
{
    // Names are decoded here, unlike in a query string. The body is split before decoding, so
    // "a%3Db=c%26d" is one pair, "a=b" with "c&d". The second row shows that case, leading blanks
    // and a charset parameter do not matter to the content type; "y=" is dropped and "%7A" becomes
    // "z". Any other type, or an empty one, gives no arguments.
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
        // Starts each row with a new processor, so that no content type or argument of the row
        // before is left.
        myProcessor.reset();
        Processor().AddHTMLRequestFields(OXAString("Content-Type : ") + test.myContentType + "\r\n");
        Processor().AddHTMLPostArguments(test.myBody);
        EXPECT_EQ(PostArguments(Processor()), test.myArguments);
    }

    // The list from a multipart parse replaces what was there.
    OXAProcessorBase::ArgumentList list;
    list.Add(OXAStringID("Only", kOXAIgnoreCase), "one");
    Processor().SetHTMLPostArguments(list);
    EXPECT_EQ(PostArguments(Processor()), (Pairs{{"Only", "one"}}));
    // Handing the list over leaves the caller's own list complete.
    EXPECT_EQ(Entries(list), (Pairs{{"Only", "one"}}));
    OXAString value;
    EXPECT_TRUE(Processor().GetHTMLPostArgument("ONLY", value));
    EXPECT_EQ(Text(value), "one");
}
