// oxaEncryptURL and the "fileServer" action: links to files that hide where
// the files lie and may expire.
//
// The link is the URL's prefix, "fileserver.oxamodule?uri=" and the text
// "expiration|MIME type|URL" sealed under the module key OXA_ENCRYPT_URL_KEY
// (OXAModuleKeys.h: the text cipher with an HMAC-SHA1, Base64 without line
// ends), URL-encoded with "/", ":" and "~" as well: a link changed on the way
// is refused, not served as another file. The action opens it, refuses
// expired links, confines
// the path to the site (no "..", the region check, links followed on disk
// never leading out of the region's folder, never a file of the
// installation's "OXA-Files") and streams the file after its header block.
#include "EssentialsModule.h"

#include "OXAHTTPResponse.h"
#include "OXAJulianDay.h"
#include "OXAModuleFiles.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleKeys.h"
#include "OXAStringUtility.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const OXAStringID kURLParameter("url", kOXAIgnoreCase);
const OXAStringID kExpirationParameter("expiration", kOXAIgnoreCase);
const OXAStringID kMIMETypeParameter("mimeType", kOXAIgnoreCase);

constexpr char kEncryptURLBeginningIdentifier[] = "fileserver.oxamodule?uri=";
// Links are what visitors hand back: never opened under a published value.
const OXAModuleKeyName kFileServerKey = {kEncryptURLKeySetting, nullptr};

constexpr std::size_t kReadBufferSize = 4096;
constexpr std::size_t kSendPieceSize = 2048;

constexpr char kBlanks[] = " \t\r\n";

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

OXAString Make(const std::string& text_i)
{
    return OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()));
}

OXAAPI_Status RefuseKey(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The file-server key is not usable, so links cannot be enciphered.",
                               "Set OXA_ENCRYPT_URL_KEY to 1 to 16 printable ASCII characters, or leave it unset.");
    return kOXAStatusGeneralError;
}

bool BeginsWithIgnoringCase(const std::string& text_i, const char* prefix_i)
{
    const std::size_t length = std::char_traits<char>::length(prefix_i);
    if (text_i.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text_i[i])) != prefix_i[i])
            return false;
    return true;
}

// "." segments dropped and ".." segments resolved; false when a ".." would
// climb above the root.
bool ResolveDots(const std::string& path_i, std::string& path_o)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path_i.size()) {
        std::size_t end = path_i.find('/', start);
        if (end == std::string::npos)
            end = path_i.size();
        const std::string segment = path_i.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty())
                return false;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    path_o.clear();
    for (const std::string& segment : segments)
        path_o += "/" + segment;
    if (path_o.empty())
        path_o = "/";
    return true;
}

// True when the file (symbolic links followed) lies inside the folder.
bool LiesInside(const std::string& file_i, const std::string& folder_i)
{
    if (folder_i.empty())
        return false;
    char file[PATH_MAX];
    char folder[PATH_MAX];
    if (!realpath(file_i.c_str(), file) || !realpath(folder_i.c_str(), folder))
        return false;
    std::string root(folder);
    if (root.back() != '/')
        root += '/';
    return std::string(file).rfind(root, 0) == 0;
}

} // namespace

