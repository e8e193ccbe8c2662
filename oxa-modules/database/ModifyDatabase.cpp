/*
 * Carries out one database operation for a tag, chosen by its "mode" parameter.
 * ProcessModifyDatabase starts the services, lists the databases to learn whether the named one
 * exists, and then creates or deletes it or hands over to ModifyOpenDatabase, which opens it and
 * calls the function for the mode. Results go to the output or to page variables built on the
 * tag's result variable name, and errors go through ModifyDB_ReportError. ModifyDB_GetSearch turns
 * the tag's parameters into the search text for work on records.
 */
#include "ModifyDatabase.h"

#include "OXAModuleDatabase.h"
#include "OXAModuleSearchValues.h"

#include "core/database/OXADatabaseFieldDescriptor.h"
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

#include <vector>

typedef OXADatabaseFieldDescriptor Descriptor;

const char kModifyDBReportAdvice[] = "Contact the system administrator and report this problem.";

// ModifyDB_GetSearch compares the last four of these with the name of each parameter as it walks
// the tag; "fieldName" is looked up directly by the field modes.
const OXAStringID kModifyDBFieldNameParameter("fieldName", kOXAIgnoreCase);
const OXAStringID kModifyDBFieldValueParameter("fieldValue", kOXAIgnoreCase);
const OXAStringID kModifyDBPageVariableNameParameter("pageVariableName", kOXAIgnoreCase);
const OXAStringID kModifyDBPathArgumentNameParameter("pathArgumentName", kOXAIgnoreCase);
const OXAStringID kModifyDBPostArgumentNameParameter("postArgumentName", kOXAIgnoreCase);

namespace {

const OXAStringID kModeParameter("mode", kOXAIgnoreCase);
const OXAStringID kDatabaseNameParameter("databaseName", kOXAIgnoreCase);
const OXAStringID kUniqueIDFieldNameParameter("uniqueIDFieldName", kOXAIgnoreCase);
const OXAStringID kResultVariableNameParameter("resultVariableName", kOXAIgnoreCase);
const OXAStringID kFieldTypeParameter("fieldType", kOXAIgnoreCase);
const OXAStringID kFieldLengthParameter("fieldLength", kOXAIgnoreCase);
const OXAStringID kFieldFlagsParameter("fieldFlags", kOXAIgnoreCase);
const OXAStringID kSearchStringParameter("searchString", kOXAIgnoreCase);
const OXAStringID kKeyFieldNameParameter("keyFieldName", kOXAIgnoreCase);
const OXAStringID kOrderByFieldParameter("orderByField", kOXAIgnoreCase);
const OXAStringID kReverseOrderParameter("reverseOrder", kOXAIgnoreCase);

const char kDefaultUniqueIDFieldName[] = "OXAIDFIELD";
const char kBlanks[] = " \t\r\n";

// The open modes the services take (the outcome does not depend on them):
// 3 where the database's fields change, 2 elsewhere.
constexpr OXAUInt32 kSharedOpenMode = 2;
constexpr OXAUInt32 kExclusiveOpenMode = 3;

// The type words of "addField" and "listFields", by native kind (1 to 7).
const char* const kNativeTypeWords[] = {"Boolean", "Integer", "UInteger", "Float", "Number", "Text", "LongText"};
const char kUnknownTypeWord[] = "unknown type";

// Kind and auto-unique bit: what keys the driver's type map.
constexpr OXAUInt32 kTypeKeyMask = Descriptor::kKindMask | Descriptor::kAutoUniqueFlag;

// Holds only the modes that need an opened database. Listing, creating and deleting databases are
// recognized by their words in ProcessModifyDatabase and have no value here.
enum class Mode {
    kListFields,
    kAddField,
    kDeleteField,
    kAddRecord,
    kUpdateRecord,
    kDeleteRecord,
    kExport,
    kImport,
    kOther,
};

// Ties a mode's word to the way its database has to be opened, so that ModifyOpenDatabase can open
// it before it looks at the mode. A new mode needs a row in the table and a case in that
// function's switch.
struct ModeWord
{
    const char* word;
    Mode mode;
    OXAUInt32 openMode;
};

// The modes that work on an opened database.
const ModeWord kModesOnADatabase[] = {
    {"listFields", Mode::kListFields, kSharedOpenMode},
    {"addField", Mode::kAddField, kExclusiveOpenMode},
    {"deleteField", Mode::kDeleteField, kExclusiveOpenMode},
    {"addRecord", Mode::kAddRecord, kSharedOpenMode},
    {"updateRecord", Mode::kUpdateRecord, kSharedOpenMode},
    {"deleteRecord", Mode::kDeleteRecord, kSharedOpenMode},
    {"export", Mode::kExport, kSharedOpenMode},
    {"import", Mode::kImport, kSharedOpenMode},
};

bool IsWord(const OXAString& text_i, const char* word_i)
{
    return text_i.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual;
}

ModeWord FindMode(const OXAString& mode_i)
{
    for (const ModeWord& row : kModesOnADatabase) {
        if (IsWord(mode_i, row.word))
            return row;
    }
    // An unknown word is not reported as an error: the database is opened in shared mode, no work
    // is done and the status is success.
    return {"", Mode::kOther, kSharedOpenMode};
}

// An absent parameter and an empty one both come back empty. Code that has to tell them apart,
// such as the "searchString" test in ModifyDB_GetSearch, calls OXAGlueGetTagParameter itself and
// uses its result.
OXAString GetParameter(OXAModuleInfo* info_i, const OXAStringID& name_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, name_i, 0, value, OXAString());
    return value;
}

