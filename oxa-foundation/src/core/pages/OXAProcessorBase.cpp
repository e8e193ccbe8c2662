/*
 * Collects what a page request brings with it and answers lookups on it: header fields, URL and
 * post arguments, CGI variables, and the paths of the region's upload and data folders. Header
 * text is parsed into a dictionary that may be shared between processors on one thread, while CGI
 * variables start as one shared default set and are copied before the first change. Arguments from
 * the query string and from a URL-encoded body pass through the same splitter, and multipart
 * bodies go to OXAStringUtility with the region's upload rules. Header fields have to be added
 * before a URL-encoded body is read or parsed, because the content type is looked up among them.
 * Names are matched without regard to case throughout.
 */
#include "OXAProcessorBase.h"

#include "OXACore.h"
#include "OXADomainPreferences.h"
#include "OXAPreferences.h"
#include "OXARegionPreferences.h"
#include "OXATokenizedString.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace {

const char kWhitespace[] = " \t\r\n";
const char kURLEncodedContentType[] = "application/x-www-form-urlencoded";
const char kMultipartContentType[] = "multipart/form-data";

// The stored name of each field code.
const struct
{
    OXAProcessorBase::HTMLRequestField myField;
    const char* myName;
} kRequestFieldNames[] = {
    {OXAProcessorBase::kAcceptEncodingField, "ACCEPT_ENCODING"},
    {OXAProcessorBase::kAcceptLanguageField, "ACCEPT_LANGUAGE"},
    {OXAProcessorBase::kAcceptField, "ACCEPT"},
    {OXAProcessorBase::kAuthorizationField, "AUTHORIZATION"},
    {OXAProcessorBase::kContentLengthField, "CONTENT_LENGTH"},
    {OXAProcessorBase::kContentTypeField, "CONTENT_TYPE"},
    {OXAProcessorBase::kConnectionField, "CONNECTION"},
    {OXAProcessorBase::kCookieField, "COOKIE"},
    {OXAProcessorBase::kRefererField, "REFERER"},
    {OXAProcessorBase::kUserAgentField, "USER_AGENT"},
    {OXAProcessorBase::kVirtualHostField, "HOST"},
};

// Stored names and looked-up names both become identifiers here, so the two sides agree on case. A
// key built elsewhere without kOXAIgnoreCase could miss an entry that is present.
OXAStringID CaseInsensitiveID(const OXAString& name_i)
{
    return OXAStringID(name_i, kOXAIgnoreCase);
}

// Tests a prefix rather than the whole text, so a content type followed by parameters, such as
// "multipart/form-data; boundary=x", still matches. The trim works on a copy and leaves the
// caller's text alone.
bool TrimmedBeginsWith(const OXAString& text_i, const char* prefix_i)
{
    OXAString text(text_i);
    text.Trim(kWhitespace, kOXAToEnd);
    return text.BeginsWith(prefix_i, kOXAIgnoreCase);
}

// The boundary parameter of a multipart form post's CGI variable
// CONTENT_TYPE; false for another content type or without one.
bool GetMultipartBoundary(const OXACGIEnvironmentVariables& variables_i, OXAString& boundary_o)
{
    const OXAString contentType = variables_i.Get(OXACGIEnvironmentVariables::kContentType);
    if (!TrimmedBeginsWith(contentType, kMultipartContentType))
        return false;
    // For multipart/form-data; boundary="abc" the pieces are the media type, which the loop passes
    // over, and the parameter, which ends up as abc without its quotes.
    const OXATokenizedString parameters(contentType, ";");
    for (OXAUInt32 i = 0; i < parameters.GetTokenCount(); ++i) {
        OXAString parameter = parameters[i];
        parameter.Trim(kWhitespace, kOXAToEnd);
        if (!parameter.BeginsWith("boundary", kOXAIgnoreCase))
            continue;
        // Eight is the length of "boundary". What follows must be "=", perhaps after blanks, so a
        // longer name such as "boundaryx=1" is passed over and the search goes on.
        parameter.TrimLeft(8);
        parameter.Trim(kWhitespace, kOXAToEnd);
        if (!parameter.BeginsWith('='))
            continue;
        parameter.TrimLeft(1);
        parameter.Trim(kWhitespace, kOXAToEnd);
        // The quotes belong to the parameter's syntax and not to the boundary; left in place, they
        // would keep it from matching the delimiter lines in the body.
        if (parameter.BeginsWith('"'))
            parameter.TrimLeft(1);
        if (parameter.EndsWith('"'))
            parameter.TrimRight(1);
        boundary_o = parameter;
        return true;
    }
    return false;
}

