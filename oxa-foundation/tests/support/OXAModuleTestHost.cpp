/*
 * Runs one built module inside a console core rooted in a temporary folder and turns test requests
 * into pages, actions and preference calls. The constructor lays out the folders and the core, and
 * Install must load a module before any call that needs one. RunPage and RunAction both feed
 * myRequest through GiveRequest into a fresh processor, then start it with GetProcessedStream. A
 * page's response comes back as that call's result, while an action's reply is collected in
 * myClient, the stream handed to the core. The host name in myRequest picks the domain each time,
 * so changing it also changes which regions and preferences the other methods reach.
 */
#include "OXAModuleTestHost.h"

#include "../OXATemporaryFolder.h"
#include "ConsoleActionProcessor.h"
#include "ConsoleOXACore.h"
#include "ConsoleWebPageProcessor.h"
#include "OXADatabaseManager.h"
#include "OXADomainPreferences.h"
#include "OXAFileStream.h"
#include "OXAModuleProxy.h"
#include "OXAModuleRegionPreferences.h"
#include "OXAPreferencesContainer.h"
#include "OXAPreferencesItem.h"
#include "OXARegionPreferences.h"
#include "TOXANameValuePairList.h"

#include <strings.h>

#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace {

// The system's SQLite ODBC driver, which the install step links into the
// Modules folder.
constexpr char kSystemSQLiteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The length is passed along with the pointer, so a zero byte inside the text does not cut it
// short; Text goes by the length in the same way on the way back.
OXAString Bytes(const std::string& text_i)
{
    return OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()));
}

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// Names become case-insensitive IDs, and each pair is added in its original order, repeated names
// included.
OXAProcessorBase::ArgumentList ArgumentList(const OXAModuleTestRequest::Fields& fields_i)
{
    OXAProcessorBase::ArgumentList list;
    for (const auto& field : fields_i)
        list.Add(OXAStringID(Bytes(field.first), kOXAIgnoreCase), Bytes(field.second));
    return list;
}

// The request as the front end hands it to a processor: the CGI variables
// (those of the headers included) and the header lines ("HTTP_NAME:value").
void GiveRequest(OXAProcessorBase& processor_io, const OXAModuleTestRequest& request_i, const std::string& url_i)
{
    // Builds one line per header, with the host first. A header "User-Agent" with the value "x"
    // becomes "HTTP_USER_AGENT:x" and a newline.
    std::string allHTTP = "HTTP_HOST:" + request_i.host + "\n";
    for (const auto& header : request_i.headers) {
        std::string name = header.first;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold for bytes above 127.
        for (char& c : name)
            c = c == '-' ? '_' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
        allHTTP += "HTTP_" + name + ":" + header.second + "\n";
    }
    OXACGIEnvironmentVariables variables;
    variables.Set(OXACGIEnvironmentVariables::kScriptName, Bytes(url_i));
    variables.Set(OXACGIEnvironmentVariables::kRequestMethod, Bytes(request_i.method));
    variables.Set(OXACGIEnvironmentVariables::kQueryString, Bytes(request_i.query));
    variables.Set(OXACGIEnvironmentVariables::kRemoteAddress, Bytes(request_i.clientAddress));
    variables.Set(OXACGIEnvironmentVariables::kServerAddress, Bytes(request_i.serverAddress));
    variables.Set(OXACGIEnvironmentVariables::kServerLocalPort, Bytes(request_i.serverPort));
    // Without a client host name the variable stays unset, unlike the server address and port,
    // which are set even when empty.
    if (!request_i.clientHostName.empty())
        variables.Set(OXACGIEnvironmentVariables::kRemoteHost, Bytes(request_i.clientHostName));
    variables.Set(OXACGIEnvironmentVariables::kHost, Bytes(request_i.host));
    variables.Set(OXACGIEnvironmentVariables::kServerName, Bytes(request_i.host));
    // Either part alone is enough to send both variables, so an empty password with a user name
    // still counts as credentials. The password travels in kAuthType.
    if (!request_i.user.empty() || !request_i.password.empty()) {
        variables.Set(OXACGIEnvironmentVariables::kRemoteUser, Bytes(request_i.user));
        variables.Set(OXACGIEnvironmentVariables::kAuthType, Bytes(request_i.password));
    }
    variables.Set(OXACGIEnvironmentVariables::kAllHTTP, Bytes(allHTTP));
    // The headers that have variables of their own, with their values as
    // sent, as the front end sets them.
    static const struct
    {
        const char* header;
        OXACGIEnvironmentVariables::Variable variable;
    } kHeaderVariables[] = {
        {"Content-Type", OXACGIEnvironmentVariables::kContentType},
        {"Content-Length", OXACGIEnvironmentVariables::kContentLength},
        {"Accept", OXACGIEnvironmentVariables::kHTTPAccept},
        {"User-Agent", OXACGIEnvironmentVariables::kHTTPUserAgent},
        {"Referer", OXACGIEnvironmentVariables::kHTTPReferer},
    };
    // Headers in this table reach the processor twice, as text in allHTTP and through their own
    // variable; any other header arrives only in allHTTP.
    for (const auto& header : request_i.headers) {
        for (const auto& known : kHeaderVariables) {
            if (strcasecmp(header.first.c_str(), known.header) == 0)
                variables.Set(known.variable, Bytes(header.second));
        }
    }
    processor_io.SetCGIEnvironmentVariables(variables);
    processor_io.AddHTMLRequestFields(Bytes(allHTTP));
    processor_io.AddURLPathArguments(Bytes(request_i.query));
    processor_io.SetHTMLPostArguments(ArgumentList(request_i.postFields));
}

} // namespace

