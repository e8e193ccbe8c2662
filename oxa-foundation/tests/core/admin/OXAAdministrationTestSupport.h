// Test helpers of the administration pages: a console core in a temporary
// installation whose preference writes can be made to fail, and
// administration requests handed to the processor the way the front end
// hands them over.
#ifndef OXAADMINISTRATIONTESTSUPPORT_H
#define OXAADMINISTRATIONTESTSUPPORT_H

#include "ConsoleOXACore.h"
#include "OXAAdministrationProcessor.h"
#include "OXADomainPreferences.h"

#include "OXATemporaryFolder.h"
#include "OXAPreferencesTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace oxatest {

// A fixed time makes log lines and log file names predictable: January 5, 2000 was a Wednesday,
// and year and month give "OXA.2000.01.M.log". LogLine() and MainLog() spell out the same date, so
// they have to change together with it.
inline OXATimestamp AdministrationTestClock()
{
    return OXATimestamp(2000, 1, 5, 13, 5, 9);
}

// A URL-encoded form body of the fields in order.
inline std::string FormBody(std::initializer_list<std::pair<std::string, std::string>> fields_i)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string body;
    for (const auto& field : fields_i) {
        // After the first field the body holds at least its "=", so this test puts "&" between
        // fields even if the first name and value are both empty.
        if (!body.empty())
            body += '&';
        for (const std::string* text : {&field.first, &field.second}) {
            // Bytes are taken as unsigned because std::isalnum is undefined for negative values
            // and the shift below must give an index from 0 to 15.
            for (const unsigned char byte : *text) {
                // Everything else is written as "%" and two hex digits, byte by byte: "a b"
                // becomes "a%20b", and a two-byte UTF-8 character becomes two such groups.
                if (std::isalnum(byte) || byte == '-' || byte == '_' || byte == '.')
                    body += static_cast<char>(byte);
                else
                    body += std::string("%") + kHex[byte >> 4] + kHex[byte & 15];
            }
            // The loop runs over name and value alike; comparing addresses tells it that the name
            // has just been written and "=" is due.
            if (text == &field.first)
                body += '=';
        }
    }
    return body;
}

// A console core with one added switch. Everything but the writing of preference files behaves as
// in the base class.
class AdministrationTestCore : public ConsoleOXACore
{
public:
    AdministrationTestCore(const std::string& root_i, const std::string& logs_i, std::ostream& client_io,
                           std::ostream& display_io)
        : ConsoleOXACore(OXAFileSpecification(root_i.c_str()), OXAFolderSpecification(logs_i.c_str()), client_io,
                         display_io)
    {
    }

    // May be switched at any time during a test; it is read anew at each write.
    bool myFailWrites = false;

protected:
    bool WritePreferencesFile(const OXAFileSpecification& file_i) override
    {
        // With the switch on, the base class is not called at all, so no file is created or
        // changed and the caller just sees a failed write.
        return !myFailWrites && ConsoleOXACore::WritePreferencesFile(file_i);
    }
};

// One administration request.
struct AdministrationRequest
{
    // Picks the side: the default script name and the processor's last constructor argument both
    // follow from it.
    bool server = true;
    std::string query;          // the query string, e.g. "page=IYHJ78"
    // An empty body makes the request a GET, any other a POST.
    std::string body;           // a URL-encoded form post
    std::string host = "www.example.com";
    std::string scriptName;     // "/serveradmin.oxa" or "/domainadmin.oxa" when empty
    std::string remoteAddress = "192.0.2.7";
    std::string origin;         // the Origin field, when not empty
    std::string referer;        // the Referer field, when not empty
};

class AdministrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is set before the core is made, so that lines the core logs from its start
        // carry the fixed time as well.
        OXALogFile::SetClockProc(AdministrationTestClock);
        myCore = std::make_unique<AdministrationTestCore>(myInstallation / "runtime", Logs(), myClient, myDisplay);
    }
    void TearDown() override
    {
        // The core goes first, while the fixed clock is still in place; only then is the log's own
        // clock restored. The clock is shared by the whole process and would otherwise reach into
        // later tests.
        myCore.reset();
        OXALogFile::SetClockProc(nullptr);
    }

    std::string Files() const { return myInstallation / "OXA-Files"; }
    std::string Logs() const { return Files() + "/oxa-logs"; }
    std::string Primary() const { return Files() + "/OXA-Preferences"; }
    std::string MainLog() const { return ReadTestFile(Logs() + "/OXA.2000.01.M.log"); }
    static std::string LogLine(const std::string& kind_i, const std::string& message_i)
    {
        // The complete form of a log line: date, time, kind and message separated by tabs and
        // closed by \r\n. Tests compare against it exactly.
        return "Wednesday, January 5, 2000\t13:05:09\t" + kind_i + ":\t" + message_i + "\r\n";
    }
    static std::string AdminLine(const std::string& message_i)
    {
        // The address must equal the default remoteAddress of AdministrationRequest. A test that
        // sends another one cannot use this helper.
        return LogLine("ADMIN", message_i + "  (Client IP: 192.0.2.7)");
    }

    AdministrationTestCore& Core() { return *myCore; }
    // A reference into the core, valid until TearDown() destroys it.
    OXAPreferences& Preferences() { return myCore->myPreferences; }

    // A domain with the global login that answers the one host.
    void AddDomain(const char* name_i, const char* host_i)
    {
        // A failed assertion leaves this helper only, not the test that called it.
        ASSERT_TRUE(Preferences().AddDomain(name_i, "", ""));
        Preferences().GetDomainPreferences(name_i).SetValidDomainsList(host_i);
        // The host list was set after the domain was added, so the map from hosts to domains is
        // brought up to date before a request looks up its domain by host.
        Preferences().ResynchDomainMap();
    }

    // A processor of the server side with no request data, for its helpers.
    std::unique_ptr<OXAAdministrationProcessor> NewProcessor()
    {
        // An empty host name is enough here, because the helpers tested through this processor do
        // not depend on a particular domain.
        OXADomainPreferences& domain = Preferences().FindMatchingDomain("");
        return std::make_unique<OXAAdministrationProcessor>(
            Core(), Preferences(), domain, domain.GetRegionPathPreferences("/"), Core().myModuleManager,
            Core().myInstallationFolder, Core().myInstallationFolder, OXAStringID("GET", kOXAIgnoreCase),
            Core().myDefaultLanguageCode, true);
    }

    // Calls use_i with a processor that holds the request as the front end
    // hands it over, and answers what use_i answers.
    template <class Use>
    auto WithProcessor(const AdministrationRequest& request_i, Use use_i)
    {
        // An explicit script name wins; otherwise the side decides. The same name later selects
        // the regional preferences and appears in the links of the page.
        const std::string scriptName = !request_i.scriptName.empty() ? request_i.scriptName
                                       : request_i.server            ? "/serveradmin.oxa"
                                                                     : "/domainadmin.oxa";
        OXACGIEnvironmentVariables variables;
        variables.Set(OXACGIEnvironmentVariables::kScriptName, scriptName.c_str());
        variables.Set(OXACGIEnvironmentVariables::kRemoteAddress, request_i.remoteAddress.c_str());
        variables.Set(OXACGIEnvironmentVariables::kHost, request_i.host.c_str());
        variables.Set(OXACGIEnvironmentVariables::kQueryString, request_i.query.c_str());
        // Header fields are handed over as "HTTP_NAME:value" lines, each ended by \n. The content
        // type marks a posted body as URL-encoded; it is sent with a GET too.
        std::string allHTTP = "HTTP_HOST:" + request_i.host + "\nHTTP_CONTENT_TYPE:application/x-www-form-urlencoded\n";
        // An empty string leaves the line out altogether, so a test can tell a missing field from
        // one with a value such as "null".
        if (!request_i.origin.empty())
            allHTTP += "HTTP_ORIGIN:" + request_i.origin + "\n";
        if (!request_i.referer.empty())
            allHTTP += "HTTP_REFERER:" + request_i.referer + "\n";
        variables.Set(OXACGIEnvironmentVariables::kAllHTTP, allHTTP.c_str());

        // Domain and region are found before the processor exists, the domain by host and the
        // region by script name, because the constructor takes both.
        OXADomainPreferences& domain = Preferences().FindMatchingDomain(request_i.host.c_str());
        OXAAdministrationProcessor processor(
            Core(), Preferences(), domain, domain.GetRegionalPreferencesForScriptName(scriptName.c_str()),
            Core().myModuleManager, Core().myInstallationFolder,
            OXAFolderSpecification(myInstallation.Path().c_str()),
            OXAStringID(request_i.body.empty() ? "GET" : "POST", kOXAIgnoreCase), Core().myDefaultLanguageCode,
            request_i.server);
        // The request is handed over in steps: variables, header fields, query arguments, then the
        // body. The processor must hold them all before use_i asks it for a page.
        processor.SetCGIEnvironmentVariables(variables);
        processor.AddHTMLRequestFields(variables.Get(OXACGIEnvironmentVariables::kAllHTTP));
        processor.AddURLPathArguments(variables.Get(OXACGIEnvironmentVariables::kQueryString));
        processor.AddHTMLPostArguments(Bytes(request_i.body));
        // The processor lives only inside this function. use_i must answer a value that does not
        // point into it, as Page() does by copying the text.
        return use_i(processor);
    }

    // The whole page the processor returns for the request.
    std::string Page(const AdministrationRequest& request_i)
    {
        return WithProcessor(request_i, [](OXAAdministrationProcessor& processor_i) {
            // Checked with each page that is fetched, so every test that uses Page() or Content()
            // also confirms that the request asks for a login.
            EXPECT_TRUE(processor_i.NeedToAuthenticateUser());
            return Text(processor_i.GetProcessedStream());
        });
    }

    // Only the content cell of that page.
    std::string Content(const AdministrationRequest& request_i)
    {
        const std::string page = Page(request_i);
        const std::string opening = "\r\n<tr><td align=\"center\" valign=\"top\">";
        const std::string closing = "</td></tr>\r\n<tr><td align=\"center\">";
        const size_t start = page.find(opening);
        // The content may hold tables and rows of its own, so the end is searched from the back:
        // the last match is the row of text links below the cell.
        const size_t end = page.rfind(closing);
        // Without this check a missing or misplaced mark would make the length below wrap around
        // to a huge number. An empty cell, as on the home page, has end exactly at start plus the
        // opening's size and gives an empty string.
        if (start == std::string::npos || end == std::string::npos || end < start + opening.size()) {
            ADD_FAILURE() << "no content cell in " << page;
            return std::string();
        }
        return page.substr(start + opening.size(), end - start - opening.size());
    }

    static AdministrationRequest Server(const std::string& query_i, const std::string& body_i = std::string())
    {
        AdministrationRequest request;
        request.query = query_i;
        request.body = body_i;
        return request;
    }
    static AdministrationRequest Domain(const std::string& query_i, const std::string& body_i = std::string(),
                                        const std::string& host_i = "www.example.com")
    {
        AdministrationRequest request = Server(query_i, body_i);
        request.server = false;
        request.host = host_i;
        return request;
    }

    // The error group of a side.
    static std::string ErrorGroup(bool server_i)
    {
        return std::string("\r\n<h1>OOPS!!!<br><br>You've entered a bad state.  Please return to the <a href=\"") +
               (server_i ? "/oxaserveradmin." : "/oxadomainadmin.") + "\">main administration page</a>.";
    }

    // Members are destroyed in reverse order, so the core, declared last, goes before the streams
    // it was given and the folder its files are in.
    OXATemporaryFolder myInstallation;
    std::ostringstream myClient;
    std::ostringstream myDisplay;
    std::unique_ptr<AdministrationTestCore> myCore;
};

} // namespace oxatest

#endif
