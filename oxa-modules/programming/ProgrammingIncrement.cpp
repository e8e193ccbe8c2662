// oxaIncrement: adds a whole number to a page variable or to an existing
// site variable (a record of the essentials module's table
// "__OXADB__Variables__"; this tag never gives the table fields nor adds a
// record).
#include "OXAInterProcessLock.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXANumber.h"
#include "OXAStringUtility.h"
#include "ProgrammingTags.h"

#include <string>

namespace {

const OXAStringID kIncrementParameterVariableName("variableName", kOXAIgnoreCase);
const OXAStringID kIncrementParameterIncrement("value", kOXAIgnoreCase);
const OXAStringID kVariablesParameter_Scope("scope", kOXAIgnoreCase);
const OXAStringID kVariablesParameter_ODBCDataSource("odbcDataSource", kOXAIgnoreCase);
const OXAStringID kVariablesParameter_ODBCUsername("odbcUsername", kOXAIgnoreCase);
const OXAStringID kVariablesParameter_ODBCPassword("odbcPassword", kOXAIgnoreCase);
const OXAStringID kVariablesParameterValue_PageScope("page", kOXAIgnoreCase);
const OXAStringID kVariablesParameterValue_SiteScope("site", kOXAIgnoreCase);

const char kVariablesDatabaseName[] = "__OXADB__Variables__";
const char kVariablesDatabaseField_Name[] = "Name";
const char kVariablesDatabaseField_Value[] = "Value";
// The essentials module keeps beside a value which of its bytes came from a
// request; a table made before that has only the first two fields.
const char kVariablesDatabaseField_Marks[] = "Marks";
constexpr unsigned int kVariablesFieldCount = 3;
constexpr unsigned int kSharedOpenMode = 2;
// Each refused write means another request's increment landed.
constexpr unsigned int kMostWriteTries = 200;

// Whole numbers of up to 90 digits; the sum of two always fits.
constexpr int kIncrementPrecision = 100;
constexpr std::string::size_type kIncrementMaximumDigits = 90;

const char kContactAdministrator[] = "Contact the system administrator and report this problem.";

// Every byte a digit or a minus sign; the empty value counts as 0.
bool CountsAsANumber(OXAString const& value_i)
{
    const char* bytes = value_i.GetCStringAccess();
    for (OXAUInt32 index = 0; index < value_i.GetLength(); ++index)
        if ((bytes[index] < '0' || bytes[index] > '9') && bytes[index] != '-')
            return false;
    return true;
}

OXAAPI_Status RefuseNotANumber(OXAModuleInfo* info_i, OXAString const& name_i, OXAString const& value_i)
{
    OXAGlueSetErrorInformation(info_i,
                               OXAString("The variable &quot;") + name_i
                                   + "&quot; could not be incremented/decremented. It's current value &quot;"
                                   + value_i + "&quot; is not a number.",
                               "Check to make sure the variable contains a number.");
    return kOXAStatusInvalidValue;
}

// A whole number read as the foundation's integer reading reads it (blanks
// trimmed, one sign, commas skipped, up to the first other byte; no digits
// give 0), but without its 32-bit wrap, so a counter past 2147483647 goes on
// counting. False for more digits than a number holds.
bool ReadWholeNumber(OXAString const& text_i, OXANumber& number_o)
{
    OXAString text(text_i);
    text.TrimLeft(" \t\r\n", kOXAToEnd);
    text.TrimRight(" \t\r\n", kOXAToEnd);
    std::string digits;
    OXAUInt32 index = 0;
    const char* bytes = text.GetCStringAccess();
    if (index < text.GetLength() && (bytes[index] == '-' || bytes[index] == '+'))
        digits += bytes[index++] == '-' ? "-" : "";
    bool any = false;
    for (; index < text.GetLength(); ++index) {
        if (bytes[index] >= '0' && bytes[index] <= '9') {
            if (any || bytes[index] != '0')
                digits += bytes[index];
            any = any || bytes[index] != '0';
        } else if (bytes[index] != ',') {
            break;
        }
    }
    if (!any) {
        number_o = OXANumber(kIncrementPrecision, 0, "0");
        return true;
    }
    if (digits.size() > kIncrementMaximumDigits)
        return false;
    number_o = OXANumber(kIncrementPrecision, 0, digits.c_str());
    return number_o.IsNotNull();
}

// The stored value plus the tag's amount, as decimal text; false after
// recording the texts when either has too many digits.
bool Sum(OXAModuleInfo* info_i, OXAString const& name_i, OXAString const& current_i, OXAString& sum_o,
         OXAAPI_Status& status_o)
{
    OXAString amountText;
    OXAGlueGetTagParameter(info_i, kIncrementParameterIncrement, 0, amountText, OXAString("1"));
    OXANumber current, amount;
    if (!ReadWholeNumber(current_i, current)) {
        status_o = RefuseNotANumber(info_i, name_i, current_i);
        return false;
    }
    if (!ReadWholeNumber(amountText, amount)) {
        OXAGlueSetErrorInformation(info_i, "The &quot;value&quot; parameter has too many digits.",
                                   "Make sure that the &quot;value&quot; parameter is a smaller whole number.");
        status_o = kOXAStatusInvalidParameterValue;
        return false;
    }
    current += amount;
    if (current.IsNull()) {
        status_o = RefuseNotANumber(info_i, name_i, current_i);
        return false;
    }
    sum_o = current.GetStringRepresentation();
    return true;
}

OXAAPI_Status IncrementPageVariable(OXAModuleInfo* info_i)
{
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kIncrementParameterVariableName, 0, name))
        return kOXAStatusMissingRequiredParameter;
    OXAString current;
    OXAGlueGetPageVariable(info_i, name, current, OXAString());
    if (!CountsAsANumber(current))
        return RefuseNotANumber(info_i, name, current);
    OXAString sum;
    OXAAPI_Status status = kOXAStatusSuccess;
    if (!Sum(info_i, name, current, sum, status))
        return status;
    if (!OXAGlueSetPageVariable(info_i, name, sum)) {
        OXAGlueSetErrorInformation(info_i,
                                   OXAString("The page variable &quot;") + name
                                       + "&quot; could not be incremented/decremented.",
                                   "Please contact the webmaster to report this problem.");
        return kOXAStatusGeneralError;
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status RefuseMissingSiteVariable(OXAModuleInfo* info_i, OXAString const& name_i, const char* what_i)
{
    OXAGlueSetErrorInformation(info_i,
                               OXAString("The specified site variable &quot;") + name_i + "&quot; " + what_i,
                               kContactAdministrator);
    return kOXAStatusNotFound;
}

// Makes the record whose Name equals the name, letter case ignored, the
// current one; a quote or a "*" in the name is part of it.
bool FindSiteVariable(OXAModuleInfo* info_i, unsigned int id_i, OXAString const& name_i)
{
    bool found = false;
    return OXAModuleFindExactly(info_i, id_i, kVariablesDatabaseField_Name, name_i, kOXAModuleMatchIgnoringCase,
                                found) == kOXAStatusSuccess &&
           found;
}

// With the table open: the read and the update of the record.
OXAAPI_Status IncrementSiteRecord(OXAModuleInfo* info_i, unsigned int id_i)
{
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kIncrementParameterVariableName, 0, name))
        return kOXAStatusMissingRequiredParameter;
    const unsigned int fieldCount = OXAGlueDBGetFieldCount(info_i, id_i);
    if (fieldCount != kVariablesFieldCount && fieldCount != kVariablesFieldCount - 1)
        return RefuseMissingSiteVariable(info_i, name, "does not exist.");

    // Two requests incrementing one variable at once must both count: the
    // read and the update run under one lock across the server's processes.
    const OXAString folder = OXAGlueGetRegionDataFolderPath(info_i, "DB");
    OXAInterProcessLock lock(folder + (folder.EndsWith('/') ? "" : "/") + kVariablesDatabaseName + ".lock");
    if (folder.IsEmpty() || !lock.IsHeld()) {
        OXAGlueSetErrorInformation(info_i,
                                   OXAString("The site variable &quot;") + name
                                       + "&quot; could not be locked for its increment.",
                                   kContactAdministrator);
        return kOXAStatusGeneralError;
    }
    // The lock holds within this server only: another server sharing the
    // database may change the value between the read and the write. The
    // write then finds the value changed ('MNtF') and the sum is made anew.
    OXAGlueDBSetLocking(info_i, id_i, kOXADBLockingValues);
    OXAAPI_Status status = kOXAStatusNotFound;
    for (unsigned int attempt = 0; attempt < kMostWriteTries && status == kOXAStatusNotFound; ++attempt) {
        if (!FindSiteVariable(info_i, id_i, name))
            return RefuseMissingSiteVariable(info_i, name, "was not found.");
        const OXAString current = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kVariablesDatabaseField_Value);
        if (!CountsAsANumber(current))
            return RefuseNotANumber(info_i, name, current);
        OXAString sum;
        if (!Sum(info_i, name, current, sum, status))
            return status;
        status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, kVariablesDatabaseField_Value, sum);
        // A number holds nothing a request marked.
        if (status == kOXAStatusSuccess && fieldCount == kVariablesFieldCount)
            status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, kVariablesDatabaseField_Marks, OXAString());
        if (status == kOXAStatusSuccess)
            status = OXAGlueDBUpdateRecord(info_i, id_i);
    }
    return status;
}