// The region's upload rules: the file-name patterns, emptied unless the
// client's address is allowed, and the size limit.
struct UploadRules
{
    // Only the patterns depend on the client's address. The size limit is filled in either way.
    OXATokenizedString myPatterns;
    OXAUInt32 mySizeLimit;
};

UploadRules GetUploadRules(const OXACGIEnvironmentVariables& variables_i, const OXARegionPreferences& region_i)
{
    UploadRules rules{OXATokenizedString(region_i.GetFileUploadPatternList(), OXARegionPreferences::kUploadListSeparator),
                      region_i.GetFileUploadMaxSize()};
    const OXATokenizedString addresses(region_i.GetFileUploadIPList(), OXARegionPreferences::kUploadListSeparator);
    // The address comes from the CGI variables passed in, so a caller must hand over the set that
    // belongs to this request and not the shared default one.
    if (!OXAStringUtility::ValidateIP(variables_i.Get(OXACGIEnvironmentVariables::kRemoteAddress), addresses))
        rules.myPatterns.Empty();
    return rules;
}

// Appends the folder and "/" to the path and makes the folder when missing.
void AppendDataFolder(OXAString& path_io, const OXAString& name_i)
{
    // The name is joined on directly, so the path must already end with the delimiter. It ends
    // with one again afterwards, which lets calls be chained: "/d/" with "DB" gives "/d/DB/",
    // ready for the next folder.
    path_io << name_i << OXAString(OXAFileSystemItem::kPlatformPathDelimiter);
    const OXAFolderSpecification folder(path_io);
    if (!folder.Exists())
        folder.Create();
}

} // namespace

// The database manager starts with three empty strings and is set up in the body from the core.
// The CGI variables point at the shared default set, so building a processor copies none of them.
OXAProcessorBase::OXAProcessorBase(OXACore& core_i, OXAPreferences& preferences_i, OXADomainPreferences& domain_i,
                                   OXARegionPreferences& region_i, OXAModuleHost& moduleHost_i,
                                   const OXAFolderSpecification& engineFolder_i,
                                   const OXAFolderSpecification& webServerRoot_i,
                                   const OXAStringID& requestMethod_i, OXAUInt32 languageCode_i)
    : myRequestMethod(requestMethod_i),
      myCore(core_i),
      myModuleHost(moduleHost_i),
      myEngineFolder(engineFolder_i),
      myWebServerRootFolder(webServerRoot_i),
      myPreferences(preferences_i),
      myDomainPreferences(domain_i),
      myRegionPreferences(region_i),
      myDatabaseManager(OXAString(), OXAString(), OXAString()),
      myLanguageCode(languageCode_i),
      myCGIVariables(&NewCGIVariables())
{
    myDatabaseManager.SetLogFile(core_i.GetLogFile());
    // Requests reuse the process's connection to their data source.
    myDatabaseManager.SetKeepsConnection(true);
    myDatabaseManager.SetContext(core_i);
}

OXAProcessorBase::~OXAProcessorBase() = default;

// Each call returns the same object, built on the first one; C++ makes that initialisation safe
// between threads. The setters below replace the pointer to it with one to a private copy and
// never write to it.
const OXACGIEnvironmentVariables& OXAProcessorBase::NewCGIVariables()
{
    // Never changed: read by every thread.
    static const OXACGIEnvironmentVariables variables;
    return variables;
}

void OXAProcessorBase::SetCGIEnvironmentVariables(const OXACGIEnvironmentVariables& variables_i)
{
    // A private copy that already exists is assigned to in place, so myCGIVariables goes on
    // pointing at the right object.
    if (myOwnCGIVariables) {
        *myOwnCGIVariables = variables_i;
        return;
    }
    myOwnCGIVariables = std::make_unique<OXACGIEnvironmentVariables>(variables_i);
    myCGIVariables = myOwnCGIVariables.get();
}

