// The skeleton's record browser through the sample module's table of notes
// in the module test host, posted as a browser posts its forms: navigation
// at both ends, the paged result list and its bounds, the action words, the
// date and time conversions with their checks, and the deletions.
#include "ConsoleOXACore.h"
#include "OXAJulianDay.h"
#include "core/preferences/OXADomainPreferences.h"
#include "core/preferences/OXAPreferences.h"
#include "OXAModuleTestHost.h"
#include "OXATestSQLiteQuery.h"

#include <gtest/gtest.h>

#include <regex>
#include <sqlite3.h>

namespace {

typedef OXAModuleTestRequest::Fields Fields;

const char kTag[] = "<oxaSampleNotes>";

// Each test gets a fresh host with an empty notes table. Post plays the browser and returns the
// page's body, while Query, Execute and Seed go straight to the region's SQLite file, so that what
// the pages say can be held against what is stored.
class SampleNotesBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
        // The domain's administrator browses.
        myHost.Core().myPreferences.FindMatchingDomain("www.example.test").SetDomainAdminUsername("boss");
        myHost.Core().myPreferences.FindMatchingDomain("www.example.test").SetDomainAdminPassword("dpw");
        // The first page builds the table.
        const std::string first = Post("Search", {});
        // Proves that the login works and the table exists before Seed inserts into it behind the
        // module's back.
        ASSERT_NE(std::string::npos, first.find("There are no records")) << first;
    }

    // The page after pressing the action's button with the fields.
    std::string Post(const std::string& action_i, const Fields& fields_i)
    {
        // Each call is a complete request: method, login, fields and action are set anew and
        // cleared after the page has run. Nothing carries over from one Post to the next, so a
        // test must pass on the record ID, page number or criteria itself, as the forms' hidden
        // fields would.
        myHost.Request().method = "POST";
        myHost.Request().SetCredentials("boss", "dpw");
        for (const auto& field : fields_i)
            myHost.Request().AddPostField(field.first, field.second);
        // An empty action leaves the field out altogether, which is not the same as posting it
        // empty.
        if (!action_i.empty())
            myHost.Request().AddPostField("oxaSampleNotes_Action", action_i);
        const OXAModuleTestPage page = myHost.RunPage(kTag, "/notes/admin.oxa");
        myHost.ResetRequest();
        return page.body;
    }
    std::vector<std::string> Query(const std::string& sql_i)
    {
        return OXATestSQLiteQuery(myHost.RegionDatabase(), sql_i);
    }
    void Execute(const std::string& sql_i)
    {
        sqlite3* database = nullptr;
        // A fatal assertion returns from the function at once, which is why this helper returns
        // void. A failing statement is only recorded, so that the connection is still closed.
        ASSERT_EQ(SQLITE_OK, sqlite3_open(myHost.RegionDatabase().c_str(), &database));
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(database, sql_i.c_str(), nullptr, nullptr, nullptr)) << sql_i;
        sqlite3_close(database);
    }
    // Titles start at "Note 1" on each call. A second call without a deletion in between can
    // therefore repeat titles, and IDOf would then find more than one row.
    void Seed(int count_i)
    {
        for (int i = 1; i <= count_i; ++i)
            Execute("INSERT INTO __OXADB__Sample_Notes__ (Title, Day, Time, Done) VALUES ('Note " + std::to_string(i) +
                    "', 0, 0, 0)");
    }
    std::string IDOf(int note_i)
    {
        // Throws when no note has the title, which ends the test instead of posting a wrong ID.
        return Query("SELECT OXAIDFIELD FROM __OXADB__Sample_Notes__ WHERE Title = 'Note " + std::to_string(note_i) +
                     "'")
            .at(0);
    }
    // The result list's choice of the note.
    std::string Radio(int note_i) { return "name=\"oxaSampleNotes_RecordID\" value=\"" + IDOf(note_i) + "\""; }
    // The title of the record form's record.
    static std::string Shown(const std::string& page_i)
    {
        std::smatch match;
        // The size of 30 is the width NotesBrowser gives the Title input of its record form. The
        // search for it fails on pages without that input, and the fallback text then shows up in
        // the failed comparison.
        if (!std::regex_search(page_i, match, std::regex("name=\"Title\" size=\"30\" value=\"([^\"]*)\"")))
            return "(no record form)";
        // The match points into the page's text; the conversion to a string copies the title out.
        return match[1];
    }
    static int Rows(const std::string& page_i)
    {
        int rows = 0;
        // Stepping one character past each hit makes the next search find the following choice.
        // The record form carries an input of this name too, so the count means rows only on a
        // result list.
        for (size_t at = 0; (at = page_i.find("name=\"oxaSampleNotes_RecordID\" value=", at)) != std::string::npos;
             ++at)
            ++rows;
        return rows;
    }
    static bool Button(const std::string& page_i, const std::string& word_i)
    {
        return page_i.find("name=\"oxaSampleNotes_Action\" value=\"" + word_i + "\"") != std::string::npos;
    }

    OXAModuleTestHost myHost;
};

