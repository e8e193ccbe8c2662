// The record modes of <oxaModifyDatabase> and its transfers: addRecord,
// updateRecord, deleteRecord, export, import. Each runs on the database
// that the dispatcher (ModifyDatabase.cpp) opened and closes afterwards.
#include "ModifyDatabase.h"

#include "core/database/OXADatabaseFieldDescriptor.h"
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleFiles.h"
#include "OXAModuleSearchValues.h"
#include "OXANumber.h"
#include "OXAStringUtility.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

typedef OXADatabaseFieldDescriptor Descriptor;

namespace {

const OXAStringID kFileLocationParameter("fileLocation", kOXAIgnoreCase);

const char kBlanks[] = " \t\r\n";
const char kUnsupportedFieldTypeText[] = "(Unsupported field type)";

constexpr int kNumberPrecision = 38;
constexpr int kNumberScale = 8;

// How a value reaches a field, by the field's kind.
enum class ValueClass { kBoolean, kInteger, kUInteger, kFloat, kNumber, kText, kLongText, kUnsupported };

ValueClass GetValueClass(OXAUInt32 descriptor_i)
{
    switch (Descriptor::GetKind(descriptor_i)) {
    case Descriptor::kBooleanKind:
    case Descriptor::kBitKind:
        return ValueClass::kBoolean;
    case Descriptor::kIntegerKind:
    case Descriptor::kSQLIntegerKind:
    case Descriptor::kSmallIntKind:
    case Descriptor::kTinyIntKind:
        return ValueClass::kInteger;
    case Descriptor::kUIntegerKind:
        return ValueClass::kUInteger;
    case Descriptor::kFloatKind:
    case Descriptor::kDecimalKind:
    case Descriptor::kSQLFloatKind:
    case Descriptor::kRealKind:
    case Descriptor::kDoubleKind:
        return ValueClass::kFloat;
    case Descriptor::kNumberKind:
    case Descriptor::kNumericKind:
    case Descriptor::kBigIntKind:
        return ValueClass::kNumber;
    case Descriptor::kTextKind:
    case Descriptor::kCharKind:
    case Descriptor::kVarCharKind:
        return ValueClass::kText;
    case Descriptor::kLongTextKind:
    case Descriptor::kLongVarCharKind:
        return ValueClass::kLongText;
    default:
        return ValueClass::kUnsupported;
    }
}

// Numeric texts: an empty one counts as "0".
OXAString NumberText(const OXAString& text_i)
{
    return text_i.IsEmpty() ? OXAString("0") : text_i;
}

// A float key as text: one fraction digit, right-aligned in four places,
// unless that names another value (2.25 printed as " 2.2"); then the fewest
// fraction digits that give the value back.
OXAString GetFloatKeyText(double value_i)
{
    const OXAString text = OXAStringUtility::GetStringRepresentation(value_i, 1);
    if (!std::isfinite(value_i) || std::strtod(text.GetCStringAccess(), nullptr) == value_i)
        return text;
    // Below 2^53 (the only values with a fraction) the integer part has at
    // most 16 digits; 340 fraction digits reach the smallest double.
    char exact[400];
    for (int digits = 2; digits <= 340; ++digits) {
        std::snprintf(exact, sizeof exact, "%.*f", digits, value_i);
        if (std::strtod(exact, nullptr) == value_i)
            return exact;
    }
    return text;
}

// The unique-ID value of the current record as the text the delete service
// keys by.
OXAString GetKeyText(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& field_i, OXAUInt32 descriptor_i)
{
    switch (GetValueClass(descriptor_i)) {
    case ValueClass::kBoolean:
        return OXAGlueDBGetBooleanFieldValue(info_i, databaseID_i, field_i) ? "1" : "0";
    case ValueClass::kInteger:
        return OXAStringUtility::GetStringRepresentation(
            static_cast<OXASInt32>(OXAGlueDBGetIntegerFieldValue(info_i, databaseID_i, field_i)));
    case ValueClass::kUInteger:
        return OXAStringUtility::GetStringRepresentation(
            static_cast<OXAUInt32>(OXAGlueDBGetUIntegerFieldValue(info_i, databaseID_i, field_i)));
    case ValueClass::kFloat:
        return GetFloatKeyText(OXAGlueDBGetFloatFieldValue(info_i, databaseID_i, field_i));
    case ValueClass::kNumber:
        return OXAGlueDBGetNumberFieldValue(info_i, databaseID_i, field_i).GetStringRepresentation();
    case ValueClass::kText:
        return OXAGlueDBGetTextFieldValue(info_i, databaseID_i, field_i);
    case ValueClass::kLongText:
        return OXAGlueDBGetLongTextFieldValue(info_i, databaseID_i, field_i);
    case ValueClass::kUnsupported:
        break;
    }
    return kUnsupportedFieldTypeText;
}

// Every argument of that name, joined by ",": the path arguments, or the
// posted ones.
OXAString JoinArguments(OXAModuleInfo* info_i, const OXAString& name_i, bool posted_i)
{
    OXAString joined;
    OXAString value;
    for (OXAUInt32 index = 0; posted_i ? OXAGlueGetPostArgument(info_i, name_i, index, value, OXAString())
                                       : OXAGlueGetPathArgument(info_i, name_i, index, value, OXAString());
         ++index) {
        if (index > 0)
            joined << ",";
        joined << value;
    }
    // Request text, as a page would hand it on: the host stores its exact bytes.
    OXAInertText::Mark(joined);
    return joined;
}

// What a "pageVariableName" naming a missing variable does to its field.
enum class MissingVariable { kLeavesTheField, kEmptiesTheField };

// The record's values from the tag: each value parameter sets the field
// that the last "fieldName" left pending; any other parameter drops it. A
// field that cannot be set stops nothing.
void WalkValues(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, MissingVariable missing_i)
{
    OXAString pending;
    OXAStringID name;
    OXAString value;
    for (OXAUInt32 index = 0; OXAGlueGetTagParameterByIndex(info_i, index, name, value); ++index) {
        if (name == kModifyDBFieldNameParameter) {
            pending = value;
            continue;
        }
        if (pending.IsNotEmpty()) {
            if (name == kModifyDBFieldValueParameter) {
                ModifyDB_SetFieldValue(info_i, databaseID_i, pending, value);
            } else if (name == kModifyDBPageVariableNameParameter) {
                OXAString variable;
                if (OXAGlueGetPageVariable(info_i, value, variable, OXAString()) ||
                    missing_i == MissingVariable::kEmptiesTheField)
                    ModifyDB_SetFieldValue(info_i, databaseID_i, pending, variable);
            } else if (name == kModifyDBPathArgumentNameParameter) {
                ModifyDB_SetFieldValue(info_i, databaseID_i, pending, JoinArguments(info_i, value, false));
            } else if (name == kModifyDBPostArgumentNameParameter) {
                ModifyDB_SetFieldValue(info_i, databaseID_i, pending, JoinArguments(info_i, value, true));
            }
        }
        pending.Empty();
    }
}

// A search that found nothing may answer the cursor's end codes.
bool SearchSucceeded(OXAAPI_Status status_i)
{
    return status_i == kOXAStatusSuccess || status_i == kOXAStatusBeginningOfFile ||
           status_i == kOXAStatusEndOfFile;
}

// The records an update or a deletion acts on: searched afresh, the cursor
// on the first of count_o.
OXAAPI_Status FindRecords(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const ModifyDBSearch& search_i,
                          OXAUInt32& count_o)
{
    count_o = 0;
    OXAGlueDBClearSearchResults(info_i, databaseID_i);
    OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, databaseID_i, search_i.text);
    if (!SearchSucceeded(status)) {
        ModifyDB_ReportError(info_i, "The database search failed due to an unexpected error.",
                             "Check the syntax of your search criteria and try the search again.", false);
        return status;
    }
    count_o = OXAGlueDBGetResultCount(info_i, databaseID_i);
    if (count_o == 0)
        return kOXAStatusSuccess;
    status = OXAGlueDBMoveFirstRecord(info_i, databaseID_i);
    if (!SearchSucceeded(status)) {
        ModifyDB_ReportError(info_i, "The database system was unable to move to the first record in the " +
                                         ModifyDB_QuotedDatabaseName(info_i, databaseID_i) + " database.",
                             kModifyDBReportAdvice, true);
        return status;
    }
    return kOXAStatusSuccess;
}

