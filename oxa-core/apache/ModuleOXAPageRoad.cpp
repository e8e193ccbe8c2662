#include "ModuleOXAPageRoad.h"

#include "ModuleOXACore.h"
#include "ModuleOXARequestData.h"
#include "OXAAdministrationProcessor.h"
#include "OXAAdministrationRules.h"
#include "OXADomainPreferences.h"
#include "OXAFile.h"
#include "OXAFileSpecification.h"
#include "OXAPreferences.h"
#include "OXARegionPreferences.h"
#include "OXAStringStream.h"
#include "TOXAApacheProcessor.h"

#include <apr_file_info.h>
#include <httpd.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr char kNotFoundPageSource[] = "File not found";
constexpr int kStatusNotFound = 404;
constexpr int kStatusUnauthorized = 401;

// The whole page file; false when it cannot be opened.
bool ReadPageFile(const OXAFileSpecification& file_i, OXAString& source_o)
{
    const OXAUInt32 size = file_i.GetSize();
    std::unique_ptr<OXAFile> file = OXAFile::Open(file_i, OXAFile::kReadOnlyPermission, true);
    if (!file)
        return false;
    char* bytes = source_o.GetBuffer(size);
    OXAUInt32 filled = 0;
    while (filled < size) {
        const OXAUInt32 got = file->Read(filled, size - filled, bytes + filled);
        if (got == 0)
            break;
        filled += got;
    }
    source_o.ReleaseBuffer(static_cast<OXASInt32>(filled));
    file->Close();
    return true;
}

// A regular file whose size Apache has found, read in one piece; false when
// it cannot be opened or read (the caller then takes the general way, which
// reports it).
bool ReadKnownFile(const char* path_i, apr_off_t size_i, OXAString& source_o)
{
    if (size_i < 0 || static_cast<unsigned long long>(size_i) >= 0x7FFFFFFFull)
        return false;
    const int descriptor = open(path_i, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const OXAUInt32 size = static_cast<OXAUInt32>(size_i);
    char* bytes = source_o.GetBuffer(size);
    OXAUInt32 filled = 0;
    bool failed = false;
    while (filled < size) {
        const ssize_t got = read(descriptor, bytes + filled, size - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        filled += static_cast<OXAUInt32>(got);
    }
    source_o.ReleaseBuffer(static_cast<OXASInt32>(failed ? 0 : filled));
    close(descriptor);
    return !failed;
}

} // namespace

ModuleOXAPageRoad::ModuleOXAPageRoad(ModuleOXACore& core_i, const ModuleOXARequestData& request_i)
    : myCore(core_i),
      myRequest(request_i),
      myScriptName(request_i.GetScriptName()),
      myHost(request_i.GetHost()),
      myDomain(core_i.myPreferences.FindMatchingDomain(myHost)),
      myRegion(myDomain.GetRegionalPreferencesForScriptName(myScriptName)),
      myMethod(request_i.GetMethod()),
      myDocumentRoot(request_i.GetDocumentRootFolder())
{
}

void ModuleOXAPageRoad::Run()
{
    OXAFileSystemItem pageItem(myRequest.Get(OXACGIEnvironmentVariables::kPathTranslated));
    const bool serverAdministration = myCore.IsOXAServerAdminURL(myScriptName);
    const bool administration = serverAdministration || myCore.IsOXADomainAdminURL(myScriptName);
    OXAString source;
    const int status = administration ? ReadAdministrationPage(serverAdministration, source)
                                      : ReadPage(pageItem, source);

    ModuleWebPageProcessor processor(myCore, myRequest.GetRequest(), myCore.myPreferences, myDomain, myRegion,
                                     myCore.myModuleManager, myCore.myInstallationFolder, myDocumentRoot, pageItem,
                                     myScriptName, std::make_unique<OXAStringStream>(source), myMethod);
    // After an administration page the body has been read: nothing is left.
    myRequest.GiveTo(processor, true);
    if (status != 0)
        processor.SetHTTPResponseStatus(status, nullptr);
    if (administration)
        processor.SetHTTPResponseHeader("WWW-Authenticate", OXAString("Basic realm=\"") + myScriptName + "\"");
    processor.SendStreamToDestination(processor.GetProcessedStream());
}

int ModuleOXAPageRoad::ReadAdministrationPage(bool serverAdministration_i, OXAString& source_o)
{
    // Checked before anything else: a refused request changes nothing.
    if (!AdministratorLoginPasses(serverAdministration_i))
        return kStatusUnauthorized;
    OXAAdministrationProcessor administration(myCore, myCore.myPreferences, myDomain, myRegion,
                                              myCore.myModuleManager, myCore.myInstallationFolder, myDocumentRoot,
                                              myMethod, myCore.myDefaultLanguageCode, serverAdministration_i);
    myRequest.GiveTo(administration, true);
    source_o = administration.GetProcessedStream();
    return 0;
}

bool ModuleOXAPageRoad::AdministratorLoginPasses(bool serverAdministration_i) const
{
    OXAString configuredUser;
    OXAString configuredPassword;
    if (serverAdministration_i) {
        configuredUser = myCore.myPreferences.GetAdminUsername();
        configuredPassword = myCore.myPreferences.GetAdminPassword();
    } else {
        const OXAString allHTTP = myRequest.Get(OXACGIEnvironmentVariables::kAllHTTP);
        OXADomainPreferences& hostDomain = myCore.myPreferences.FindMatchingDomain(
            myCore.GetVirtualHostFromAllHTTP(allHTTP));
        configuredUser = hostDomain.GetDomainAdminUsername();
        configuredPassword = hostDomain.GetDomainAdminPassword();
    }
    return OXAAdministratorLoginPasses(myRequest.Get(OXACGIEnvironmentVariables::kRemoteUser),
                                       myRequest.Get(OXACGIEnvironmentVariables::kAuthType), configuredUser,
                                       configuredPassword);
}

int ModuleOXAPageRoad::ReadPage(OXAFileSystemItem& pageItem_io, OXAString& source_o) const
{
    // Apache has looked the page up already: a regular file is read as it
    // found it, with no further look-ups.
    const request_rec* request = myRequest.GetRequest();
    if (request->finfo.filetype == APR_REG && request->filename
        && pageItem_io.GetPath() == OXAString(request->filename)
        && ReadKnownFile(request->filename, request->finfo.size, source_o))
        return 0;
    if (pageItem_io.IsAFolder()) {
        OXAFileSpecification defaultFile;
        if (myCore.GetDefaultFileForURL(myHost, myScriptName, OXAFolderSpecification(pageItem_io), defaultFile))
            pageItem_io = defaultFile;
    }
    if (pageItem_io.IsAFile() && ReadPageFile(OXAFileSpecification(pageItem_io), source_o))
        return 0;
    if (pageItem_io.IsAFile())
        myCore.GetLogFile().AddError(OXAString("The page file could not be read: ") + pageItem_io.GetPath());
    source_o = kNotFoundPageSource;
    return kStatusNotFound;
}
