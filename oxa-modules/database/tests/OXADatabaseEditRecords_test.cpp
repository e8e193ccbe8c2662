// <oxaEditDatabase>: the record pages and operations (blank record, search
// and results, display, save, duplicate, delete, import and export),
// on each database.
#include "DatabaseModuleTestSupport.h"

#include <fstream>
#include <sstream>

namespace {

typedef std::vector<std::pair<std::string, std::string>> Fields;

// A plain search for the exact bytes, letter case included, so the markup expected in the tests
// must match the page to the character.
bool Has(const std::string& text_i, const std::string& part_i)
{
    return text_i.find(part_i) != std::string::npos;
}

class OXADatabaseEditRecordsTest : public DatabaseModuleBackendTest
{
protected:
    // Builds the database P through the editor's own forms, so a fault in adding fields shows up
    // in these tests as well. Name, Age, Member and Town are indexed and Notes is not; the search
    // form and export tests depend on that difference. The base SetUp has to run first, because it
    // points the region at the PostgreSQL data source before any tag uses a database.
    void SetUp() override
    {
        DatabaseModuleBackendTest::SetUp();
        Post({{"oxaEditDatabase_Action", "Fields"}, {"oxaEditDatabase_Name", "P"}});
        for (const auto& field : std::vector<std::pair<std::string, std::string>>{
                 {"Name", "text"}, {"Age", "integer"}, {"Member", "boolean"}, {"Town", "text"}}) {
            Post({{"oxaEditDatabase_Action", "Add Field"}, {"oxaEditDatabase_Name", "P"},
                  {"oxaEditDatabase_FieldName", field.first}, {"oxaEditDatabase_FieldType", field.second},
                  {"oxaEditDatabase_FieldIndexed", "indexed"}, {"oxaEditDatabase_FieldLength", "100"}});
        }
        Post({{"oxaEditDatabase_Action", "Add Field"}, {"oxaEditDatabase_Name", "P"},
              {"oxaEditDatabase_FieldName", "Notes"}, {"oxaEditDatabase_FieldType", "longtext"}});
    }
    // The editor's forms name the fields as the database gives them back,
    // in the entries' names and in the sort and negation choices.
    OXAModuleTestPage Post(const Fields& fields_i, const std::string& tag_i = "<oxaEditDatabase>")
    {
        // Starts from an empty request, so fields of an earlier post are not sent again with this
        // one.
        myHost.ResetRequest();
        for (const auto& field : fields_i) {
            // rfind with position 0 tests the start of the name alone. A name without the editor's
            // prefix is a record field's entry, so on PostgreSQL "Name" is posted as "name", while
            // "oxaEditDatabase_Name" stays as it is.
            const bool entry = field.first.rfind("oxaEditDatabase_", 0) != 0;
            // For sort and negation controls the value is the field name, so the value is folded
            // instead. The marker for no sort field is lower case already and passes unchanged.
            const bool choice = field.first.rfind("oxaEditDatabase_OrderField", 0) == 0 ||
                                field.first == "oxaEditDatabase_Desc" || field.first == "oxaEditDatabase_Not";
            myHost.Request().AddPostField(entry ? Folded(field.first) : field.first,
                                          choice ? Folded(field.second) : field.second);
        }
        return myHost.RunPage("[" + tag_i + "]");
    }
    // Takes the fields by value because it appends the database name to them; the caller's list
    // stays as it was.
    OXAModuleTestPage OnP(Fields fields_i, const std::string& tag_i = "<oxaEditDatabase>")
    {
        fields_i.push_back({"oxaEditDatabase_Name", "P"});
        return Post(fields_i, tag_i);
    }
    // Posts Member as exactly "true", so records made here hold 1 in that column. The ASSERT
    // leaves this helper but not the test that called it, so a failed add is reported and the test
    // goes on.
    void Add(const std::string& name_i, const std::string& age_i, const std::string& town_i = "Here")
    {
        const OXAModuleTestPage page = OnP({{"oxaEditDatabase_Action", "Submit Record"}, {"Name", name_i},
                                            {"Age", age_i}, {"Member", "true"}, {"Town", town_i}});
        ASSERT_TRUE(Has(page.body, "Record successfully added.")) << page.body;
    }
    // Sorted by the record ID, rows come back in the order they were added, with the columns of a
    // row joined by a bar: "Ann|31|1|Here".
    std::vector<std::string> Rows(const std::string& sql_i = "SELECT Name, Age, Member, Town FROM P ORDER BY OXAIDFIELD")
    {
        return Query(sql_i);
    }
    // The record IDs the results page offers, in order.
    static std::vector<std::string> ResultIDs(const std::string& body_i)
    {
        std::vector<std::string> ids;
        const std::string marker = "name=\"oxaEditDatabase_RecordID\" value=\"";
        // For each marker the ID is the text from its end up to the next quote. The record form
        // carries the same input in a hidden field, so on that page this would return the ID of
        // the record shown.
        for (std::size_t at = body_i.find(marker); at != std::string::npos; at = body_i.find(marker, at + 1)) {
            const std::size_t start = at + marker.size();
            ids.push_back(body_i.substr(start, body_i.find('"', start) - start));
        }
        return ids;
    }
    // The name is put into the SQL as it stands, so it must not hold a quote. Of several records
    // with the name the first row returned counts, and an unknown name gives an empty string, so
    // look an ID up before its record is deleted.
    std::string IDOf(const std::string& name_i)
    {
        const auto rows = Query("SELECT OXAIDFIELD FROM P WHERE Name = '" + name_i + "'");
        return rows.empty() ? "" : rows.front();
    }
};

// Follows the blank form from an empty database to three records: the form's entries first, then
// the stored rows, then the ID the database hands out.
TEST_P(OXADatabaseEditRecordsTest, TheBlankFormAddsRecordsAgainAndAgain)
{
    OXAModuleTestPage page = OnP({{"oxaEditDatabase_Action", "New"}});
    EXPECT_TRUE(Has(page.body, "Enter the new record information")) << page.body;
    EXPECT_FALSE(Has(page.body, "Record successfully added."));
    // A text field gets a box of two rows, a long text field one of three.
    EXPECT_TRUE(Has(page.body, "<textarea rows=\"2\" cols=\"30\" name=\"" + Folded("Name") + "\" wrap=\"soft\"></textarea>"));
    EXPECT_TRUE(Has(page.body, "<textarea rows=\"3\" cols=\"30\" name=\"" + Folded("Notes") + "\" wrap=\"soft\"></textarea>"));
    EXPECT_TRUE(Has(page.body, "<input type=\"radio\" name=\"" + Folded("Member") + "\" value=\"true\">True"));
    EXPECT_FALSE(Has(page.body, "name=\"OXAIDFIELD\"")) << "the key has no entry";
    EXPECT_FALSE(Has(page.body, "value=\"Search\"")) << "no records yet";

    Add("Ann", "31");
    // A boolean is true only for exactly "true"; fields not posted keep their initial values.
    page = OnP({{"oxaEditDatabase_Action", "Submit Record"}, {"Name", "Bob"}, {"Member", "True"}});
    // Either count is accepted. The line break in front ties the number to its start, so "12
    // Records Available" could not pass for "2 Records Available".
    EXPECT_TRUE(Has(page.body, "\r\n1 Record Available") || Has(page.body, "\r\n2 Records Available"));
    // Bob was posted without Age and Town, so they hold 0 and the empty text, and his "True" with
    // a capital letter is stored as 0.
    EXPECT_EQ((std::vector<std::string>{"Ann|31|1|Here", "Bob|0|0|"}), Rows());
    EXPECT_TRUE(Has(page.body, "value=\"Search\""));

    // The database gives the unique ID itself, whatever the post says.
    OnP({{"oxaEditDatabase_Action", "Submit Record"}, {"Name", "Cy"}, {"OXAIDFIELD", "500"}});
    // Ann and Bob took the IDs 1 and 2, so Cy gets 3 and not the posted 500.
    EXPECT_EQ(std::vector<std::string>{"3"}, Query("SELECT OXAIDFIELD FROM P WHERE Name = 'Cy'"));
}

TEST_P(OXADatabaseEditRecordsTest, SearchConditionsNegationsAndOrder)
{
    // No two records share an Age, so a list of ages shows both which records were found and in
    // what order.
    Add("x", "1", "y");
    Add("x", "2", "z");
    Add("x", "3", "z");
    Add("w", "4", "z");
    // In the second case x and not y leaves ages 2 and 3, shown as 3, 2 because Age is descending.
    // In the fourth, Town sorts upwards and only Age downwards: the y record (1) comes first, then
    // the z records as 4, 3, 2. The last case's quote stays part of the value compared with Name,
    // and no record has that name.
    const struct
    {
        Fields fields;
        std::vector<std::string> names; // the Age of each result, in order
    } cases[] = {
        {{{"Name", "x"}}, {"1", "2", "3"}},
        // Name = 'x' AND  NOT Town = 'y' ORDER BY Age DESC
        {{{"Name", "x"}, {"Town", "y"}, {"oxaEditDatabase_Not", "Town"}, {"oxaEditDatabase_OrderField1", "Age"},
          {"oxaEditDatabase_Desc", "Age"}}, {"3", "2"}},
        {{{"oxaEditDatabase_OrderField1", "nooxasearchfieldselected"}, {"Town", "z"}}, {"2", "3", "4"}},
        // Sort fields 2 and 3 follow the first.
        {{{"oxaEditDatabase_OrderField1", "Town"}, {"oxaEditDatabase_OrderField2", "Age"},
          {"oxaEditDatabase_Desc", "Age"}}, {"1", "4", "3", "2"}},
        // A value crafted to add a condition finds nothing.
        {{{"Name", "x' OR Name = 'w"}}, {}},
    };
    for (const auto& c : cases) {
        // The table is const, so the action is added to a copy.
        Fields fields = c.fields;
        fields.push_back({"oxaEditDatabase_Action", "Search Now"});
        const OXAModuleTestPage page = OnP(fields);
        std::vector<std::string> ages;
        for (const std::string& id : ResultIDs(page.body)) {
            // The page is read for IDs and the ages are fetched separately, so the check does not
            // depend on how a result row is laid out. An ID without a record becomes "?", which
            // makes the comparison fail visibly.
            const auto rows = Query("SELECT Age FROM P WHERE OXAIDFIELD = " + id);
            ages.push_back(rows.empty() ? "?" : rows.front());
        }
        EXPECT_EQ(c.names, ages) << page.body;
        EXPECT_TRUE(Has(page.body, c.names.empty() ? "<p><strong>No records found.</strong>"
                                                   : "Select the record you wish to view:"))
            << page.body;
    }
    EXPECT_EQ(4u, Rows().size()) << "a search changes nothing";

    // With advancedSearch on, a search string wins over every other criterion.
    OXAModuleTestPage page = OnP({{"oxaEditDatabase_Action", "Search Now"}, {"Name", "w"},
                                  {"oxaEditDatabase_SearchString", "Age = '2'"}},
                                 "<oxaEditDatabase advancedSearch=\"ON\">");
    // Name w alone would find the record with Age 4. Getting the ID of the one with Age 2 shows
    // that the search string was used instead.
    EXPECT_EQ(Query("SELECT OXAIDFIELD FROM P WHERE Age = 2"), ResultIDs(page.body));
    // The results page carries the search string in a hidden field, so that a move to another page
    // can repeat the same search.
    EXPECT_TRUE(Has(page.body, "<input type=\"hidden\" name=\"oxaEditDatabase_SearchString\" value=\"Age = '2'\">"))
        << page.body;
}

TEST_P(OXADatabaseEditRecordsTest, ResultsArePagedAndCarryTheirCriteria)
{
    // Twenty-three records make two full pages of ten and a short one of three.
    for (int index = 1; index <= 23; ++index)
        Add("n" + std::to_string(index), std::to_string(index));
    const struct
    {
        // Per case: the posted fields, the text about the range shown, whether Prev and Next are
        // offered, and the number of result rows. Next posted with page 2 reaches 21 to 23, the
        // last page, so it has three rows and no Next. Prev posted with page 1 gives the first ten
        // and no Prev. With 250 per page everything fits on one page and neither button appears.
        Fields fields;
        const char* showing;
        bool prev;
        bool next;
        std::size_t rows;
    } cases[] = {
        {{{"oxaEditDatabase_Action", "Search Now"}, {"oxaEditDatabase_ResultsPerPage", "10"}},
         "Showing 1 - 10 of 23 results matching your search.", false, true, 10},
        {{{"oxaEditDatabase_Action", "Next"}, {"oxaEditDatabase_ResultsPerPage", "10"},
          {"oxaEditDatabase_ResultsPage", "2"}},
         "Showing 21 - 23 of 23 results matching your search.", true, false, 3},
        {{{"oxaEditDatabase_Action", "Prev"}, {"oxaEditDatabase_ResultsPerPage", "10"},
          {"oxaEditDatabase_ResultsPage", "1"}},
         "Showing 1 - 10 of 23", false, true, 10},
        {{{"oxaEditDatabase_Action", "Search Now"}, {"oxaEditDatabase_ResultsPerPage", "250"}},
         "Showing 1 - 23 of 23", false, false, 23},
        {{{"oxaEditDatabase_Action", "Search Now"}, {"oxaEditDatabase_ResultsPerPage", "abc"}},
         "Showing 1 - 0 of 23", false, true, 0},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = OnP(c.fields);
        EXPECT_TRUE(Has(page.body, c.showing)) << c.showing << "\n" << page.body;
        EXPECT_EQ(c.prev, Has(page.body, "value=\"Prev\"")) << c.showing;
        EXPECT_EQ(c.next, Has(page.body, "value=\"Next\"")) << c.showing;
        // View needs a record to choose, so it is expected exactly when the page has rows.
        EXPECT_EQ(c.rows > 0, Has(page.body, "value=\"View\"")) << c.showing;
        EXPECT_EQ(c.rows, ResultIDs(page.body).size()) << c.showing;
    }
    const OXAModuleTestPage page = OnP({{"oxaEditDatabase_Action", "Search Now"}, {"oxaEditDatabase_ResultsPerPage", "250"},
                                        {"Town", "Here"}, {"oxaEditDatabase_Not", "Name"}});
    // The posted 250 comes back as 100, the limit on results per page.
    EXPECT_TRUE(Has(page.body, "<input type=\"hidden\" name=\"oxaEditDatabase_ResultsPerPage\" value=\"100\">"));
    // The search criteria travel in hidden fields under the names the search form uses; the
    // negation is kept even though no value was posted for Name.
    EXPECT_TRUE(Has(page.body, "<input type=\"hidden\" name=\"" + Folded("Town") + "\" value=\"Here\">"));
    EXPECT_TRUE(Has(page.body, "<input type=\"hidden\" name=\"oxaEditDatabase_Not\" value=\"" + Folded("Name") + "\">"));
}

TEST_P(OXADatabaseEditRecordsTest, SavingKeepsTextByteForByte)
{
    Add("Ann", "31");
    const std::string id = IDOf("Ann");
    // Holds what careless encoding would damage: an entity that is already written out, both kinds
    // of quotes, and a closing textarea tag that would end the form's entry early.
    const std::string text = "a &amp; b \"q\" 'r' </textarea><b>";
    OXAModuleTestPage page = OnP({{"oxaEditDatabase_Action", "Save"}, {"oxaEditDatabase_RecordID", id},
                                  {"Name", "Ann"}, {"Age", "32"}, {"Town", text}});
    EXPECT_EQ((std::vector<std::string>{"Ann|32|0|" + text}), Rows()) << "Member not posted: false";
    // The stored text is encoded once for display, so its own "&amp;" shows as "&amp;amp;" and a
    // browser posts back the stored bytes. The single quotes stay as they are.
    EXPECT_TRUE(Has(page.body, "wrap=\"soft\">a &amp;amp; b &quot;q&quot; 'r' &lt;/textarea&gt;&lt;b&gt;</textarea>"))
        << page.body;
    EXPECT_TRUE(Has(page.body, "<input type=\"hidden\" name=\"oxaEditDatabase_RecordID\" value=\"" + id + "\">"));
    EXPECT_TRUE(Has(page.body, "value=\"false\" checked>False"));
    // Saving the shown values again changes nothing.
    page = OnP({{"oxaEditDatabase_Action", "Save >>"}, {"oxaEditDatabase_RecordID", id}, {"Name", "Ann"},
                {"Age", "32"}, {"Town", text}});
    // A second save of the same values must give the same row; if encoding reached the database,
    // the text would grow with each save.
    EXPECT_EQ((std::vector<std::string>{"Ann|32|0|" + text}), Rows());
}

TEST_P(OXADatabaseEditRecordsTest, MovingDuplicatingAndDeleting)
{
    // Added in this order, A, B and C have rising IDs, and that is the order the moves below
    // follow.
    Add("A", "1");
    Add("B", "2");
    Add("C", "3");
    const struct
    {
        // Each row gives the button, the record posted with it and the record expected. At either
        // end a move stays put: forward from C shows C, back from A shows A. The arrow buttons are
        // accepted both as plain characters and in their encoded form.
        const char* action;
        const char* from;
        const char* shown;
    } moves[] = {
        {"First", "B", "A"}, {"Last", "A", "C"},     {">>", "A", "B"},   {"&gt;&gt;", "B", "C"},
        {">>", "C", "C"},    {"<<", "A", "A"},       {"&lt;&lt;", "C", "B"}, {"View", "B", "B"},
    };
    for (const auto& c : moves) {
        const OXAModuleTestPage page =
            OnP({{"oxaEditDatabase_Action", c.action}, {"oxaEditDatabase_RecordID", IDOf(c.from)}});
        // The hidden record ID in the form tells which record is shown.
        EXPECT_TRUE(Has(page.body, "<input type=\"hidden\" name=\"oxaEditDatabase_RecordID\" value=\"" +
                                       IDOf(c.shown) + "\">"))
            << c.action << " from " << c.from << "\n" << page.body;
    }
    // "View" with no record chosen: the search form.
    EXPECT_TRUE(Has(OnP({{"oxaEditDatabase_Action", "View"}}).body, "Record Search (" + Folded("P") + "):"));

    // Duplicate copies the posted values and shows the copied record.
    OXAModuleTestPage page = OnP({{"oxaEditDatabase_Action", "Duplicate"}, {"oxaEditDatabase_RecordID", IDOf("B")},
                                  {"Name", "B2"}, {"Age", "5"}});
    EXPECT_TRUE(Has(page.body, "value=\"" + IDOf("B") + "\">")) << page.body;
    // The copy B2 is the fourth record, while the page still shows B.
    EXPECT_EQ(4u, Rows().size());

    // Delete asks; "No" keeps; "Yes" deletes and shows the next record.
    page = OnP({{"oxaEditDatabase_Action", "Delete"}, {"oxaEditDatabase_RecordID", IDOf("B")}});
    // Asking for a deletion shows a question and deletes nothing yet; without a record ID there is
    // nothing to ask about, and the error page appears.
    EXPECT_TRUE(Has(page.body, "Are you sure you want to delete this record?")) << page.body;
    EXPECT_ERROR_PAGE(OnP({{"oxaEditDatabase_Action", "Delete"}}), "A record ID was not provided.",
                      "Please select a record for deletion.");
    // Kept in a variable because IDOf finds nothing once B is gone.
    const std::string b = IDOf("B");
    OnP({{"oxaEditDatabase_Action", "DeleteRecord"}, {"oxaEditDatabase_RecordID", b},
         {"oxaEditDatabase_Confirmation", "No"}});
    EXPECT_EQ(4u, Rows().size());
    page = OnP({{"oxaEditDatabase_Action", "DeleteRecord"}, {"oxaEditDatabase_RecordID", b},
                {"oxaEditDatabase_Confirmation", "Yes"}});
    EXPECT_EQ(3u, Rows().size());
    // With B deleted, C has the next higher ID and is shown.
    EXPECT_TRUE(Has(page.body, "value=\"" + IDOf("C") + "\">")) << page.body;
    // The last one: the record before it.
    const std::string last = Query("SELECT MAX(OXAIDFIELD) FROM P").front();
    // The highest ID belongs to the copy B2. No record follows it, so the page falls back to C,
    // which leaves A and C for the steps below.
    page = OnP({{"oxaEditDatabase_Action", "DeleteRecord"}, {"oxaEditDatabase_RecordID", last},
                {"oxaEditDatabase_Confirmation", "Yes"}});
    EXPECT_TRUE(Has(page.body, "value=\"" + IDOf("C") + "\">")) << page.body;

    // Delete All asks, and needs "Yes".
    page = OnP({{"oxaEditDatabase_Action", "Delete All"}});
    EXPECT_TRUE(Has(page.body, "Are you sure you want to delete all records?"));
    OnP({{"oxaEditDatabase_Action", "DeleteAllRecords"}, {"oxaEditDatabase_Confirmation", "yes"}});
    // The lower-case "yes" is not the confirmation, so A and C are still there.
    EXPECT_EQ(2u, Rows().size());
    page = OnP({{"oxaEditDatabase_Action", "DeleteAllRecords"}, {"oxaEditDatabase_Confirmation", "Yes"}});
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Has(page.body, "There are no records in the &quot;" + Folded("P") + "&quot; database."));
}