// "fileLocation" trimmed, checked to lie in the region and made its
// file-system path; the status of whatever refused it.
OXAAPI_Status GetTransferPath(OXAModuleInfo* info_i, const char* emptyMessage_i, const char* emptyAdvice_i,
                              OXAString& path_o)
{
    if (!OXAGlueGetRequiredTagParameter(info_i, kFileLocationParameter, 0, path_o))
        return kOXAStatusMissingRequiredParameter;
    path_o.Trim(kBlanks, kOXAToEnd);
    if (path_o.IsEmpty()) {
        ModifyDB_ReportError(info_i, emptyMessage_i, emptyAdvice_i, false);
        return kOXAStatusInvalidValue;
    }
    // A refused path is never touched; no transfer file is hidden or runs.
    if (!OXAModuleConfineLocation(info_i, path_o) || OXAModuleRefusesFileName(info_i, path_o))
        return kOXAStatusNotAuthorized;
    return kOXAStatusSuccess;
}

OXAString Count(OXAUInt32 count_i)
{
    return OXAStringUtility::GetStringRepresentation(count_i);
}

// Runs step_i on each record the tag's search finds, from the first, and
// sets "_ResultCount" to the number it carried out. A step answers its
// status; a failure that is not the database's to report (it reported its
// own) stops the walk and is answered as it is.
template <class Step>
OXAAPI_Status ForEachFoundRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const char* verb_i, Step step_i)
{
    ModifyDBSearch search = ModifyDB_GetSearch(info_i);
    // These criteria change records: a visitor's "*" is the character.
    OXAModuleMakeRequestStarsLiteral(search.text);
    if (search.SelectsNothing()) {
        ModifyDB_SetResult(info_i, "_ResultCount", "0");
        return kOXAStatusSuccess;
    }
    OXAUInt32 count = 0;
    OXAAPI_Status status = FindRecords(info_i, databaseID_i, search, count);
    if (status != kOXAStatusSuccess)
        return status;
    OXAUInt32 done = 0;
    for (OXAUInt32 record = 0; record < count; ++record) {
        bool reported = false;
        status = step_i(reported);
        if (reported)
            return status;
        if (status != kOXAStatusSuccess) {
            ModifyDB_ReportError(info_i, OXAString("The database system was unable to ") + verb_i +
                                             " a record to the " + ModifyDB_QuotedDatabaseName(info_i, databaseID_i) +
                                             " database.",
                                 kModifyDBReportAdvice, true);
            break;
        }
        ++done;
        if (OXAGlueDBMoveNextRecord(info_i, databaseID_i) != kOXAStatusSuccess)
            break;
    }
    ModifyDB_SetResult(info_i, "_ResultCount", Count(done));
    return status;
}

} // namespace

