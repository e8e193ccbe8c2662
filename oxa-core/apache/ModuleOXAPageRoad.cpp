/*
 * Answers one page request, from looking up its preferences to sending the response. The
 * constructor settles the host, domain and region; Run then gets a page source, has the page
 * processor turn it into a body, and hands body and headers to the core in one call. An
 * administration URL gets its source from the administration processor after a login check,
 * another URL from the page cache, a file or a fixed error text. ReadPage leaves the cache
 * decision, the file state and the kept tokens in members that Run uses later, so the source must
 * be read before the processor is built.
 */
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
#include "OXAStoredSecret.h"
#include "OXAStringStream.h"
#include "TOXAApacheProcessor.h"

#include <apr_file_info.h>
#include <apr_tables.h>
#include <http_core.h>
#include <httpd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// The texts here are page sources, not finished answers: Run puts them through the page processor
// as it does a file's content.
constexpr char kNotFoundPageSource[] = "File not found";
constexpr int kStatusNotFound = 404;
constexpr int kStatusUnauthorized = 401;
constexpr int kStatusForbidden = 403;
constexpr char kSetAPasswordPageSource[] =
    "<html><head><title>Forbidden</title></head><body><h1>Forbidden</h1>"
    "<p>The administrator password is still the built-in default, which opens the administration pages only "
    "to a browser on the server itself. Set a password on the security page from the local machine, or set "
    "<code>OXA_ADMIN_PASSWORD</code> in the web server's environment and restart it.</p></body></html>";

constexpr char kForbiddenPageSource[] = "Forbidden";

// Whether the directory's Options let Apache follow the file when it is a
// symbolic link, as Apache's own mapping decides for the files it serves:
// FollowSymLinks always, SymLinksIfOwnerMatch when link and target have one
// owner.
bool LinkAllowed(request_rec* request_i, const OXAString& path_i)
{
    // lstat describes the link itself; stat would follow it and never report a link.
    struct stat link;
    if (lstat(path_i.GetCStringAccess(), &link) != 0 || !S_ISLNK(link.st_mode))
        return true;
    const int options = ap_allow_options(request_i);
    if (options & OPT_SYM_LINKS)
        return true;
    // A link whose target is gone fails stat and is refused under the owner rule. With
    // FollowSymLinks it passes here and fails later, when the file is read.
    struct stat target;
    return (options & OPT_SYM_OWNER) && stat(path_i.GetCStringAccess(), &target) == 0
           && target.st_uid == link.st_uid;
}

