// The editor's operations on records: search, import, export, update,
// duplicate, add. None writes HTML; each sets the error texts when it fails.
#include "EditDBRecordActions.h"

#include "OXAModuleFieldValues.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleFiles.h"
#include "OXAStringUtility.h"

#include <map>

#include <sys/stat.h>

namespace {

// Characters trimmed from posted filenames and column positions, where a stray blank or line break
// would change the meaning.
const char kBlanks[] = " \t\r\n";

// Anything stat cannot read counts as no folder, which includes a path that does not exist yet. As
// stat follows symbolic links, a link to a folder counts as one.
bool IsFolder(const OXAString& path_i)
{
    struct stat information;
    return stat(path_i.GetCStringAccess(), &information) == 0 && S_ISDIR(information.st_mode);
}
// Bounds the reading of repeated arguments, so a post with a huge number of them cannot keep the
// loop going. Occurrences past the first 512 are ignored.
constexpr OXAUInt32 kMaximumRepeats = 512;
// The value a sort list posts when no field was chosen. EditDB_BuildSearch passes over it.
const char kNoSortField[] = "nooxasearchfieldselected";

// Every posted value of a repeatable argument, in posting order, up to the limit.
std::vector<OXAString> PostedValues(OXAModuleInfo* info_i, const char* name_i)
{
    std::vector<OXAString> values;
    for (OXAUInt32 occurrence = 0; occurrence < kMaximumRepeats; ++occurrence) {
        OXAString value;
        // EditDB_GetPost is false for an empty value as well as a missing one, so reading stops at
        // the first of either.
        if (!EditDB_GetPost(info_i, name_i, value, OXAString(), occurrence))
            break;
        values.push_back(value);
    }
    return values;
}

// An exact comparison; the field names posted by a form must match character for character.
bool Contains(const std::vector<OXAString>& values_i, const OXAString& value_i)
{
    for (const OXAString& value : values_i) {
        if (value == value_i)
            return true;
    }
    return false;
}

// The name comes back escaped, ready to be placed in the messages below.
OXAString DatabaseName(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    return EditDB_SafeDatabaseName(info_i, databaseID_i);
}

// A path from the post, trimmed; 'MNtF' / 'MInv' with the direction's
// messages, 'MNAu' outside the region (no message) or under a name no page
// may write (its message).
OXAAPI_Status GetTransferPath(OXAModuleInfo* info_i, const char* argument_i, const char* direction_i,
                              OXAString& path_o)
{
    // A filename that is missing or wholly empty ends here. One made of blanks passes this test
    // and is caught after the trimming.
    if (!EditDB_GetPost(info_i, argument_i, path_o, OXAString()))
        return EditDB_Report(info_i, kOXAStatusNotFound,
                             OXAString("The database system was unable to find the filename to be used when ") +
                                 direction_i + " records.",
                             "Make sure that the post argument carrying the filename is being posted.", false);
    // Trimmed before the checks below, so the path that is checked is the path that gets used.
    path_o.Trim(kBlanks, kOXAToEnd);
    // No error text is set here. Both callers test for this status and supply their own wording
    // for importing or exporting.
    if (path_o.IsEmpty())
        return kOXAStatusInvalidValue;
    // Never a hidden file or one the server runs: an exported record would
    // run as a page.
    if (!OXAModuleConfineLocation(info_i, path_o) || OXAModuleRefusesFileName(info_i, path_o))
        return kOXAStatusNotAuthorized;
    return kOXAStatusSuccess;
}

} // namespace