// Copies on first write. The private set starts from whatever myCGIVariables points at, so setting
// one variable keeps the values of all the others. The pointer must move to the copy as well, or
// readers would go on seeing the old set.
void OXAProcessorBase::SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::Variable variable_i,
                                                 const OXAString& value_i)
{
    if (!myOwnCGIVariables) {
        myOwnCGIVariables = std::make_unique<OXACGIEnvironmentVariables>(*myCGIVariables);
        myCGIVariables = myOwnCGIVariables.get();
    }
    myOwnCGIVariables->Set(variable_i, value_i);
}

namespace {

// The fields of the last header text parsed on this thread: a client sends
// the same headers request after request.
struct ParsedRequestFields
{
    // The complete header text is the key, so a single changed byte leads to a new parse.
    OXAString text;
    // Points to const because processors hold the same dictionary; whoever needs to add to it has
    // to copy it first.
    std::shared_ptr<const OXAProcessorBase::RequestFieldDictionary> fields;
};
// One entry per thread, so neither the lookup nor the replacement needs a lock.
thread_local ParsedRequestFields ourLastRequestFields;

} // namespace

// Takes one of two paths. With no fields yet, the processor shares the dictionary kept for this
// thread and parses only if the text differs from the last one. With fields present, it extends a
// private copy. Since the first value stored for a name stays, fields from an earlier call win
// over the same names in a later one.
void OXAProcessorBase::AddHTMLRequestFields(const OXAString& allHTTP_i)
{
    if (myRequestFields && myRequestFields->GetElementCount() != 0) {
        // The present dictionary may also be held by the thread's entry or by another processor,
        // so the additions go into a copy that then takes its place.
        auto fields = std::make_shared<RequestFieldDictionary>(*myRequestFields);
        AddHTMLRequestFields(allHTTP_i, *fields);
        myRequestFields = std::move(fields);
        return;
    }
    ParsedRequestFields& last = ourLastRequestFields;
    if (!last.fields || last.text != allHTTP_i) {
        // The fields are dropped first and set last. If parsing or copying the text throws, the
        // entry is left without fields and the next call parses again, instead of pairing old
        // fields with new text.
        last.fields.reset();
        auto fields = std::make_shared<RequestFieldDictionary>();
        AddHTMLRequestFields(allHTTP_i, *fields);
        last.text = allHTTP_i;
        last.fields = std::move(fields);
    }
    myRequestFields = last.fields;
}

// Gives an empty dictionary when no fields were added, so callers need no null check. The
// reference should not be kept across AddHTMLRequestFields, which can release the dictionary
// behind it.
const OXAProcessorBase::RequestFieldDictionary& OXAProcessorBase::GetHTMLRequestFields() const
{
    static const RequestFieldDictionary kNoFields;
    return myRequestFields ? *myRequestFields : kNoFields;
}

void OXAProcessorBase::AddHTMLRequestFields(const OXAString& allHTTP_i, RequestFieldDictionary& fields_io)
{
    const OXATokenizedString lines = OXACore::GetAllHTTPLines(allHTTP_i);
    OXAString name;
    OXAString value;
    // From the last line up: the first value stored for a name stays, so a
    // repeated field keeps its last value.
    for (OXAUInt32 i = lines.GetTokenCount(); i > 0; --i) {
        // i is one more than the index, which lets the unsigned counter stop at zero without
        // wrapping; with no lines the body doesn't run. Lines that don't hold a field are skipped.
        if (!OXACore::GetAllHTTPField(lines[i - 1], name, value))
            continue;
        // Brings header names to the form used in kRequestFieldNames: "User-Agent" becomes
        // "USER_AGENT". Without this the lookups by field code would find nothing for names with a
        // hyphen.
        name.ConvertToUppercase();
        name.ReplaceAll('-', OXAString("_"));
        fields_io.Add(CaseInsensitiveID(name), value);
    }
}

// Turns the code into its stored name and looks that up. A code that isn't in the table gives an
// empty string.
OXAString OXAProcessorBase::GetHTMLRequestFieldValue(HTMLRequestField field_i) const
{
    for (const auto& field : kRequestFieldNames) {
        if (field.myField == field_i)
            return GetHTMLRequestFieldValue(OXAString(field.myName));
    }
    return OXAString();
}

// Expects the stored form of the name, with underscores: "USER_AGENT" or "user_agent", but not
// "User-Agent", since only case is evened out here. Before any fields are added the result is
// empty.
OXAString OXAProcessorBase::GetHTMLRequestFieldValue(const OXAString& name_i) const
{
    OXAString value;
    if (myRequestFields)
        myRequestFields->Find(CaseInsensitiveID(name_i), value);
    return value;
}