// The realm as a quoted string: quotes and backslashes escaped.
OXAString QuotedRealm(const OXAString& realm_i)
{
    // For example, the realm a"b\c becomes "a\"b\\c", outer quotes included. Without the escapes
    // the first inner quote would end the realm early.
    OXAString quoted("\"");
    for (OXAUInt32 i = 0; i < realm_i.GetLength(); ++i) {
        const char c = realm_i[i];
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// The whole page file; false when it cannot be opened.
bool ReadPageFile(const OXAFileSpecification& file_i, OXAString& source_o)
{
    const OXAUInt32 size = file_i.GetSize();
    std::unique_ptr<OXAFile> file = OXAFile::Open(file_i, OXAFile::kReadOnlyPermission, true);
    if (!file)
        return false;
    char* bytes = source_o.GetBuffer(size);
    OXAUInt32 filled = 0;
    // One read may give less than was asked, so reading goes on until the size is reached. A file
    // that shrank meanwhile ends the loop with a read of 0, and the text is cut to what came.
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
    // The length is handed to ReleaseBuffer as a signed 32-bit number, so 2147483646 bytes is the
    // largest size taken here; a larger one would turn negative or be cut off in the casts.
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
        // A signal can interrupt a read before any byte came; that is no failure, and the same
        // read is tried again. A result of 0 means the file is now shorter than Apache found it:
        // the shorter text still counts as read, and Run's length check keeps it out of the cache.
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

// The state that tells the page file's content apart, as Apache found it;
// false when Apache did not find all of it.
bool GetFileState(const apr_finfo_t& info_i, OXAPageCache::FileState& state_o)
{
    // A field of the record means something only when its bit in valid is set. The status change
    // time is needed beside the modification time because a program can set the latter back after
    // changing the content.
    constexpr apr_int32_t needed = APR_FINFO_INODE | APR_FINFO_DEV | APR_FINFO_SIZE | APR_FINFO_MTIME | APR_FINFO_CTIME;
    if ((info_i.valid & needed) != needed)
        return false;
    state_o.inode = static_cast<unsigned long long>(info_i.inode);
    state_o.device = static_cast<unsigned long long>(info_i.device);
    state_o.size = static_cast<long long>(info_i.size);
    state_o.modified = static_cast<long long>(info_i.mtime);
    state_o.statusChanged = static_cast<long long>(info_i.ctime);
    return true;
}

// Whether the path is those very bytes: a plain comparison, no letter
// tables.
bool SamePath(const OXAString& path_i, const char* other_i)
{
    const std::size_t length = std::strlen(other_i);
    return path_i.GetLength() == length && std::memcmp(path_i.GetCStringAccess(), other_i, length) == 0;
}

} // namespace

// Members are initialized in the order the class declares them, whatever the order of this list:
// myHost must stay declared before myDomain, and myDomain and myScriptName before myRegion.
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
    bool pageIsAFile = false;
    const int status = administration ? ReadAdministrationPage(serverAdministration, source)
                                      : ReadPage(pageItem, source, pageIsAFile);

    ModuleWebPageProcessor processor(myCore, myRequest.GetRequest(), myCore.myPreferences, myDomain, myRegion,
                                     myCore.myModuleManager, myCore.myInstallationFolder, myDocumentRoot, pageItem,
                                     myScriptName, std::make_unique<OXAStringStream>(source), myMethod,
                                     pageIsAFile);
    // Remembers which image the cache gave, null when it gave none, so that a newly made image can
    // be told from it after processing.
    const OXATagTokenizer::ListImage* const keptImage = myPageImage.get();
    if (myPageIsCacheable)
        processor.UsePageImage(myPageImage);
    // After an administration page the body has been read: nothing is left.
    myRequest.GiveTo(processor, true);
    if (status != 0)
        processor.SetHTTPResponseStatus(status, nullptr);
    // Sent with successful administration pages as well as with a 401. The 403 goes without it,
    // since no login could pass there and a browser would ask for a password in vain.
    if (administration && status != kStatusForbidden)
        processor.SetHTTPResponseHeader("WWW-Authenticate", OXAString("Basic realm=") + QuotedRealm(myScriptName));
    const OXAString body = processor.GetProcessedBody();
    // The first pass left the page's tokens as tokenized, before any tag
    // changed them: kept unless they are the ones the cache gave.
    if (myPageIsCacheable && myPageImage && myPageImage.get() != keptImage
        && myPageImage->GetSource().GetLength() == static_cast<unsigned long long>(myPageState.size)) {
        // The length check above ties the tokens to the state they are stored under: if Apache
        // found 1000 bytes but only 900 were read, the image is not kept.
        const request_rec* request = myRequest.GetRequest();
        OXAPageCache::OfProcess().Store(request->filename, myPageState, myPageImage, request->request_time);
    }
    myCore.SendPage(processor.GetHTTPResponse(), body, myRequest.GetRequest());
}

// Returns 0 with the page's source, or the refusing status: a 403 brings its own text, a 401
// leaves the source empty. The administration processor takes the request, posted body included,
// before its output becomes the source that Run processes.
int ModuleOXAPageRoad::ReadAdministrationPage(bool serverAdministration_i, OXAString& source_o)
{
    // Checked before anything else: a refused request changes nothing.
    const int refusal = CheckAdministratorLogin(serverAdministration_i);
    if (refusal == kStatusForbidden)
        source_o = kSetAPasswordPageSource;
    if (refusal != 0)
        return refusal;
    OXAAdministrationProcessor administration(myCore, myCore.myPreferences, myDomain, myRegion,
                                              myCore.myModuleManager, myCore.myInstallationFolder, myDocumentRoot,
                                              myMethod, myCore.myDefaultLanguageCode, serverAdministration_i);
    myRequest.GiveTo(administration, true);
    source_o = administration.GetProcessedStream();
    return 0;
}

// Returns 0 when the login passes, 403 when the built-in password is still in force and the client
// is not local, otherwise 401.
int ModuleOXAPageRoad::CheckAdministratorLogin(bool serverAdministration_i) const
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
    request_rec* request = myRequest.GetRequest();
    if (configuredPassword == OXAUnreadablePassword()) {
        // Told once per process, not once per request; each server child has its own flag.
        static bool told = false;
        if (!told) {
            told = true;
            ModuleOXACore::LogLine(APLOG_ERR,
                                   "the stored administrator password cannot be deciphered with the current "
                                   "OXA_ADMIN_PASSWORD_KEY: no administration login passes until the key is set "
                                   "back or the password item is removed from the preferences file",
                                   request);
        }
    }
    // This comes before the login check, so from another machine even the right default password
    // gets a 403. A local client goes on to the ordinary check.
    const OXAString address = myRequest.Get(OXACGIEnvironmentVariables::kRemoteAddress);
    if (configuredPassword == OXAStoredSecret::kAdminPasswordDefault && !OXAIsLoopbackClient(address))
        return kStatusForbidden;
    const OXAString user = myRequest.Get(OXACGIEnvironmentVariables::kRemoteUser);
    if (OXAAdministratorLoginPasses(user, myRequest.Get(OXACGIEnvironmentVariables::kAuthType), configuredUser,
                                    configuredPassword))
        return 0;
    // A request without credentials is a browser asking which to send.
    if (apr_table_get(request->headers_in, "Authorization")) {
        ModuleOXACore::LogLine(APLOG_WARNING,
                               "administration login failed from " + address + " for user \"" + user + "\"", request);
    }
    return kStatusUnauthorized;
}

