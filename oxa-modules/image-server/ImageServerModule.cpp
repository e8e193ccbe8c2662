// The image-server module on the module skeleton: no per-region switch, no
// preferences page, no database; one tag and one action (see
// ImageServerModule.h).
#include "ImageServerModule.h"

#include "OXADebug.h"
#include "OXAFileSpecification.h"
#include "OXAFileStream.h"
#include "OXAHTTPResponse.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

namespace {

const char kWhitespace[] = " \t\r\n";
const char kImageStartTag[] = "<IMAGE ";
constexpr OXAUInt32 kImageStartTagLength = sizeof(kImageStartTag) - 1;
constexpr OXAUInt32 kDataFileBufferSize = 16384;
// The language number of English, as the region preferences keep it.
constexpr OXAUInt32 kLanguageEnglish = 0x1000000;

// "ImageServer" until 'MIni', then "ImageServer.oxamodule".
OXAStringID myActionName("ImageServer", kOXAIgnoreCase);

OXAImageDictionary& Images()
{
    static OXAImageDictionary images;
    return images;
}

int HexDigitValue(char digit_i)
{
    if (digit_i >= '0' && digit_i <= '9')
        return digit_i - '0';
    if (digit_i >= 'A' && digit_i <= 'F')
        return digit_i - 'A' + 10;
    return 0;
}

} // namespace

void OXAImageServerModuleImageFileProcessor::AppendHexBytes(const OXAString& text_i, OXAString& bytes_io)
{
    OXAString digits;
    digits.Reserve(text_i.GetLength());
    const char* bytes = text_i.GetCStringAccess();
    for (OXAUInt32 index = 0; index < text_i.GetLength(); ++index)
        if (bytes[index] != ' ' && bytes[index] != '\t' && bytes[index] != '\r' && bytes[index] != '\n')
            digits.Append(bytes[index]);
    digits.ConvertToUppercase();
    const char* pairs = digits.GetCStringAccess();
    // An odd last digit has no partner: it is dropped, the pairs before it kept.
    for (OXAUInt32 index = 0; index + 1 < digits.GetLength(); index += 2)
        bytes_io.Append(static_cast<char>(HexDigitValue(pairs[index]) * 16 + HexDigitValue(pairs[index + 1])));
}

void OXAImageServerModuleImageFileProcessor::LoadImages(OXADataStream& stream_i, OXAImageDictionary& images_io)
{
    Process(stream_i);
    for (TokenListEntry* entry = GetFirstTokenInList(); entry; entry = entry->nextEntry) {
        if (entry->token.type != kPairedHTMLTagToken)
            continue;
        const OXAString& tag = entry->token.text;
        TokenListEntry* closing = entry->typeSpecificData.startTag.associatedEndTagToken;
        if (!tag.BeginsWith(kImageStartTag, kOXAIgnoreCase)) {
            // Another element: skipped with everything inside it.
            if (closing)
                entry = closing;
            continue;
        }
        OXAUInt32 nameStart = 0, nameEnd = 0;
        if (!tag.Find("name=\"", kImageStartTagLength, kOXAToEnd, kOXAIgnoreCase, nameStart))
            continue;
        nameStart += 6;
        if (!tag.Find('"', nameStart, kOXAToEnd, 0, nameEnd))
            continue;
        OXAString name = tag.GetSubstring(nameStart, nameEnd - nameStart);
        name.Trim(kWhitespace, kOXAToEnd);
        OXAString bytes;
        for (TokenListEntry* inside = entry->nextEntry; inside && inside != closing; inside = inside->nextEntry)
            AppendHexBytes(inside->token.text, bytes);
        // Add keeps the first image of a name.
        if (name.IsNotEmpty() && bytes.IsNotEmpty())
            images_io.Add(OXAStringID(name, kOXAIgnoreCase), bytes);
    }
    EmptyTokenList();
}

void InitializeImageDatabase(const OXAString& path_i)
{
    try {
        OXAFileStream stream(OXAFileSpecification(path_i), kDataFileBufferSize);
        OXAImageServerModuleImageFileProcessor().LoadImages(stream, Images());
    } catch (const OXAFileSystemItem::IsNotAFile&) {
        // A folder of that name: no images.
    }
}

OXAString GetImageDataStream(const OXAStringID& name_i)
{
    OXAString bytes;
    Images().Find(name_i, bytes);
    return bytes;
}

