// The record browser: the administration of one module table as pages that
// post back to themselves (the banner ads, the members). One request shows
// one page; nothing is kept between requests, the current record and the
// search travel in posted fields whose names begin with the module's prefix.
//
// The pressed button's value names the action ("<prefix>Action", compared
// as a case-insensitive identifier, default "Search"): the search form, the
// search and its paged result list, the record form with first, previous,
// next (and last) navigation, the blank form and the added record, the
// update, the two deletion questions and their answers, the count page, and
// the export and import of the table's transfer file into the page's folder
// (a line of the file the table refuses is counted, the others still added).
// An unknown word appends "Unexpected state!" above the search form.
//
// A module subclasses the browser and gives what differs:
//   - Settings: the prefix, whether "Last" is offered, the fields the search
//     form leaves out or offers no order for, the fields the result list
//     leaves out, the search form's texts, and the table's name for the
//     deletion failure;
//   - AppendRecordRows / AppendBlankRows: the rows of the record and blank
//     forms (LabelCell, TextInput and the date and time inputs help);
//   - AddRecord / UpdateRecord: the record built from the post (the date and
//     time conversions below check the inputs);
//   - KeepsRecord: criteria the search language cannot express (a sealed
//     value), for the fields named in filteredFields;
//   - ExportRecords / ImportRecords: a transfer file of the module's own
//     (the engine's transfer file by default).
// The module checks the administrator first (OXAModuleRequireAdministrator,
// before it opens the table), then opens the table and calls Run:
//
//     if (const OXAAPI_Status status = OXAModuleRequireAdministrator(info_i, output_io))
//         return status;
//     const MyTable table(info_i);
//     if (table.Status())
//         return table.Status();
//     return MyBrowser(info_i, table.ID()).Run(output_io);
//
// Run refuses every change (add, update, deletions, import, export) posted
// from another site before it reads the post further. Every stored or
// posted value is written through the skeleton's markup writer
// (OXAModuleSafeText), so it adds no markup, runs no tag and posts back
// unchanged. A value placed between quotes of a search doubles its quotes
// (OXAModuleQuoteSearchValue); the advanced search text (tag parameter
// "advancedSearch" = "on") reaches the search language unchanged. Transfer
// file names holding "/" or a ".." are refused ('MNAu').
//
// One object per request, on the request's thread.
#ifndef OXAMODULERECORDBROWSER_H
#define OXAMODULERECORDBROWSER_H

#include "OXAModuleFieldValues.h"

#include <vector>

// Dates and times of record forms. A date is entered as month, day and year,
// each 0 when empty, else read like atof with the fraction dropped: all 0
// gives 0 (no date); some 0 "The specified date was incomplete."; otherwise
// the month, day (29 in February whatever the year, 30 in April, June,
// September and November, else 31) and year (1 to 10000) are checked in that
// order, the last failing check's texts standing. A failure sets the error
// texts and status_io to 'MGen' and the result is to be dropped; otherwise
// status_io is left as it is and the result is the OXAJulianDay day number.
OXAUInt32 OXAModuleConvertDate(OXAModuleInfo* info_i, const OXAString& month_i, const OXAString& day_i,
                               const OXAString& year_i, OXAAPI_Status& status_io);
// A time is entered as hour (1 to 12), minute and "AM" / "PM" (any letter
// case): hour above 12 "The specified numeric hour was invalid.", minute
// above 59 "The specified numeric minute was invalid." (both checked, the
// last failing one standing); PM adds 12 to hours up to 11, AM makes 12 0;
// another meridian leaves the hour as entered. The result is hour × 100 +
// minute on the 24-hour clock.
OXAUInt32 OXAModuleConvertTime(OXAModuleInfo* info_i, const OXAString& hour_i, const OXAString& minute_i,
                               const OXAString& meridian_i, OXAAPI_Status& status_io);