// Appends to the list, so several calls add up. Of the pieces "a=1", "b=" and "c" only the first
// is stored: "c" has no equals sign and "b=" has no value, so a later lookup treats both as not
// sent.
void OXAProcessorBase::AddArguments(const OXAString& text_i, bool decodeNames_i, ArgumentList& arguments_io)
{
    if (text_i.IsEmpty())
        return;
    const OXATokenizedString pieces(text_i, kURLPathArgumentStreamDelimiter);
    for (OXAUInt32 i = 0; i < pieces.GetTokenCount(); ++i) {
        const OXAString piece = pieces[i];
        OXAUInt32 equals = 0;
        if (!piece.Find('=', 0, kOXAToEnd, 0, equals))
            continue;
        // The split is at the first equals sign, so "x=1=2" gives the name x and the value "1=2".
        OXAString value = piece.GetSubstring(equals + 1, kOXAToEnd);
        if (value.IsEmpty())
            continue;
        // Decoding has to follow the splitting. An encoded "%3D" or an encoded delimiter is then
        // part of the value and can't cut it in two.
        OXAStringUtility::URLDecode(value);
        OXAString name = piece.GetSubstring(0, equals);
        if (decodeNames_i)
            OXAStringUtility::URLDecode(name);
        arguments_io.Add(CaseInsensitiveID(name), value);
    }
}

// Passes false for the names, so they are stored as they appear in the query string and only the
// values are decoded. Post arguments have both decoded.
void OXAProcessorBase::AddURLPathArguments(const OXAString& queryString_i)
{
    AddArguments(queryString_i, false, myURLPathArguments);
}

namespace {

bool GetArgument(const OXAProcessorBase::ArgumentList& list_i, const OXAString& name_i, OXAUInt32 occurrence_i,
                 OXAString& value_o)
{
    return list_i.Get(CaseInsensitiveID(name_i), occurrence_i, value_o);
}

bool GetArgument(const OXAProcessorBase::ArgumentList& list_i, OXAUInt32 index_i, OXAString& name_o,
                 OXAString& value_o)
{
    // Read into a local first, so name_o keeps its old content when the index is past the end.
    OXAStringID name;
    if (!list_i.Get(index_i, name, value_o))
        return false;
    name_o = name.GetString();
    return true;
}

} // namespace

bool OXAProcessorBase::GetURLPathArgument(const OXAString& name_i, OXAUInt32 occurrence_i, OXAString& value_o) const
{
    return GetArgument(myURLPathArguments, name_i, occurrence_i, value_o);
}

bool OXAProcessorBase::GetURLPathArgument(OXAUInt32 index_i, OXAString& name_o, OXAString& value_o) const
{
    return GetArgument(myURLPathArguments, index_i, name_o, value_o);
}

// Reads the content type from the header fields and not from the CGI variables that the multipart
// functions use. Before AddHTMLRequestFields has run the answer is false, and a URL-encoded body
// would then be ignored.
bool OXAProcessorBase::HasURLEncodedContent() const
{
    return TrimmedBeginsWith(GetHTMLRequestFieldValue(kContentTypeField), kURLEncodedContentType);
}

void OXAProcessorBase::AddHTMLPostArguments(const OXAString& body_i)
{
    if (HasURLEncodedContent())
        AddArguments(body_i, true, myPostArguments);
}

bool OXAProcessorBase::GetHTMLPostArgument(const OXAString& name_i, OXAUInt32 occurrence_i, OXAString& value_o) const
{
    return GetArgument(myPostArguments, name_i, occurrence_i, value_o);
}

bool OXAProcessorBase::GetHTMLPostArgument(OXAUInt32 index_i, OXAString& name_o, OXAString& value_o) const
{
    return GetArgument(myPostArguments, index_i, name_o, value_o);
}