TEST_F(SampleNotesBrowserTest, NavigationStopsAtBothEnds)
{
    Seed(3);
    EXPECT_EQ("Note 1", Shown(Post("First", {})));
    EXPECT_EQ("Note 3", Shown(Post("Last", {})));
    // The arrows are accepted as HTML entities, in any letter case, and as bare characters. At an
    // end the record stays: ">>" from note 3 shows note 3 again, and "<<" from note 1 shows note
    // 1.
    const struct
    {
        const char* action;
        int from;
        const char* shown;
    } cases[] = {
        {"&gt;&gt;", 1, "Note 2"}, {">>", 3, "Note 3"},       {"&lt;&lt;", 3, "Note 2"},
        {"<<", 1, "Note 1"},       {"&LT;&lt;", 2, "Note 1"}, {"View", 2, "Note 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, Shown(Post(c.action, {{"oxaSampleNotes_RecordID", IDOf(c.from)}})))
            << c.action << " from " << c.from;
    // The record form has to carry its record's ID, since the next navigation step starts from the
    // posted one.
    const std::string page = Post("first", {});
    EXPECT_EQ("Note 1", Shown(page));
    EXPECT_NE(std::string::npos, page.find("name=\"oxaSampleNotes_RecordID\" value=\"" + IDOf(1) + "\""));
    for (const char* word : {"Search", "First", "&lt;&lt;", "&gt;&gt;", "Last", "Save", "New", "Delete"})
        EXPECT_TRUE(Button(page, word)) << word;
}

TEST_F(SampleNotesBrowserTest, TheResultListPagesWithinItsBounds)
{
    Seed(30);
    // The posted page is the one being left. With 30 notes at 25 a page, "Next" from page 1 shows
    // the remaining 5; at 10 a page, "Next" from page 2 shows the last 10 and offers no further
    // page. A size of 150 or -5 becomes 100, while 0 stays 0 and lists nothing. "Next" from page 7
    // lands behind the results, with no rows and only "Prev" to go back.
    const struct
    {
        const char* action;
        const char* page;
        const char* perPage;
        int rows;
        const char* carried;
        bool previous, next;
    } cases[] = {
        {"Search Now", "", "", 25, "25", false, true},
        {"Next", "1", "25", 5, "25", true, false},
        {"Prev", "1", "25", 25, "25", false, true},   // page 1 again
        {"Prev", "2", "10", 10, "10", false, true},
        {"Next", "2", "10", 10, "10", true, false},
        {"Search Now", "", "150", 30, "100", false, false},
        {"Search Now", "", "-5", 30, "100", false, false},
        {"Search Now", "", "0", 0, "0", false, false},
        {"Next", "7", "10", 0, "10", true, false},  // past the results
    };
    for (const auto& c : cases) {
        Fields fields;
        // An empty text means that the field is not posted at all, so the first case tests the
        // default of 25.
        if (*c.page)
            fields.push_back({"oxaSampleNotes_ResultsPage", c.page});
        if (*c.perPage)
            fields.push_back({"oxaSampleNotes_ResultsPerPage", c.perPage});
        const std::string page = Post(c.action, fields);
        SCOPED_TRACE(std::string(c.action) + " " + c.page + " " + c.perPage);
        EXPECT_EQ(c.rows, Rows(page));
        EXPECT_NE(std::string::npos,
                  page.find("name=\"oxaSampleNotes_ResultsPerPage\" value=\"" + std::string(c.carried) + "\""));
        EXPECT_EQ(c.previous, Button(page, "Prev"));
        EXPECT_EQ(c.next, Button(page, "Next"));
        // Without rows there is nothing to choose, so "View" must be missing.
        EXPECT_EQ(c.rows > 0, Button(page, "View"));
    }
}

TEST_F(SampleNotesBrowserTest, SearchCriteriaTravelWithThePages)
{
    Seed(3);
    // One result a page, with the criterion repeated as a hidden field, so that "Next" and "Prev"
    // would search for the same title.
    std::string page = Post("Search Now", {{"Title", "Note 2"}, {"oxaSampleNotes_ResultsPerPage", "1"}});
    EXPECT_EQ(1, Rows(page));
    EXPECT_NE(std::string::npos, page.find(Radio(2)));
    EXPECT_NE(std::string::npos, page.find("<input type=\"hidden\" name=\"Title\" value=\"Note 2\">"));
    // The field named in Not has its condition reversed: all but "Note 2" are found. Ordered by
    // Title downwards, note 3 must stand before note 1.
    page = Post("Search Now", {{"Title", "Note 2"}, {"oxaSampleNotes_Not", "Title"},
                              {"oxaSampleNotes_OrderField1", "Title"}, {"oxaSampleNotes_Desc", "Title"}});
    EXPECT_EQ(2, Rows(page));
    EXPECT_LT(page.find(Radio(3)), page.find(Radio(1)));
    EXPECT_EQ(std::string::npos, page.find(Radio(2)));
    // A quote in a value stays inside its condition.
    EXPECT_EQ(0, Rows(Post("Search Now", {{"Title", "x' OR Title = 'Note 1"}})));
}

TEST_F(SampleNotesBrowserTest, DatesAndTimesAreCheckedAndConverted)
{
    // The time is stored as hour × 100 + minute on a 24-hour clock: 7:05 pm gives 19 × 100 + 5 =
    // 1905, 12:00 AM gives 0 and 12:00 PM gives 1200. Hour 0 is taken like 12, and a meridian
    // other than PM, such as "noon", counts as AM. A date left empty or all zeros is stored as 0,
    // but a single zero part makes it incomplete. The year 10000 is still accepted, 10001 is not.
    const struct
    {
        const char *month, *day, *year, *hour, *minute, *meridian;
        const char* error;   // nullptr: stored
        long long storedDay; // -1: the day number of month/day/year
        long long storedTime;
    } cases[] = {
        {"", "", "", "", "", "AM", nullptr, 0, 0},
        {"0", "0", "0", "12", "0", "AM", nullptr, 0, 0},
        {"2", "29", "2003", "12", "0", "PM", nullptr, -1, 1200},
        {"12", "31", "10000", "0", "0", "PM", nullptr, -1, 1200},
        {"4", "30", "2004", "7", "5", "pm", nullptr, -1, 1905},
        {"1", "1", "2004", "7", "5", "noon", nullptr, -1, 705},
        {"2", "30", "2004", "", "", "AM", "The specified numeric day was invalid.", 0, 0},
        {"0", "5", "2004", "", "", "AM", "The specified date was incomplete.", 0, 0},
        {"13", "5", "2004", "", "", "AM", "The specified numeric month was invalid.", 0, 0},
        // The last failing check's texts stand.
        {"13", "32", "2004", "", "", "AM", "The specified numeric day was invalid.", 0, 0},
        {"13", "32", "10001", "", "", "AM", "The specified numeric year was invalid.", 0, 0},
        {"1", "1", "2004", "13", "0", "AM", "The specified numeric hour was invalid.", 0, 0},
        {"1", "1", "2004", "13", "60", "PM", "The specified numeric minute was invalid.", 0, 0},
    };
    // The number of rows the table should hold. A refused post must leave it unchanged, which
    // shows that the conversions run before a record is created.
    int stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.month) + "/" + c.day + "/" + c.year + " " + c.hour + ":" + c.minute);
        const std::string page =
            Post("Submit Record", {{"Title", "t"}, {"oxaSampleNotes_DayMonth", c.month},
                                   {"oxaSampleNotes_DayDay", c.day}, {"oxaSampleNotes_DayYear", c.year},
                                   {"oxaSampleNotes_AtHour", c.hour}, {"oxaSampleNotes_AtMinute", c.minute},
                                   {"oxaSampleNotes_AtMeridian", c.meridian}});
        if (c.error) {
            EXPECT_NE(std::string::npos, page.find(c.error));
            EXPECT_EQ(std::to_string(stored), Query("SELECT count(*) FROM __OXADB__Sample_Notes__").at(0));
            continue;
        }
        ++stored;
        EXPECT_NE(std::string::npos, page.find("Record successfully added."));
        // The -1 marks cases with a real date, whose expected value is computed here with midnight
        // as the time of day.
        const long long day =
            c.storedDay >= 0 ? c.storedDay
                             : OXAJulianDay(std::stoul(c.month), std::stoul(c.day), std::stoul(c.year), 0, 0, 0).GetValue();
        // The highest ID is the record just added. Query joins a row's columns with "|", so one
        // string checks both fields.
        EXPECT_EQ((std::vector<std::string>{std::to_string(day) + "|" + std::to_string(c.storedTime)}),
                  Query("SELECT Day, Time FROM __OXADB__Sample_Notes__ ORDER BY OXAIDFIELD DESC LIMIT 1"));
    }
}

