// oxaGet and oxaSet: page variables (the host's, for one request) and site
// variables (records of the table "__OXADB__Variables__", shared with the
// programming module's increment tag).
#include "EssentialsLists.h"
#include "EssentialsModule.h"

#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"

#include <cstring>
#include <memory>

namespace {

const OXAModuleParameterName kScopeParameter("scope");
const OXAStringID kODBCDataSourceParameter("odbcDataSource", kOXAIgnoreCase);
const OXAStringID kODBCUsernameParameter("odbcUsername", kOXAIgnoreCase);
const OXAStringID kODBCPasswordParameter("odbcPassword", kOXAIgnoreCase);

const OXAStringID kSiteScope("site", kOXAIgnoreCase);

// The site variables' table and its layout.
const char kVariablesDatabaseName[] = "__OXADB__Variables__";
const char kNameField[] = "Name";
const char kValueField[] = "Value";
// Beside the value's exact bytes: which of them came from a request
// (OXAInertText::SplitMarks), so that they never run as tags when read back.
const char kMarksField[] = "Marks";
constexpr OXAUInt32 kNameFieldDescriptor = 0x02060032;  // indexed text of 50
constexpr OXAUInt32 kValueFieldDescriptor = 0x00070000; // long text
constexpr OXAUInt32 kMarksFieldDescriptor = 0x00070000; // long text
// A table made before the marks were kept has the first two (fields change
// only while a table holds no records): its values are read as request text
// whole, so no tag stored there runs.
constexpr OXAUInt32 kVariablesFieldCount = 3;
constexpr OXAUInt32 kSharedOpenMode = 2;
constexpr OXAUInt32 kExclusiveOpenMode = 3;


const char kContactAdministrator[] = "Contact the system administrator and report this problem.";

// Records the texts for the page and logs the error text.
void ReportDatabaseError(OXAModuleInfo* info_i, const OXAString& error_i, const OXAString& suggestion_i)
{
    OXAGlueSetErrorInformation(info_i, error_i, suggestion_i);
    OXAGlueAddErrorToServerLog(info_i, error_i);
}

OXAString OpenFailureText(const char* access_i)
{
    return OXAString("The database system was unable to open the &quot;") + kVariablesDatabaseName
           + "&quot; database" + access_i + ".";
}

// The site variables of one tag call: the database services initialised
// with the tag's connection data, the table opened (and built on its first
// use); the destructor closes the table and ends the services, whatever
// happened before.
class SiteVariables
{
public:
    SiteVariables(OXAModuleInfo* info_i, const OXATag& tag_i) : myInfo(info_i)
    {
        myStatus = Open(tag_i);
    }
    ~SiteVariables()
    {
        Close();
        OXAGlueDBTerminate(myInfo);
    }
    SiteVariables(const SiteVariables&) = delete;
    SiteVariables& operator=(const SiteVariables&) = delete;

    // The table is open with its fields.
    bool IsReady() const { return myReady; }
    // Whether the table has the field of the marks.
    bool KeepsMarks() const { return myKeepsMarks; }
    // The opening's status: 0 also for a table of another layout.
    OXAAPI_Status GetStatus() const { return myStatus; }
    OXAUInt32 GetID() const { return myID; }

    // Makes the first record whose Name equals the name, letter case
    // ignored, the current record; a quote or a "*" in the name is part of
    // it.
    bool FindVariable(const OXAString& name_i)
    {
        bool found = false;
        return OXAModuleFindExactly(myInfo, myID, kNameField, name_i, kOXAModuleMatchIgnoringCase, found) ==
                   kOXAStatusSuccess &&
               found;
    }