TEST_P(OXADatabaseEditRecordsTest, ExportOrdersColumnsAndImportFillsANewDatabase)
{
    // Towns and names differ between the two records, so their places in the exported file show
    // both row order and column order.
    Add("Ann", "31", "Oslo");
    Add("Bob", "42", "Rome");
    // Positions: Town 1, Name 2, Age left out, Member and Notes unnumbered.
    OXAModuleTestPage page = OnP({{"oxaEditDatabase_Action", "Export Now"}, {"oxaEditDatabase_ExportFilename", "out.txt"},
                                  {"TownPos", "1"}, {"NamePos", " 2 "}, {"AgePos", "x"},
                                  {"oxaEditDatabase_OrderField1", "Name"}, {"oxaEditDatabase_Desc", "Name"}});
    // A finished export returns to the search form; the refusals further down are recognized by
    // its absence.
    EXPECT_TRUE(Has(page.body, "Record Search (" + Folded("P") + "):")) << page.body;
    std::ifstream file(myHost.WebRoot() + "/out.txt");
    std::stringstream text;
    text << file.rdbuf();
    const std::string exported = text.str();
    ASSERT_FALSE(exported.empty());
    EXPECT_TRUE(Has(exported, Folded("Town"))) << exported;
    // Sorted by Name descending, Bob's row with Rome comes before Ann's with Oslo.
    EXPECT_LT(exported.find("Rome"), exported.find("Oslo")) << exported;
    // Within Bob's row, Town at position 1 comes before Name at position 2; the blanks around the
    // posted 2 do no harm.
    EXPECT_LT(exported.find("Rome"), exported.find("Bob")) << exported;
    // The position "x" is no number, so Age is left out and Bob's 42 must not appear.
    EXPECT_FALSE(Has(exported, "42")) << exported;

    // Failures.
    const struct
    {
        Fields fields;
        const char* message;
    } failures[] = {
        {{{"oxaEditDatabase_Action", "Export Now"}}, "unable to find the filename to be used when exporting records."},
        {{{"oxaEditDatabase_Action", "Export Now"}, {"oxaEditDatabase_ExportFilename", "  "}},
         "unable to export records due to an empty export filename."},
        {{{"oxaEditDatabase_Action", "Export Now"}, {"oxaEditDatabase_ExportFilename", "."}},
         "a folder by that name already exists."},
        {{{"oxaEditDatabase_Action", "Import Now"}}, "unable to find the filename to be used when importing records."},
        {{{"oxaEditDatabase_Action", "Import Now"}, {"oxaEditDatabase_ImportFilename", "\t"}},
         "unable to import records due to an empty import filename."},
    };
    // A missing name and a blank one give different messages for both export and import, and "."
    // is refused because it names an existing folder.
    for (const auto& c : failures)
        EXPECT_TRUE(Has(OnP(c.fields).body, c.message)) << c.message;
    // Outside the region: refused, nothing written.
    for (const char* path : {"../escape.txt", "/../../escape.txt"}) {
        // Export and import are both tried with a path that climbs out of the region, since one
        // writes a file and the other reads one.
        page = OnP({{"oxaEditDatabase_Action", "Export Now"}, {"oxaEditDatabase_ExportFilename", path}});
        EXPECT_FALSE(Has(page.body, "Record Search")) << path;
        page = OnP({{"oxaEditDatabase_Action", "Import Now"}, {"oxaEditDatabase_ImportFilename", path}});
        EXPECT_FALSE(Has(page.body, "Record Search")) << path;
    }
    EXPECT_FALSE(std::ifstream(myHost.Folder() + "/escape.txt").good());
    // Never a hidden file or one the server would run: an exported record
    // would run as a page, and a page's source would be read in.
    for (const char* path : {"pwn.oxa", "/w/pwn.PhP", ".htaccess", "w/.d/x.txt", "x.oxamodule.txt"}) {
        // The names cover a page ending, one in mixed letter case, a file and a folder starting
        // with a dot, and a module ending followed by ".txt".
        page = OnP({{"oxaEditDatabase_Action", "Export Now"}, {"oxaEditDatabase_ExportFilename", path}});
        EXPECT_TRUE(Has(page.body, "The file name is refused")) << path << page.body;
        EXPECT_FALSE(std::ifstream(myHost.WebRoot() + "/" + path).good()) << path;
    }
    // Import is held to the same rule. Q must still be without fields after this refusal, because
    // the import below expects to create them.
    page = Post({{"oxaEditDatabase_Action", "Import Now"}, {"oxaEditDatabase_Name", "Q"},
                 {"oxaEditDatabase_ImportFilename", "page.oxa"}});
    EXPECT_TRUE(Has(page.body, "The file name is refused")) << page.body;

    // Import into a database without fields: it gets the file's fields.
    page = Post({{"oxaEditDatabase_Action", "Import Now"}, {"oxaEditDatabase_Name", "Q"},
                 {"oxaEditDatabase_ImportFilename", "out.txt"}});
    EXPECT_TRUE(Has(page.body, "Record Search (" + Folded("Q") + "):")) << page.body;
    // The import reads out.txt as written by the first export, so that one has to succeed. The new
    // records get their IDs in file order, so Rome and Bob come first, as exported.
    EXPECT_EQ((std::vector<std::string>{"Rome|Bob", "Oslo|Ann"}), Query("SELECT Town, Name FROM Q ORDER BY OXAIDFIELD"));
}