// The inputs that show a stored date: month and day in two digits and the
// year in full; "0" in each for the day number 0.
struct OXAModuleDateInputs
{
    explicit OXAModuleDateInputs(OXAUInt32 dayNumber_i);
    OXAString month, day, year;
};
// The inputs that show a stored time (hour × 100 + minute): hour 1 to 12
// and minute in two digits, and whether it is PM (0:xx is 12:xx AM).
struct OXAModuleTimeInputs
{
    explicit OXAModuleTimeInputs(OXAUInt32 time_i);
    OXAString hour, minute;
    bool pm = false;
};

// An import that refused refused_i lines of its file: 'MGen' with the texts
// "3 lines of the import file were refused; the other <records_i> were
// imported." and advice_i; success when none was refused.
OXAAPI_Status OXAModuleReportRefusedLines(OXAModuleInfo* info_i, OXAUInt32 refused_i, const char* records_i,
                                          const char* advice_i);

class OXAModuleRecordBrowser
{
public:
    struct Settings
    {
        const char* prefix = "";                   // "oxaBannerAd_"
        bool offersLast = false;                   // the "Last" button and action
        std::vector<const char*> unsearchableFields; // left out of the search form (any letter case)
        std::vector<const char*> unorderableFields;  // searched, never ordered by (any letter case)
        std::vector<const char*> unlistedFields;     // left out of the result list (any letter case)
        // Searched by KeepsRecord, never by the search text (any letter
        // case): the result list counts, pages and shows only the records
        // kept.
        std::vector<const char*> filteredFields;
        const char* unknownKindName = "";                     // the kind cell of such a kind
        const char* unknownKindText = "(Unknown field type)"; // the value cell of a kind without input
        int textAreaRows = 10;                      // the search form's long-text inputs
        const char* tableName = "";                // named by the deletion failure
        const char* records = "records";           // "ads": what the import's refusal names
    };

    OXAModuleRecordBrowser(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const Settings& settings_i);
    virtual ~OXAModuleRecordBrowser() = default;
    OXAModuleRecordBrowser(const OXAModuleRecordBrowser&) = delete;
    OXAModuleRecordBrowser& operator=(const OXAModuleRecordBrowser&) = delete;

    // Carries out the posted action and appends its page. The failing status
    // of the action (error texts set where the pages name them); the page
    // text appended before a failure stays.
    OXAAPI_Status Run(OXAString& output_io);

    // Refuses ('MNAu', error texts set) an action that changes the table
    // (add, update, deletions, import, export) posted from another site; 0
    // otherwise. Run checks it as well; a module calls it before opening,
    // and so perhaps building, its table.
    static OXAAPI_Status RefuseChangeFromAnotherSite(OXAModuleInfo* info_i, const char* prefix_i);

    // Rows per page of the result list: the posted text read in base 10
    // (empty: 25), above 100 (a negative number included) 100.
    static long RowsPerPage(const OXAString& posted_i);

protected:
    // The rows of the record form for the current record, each
    // LabelCell(...) + input cells + "</tr>".
    virtual void AppendRecordRows(OXAString& rows_io) = 0;
    // The rows of the blank form, every input empty.
    virtual void AppendBlankRows(OXAString& rows_io) = 0;
    // Adds a record from the post ("Submit Record"); 0, or the status that
    // ends the request (error texts set by the conversions).
    virtual OXAAPI_Status AddRecord() = 0;
    // Writes the post into the current record, which is the posted record,
    // and updates it ("Save"); 0 or the status that ends the request.
    virtual OXAAPI_Status UpdateRecord() = 0;
    // Whether the current record meets the posted value of a filtered
    // field (the field's Not box then negates the answer).
    virtual bool KeepsRecord(const OXAString& field_i, const OXAString& value_i);
    // "Export Now" / "Import Now" with the posted file name; 0, or the
    // status that ends the request (error texts set).
    virtual OXAAPI_Status ExportRecords() { return Export(); }
    virtual OXAAPI_Status ImportRecords() { return Import(); }

    OXAModuleInfo* Info() const { return myInfo; }
    OXAUInt32 DatabaseID() const { return myDatabaseID; }
    // The current record's value of a text or integer field.
    OXAString FieldText(const char* field_i) const;
    OXASInt32 FieldInteger(const char* field_i) const;
    // The posted argument, default_i when absent or empty.
    OXAString Posted(const OXAString& name_i, const char* default_i = "") const;
    // prefix + suffix, "oxaBannerAd_" + "StartMonth".
    OXAString ArgumentName(const char* suffix_i) const;