// The text is taken by value, so the trimming works on a copy and the caller's string stays as it
// was.
OXAString Trimmed(OXAString text_i)
{
    text_i.Trim(kBlanks, kOXAToEnd);
    return text_i;
}

// Every database name of the connection, in the order the services give.
OXAAPI_Status GetDatabaseNames(OXAModuleInfo* info_i, std::vector<OXAString>& names_o)
{
    // The first name that can't be read ends the listing, and names_o then holds only the names
    // before it. Callers must check the status before they conclude that a name is missing.
    const OXAUInt32 count = OXAGlueDBGetDatabaseCount(info_i);
    for (OXAUInt32 index = 0; index < count; ++index) {
        OXAString name;
        const OXAAPI_Status status = OXAGlueDBGetDatabaseNameByIndex(info_i, index, name);
        if (status != kOXAStatusSuccess) {
            ModifyDB_ReportError(info_i, "The database system was unable to return the list of databases.",
                                 kModifyDBReportAdvice, false);
            return status;
        }
        names_o.push_back(name);
    }
    return kOXAStatusSuccess;
}

// Gives the names twice: as one text for output and as a vector for the existence check.
OXAAPI_Status ListDatabases(OXAModuleInfo* info_i, OXAString& list_o, std::vector<OXAString>& names_o)
{
    const OXAAPI_Status status = GetDatabaseNames(info_i, names_o);
    if (status != kOXAStatusSuccess)
        return status;
    // Each name is followed by a comma and the last comma is trimmed afterwards: two databases A
    // and B give "A,B," and then "A,B".
    for (const OXAString& name : names_o)
        list_o << name << ",";
    list_o.TrimRight(',', kOXAToEnd);
    // Every mode that gets past its required parameters comes through here, so the variable first
    // holds the number of databases. "listFields" later overwrites it with the number of fields.
    ModifyDB_SetResult(info_i, "_ResultCount",
                       OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(names_o.size())));
    return kOXAStatusSuccess;
}

// Case is ignored, so with a database "Orders" present, creating "orders" is refused and deleting
// "orders" goes ahead.
bool Contains(const std::vector<OXAString>& names_i, const OXAString& name_i)
{
    for (const OXAString& name : names_i) {
        if (name.CompareTo(name_i, kOXAIgnoreCase) == kOXAEqual)
            return true;
    }
    return false;
}

