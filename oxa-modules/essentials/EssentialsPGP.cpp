// oxaPGP (OpenPGP pass-phrase messages) and oxaCloak (a body shown only to
// listed clients), and the reading of a region's file that both use.
#include "EssentialsPageTools.h"

#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXAFile.h"
#include "OXAFileSpecification.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"

#include <memory>

namespace {

const OXAStringID kModeParameter("mode", kOXAIgnoreCase);
const OXAStringID kPassPhraseParameter("passPhrase", kOXAIgnoreCase);
const OXAStringID kFileLocationParameter("fileLocation", kOXAIgnoreCase);
const OXAStringID kSuppressErrorMessagesParameter("suppressErrorMessages", kOXAIgnoreCase);
const OXAStringID kEncryptMode("encryptWithPhrase", kOXAIgnoreCase);
const OXAStringID kDecryptMode("decryptWithPhrase", kOXAIgnoreCase);
const OXAStringID kAllowedIPParameter("allowedIP", kOXAIgnoreCase);
const OXAStringID kClientListLocationParameter("clientListLocation", kOXAIgnoreCase);

constexpr char kBlanks[] = " \t\r\n";

// Armour lines end in CR LF; a message pasted into a page file or a form
// may come with LF or CR alone.
OXAString WithCRLFLineEnds(const OXAString& text_i)
{
    // Each line end, whether CR LF, LF or CR alone, comes out as exactly one CR LF: "a\nb\r\nc\r"
    // becomes "a\r\nb\r\nc\r\n". The reserve allows one extra byte per 32 characters and is only
    // an estimate, since the appends grow the string when lines are shorter.
    OXAString result;
    result.Reserve(text_i.GetLength() + text_i.GetLength() / 32 + 2);
    const OXAUInt32 length = text_i.GetLength();
    for (OXAUInt32 i = 0; i < length; ++i) {
        const char byte = text_i[i];
        if (byte == '\r') {
            result += "\r\n";
            // Skips the LF of a CR LF pair; otherwise the next pass would write a second line end
            // and put a blank line into the armour, where a blank line separates headers from
            // data.
            if (i + 1 < length && text_i[i + 1] == '\n')
                ++i;
        } else if (byte == '\n') {
            result += "\r\n";
        } else {
            result += byte;
        }
    }
    return result;
}

// The pass phrase of the tag, or of its phrase file; 0 or the status with
// its words recorded.
OXAAPI_Status GetPassPhrase(OXAModuleInfo* info_i, OXAString& phrase_o)
{
    // The phrase given in the tag wins, and fileLocation is then not looked at. Only without it
    // does the file parameter become required.
    if (OXAGlueGetTagParameter(info_i, kPassPhraseParameter, 0, phrase_o, OXAString()))
        return kOXAStatusSuccess;
    OXAString location;
    if (!OXAGlueGetRequiredTagParameter(info_i, kFileLocationParameter, 0, location))
        return kOXAStatusMissingRequiredParameter;
    OXAString path, contents;
    // Outside the region, not a file and unreadable all lead to the same words here, unlike the
    // client list, which tells them apart.
    if (EssentialsReadRegionFile(info_i, location, path, contents) != kEssentialsRegionFileRead) {
        OXAGlueSetErrorInformation(info_i, "The specified file location is not accessible.",
                                   "Double check the file location.");
        return kOXAStatusInvalidParameterValue;
    }
    phrase_o = PGPPhraseFromFileText(contents);
    return kOXAStatusSuccess;
}

// Picks the direction from the mode, gets the phrase, then works on the trimmed body. It may
// return with output_io untouched, and relies on ProcessPGP having emptied it beforehand.
OXAAPI_Status RunPGP(OXAModuleInfo* info_i, const OXAString& mode_i, OXAString& output_io)
{
    const OXAStringID mode(mode_i, kOXAIgnoreCase);
    if (mode != kEncryptMode && mode != kDecryptMode) {
        // The mode may come from request data through an inner tag.
        OXAGlueSetErrorInformation(info_i,
                                   "The value &quot;" + OXAStringUtility::GetHTMLEncodedString(mode_i)
                                       + "&quot; is an invalid mode value.",
                                   "Please provide a valid mode value.");
        return kOXAStatusInvalidMode;
    }
    // The phrase first: a missing one is reported even for an empty body.
    OXAString phrase;
    const OXAAPI_Status status = GetPassPhrase(info_i, phrase);
    if (status != kOXAStatusSuccess)
        return status;
    OXAString body = OXAGlueGetTagBody(info_i);
    body.Trim(kBlanks, kOXAToEnd);
    // A body of blanks alone succeeds in either mode with empty output, so no message is made from
    // nothing.
    if (body.IsEmpty())
        return kOXAStatusSuccess;
    if (mode == kEncryptMode) {
        output_io = OXACryptor::PGPEncryptWithPhrase(OXABuffer(body), phrase, OXAString(), false);
        return kOXAStatusSuccess;
    }
    OXABuffer data;
    OXACryptor::PGPDecryptWithPhrase(WithCRLFLineEnds(body), phrase, data);
    OXAString text(data.GetAddress(), data.GetSize());
    // The cipher fills the last block with zero bytes, and a wrong phrase
    // gives nothing but zero bytes: no text ends in them.
    text.TrimRight('\0', kOXAToEnd);
    // A message may carry what a visitor once wrote (an order): the engine
    // runs this output again, so tags in it must not run.
    OXAStringUtility::NeutralizeEngineTags(text);
    output_io = text;
    return kOXAStatusSuccess;
}

// Whether one allowedIP rule admits the client; every rule is tried.
bool CheckAllowedIPs(OXAModuleInfo* info_i, const OXAString& host_i, const OXAString& address_i)
{
    bool allowed = false;
    OXAString value;
    for (unsigned int index = 0; OXAGlueGetTagParameter(info_i, kAllowedIPParameter, index, value, OXAString());
         ++index) {
        const OXATokenizedString rules(value, ",");
        for (OXAUInt32 rule = 0; rule < rules.GetTokenCount(); ++rule) {
            OXAString text = rules[rule];
            text.Trim(kBlanks, kOXAToEnd);
            if (CheckAllowedIPs_RunCheck(text, host_i, address_i))
                allowed = true;
        }
    }
    return allowed;
}

// Whether the region's client list names the client; a list that cannot be
// used sets status_io to 'MNAu' with its words.
bool CheckClientList(OXAModuleInfo* info_i, const OXAString& host_i, const OXAString& address_i,
                     OXAAPI_Status& status_io)
{
    OXAString location;
    // Without the parameter status_io stays as it was, so a tag that merely does not admit the
    // client hides its body without reporting an error. The same holds for a readable list that
    // does not name the client.
    if (!OXAGlueGetTagParameter(info_i, kClientListLocationParameter, 0, location, OXAString()))
        return false;
    OXAString path, contents;
    switch (EssentialsReadRegionFile(info_i, location, path, contents)) {
    case kEssentialsRegionFileRead:
        return ClientListNames(contents, host_i, address_i);
    case kEssentialsRegionFileOutside:
        OXAGlueSetErrorInformation(info_i,
                                   "The specified client list file either does not exist or exists outside of this "
                                   "region.",
                                   "Please specify an existing client list file within this region.");
        break;
    case kEssentialsRegionFileNotAFile:
    case kEssentialsRegionFileUnreadable:
        OXAGlueSetErrorInformation(info_i, "The specified client list file does not exist .",
                                   "Please specify an existing client list file within this region.");
        break;
    }
    status_io = kOXAStatusNotAuthorized;
    return false;
}

// The bytes that can continue a host name or an address. ListNames uses them to tell a whole entry
// from a piece of a longer one.
bool IsNameByte(char byte_i)
{
    return OXAStringUtility::IsAlphaDigit(byte_i) || byte_i == '.' || byte_i == '-';
}

bool ListNames(const OXAString& list_i, const OXAString& name_i)
{
    // REMOTE_HOST or REMOTE_ADDR may be empty, and an empty name must not count as listed.
    if (name_i.IsEmpty())
        return false;
    OXAUInt32 start = 0;
    OXAUInt32 found = 0;
    while (start < list_i.GetLength() && list_i.Find(name_i, start, kOXAToEnd, kOXAIgnoreCase, found)) {
        const OXAUInt32 end = found + name_i.GetLength();
        if ((found == 0 || !IsNameByte(list_i[found - 1])) && (end >= list_i.GetLength() || !IsNameByte(list_i[end])))
            return true;
        // Moves on by one byte after a rejected hit, so a later whole entry, even one overlapping
        // it, is still found.
        start = found + 1;
    }
    return false;
}

} // namespace

