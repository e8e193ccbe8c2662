/*
 * Answers one search tag: it opens the named database, runs one search and appends the tag's body
 * once per record of the requested page. The search text is taken whole from the tag or built from
 * its field and value parameters. Page and page size are settled before the search runs, since
 * they decide both the window handed to the database and how far the cursor jumps afterwards. A
 * bad page or size falls back to a default, while a bad precision entry ends the tag with an
 * error.
 */
#include "SearchDatabase.h"

#include "DatabaseModule.h"
#include "OXAModuleDatabase.h"
#include "OXAModuleSearchValues.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "SearchDBTemplateProcessor.h"

#include <cstdint>
#include <string>

namespace {

const OXAStringID kDatabaseNameParameter("databaseName", kOXAIgnoreCase);
const OXAStringID kSearchStringParameter("searchString", kOXAIgnoreCase);
const OXAStringID kKeyFieldNameParameter("keyFieldName", kOXAIgnoreCase);
const OXAStringID kFieldValueParameter("fieldValue", kOXAIgnoreCase);
const OXAStringID kPageVariableNameParameter("pageVariableName", kOXAIgnoreCase);
const OXAStringID kPathArgumentNameParameter("pathArgumentName", kOXAIgnoreCase);
const OXAStringID kPostArgumentNameParameter("postArgumentName", kOXAIgnoreCase);
const OXAStringID kOrderByFieldParameter("orderByField", kOXAIgnoreCase);
const OXAStringID kReverseOrderParameter("reverseOrder", kOXAIgnoreCase);
const OXAStringID kDisplayPrecisionParameter("displayPrecision", kOXAIgnoreCase);
const OXAStringID kPageParameter("page", kOXAIgnoreCase);
const OXAStringID kResultsPerPageParameter("resultsPerPage", kOXAIgnoreCase);
const OXAStringID kResultVariableNameParameter("resultVariableName", kOXAIgnoreCase);

const char kBlanks[] = " \t\r\n";
const char kReportAdvice[] = "Contact the system administrator and report this problem.";

// The listing reads each search front to back only.
constexpr OXAUInt32 kSearchOpenMode = 2 | kOXADBOpenReadsForwardOnly;
constexpr OXASInt32 kDefaultResultsPerPage = 25;
// More fraction digits than any field holds; a larger count is a mistake.
constexpr OXASInt32 kMaximumPrecision = 100;

// Callers log failures of the database system and leave out mistakes in the tag or its search. The
// log gets the message without the advice.
void ReportError(OXAModuleInfo* info_i, const OXAString& message_i, const OXAString& advice_i, bool logged_i)
{
    OXAGlueSetErrorInformation(info_i, message_i, advice_i);
    if (logged_i)
        OXAGlueAddErrorToServerLog(info_i, message_i);
}

// The name ends up in an HTML error page, so it is encoded; otherwise an angle bracket in it would
// be read as markup.
OXAString Quoted(const OXAString& name_i)
{
    return "&quot;" + OXAStringUtility::GetHTMLEncodedString(name_i) + "&quot;";
}

void AppendCondition(OXAString& search_io, const OXAString& field_i, const OXAString& value_i)
{
    if (search_io.IsNotEmpty())
        search_io << " AND ";
    search_io << OXAModuleSearchCondition(field_i, value_i);
}

OXAString Decimal(OXASInt64 value_i)
{
    return OXAString(std::to_string(value_i).c_str());
}

// "field,digits" entries of every "displayPrecision"; false for one that is
// not two parts or whose count is outside 0 to 100.
bool ReadPrecisionTable(OXAModuleInfo* info_i, OXASearchDBPrecisionTable& table_o)
{
    OXAString entry;
    for (OXAUInt32 index = 0; OXAGlueGetTagParameter(info_i, kDisplayPrecisionParameter, index, entry, OXAString());
         ++index) {
        OXAUInt32 comma = 0;
        if (!entry.Find(',', 0, kOXAToEnd, 0, comma))
            return false;
        // For "Price,2" the comma is at 5, giving the key "Price" and the count "2". A second
        // comma, as in "Price,2,3", leaves "2,3" as the count and is refused.
        OXAString key = entry.GetSubstring(0, comma);
        const OXAString count = entry.GetSubstring(comma + 1, kOXAToEnd);
        if (count.Contains(','))
            return false;
        const OXASInt32 digits = OXAStringUtility::GetNumericalRepresentation(count, 10);
        if (digits < 0 || digits > kMaximumPrecision)
            return false;
        // The table is keyed by lower-cased names without surrounding blanks, so " Price" and
        // "price" are one entry.
        key.Trim(kBlanks, kOXAToEnd);
        key.ConvertToLowercase();
        // The first entry for a name wins.
        table_o.Add(key, static_cast<unsigned int>(digits));
    }
    return true;
}

OXAAPI_Status ReportPrecisionError(OXAModuleInfo* info_i)
{
    ReportError(info_i, "The &quot;displayPrecision&quot; parameter was formatted incorrectly.",
                "Make sure that the &quot;displayPrecision&quot; parameter is &quot;fieldName,precision&quot;",
                false);
    return kOXAStatusInvalidParameterValue;
}

OXASInt32 ReadPage(OXAModuleInfo* info_i)
{
    OXAString text;
    if (!OXAGlueGetTagParameter(info_i, kPageParameter, 0, text, OXAString()) || text.IsEmpty())
        return 1;
    const OXASInt32 page = OXAStringUtility::GetNumericalRepresentation(text, 10);
    return page < 1 ? 1 : page;
}

// Without the parameter the default returns before the region's limit is read. Otherwise the
// smaller of size and limit wins: "500" under a limit of 100 gives 100, and "0" under a limit of
// 10 first becomes 25, then 10.
OXASInt32 ReadPageSize(OXAModuleInfo* info_i)
{
    OXAString text;
    if (!OXAGlueGetTagParameter(info_i, kResultsPerPageParameter, 0, text, OXAString()))
        return kDefaultResultsPerPage;
    OXASInt32 size = kDefaultResultsPerPage;
    if (text.IsNotEmpty()) {
        size = OXAStringUtility::GetNumericalRepresentation(text, 10);
        if (size < 1)
            size = kDefaultResultsPerPage;
    }
    OXAString preference;
    OXAGlueGetPreference(info_i, kSearchDBPreference_MaxResults, preference, kSearchDBPreference_MaxResultsDefault);
    OXASInt32 maximum = OXAStringUtility::GetNumericalRepresentation(preference, 10);
    // A limit below one (a posted negative number) is the default limit.
    if (maximum < 1)
        maximum = OXAStringUtility::GetNumericalRepresentation(kSearchDBPreference_MaxResultsDefault, 10);
    return maximum < size ? maximum : size;
}

// The paging variables V_<suffix>, when the tag names V.
class PagingVariables
{
public:
    // Without the parameter the prefix stays empty and Set does nothing, so callers need not ask
    // whether paging variables are wanted.
    explicit PagingVariables(OXAModuleInfo* info_i) : myInfo(info_i)
    {
        OXAGlueGetTagParameter(info_i, kResultVariableNameParameter, 0, myPrefix, OXAString());
    }
    void Set(const char* suffix_i, OXASInt64 value_i) const
    {
        if (myPrefix.IsNotEmpty())
            OXAGlueSetPageVariable(myInfo, myPrefix + suffix_i, Decimal(value_i));
    }

private:
    OXAModuleInfo* myInfo;
    OXAString myPrefix;
};

} // namespace