// exists_i comes from the listing the caller has just made; an existing database is refused here,
// before the services are asked to create anything.
OXAAPI_Status CreateDatabase(OXAModuleInfo* info_i, const OXAString& name_i, bool exists_i)
{
    if (exists_i) {
        ModifyDB_ReportError(info_i, "Cannot create database " + ModifyDB_Quoted(name_i) + " as it already exists.",
                             "Make sure the database does not exist before trying to create it.", false);
        return kOXAStatusOperationFailed;
    }
    const OXAAPI_Status status = OXAGlueDBCreateDatabase(info_i, name_i);
    // The result variable is set only on success, so a page can take its presence as a sign that
    // the database was created.
    if (status == kOXAStatusSuccess)
        ModifyDB_SetResult(info_i, "_DatabaseName", name_i);
    return status;
}

// The mirror image of CreateDatabase: here it is the missing database that is refused with a
// message of its own.
OXAAPI_Status DeleteDatabase(OXAModuleInfo* info_i, const OXAString& name_i, bool exists_i)
{
    if (!exists_i) {
        ModifyDB_ReportError(info_i, "Cannot delete database " + ModifyDB_Quoted(name_i) + " as it does not exist.",
                             "Make sure the database exists before trying to delete it.", false);
        return kOXAStatusOperationFailed;
    }
    const OXAAPI_Status status = OXAGlueDBDeleteDatabase(info_i, name_i);
    if (status == kOXAStatusSuccess)
        ModifyDB_SetResult(info_i, "_DatabaseName", name_i);
    return status;
}

// Opens the database for the mode (an import into a field-less database
// reopens it exclusively, so that the file's layout can add the fields),
// runs the mode; the database closes when `database` goes.
OXAAPI_Status ModifyOpenDatabase(OXAModuleInfo* info_i, OXAString& output_io, const OXAString& name_i,
                                 const ModeWord& mode_i, const OXAString& uniqueIDFieldName_i)
{
    OpenedDatabase database(info_i);
    OXAAPI_Status status = database.Open(name_i, mode_i.openMode, uniqueIDFieldName_i);
    if (status != kOXAStatusSuccess) {
        ModifyDB_ReportError(info_i, "The database system was unable to open the " + ModifyDB_Quoted(name_i) +
                                         " database.",
                             "The database may be locked for exclusive use.  Try again in a few moments.", true);
        return status;
    }
    // The number of fields can be read only once the database is open, so an import starts with a
    // shared opening and repeats it exclusively when the count is 0. Other modes keep their first
    // opening.
    if (mode_i.mode == Mode::kImport && OXAGlueDBGetFieldCount(info_i, database.ID()) == 0) {
        status = database.Open(name_i, kExclusiveOpenMode, OXAString());
        if (status != kOXAStatusSuccess) {
            ModifyDB_ReportError(info_i, "The database system was unable to open the " + ModifyDB_Quoted(name_i) +
                                             " database for exclusive access.",
                                 kModifyDBReportAdvice, true);
            return status;
        }
    }
    // Read only after the possible reopening, so that the mode's function gets the ID of the
    // opening now in force.
    const OXAUInt32 id = database.ID();
    // The mode's own status becomes the tag's status. There is no default case, so a compiler can
    // warn when a new Mode value is not handled.
    switch (mode_i.mode) {
    case Mode::kListFields:
        return ModifyDB_ListFields(info_i, output_io, id);
    case Mode::kAddField:
        return ModifyDB_AddField(info_i, id);
    case Mode::kDeleteField:
        return ModifyDB_DeleteField(info_i, id);
    case Mode::kAddRecord:
        return ModifyDB_AddRecord(info_i, id);
    case Mode::kUpdateRecord:
        return ModifyDB_UpdateRecord(info_i, id);
    case Mode::kDeleteRecord:
        return ModifyDB_DeleteRecord(info_i, id, uniqueIDFieldName_i);
    case Mode::kExport:
        return ModifyDB_Export(info_i, id);
    case Mode::kImport:
        return ModifyDB_Import(info_i, id);
    case Mode::kOther:
        break;
    }
    return kOXAStatusSuccess;
}