// Returns the request itself so calls can be chained. A repeated name is appended, not replaced.
OXAModuleTestRequest& OXAModuleTestRequest::AddPostField(const std::string& name_i, const std::string& value_i)
{
    postFields.emplace_back(name_i, value_i);
    return *this;
}

OXAModuleTestRequest& OXAModuleTestRequest::AddHeader(const std::string& name_i, const std::string& value_i)
{
    headers.emplace_back(name_i, value_i);
    return *this;
}

OXAModuleTestRequest& OXAModuleTestRequest::SetCredentials(const std::string& user_i, const std::string& password_i)
{
    user = user_i;
    password = password_i;
    return *this;
}

// Walks the block line by line and returns the first match, without the spaces after the colon.
// "Status: 404 Not Found" gives "404 Not Found" for "status". The closing empty line has no colon
// and is passed over.
std::string OXAModuleTestPage::Header(const std::string& name_i) const
{
    std::size_t start = 0;
    while (start < header.size()) {
        const std::size_t end = header.find("\r\n", start);
        const std::string line = header.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && strcasecmp(line.substr(0, colon).c_str(), name_i.c_str()) == 0) {
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
        if (end == std::string::npos)
            break;
        // Steps over the two characters of the line end.
        start = end + 2;
    }
    return std::string();
}

// The folders must exist before the core is built on them. myClient and myDisplay are declared
// ahead of myCore, so both streams outlive the core that writes to them.
OXAModuleTestHost::OXAModuleTestHost() : myFolder(std::make_unique<OXATemporaryFolder>())
{
    const std::string files = *myFolder / "OXA-Files";
    std::filesystem::create_directories(files + "/oxa-logs");
    std::filesystem::create_directories(files + "/Modules");
    std::filesystem::create_directories(WebRoot());
    // A symbolic link can be made even when its target is absent, so a machine without the driver
    // gets through this step with a dangling link.
    std::filesystem::create_symlink(kSystemSQLiteDriver,
                                    ModulesFolder() + "/" + OXADatabaseManager::kSQLiteDriverFileName);
    myCore = std::make_unique<ConsoleOXACore>(OXAFileSpecification(Bytes(*myFolder / "runtime")),
                                              OXAFolderSpecification(Bytes(files + "/oxa-logs")), myClient,
                                              myDisplay);
}

OXAModuleTestHost::~OXAModuleTestHost()
{
    // The module goes first ('MTrm'), while the folders are still there.
    myCore.reset();
}

// The copy keeps the file name, because preferences are looked up under it. A failed copy throws
// instead of returning false. A module that loads but is disabled gives false, yet Module() still
// reaches it.
bool OXAModuleTestHost::Install(const std::string& builtModulePath_i)
{
    const std::filesystem::path built(builtModulePath_i);
    const std::string installed = ModulesFolder() + "/" + built.filename().string();
    std::filesystem::copy_file(built, installed, std::filesystem::copy_options::overwrite_existing);
    myModule = myCore->myModuleManager.AcknowledgeModule(OXAFileSpecification(Bytes(installed)));
    return myModule && myModule->IsEnabled();
}