OXAString GetImageContentType(const OXAString& bytes_i)
{
    static const char kJFIF[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF";
    // BeginsWith never reads past the bytes there are.
    if (bytes_i.BeginsWith("GIF", 3, 0))
        return "image/gif";
    if (bytes_i.BeginsWith(kJFIF, sizeof(kJFIF) - 1, 0))
        return "image/jpeg";
    return "application/octet-stream";
}

OXAAPI_Status ProcessImageServerTag(OXAModuleInfo* info_i, OXAString& output_io)
{
    static const OXAStringID kModeParameter("mode", kOXAIgnoreCase);
    static const OXAStringID kNameParameter("name", kOXAIgnoreCase);
    static const OXAStringID kDelimiterParameter("delimiter", kOXAIgnoreCase);
    static const OXAStringID kServe("serve", kOXAIgnoreCase);
    static const OXAStringID kHasImage("hasImage", kOXAIgnoreCase);
    static const OXAStringID kGetImageList("getImageList", kOXAIgnoreCase);
    // The img attributes serve writes when given, in this order.
    static const char* const kAttributes[] = {"border", "width", "height", "align", "alt"};

    OXAStringID mode;
    OXAGlueGetTagParameter(info_i, kModeParameter, 0, mode, kServe);
    if (mode == kServe) {
        OXAString name;
        if (!OXAGlueGetRequiredTagParameter(info_i, kNameParameter, 0, name))
            return kOXAStatusMissingRequiredParameter;
        // The values may come from the request: none may leave its attribute
        // or carry an engine tag.
        output_io << "<img name=\"" << OXAStringUtility::GetHTMLAttributeSafeString(name) << "\" src=\""
                  << myActionName.GetString() << "?name=" << OXAStringUtility::GetURLEncodedString(name, false)
                  << "\"";
        for (const char* attribute : kAttributes) {
            OXAString value;
            OXAGlueGetTagParameter(info_i, OXAStringID(attribute, kOXAIgnoreCase), 0, value, OXAString());
            if (value.IsNotEmpty())
                output_io << " " << attribute << "=\"" << OXAStringUtility::GetHTMLAttributeSafeString(value) << "\"";
        }
        output_io << ">";
        return kOXAStatusSuccess;
    }
    if (mode == kHasImage) {
        OXAStringID name;
        OXAGlueGetTagParameter(info_i, kNameParameter, 0, name, OXAStringID());
        OXAString bytes;
        output_io << (Images().Find(OXAStringID(name, kOXAIgnoreCase), bytes) ? "yes" : "no");
        return kOXAStatusSuccess;
    }
    if (mode == kGetImageList) {
        OXAString delimiter;
        OXAGlueGetTagParameter(info_i, kDelimiterParameter, 0, delimiter, OXAString("\r\n"));
        // The main dictionary is ordered by identifier number; this one by name.
        TOXAProtectedDictionary<OXAString, OXAString> sorted;
        OXAImageDictionary& images = Images();
        for (OXAUInt32 position = 0; position < images.GetElementCount(); ++position) {
            OXAStringID name;
            OXAString bytes;
            if (images.GetElement(position, name, bytes))
                sorted.Add(name.GetString(), bytes);
        }
        OXAString list;
        for (OXAUInt32 position = 0; position < sorted.GetElementCount(); ++position) {
            OXAString name, bytes;
            if (sorted.GetElement(position, name, bytes))
                list << name << delimiter;
        }
        if (list.IsNotEmpty())
            list.TrimRight(delimiter.GetLength());
        output_io << list;
        return kOXAStatusSuccess;
    }
    output_io.Empty();
    OXAGlueSetErrorInformation(info_i, "The specified mode is invalid.",
                               "Please specify a valid value for the mode parameter.");
    return kOXAStatusInvalidMode;
}

OXAAPI_Status ProcessImageServerAction(OXAModuleInfo* info_i, OXAString& output_io)
{
    if (OXAGlueGetActionName(info_i) != myActionName)
        OXAReportInvariantInUnit("image-server/ImageServerModule", "STATE WARNING: ",
                                 "OXAGlueGetActionName(processingInfo) != myActionName", false);
    OXAString name;
    OXAGlueGetPathArgument(info_i, "name", 0, name, OXAString());
    const OXAString bytes = GetImageDataStream(OXAStringID(name, kOXAIgnoreCase));
    if (bytes.IsEmpty()) {
        OXAGlueSetErrorInformation(info_i, "The specified image was not found.", "Please specify an existing image.");
        output_io.Empty();
        return kOXAStatusNotFound;
    }
    OXAHTTPResponse response(kLanguageEnglish);
    response.SetContentType(GetImageContentType(bytes));
    output_io = response.GetResponse(bytes.GetLength());
    output_io << bytes;
    return kOXAStatusSuccess;
}

namespace {

bool LoadImagesAtStart(OXAModuleInfo* info_i)
{
    OXAString folder;
    const bool found = OXAGlueGetModuleParentFolderPath(info_i, folder);
    // The host's folder path ends in "/". Read whatever the earlier results.
    InitializeImageDatabase(folder + kOXAImageServerDataFileName);
    return found;
}

void FreeImages(OXAModuleInfo*)
{
    Images().Empty();
}

const OXAModuleTag kTags[] = {
    // tag               options                            handler
    {"oxaImageServer", kOXATagOptionProhibitClosingTag, ProcessImageServerTag},
};

const OXAModuleAction kActions[] = {
    // action        handler                    the name the host hands back
    {"ImageServer", ProcessImageServerAction, &myActionName},
};

const OXAModuleDescription kImageServerModule = {
    "Image Server Module",                   // kOXAImageServerModuleName
    "3.2.3",                                 // version
    "The OXA Developers",                    // author
    "http://versiontracker.oxa.example/",    // version-tracker address
    "image-server/ImageServerModule",        // source path of the assertion texts
    kOXAModuleWithoutDatabase,
    kTags,
    kActions,
    kOXAModuleUnmatchedActionRunsFirstRow,   // the one action serves every name the module gets
    kOXAModuleNoRegionSwitch,                // oxaImageServer cannot be switched off for a region
    {kOXAModuleNoPreferences},               // 'MGPr' and 'MSPr' answer 'MUnF'
    {LoadImagesAtStart, FreeImages},
    nullptr,                                 // no developer ID
    kOXAModuleServiceCalls,
    kOXAModuleSingleSteps,
    kOXAModuleTagEntries,                    // the host calls a tag's row at once
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kImageServerModule, info_i);
}