    void Close()
    {
        if (myID != 0)
            OXAGlueDBCloseDatabase(myInfo, myID);
        myID = 0;
    }

private:
    OXAAPI_Status Open(const OXATag& tag_i)
    {
        OXAString source, user, password;
        OXAGlueGetTagParameter(myInfo, kODBCDataSourceParameter, 0, source, OXAString());
        OXAGlueGetTagParameter(myInfo, kODBCUsernameParameter, 0, user, OXAString());
        OXAGlueGetTagParameter(myInfo, kODBCPasswordParameter, 0, password, OXAString());
        if (OXAAPI_Status status = OXAGlueDBInitialize(myInfo, source, user, password)) {
            ReportDatabaseError(myInfo, "The database system failed to initialize.", kContactAdministrator);
            return status;
        }
        if (OXAAPI_Status status =
                OXAGlueDBOpenDatabase(myInfo, kVariablesDatabaseName, kSharedOpenMode, myID, OXAString())) {
            myID = 0;
            ReportDatabaseError(myInfo, OpenFailureText(""),
                                "The database may be locked for exclusive use.  Try again in a few moments.");
            return status;
        }
        const OXAUInt32 fieldCount = OXAGlueDBGetFieldCount(myInfo, myID);
        OXAUInt32 descriptor = 0;
        myKeepsMarks = fieldCount != kVariablesFieldCount - 1;
        if (fieldCount == 0) {
            // Just made by the open: it gets its fields now.
            if (OXAAPI_Status status = Variables_BuildDatabase(myInfo, myID))
                return status;
        } else if ((fieldCount != kVariablesFieldCount && fieldCount != kVariablesFieldCount - 1) ||
                   (myKeepsMarks &&
                    OXAGlueDBGetFieldInfo(myInfo, myID, OXAString(kMarksField), descriptor) != kOXAStatusSuccess)) {
            const OXAString tagName = tag_i.GetName();
            ReportDatabaseError(myInfo,
                                OXAString("The &quot;") + kVariablesDatabaseName
                                    + "&quot; database is not the proper database layout for " + tagName + " use.",
                                OXAString("Delete the &quot;") + kVariablesDatabaseName + "&quot; database and "
                                    + tagName + " will recreate it automatically.");
            Close();
            return kOXAStatusSuccess;
        }
        myReady = true;
        return kOXAStatusSuccess;
    }

    OXAModuleInfo* myInfo;
    OXAUInt32 myID = 0;
    OXAAPI_Status myStatus = kOXAStatusSuccess;
    bool myReady = false;
    bool myKeepsMarks = true;
};

// The current record's value, with the marks kept beside it.
OXAString ReadValue(OXAModuleInfo* info_i, const SiteVariables& table_i)
{
    const OXAString exact = OXAGlueDBGetLongTextFieldValue(info_i, table_i.GetID(), kValueField);
    if (!table_i.KeepsMarks())
        return OXAInertText::Marked(exact);
    const OXAString marks = OXAGlueDBGetLongTextFieldValue(info_i, table_i.GetID(), kMarksField);
    return marks.IsEmpty() ? exact : OXAInertText::JoinMarks(exact, marks);
}

OXAAPI_Status WriteValue(OXAModuleInfo* info_i, const SiteVariables& table_i, const OXAString& value_i)
{
    OXAString exact, marks;
    OXAInertText::SplitMarks(value_i, exact, marks);
    OXAAPI_Status status = OXAGlueDBSetLongTextFieldValue(info_i, table_i.GetID(), kValueField, exact);
    if (status == kOXAStatusSuccess && table_i.KeepsMarks())
        status = OXAGlueDBSetLongTextFieldValue(info_i, table_i.GetID(), kMarksField, marks);
    return status;
}

// Every site variable of the current search, as an item of that kind.
OXAString ListSiteVariables(OXAModuleInfo* info_i, SiteVariables& table_i, const OXAString& delimiter_i,
                            EssentialsListKind kind_i)
{
    OXAString list;
    const OXAUInt32 id = table_i.GetID();
    if (OXAGlueDBExecuteSearch(info_i, id, OXAString()) != kOXAStatusSuccess)
        return list;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id)) {
        const OXAString name = kind_i == kEssentialsListValues ? OXAString()
                                                                : OXAGlueDBGetTextFieldValue(info_i, id, kNameField);
        const OXAString value = kind_i == kEssentialsListNames ? OXAString() : ReadValue(info_i, table_i);
        EssentialsAppendListItem(list, delimiter_i, kind_i, name, value);
    }
    return list;
}

OXAString ListPageVariables(OXAModuleInfo* info_i, const OXAString& delimiter_i, EssentialsListKind kind_i)
{
    OXAString list;
    OXAString name, value;
    for (OXAUInt32 index = 0; OXAGlueGetPageVariableByIndex(info_i, index, name, value); ++index)
        EssentialsAppendListItem(list, delimiter_i, kind_i, name, value);
    return list;
}

