// oxaEncryptURL and the "fileServer" action: links to files that hide where
// the files lie and may expire.
//
// The link is the URL's prefix, "fileserver.oxamodule?uri=" and the text
// "expiration|MIME type|URL" under the text cipher and the file-server key
// (OXA_ENCRYPT_URL_KEY), Base64 without line ends, URL-encoded with "/", ":"
// and "~" as well. The cipher checks only its own prefix, and a changed byte
// of its text changes the same byte of the plain text, so the enciphered
// text begins with an HMAC-SHA1 of the three fields (40 hexadecimal digits,
// same key): a link changed on the way is refused, not served as another
// file. The action deciphers it, refuses expired links, confines
// the path to the site (no "..", the region check, never a file of the
// installation's "OXA-Files") and streams the file after its header block.
#include "EssentialsModule.h"

#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXAHTTPResponse.h"
#include "OXAJulianDay.h"
#include "OXAModuleAPIGlue.h"
#include "OXASettings.h"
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
// The built-in key of the tag and the action (kEncryptURLEncryptionKey and
// kFileServerDecryptURLEncryptionKey), used when the setting is not set.
constexpr char kEncryptURLKeyDefault[] = "Fs7Lk2Qw9Zx4Bn6T";
constexpr OXAUInt16 kEncryptURLKeyLength = 16;

constexpr std::size_t kReadBufferSize = 4096;
constexpr std::size_t kSendPieceSize = 2048;

constexpr char kBlanks[] = " \t\r\n";

constexpr std::size_t kSHA1Size = 20;
constexpr std::size_t kHMACBlockSize = 64;
constexpr std::size_t kCheckLength = 2 * kSHA1Size;

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

OXAString Make(const std::string& text_i)
{
    return OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()));
}

std::string SHA1(const std::string& data_i)
{
    OXABuffer digest;
    OXACryptor::SHA1Compute(static_cast<OXABuffer>(Make(data_i)), digest);
    return std::string(static_cast<const char*>(digest.GetAddress()), kSHA1Size);
}

// HMAC-SHA1 of the text under the key, in lower-case hexadecimal.
std::string Check(const OXAString& key_i, const std::string& text_i)
{
    std::string key = Text(key_i);
    key.resize(kHMACBlockSize, '\0');
    std::string inner(kHMACBlockSize, '\0');
    std::string outer(kHMACBlockSize, '\0');
    for (std::size_t i = 0; i < kHMACBlockSize; ++i) {
        inner[i] = static_cast<char>(key[i] ^ 0x36);
        outer[i] = static_cast<char>(key[i] ^ 0x5c);
    }
    const std::string mac = SHA1(outer + SHA1(inner + text_i));
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char byte : mac) {
        hex += kDigits[(static_cast<unsigned char>(byte) >> 4) & 0xF];
        hex += kDigits[static_cast<unsigned char>(byte) & 0xF];
    }
    return hex;
}

// Compares every byte, whatever the first difference.
bool SameCheck(const std::string& left_i, const std::string& right_i)
{
    if (left_i.size() != right_i.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < left_i.size(); ++i)
        difference |= static_cast<unsigned char>(left_i[i] ^ right_i[i]);
    return difference == 0;
}

bool IsKey(const OXAString& text_i)
{
    if (text_i.GetLength() != kEncryptURLKeyLength)
        return false;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        const char c = text_i[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

struct FileServerKey
{
    OXAString key;
    bool refused = false;
};

// The setting, read once, on the first use (the refusal then goes to the
// main log, never the value).
const FileServerKey& TheKey(OXAModuleInfo* info_i)
{
    static const FileServerKey key = [info_i]() {
        FileServerKey read;
        const OXAString setting = OXASettings::ReadSetting(kEncryptURLKeySetting, kEncryptURLKeyDefault);
        read.refused = !IsKey(setting);
        read.key = read.refused ? OXAString() : setting;
        if (read.refused)
            OXAGlueAddFailureToServerLog(info_i, OXAString(kEncryptURLKeySetting)
                                                     + " is refused: it must be 16 ASCII letters and digits."
                                                       " Encrypted links fail until it is mended.");
        return read;
    }();
    return key;
}

OXAAPI_Status RefuseKey(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The file-server key is not usable, so links cannot be enciphered.",
                               "Set OXA_ENCRYPT_URL_KEY to 16 ASCII letters and digits, or leave it unset.");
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

// The installation's support folder "OXA-Files" (preferences, logs, region
// data and databases, modules): the Modules folder's parent.
std::string SupportFolder(OXAModuleInfo* info_i)
{
    OXAString modules;
    if (!OXAGlueGetModuleParentFolderPath(info_i, modules))
        return std::string();
    std::string folder = Text(modules);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : folder.substr(0, slash);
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
    const FileServerKey& key = TheKey(info_i);
    if (key.refused)
        return RefuseKey(info_i);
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

    const std::string fields = Text(expiration + "|" + mimeType + "|") + target;
    const OXAString plain = Make(Check(key.key, fields) + fields);
    OXAString cipher = OXACryptor::CREncrypt(static_cast<OXABuffer>(plain), key.key.GetCStringAccess(),
                                             kEncryptURLKeyLength);
    cipher.ReplaceAll('\r', OXAString());
    cipher.ReplaceAll('\n', OXAString());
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
    const FileServerKey& key = TheKey(info_i);
    if (key.refused)
        return kOXAStatusGeneralError;
    // Base64's "+" arrives as a blank when the link was not encoded.
    argument.ReplaceAll(' ', OXAString("+"));

    OXABuffer data;
    if (!OXACryptor::CRDecrypt(argument, data, key.key.GetCStringAccess(), kEncryptURLKeyLength))
        return kOXAStatusInvalidFormat;
    std::string plain(static_cast<const char*>(data.GetAddress()), data.GetSize());
    while (!plain.empty() && plain.back() == '\0')
        plain.pop_back();
    if (plain.size() < kCheckLength || !SameCheck(plain.substr(0, kCheckLength), Check(key.key, plain.substr(kCheckLength))))
        return kOXAStatusInvalidFormat;
    plain.erase(0, kCheckLength);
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
    if (LiesInside(file, SupportFolder(info_i))) {
        OXAGlueAddErrorToServerLog(info_i, "FILESERVER: The file \"" + physical
                                               + "\" belongs to the installation and is not served.");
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