// The type word of a field's descriptor.
OXAString GetTypeWord(OXAModuleInfo* info_i, OXAUInt32 descriptor_i)
{
    const OXAUInt8 kind = Descriptor::GetKind(descriptor_i);
    // The native kinds follow one another without a gap, so the distance from the first is the
    // index: kind 3 gives 3 - 1 = 2, "UInteger". The words must stay in the order of the kinds.
    if (kind >= Descriptor::kBooleanKind && kind <= Descriptor::kLongTextKind)
        return kNativeTypeWords[kind - Descriptor::kBooleanKind];
    // Kinds outside these two ranges are not looked up with the driver at all and read as the
    // unknown type word.
    const bool sqlKind = (kind >= Descriptor::kCharKind && kind <= Descriptor::kVarCharKind) ||
                         (kind >= Descriptor::kLongVarCharKind && kind <= Descriptor::kWLongVarCharKind);
    if (!sqlKind)
        return kUnknownTypeWord;
    OXAString typeName;
    OXAUInt32 typeDescriptor = 0;
    // Length and index flags are masked off because they describe this one field and not its type;
    // left in, they would keep the key from matching the driver's type map. A failed lookup or an
    // empty name also gives the unknown type word.
    if (OXAGlueDBGetODBCFieldTypeInfo(info_i, descriptor_i & kTypeKeyMask, typeName, typeDescriptor) !=
            kOXAStatusSuccess ||
        typeName.IsEmpty())
        return kUnknownTypeWord;
    return typeName;
}

// The descriptor's kind for a type word of "addField": a native word, or a
// type name of the driver; 0 (the services decide) for any other.
OXAUInt32 GetKindBits(OXAModuleInfo* info_i, const OXAString& typeWord_i)
{
    // Native words are tried first, so a driver type that bears the same name, such as "Integer"
    // or "Float", gets the native kind.
    for (OXAUInt8 kind = Descriptor::kBooleanKind; kind <= Descriptor::kLongTextKind; ++kind) {
        if (IsWord(typeWord_i, kNativeTypeWords[kind - Descriptor::kBooleanKind]))
            return Descriptor::MakeKindBits(kind);
    }
    OXAUInt32 typeDescriptor = 0;
    // Only the kind and the auto-unique bit are kept. ModifyDB_AddField ORs the result into a
    // descriptor that already holds the tag's length, and any length bits from the driver would
    // mix with it.
    if (OXAGlueDBGetODBCFieldTypeInfoByName(info_i, typeWord_i, typeDescriptor) == kOXAStatusSuccess)
        return typeDescriptor & kTypeKeyMask;
    return 0;
}

// The joining word is written only when a condition is already there: the first call leaves one
// condition, the second makes it "first AND second". All criteria must therefore hold together.
void AppendCondition(OXAString& search_io, const OXAString& field_i, const OXAString& value_i)
{
    if (search_io.IsNotEmpty())
        search_io << " AND ";
    search_io << OXAModuleSearchCondition(field_i, value_i);
}

} // namespace

// ---------------------------------------------------------------------------
// Shared by the modes

void ModifyDB_SetResult(OXAModuleInfo* info_i, const char* suffix_i, const OXAString& value_i)
{
    // With a result variable name of "db", the suffix "_ResultCount" sets the page variable
    // "db_ResultCount". Without a name the result is dropped silently, so callers need not test
    // for it.
    const OXAString variable = GetParameter(info_i, kResultVariableNameParameter);
    if (variable.IsNotEmpty())
        OXAGlueSetPageVariable(info_i, variable + suffix_i, value_i);
}

// The message always reaches the error information; the caller decides whether the server log gets
// it too. Requests that can't be met, such as deleting a missing database, are not logged, while a
// failed opening is.
void ModifyDB_ReportError(OXAModuleInfo* info_i, const OXAString& message_i, const OXAString& advice_i,
                          bool logged_i)
{
    OXAGlueSetErrorInformation(info_i, message_i, advice_i);
    if (logged_i)
        OXAGlueAddErrorToServerLog(info_i, message_i);
}

// Error messages are HTML, so the name is encoded before it is joined in: R&D becomes R&amp;D
// between two &quot; marks. Pass the plain name, since an encoded one would be encoded twice.
OXAString ModifyDB_Quoted(const OXAString& name_i)
{
    return "&quot;" + OXAStringUtility::GetHTMLEncodedString(name_i) + "&quot;";
}