// OXAGlueSetPageVariable's one call, with the name's bytes as they were read.
bool SetPageVariable(OXAModuleInfo* info_i, const OXAModuleParameterText& name_i, const char* value_i,
                     OXAUInt32 valueLength_i)
{
    OXAUInt32 nameSize = name_i.GetLength() + 1;
    OXAUInt32 valueSize = valueLength_i + 1;
    return info_i->OXAServerSupportFunction(info_i->connID_i, kOXAServerSetPageVariable,
                                            const_cast<char*>(name_i.GetText()), &nameSize,
                                            const_cast<char*>(value_i), &valueSize, nullptr) == kOXAStatusSuccess;
}

// What oxaSet trims from its body: one test of a bit rather than four
// comparisons.
inline bool IsBlank(char byte_i)
{
    constexpr unsigned long long kBlanks = (1ULL << ' ') | (1ULL << '\t') | (1ULL << '\r') | (1ULL << '\n');
    const unsigned char byte = static_cast<unsigned char>(byte_i);
    return byte <= ' ' && ((kBlanks >> byte) & 1) != 0;
}

// Inline: a set of a page variable trims at every call.
inline __attribute__((always_inline)) void Trim(const char* text_i, OXAUInt32& start_io, OXAUInt32& end_io)
{
    while (end_io > start_io && IsBlank(text_i[end_io - 1]))
        --end_io;
    while (start_io < end_io && IsBlank(text_i[start_io]))
        ++start_io;
}

// The tag's body without blanks (space, tab, CR, LF) at either end, NUL-terminated
// unless it was read in place. The calls of OXAGlueGetTagBody (none with a
// tag block), but a short body is read into the call's frame instead of a
// string.
class TrimmedTagBody
{
public:
    // inPlace_i: a body in the tag block is only trimmed, not copied.
    TrimmedTagBody(OXAModuleInfo* info_i, bool inPlace_i)
    {
        char* buffer = myBytes;
        OXAUInt32 offered = kFirstSize;
        OXAUInt32 size = offered;
        OXAAPI_Status status = kOXAStatusSuccess;
        const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i);
        if (block && inPlace_i) {
            const char* text = block->text + block->bodyOffset;
            OXAUInt32 start = 0;
            OXAUInt32 end = block->bodyLength;
            Trim(text, start, end);
            myText = text + start;
            myLength = end - start;
            return;
        }
        if (block) {
            // The block's body, copied so that it can be terminated.
            size = block->bodyLength;
            if (size > offered) {
                offered = size;
                myLonger.reset(new char[offered + 1]);
                buffer = myLonger.get();
            }
            std::memcpy(buffer, block->text + block->bodyOffset, size);
        } else {
            status = info_i->OXAServerSupportFunction(info_i->connID_i, kOXAServerGetTagBody, buffer, &size, nullptr,
                                                      nullptr, nullptr);
        }
        if (status == kOXAStatusBufferTooSmall) {
            offered = size;
            // One byte more than offered, for the terminating NUL.
            myLonger.reset(new char[offered + 1]);
            buffer = myLonger.get();
            status = info_i->OXAServerSupportFunction(info_i->connID_i, kOXAServerGetTagBody, buffer, &size, nullptr,
                                                      nullptr, nullptr);
        }
        // Never past the buffer, whatever the size word says.
        OXAUInt32 end = status != kOXAStatusSuccess ? 0 : size < offered ? size : offered;
        OXAUInt32 start = 0;
        Trim(buffer, start, end);
        buffer[end] = '\0';
        myText = buffer + start;
        myLength = end - start;
    }
    TrimmedTagBody(const TrimmedTagBody&) = delete;
    TrimmedTagBody& operator=(const TrimmedTagBody&) = delete;

    const char* GetText() const { return myText; }
    OXAUInt32 GetLength() const { return myLength; }

private:
    // OXAGlueGetTagBody's first offer.
    static constexpr OXAUInt32 kFirstSize = 63;

    char myBytes[kFirstSize + 1];
    std::unique_ptr<char[]> myLonger;
    const char* myText = myBytes;
    OXAUInt32 myLength = 0;
};

// A tag without its "name": the glue's reading, which fails again and
// records the error texts.
OXAAPI_Status ReportMissingName(OXAModuleInfo* info_i)
{
    OXAString name;
    OXAGlueGetRequiredTagParameter(info_i, kEssentialsNameParameter, 0, name);
    return kOXAStatusMissingRequiredParameter;
}