// Walks the parameters in tag order, because a keyFieldName belongs to the criterion that follows
// it. Town with fieldValue Oslo, then Age with a posted argument of 31, gives Town = 'Oslo' AND
// Age = '31'.
OXAString SearchDB_BuildSearchString(OXAModuleInfo* info_i)
{
    OXAString search;
    OXAString pending;
    bool hasPending = false;
    OXAStringID name;
    OXAString value;
    for (OXAUInt32 index = 0; OXAGlueGetTagParameterByIndex(info_i, index, name, value); ++index) {
        if (name == kKeyFieldNameParameter) {
            // A second keyFieldName before any criterion replaces the first, which then adds no
            // condition.
            pending = value;
            hasPending = true;
            continue;
        }
        const bool criterion = name == kFieldValueParameter || name == kPageVariableNameParameter ||
                               name == kPathArgumentNameParameter || name == kPostArgumentNameParameter;
        // Other parameters leave the pending field for a later criterion.
        if (!criterion || !hasPending)
            continue;
        OXAString compared;
        bool applies = true;
        if (name == kFieldValueParameter) {
            compared = value;
        } else if (name == kPageVariableNameParameter) {
            OXAGlueGetPageVariable(info_i, value, compared, OXAString());
            applies = compared.IsNotEmpty();
        } else if (name == kPathArgumentNameParameter) {
            OXAGlueGetPathArgument(info_i, value, 0, compared, OXAString());
        } else {
            OXAGlueGetPostArgument(info_i, value, 0, compared, OXAString());
        }
        if (applies)
            AppendCondition(search, pending, compared);
        // One criterion uses up the field even when its condition was dropped, so a further
        // criterion needs its own keyFieldName.
        pending.Empty();
        hasPending = false;
    }
    OXAString orderBy;
    if (OXAGlueGetTagParameter(info_i, kOrderByFieldParameter, 0, orderBy, OXAString())) {
        // reverseOrder is read inside this branch and has no effect without orderByField. With no
        // conditions the text starts with the blank before ORDER BY, which the Trim below takes
        // off.
        search << " ORDER BY " << orderBy;
        OXAString reverse;
        OXAGlueGetTagParameter(info_i, kReverseOrderParameter, 0, reverse, OXAString());
        if (reverse.CompareTo("yes", kOXAIgnoreCase) == kOXAEqual)
            search << " DESC";
    }
    search.Trim(kBlanks, kOXAToEnd);
    return search;
}