TEST_P(OXADatabaseEditRecordsTest, FormsOfferTheirButtonsByFieldAndRecordCounts)
{
    // One record: no arrows; mirrored buttons above and below the fields.
    Add("Ann", "31");
    OXAModuleTestPage page = OnP({{"oxaEditDatabase_Action", "First"}}, "<oxaEditDatabase mirrorButtons=\"YES\">");
    // The quote before the arrows keeps this from matching the "Save >>" button, which is present
    // even with one record.
    EXPECT_FALSE(Has(page.body, "value=\"&gt;&gt;\"")) << page.body;
    EXPECT_TRUE(Has(page.body, "value=\"Duplicate\""));
    const std::size_t save = page.body.find("value=\"Save &gt;&gt;\"");
    ASSERT_NE(std::string::npos, save);
    EXPECT_NE(std::string::npos, page.body.find("value=\"Save &gt;&gt;\"", save + 1)) << "written twice";
    // With mirrored buttons the first Save stands above the instructions and the second one below
    // the fields.
    EXPECT_LT(save, page.body.find("Make any changes"));
    // A second record gives the arrows somewhere to go; this page is also requested without
    // mirrorButtons.
    Add("Bob", "32");
    page = OnP({{"oxaEditDatabase_Action", "First"}});
    EXPECT_TRUE(Has(page.body, "value=\"&lt;&lt;\""));
    EXPECT_TRUE(Has(page.body, "value=\"&gt;&gt;\""));
    const std::size_t once = page.body.find("value=\"Save &gt;&gt;\"");
    // Without mirroring, the single Save stands after the instructions.
    EXPECT_GT(once, page.body.find("Make any changes"));
    EXPECT_EQ(std::string::npos, page.body.find("value=\"Save &gt;&gt;\"", once + 1)) << "not mirrored";

    // The search form: indexed fields only, long text without order controls,
    // booleans with "Ignore" preselected.
    page = OnP({{"oxaEditDatabase_Action", "Search"}});
    EXPECT_TRUE(Has(page.body, "name=\"oxaEditDatabase_OrderField1\" value=\"" + Folded("Name") + "\""));
    // SetUp added Notes without the index option, so the search form must leave it out.
    EXPECT_FALSE(Has(page.body, "name=\"" + Folded("Notes") + "\"")) << "not indexed";
    EXPECT_TRUE(Has(page.body, "<input type=\"radio\" name=\"" + Folded("Member") + "\" value=\"\" checked>Ignore"));
    EXPECT_TRUE(Has(page.body, "value=\"nooxasearchfieldselected\" checked></td><td colspan=\"5\">&nbsp;</td>"));
    page = OnP({{"oxaEditDatabase_Action", "Search"}}, "<oxaEditDatabase advancedSearch=\"on\">");
    EXPECT_TRUE(Has(page.body, "<input type=\"text\" size=\"50\" name=\"oxaEditDatabase_SearchString\">"));

    // The export page offers positions for every field; the import page
    // always offers "Import Now".
    page = OnP({{"oxaEditDatabase_Action", "Export"}});
    // Export is not tied to an index, so Notes gets a position entry here, with its two sort cells
    // left blank.
    EXPECT_TRUE(Has(page.body, "name=\"" + Folded("Notes") + "Pos\""));
    EXPECT_TRUE(Has(page.body, "<td align=\"center\">&nbsp;</td><td align=\"center\">&nbsp;</td><td align=\"center\">"
                               "<input type=\"text\" size=\"3\" maxlength=\"3\" name=\"" + Folded("Notes") + "Pos\">"));
    EXPECT_TRUE(Has(page.body, "value=\"Export Now\""));
    page = Post({{"oxaEditDatabase_Action", "Import"}, {"oxaEditDatabase_Name", "Empty"}});
    EXPECT_TRUE(Has(page.body, "value=\"Import Now\"")) << page.body;
    // The database Empty has no fields, so there is no record form to offer.
    EXPECT_FALSE(Has(page.body, "value=\"New\""));

    // A unique field: no "Duplicate".
    Post({{"oxaEditDatabase_Action", "Fields"}, {"oxaEditDatabase_Name", "U"}});
    Post({{"oxaEditDatabase_Action", "Add Field"}, {"oxaEditDatabase_Name", "U"}, {"oxaEditDatabase_FieldName", "Code"},
          {"oxaEditDatabase_FieldType", "text"}, {"oxaEditDatabase_FieldUnique", "unique"},
          {"oxaEditDatabase_FieldIndexed", "indexed"}});
    Post({{"oxaEditDatabase_Action", "Submit Record"}, {"oxaEditDatabase_Name", "U"}, {"Code", "a"}});
    page = Post({{"oxaEditDatabase_Action", "First"}, {"oxaEditDatabase_Name", "U"}});
    // The closing quote makes this the plain "Save" button and not "Save >>". A duplicate would
    // repeat the value of the unique field Code, so that button is missing.
    EXPECT_TRUE(Has(page.body, "value=\"Save\"")) << page.body;
    EXPECT_FALSE(Has(page.body, "value=\"Duplicate\""));

    // A unique-ID field the database lacks: the display stops with 'MNtF'.
    page = OnP({{"oxaEditDatabase_Action", "First"}}, "<oxaEditDatabase uniqueIDFieldName=\" Missing \">");
    EXPECT_ERROR_PAGE(page, "No unique ID field could be found in the &quot;" + Folded("P") + "&quot; database.",
                      "Make sure the database has a unique ID field.");
}