// oxaGet: the text found, which the caller turns into the output, unless
// written_o says a non-empty text went to the output already.
OXAAPI_Status GetVariable(OXAModuleInfo* info_i, const OXATag& tag_i, bool site_i, OXAString& text_o, bool& written_o)
{
    // Without a mode ("getVariableValue") one variable is read.
    const OXAModuleParameterText modeText(info_i, kEssentialsModeParameter);
    EssentialsListKind kind = kEssentialsListNone;
    // Only a list has a delimiter.
    OXAString delimiter;
    if (modeText.IsFound()) {
        const OXAStringID mode(modeText.GetString(), kOXAIgnoreCase);
        kind = EssentialsGetListKind(mode);
        if (kind != kEssentialsListNone)
            delimiter = EssentialsGetListDelimiter(info_i, mode);
    }
    if (!site_i) {
        if (kind != kEssentialsListNone) {
            text_o = ListPageVariables(info_i, delimiter, kind);
            return kOXAStatusSuccess;
        }
        const OXAModuleParameterText name(info_i, kEssentialsNameParameter);
        if (!name.IsFound())
            return ReportMissingName(info_i);
        if (const _OXAAPI_DirectServices* direct = OXAModuleGetDirectServices()) {
            // Straight from the variable into the output.
            OXAUInt32 length = 0;
            written_o = direct->writePageVariable(info_i->connID_i, name.GetBytes(), name.GetLength(), &length) ==
                            kOXAStatusSuccess &&
                        length != 0;
            return kOXAStatusSuccess;
        }
        // OXAGlueGetPageVariable without a string for the name: empty when
        // the page has no such variable.
        const OXAModuleNamedText value(info_i, kOXAServerGetPageVariable, name.GetText(), name.GetLength(), nullptr);
        text_o.Assign(value.GetText(), value.GetLength());
        return kOXAStatusSuccess;
    }
    SiteVariables table(info_i, tag_i);
    if (!table.IsReady())
        return table.GetStatus();
    if (kind != kEssentialsListNone) {
        text_o = ListSiteVariables(info_i, table, delimiter, kind);
        return kOXAStatusSuccess;
    }
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kEssentialsNameParameter, 0, name))
        return kOXAStatusMissingRequiredParameter;
    if (table.FindVariable(name))
        text_o = ReadValue(info_i, table);
    return kOXAStatusSuccess;
}

// oxaSet in the site scope: the first record of that name gets the value,
// or a new record is added. The status of the last database call.
OXAAPI_Status SetSiteVariable(OXAModuleInfo* info_i, const OXATag& tag_i, const OXAString& name_i,
                              const OXAString& value_i)
{
    SiteVariables table(info_i, tag_i);
    if (!table.IsReady())
        return table.GetStatus();
    const OXAUInt32 id = table.GetID();
    if (table.FindVariable(name_i)) {
        OXAAPI_Status status = WriteValue(info_i, table, value_i);
        if (status == kOXAStatusSuccess)
            status = OXAGlueDBUpdateRecord(info_i, id);
        return status;
    }
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id);
    if (status == kOXAStatusSuccess)
        status = OXAGlueDBSetTextFieldValue(info_i, id, kNameField, name_i);
    if (status == kOXAStatusSuccess)
        status = WriteValue(info_i, table, value_i);
    if (status == kOXAStatusSuccess)
        status = OXAGlueDBAddRecord(info_i, id);
    return status;
}

// The tag's "defaultValue", empty without one. Read only where it is used:
// the tag's parameters are fixed before the call, so it reads the same at
// any point of it.
OXAString GetDefaultValue(OXAModuleInfo* info_i)
{
    OXAString defaultValue;
    OXAGlueGetTagParameter(info_i, kEssentialsDefaultValueParameter, 0, defaultValue, OXAString());
    return defaultValue;
}