TEST_F(SampleNotesBrowserTest, TheRecordFormShowsStoredDatesAndTimes)
{
    // The way back from the stored number to a 12-hour clock: 705 gives 07:05 AM, 2359 gives 23 -
    // 12 = 11:59 PM, and the hours 0 and 12 both show as 12, told apart by the meridian. Parts
    // below 10 are filled up with a zero.
    const struct
    {
        long long time;
        const char *hour, *minute;
        bool pm;
    } cases[] = {{0, "12", "00", false}, {705, "07", "05", false}, {1200, "12", "00", true}, {2359, "11", "59", true}};
    const long long day = OXAJulianDay(3, 7, 2004, 0, 0, 0).GetValue();
    for (const auto& c : cases) {
        // Leaves one row at a time, so that "First" can show no other record than the one of this
        // case.
        Execute("DELETE FROM __OXADB__Sample_Notes__");
        Execute("INSERT INTO __OXADB__Sample_Notes__ (Title, Day, Time, Done) VALUES ('x', " + std::to_string(day) +
              ", " + std::to_string(c.time) + ", 1)");
        const std::string page = Post("First", {});
        SCOPED_TRACE(c.time);
        for (const std::string& input :
             {std::string("DayMonth\" size=\"2\" maxlength=\"2\" value=\"03\""),
              std::string("DayDay\" size=\"2\" maxlength=\"2\" value=\"07\""),
              std::string("DayYear\" size=\"4\" maxlength=\"4\" value=\"2004\""),
              "AtHour\" size=\"2\" maxlength=\"2\" value=\"" + std::string(c.hour) + "\"",
              "AtMinute\" size=\"2\" maxlength=\"2\" value=\"" + std::string(c.minute) + "\"",
              "AtMeridian\" value=\"" + std::string(c.pm ? "PM" : "AM") + "\" checked"})
            EXPECT_NE(std::string::npos, page.find("oxaSampleNotes_" + input)) << input;
    }
}

