// OXAModuleTestHost: the real host for one built tag module, for the module's
// own unit tests (oxa_add_module_tests in cmake/OXAHelpers.cmake). It holds a
// console core with real preferences in a temporary root, a document root
// beside it, and the module file copied into the Modules folder and loaded
// ('MIni'); it reaches the module by the roads the front end and the
// administration pages take: a page with the module's tags ('MTag'), an
// action URL ('MAct'), the region's module preferences page and its save
// ('MGPr', 'MSPr'), and unloading ('MTrm'). No web server, no network: a
// test runs in milliseconds.
//
//     OXAModuleTestHost host;
//     ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
//     host.Request().AddPostField("name", "Ada");
//     EXPECT_EQ("Hello, Ada!", host.RunPage("<oxaSample name=\"Ada\">").body);
//     host.SetPreference("oxaSample", "no");
//     EXPECT_EQ("", host.RunPage("<oxaSample name=\"Ada\">").body);
//
// Requests are served by the default domain (it answers every host); its
// region "/" and any added with AddRegion hold the module's preferences. The
// request data set through Request() goes to every later page and action
// until ResetRequest. The Modules folder holds the system's SQLite ODBC
// driver as "libsqlite3odbc.dylib" (as the install step links it), so a
// module's database services reach the region's own SQLite file.
//
// Ownership: the host owns the core, the folders (removed with it) and the
// module (unloaded with it). One thread; fatal failures of the set-up throw
// std::runtime_error.
#ifndef OXAMODULETESTHOST_H
#define OXAMODULETESTHOST_H

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class ConsoleOXACore;
class OXAModuleProxy;
class OXAPreferences;
class OXARegionPreferences;
class OXATemporaryFolder;

// What the next page or action request carries.
struct OXAModuleTestRequest
{
    typedef std::vector<std::pair<std::string, std::string>> Fields;

    std::string method = "GET";
    std::string host = "www.example.test";      // the Host header
    std::string query;                          // QUERY_STRING, as sent ("a=1&b=x%20y")
    Fields postFields;                          // form fields, in posting order
    Fields headers;                             // other request headers ("Origin", "Referer", "Cookie", ...)
    std::string clientAddress = "192.0.2.10";   // REMOTE_ADDR
    std::string serverAddress;                  // SERVER_ADDR, the local address it arrived on
    std::string serverPort;                     // SERVER_LOCAL_PORT (both empty: not known)
    std::string clientHostName;                 // REMOTE_HOST (empty: the server looks no names up)
    std::string user;                           // Basic credentials (REMOTE_USER, AUTH_TYPE)
    std::string password;
    Fields pageVariables;                       // what a page starts with, as if earlier tags set them

    OXAModuleTestRequest& AddPostField(const std::string& name_i, const std::string& value_i);
    OXAModuleTestRequest& AddHeader(const std::string& name_i, const std::string& value_i);
    OXAModuleTestRequest& SetCredentials(const std::string& user_i, const std::string& password_i);
};

// A processed page: its header block (the empty line included) and body.
struct OXAModuleTestPage
{
    std::string header;
    std::string body;
    int status = 200; // from the "Status: " line, 200 without one
    std::map<std::string, std::string> variables; // the page variables when it was done (names as set)

    // The value of the header line of that name (letter case ignored);
    // empty when there is none.
    std::string Header(const std::string& name_i) const;
};

class OXAModuleTestHost
{
public:
    OXAModuleTestHost();
    ~OXAModuleTestHost();
    OXAModuleTestHost(const OXAModuleTestHost&) = delete;
    OXAModuleTestHost& operator=(const OXAModuleTestHost&) = delete;

    // Copies the built module into the Modules folder and loads it; true
    // when it is loaded, registered and enabled.
    bool Install(const std::string& builtModulePath_i);
    OXAModuleProxy& Module();
    // Its file name: the name its region preferences are kept under.
    std::string ModuleFileName() const;

    // The data of the next requests.
    OXAModuleTestRequest& Request() { return myRequest; }
    void ResetRequest() { myRequest = OXAModuleTestRequest(); }

    // Adds a region of the default domain (made with its items).
    void AddRegion(const std::string& path_i);
    // A region of the default domain, for its own settings
    // (ShowUnprocessedOXATags, ...); the region "/" for an unknown path.
    OXARegionPreferences& Region(const std::string& path_i);
    // The server's global settings (the PHP ini example, ...).
    OXAPreferences& GlobalPreferences();
    // The module's private preferences in a region.
    void SetPreference(const std::string& key_i, const std::string& value_i, const std::string& region_i = "/");
    std::optional<std::string> GetPreference(const std::string& key_i, const std::string& region_i = "/");

    // A page holding source_i, served at url_i (written below the document
    // root) with the request data: the response the front end would send.
    OXAModuleTestPage RunPage(const std::string& source_i, const std::string& url_i = "/page.oxa");
    // The action URL (its last segment names the action, "Name.oxamodule")
    // with the request data: what the client received.
    std::string RunAction(const std::string& url_i);
    // The module's preferences page of the region, as the region pages ask
    // for it; empty when the module answered an error.
    std::string GetPreferencesPage(const std::string& region_i = "/");
    // The region pages' save of that page with the posted fields.
    void PostPreferences(const OXAModuleTestRequest::Fields& fields_i, const std::string& region_i = "/");
    // Unloads the module ('MTrm'); true when it was loaded.
    bool Terminate();

    ConsoleOXACore& Core() { return *myCore; }
    // The temporary folder, the document root, the Modules folder.
    std::string Folder() const;
    std::string WebRoot() const;
    std::string ModulesFolder() const;
    // The main log so far.
    std::string MainLog();
    // The region's own SQLite file, once a page or action of the region has
    // connected to its database; empty before.
    std::string RegionDatabase(const std::string& region_i = "/");
    // The region's data folder (where the module's data-folder service
    // leads), whether or not it was made yet; without a trailing "/".
    std::string RegionDataFolder(const std::string& region_i = "/");
    // What the core displayed (start-up notes and the like).
    std::string Display() const { return myDisplay.str(); }

private:
    std::unique_ptr<OXATemporaryFolder> myFolder;
    std::ostringstream myClient;
    std::ostringstream myDisplay;
    std::unique_ptr<ConsoleOXACore> myCore;
    OXAModuleProxy* myModule = nullptr;
    OXAModuleTestRequest myRequest;
};

#endif