OXAAPI_Status SetVariable(OXAModuleInfo* info_i, const OXATag& tag_i, bool site_i)
{
    const OXAModuleParameterText name(info_i, kEssentialsNameParameter);
    if (!name.IsFound())
        return ReportMissingName(info_i);
    const _OXAAPI_DirectServices* direct = site_i ? nullptr : OXAModuleGetDirectServices();
    const TrimmedTagBody body(info_i, direct != nullptr);
    // Made only where a string is needed: most bodies go to the host as read.
    OXAString value;
    if (body.GetLength() == 0)
        value = GetDefaultValue(info_i);
    else if (site_i)
        value.Assign(body.GetText(), body.GetLength());
    if (site_i)
        return SetSiteVariable(info_i, tag_i, name.GetString(), value);
    const char* text = body.GetLength() == 0 ? value.GetCStringAccess() : body.GetText();
    const OXAUInt32 length = body.GetLength() == 0 ? value.GetLength() : body.GetLength();
    const bool set = direct ? direct->setPageVariable(info_i->connID_i, name.GetBytes(), name.GetLength(), text,
                                                      length) == kOXAStatusSuccess
                            : SetPageVariable(info_i, name, text, length);
    if (!set) {
        OXAGlueSetErrorInformation(info_i, "The page variable could not be set.",
                                   "Please contact the webmaster to report this problem.");
        return kOXAStatusGeneralError;
    }
    return kOXAStatusSuccess;
}

// Compared by identifier, as an OXAStringID of it would be; without one the
// scope is the page.
bool IsSiteScope(OXAModuleInfo* info_i)
{
    const OXAModuleParameterText scope(info_i, kScopeParameter);
    return scope.IsFound() &&
           OXAStringID::CalculateID(scope.GetBytes(), scope.GetLength(), kOXAIgnoreCase) == kSiteScope.GetID();
}

// The parameters oxaGet and oxaSet read, taken from the tag block in one
// pass: the first of each name, as a reading by name finds it; null for a
// name the tag lacks. Held as the block's parameters, so that the pass
// stores a pointer per parameter found and nothing for the others.
class VariableTagTexts
{
public:
    explicit VariableTagTexts(const _OXAAPI_TagBlock& block_i) : myText(block_i.text)
    {
        const OXAUInt32 nameID = kEssentialsNameParameter.GetID();
        const OXAUInt32 scopeID = kScopeParameter.GetID();
        const OXAUInt32 modeID = kEssentialsModeParameter.GetID();
        const OXAUInt32 defaultID = kEssentialsDefaultValueParameter.GetID();
        const _OXAAPI_TagParameter* const end = block_i.parameters + block_i.parameterCount;
        for (const _OXAAPI_TagParameter* parameter = block_i.parameters; parameter != end; ++parameter) {
            const _OXAAPI_TagParameter** text = parameter->id == nameID      ? &name
                                                : parameter->id == scopeID   ? &scope
                                                : parameter->id == modeID    ? &mode
                                                : parameter->id == defaultID ? &defaultValue
                                                                             : nullptr;
            if (text && !*text)
                *text = parameter;
        }
    }

    // As IsSiteScope compares it.
    bool IsSiteScope() const
    {
        return scope &&
               OXAStringID::CalculateID(GetBytes(scope), scope->valueLength, kOXAIgnoreCase) == kSiteScope.GetID();
    }

    const char* GetBytes(const _OXAAPI_TagParameter* parameter_i) const { return myText + parameter_i->valueOffset; }

    const _OXAAPI_TagParameter* name = nullptr;
    const _OXAAPI_TagParameter* scope = nullptr;
    const _OXAAPI_TagParameter* mode = nullptr;
    const _OXAAPI_TagParameter* defaultValue = nullptr;

private:
    const char* myText;
};

// oxaGet of one page variable by a tag block, through the direct services:
// false when the tag asks for anything else (the site scope, a list, no
// name), which the general reading then serves.
__attribute__((always_inline)) inline bool GetPageVariableDirectly(OXAModuleInfo* info_i, OXAString& output_io,
                                                                OXAAPI_Status& status_o)
{
    const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i);
    const _OXAAPI_DirectServices* direct = block ? OXAModuleGetDirectServices() : nullptr;
    if (!direct)
        return false;
    const VariableTagTexts texts(*block);
    if (!texts.name || texts.mode || texts.IsSiteScope())
        return false;
    // The skeleton hands in an empty output: no call to empty it again.
    if (output_io.IsNotEmpty())
        output_io.Empty();
    OXAUInt32 length = 0;
    const bool written = direct->writePageVariable(info_i->connID_i, texts.GetBytes(texts.name),
                                                   texts.name->valueLength, &length) == kOXAStatusSuccess &&
                         length != 0;
    // Without a default the output stays as it is: empty.
    if (texts.defaultValue && output_io.IsEmpty() && !written)
        output_io.Assign(texts.GetBytes(texts.defaultValue), texts.defaultValue->valueLength);
    status_o = kOXAStatusSuccess;
    return true;
}