// Tries the cache, then the file as Apache found it, then the general way through folders and
// default files. Returns 0, 403 or 404, and the source is set in each case. pageItem_io may be
// changed to a folder's default file, and isAFile_o becomes true only on the first two ways.
int ModuleOXAPageRoad::ReadPage(OXAFileSystemItem& pageItem_io, OXAString& source_o, bool& isAFile_o)
{
    // Apache has looked the page up already: a regular file is read as it
    // found it, with no further look-ups, unless the page cache holds it in
    // that very state.
    const request_rec* request = myRequest.GetRequest();
    // Apache's file record describes request->filename, so it may be used only if the translated
    // path is that same path.
    const bool known = request->finfo.filetype == APR_REG && request->filename
                       && SamePath(pageItem_io.GetPath(), request->filename);
    myPageIsCacheable = known && GetFileState(request->finfo, myPageState)
                        && OXAPageCache::OfProcess().Admits(myPageState.size);
    if (myPageIsCacheable) {
        myPageImage = OXAPageCache::OfProcess().Find(request->filename, myPageState);
        if (myPageImage) {
            source_o = myPageImage->GetSource();
            isAFile_o = true;
            return 0;
        }
    }
    isAFile_o = known && ReadKnownFile(request->filename, request->finfo.size, source_o);
    if (isAFile_o)
        return 0;
    // The recorded state no longer vouches for what is read from here on, so Run must not store
    // the page under it.
    myPageIsCacheable = false;
    if (pageItem_io.IsAFolder()) {
        OXAFileSpecification defaultFile;
        if (myCore.GetDefaultFileForURL(myHost, myScriptName, OXAFolderSpecification(pageItem_io), defaultFile)) {
            // Apache's own link check covered the path it mapped, not the default file chosen
            // here, so the same rule is applied to that file.
            if (!LinkAllowed(myRequest.GetRequest(), defaultFile.GetOperatingSystemPathname())) {
                ModuleOXACore::LogLine(APLOG_ERR,
                                       "Symbolic link not allowed or link target not accessible: " +
                                           defaultFile.GetOperatingSystemPathname(),
                                       myRequest.GetRequest());
                source_o = kForbiddenPageSource;
                return kStatusForbidden;
            }
            // From here on the default file is the page, both for the reads below and for the
            // processor that Run builds.
            pageItem_io = defaultFile;
        }
    }
    if (pageItem_io.IsAFile() && ReadPageFile(OXAFileSpecification(pageItem_io), source_o))
        return 0;
    // An existing file that cannot be read gets the same 404 as a missing one; only the log tells
    // them apart. A folder without a default file ends here too, unlogged.
    if (pageItem_io.IsAFile())
        myCore.GetLogFile().AddError(OXAString("The page file could not be read: ") + pageItem_io.GetPath());
    source_o = kNotFoundPageSource;
    return kStatusNotFound;
}