// The functions for the modes receive only the ID, so the name for their messages is looked up
// from it.
OXAString ModifyDB_QuotedDatabaseName(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    return ModifyDB_Quoted(OXAGlueDBGetDatabaseName(info_i, databaseID_i));
}

// ---------------------------------------------------------------------------
// The dispatcher

OXAAPI_Status ProcessModifyDatabase(OXAModuleInfo* info_i, OXAString& output_io)
{
    // Declared before everything else so that the services outlast the database opened further
    // down, and end on every early return.
    DatabaseServices services(info_i);
    if (services.Status() != kOXAStatusSuccess) {
        ModifyDB_ReportError(info_i, "The database system failed to initialize.", kModifyDBReportAdvice, true);
        return services.Status();
    }
    OXAString uniqueIDFieldName = Trimmed(GetParameter(info_i, kUniqueIDFieldNameParameter));
    if (uniqueIDFieldName.IsEmpty())
        uniqueIDFieldName = kDefaultUniqueIDFieldName;

    OXAString mode;
    if (!OXAGlueGetRequiredTagParameter(info_i, kModeParameter, 0, mode))
        return kOXAStatusMissingRequiredParameter;
    std::vector<OXAString> names;
    // Handled before the database name is required, because a listing needs none.
    if (IsWord(mode, "listDatabases")) {
        const OXAAPI_Status status = ListDatabases(info_i, output_io, names);
        // A database name can hold text that the engine would read as a tag, so the list is
        // neutralized before it goes back to the page.
        OXAStringUtility::NeutralizeEngineTags(output_io);
        return status;
    }

    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kDatabaseNameParameter, 0, name))
        return kOXAStatusMissingRequiredParameter;
    // A listing that failed proves nothing about the name: the tag ends.
    OXAString scratch;
    // Only the names are needed here, so the list text goes into a scratch string and not to the
    // page. The condition relies on success being 0: any other status ends the tag.
    if (OXAAPI_Status status = ListDatabases(info_i, scratch, names))
        return status;
    const bool exists = Contains(names, name);

    if (IsWord(mode, "createDatabase"))
        return CreateDatabase(info_i, name, exists);
    if (IsWord(mode, "deleteDatabase"))
        return DeleteDatabase(info_i, name, exists);
    // Stands after creation, the one mode that wants a missing database, and after deletion, which
    // has its own message. Every other word, known or not, needs an existing database, so a
    // mistyped name is reported and not opened.
    if (!exists) {
        ModifyDB_ReportError(info_i, "Cannot modify database as database " + ModifyDB_Quoted(name) +
                                         " does not exist.",
                             "Make sure the database exists before trying to modify it.", false);
        return kOXAStatusInappropriateRequest;
    }
    return ModifyOpenDatabase(info_i, output_io, name, FindMode(mode), uniqueIDFieldName);
}

// Gives the list without the neutralizing that ProcessModifyDatabase adds for its own output, and
// sets the result count as a side effect.
OXAAPI_Status ModifyDB_ListDatabases(OXAModuleInfo* info_i, OXAString& list_o)
{
    std::vector<OXAString> names;
    return ListDatabases(info_i, list_o, names);
}

// ---------------------------------------------------------------------------
// Fields

OXAAPI_Status ModifyDB_ListFields(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i)
{
    const OXAUInt32 count = OXAGlueDBGetFieldCount(info_i, databaseID_i);
    // The list is built apart from the output, so that a field that can't be read leaves the page
    // without half a list.
    OXAString list;
    for (OXAUInt32 index = 0; index < count; ++index) {
        OXAString name;
        OXAUInt32 descriptor = 0;
        const OXAAPI_Status status = OXAGlueDBGetFieldInfo(info_i, databaseID_i, index, name, descriptor);
        if (status != kOXAStatusSuccess) {
            ModifyDB_ReportError(info_i, "The database system was unable to return the list of fields for the " +
                                             ModifyDB_QuotedDatabaseName(info_i, databaseID_i) + " database.",
                                 kModifyDBReportAdvice, false);
            return status;
        }
        if (index > 0)
            list << ",";
        // An entry is name, type, length and flags with dots between them: an indexed text field
        // of length 50 gives "Title.Text.50.X". The last dot stays when there are no flags, as in
        // "Age.Integer.0.".
        list << name << "." << GetTypeWord(info_i, descriptor) << "."
             << OXAStringUtility::GetStringRepresentation(Descriptor::GetLength(descriptor)) << ".";
        if (descriptor & Descriptor::kIndexedFlag)
            list << "X";
        if (descriptor & Descriptor::kUniqueFlag)
            list << "Q";
    }
    OXAStringUtility::NeutralizeEngineTags(list);
    output_io << list;
    // Any unreadable field has already ended the function, so the count equals the number of
    // entries written.
    ModifyDB_SetResult(info_i, "_ResultCount", OXAStringUtility::GetStringRepresentation(count));
    return kOXAStatusSuccess;
}