void OXAProcessorBase::ParseMultipartHTMLPostArguments(const OXAString& body_i,
                                                       const OXACGIEnvironmentVariables& variables_i,
                                                       const OXARegionPreferences& region_i,
                                                       const OXAString& uploadFolder_i, ArgumentList& arguments_io)
{
    OXAString boundary;
    if (!GetMultipartBoundary(variables_i, boundary))
        return;
    OXAString body(body_i);
    // Trims a copy, since the caller's body is const. The length given to the parser below is
    // taken after the trim and so matches the shortened text.
    body.TrimRight(kWhitespace, kOXAToEnd);
    const UploadRules rules = GetUploadRules(variables_i, region_i);
    OXAStringUtility::ParseMultipartMessage(body, boundary, 0, body.GetLength(), uploadFolder_i, rules.myPatterns,
                                            rules.mySizeLimit, &arguments_io);
}

void OXAProcessorBase::ParseMultipartHTMLPostArguments(OXAStringUtility::MultipartReadProc readProc_i,
                                                       void* context_i, OXAString& pending_io,
                                                       const OXACGIEnvironmentVariables& variables_i,
                                                       const OXARegionPreferences& region_i,
                                                       const OXAString& uploadFolder_i, ArgumentList& arguments_io)
{
    OXAString boundary;
    if (!GetMultipartBoundary(variables_i, boundary))
        return;
    // Kept signed until it has been checked: a length of -1 cast straight to unsigned would ask
    // the reader for 4294967295 bytes. Zero or less ends the call before anything is read through
    // readProc_i.
    const OXASInt32 length =
        OXAStringUtility::GetNumericalRepresentation(variables_i.Get(OXACGIEnvironmentVariables::kContentLength), 10);
    if (length <= 0)
        return;
    const UploadRules rules = GetUploadRules(variables_i, region_i);
    OXAStringUtility::ParseMultipartMessageStream(readProc_i, context_i, static_cast<OXAUInt32>(length), pending_io,
                                                  boundary, uploadFolder_i, rules.myPatterns, rules.mySizeLimit,
                                                  &arguments_io);
}

OXAString OXAProcessorBase::GetRegionUploadFolderPath() const
{
    OXAString root = myWebServerRootFolder.GetPath();
    // Dropping the root's trailing delimiter, and the leading one of the part below, leaves the
    // join to supply exactly one. A root of "/" becomes empty and gets its slash back from the
    // join.
    root.TrimRight(OXAFileSystemItem::kPlatformPathDelimiter, kOXAToEnd);
    OXAString below = OXAFileSystemItem::FileSystemPathnameFromURLPathname(
        myRegionPreferences.GetRegionPath() + "/" + myRegionPreferences.GetFileUploadPath());
    below.TrimLeft(OXAFileSystemItem::kPlatformPathDelimiter, kOXAToEnd);
    OXAString path = root + "/" + below;
    // One pass can leave doubles behind, as "////" may become "//", so it repeats until a pass
    // replaces nothing. Doubles can come from an empty region path or from stray slashes in the
    // preferences.
    while (path.ReplaceAll("//", OXAString("/")) != 0) {
    }
    if (!path.EndsWith(OXAFileSystemItem::kPlatformPathDelimiter))
        path += OXAFileSystemItem::kPlatformPathDelimiter;
    return path;
}

// Appends the body to body_o and returns the number of bytes added. The length comes from the
// process environment and not from myCGIVariables, so values set through the setters have no
// effect here.
OXAUInt32 OXAProcessorBase::read_content_stdin(OXAString& body_o)
{
    const char* setting = getenv("CONTENT_LENGTH");
    // An unset variable counts as -1 and so ends in the same early return as a zero or negative
    // length.
    const OXASInt32 length = setting ? OXAStringUtility::GetNumericalRepresentation(OXAString(setting), 10) : -1;
    if (length < 1 || !HasURLEncodedContent())
        return 0;
    OXAUInt32 remaining = static_cast<OXAUInt32>(length);
    OXAUInt32 appended = 0;
    char buffer[kStandardInputReadSize];
    while (remaining > 0) {
        // Never asks for more than the declared length. The server may keep the stream open after
        // the body, and a further read would then wait for bytes that don't come.
        const size_t wanted = remaining < kStandardInputReadSize ? remaining : kStandardInputReadSize;
        const ssize_t got = read(STDIN_FILENO, buffer, wanted);
        // A signal interrupted the read before any data arrived; nothing is lost and the same read
        // is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the input and a negative count an error. Both keep what has arrived,
        // so the result can be smaller than the declared length.
        if (got <= 0)
            break;
        body_o.Append(buffer, static_cast<OXAUInt32>(got));
        appended += static_cast<OXAUInt32>(got);
        remaining -= static_cast<OXAUInt32>(got);
    }
    return appended;
}