// oxaSet of a page variable by a tag block, through the direct services:
// false for the site scope or a tag without a name.
__attribute__((always_inline)) inline bool SetPageVariableDirectly(OXAModuleInfo* info_i, OXAAPI_Status& status_o)
{
    const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i);
    const _OXAAPI_DirectServices* direct = block ? OXAModuleGetDirectServices() : nullptr;
    if (!direct)
        return false;
    const VariableTagTexts texts(*block);
    if (!texts.name || texts.IsSiteScope())
        return false;
    // The body trimmed where it lies.
    const char* body = block->text + block->bodyOffset;
    OXAUInt32 start = 0;
    OXAUInt32 end = block->bodyLength;
    Trim(body, start, end);
    const char* value = body + start;
    OXAUInt32 length = end - start;
    if (length == 0 && texts.defaultValue) {
        value = texts.GetBytes(texts.defaultValue);
        length = texts.defaultValue->valueLength;
    }
    if (direct->setPageVariable(info_i->connID_i, texts.GetBytes(texts.name), texts.name->valueLength, value,
                                length) != kOXAStatusSuccess) {
        OXAGlueSetErrorInformation(info_i, "The page variable could not be set.",
                                   "Please contact the webmaster to report this problem.");
        status_o = kOXAStatusGeneralError;
        return true;
    }
    status_o = kOXAStatusSuccess;
    return true;
}

} // namespace

OXAAPI_Status ProcessVariables(OXAModuleInfo* info_i, OXAString& output_io, const OXATag& tag_i)
{
    static const OXATag getTag(kOXATagGet);
    static const OXATag setTag(kOXATagSet);
    if (tag_i == getTag)
        return ProcessGetVariable(info_i, output_io, tag_i);
    if (tag_i == setTag)
        return ProcessSetVariable(info_i, tag_i);
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessGetVariable(OXAModuleInfo* info_i, OXAString& output_io, const OXATag& tag_i)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    if (GetPageVariableDirectly(info_i, output_io, status))
        return status;
    const bool site = IsSiteScope(info_i);
    // Read straight into the output, which is assigned whatever the status:
    // a failing oxaGet still gives the default.
    output_io.Empty();
    bool written = false;
    status = GetVariable(info_i, tag_i, site, output_io, written);
    if (output_io.IsEmpty() && !written)
        output_io = GetDefaultValue(info_i);
    return status;
}

namespace {

// The handlers off the direct road of a tag with just a name: out of line,
// so that the frame of that road stays small.
__attribute__((noinline)) OXAAPI_Status GetTagGenerally(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    if (GetPageVariableDirectly(info_i, output_io, status))
        return status;
    static const OXATag tag(kOXATagGet);
    return ProcessGetVariable(info_i, output_io, tag);
}

__attribute__((noinline)) OXAAPI_Status SetTagGenerally(OXAModuleInfo* info_i)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    if (SetPageVariableDirectly(info_i, status))
        return status;
    static const OXATag tag(kOXATagSet);
    return SetVariable(info_i, tag, IsSiteScope(info_i));
}

__attribute__((noinline)) OXAAPI_Status RefuseSet(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The page variable could not be set.",
                               "Please contact the webmaster to report this problem.");
    return kOXAStatusGeneralError;
}

// The tag block when the host gives one and the direct services and the
// tag's one parameter is the name (its first): most tags of either kind are
// written so, and read as the general reading would read them (no scope,
// mode or default to weigh).
inline const _OXAAPI_TagBlock* NameOnlyBlock(OXAModuleInfo* info_i, const _OXAAPI_DirectServices*& direct_o)
{
    const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i);
    if (!block || block->parameterCount != 1 || block->parameters->id != kEssentialsNameParameter.GetID())
        return nullptr;
    direct_o = OXAModuleGetDirectServices();
    return direct_o ? block : nullptr;
}

} // namespace