OXAAPI_Status ModifyDB_AddField(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    OXAString field, type;
    if (!OXAGlueGetRequiredTagParameter(info_i, kModifyDBFieldNameParameter, 0, field) ||
        !OXAGlueGetRequiredTagParameter(info_i, kFieldTypeParameter, 0, type))
        return kOXAStatusMissingRequiredParameter;

    int length = 0;
    OXAGlueGetTagParameter(info_i, kFieldLengthParameter, 0, length, 0);
    // The magnitude, taken on unsigned so that the most negative int has one.
    OXAUInt32 magnitude = static_cast<OXAUInt32>(length);
    // A length of -20 is 4294967276 as an unsigned value, and 0 minus that wraps around to 20.
    // Unsigned arithmetic wraps by definition, while negating the most negative int would
    // overflow.
    if (length < 0)
        magnitude = 0u - magnitude;
    // The mask keeps an oversized length from spilling into the flag and kind bits that are added
    // to the same word below.
    OXAUInt32 descriptor = magnitude & Descriptor::kLengthMask;
    OXAString flags;
    // The letters may come in any order and case, so "qx" sets both flags; other letters are
    // ignored.
    if (OXAGlueGetTagParameter(info_i, kFieldFlagsParameter, 0, flags, OXAString())) {
        if (flags.Contains('X', kOXAIgnoreCase))
            descriptor |= Descriptor::kIndexedFlag;
        if (flags.Contains('Q', kOXAIgnoreCase))
            descriptor |= Descriptor::kUniqueFlag;
    }
    // An unknown type word adds no bits, so the kind stays 0 in the descriptor.
    descriptor |= GetKindBits(info_i, type);

    // On success the stored name is read back from the last error text, so no other database call
    // should come between the addition and that reading.
    const OXAAPI_Status status = OXAGlueDBAddField(info_i, databaseID_i, field, descriptor);
    if (status != kOXAStatusSuccess) {
        ModifyDB_ReportError(info_i, "The database system was unable to add the " + ModifyDB_Quoted(field) +
                                         " field to the " + ModifyDB_QuotedDatabaseName(info_i, databaseID_i) +
                                         " database.",
                             kModifyDBReportAdvice, true);
        return status;
    }
    // After an addition the last error text is the name the engine stored.
    ModifyDB_SetResult(info_i, "_FieldName", OXAGlueDBGetErrorInfo(info_i, databaseID_i));
    return kOXAStatusSuccess;
}

OXAAPI_Status ModifyDB_DeleteField(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    OXAString field;
    if (!OXAGlueGetRequiredTagParameter(info_i, kModifyDBFieldNameParameter, 0, field))
        return kOXAStatusMissingRequiredParameter;
    // The tag's own spelling of the field is reported back afterwards, unlike in
    // ModifyDB_AddField, where the stored name is read from the engine.
    const OXAAPI_Status status = OXAGlueDBDeleteField(info_i, databaseID_i, field);
    if (status != kOXAStatusSuccess) {
        ModifyDB_ReportError(info_i, "The database system was unable to delete the " + ModifyDB_Quoted(field) +
                                         " field from the " + ModifyDB_QuotedDatabaseName(info_i, databaseID_i) +
                                         " database.",
                             kModifyDBReportAdvice, true);
        return status;
    }
    ModifyDB_SetResult(info_i, "_FieldName", field);
    return kOXAStatusSuccess;
}