OXAAPI_Status ModifyDB_SetFieldValue(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& fieldName_i,
                                     const OXAString& value_i)
{
    OXAUInt32 descriptor = 0;
    const OXAAPI_Status status = OXAGlueDBGetFieldInfo(info_i, databaseID_i, fieldName_i, descriptor);
    if (status != kOXAStatusSuccess) {
        ModifyDB_ReportError(info_i, "The database system was unable to get information about the " +
                                         ModifyDB_Quoted(fieldName_i) + " field in the " +
                                         ModifyDB_QuotedDatabaseName(info_i, databaseID_i) + " database.",
                             kModifyDBReportAdvice, true);
        return status;
    }
    switch (GetValueClass(descriptor)) {
    case ValueClass::kBoolean:
        return OXAGlueDBSetBooleanFieldValue(info_i, databaseID_i, fieldName_i, static_cast<bool>(value_i));
    case ValueClass::kInteger: {
        const int value = OXAStringUtility::GetNumericalRepresentation(NumberText(value_i), 10);
        return OXAGlueDBSetIntegerFieldValue(info_i, databaseID_i, fieldName_i, value);
    }
    case ValueClass::kUInteger: {
        const unsigned int value =
            static_cast<unsigned int>(OXAStringUtility::GetNumericalRepresentation(NumberText(value_i), 10));
        return OXAGlueDBSetUIntegerFieldValue(info_i, databaseID_i, fieldName_i, value);
    }
    case ValueClass::kFloat: {
        const double value = OXAStringUtility::GetNumericalRepresentation(NumberText(value_i));
        return OXAGlueDBSetFloatFieldValue(info_i, databaseID_i, fieldName_i, value);
    }
    case ValueClass::kNumber:
        return OXAGlueDBSetNumberFieldValue(info_i, databaseID_i, fieldName_i,
                                            OXANumber(kNumberPrecision, kNumberScale, value_i));
    case ValueClass::kText:
        return OXAGlueDBSetTextFieldValue(info_i, databaseID_i, fieldName_i, value_i);
    case ValueClass::kLongText:
        return OXAGlueDBSetLongTextFieldValue(info_i, databaseID_i, fieldName_i, value_i);
    case ValueClass::kUnsupported:
        break;
    }
    return kOXAStatusUnknownError;
}