// Turns the posted form into search text. With advancedSearch set to "on", a posted search string
// is used exactly as typed. Otherwise each filled-in field gives a condition, the conditions are
// joined with AND, and up to three sort fields follow. City "Rome" ticked as negated and name
// "Ann", sorted by name descending, give " NOT city = 'Rome' AND name = 'Ann' ORDER BY name DESC".
// If nothing was filled in or chosen, the result is empty.
OXAString EditDB_BuildSearch(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    OXAString search;
    // If the mode is on but no search string was posted, the string is still empty here and the
    // field conditions below are built as usual.
    if (EditDB_ParameterIs(info_i, kEditDBParameter_AdvancedSearch, "off", "on") &&
        EditDB_GetPost(info_i, kEditDBPostArgument_SearchString, search, OXAString()))
        return search;

    const std::vector<OXAModuleFieldInfo> fields = OXAModuleGetFields(info_i, databaseID_i);
    // Holds the names of the fields whose condition is to be reversed, one value for each.
    const std::vector<OXAString> negated = PostedValues(info_i, kEditDBPostArgument_Not);
    for (const OXAModuleFieldInfo& field : fields) {
        OXAString value;
        // A field left blank adds no condition; it does not ask for records in which the field is
        // empty.
        if (!EditDB_GetPost(info_i, field.name.GetCStringAccess(), value, OXAString()))
            continue;
        if (search.IsNotEmpty())
            search << " AND ";
        for (const OXAString& name : negated) {
            if (name == field.name)
                search << " NOT ";
        }
        // The value stands between single quotes, so it is first put through the quoting that
        // suits the field.
        search << field.name << " = '" << OXAModuleQuoteSearchValue(field, value) << "'";
    }

    // Holds field names too, not sort positions, so the descending mark stays with its field
    // whichever of the three lists chose it.
    const std::vector<OXAString> descending = PostedValues(info_i, kEditDBPostArgument_DescOrder);
    bool first = true;
    for (const char* argument :
         {kEditDBPostArgument_OrderField1, kEditDBPostArgument_OrderField2, kEditDBPostArgument_OrderField3}) {
        OXAString name;
        if (!EditDB_GetPost(info_i, argument, name, OXAString()) || name == kNoSortField)
            continue;
        // Only the database's own field names reach the search.
        bool known = false;
        for (const OXAModuleFieldInfo& field : fields)
            known = known || field.name == name;
        // A name that is not a field of this database is dropped without an error and the
        // remaining sort fields still count.
        if (!known)
            continue;
        search << (first ? " ORDER BY " : ", ") << name;
        if (Contains(descending, name))
            search << " DESC";
        // Cleared only once a field was accepted. If the first list is unused, the second one
        // still starts with " ORDER BY " and not with a comma.
        first = false;
    }
    return search;
}

// Runs the search and leaves its results with the database for the pages that follow. Earlier
// results are cleared first, so a failed search does not leave the old ones behind.
OXAAPI_Status EditDB_SearchRecords(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    OXAGlueDBClearSearchResults(info_i, databaseID_i);
    const OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, databaseID_i, EditDB_BuildSearch(info_i, databaseID_i));
    // Reaching the beginning or the end of the results is not an error. The status is returned
    // unchanged, so the caller can tell these cases from plain success.
    if (status == kOXAStatusSuccess || status == kOXAStatusBeginningOfFile || status == kOXAStatusEndOfFile)
        return status;
    const OXAString name = DatabaseName(info_i, databaseID_i);
    // The error text plays a different part for each status below: the name of a field for the
    // first two, the faulty search text for the third, and a general description otherwise. It is
    // escaped once here for all of them.
    const OXAString error = EditDB_Safe(OXAGlueDBGetErrorInfo(info_i, databaseID_i));
    const OXAString start = "The database system was unable to search the &quot;" + name + "&quot; database";
    if (status == kOXAStatusNotIndexed)
        return EditDB_Report(info_i, status, start + " because the &quot;" + error + "&quot; field is not indexed.",
                             "Fields must be indexed to be searchable by the internal database system.", true);
    if (status == kOXAStatusNotFound)
        return EditDB_Report(info_i, status,
                             start + " because the &quot;" + error + "&quot; field could not be found.",
                             "Make sure the field exists in the database.", true);
    if (status == kOXAStatusInvalidFormat)
        return EditDB_Report(info_i, status,
                             start + " because the following search information was improperly formatted:<p>" + error,
                             "Check the format of the search information.", true);
    return EditDB_Report(info_i, status, start + ".<p>" + error, kEditDBReportAdvice, true);
}