// ---------------------------------------------------------------------------
// The search of the record modes

ModifyDBSearch ModifyDB_GetSearch(OXAModuleInfo* info_i)
{
    // The two flags answer different questions: whether the tag named criteria at all, and whether
    // a condition came of them. A "keyFieldName" followed by a post argument that was not sent
    // gives true and false, so a caller can tell a lost criterion from a tag that asked for every
    // record.
    ModifyDBSearch search;
    // A "searchString" replaces the criterion parameters, which are then not looked at. Its text
    // is taken as written, and one made only of blanks names criteria but holds no condition.
    if (OXAGlueGetTagParameter(info_i, kSearchStringParameter, 0, search.text, OXAString())) {
        search.namesCriteria = true;
        search.holdsCondition = Trimmed(search.text).IsNotEmpty();
    } else {
        // Each criterion parameter takes the field name that the last
        // "keyFieldName" left pending; any other parameter drops it.
        OXAString pending;
        OXAStringID name;
        OXAString value;
        // The parameters are walked by index because their order carries meaning and their names
        // can repeat. "keyFieldName" City, "fieldValue" Paris, "keyFieldName" Age, "fieldValue" 30
        // gives a condition on City and one on Age, joined by AND.
        for (OXAUInt32 index = 0; OXAGlueGetTagParameterByIndex(info_i, index, name, value); ++index) {
            if (name == kKeyFieldNameParameter) {
                search.namesCriteria = true;
                // A second "keyFieldName" in a row replaces the first, which then adds no
                // condition.
                pending = value;
                continue;
            }
            // A page variable counts when it exists (empty or not), an
            // argument when it was sent.
            OXAString criterion;
            bool applies = false;
            if (pending.IsEmpty()) {
                // nothing to compare with
            } else if (name == kModifyDBFieldValueParameter) {
                criterion = value;
                applies = true;
            } else if (name == kModifyDBPageVariableNameParameter) {
                applies = OXAGlueGetPageVariable(info_i, value, criterion, OXAString());
            } else if (name == kModifyDBPathArgumentNameParameter) {
                // For arguments and page variables the parameter's value is the name to look up,
                // and the criterion is what is found there.
                applies = OXAGlueGetPathArgument(info_i, value, 0, criterion, OXAString());
                // Path and post arguments come from the visitor, so they go through OXAInertText
                // before they enter the search text. Values written in the tag and page variables
                // are used as they are.
                OXAInertText::Mark(criterion);
            } else if (name == kModifyDBPostArgumentNameParameter) {
                applies = OXAGlueGetPostArgument(info_i, value, 0, criterion, OXAString());
                OXAInertText::Mark(criterion);
            }
            // An empty criterion that applies still adds its condition, so an argument sent empty
            // compares the field with an empty text instead of widening the search.
            if (applies) {
                AppendCondition(search.text, pending, criterion);
                search.holdsCondition = true;
            }
            // One field name serves one criterion: after "keyFieldName" City, "fieldValue" Paris
            // and "fieldValue" Rome, only Paris is compared.
            pending.Empty();
        }
    }
    OXAString orderBy;
    // The order is added to either form of search, even to an empty one. A text that is not empty
    // therefore does not prove that there is a condition; holdsCondition does. "reverseOrder" has
    // no effect without "orderByField".
    if (OXAGlueGetTagParameter(info_i, kOrderByFieldParameter, 0, orderBy, OXAString())) {
        search.text << " ORDER BY " << orderBy;
        if (IsWord(GetParameter(info_i, kReverseOrderParameter), "yes"))
            search.text << " DESC";
    }
    // Without a condition the text begins with the blank in front of ORDER BY, which is trimmed
    // here.
    search.text.Trim(kBlanks, kOXAToEnd);
    return search;
}

// Drops both flags. A caller that must know whether the records are limited by a condition has to
// use ModifyDB_GetSearch instead.
OXAString ModifyDB_BuildSearchString(OXAModuleInfo* info_i)
{
    return ModifyDB_GetSearch(info_i).text;
}