// Builds the path one level at a time, support folder, domain, region and then subfolder, and
// creates each missing level below the support folder before the next is added. Asking for a path
// therefore changes the disk.
OXAString OXAProcessorBase::GetDataFolderPath(const OXAString& domainName_i, const OXAString& regionPath_i,
                                              DataFolderType type_i, const OXAString& customFolderName_i)
{
    // Checked before any folder is made, so a refused name leaves nothing behind. Only this name
    // needs the check: the domain and region pass through GetDataFolderName, and the others are
    // fixed.
    if (type_i == kCustomDataFolder && !IsDataFolderName(customFolderName_i))
        throw OXAFolderSpecification::ItemNotFound("not a folder name: " + customFolderName_i);

    OXAString path = myCore.GetSupportFolderSpecification(OXACore::kDataSupportFolder, true).GetOperatingSystemPathname();
    if (!path.EndsWith(OXAFileSystemItem::kPlatformPathDelimiter))
        path += OXAFileSystemItem::kPlatformPathDelimiter;
    AppendDataFolder(path, GetDataFolderName(domainName_i));
    // The domain's folder lies above the regions, so the region path plays no part in it.
    if (type_i == kDomainDataFolder)
        return path;
    AppendDataFolder(path, GetDataFolderName(regionPath_i));
    switch (type_i) {
    case kDatabaseDataFolder:
        AppendDataFolder(path, "DB");
        break;
    case kFMDataFolder:
        AppendDataFolder(path, "FM");
        break;
    case kCustomDataFolder:
        AppendDataFolder(path, customFolderName_i);
        break;
    // Types without a subfolder of their own get the region's folder.
    default:
        break;
    }
    return path;
}

OXAString OXAProcessorBase::GetDataFolderPath(const OXADomainPreferences& domain_i,
                                              const OXARegionPreferences& region_i, DataFolderType type_i)
{
    // The custom name is empty, which IsDataFolderName refuses, so kCustomDataFolder throws here;
    // the overload below is the one that takes a name.
    return GetDataFolderPath(domain_i.GetDomainName(), region_i.GetRegionPath(), type_i, OXAString());
}

OXAString OXAProcessorBase::GetDataFolderPath(const OXADomainPreferences& domain_i,
                                              const OXARegionPreferences& region_i,
                                              const OXAString& customFolderName_i)
{
    return GetDataFolderPath(domain_i.GetDomainName(), region_i.GetRegionPath(), kCustomDataFolder,
                             customFolderName_i);
}

// Blanks dropped, "/" turned into "_", the first bytes, then the identifier
// of the name as given.
OXAString OXAProcessorBase::GetDataFolderName(const OXAString& name_i)
{
    OXAString name(name_i);
    name.ReplaceAll(' ', OXAString());
    name.ReplaceAll('/', OXAString("_"));
    name = name.GetSubstring(0, kDataFolderNameLength);
    // The identifier is taken from the full name and helps separate names that shorten to the same
    // text: "a b" and "ab" both become "ab". Any change to this scheme would make existing data
    // folders unreachable under their names.
    return name + OXAStringUtility::GetStringRepresentation(CaseInsensitiveID(name_i).GetID());
}

// The name must be a single path component. ".." would climb out of the region's folder, a
// delimiter would reach another level, and a zero byte would end the path early in system calls.
bool OXAProcessorBase::IsDataFolderName(const OXAString& name_i)
{
    return name_i.IsNotEmpty() && name_i != "." && name_i != ".." &&
           !name_i.Contains(OXAFileSystemItem::kPlatformPathDelimiter) && !name_i.Contains(OXAString('\0'));
}

void OXAProcessorBase::GetServerAdminUserPass(OXAString& user_o, OXAString& password_o) const
{
    user_o = myPreferences.GetAdminUsername();
    password_o = myPreferences.GetAdminPassword();
}

void OXAProcessorBase::DisplayWebServerMessage(const OXAString& message_i) const
{
    myCore.DisplayMessage(message_i, 0);
}

void OXAProcessorBase::LogPageProblem(const OXAString& message_i)
{
    myCore.GetLogFile().AddWarning(message_i);
}