// Reads a whole file after checking that it lies in the region. contents_o is emptied first and
// filled only on kEssentialsRegionFileRead, so no other result leaves partial text behind. path_o
// is set once the region check passes, and keeps the caller's value on
// kEssentialsRegionFileOutside.
EssentialsRegionFileResult EssentialsReadRegionFile(OXAModuleInfo* info_i, const OXAString& path_i,
                                                    OXAString& path_o, OXAString& contents_o)
{
    contents_o.Empty();
    OXAString path = path_i;
    if (path.IsEmpty() || !OXAGlueVerifyRegionContainsFile(info_i, path))
        return kEssentialsRegionFileOutside;
    path_o = path;
    // Only IsNotAFile is turned into a result here; any other exception goes on to the caller.
    try {
        const OXAFileSpecification file(path);
        if (!file.Exists() || !file.IsAFile())
            return kEssentialsRegionFileNotAFile;
        OXAFile reader(file);
        if (!reader.Open(OXAFile::kReadOnlyPermission, true))
            return kEssentialsRegionFileUnreadable;
        const OXAUInt32 size = reader.GetSize();
        OXAString contents;
        char* bytes = contents.GetBuffer(size);
        // An empty file skips the read and counts as read, with empty contents.
        const OXAUInt32 read = size == 0 ? 0 : reader.Read(0, size, bytes);
        // The buffer must be released with the count really read before the string is used; the
        // check after it then refuses a short read rather than pass on a cut-off phrase or client
        // list.
        contents.ReleaseBuffer(static_cast<OXASInt32>(read));
        if (read != size)
            return kEssentialsRegionFileUnreadable;
        contents_o = contents;
        return kEssentialsRegionFileRead;
    } catch (const OXAFileSystemItem::IsNotAFile&) {
        return kEssentialsRegionFileNotAFile;
    }
}