// The path must pass GetTransferPath before the database is asked to read the file. The status of
// the import decides the outcome; the record count is received because the call requires it.
OXAAPI_Status EditDB_ImportRecords(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    OXAString path;
    OXAAPI_Status status = GetTransferPath(info_i, kEditDBPostArgument_ImportFilename, "importing", path);
    if (status == kOXAStatusInvalidValue)
        return EditDB_Report(info_i, status,
                             "The database system was unable to import records due to an empty import filename.",
                             "Enter a valid filename to import records from.", false);
    if (status != kOXAStatusSuccess)
        return status;
    unsigned int count = 0;
    status = OXAGlueDBImport(info_i, databaseID_i, path, count);
    if (status == kOXAStatusSuccess)
        return status;
    return EditDB_Report(info_i, status,
                         "The database system was unable to import to the &quot;" + DatabaseName(info_i, databaseID_i) +
                             "&quot; database." + EditDB_ErrorTail(info_i, databaseID_i),
                         kEditDBReportAdvice, true);
}

// Gives the export's columns as a comma-separated list, ordered by the positions posted as field
// name plus "Pos". With name at 2, city at 1 and nothing posted for age, the list is
// "city,name,age". An X leaves a field out.
OXAString EditDB_ExportFieldList(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    // The map keeps its keys sorted, which puts the columns in order without a separate step.
    std::map<OXAUInt32, OXAString> columns;
    // Fields without a position are numbered from 1000, so they follow any posted position below
    // that and keep the database's order among themselves.
    OXAUInt32 next = 1000;
    for (const OXAModuleFieldInfo& field : OXAModuleGetFields(info_i, databaseID_i)) {
        OXAString posted;
        OXAUInt32 position = 0;
        if (!EditDB_GetPost(info_i, (field.name + "Pos").GetCStringAccess(), posted, OXAString())) {
            position = next++;
        } else {
            posted.Trim(kBlanks, kOXAToEnd);
            // An upper- or lower-case x anywhere in the value excludes the field. This has to be
            // tested before the text is read as a number.
            if (posted.Contains('X', kOXAIgnoreCase))
                continue;
            position = static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(posted, 10));
        }
        columns.emplace(position, field.name); // a taken position keeps the earlier field
    }
    OXAString list;
    for (const auto& column : columns)
        list << (list.IsEmpty() ? "" : ",") << column.second;
    return list;
}

// Three steps must succeed in turn: a usable path, no folder of that name, and the export itself.
// The column list is built only for the last.
OXAAPI_Status EditDB_ExportRecords(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    OXAString path;
    OXAAPI_Status status = GetTransferPath(info_i, kEditDBPostArgument_ExportFilename, "exporting", path);
    if (status == kOXAStatusInvalidValue)
        return EditDB_Report(info_i, status,
                             "The database system was unable to export records due to an empty export filename.",
                             "Enter a valid filename to hold the exported records.", false);
    if (status != kOXAStatusSuccess)
        return status;
    // Tested beforehand so that the user learns the real cause instead of getting the general
    // export failure. It is not logged, since another filename solves it.
    if (IsFolder(path))
        return EditDB_Report(info_i, kOXAStatusOperationFailed,
                             "The requested export file cannot be created because a folder by that name already "
                             "exists.",
                             "Try again using a different export file name.", false);
    unsigned int count = 0;
    status = OXAGlueDBExport(info_i, databaseID_i, path, count, EditDB_ExportFieldList(info_i, databaseID_i));
    // An export that stops at the end of the records has done its work, so both statuses become
    // success and callers need to test for just one.
    if (status == kOXAStatusEndOfFile || status == kOXAStatusSuccess)
        return kOXAStatusSuccess;
    return EditDB_Report(info_i, status,
                         "The database system was unable to export records from the &quot;" +
                             DatabaseName(info_i, databaseID_i) + "&quot; database." +
                             EditDB_ErrorTail(info_i, databaseID_i),
                         kEditDBReportAdvice, true);
}