TEST_F(SampleNotesBrowserTest, ActionWordsAndDeletions)
{
    Seed(2);
    EXPECT_NE(std::string::npos, Post("Count", {}).find("There are <b>2</b> records"));
    EXPECT_NE(std::string::npos, Post("sEARCH nOW", {}).find("Select the record you wish to view:"));
    const std::string unknown = Post("Teleport", {});
    // Position 0: the message stands before everything else on the page, and the search form
    // follows it.
    EXPECT_EQ(0u, unknown.find("Unexpected state!"));
    EXPECT_NE(std::string::npos, unknown.find("Enter the criteria to search for:"));
    // "View" without a chosen record falls back to the search form, unlike "Delete" below, which
    // reports the missing ID.
    EXPECT_NE(std::string::npos, Post("View", {}).find("Enter the criteria to search for:"));

    // "No" keeps the record; the question without an ID is refused.
    EXPECT_EQ("Note 1", Shown(Post("DeleteRecord", {{"oxaSampleNotes_RecordID", IDOf(1)},
                                                   {"oxaSampleNotes_Confirmation", "No"}})));
    EXPECT_NE(std::string::npos, Post("Delete", {}).find("A record ID was not provided."));
    // Deleting shows the next record, then the one before, then the search form.
    const std::string second = IDOf(2);
    EXPECT_EQ("Note 2", Shown(Post("DeleteRecord", {{"oxaSampleNotes_RecordID", IDOf(1)},
                                                   {"oxaSampleNotes_Confirmation", "Yes"}})));
    // This new "Note 1" comes after "Note 2" in the order of the records. Deleting it leaves no
    // next record, so the browser has to step back to "Note 2".
    Seed(1);
    EXPECT_EQ("Note 2", Shown(Post("DeleteRecord", {{"oxaSampleNotes_RecordID", IDOf(1)},
                                                   {"oxaSampleNotes_Confirmation", "Yes"}})));
    // Now "Note 2" is the only record left, so there is neither a next nor a previous one to show.
    const std::string last =
        Post("DeleteRecord", {{"oxaSampleNotes_RecordID", second}, {"oxaSampleNotes_Confirmation", "Yes"}});
    EXPECT_NE(std::string::npos, last.find("There are no records"));
    Seed(3);
    // Deleting all records needs the confirmation "Yes" as well; the counts are read from the
    // file, not from the page.
    Post("DeleteAllRecords", {{"oxaSampleNotes_Confirmation", "No"}});
    EXPECT_EQ("3", Query("SELECT count(*) FROM __OXADB__Sample_Notes__").at(0));
    Post("DeleteAllRecords", {{"oxaSampleNotes_Confirmation", "Yes"}});
    EXPECT_EQ("0", Query("SELECT count(*) FROM __OXADB__Sample_Notes__").at(0));
}

} // namespace