OXAAPI_Status ModifyDB_AddRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, databaseID_i);
    if (status != kOXAStatusSuccess) {
        ModifyDB_ReportError(info_i, "The database system was unable to create a record in the " +
                                         ModifyDB_QuotedDatabaseName(info_i, databaseID_i) + " database.",
                             kModifyDBReportAdvice, true);
        return status;
    }
    WalkValues(info_i, databaseID_i, MissingVariable::kLeavesTheField);
    status = OXAGlueDBAddRecord(info_i, databaseID_i);
    if (status != kOXAStatusSuccess) {
        ModifyDB_ReportError(info_i, "The database system was unable to add a record to the " +
                                         ModifyDB_QuotedDatabaseName(info_i, databaseID_i) + " database.",
                             kModifyDBReportAdvice, true);
        return status;
    }
    ModifyDB_SetResult(info_i, "_ResultCount", "1");
    return kOXAStatusSuccess;
}

OXAAPI_Status ModifyDB_UpdateRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    return ForEachFoundRecord(info_i, databaseID_i, "update", [&](bool&) {
        WalkValues(info_i, databaseID_i, MissingVariable::kEmptiesTheField);
        return OXAGlueDBUpdateRecord(info_i, databaseID_i);
    });
}

OXAAPI_Status ModifyDB_DeleteRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i,
                                    const OXAString& uniqueIDFieldName_i)
{
    return ForEachFoundRecord(info_i, databaseID_i, "delete", [&](bool& reported_o) {
        OXAUInt32 descriptor = 0;
        if (OXAGlueDBGetFieldInfo(info_i, databaseID_i, uniqueIDFieldName_i, descriptor) != kOXAStatusSuccess) {
            ModifyDB_ReportError(info_i, "No unique ID field could be found in the " +
                                             ModifyDB_QuotedDatabaseName(info_i, databaseID_i) + " database.",
                                 "Make sure the database has a unique ID field.", true);
            reported_o = true;
            return static_cast<OXAAPI_Status>(kOXAStatusNotFound);
        }
        return OXAGlueDBDeleteRecord(info_i, databaseID_i, GetKeyText(info_i, databaseID_i, uniqueIDFieldName_i,
                                                                      descriptor));
    });
}

OXAAPI_Status ModifyDB_Export(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    // The export writes the records this search finds (all for an empty one).
    OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, databaseID_i, ModifyDB_BuildSearchString(info_i));
    if (!SearchSucceeded(status)) {
        ModifyDB_ReportError(info_i, "The database system was unable to search the " +
                                         ModifyDB_QuotedDatabaseName(info_i, databaseID_i) + " database.",
                             kModifyDBReportAdvice, true);
        return status;
    }
    OXAString path;
    status = GetTransferPath(info_i,
                             "The database system was unable to export records due to an empty export file location.",
                             "Enter a valid file location to hold the exported records.", path);
    if (status != kOXAStatusSuccess)
        return status;
    OXAUInt32 count = 0;
    status = OXAGlueDBExport(info_i, databaseID_i, path, count, OXAString());
    // The records running out is how an export ends.
    if (status != kOXAStatusSuccess && status != kOXAStatusEndOfFile) {
        ModifyDB_ReportError(info_i, "The database system was unable to export records from the " +
                                         ModifyDB_QuotedDatabaseName(info_i, databaseID_i) + " database.",
                             kModifyDBReportAdvice, true);
        return status;
    }
    ModifyDB_SetResult(info_i, "_ResultCount", Count(count));
    return kOXAStatusSuccess;
}

OXAAPI_Status ModifyDB_Import(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    OXAString path;
    OXAAPI_Status status = GetTransferPath(
        info_i, "The database system was unable to import records due to an empty import filename.",
        "Enter a valid filename to import records from.", path);
    if (status != kOXAStatusSuccess)
        return status;
    OXAUInt32 count = 0;
    status = OXAGlueDBImport(info_i, databaseID_i, path, count);
    if (status != kOXAStatusSuccess) {
        ModifyDB_ReportError(info_i, "The database system was unable to import to the " +
                                         ModifyDB_QuotedDatabaseName(info_i, databaseID_i) + " database.",
                             kModifyDBReportAdvice, true);
        return status;
    }
    ModifyDB_SetResult(info_i, "_ResultCount", Count(count));
    return kOXAStatusSuccess;
}