OXAAPI_Status ProcessSearchDatabase(OXAModuleInfo* info_i, OXAString& output_io)
{
    // Declared before the database object, so C++ destroys it after that one and the database is
    // closed while the services still run.
    DatabaseServices services(info_i);
    if (services.Status() != kOXAStatusSuccess) {
        ReportError(info_i, "The database system failed to initialize.", kReportAdvice, true);
        return services.Status();
    }
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kDatabaseNameParameter, 0, name))
        return kOXAStatusMissingRequiredParameter;
    OXAString search;
    if (!OXAGlueGetTagParameter(info_i, kSearchStringParameter, 0, search, OXAString()))
        search = SearchDB_BuildSearchString(info_i);

    OpenedDatabase database(info_i);
    OXAAPI_Status status = database.Open(name, kSearchOpenMode, OXAString());
    if (status != kOXAStatusSuccess) {
        ReportError(info_i, "The database system was unable to open the " + Quoted(name) + " database.",
                    "The database may be locked for exclusive use.  Try again in a few moments.", true);
        return status;
    }
    const OXAUInt32 id = database.ID();
    OXASearchDBPrecisionTable precision;
    if (!ReadPrecisionTable(info_i, precision))
        return ReportPrecisionError(info_i);

    // 64 bits: a huge page number times the page size must not wrap.
    const OXASInt64 page = ReadPage(info_i);
    const OXASInt64 pageSize = ReadPageSize(info_i);

    // Page 3 with 25 per page skips 50, so the page holds records 51 to 75.
    const OXASInt64 skipped = (page - 1) * pageSize;
    // The page shown and the fields the body names, so that the database can
    // hand over only those.
    OXASearchDBTemplateProcessor body(OXAGlueGetTagBody(info_i));
    // The window takes 32-bit numbers; a page whose end does not fit is searched without a window
    // rather than with numbers cut short by the casts.
    if (skipped + pageSize <= static_cast<OXASInt64>(UINT32_MAX))
        OXAGlueDBSetSearchWindow(info_i, id, static_cast<OXAUInt32>(skipped), static_cast<OXAUInt32>(pageSize),
                                 body.GetPlaceholderNames());
    status = OXAGlueDBExecuteSearch(info_i, id, search);
    if (status != kOXAStatusSuccess) {
        ReportError(info_i, "The database search failed due to an unexpected error.",
                    "Check the syntax of your search criteria and try the search again.", false);
        return status;
    }
    const OXASInt64 found = static_cast<OXASInt32>(OXAGlueDBGetResultCount(info_i, id));

    const PagingVariables variables(info_i);
    variables.Set("_ResultCount", found);
    // Both indexes stay 0 unless a record is output, so they are set on the empty result too.
    variables.Set("_FirstIndex", 0);
    variables.Set("_LastIndex", 0);
    variables.Set("_PrevPage", page < 2 ? 0 : page - 1);
    variables.Set("_Page", page);
    // With 23 found and 10 per page, page 2 ends at 20, below 23, so the next is 3. Page 3 ends at
    // 30, so the variable is 0.
    variables.Set("_NextPage", page * pageSize < found ? page + 1 : 0);
    variables.Set("_LastPage", (found + pageSize - 1) / pageSize);

    // Nothing found, or a page past the last: no record is output.
    if (found <= 0 || skipped >= found)
        return kOXAStatusSuccess;

    status = OXAGlueDBMoveFirstRecord(info_i, id);
    // Beginning or end of file is no failure here, since the count has already shown that records
    // were found.
    if (status != kOXAStatusSuccess && status != kOXAStatusBeginningOfFile && status != kOXAStatusEndOfFile) {
        ReportError(info_i, "The database system was unable to move to the first record in the " + Quoted(name) +
                                " database.",
                    kReportAdvice, true);
        return status;
    }
    // The jump starts from the first record, so the move above must come before it. skipped is
    // below found here, so the cast loses nothing.
    if (skipped > 0)
        OXAGlueDBJump(info_i, id, static_cast<OXAUInt32>(skipped));

    status = kOXAStatusSuccess;
    OXASInt64 output = 0;
    while (output < pageSize) {
        // Each record goes straight into the output; a failed one is cut off.
        const OXAUInt32 recordStart = output_io.GetLength();
        status = body.RunTemplate(info_i, id, output_io, precision);
        // Records written before the failing one stay in the output, and the failure's status is
        // still returned.
        if (status != kOXAStatusSuccess) {
            output_io.ReserveLength(recordStart);
            break;
        }
        ++output;
        // A failed move ends the page without changing status, so a last page that is not full
        // still returns success.
        if (OXAGlueDBMoveNextRecord(info_i, id) != kOXAStatusSuccess)
            break;
    }
    if (output > 0) {
        // Page 3 of 23 records at 10 each skips 20 and outputs 3, so these become 21 and 23.
        variables.Set("_FirstIndex", skipped + 1);
        variables.Set("_LastIndex", skipped + output);
    }
    return status;
}
