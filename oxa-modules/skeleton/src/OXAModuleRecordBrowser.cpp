/*
 * Serves a set of HTML pages for looking through and editing one database table, each request
 * carrying out one posted action. Run refuses changes posted from another site, reads the action
 * word, the table's fields and its record count, and hands over to Dispatch, which does the
 * database work and then writes one page. Pages are built from shared pieces whose input names are
 * the ones the posted-value readers look for, so both sides must change together. Search text,
 * page number and record ID travel in form fields, and each request runs its search again. The
 * date and time helpers turn form parts into stored numbers and back.
 */
#include "OXAModuleRecordBrowser.h"

#include "OXAInertText.h"
#include "OXAJulianDay.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleFiles.h"
#include "OXAStringUtility.h"
#include "OXATextFile.h"
#include "OXATokenizedString.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Upper limit on how many values of one repeated argument PostedValues reads, whatever the request
// holds.
constexpr OXAUInt32 kMaximumRepeats = 512;
constexpr long kDefaultRowsPerPage = 25;
constexpr long kMostRowsPerPage = 100;
// Posted by the radio button for no ordering. BuildSearch orders only by a name it finds among the
// table's fields, so this word adds no ORDER BY.
const char kNoOrderField[] = "nooxasearchfieldselected";
const char kReportAdvice[] = "Contact the system administrator and report this problem.";
const char kBlanks[] = " \t\r\n";

// A date or time part: 0 when empty, else read like atof with the fraction
// dropped (kept as a double so that huge inputs fail the range checks).
double Part(const OXAString& text_i)
{
    if (text_i.IsEmpty())
        return 0;
    // "7.9" gives 7, and a value that is not a number gives 0, which the date conversion treats
    // like an empty part.
    const double value = std::trunc(OXAStringUtility::GetNumericalRepresentation(text_i));
    return std::isnan(value) ? 0 : value;
}

// Sets the message and the status together. It touches status_io only on failure, so one status
// can be passed through several conversions and still tell whether one of them failed.
OXAAPI_Status Fail(OXAModuleInfo* info_i, const char* message_i, const char* advice_i, OXAAPI_Status& status_io)
{
    OXAGlueSetErrorInformation(info_i, message_i, advice_i);
    status_io = kOXAStatusGeneralError;
    return status_io;
}

OXAString Decimal(long long value_i)
{
    return OXAString(std::to_string(value_i).c_str());
}

OXAString TwoDigits(OXAUInt32 value_i)
{
    // 7 becomes "07" and 12 stays "12".
    return (value_i < 10 ? "0" : "") + Decimal(value_i);
}

bool SameName(const OXAString& a_i, const char* b_i)
{
    return a_i.CompareTo(b_i, kOXAIgnoreCase) == kOXAEqual;
}

} // namespace