TEST_P(OXADatabaseEditRecordsTest, SearchFailuresNameTheirCause)
{
    // One record is enough; the row count at the end shows that the failing searches left it
    // alone.
    Add("Ann", "31");
    const struct
    {
        Fields fields;
        std::string message;
        const char* advice;
    } cases[] = {
        // A quote in a number's value is doubled; the engine refuses the non-number.
        {{{"Age", "1' OR '1'='1"}},
         "The database system was unable to search the &quot;" + Folded("P") + "&quot; database because the following search "
         "information was improperly formatted:<p>",
         "Check the format of the search information."},
        {{{"oxaEditDatabase_SearchString", "Name = Ann"}},
         "The database system was unable to search the &quot;" + Folded("P") + "&quot; database because the following search "
         "information was improperly formatted:<p>",
         "Check the format of the search information."},
        {{{"oxaEditDatabase_SearchString", "Nobody = 'x'"}},
         "The database system was unable to search the &quot;" + Folded("P") + "&quot; database because the &quot;",
         "Make sure the field exists in the database."},
    };
    for (const auto& c : cases) {
        // The first case stays one quoted value after the doubling, so it fails as a number
        // instead of matching all records. In the second, Ann stands without quotes and is not a
        // valid value. The third is well formed but names an unknown field, so it gets its own
        // message and advice.
        Fields fields = c.fields;
        fields.push_back({"oxaEditDatabase_Action", "Search Now"});
        // advancedSearch has to be on for the cases that post a search string.
        const OXAModuleTestPage page = OnP(fields, "<oxaEditDatabase advancedSearch=\"on\">");
        EXPECT_ERROR_PAGE(page, c.message, c.advice);
        // The start of the message is common to all three cases, and such a failure goes to the
        // server's log as well as to the page.
        EXPECT_TRUE(Has(myHost.MainLog(), "The database system was unable to search the &quot;" + Folded("P") + "&quot; database"));
    }
    EXPECT_EQ(1u, Rows().size());
}

// GoogleTest runs TEST_P cases only once they are instantiated; this does so for each database the
// fixture supports.
OXA_ON_EACH_DATABASE(OXADatabaseEditRecordsTest);

} // namespace