OXAAPI_Status ProcessEncryptURL(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXAString urlText;
    if (!OXAGlueGetRequiredTagParameter(info_i, kURLParameter, 0, urlText))
        return kOXAStatusMissingRequiredParameter;
    OXAString expiration;
    OXAString mimeType;
    OXAGlueGetTagParameter(info_i, kExpirationParameter, 0, expiration, OXAString("0"));
    OXAGlueGetTagParameter(info_i, kMIMETypeParameter, 0, mimeType, OXAString());
    // The URL takes whatever follows the second "|"; the fields before it
    // cannot hold one.
    if (expiration.Contains('|') || mimeType.Contains('|')) {
        OXAGlueSetErrorInformation(info_i, "An &lt;oxaEncryptURL&gt; tag was given an expiration or MIME type holding &quot;|&quot;.",
                                   "Check the &lt;oxaEncryptURL&gt; tag's expiration and mimeType parameters.");
        return kOXAStatusInvalidParameterValue;
    }

    // The prefix: the scheme and "//", then the host and its slash (or a
    // leading "/").
    const std::string url = Text(urlText);
    std::string prefix;
    std::string rest = url;
    const std::size_t scheme = url.find("//");
    if (scheme != std::string::npos) {
        prefix = url.substr(0, scheme + 2);
        rest = url.substr(scheme + 2);
    }
    const std::size_t slash = rest.find('/');
    if (slash != std::string::npos)
        prefix += rest.substr(0, slash + 1);

    // A relative URL names a file beside the page: the link stays relative
    // to the page, and the enciphered URL becomes the path from the site's
    // root.
    std::string target = url;
    if (scheme == std::string::npos && !url.empty() && url[0] != '/') {
        const std::string page = Text(OXAGlueGetCGIEnvironmentVariable(info_i, "SCRIPT_NAME"));
        target = page.substr(0, page.rfind('/') + 1) + url;
        if (target.empty() || target[0] != '/')
            target = "/" + target;
    }

    OXAString cipher;
    if (!OXAModuleSeal(info_i, kFileServerKey, expiration + "|" + mimeType + "|" + Make(target), cipher))
        return RefuseKey(info_i);
    OXAStringUtility::URLEncode(cipher, true);
    output_io << Make(prefix) << kEncryptURLBeginningIdentifier << cipher;
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessFileServerAction(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    // Only the enciphered form: a plain "url" argument is answered like
    // none.
    OXAString argument;
    if (!OXAGlueGetPathArgument(info_i, "uri", 0, argument, OXAString()))
        return kOXAStatusMissingRequiredParameter;
    // Base64's "+" arrives as a blank when the link was not encoded.
    argument.ReplaceAll(' ', OXAString("+"));

    OXAString opened;
    const OXAModuleOpening opening = OXAModuleOpenVisitorText(info_i, kFileServerKey, argument, opened);
    if (opening == kOXAModuleKeyUnusable)
        return kOXAStatusGeneralError;
    if (opening != kOXAModuleTextOpened)
        return kOXAStatusInvalidFormat;
    const std::string plain = Text(opened);
    const std::size_t first = plain.find('|');
    const std::size_t second = first == std::string::npos ? first : plain.find('|', first + 1);
    if (second == std::string::npos)
        return kOXAStatusInvalidFormat;
    OXAString expiration = Make(plain.substr(0, first));
    OXAString mimeType = Make(plain.substr(first + 1, second - first - 1));
    OXAString url = Make(plain.substr(second + 1));
    expiration.Trim(kBlanks, kOXAToEnd);
    mimeType.Trim(kBlanks, kOXAToEnd);
    url.Trim(kBlanks, kOXAToEnd);

    OXAString note = "FILESERVER: Serving " + url;
    if (mimeType.IsNotEmpty())
        note << " using user-specified MIME type " << mimeType;
    OXAGlueAddNoteToServerLog(info_i, note);

    const OXANumber expires(expiration);
    if (expires > OXANumber(0) && expires < OXAJulianDay().GetRealValue())
        return kOXAStatusNotAuthorized;

    // The path: without the scheme and the host.
    std::string path = Text(url);
    if (BeginsWithIgnoringCase(path, "http://"))
        path.erase(0, 7);
    else if (BeginsWithIgnoringCase(path, "https://"))
        path.erase(0, 8);
    const std::size_t slash = path.find('/');
    path = slash == std::string::npos ? std::string() : path.substr(slash);
    if (path.empty()) {
        OXAGlueAddErrorToServerLog(info_i, "FILESERVER: MapURLToPhysicalPath returned an empty physical path for the url \""
                                               + Make(path) + "\".");
        return kOXAStatusNotFound;
    }
    std::string sitePath;
    if (!ResolveDots(path, sitePath))
        return kOXAStatusNotAuthorized;
    OXAString physical = Make(sitePath);
    if (!OXAGlueVerifyRegionContainsFile(info_i, physical))
        return kOXAStatusNotAuthorized;
    if (physical.IsEmpty()) {
        OXAGlueAddErrorToServerLog(info_i, "FILESERVER: MapURLToPhysicalPath returned an empty physical path for the url \""
                                               + Make(sitePath) + "\".");
        return kOXAStatusNotFound;
    }
    const std::string file = Text(physical);
    // The preferences, logs, databases and modules are never served, even
    // from a document root that holds them.
    if (LiesInside(file, Text(OXAModuleSupportFolderPath(info_i)))) {
        OXAGlueAddErrorToServerLog(info_i, "FILESERVER: The file \"" + physical
                                               + "\" belongs to the installation and is not served.");
        return kOXAStatusNotAuthorized;
    }
    // A symbolic link in the site may lead anywhere: what it leads to must
    // lie in the region's folder too.
    if (!OXAModuleStaysInRegionOnDisk(info_i, physical)) {
        OXAGlueAddErrorToServerLog(info_i, "FILESERVER: The file \"" + physical
                                               + "\" leads out of the region's folder and is not served.");
        return kOXAStatusNotAuthorized;
    }
    OXAGlueAddNoteToServerLog(info_i, "FILESERVER: Serving " + physical);

    OXAHTTPResponse response;
    response.SetServerName(OXAGlueGetCGIEnvironmentVariable(info_i, "SERVER_SOFTWARE"));
    response.SetContentType(mimeType.IsNotEmpty() ? mimeType : OXAHTTPResponse::GetContentTypeForFileExtension(physical));

    struct stat status;
    if (stat(file.c_str(), &status) != 0) {
        OXAGlueAddErrorToServerLog(info_i, "FILESERVER: The file \"" + physical + "\" was requested but does not exist.");
        return kOXAStatusSuccess;
    }
    const int descriptor = S_ISREG(status.st_mode) ? open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size > static_cast<off_t>(0xFFFFFFFFu)) {
        if (descriptor >= 0)
            close(descriptor);
        OXAGlueAddErrorToServerLog(info_i, "FILESERVER: The file \"" + physical + "\" was requested but is not a file.");
        return kOXAStatusSuccess;
    }

    const OXAUInt32 size = static_cast<OXAUInt32>(status.st_size);
    bool sending = OXAGlueWriteToServer(info_i, response.GetResponse(size));
    // Exactly the announced length, in pieces, whatever happens to the file
    // meanwhile.
    std::vector<char> buffer(kReadBufferSize);
    OXAUInt32 left = size;
    while (sending && left > 0) {
        const ssize_t count = read(descriptor, buffer.data(), std::min<std::size_t>(buffer.size(), left));
        if (count <= 0)
            break;
        for (std::size_t offset = 0; sending && offset < static_cast<std::size_t>(count); offset += kSendPieceSize) {
            const std::size_t piece = std::min(kSendPieceSize, static_cast<std::size_t>(count) - offset);
            sending = OXAGlueWriteToServer(info_i, OXAString(buffer.data() + offset, static_cast<OXAUInt32>(piece)));
        }
        left -= static_cast<OXAUInt32>(count);
    }
    close(descriptor);
    return kOXAStatusSuccess;
}