OXAModuleProxy& OXAModuleTestHost::Module()
{
    if (!myModule)
        throw std::runtime_error("no module installed");
    return *myModule;
}

std::string OXAModuleTestHost::ModuleFileName() const
{
    if (!myModule)
        throw std::runtime_error("no module installed");
    return Text(myModule->GetFileSystemName());
}

// The reference points into the core's own preferences, so changes made through it apply to later
// requests.
OXARegionPreferences& OXAModuleTestHost::Region(const std::string& path_i)
{
    return myCore->myPreferences.FindMatchingDomain(Bytes(myRequest.host)).GetRegionPathPreferences(Bytes(path_i));
}

OXAPreferences& OXAModuleTestHost::GlobalPreferences()
{
    return myCore->myPreferences;
}

void OXAModuleTestHost::AddRegion(const std::string& path_i)
{
    myCore->myPreferences.FindMatchingDomain(Bytes(myRequest.host)).AddRegion(Bytes(path_i));
}

// Finds the item by key, ignoring case, and creates it when absent, so setting a key again changes
// the existing item. Throws when no module is installed, since the container is chosen by the
// module's file name.
void OXAModuleTestHost::SetPreference(const std::string& key_i, const std::string& value_i,
                                      const std::string& region_i)
{
    OXAPreferencesContainer& container =
        *Region(region_i).GetModulePreferences(Bytes(ModuleFileName())).GetPrivatePreferencesContainer();
    OXAPreferencesItem* item = container.FindItem(OXAStringID(Bytes(key_i), kOXAIgnoreCase));
    if (!item)
        item = container.AddItem(Bytes(key_i), OXAString());
    item->SetValue(Bytes(value_i));
}

// An item that exists with an empty value gives an empty string; only a missing item gives
// nullopt.
std::optional<std::string> OXAModuleTestHost::GetPreference(const std::string& key_i, const std::string& region_i)
{
    const OXAPreferencesContainer& container =
        *Region(region_i).GetModulePreferences(Bytes(ModuleFileName())).GetPrivatePreferencesContainer();
    const OXAPreferencesItem* item = container.FindItem(OXAStringID(Bytes(key_i), kOXAIgnoreCase));
    if (!item)
        return std::nullopt;
    OXAString value;
    item->GetValue(value);
    return Text(value);
}

// The URL must start with "/", because it is appended straight to the document root: "/page.oxa"
// becomes "htdocs/page.oxa". Query text belongs in the request, as this URL also names the file.
OXAModuleTestPage OXAModuleTestHost::RunPage(const std::string& source_i, const std::string& url_i)
{
    const std::string path = WebRoot() + url_i;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteTestFile(path, source_i);

    OXADomainPreferences& domain = myCore->myPreferences.FindMatchingDomain(Bytes(myRequest.host));
    OXARegionPreferences& region = domain.GetRegionalPreferencesForScriptName(Bytes(url_i));
    ConsoleWebPageProcessor processor(*myCore, myCore->myPreferences, domain, region, myCore->myModuleManager,
                                      myCore->myInstallationFolder, OXAFolderSpecification(Bytes(WebRoot())),
                                      OXAFileSystemItem(Bytes(path)), Bytes(url_i),
                                      std::make_unique<OXAFileStream>(OXAFileSpecification(Bytes(path)),
                                                                      ConsoleWebPageProcessor::kPageBufferSize),
                                      OXAStringID(Bytes(myRequest.method), kOXAIgnoreCase));
    // The request and the starting page variables have to be in place before GetProcessedStream
    // runs the page.
    GiveRequest(processor, myRequest, url_i);
    for (const auto& variable : myRequest.pageVariables)
        processor.SetPageVariable(Bytes(variable.first), Bytes(variable.second), 0);
    const std::string response = Text(processor.GetProcessedStream());

    OXAModuleTestPage page;
    // Read only after processing, so that variables set by the page's tags are included.
    for (OXAUInt16 index = 0; index < processor.GetPageVariableCount(); ++index) {
        OXAString name, value;
        if (processor.GetPageVariable(index, name, value))
            page.variables[Text(name)] = Text(value);
    }
    // Splits at the first empty line. With "Status: 404 Not Found", an empty line and "Hi", end is
    // 21, the header takes 25 characters and the body is "Hi". Without an empty line everything
    // counts as header.
    const std::size_t end = response.find("\r\n\r\n");
    page.header = end == std::string::npos ? response : response.substr(0, end + 4);
    page.body = end == std::string::npos ? std::string() : response.substr(end + 4);
    // stoi stops at the first non-digit, so "404 Not Found" gives 404; a value that doesn't start
    // with a number throws.
    const std::string status = page.Header("Status");
    if (!status.empty())
        page.status = std::stoi(status);
    return page;
}