// Three empty or zero parts mean no date and give 0 without an error. A failure also gives 0, so
// the caller has to look at status_io to tell the two apart; it is left untouched on success.
OXAUInt32 OXAModuleConvertDate(OXAModuleInfo* info_i, const OXAString& month_i, const OXAString& day_i,
                               const OXAString& year_i, OXAAPI_Status& status_io)
{
    const double month = Part(month_i);
    const double day = Part(day_i);
    const double year = Part(year_i);
    if (month == 0 && day == 0 && year == 0)
        return 0;
    // Some parts are given and others are empty or zero. This must come before the range checks,
    // which would report a missing month as an invalid one.
    if (month == 0 || day == 0 || year == 0) {
        Fail(info_i, "The specified date was incomplete.", "Please specify all parts of the date.", status_io);
        return 0;
    }
    // A failed part does not stop the checks, so month, day and year are each tested before the
    // function gives up.
    bool failed = false;
    if (month < 1 || month > 12) {
        Fail(info_i, "The specified numeric month was invalid.", "Please specify a valid numeric month.", status_io);
        failed = true;
    }
    // The limit depends on the month alone. A month that failed its own check gets 31 here, so the
    // day is still held to a limit.
    const double lastDay = month == 2 ? 29 : (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
    if (day < 1 || day > lastDay) {
        Fail(info_i, "The specified numeric day was invalid.", "Please specify a valid numeric day.", status_io);
        failed = true;
    }
    if (year < 1 || year > 10000) {
        Fail(info_i, "The specified numeric year was invalid.", "Please specify a valid numeric year.", status_io);
        failed = true;
    }
    if (failed)
        return 0;
    // The range checks leave whole numbers from 1 to 10000, so the casts from double lose nothing.
    // The three zeros are the time of day.
    return OXAJulianDay(static_cast<OXAUInt32>(month), static_cast<OXAUInt32>(day), static_cast<OXAUInt32>(year), 0,
                        0, 0)
        .GetValue();
}

// Gives the time as hour times 100 plus minute on a 24-hour clock: 7, 30 and "PM" give 1930, and
// 12, 5 and "AM" give 5. Empty parts count as 0, so an empty time is midnight. Midnight and a
// failure both give 0, and only status_io tells them apart.
OXAUInt32 OXAModuleConvertTime(OXAModuleInfo* info_i, const OXAString& hour_i, const OXAString& minute_i,
                               const OXAString& meridian_i, OXAAPI_Status& status_io)
{
    double hour = Part(hour_i);
    const double minute = Part(minute_i);
    bool failed = false;
    // A negative hour or minute is no time either.
    if (hour > 12 || hour < 0) {
        Fail(info_i, "The specified numeric hour was invalid.", "Please specify a valid numeric hour.", status_io);
        failed = true;
    }
    if (minute > 59 || minute < 0) {
        Fail(info_i, "The specified numeric minute was invalid.", "Please specify a valid numeric minute.",
             status_io);
        failed = true;
    }
    if (failed)
        return 0;
    // Twelve is the special hour: 12 PM stays 12 and 12 AM becomes 0. Any other meridian text
    // leaves the hour as it was typed.
    if (SameName(meridian_i, "PM") && hour <= 11)
        hour += 12;
    else if (SameName(meridian_i, "AM") && hour == 12)
        hour = 0;
    return static_cast<OXAUInt32>(hour * 100 + minute);
}

// The reverse of OXAModuleConvertDate. Day number 0 leaves "0" in each part, which that function
// reads back as no date, so an unset date survives a round trip through the form.
OXAModuleDateInputs::OXAModuleDateInputs(OXAUInt32 dayNumber_i) : month("0"), day("0"), year("0")
{
    if (dayNumber_i == 0)
        return;
    OXAJulianDay date(dayNumber_i);
    month = date.GetDateTimeValue(OXAJulianDay::kPaddedMonthNumber);
    day = date.GetDateTimeValue(OXAJulianDay::kPaddedDay);
    year = date.GetDateTimeValue(OXAJulianDay::kYear);
}

// The reverse of OXAModuleConvertTime: 1930 gives "07", "30" and pm, and 5 gives "12", "05" and
// am.
OXAModuleTimeInputs::OXAModuleTimeInputs(OXAUInt32 time_i)
{
    OXAUInt32 hours = time_i / 100;
    // Taken before the hour is brought to the 12-hour clock, after which 7 and 19 would look the
    // same.
    pm = hours >= 12;
    if (hours == 0)
        hours = 12;
    else if (hours > 12)
        hours -= 12;
    hour = TwoDigits(hours);
    minute = TwoDigits(time_i % 100);
}

// --- the browser -------------------------------------------------------------

enum class OXAModuleRecordBrowser::Action {
    // The two verify actions only show a question; kDelete and kDeleteAll handle its answer. In
    // the same way the two name actions ask for a file name, and kImport and kExport use it.
    kShowSearch, kSearch, kView, kFirst, kLast, kPrevious, kNext, kPreviousPage, kNextPage, kNew, kSubmit,
    kSave, kVerifyDelete, kDelete, kVerifyDeleteAll, kDeleteAll, kImportName, kImport, kExportName, kExport,
    kCount, kUnknown
};

// Tells AppendButtons which page it is finishing, and so which buttons belong there.
enum class OXAModuleRecordBrowser::Page { kSearch, kResults, kRecord, kBlank, kCount, kImport, kExport };

namespace {

// The action words, their buttons' colours; "<<" and ">>" are what a
// browser posts for the "&lt;&lt;" and "&gt;&gt;" buttons.
struct ActionWord
{
    const char* word;
    // Null for words that are posted but not drawn as coloured buttons; Colour then gives the grey
    // default.
    const char* colour;
};

const ActionWord kWords[] = {
    {"Search", "#009900"},         {"Search Now", "#009900"},       {"View", "#009900"},
    {"First", "#0000ff"},          {"Last", "#0000ff"},             {"&lt;&lt;", "#0000ff"},
    {"&gt;&gt;", "#0000ff"},       {"Prev", "#0000ff"},             {"Next", "#0000ff"},
    {"New", "#ffcc33"},            {"Submit Record", "#ffcc33"},    {"Save", "#ffcc33"},
    {"Delete", "#ff0000"},         {"DeleteRecord", nullptr},       {"Delete All", "#ff0000"},
    {"DeleteAllRecords", nullptr}, {"Import", "#ff9900"},           {"Import Now", "#ff9900"},
    {"Export", "#ff9900"},         {"Export Now", "#ff9900"},       {"Count", nullptr},
};

// Looks the word up as AppendButtons writes it, so the arrow buttons are found under their escaped
// form. A word not in the table gets grey.
const char* Colour(const char* word_i)
{
    for (const ActionWord& word : kWords) {
        if (OXAString(word.word) == word_i && word.colour)
            return word.colour;
    }
    return "#cccccc";
}

} // namespace

OXAModuleRecordBrowser::OXAModuleRecordBrowser(OXAModuleInfo* info_i, OXAUInt32 databaseID_i,
                                               const Settings& settings_i)
    : myInfo(info_i), myDatabaseID(databaseID_i), mySettings(settings_i)
{
    // The fields and the record count are not read here but in Run. The page writers depend on
    // both, so they must not be used before Run has filled them.
    myName = OXAGlueDBGetDatabaseName(info_i, databaseID_i);
    // Kept as the tag gave it; the page writers escape it each time they put it into HTML.
    OXAGlueGetTagParameter(info_i, OXAStringID("headerColor", kOXAIgnoreCase), 0, myColour, OXAString("#cccccc"));
    OXAString advanced;
    OXAGlueGetTagParameter(info_i, OXAStringID("advancedSearch", kOXAIgnoreCase), 0, advanced, OXAString("off"));
    // Any value other than "on", in any case, leaves the advanced search off.
    myAdvanced = SameName(advanced, "on");
}

// Reads the first value posted under the name. An empty value counts as absent and gives the
// default, so callers cannot tell the two apart; those that must know call the glue function
// themselves.
OXAString OXAModuleRecordBrowser::Posted(const OXAString& name_i, const char* default_i) const
{
    OXAString value;
    if (!OXAGlueGetPostArgument(myInfo, name_i, 0, value, OXAString()) || value.IsEmpty())
        return default_i;
    return value;
}

OXAString OXAModuleRecordBrowser::ArgumentName(const char* suffix_i) const
{
    // The prefix separates the browser's own arguments from the table's field names, which are
    // posted bare. With the prefix "X", "Action" is posted as "XAction".
    return OXAString(mySettings.prefix) + suffix_i;
}

OXAString OXAModuleRecordBrowser::FieldText(const char* field_i) const
{
    return OXAGlueDBGetTextFieldValue(myInfo, myDatabaseID, field_i);
}

OXASInt32 OXAModuleRecordBrowser::FieldInteger(const char* field_i) const
{
    return static_cast<OXASInt32>(OXAGlueDBGetIntegerFieldValue(myInfo, myDatabaseID, field_i));
}

// Collects the values of a name that is posted several times, such as the "Not" and "Desc"
// checkboxes, which carry one field name each.
std::vector<OXAString> OXAModuleRecordBrowser::PostedValues(const OXAString& name_i) const
{
    std::vector<OXAString> values;
    for (OXAUInt32 occurrence = 0; occurrence < kMaximumRepeats; ++occurrence) {
        OXAString value;
        // The list ends at the first missing or empty occurrence, so values behind an empty one
        // are not read.
        if (!OXAGlueGetPostArgument(myInfo, name_i, occurrence, value, OXAString()) || value.IsEmpty())
            break;
        values.push_back(value);
    }
    return values;
}

// An empty text gives 25, "40" gives 40, and "500" and "-1" both give 100. Zero is let through,
// and ResultList then lists no rows and offers no next page.
long OXAModuleRecordBrowser::RowsPerPage(const OXAString& posted_i)
{
    if (posted_i.IsEmpty())
        return kDefaultRowsPerPage;
    const long rows = OXAStringUtility::GetNumericalRepresentation(posted_i, 10);
    return rows > kMostRowsPerPage || rows < 0 ? kMostRowsPerPage : rows;
}

OXAModuleRecordBrowser::Action OXAModuleRecordBrowser::ReadAction(OXAString& word_o) const
{
    // A request without an action, such as the first visit to the page, counts as "Search" and
    // shows the search form.
    word_o = Posted(ArgumentName("Action"), "Search");
    static const struct
    {
        // The arrows appear in two spellings, escaped and plain, and both lead to the same action.
        const char* word;
        Action action;
    } kActions[] = {
        {"Search", Action::kShowSearch},  {"Search Now", Action::kSearch},
        {"View", Action::kView},          {"First", Action::kFirst},
        {"Last", Action::kLast},          {"&lt;&lt;", Action::kPrevious},
        {"<<", Action::kPrevious},        {"&gt;&gt;", Action::kNext},
        {">>", Action::kNext},            {"Prev", Action::kPreviousPage},
        {"Next", Action::kNextPage},      {"New", Action::kNew},
        {"Submit Record", Action::kSubmit}, {"Save", Action::kSave},
        {"Delete", Action::kVerifyDelete}, {"DeleteRecord", Action::kDelete},
        {"Delete All", Action::kVerifyDeleteAll}, {"DeleteAllRecords", Action::kDeleteAll},
        {"Import", Action::kImportName},  {"Import Now", Action::kImport},
        {"Export", Action::kExportName},  {"Export Now", Action::kExport},
        {"Count", Action::kCount},
    };
    // Words are compared without regard to case. A new action needs an entry in this table, a case
    // in Dispatch and, if it changes something, a place in RefuseChangeFromAnotherSite.
    const OXAStringID posted(word_o, kOXAIgnoreCase);
    for (const auto& entry : kActions) {
        if (posted == OXAStringID(entry.word, kOXAIgnoreCase)) {
            // A browser that does not offer "Last" treats the word as unknown even when it is
            // posted by hand, not only by leaving out the button.
            if (entry.action == Action::kLast && !mySettings.offersLast)
                break;
            return entry.action;
        }
    }
    return Action::kUnknown;
}

OXAAPI_Status OXAModuleRecordBrowser::RefuseChangeFromAnotherSite(OXAModuleInfo* info_i, const char* prefix_i)
{
    OXAString word;
    // A request without an action changes nothing and so is let through.
    if (!OXAGlueGetPostArgument(info_i, OXAString(prefix_i) + "Action", 0, word, OXAString()) || word.IsEmpty())
        return kOXAStatusSuccess;
    const OXAStringID posted(word, kOXAIgnoreCase);
    // The words whose actions write to the table or to a file; "Export Now" is among them because
    // it writes a file. The words that only ask a question or show a page are left out, so links
    // from other sites to those still work.
    for (const char* change :
         {"Submit Record", "Save", "DeleteRecord", "DeleteAllRecords", "Import Now", "Export Now"}) {
        if (posted == OXAStringID(change, kOXAIgnoreCase)) {
            if (OXAModuleRefusesChangeFromAnotherSite(info_i))
                return OXAModuleReportChangeFromAnotherSite(info_i);
            break;
        }
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAModuleRecordBrowser::Run(OXAString& output_io)
{
    // Comes before any database call, so a refused request has neither read nor changed the table.
    // The refusal's status goes straight back to the caller.
    if (const OXAAPI_Status status = RefuseChangeFromAnotherSite(myInfo, mySettings.prefix))
        return status;
    OXAString word;
    const Action action = ReadAction(word);
    // Read before Dispatch because the pages decide by these two whether there is anything to show
    // and which buttons to offer. Actions that add or delete records read the count again
    // afterwards.
    myFields = OXAModuleGetFields(myInfo, myDatabaseID);
    myRecordCount = OXAGlueDBGetRecordCount(myInfo, myDatabaseID);
    return Dispatch(action, output_io);
}

// Makes one record current in a search over the whole table. Moving on from there steps through
// all records, not through the results of the visitor's last search.
OXAAPI_Status OXAModuleRecordBrowser::SearchAllAndMoveTo(const OXAString& recordID_i)
{
    OXAGlueDBClearSearchResults(myInfo, myDatabaseID);
    // An empty search text selects every record. A status other than zero is a failure, which is
    // why it can stand as the condition.
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(myInfo, myDatabaseID, OXAString()))
        return status;
    return OXAGlueDBMoveToRecord(myInfo, myDatabaseID,
                                 static_cast<int>(OXAStringUtility::GetNumericalRepresentation(recordID_i, 10)));
}

// Each case does its database work first and returns a failing status before a page is started.
// Only kUnknown leaves the switch, to reach the lines at the end.
OXAAPI_Status OXAModuleRecordBrowser::Dispatch(Action action_i, OXAString& output_io)
{
    const OXAString recordID = Posted(ArgumentName("RecordID"), "0");
    OXAAPI_Status status = kOXAStatusSuccess;
    switch (action_i) {
    case Action::kShowSearch:
        return SearchForm(output_io);
    case Action::kSearch:
    case Action::kNextPage:
    case Action::kPreviousPage:
        // The next and previous pages run the posted search again; ResultList then works out the
        // page number from the action.
        status = Search();
        return status ? status : ResultList(output_io, action_i);
    case Action::kView: {
        // The default "none" shows that no record was chosen in the list, which the "0" used above
        // could not. The visitor gets the search form then.
        const OXAString id = Posted(ArgumentName("RecordID"), "none");
        if (id == "none")
            return SearchForm(output_io);
        status = SearchAllAndMoveTo(id);
        return status ? status : RecordForm(output_io);
    }
    case Action::kFirst:
    case Action::kLast:
        OXAGlueDBClearSearchResults(myInfo, myDatabaseID);
        status = OXAGlueDBExecuteSearch(myInfo, myDatabaseID, OXAString());
        if (!status)
            status = action_i == Action::kFirst ? OXAGlueDBMoveFirstRecord(myInfo, myDatabaseID)
                                                : OXAGlueDBMoveLastRecord(myInfo, myDatabaseID);
        // An empty table has no first record: the record form says so.
        if (status == kOXAStatusEndOfFile || status == kOXAStatusBeginningOfFile)
            status = kOXAStatusSuccess;
        // RecordForm shows whichever record is current, so the move above decides what is
        // displayed.
        return status ? status : RecordForm(output_io);
    case Action::kPrevious:
    case Action::kNext:
        // The position comes from the posted record ID. Only the end that lies in the direction of
        // the move is forgiven below; any other status is returned as a failure.
        status = SearchAllAndMoveTo(recordID);
        if (!status) {
            status = action_i == Action::kPrevious ? OXAGlueDBMovePrevRecord(myInfo, myDatabaseID)
                                                   : OXAGlueDBMoveNextRecord(myInfo, myDatabaseID);
            // At either end the record stays the current one.
            if (status == (action_i == Action::kPrevious ? kOXAStatusBeginningOfFile : kOXAStatusEndOfFile))
                status = SearchAllAndMoveTo(recordID);
        }
        return status ? status : RecordForm(output_io);
    case Action::kNew:
        return BlankForm(output_io, false);
    case Action::kSubmit:
        status = AddRecord();
        if (status)
            return status;
        // The new record must be in the count before the form is drawn, since the heading prints
        // it and the buttons depend on it: after the first record, "Search" and "First" appear.
        myRecordCount = OXAGlueDBGetRecordCount(myInfo, myDatabaseID);
        return BlankForm(output_io, true);
    case Action::kSave:
        // UpdateRecord needs the posted record to be the current one. After the save the same
        // record is shown again.
        status = SearchAllAndMoveTo(recordID);
        if (!status)
            status = UpdateRecord();
        return status ? status : RecordForm(output_io);
    case Action::kVerifyDelete:
        return DeleteQuestion(output_io);
    case Action::kDelete:
        return DeleteRecord(output_io);
    case Action::kVerifyDeleteAll:
        return DeleteAllQuestion(output_io);
    case Action::kDeleteAll:
        status = DeleteAllRecords();
        return status ? status : SearchForm(output_io);
    case Action::kImportName:
        return FileNamePage(output_io, false);
    case Action::kExportName:
        return FileNamePage(output_io, true);
    case Action::kImport:
        status = ImportRecords();
        if (status)
            return status;
        // Read again so that the search form's heading and buttons take in the added records. When
        // ImportRecords reports a failure, this line is not reached.
        myRecordCount = OXAGlueDBGetRecordCount(myInfo, myDatabaseID);
        return SearchForm(output_io);
    case Action::kExport:
        status = ExportRecords();
        return status ? status : SearchForm(output_io);
    case Action::kCount:
        OXAGlueDBClearSearchResults(myInfo, myDatabaseID);
        status = OXAGlueDBExecuteSearch(myInfo, myDatabaseID, OXAString());
        return status ? status : CountPage(output_io);
    case Action::kUnknown:
        break;
    }
    // Reached for an action word that is not in the table. The notice is written in front of the
    // normal search form, so the visitor can go on from there.
    output_io << "Unexpected state!";
    return SearchForm(output_io);
}

// Handles the answer to DeleteQuestion. It looks for the record before it looks at the answer, so
// a "No" can show that record again, and a record that is no longer there gives a failure either
// way.
OXAAPI_Status OXAModuleRecordBrowser::DeleteRecord(OXAString& output_io)
{
    const OXAString recordID = Posted(ArgumentName("RecordID"), "0");
    OXAString answer;
    if (!OXAGlueGetPostArgument(myInfo, ArgumentName("Confirmation"), 0, answer, OXAString()) || answer.IsEmpty())
        return RecordForm(output_io);
    OXAAPI_Status status = SearchAllAndMoveTo(recordID);
    if (status)
        return status;
    // Only the exact word "Yes" deletes; any other answer leaves the record as it is.
    if (answer != "Yes")
        return RecordForm(output_io);
    status = OXAGlueDBDeleteRecord(myInfo, myDatabaseID,
                                   static_cast<int>(OXAStringUtility::GetNumericalRepresentation(recordID, 10)));
    if (status) {
        const OXAString message = OXAString("The database system was unable to delete a record from the &quot;") +
                                  mySettings.tableName + "&quot; database.";
        OXAGlueSetErrorInformation(myInfo, message, kReportAdvice);
        OXAGlueAddErrorToServerLog(myInfo, message);
        return status;
    }
    // RecordForm tells an empty table by this count, so it has to be fresh before any of the pages
    // below is written.
    myRecordCount = OXAGlueDBGetRecordCount(myInfo, myDatabaseID);
    // After the deletion the visitor is moved on to the following record, if there is one.
    if (OXAGlueDBMoveNextRecord(myInfo, myDatabaseID) == kOXAStatusSuccess)
        return RecordForm(output_io);
    // The last record went: its predecessor is now the last.
    OXAGlueDBClearSearchResults(myInfo, myDatabaseID);
    if (OXAGlueDBExecuteSearch(myInfo, myDatabaseID, OXAString()) == kOXAStatusSuccess &&
        OXAGlueDBMoveLastRecord(myInfo, myDatabaseID) == kOXAStatusSuccess)
        return RecordForm(output_io);
    // No record could be made current, as in a table whose only record was just deleted.
    return SearchForm(output_io);
}

OXAAPI_Status OXAModuleRecordBrowser::DeleteAllRecords()
{
    OXAString answer;
    // Without an answer nothing is deleted, and Dispatch goes back to the search form as it does
    // after a success.
    if (!OXAGlueGetPostArgument(myInfo, ArgumentName("Confirmation"), 0, answer, OXAString()) || answer.IsEmpty())
        return kOXAStatusSuccess;
    if (answer == "Yes") {
        const OXAAPI_Status status = OXAGlueDBDeleteAllRecords(myInfo, myDatabaseID);
        // An empty table answers 'MEOF' from the driver: nothing was left to delete.
        if (status && status != kOXAStatusEndOfFile)
            return status;
        myRecordCount = OXAGlueDBGetRecordCount(myInfo, myDatabaseID);
        return kOXAStatusSuccess;
    }
    // The answer was not "Yes". The whole table is selected again and its first record made
    // current; an empty table has none, which is no failure here.
    OXAGlueDBClearSearchResults(myInfo, myDatabaseID);
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(myInfo, myDatabaseID, OXAString()))
        return status;
    const OXAAPI_Status status = OXAGlueDBMoveFirstRecord(myInfo, myDatabaseID);
    return status == kOXAStatusEndOfFile ? kOXAStatusSuccess : status;
}

// Builds the search text from the posted criteria. With Name "Smith", City "Rome", a "Not" for
// City and a descending order by Name, it gives: Name = 'Smith' AND  NOT City = 'Rome' ORDER BY
// Name DESC. With nothing posted it stays empty, which selects all records.
OXAString OXAModuleRecordBrowser::BuildSearch() const
{
    OXAString search;
    // An advanced expression replaces everything else: field criteria and the chosen order are not
    // added to it. If it is empty, the normal criteria are used.
    if (myAdvanced) {
        search = Posted(ArgumentName("SearchString"));
        if (search.IsNotEmpty()) {
            // The administrator's own expression, read by the search language as typed.
            OXAInertText::Unmark(search);
            return search;
        }
    }
    const std::vector<OXAString> negated = PostedValues(ArgumentName("Not"));
    for (const OXAModuleFieldInfo& field : myFields) {
        OXAString value;
        // Filtered fields are left out of the search text. PostedFilters collects their values
        // instead, and the records are checked one by one while they are listed.
        if (IsIn(mySettings.filteredFields, field.name) ||
            !OXAGlueGetPostArgument(myInfo, field.name, 0, value, OXAString()) || value.IsEmpty())
            continue;
        if (search.IsNotEmpty())
            search << " AND ";
        // Each "Not" posted for the field adds one NOT, so two of them cancel each other out.
        for (const OXAString& name : negated) {
            if (name == field.name)
                search << " NOT ";
        }
        // The name comes from the table's own field list and the value goes through
        // OXAModuleQuoteSearchValue, because it ends up between quotes in the search text.
        search << field.name << " = '" << OXAModuleQuoteSearchValue(field, value) << "'";
    }
    // The posted name is used only if it equals a field's name and that field may be ordered by.
    // The word for no ordering fails this test like any unknown name.
    const OXAString order = Posted(ArgumentName("OrderField1"));
    bool known = false;
    for (const OXAModuleFieldInfo& field : myFields)
        known = known || (field.name == order && !IsIn(mySettings.unorderableFields, field.name));
    // Only the table's own field names reach the search.
    if (known) {
        search << " ORDER BY " << order;
        // Looks for the "Desc" box of the chosen field; boxes ticked for other fields have no
        // effect. The loop stops at the first match so that DESC is written once.
        for (const OXAString& name : PostedValues(ArgumentName("Desc"))) {
            if (name == order) {
                search << " DESC";
                break;
            }
        }
    }
    return search;
}

bool OXAModuleRecordBrowser::IsIn(const std::vector<const char*>& names_i, const OXAString& name_i) const
{
    // Names in the settings are matched without regard to case, so they need not be written
    // exactly as in the table.
    for (const char* name : names_i) {
        if (SameName(name_i, name))
            return true;
    }
    return false;
}

// Says yes for every record. With this answer a plain filter drops nothing and a negated one drops
// everything.
bool OXAModuleRecordBrowser::KeepsRecord(const OXAString&, const OXAString&)
{
    return true;
}

// Collects the criteria for fields that the search text leaves out, for Kept to apply to each
// record. An empty list makes the listing work on the search results alone.
std::vector<OXAModuleRecordBrowser::Filter> OXAModuleRecordBrowser::PostedFilters() const
{
    std::vector<Filter> filters;
    if (mySettings.filteredFields.empty())
        return filters;
    // An advanced search reads no field's criterion.
    if (myAdvanced && Posted(ArgumentName("SearchString")).IsNotEmpty())
        return filters;
    const std::vector<OXAString> negated = PostedValues(ArgumentName("Not"));
    for (const OXAModuleFieldInfo& field : myFields) {
        if (!IsIn(mySettings.filteredFields, field.name))
            continue;
        const OXAString value = Posted(field.name);
        if (value.IsEmpty())
            continue;
        // Each Not box of the field negates once, as " NOT " does in a search.
        bool odd = false;
        // Flips once for each matching "Not": one gives true, two give false again.
        for (const OXAString& name : negated)
            odd = odd != (name == field.name);
        filters.push_back({field.name, value, odd});
    }
    return filters;
}

// Judges the current record, which must pass every filter. A plain filter needs KeepsRecord to say
// yes and a negated one needs it to say no, so equal values of the answer and the negation mean
// dropped.
bool OXAModuleRecordBrowser::Kept(const std::vector<Filter>& filters_i)
{
    for (const Filter& filter : filters_i) {
        if (KeepsRecord(filter.field, filter.value) == filter.negated)
            return false;
    }
    return true;
}

// Is wrapped around a move: it takes the move's status and goes on to the next record until one is
// kept. It returns the status of the last move made, so success means that a kept record is
// current, and the end of the results comes back like any other status.
OXAAPI_Status OXAModuleRecordBrowser::SkipDropped(const std::vector<Filter>& filters_i, OXAAPI_Status moved_i)
{
    while (!filters_i.empty() && moved_i == kOXAStatusSuccess && !Kept(filters_i))
        moved_i = OXAGlueDBMoveNextRecord(myInfo, myDatabaseID);
    return moved_i;
}

OXAAPI_Status OXAModuleRecordBrowser::Search()
{
    // Earlier results are cleared first, so the new search does not meet what an earlier one left
    // behind.
    OXAGlueDBClearSearchResults(myInfo, myDatabaseID);
    return OXAGlueDBExecuteSearch(myInfo, myDatabaseID, BuildSearch());
}

// Turns the posted file name into a path the page may use, or sets an error. The status tells the
// cases apart: not found when the argument is missing, invalid value when it is blank, not
// authorized when the name is refused. path_o is set only on success.
OXAAPI_Status OXAModuleRecordBrowser::TransferPath(bool export_i, OXAString& path_o)
{
    const char* direction = export_i ? "exporting" : "importing";
    OXAString name;
    // Asked directly and not through Posted, because a missing argument and an empty one get
    // different messages here.
    if (!OXAGlueGetPostArgument(myInfo, ArgumentName(export_i ? "ExportFilename" : "ImportFilename"), 0, name,
                                OXAString())) {
        OXAGlueSetErrorInformation(
            myInfo, OXAString("The database system was unable to find the filename to be used when ") + direction +
                        " records.",
            "Make sure that the post argument carrying the filename is being posted.");
        return kOXAStatusNotFound;
    }
    // Blanks go before the empty test, so a name made only of blanks counts as empty.
    name.Trim(kBlanks, kOXAToEnd);
    if (name.IsEmpty()) {
        if (export_i)
            OXAGlueSetErrorInformation(
                myInfo, "The database system was unable to export records due to an empty export filename.",
                "Enter a valid filename to hold the exported records.");
        else
            OXAGlueSetErrorInformation(
                myInfo, "The database system was unable to import records due to an empty import filename.",
                "Enter a valid filename to import records from.");
        return kOXAStatusInvalidValue;
    }
    // The file stays in the page's folder: no other folder, no way up, no
    // hidden or runnable name.
    OXAString plain = name;
    // Unmarked before the checks, so that they judge the very text that is used as the path
    // afterwards.
    OXAInertText::Unmark(plain);
    // The order matters. Slashes and ".." are looked for while the text is still the bare name as
    // typed. OXAModuleConfineLocation may then hand back a changed path, and
    // OXAModuleRefusesFileName judges that result. Any name with two dots in a row is refused,
    // "a..txt" included.
    if (plain.Contains('/') || plain.Contains("..") || !OXAModuleConfineLocation(myInfo, plain) ||
        OXAModuleRefusesFileName(myInfo, plain)) {
        OXAGlueSetErrorInformation(myInfo, "The file name is refused.",
                                   "Enter a plain file name without folders.");
        return kOXAStatusNotAuthorized;
    }
    path_o = plain;
    return kOXAStatusSuccess;
}

// Writes the whole table with all of its fields, whatever the visitor searched for last.
OXAAPI_Status OXAModuleRecordBrowser::Export()
{
    OXAString path;
    if (const OXAAPI_Status status = TransferPath(true, path))
        return status;
    OXAString list;
    // Joins the names with commas and no blanks: fields A and B give "A,B".
    for (const OXAModuleFieldInfo& field : myFields)
        list << (list.IsEmpty() ? "" : ",") << field.name;
    OXAGlueDBClearSearchResults(myInfo, myDatabaseID);
    // An empty search makes every record a result for the export. If the search fails, the export
    // is skipped and its status leads to the message below.
    OXAAPI_Status status = OXAGlueDBExecuteSearch(myInfo, myDatabaseID, OXAString());
    unsigned int count = 0;
    if (!status)
        status = OXAGlueDBExport(myInfo, myDatabaseID, path, count, list);
    // Reaching the end of the records is the normal way for an export to finish, so it counts as
    // success.
    if (status == kOXAStatusSuccess || status == kOXAStatusEndOfFile)
        return kOXAStatusSuccess;
    const OXAString message = "The database system was unable to export records from the &quot;" +
                              OXAModuleSafeText(myName) + "&quot; database.";
    OXAGlueSetErrorInformation(myInfo, message, kReportAdvice);
    OXAGlueAddErrorToServerLog(myInfo, message);
    return status;
}

namespace {

// Accepts the listed words in any case. Everything else is false, an empty value included.
bool IsTrueText(const OXAString& value_i)
{
    for (const char* word : {"T", "TRUE", "1", "Y", "YES"}) {
        if (SameName(value_i, word))
            return true;
    }
    return false;
}

// A transfer file's number: empty (0), or an optional sign, digits and an
// optional fraction and exponent.
bool IsTransferNumber(const OXAString& value_i)
{
    // A copy is trimmed, since the caller still needs the value as it was. With the blanks gone,
    // strtod must stop exactly at the end of the text.
    OXAString text(value_i);
    text.Trim(kBlanks, kOXAToEnd);
    if (text.IsEmpty())
        return true;
    const char* start = text.GetCStringAccess();
    // Steps over one sign, so that the character after it can be required to be a digit. "-12.5"
    // passes; "12a" fails because strtod stops at the "a"; ".5", "inf" and "nan" fail for lack of
    // a leading digit; "1e999" fails because it is not finite.
    const char* digit = start + (*start == '-' || *start == '+');
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    return *digit >= '0' && *digit <= '9' && end == start + text.GetLength() && std::isfinite(number);
}

// Field names as the layout and the table write them: a blank is an "_".
bool SameFieldName(OXAString a_i, OXAString b_i)
{
    // The parameters are copies, so the callers' names stay unchanged. "First Name" and
    // "first_name" count as the same field.
    a_i.ReplaceAll(" ", "_");
    b_i.ReplaceAll(" ", "_");
    return a_i.CompareTo(b_i, kOXAIgnoreCase) == kOXAEqual;
}

} // namespace

OXAAPI_Status OXAModuleReportRefusedLines(OXAModuleInfo* info_i, OXAUInt32 refused_i, const char* records_i,
                                          const char* advice_i)
{
    // Nothing refused means a full success and no message.
    if (refused_i == 0)
        return kOXAStatusSuccess;
    // The noun follows the count: 1 gives "line of the import file was" and 2 gives "lines of the
    // import file were".
    OXAGlueSetErrorInformation(info_i,
                               Decimal(refused_i) +
                                   (refused_i == 1 ? " line of the import file was" : " lines of the import file were") +
                                   " refused; the other " + records_i + " were imported.",
                               advice_i);
    // A failure status although the other lines were added: it makes the caller stop and show the
    // message, but nothing is taken back.
    return kOXAStatusGeneralError;
}

// Sets and logs the general import message and hands the status back, so a caller can report and
// return in one statement.
OXAAPI_Status OXAModuleRecordBrowser::ImportFailed(OXAAPI_Status status_i)
{
    const OXAString message =
        "The database system was unable to import to the &quot;" + OXAModuleSafeText(myName) + "&quot; database.";
    OXAGlueSetErrorInformation(myInfo, message, kReportAdvice);
    OXAGlueAddErrorToServerLog(myInfo, message);
    return status_i;
}

// The transfer file as the engine writes it (an optional marker line, the
// layout line, one record per line), read here line by line so that a line
// the table refuses is counted and the lines after it are still added.
OXAAPI_Status OXAModuleRecordBrowser::Import()
{
    OXAString path;
    if (const OXAAPI_Status status = TransferPath(false, path))
        return status;
    // The directory test uses the form that reports errors through a variable and does not throw.
    // If the test itself fails it says no, and opening the file then decides.
    std::error_code error;
    std::unique_ptr<OXATextFile> file;
    if (!std::filesystem::is_directory(path.GetCStringAccess(), error))
        file = OXATextFile::Open(OXAFileSpecification(path), OXAFile::kReadOnlyPermission);
    if (!file)
        return ImportFailed(kOXAStatusOperationFailed);
    OXAString layout = file->ReadLine();
    // The marker line does two things: it moves the layout to the second line, and it tells that
    // text values were written escaped and have to be unescaped below.
    const bool generated = layout == "!Generated by OXA!";
    if (generated)
        layout = file->ReadLine();
    // Without a layout line the values cannot be matched to fields, so an empty file ends here.
    if (layout.IsEmpty())
        return ImportFailed(kOXAStatusInvalidFormat);
    // Each column's field; a column the table lacks is passed over.
    std::vector<const OXAModuleFieldInfo*> columns;
    const OXATokenizedString names(layout, "\t");
    for (OXAUInt32 i = 0; i < names.GetTokenCount(); ++i) {
        OXAString name = names[i];
        OXAUInt32 close = 0;
        // A layout entry may start with a part in brackets, which is cut off: "(x)Name" gives
        // "Name". If the closing bracket is missing, the name becomes empty and the column is
        // passed over.
        if (name.BeginsWith('('))
            name = name.Find(')', 0, name.GetLength(), 0, close) ? name.GetSubstring(close + 1, kOXAToEnd)
                                                                  : OXAString();
        name.Trim(kBlanks, kOXAToEnd);
        const OXAModuleFieldInfo* column = nullptr;
        // The pointers lead into myFields, which must therefore stay unchanged until the import is
        // done. If two fields match the name, the later one is taken.
        for (const OXAModuleFieldInfo& field : myFields) {
            if (SameFieldName(field.name, name))
                column = &field;
        }
        columns.push_back(column);
    }

    // A line with a number that is none is refused before the table sees it;
    // a line the table refuses is counted too.
    OXAUInt32 refused = 0;
    // Reading stops at the first empty line, which is also what the end of the file looks like
    // here. Lines behind an empty one are not imported.
    for (OXAString line = file->ReadLine(); line.IsNotEmpty(); line = file->ReadLine()) {
        const OXATokenizedString values(line, "\t");
        // A short line leaves its last fields unset, and values beyond the last column are
        // ignored.
        const OXAUInt32 count = std::min<OXAUInt32>(values.GetTokenCount(), static_cast<OXAUInt32>(columns.size()));
        // This pass only looks. It runs before a record is created, so a line with a bad number
        // leaves no half-filled record behind.
        bool numbers = true;
        for (OXAUInt32 i = 0; i < count && numbers; ++i) {
            if (!columns[i])
                continue;
            switch (OXAModuleGetValueClass(columns[i]->descriptor)) {
            case OXAModuleValueClass::kInteger:
            case OXAModuleValueClass::kUInteger:
            case OXAModuleValueClass::kFloat:
            case OXAModuleValueClass::kNumber:
                numbers = IsTransferNumber(values[i]);
                break;
            default:
                break;
            }
        }
        if (!numbers) {
            ++refused;
            continue;
        }
        // Without a new record nothing more can be added; what was added stays.
        if (const OXAAPI_Status status = OXAGlueDBCreateRecord(myInfo, myDatabaseID))
            return ImportFailed(status);
        // The second pass sets the values and stops at the first one the table refuses. The record
        // is added only when all were accepted; otherwise the line is counted as refused.
        OXAAPI_Status status = kOXAStatusSuccess;
        for (OXAUInt32 i = 0; i < count && !status; ++i) {
            const OXAModuleFieldInfo* column = columns[i];
            if (!column)
                continue;
            OXAString value = values[i];
            switch (OXAModuleGetValueClass(column->descriptor)) {
            // Brought to the two words "true" and "false", whichever of the accepted spellings the
            // transfer file uses.
            case OXAModuleValueClass::kBoolean:
                value = IsTrueText(value) ? "true" : "false";
                break;
            case OXAModuleValueClass::kText:
            // Only a file that began with the marker line is unescaped. In a file from elsewhere a
            // backslash is ordinary text and stays.
            case OXAModuleValueClass::kLongText:
                if (generated)
                    OXAStringUtility::UnescapeString(value, false);
                break;
            default:
                break;
            }
            status = OXAModuleSetValue(myInfo, myDatabaseID, *column, value);
        }
        if (!status)
            status = OXAGlueDBAddRecord(myInfo, myDatabaseID);
        if (status)
            ++refused;
    }
    return OXAModuleReportRefusedLines(myInfo, refused, mySettings.records,
                                       "Please correct the refused lines (numbers where the fields hold numbers) and import them again.");
}

// --- the pages ---------------------------------------------------------------

void OXAModuleRecordBrowser::AppendHeading(OXAString& output_io, const OXAString& title_i, bool withCount_i) const
{
    // The title is written as it comes, so callers must escape the table's name before they build
    // it in.
    output_io << "\r\n<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\r\n<tr><td>"
              << "\r\n<font size=\"+2\">" << title_i << "</font>\r\n</td>";
    // Only a count of 1 takes the singular; zero gives "0 Records Available".
    if (withCount_i)
        output_io << "<td align=\"right\">\r\n" << Decimal(myRecordCount) << " Record"
                  << (myRecordCount == 1 ? "" : "s") << " Available\r\n</td>";
    output_io << "</tr>\r\n</table>";
}

void OXAModuleRecordBrowser::AppendFormStart(OXAString& output_io, bool centred_i) const
{
    // Opens a one-cell table and the form in it, which posts back to the page's own address.
    // Whatever is written next belongs to the form until AppendFormEnd closes the same elements in
    // reverse order.
    output_io << "\r\n<table border=\"0\" align=\"center\"><tr><td align=\"" << (centred_i ? "center" : "left")
              << "\">\r\n<form method=\"post\" action=\""
              << OXAModuleSafeText(OXAGlueGetCGIEnvironmentVariable(myInfo, "SCRIPT_NAME")) << "\">";
}

void OXAModuleRecordBrowser::AppendFormEnd(OXAString& output_io) const
{
    output_io << "\r\n</form>\r\n</td></tr></table>";
}

void OXAModuleRecordBrowser::AppendHiddenName(OXAString& output_io) const
{
    // Sends the database's name along with the form, under the browser's own prefix.
    output_io << "\r\n" << OXAModuleHiddenField(ArgumentName("Name"), myName);
}

// Each button is a label with a flag that says whether it is drawn. The flags follow from what the
// table holds, so a visitor is not offered "View" or "Export" when there are no records. The last
// three parameters matter only on the results page.
void OXAModuleRecordBrowser::AppendButtons(OXAString& output_io, Page page_i, bool listed_i, bool earlier_i,
                                           bool later_i) const
{
    // The first flag means that the table has fields and the second that it has records too.
    // Adding a record needs only the first, while searching, moving and deleting need the second.
    const bool f = !myFields.empty();
    const bool fr = f && myRecordCount > 0;
    const bool last = mySettings.offersLast;
    std::vector<std::pair<const char*, bool>> first;
    std::vector<std::pair<const char*, bool>> second;
    // The second row shared by the results, blank and count pages.
    const std::vector<std::pair<const char*, bool>> lowerRow = {
        {"Delete All", fr}, {"Import", true}, {"Export", fr}};
    switch (page_i) {
    case Page::kSearch:
        first = {{"Search Now", fr}, {"First", fr}, {"Last", fr && last}, {"New", f}};
        second = {{"Delete All", fr}, {"Import", f}, {"Export", fr}};
        break;
    case Page::kResults:
        first = {{"View", fr && listed_i}, {"Prev", fr && earlier_i}, {"Next", fr && later_i}, {"Search", fr},
                 {"New", f}};
        second = lowerRow;
        break;
    case Page::kRecord:
        first = {{"Search", fr}, {"First", fr},        {"&lt;&lt;", fr}, {"&gt;&gt;", fr},
                 {"Last", fr && last}, {"Save", fr}, {"New", f}};
        second = {{"Delete", fr}, {"Delete All", fr}, {"Import", true}, {"Export", fr}};
        break;
    case Page::kBlank:
        first = {{"Submit Record", true}, {"Search", fr}, {"First", fr}, {"Last", fr && last}};
        second = lowerRow;
        break;
    case Page::kCount:
        first = {{"Search", fr}, {"First", fr}, {"New", f}};
        second = lowerRow;
        break;
    // The two file name pages fill only the first row; the second stays empty and is skipped
    // below.
    case Page::kImport:
        first = {{"Import Now", true}, {"Search", fr}, {"First", fr}, {"Last", fr && last}, {"New", f}};
        break;
    case Page::kExport:
        first = {{"Export Now", fr}, {"Search", fr}, {"First", fr}, {"Last", fr && last}, {"New", f}};
        break;
    }
    for (const auto* row : {&first, &second}) {
        if (row->empty())
            continue;
        output_io << "\r\n<table border=\"0\" cellspacing=\"3\" cellpadding=\"3\" align=\"center\"><tr>";
        for (const auto& button : *row) {
            // The label has three uses: it picks the colour, it is what the visitor sees, and it
            // is posted as the action word. It must therefore match the entries in kWords and in
            // ReadAction.
            if (button.second)
                output_io << "\r\n<td align=\"center\" bgcolor=\"" << Colour(button.first)
                          << "\"><input type=\"submit\" name=\"" << ArgumentName("Action") << "\" value=\""
                          << button.first << "\"></td>";
        }
        output_io << "\r\n</tr></table>";
    }
}

OXAString OXAModuleRecordBrowser::NoFieldsOrRecordsLine() const
{
    // Missing fields are named first, since a table without fields has no records to speak of.
    // Callers make sure that one of the two is missing.
    return OXAString("\r\n<i>There are no ") + (myFields.empty() ? "fields" : "records") + " in the &quot;" +
           OXAModuleSafeText(myName) + "&quot; database.</i>";
}

OXAString OXAModuleRecordBrowser::LabelCell(const OXAString& label_i) const
{
    // Leaves the table row open: the caller adds the value cell and closes the row. The label is
    // written as given and must be escaped already if it needs to be.
    return "\r\n<tr><td align=\"right\" bgcolor=\"" + OXAModuleSafeText(myColour) + "\">" + label_i + ": </td>";
}

OXAString OXAModuleRecordBrowser::TextInput(const OXAString& name_i, const OXAString& value_i, int size_i,
                                            int maxLength_i)
{
    OXAString input = "<input type=\"text\" name=\"" + OXAModuleSafeText(name_i) + "\" size=\"" + Decimal(size_i) + "\"";
    // A length of zero or less writes no limit at all.
    if (maxLength_i > 0)
        input << " maxlength=\"" << Decimal(maxLength_i) << "\"";
    input << " value=\"" << OXAModuleSafeText(value_i) << "\">";
    return input;
}

OXAString OXAModuleRecordBrowser::RadioButton(const OXAString& name_i, const OXAString& value_i, bool checked_i)
{
    return "<input type=\"radio\" name=\"" + OXAModuleSafeText(name_i) + "\" value=\"" + OXAModuleSafeText(value_i) +
           "\"" + (checked_i ? " checked" : "") + ">";
}

// Writes three rows whose inputs are named by prefix, date name and part: with "X" and "Start" the
// month is "XStartMonth". PostedDate reads the same names back. Without a date the inputs are
// empty, which reads back as no date.
void OXAModuleRecordBrowser::AppendDateRows(OXAString& rows_io, const char* which_i,
                                            const OXAModuleDateInputs* date_i) const
{
    const OXAString which(which_i);
    rows_io << LabelCell(which + " Month") << "<td colspan=\"5\">"
            << TextInput(ArgumentName(which_i) + "Month", date_i ? date_i->month : OXAString(), 2, 2) << "</td></tr>"
            << LabelCell(which + " Day") << "<td colspan=\"5\">"
            << TextInput(ArgumentName(which_i) + "Day", date_i ? date_i->day : OXAString(), 2, 2) << "</td></tr>"
            << LabelCell(which + " Year") << "<td colspan=\"5\">"
            << TextInput(ArgumentName(which_i) + "Year", date_i ? date_i->year : OXAString(), 4, 4) << "</td></tr>";
}

void OXAModuleRecordBrowser::AppendTimeRows(OXAString& rows_io, const char* which_i,
                                            const OXAModuleTimeInputs* time_i) const
{
    const OXAString which(which_i);
    // Without a time AM is selected, so one of the two buttons is always checked.
    const bool pm = time_i && time_i->pm;
    // The names follow the pattern of the date rows and are read back by PostedTime. If the inputs
    // are left empty with AM selected, the result is 0.
    rows_io << LabelCell(which + " Hour") << "<td colspan=\"5\">"
            << TextInput(ArgumentName(which_i) + "Hour", time_i ? time_i->hour : OXAString(), 2, 2) << "</td></tr>"
            << LabelCell(which + " Minute") << "<td colspan=\"5\">"
            << TextInput(ArgumentName(which_i) + "Minute", time_i ? time_i->minute : OXAString(), 2, 2)
            << "</td></tr>" << LabelCell("AM/PM") << "<td colspan=\"5\">"
            << RadioButton(ArgumentName(which_i) + "Meridian", "AM", !pm) << "AM&nbsp;&nbsp;"
            << RadioButton(ArgumentName(which_i) + "Meridian", "PM", pm) << "PM</td></tr>";
}

OXAUInt32 OXAModuleRecordBrowser::PostedDate(const char* which_i, OXAAPI_Status& status_io) const
{
    // Builds the names as AppendDateRows wrote them. A date that is wrong or incomplete sets
    // status_io and gives 0.
    const OXAString which = ArgumentName(which_i);
    return OXAModuleConvertDate(myInfo, Posted(which + "Month"), Posted(which + "Day"), Posted(which + "Year"),
                                status_io);
}

OXAUInt32 OXAModuleRecordBrowser::PostedTime(const char* which_i, OXAAPI_Status& status_io) const
{
    // The counterpart of AppendTimeRows. A missing meridian comes back empty and leaves the hour
    // unchanged.
    const OXAString which = ArgumentName(which_i);
    return OXAModuleConvertTime(myInfo, Posted(which + "Hour"), Posted(which + "Minute"),
                                Posted(which + "Meridian"), status_io);
}

// Shows one row of criteria for each searchable field. The value inputs carry the bare field name,
// where BuildSearch and PostedFilters look for it; the order, "Desc" and "Not" inputs carry
// prefixed names with the field's name as their value.
OXAAPI_Status OXAModuleRecordBrowser::SearchForm(OXAString& output_io)
{
    AppendHeading(output_io, "Record Search (" + OXAModuleSafeText(myName) + "):", true);
    AppendFormStart(output_io, false);
    // Without fields or records there is nothing to search, so a notice takes the place of the
    // criteria; the buttons still follow.
    if (myFields.empty() || myRecordCount == 0) {
        output_io << NoFieldsOrRecordsLine();
    } else {
        const OXAString colour = OXAModuleSafeText(myColour);
        output_io << "\r\n<b>Enter the criteria to search for:</b>\r\n<table border=\"1\">\r\n<tr bgcolor=\"" << colour
                  << "\"><th>Order</th><th>Rev</th><th>Field</th><th>Type</th><th>Not</th><th>Value</th></tr>";
        const OXAString order = ArgumentName("OrderField1");
        for (const OXAModuleFieldInfo& field : myFields) {
            if (IsIn(mySettings.unsearchableFields, field.name))
                continue;
            const OXAString name = OXAModuleSafeText(field.name);
            const OXAModuleValueClass kind = OXAModuleGetValueClass(field.descriptor);
            output_io << "\r\n<tr>";
            // Fields that cannot be ordered by get two empty cells, so that the columns behind
            // them stay in line with the header.
            if (kind == OXAModuleValueClass::kLongText || IsIn(mySettings.unorderableFields, field.name))
                output_io << "<td></td><td></td>";
            else
                output_io << "<td align=\"center\">" << RadioButton(order, field.name, false)
                          << "</td><td align=\"center\"><input type=\"checkbox\" name=\"" << ArgumentName("Desc")
                          << "\" value=\"" << name << "\"></td>";
            // Indexed by the number of the value class, so the entries must stay in the order of
            // that enumeration and grow with it. A null entry takes the name from the settings.
            static const char* const kKindNames[] = {"boolean", "integer", "uinteger", "float", nullptr, "text",
                                                     "long text", nullptr};
            const char* kindName = kKindNames[static_cast<int>(kind)];
            output_io << "<td align=\"right\" bgcolor=\"" << colour << "\">" << name << ": </td><td><i>"
                      << (kindName ? kindName : mySettings.unknownKindName) << "</i></td><td align=\"center\"><input "
                      << "type=\"checkbox\" name=\"" << ArgumentName("Not") << "\" value=\"" << name << "\"></td><td>";
            switch (kind) {
            // The third button is checked at first and posts an empty value, which counts as no
            // criterion. Without it a visitor could not take back a choice between true and false.
            case OXAModuleValueClass::kBoolean:
                output_io << RadioButton(field.name, "true", false) << "True&nbsp;&nbsp;"
                          << RadioButton(field.name, "false", false) << "False&nbsp;&nbsp;"
                          << RadioButton(field.name, "", true) << "Ignore";
                break;
            case OXAModuleValueClass::kInteger:
            case OXAModuleValueClass::kUInteger:
            case OXAModuleValueClass::kFloat:
            case OXAModuleValueClass::kText:
                output_io << TextInput(field.name, OXAString(), 30);
                break;
            case OXAModuleValueClass::kLongText:
                output_io << "<textarea name=\"" << name << "\" rows=\"" << Decimal(mySettings.textAreaRows)
                          << "\" cols=\"30\"></textarea>";
                break;
            default:
                output_io << mySettings.unknownKindText;
                break;
            }
            output_io << "</td></tr>";
        }
        // Shares its name with the order buttons above, so choosing a field unchecks it. Being
        // checked at first, it leaves the results unordered unless the visitor picks a field.
        output_io << "\r\n<tr><td align=\"center\">" << RadioButton(order, kNoOrderField, true) << "</td>"
                  << "<td colspan=\"5\">"
                  << (myAdvanced ? TextInput(ArgumentName("SearchString"), OXAString(), 50) : OXAString())
                  << "</td></tr>\r\n</table>\r\n<p>Results per page: "
                  << TextInput(ArgumentName("ResultsPerPage"), "25", 7);
    }
    AppendHiddenName(output_io);
    AppendButtons(output_io, Page::kSearch);
    AppendFormEnd(output_io);
    return kOXAStatusSuccess;
}

// Expects the search to have been run already and lists one page of its results. The criteria are
// written back as hidden fields, so that "Next" and "Prev" can post them again.
OXAAPI_Status OXAModuleRecordBrowser::ResultList(OXAString& output_io, Action action_i)
{
    // The posted number is the page the visitor came from. From page 3, "Next" gives 4 and "Prev"
    // gives 2; a fresh search has no number and starts at 1.
    long long page = OXAStringUtility::GetNumericalRepresentation(Posted(ArgumentName("ResultsPage"), "1"), 10);
    if (action_i == Action::kNextPage)
        ++page;
    else if (action_i == Action::kPreviousPage)
        --page;
    // Also catches zero, negative and unreadable numbers, which keeps the subtraction below from
    // going under zero.
    if (page < 1)
        page = 1;
    AppendHeading(output_io, "Records (" + OXAModuleSafeText(myName) + "):", true);
    AppendFormStart(output_io, false);
    bool listed = false;
    bool later = false;
    if (!myFields.empty() && myRecordCount > 0) {
        // The search travels with the list, so the next page runs it again.
        if (myAdvanced) {
            const OXAString search = Posted(ArgumentName("SearchString"));
            if (search.IsNotEmpty())
                output_io << "\r\n" << OXAModuleHiddenField(ArgumentName("SearchString"), search);
        }
        // Criteria go back under the bare field names, the same ones the search form uses, so that
        // BuildSearch reads them alike from either page.
        for (const OXAModuleFieldInfo& field : myFields) {
            const OXAString value = Posted(field.name);
            if (value.IsNotEmpty())
                output_io << "\r\n" << OXAModuleHiddenField(field.name, value);
        }
        for (const char* order : {"OrderField1", "OrderField2", "OrderField3"}) {
            const OXAString value = Posted(ArgumentName(order));
            if (value.IsNotEmpty())
                output_io << "\r\n" << OXAModuleHiddenField(ArgumentName(order), value);
        }
        // One hidden field is written for each value, so the repeats arrive again as repeats.
        for (const char* repeated : {"Desc", "Not"}) {
            for (const OXAString& value : PostedValues(ArgumentName(repeated)))
                output_io << "\r\n" << OXAModuleHiddenField(ArgumentName(repeated), value);
        }
        const OXAString postedRows = Posted(ArgumentName("ResultsPerPage"));
        const long rows = RowsPerPage(postedRows);
        // The page number written here is the one being shown, so the next request counts from it.
        // A row count that was cut to the limit travels as "100", a missing one as "25", and any
        // other as it was typed.
        output_io << "\r\n" << OXAModuleHiddenField(ArgumentName("ResultsPage"), Decimal(page)) << "\r\n"
                  << OXAModuleHiddenField(ArgumentName("ResultsPerPage"),
                                          rows == kMostRowsPerPage ? OXAString("100")
                                          : postedRows.IsEmpty()   ? OXAString("25")
                                                                   : postedRows);
        const std::vector<Filter> filters = PostedFilters();
        // Goes to the first record that the filters keep. If the results are empty or every record
        // is dropped, the status is not success and the notice is shown.
        OXAAPI_Status moved = SkipDropped(filters, OXAGlueDBMoveFirstRecord(myInfo, myDatabaseID));
        if (moved != kOXAStatusSuccess) {
            output_io << "\r\n<b>No records found.</b>";
        } else {
            output_io << "\r\n<b>Select the record you wish to view:</b>\r\n<table border=\"1\">\r\n<tr bgcolor=\""
                      << OXAModuleSafeText(myColour) << "\"><th></th>";
            for (const OXAModuleFieldInfo& field : myFields) {
                // The rows below leave out the same fields, so headers and cells stay in line.
                if (!IsIn(mySettings.unlistedFields, field.name))
                    output_io << "<th>" << OXAModuleSafeText(field.name) << "</th>";
            }
            output_io << "</tr>";
            // The number of records on earlier pages: page 3 with 25 rows skips 50. It is worked
            // out in 64 bits, as both numbers come from the request.
            const unsigned long long skip = static_cast<unsigned long long>(page - 1) * static_cast<unsigned long long>(rows);
            if (skip > 0 && !filters.empty()) {
                // Only kept records count: walk past the earlier pages' ones.
                for (unsigned long long passed = 0; passed < skip && moved == kOXAStatusSuccess; ++passed)
                    moved = SkipDropped(filters, OXAGlueDBMoveNextRecord(myInfo, myDatabaseID));
            } else if (skip > 0) {
                // A page past the results has no rows; the engine's jump takes 32 bits.
                const OXAUInt32 jump = skip > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<OXAUInt32>(skip);
                // Without filters each result is a row, so the engine can jump over the earlier
                // pages at once. Jumping past the end is passed on through moved, which makes the
                // row loop write nothing; any other failure ends the request.
                const OXAAPI_Status status = OXAGlueDBJump(myInfo, myDatabaseID, jump);
                if (status == kOXAStatusEndOfFile)
                    moved = status;
                else if (status)
                    return status;
            }
            for (long row = 0; row < rows && moved == kOXAStatusSuccess; ++row) {
                // The button carries the record's ID, which "View" posts to have that record found
                // again.
                output_io << "\r\n<tr><td align=\"center\">"
                          << RadioButton(ArgumentName("RecordID"),
                                         Decimal(static_cast<OXASInt32>(
                                             OXAGlueDBGetIntegerFieldValue(myInfo, myDatabaseID, "OXAIDFIELD"))),
                                         false)
                          << "</td>";
                for (const OXAModuleFieldInfo& field : myFields) {
                    if (!IsIn(mySettings.unlistedFields, field.name))
                        output_io << OXAModuleResultCell(myInfo, myDatabaseID, field);
                }
                output_io << "</tr>";
                // Offers the "View" button only when there is a row to choose.
                listed = true;
                // Moves on after the row is written, so when the loop ends, moved already tells
                // whether another kept record follows this page.
                moved = SkipDropped(filters, OXAGlueDBMoveNextRecord(myInfo, myDatabaseID));
            }
            output_io << "\r\n</table>";
            // Zero rows a page pages nowhere; with filters the records
            // found are not all kept, so the next kept one decides.
            if (!filters.empty())
                later = rows > 0 && moved == kOXAStatusSuccess;
            else
                later = rows > 0 && static_cast<unsigned long long>(OXAGlueDBGetResultCount(myInfo, myDatabaseID)) >
                        static_cast<unsigned long long>(page) * static_cast<unsigned long long>(rows);
        }
    }
    AppendHiddenName(output_io);
    // "Prev" is offered from page 2 on. For "Next" without filters the results are compared with
    // what has been listed: 60 results at 25 a page give a next page after page 2 (60 > 50) but
    // not after page 3 (60 < 75).
    AppendButtons(output_io, Page::kResults, listed, page >= 2, later);
    AppendFormEnd(output_io);
    return kOXAStatusSuccess;
}

// Shows the current record for editing, so the caller must have moved to it first. With an empty
// table it shows a notice instead and asks the database for nothing.
OXAAPI_Status OXAModuleRecordBrowser::RecordForm(OXAString& output_io)
{
    AppendHeading(output_io, "Records (" + OXAModuleSafeText(myName) + "):", true);
    AppendFormStart(output_io, false);
    // Stays empty when no record is shown, and then no ID is posted.
    OXAString id;
    if (myFields.empty() || myRecordCount == 0) {
        output_io << NoFieldsOrRecordsLine();
    } else {
        output_io << "\r\n<b>Make any changes and select the &quot;Save&quot; button:</b>\r\n<table border=\"1\">"
                  << "\r\n<tr bgcolor=\"" << OXAModuleSafeText(myColour)
                  << "\"><th>Field</th><th colspan=\"5\">Value</th></tr>";
        AppendRecordRows(output_io);
        output_io << "\r\n</table>";
        // The ID of the record on display. "Save", "Delete" and the two arrows post it, and
        // SearchAllAndMoveTo uses it to find the record again.
        id = Decimal(static_cast<OXASInt32>(OXAGlueDBGetIntegerFieldValue(myInfo, myDatabaseID, "OXAIDFIELD")));
    }
    AppendHiddenName(output_io);
    if (id.IsNotEmpty())
        output_io << "\r\n" << OXAModuleHiddenField(ArgumentName("RecordID"), id);
    AppendButtons(output_io, Page::kRecord);
    AppendFormEnd(output_io);
    return kOXAStatusSuccess;
}

// Serves both "New" and the moment after a record was added, when a line of confirmation comes
// first and the form is empty for the next one.
OXAAPI_Status OXAModuleRecordBrowser::BlankForm(OXAString& output_io, bool added_i)
{
    AppendHeading(output_io, "Records (" + OXAModuleSafeText(myName) + "):", true);
    // Returns before a form is opened: without fields there is nothing to enter, and no buttons
    // are written either.
    if (myFields.empty()) {
        output_io << NoFieldsOrRecordsLine();
        return kOXAStatusSuccess;
    }
    AppendFormStart(output_io, false);
    output_io << "\r\n<b>" << (added_i ? "Record successfully added.<br>" : "")
              << "Enter the new record information and select the &quot;Submit Record&quot; button:</b>"
              << "\r\n<table border=\"1\">\r\n<tr bgcolor=\"" << OXAModuleSafeText(myColour)
              << "\"><th>Field</th><th colspan=\"5\">Value</th></tr>";
    AppendBlankRows(output_io);
    output_io << "\r\n</table>";
    AppendHiddenName(output_io);
    AppendButtons(output_io, Page::kBlank);
    AppendFormEnd(output_io);
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAModuleRecordBrowser::DeleteQuestion(OXAString& output_io)
{
    // Nothing is assumed when the ID is missing, since a default could point the question at a
    // record the visitor did not choose.
    const OXAString id = Posted(ArgumentName("RecordID"));
    if (id.IsEmpty()) {
        OXAGlueSetErrorInformation(myInfo, "A record ID was not provided.", "Please select a record for deletion.");
        return kOXAStatusNotFound;
    }
    AppendHeading(output_io, "Records (" + OXAModuleSafeText(myName) + ")", true);
    AppendFormStart(output_io, false);
    output_io << "\r\nAre you sure you want to delete this record?";
    AppendHiddenName(output_io);
    // The action word is a hidden field here because the two buttons carry the answer under
    // "Confirmation". The usual buttons are left out, as they would post a second value under the
    // action's name.
    output_io << "\r\n" << OXAModuleHiddenField(ArgumentName("RecordID"), id) << "\r\n"
              << OXAModuleHiddenField(ArgumentName("Action"), "DeleteRecord") << "\r\n<p><input type=\"submit\" name=\""
              << ArgumentName("Confirmation") << "\" value=\"Yes\">\r\n<input type=\"submit\" name=\""
              << ArgumentName("Confirmation") << "\" value=\"No\">";
    AppendFormEnd(output_io);
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAModuleRecordBrowser::DeleteAllQuestion(OXAString& output_io)
{
    AppendHeading(output_io, "Records (" + OXAModuleSafeText(myName) + ")", true);
    AppendFormStart(output_io, false);
    output_io << "\r\nAre you sure you want to delete all records?";
    AppendHiddenName(output_io);
    // Built like the question for one record, but without an ID. DeleteAllRecords reads the answer
    // and acts only on "Yes".
    output_io << "\r\n" << OXAModuleHiddenField(ArgumentName("Action"), "DeleteAllRecords")
              << "\r\n<p><input type=\"submit\" name=\"" << ArgumentName("Confirmation")
              << "\" value=\"Yes\">\r\n<input type=\"submit\" name=\"" << ArgumentName("Confirmation")
              << "\" value=\"No\">";
    AppendFormEnd(output_io);
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAModuleRecordBrowser::CountPage(OXAString& output_io)
{
    // The heading leaves out its count, because the text below gives the same number.
    AppendHeading(output_io, "Records (" + OXAModuleSafeText(myName) + ")", false);
    AppendFormStart(output_io, false);
    output_io << "\r\nThere are <b>" << Decimal(myRecordCount) << "</b> records in the &quot;"
              << OXAModuleSafeText(myName) << "&quot; database.";
    AppendHiddenName(output_io);
    // Puts the number into the posted form as well, under a name of its own.
    output_io << "\r\n" << OXAModuleHiddenField(ArgumentName("RecordCount"), Decimal(myRecordCount));
    AppendButtons(output_io, Page::kCount);
    AppendFormEnd(output_io);
    return kOXAStatusSuccess;
}

// Asks for the file name of an import or an export; the work itself starts with the "Import Now"
// or "Export Now" button.
OXAAPI_Status OXAModuleRecordBrowser::FileNamePage(OXAString& output_io, bool export_i)
{
    AppendHeading(output_io, "Records (" + OXAModuleSafeText(myName) + ")", true);
    // On the export page the instruction stands above the form, on the import page inside it.
    if (export_i) {
        output_io << "\r\n<center><b>Enter the name of the export destination file and press the &quot;Export "
                     "Now&quot; button:</b></center>";
        AppendFormStart(output_io, true);
    } else {
        AppendFormStart(output_io, true);
        output_io << "\r\n<b>Enter the name of the import file and press the &quot;Import Now&quot; button:</b>";
    }
    // TransferPath reads the name from this input, so the two argument names must stay the same in
    // both places.
    output_io << "\r\n<p>Filename: <input type=\"text\" name=\""
              << ArgumentName(export_i ? "ExportFilename" : "ImportFilename") << "\" size=\"30\">";
    AppendButtons(output_io, export_i ? Page::kExport : Page::kImport);
    AppendFormEnd(output_io);
    return kOXAStatusSuccess;
}