OXAAPI_Status IncrementSiteVariable(OXAModuleInfo* info_i)
{
    OXAString source, user, password;
    OXAGlueGetTagParameter(info_i, kVariablesParameter_ODBCDataSource, 0, source, OXAString());
    OXAGlueGetTagParameter(info_i, kVariablesParameter_ODBCUsername, 0, user, OXAString());
    OXAGlueGetTagParameter(info_i, kVariablesParameter_ODBCPassword, 0, password, OXAString());
    OXAAPI_Status status = OXAGlueDBInitialize(info_i, source, user, password);
    if (status != kOXAStatusSuccess) {
        const char error[] = "The database system failed to initialize.";
        OXAGlueSetErrorInformation(info_i, error, kContactAdministrator);
        OXAGlueAddErrorToServerLog(info_i, error);
    } else {
        unsigned int id = 0;
        status = OXAGlueDBOpenDatabase(info_i, kVariablesDatabaseName, kSharedOpenMode, id, OXAString());
        if (status != kOXAStatusSuccess) {
            const OXAString error = OXAString("The database system was unable to open the &quot;")
                                    + kVariablesDatabaseName + "&quot; database.";
            OXAGlueSetErrorInformation(info_i, error,
                                       "The database may be locked for exclusive use.  Try again in a few moments.");
            OXAGlueAddErrorToServerLog(info_i, error);
        } else {
            status = IncrementSiteRecord(info_i, id);
            OXAGlueDBCloseDatabase(info_i, id);
        }
    }
    OXAGlueDBTerminate(info_i);
    return status;
}

} // namespace

OXAAPI_Status ProcessIncrement(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty(); // no output in any case
    OXAStringID scope;
    OXAGlueGetTagParameter(info_i, kVariablesParameter_Scope, 0, scope, kVariablesParameterValue_PageScope);
    return scope == kVariablesParameterValue_SiteScope ? IncrementSiteVariable(info_i)
                                                      : IncrementPageVariable(info_i);
}