// Sets the values one by one and then writes the record. If a value is refused, the function
// returns before OXAGlueDBUpdateRecord is called.
OXAAPI_Status EditDB_UpdateRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    for (const OXAModuleFieldInfo& field : OXAModuleGetFields(info_i, databaseID_i)) {
        // Auto-unique fields are passed over, so a posted value cannot change the record's
        // identity.
        if (field.descriptor & OXADatabaseFieldDescriptor::kAutoUniqueFlag)
            continue;
        // A field not posted is emptied.
        OXAString value;
        // The result is ignored on purpose: a missing argument leaves the empty default in value,
        // and that is what gets stored. The form must therefore post every field that is to keep
        // its contents.
        EditDB_GetPost(info_i, field.name.GetCStringAccess(), value, OXAString());
        const OXAAPI_Status status = OXAModuleSetValue(info_i, databaseID_i, field, value);
        if (status != kOXAStatusSuccess)
            return status;
    }
    const OXAAPI_Status status = OXAGlueDBUpdateRecord(info_i, databaseID_i);
    if (status == kOXAStatusSuccess)
        return status;
    return EditDB_Report(info_i, status,
                         "The database system was unable to update a record in the &quot;" +
                             DatabaseName(info_i, databaseID_i) + "&quot; database." +
                             EditDB_ErrorTail(info_i, databaseID_i),
                         kEditDBReportAdvice, true);
}

// Shared by adding and duplicating. The order is fixed: create a new record, set its values, then
// add it to the database. The flag decides whether a posted auto-unique value is used, and it also
// selects the wording of the error messages.
OXAAPI_Status EditDB_InsertPostedRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, bool withUniqueID_i)
{
    const OXAString name = DatabaseName(info_i, databaseID_i);
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, databaseID_i);
    if (status != kOXAStatusSuccess)
        return EditDB_Report(info_i, status,
                             withUniqueID_i
                                 ? "The database system was unable to create a record in the &quot;" + name +
                                       "&quot; database."
                                 : "The database system was unable to duplicate a record in the &quot;" + name +
                                       "&quot; database.",
                             kEditDBReportAdvice, true);
    for (const OXAModuleFieldInfo& field : OXAModuleGetFields(info_i, databaseID_i)) {
        // When duplicating, the form still holds the unique value of the source record. Skipping
        // it keeps the copy from claiming the same one.
        if (!withUniqueID_i && (field.descriptor & OXADatabaseFieldDescriptor::kAutoUniqueFlag))
            continue;
        OXAString value;
        // Unlike an update, a field that is missing or empty is not set at all, so the new record
        // keeps whatever OXAGlueDBCreateRecord gave it.
        if (!EditDB_GetPost(info_i, field.name.GetCStringAccess(), value, OXAString()))
            continue;
        status = OXAModuleSetValue(info_i, databaseID_i, field, value);
        // Leaves before OXAGlueDBAddRecord, so a record with a refused value is not added.
        if (status != kOXAStatusSuccess)
            return status;
    }
    status = OXAGlueDBAddRecord(info_i, databaseID_i);
    if (status == kOXAStatusSuccess)
        return status;
    return EditDB_Report(info_i, status,
                         (withUniqueID_i ? "The database system was unable to add a record to the &quot;"
                                         : "The database system was unable to duplicate the record in the &quot;") +
                             name + "&quot; database." + EditDB_ErrorTail(info_i, databaseID_i),
                         kEditDBReportAdvice, true);
}

// The copy is made from the posted values, not from the stored record, so changes the user has
// typed but not saved go into the duplicate.
OXAAPI_Status EditDB_DuplicateRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    return EditDB_InsertPostedRecord(info_i, databaseID_i, false);
}

// Posted auto-unique values are taken over here, in contrast to duplicating.
OXAAPI_Status EditDB_AddRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    return EditDB_InsertPostedRecord(info_i, databaseID_i, true);
}