// The handlers try the direct road before anything else: the tag object
// is needed only off it.
OXAAPI_Status ProcessGetTag(OXAModuleInfo* info_i, OXAString& output_io)
{
    const _OXAAPI_DirectServices* direct = nullptr;
    const _OXAAPI_TagBlock* block = NameOnlyBlock(info_i, direct);
    // The skeleton hands every handler an empty output, and without a
    // default it stays empty whatever the host answers.
    if (!block)
        return GetTagGenerally(info_i, output_io);
    const _OXAAPI_TagParameter& name = *block->parameters;
    // The length written is of no use here.
    OXAUInt32 length;
    direct->writePageVariable(info_i->connID_i, block->text + name.valueOffset, name.valueLength, &length);
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessSetTag(OXAModuleInfo* info_i, OXAString&)
{
    const _OXAAPI_DirectServices* direct = nullptr;
    const _OXAAPI_TagBlock* block = NameOnlyBlock(info_i, direct);
    if (!block)
        return SetTagGenerally(info_i);
    const _OXAAPI_TagParameter& name = *block->parameters;
    // The body trimmed where it lies; a blank one, without a default, is
    // the empty value.
    const char* body = block->text + block->bodyOffset;
    OXAUInt32 start = 0;
    OXAUInt32 end = block->bodyLength;
    Trim(body, start, end);
    if (direct->setPageVariable(info_i->connID_i, block->text + name.valueOffset, name.valueLength, body + start,
                                end - start) != kOXAStatusSuccess)
        return RefuseSet(info_i);
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessSetVariable(OXAModuleInfo* info_i, const OXATag& tag_i)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    if (SetPageVariableDirectly(info_i, status))
        return status;
    return SetVariable(info_i, tag_i, IsSiteScope(info_i));
}

OXAAPI_Status Variables_BuildDatabase(OXAModuleInfo* info_i, OXAUInt32& databaseID_io)
{
    OXAAPI_Status status = OXAGlueDBCloseDatabase(info_i, databaseID_io);
    databaseID_io = 0;
    if (status)
        return status;
    status = OXAGlueDBOpenDatabase(info_i, kVariablesDatabaseName, kExclusiveOpenMode, databaseID_io, OXAString());
    if (status) {
        databaseID_io = 0;
        ReportDatabaseError(info_i, OpenFailureText(" for exclusive access"), kContactAdministrator);
        return status;
    }
    status = OXAGlueDBAddField(info_i, databaseID_io, kNameField, kNameFieldDescriptor);
    if (status == kOXAStatusSuccess)
        status = OXAGlueDBAddField(info_i, databaseID_io, kValueField, kValueFieldDescriptor);
    if (status == kOXAStatusSuccess)
        status = OXAGlueDBAddField(info_i, databaseID_io, kMarksField, kMarksFieldDescriptor);
    if (status)
        return status;
    status = OXAGlueDBCloseDatabase(info_i, databaseID_io);
    databaseID_io = 0;
    if (status)
        return status;
    status = OXAGlueDBOpenDatabase(info_i, kVariablesDatabaseName, kSharedOpenMode, databaseID_io, OXAString());
    if (status) {
        databaseID_io = 0;
        ReportDatabaseError(info_i, OpenFailureText(" for shared access"), kContactAdministrator);
        return status;
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status Variables_GetValue(OXAModuleInfo* info_i, const OXATag& tag_i, bool site_i, const OXAString& name_i,
                                 OXAString& value_o)
{
    value_o.Empty();
    if (!site_i) {
        OXAGlueGetPageVariable(info_i, name_i, value_o, OXAString());
        return kOXAStatusSuccess;
    }
    SiteVariables table(info_i, tag_i);
    if (!table.IsReady())
        return table.GetStatus();
    if (table.FindVariable(name_i))
        value_o = ReadValue(info_i, table);
    return kOXAStatusSuccess;
}

OXAAPI_Status Variables_SetValue(OXAModuleInfo* info_i, const OXATag& tag_i, bool site_i, const OXAString& name_i,
                                 const OXAString& value_i)
{
    if (site_i)
        return SetSiteVariable(info_i, tag_i, name_i, value_i);
    if (!OXAGlueSetPageVariable(info_i, name_i, value_i)) {
        OXAGlueSetErrorInformation(info_i, "The page variable could not be set.",
                                   "Please contact the webmaster to report this problem.");
        return kOXAStatusGeneralError;
    }
    return kOXAStatusSuccess;
}