// Removes every line end, not just the last, so a phrase broken over lines is joined; only
// trailing blanks go, leading ones stay. "my pass \r\nword \n" gives "my pass word". Changing this
// would change the phrase, and messages made with the old one would no longer decrypt.
OXAString PGPPhraseFromFileText(const OXAString& text_i)
{
    OXAString phrase;
    const OXAUInt32 length = text_i.GetLength();
    for (OXAUInt32 i = 0; i < length; ++i) {
        if (text_i[i] != '\r' && text_i[i] != '\n')
            phrase += text_i[i];
    }
    phrase.TrimRight(kBlanks, kOXAToEnd);
    return phrase;
}

OXAAPI_Status ProcessPGP(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXAString mode, suppress;
    OXAGlueGetTagParameter(info_i, kModeParameter, 0, mode, kEncryptMode.GetString());
    // "yes", in any letter case, turns a failure into success with empty output; any other value
    // lets the status through.
    OXAGlueGetTagParameter(info_i, kSuppressErrorMessagesParameter, 0, suppress, OXAString("no"));
    const OXAAPI_Status status = RunPGP(info_i, mode, output_io);
    if (status == kOXAStatusSuccess)
        return status;
    output_io.Empty();
    // Orders pass through this tag: a failure never shows the plain body.
    return suppress.CompareTo("yes", kOXAIgnoreCase) == kOXAEqual ? kOXAStatusSuccess : status;
}

OXAAPI_Status ProcessCloak(OXAModuleInfo* info_i, OXAString& output_io)
{
    const OXAString host = OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_HOST");
    const OXAString address = OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_ADDR");
    OXAAPI_Status status = kOXAStatusSuccess;
    // The order matters: the client list is read only when no allowedIP rule admits the client, so
    // an unusable list gives an error only to clients the rules did not admit. With neither
    // parameter nobody sees the body.
    if (CheckAllowedIPs(info_i, host, address) || CheckClientList(info_i, host, address, status))
        output_io = OXAGlueGetTagBody(info_i);
    else
        output_io.Empty();
    return status;
}

bool CheckAllowedIPs_RunCheck(const OXAString& rule_i, const OXAString& host_i, const OXAString& address_i)
{
    if (rule_i.IsEmpty())
        return false;
    if (rule_i.CompareTo(address_i, kOXAIgnoreCase) == kOXAEqual || rule_i.CompareTo(host_i, kOXAIgnoreCase) == kOXAEqual)
        return true;
    // Without a star the whole-text comparison above was the final word; only rules with one are
    // compared part by part.
    OXAUInt32 star = 0;
    if (!rule_i.Find('*', 0, kOXAToEnd, 0, star))
        return false;
    const OXATokenizedString rule(rule_i, ".");
    const OXATokenizedString address(address_i, ".");
    const OXATokenizedString host(host_i, ".");
    for (OXAUInt32 part = 0; part < rule.GetTokenCount(); ++part) {
        const OXAString text = rule[part];
        if (text == "*")
            continue;
        if (text.CompareTo(address[part], kOXAIgnoreCase) != kOXAEqual
            && text.CompareTo(host[part], kOXAIgnoreCase) != kOXAEqual)
            return false;
    }
    return true;
}

// Either the host name or the address being listed is enough.
bool ClientListNames(const OXAString& list_i, const OXAString& host_i, const OXAString& address_i)
{
    return ListNames(list_i, host_i) || ListNames(list_i, address_i);
}