    // Helpers of the rows: the right-aligned label cell in the header
    // colour ("<tr><td ...>Label: </td>"), a text input, a radio button,
    // each value made safe.
    OXAString LabelCell(const OXAString& label_i) const;
    static OXAString TextInput(const OXAString& name_i, const OXAString& value_i, int size_i, int maxLength_i = 0);
    static OXAString RadioButton(const OXAString& name_i, const OXAString& value_i, bool checked_i);
    // The three date inputs <prefix><which>Month/Day/Year of sizes 2, 2, 4
    // as one row each ("Start Month", ...), empty for the blank form.
    void AppendDateRows(OXAString& rows_io, const char* which_i, const OXAModuleDateInputs* date_i) const;
    // The hour, minute and AM/PM inputs <prefix><which>Hour/Minute/Meridian.
    void AppendTimeRows(OXAString& rows_io, const char* which_i, const OXAModuleTimeInputs* time_i) const;
    // The date (or time) of the three posted inputs <prefix><which>...
    OXAUInt32 PostedDate(const char* which_i, OXAAPI_Status& status_io) const;
    OXAUInt32 PostedTime(const char* which_i, OXAAPI_Status& status_io) const;

private:
    enum class Action;
    enum class Page;
    Action ReadAction(OXAString& word_o) const;
    OXAAPI_Status Dispatch(Action action_i, OXAString& output_io);
    OXAAPI_Status SearchAllAndMoveTo(const OXAString& recordID_i);
    OXAAPI_Status DeleteRecord(OXAString& output_io);
    OXAAPI_Status DeleteAllRecords();
    OXAAPI_Status Search();
    OXAString BuildSearch() const;
    bool IsIn(const std::vector<const char*>& names_i, const OXAString& name_i) const;
    // The posted criteria of filtered fields, with their Not boxes.
    struct Filter
    {
        OXAString field, value;
        bool negated;
    };
    std::vector<Filter> PostedFilters() const;
    bool Kept(const std::vector<Filter>& filters_i);
    // Moves past records the filters drop, from the current one on.
    OXAAPI_Status SkipDropped(const std::vector<Filter>& filters_i, OXAAPI_Status moved_i);
    OXAAPI_Status TransferPath(bool export_i, OXAString& path_o);
    OXAAPI_Status Export();
    OXAAPI_Status Import();
    OXAAPI_Status ImportFailed(OXAAPI_Status status_i);

    void AppendHeading(OXAString& output_io, const OXAString& title_i, bool withCount_i) const;
    void AppendFormStart(OXAString& output_io, bool centred_i) const;
    void AppendFormEnd(OXAString& output_io) const;
    void AppendHiddenName(OXAString& output_io) const;
    void AppendButtons(OXAString& output_io, Page page_i, bool listed_i = false, bool earlier_i = false,
                       bool later_i = false) const;
    OXAAPI_Status SearchForm(OXAString& output_io);
    OXAAPI_Status ResultList(OXAString& output_io, Action action_i);
    OXAAPI_Status RecordForm(OXAString& output_io);
    OXAAPI_Status BlankForm(OXAString& output_io, bool added_i);
    OXAAPI_Status DeleteQuestion(OXAString& output_io);
    OXAAPI_Status DeleteAllQuestion(OXAString& output_io);
    OXAAPI_Status CountPage(OXAString& output_io);
    OXAAPI_Status FileNamePage(OXAString& output_io, bool export_i);
    std::vector<OXAString> PostedValues(const OXAString& name_i) const;
    OXAString NoFieldsOrRecordsLine() const;

    OXAModuleInfo* myInfo;
    OXAUInt32 myDatabaseID;
    Settings mySettings;
    OXAString myName;       // the table's name as the services report it
    OXAString myColour;     // the header colour
    bool myAdvanced = false;
    std::vector<OXAModuleFieldInfo> myFields;
    OXAUInt32 myRecordCount = 0;
};

#endif