// No file is written for the URL, as the action is found by name.
std::string OXAModuleTestHost::RunAction(const std::string& url_i)
{
    OXADomainPreferences& domain = myCore->myPreferences.FindMatchingDomain(Bytes(myRequest.host));
    ConsoleActionProcessor action(*myCore, myCore->myPreferences, domain,
                                  domain.GetRegionalPreferencesForScriptName(Bytes(url_i)), myCore->myModuleManager,
                                  myCore->myInstallationFolder, OXAFolderSpecification(Bytes(WebRoot())),
                                  OXAStringID(Bytes(myRequest.method), kOXAIgnoreCase), Bytes(url_i),
                                  OXACore::kDefaultLanguageCode);
    GiveRequest(action, myRequest, url_i);
    // Emptied first, so the result holds this action's output and nothing from earlier ones.
    myClient.str("");
    action.GetProcessedStream();
    return myClient.str();
}

std::string OXAModuleTestHost::GetPreferencesPage(const std::string& region_i)
{
    OXADomainPreferences& domain = myCore->myPreferences.FindMatchingDomain(Bytes(myRequest.host));
    return Text(Module().GetPreferencesHTMLStream(domain, Region(region_i)));
}

// The fields are passed directly to the module; myRequest supplies only the host, and its own post
// fields are not used.
void OXAModuleTestHost::PostPreferences(const OXAModuleTestRequest::Fields& fields_i, const std::string& region_i)
{
    OXADomainPreferences& domain = myCore->myPreferences.FindMatchingDomain(Bytes(myRequest.host));
    OXAProcessorBase::ArgumentList posted = ArgumentList(fields_i);
    Module().SetPreferencesFromPostArgumentsList(posted, domain, Region(region_i));
}

// Throws, rather than returning false, when nothing was ever installed.
bool OXAModuleTestHost::Terminate()
{
    return myCore->myModuleManager.UnloadModule(&Module());
}

std::string OXAModuleTestHost::Folder() const
{
    return myFolder->Path();
}

std::string OXAModuleTestHost::WebRoot() const
{
    return *myFolder / "htdocs";
}

// Has to name the same folder the constructor creates, since the driver link and the installed
// module are both placed through it.
std::string OXAModuleTestHost::ModulesFolder() const
{
    return *myFolder / "OXA-Files/Modules";
}

// The early return also protects back(), which is undefined on an empty string. The slash is added
// only when the path lacks one.
std::string OXAModuleTestHost::RegionDatabase(const std::string& region_i)
{
    std::string folder = Text(Region(region_i).GetRegionDatabasePath());
    if (folder.empty())
        return folder;
    if (folder.back() != '/')
        folder += '/';
    return folder + OXADatabaseManager::kSQLiteFileName;
}

// Works the path out from names without touching the disk; the domain name and the region path
// each go through GetDataFolderName.
std::string OXAModuleTestHost::RegionDataFolder(const std::string& region_i)
{
    const OXADomainPreferences& domain = myCore->myPreferences.FindMatchingDomain(Bytes(myRequest.host));
    return Folder() + "/OXA-Files/Data/" + Text(OXAProcessorBase::GetDataFolderName(domain.GetDomainName())) + "/" +
           Text(OXAProcessorBase::GetDataFolderName(Bytes(region_i)));
}

// Flushes first so that buffered entries are in the files being read. rfind with position 0 is a
// starts-with test. Directory order is unspecified, so with several matching files the order of
// their texts is too.
std::string OXAModuleTestHost::MainLog()
{
    myCore->GetLogFile().Flush();
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(*myFolder / "OXA-Files/oxa-logs")) {
        if (entry.path().filename().string().rfind("OXA.", 0) == 0)
            log += ReadTestFile(entry.path().string());
    }
    return log;
}
