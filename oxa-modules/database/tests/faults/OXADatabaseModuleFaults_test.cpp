// <oxaModifyDatabase> when a database service fails where a real SQLite file
// does not fail on demand: the module built with a fault-injecting entry
// (DatabaseFaultEntry.cpp) makes chosen services answer a chosen code and
// traces every database call. Whatever fails, every database opened is
// closed and the database services end, on every path.
#include "../DatabaseModuleTestSupport.h"
#include "OXATestDatabaseTrace.h"

#include <sstream>

namespace {

// Runs module pages against a database T with one text field and one record, Ann, and judges them
// by the page, the result variables, the main log and the trace of database calls. SetUp starts
// the trace and builds T through the module itself. A test then runs a tag, with or without a
// fault string, and reads that tag's line with LastTrace. TearDown goes over all the lines, so a
// new test gets the check that opens and closes balance without asking for it.
class OXADatabaseModuleFaultsTest : public DatabaseModuleBackendTest, protected OXATestDatabaseTrace
{
protected:
    void SetUp() override
    {
        // Tracing starts before the first tag, so the tags that build T are checked in TearDown as
        // well.
        StartTrace(myHost.Folder() + "/trace");
        DatabaseModuleBackendTest::SetUp();
        Output({{"mode", "createDatabase"}, {"databaseName", "T"}});
        Output({{"mode", "addField"}, {"databaseName", "T"}, {"fieldName", "Name"}, {"fieldType", "Text"}});
        Output({{"mode", "addRecord"}, {"databaseName", "T"}, {"fieldName", "Name"}, {"fieldValue", "Ann"}});
    }
    void TearDown() override
    {
        // Every tag call of the test: the services started first and ended
        // last, each database opened closed once.
        for (const std::string& line : TraceLines()) {
            // Only the place of the start is checked, not its status: a test may make MIni itself
            // fail, and the line must still end with MTrm=0.
            EXPECT_EQ(0u, line.find("MIni=")) << line;
            // Needed beside the next check: for a line of six characters, size() - 7 wraps round
            // to npos and would equal a search that found nothing.
            EXPECT_NE(std::string::npos, line.rfind(" MTrm=0")) << line;
            // The searched text is seven characters long, so this holds only when it closes the
            // line and no call follows the end of the services.
            EXPECT_EQ(line.size() - 7, line.rfind(" MTrm=0")) << line;
            // An open that failed is not counted and so must not be closed. After a reopen the
            // line has two opens and needs two closes.
            EXPECT_EQ(Opened(line), Count(line, "MDCl=")) << line;
        }
        EndTrace();
    }

    // The page of a tag with the services' faults in place.
    OXAModuleTestPage RunFaulty(const std::string& faults_i, const TagAttributes& tag_i)
    {
        // The brackets frame the tag's own output: a tag that shows nothing gives exactly "[]".
        return RunPageWithFaults(myHost, faults_i, "[" + ModifyTag(tag_i) + "]");
    }
    // The opens of a trace line that succeeded, whatever their arguments.
    static std::size_t Opened(const std::string& line_i)
    {
        // Calls are separated by blanks and carry their arguments before the status, so an open is
        // known by its first four and last two characters: MDOp:2:OXAIDFIELD=0 and MDOp:3:=0
        // count, while an open answered with MDbL does not.
        std::istringstream calls(line_i);
        std::size_t count = 0;
        for (std::string call; calls >> call;) {
            if (call.compare(0, 4, "MDOp") == 0 && call.size() >= 2 && call.compare(call.size() - 2, 2, "=0") == 0)
                ++count;
        }
        return count;
    }
    // The log keeps the lines of earlier tags, so callers take the count before and after a page
    // and compare the two.
    std::size_t LoggedLines(const std::string& text_i) { return Count(myHost.MainLog(), text_i); }
    std::vector<std::string> Tables()
    {
        // The catalogue query differs by database system. Both forms sort by name, so the result
        // can be compared with a fixed list.
        return Query(Expected("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name",
                              "SELECT table_name FROM information_schema.tables WHERE table_schema='public' "
                              "ORDER BY table_name"));
    }
};

const char kAdvice[] = "Contact the system administrator and report this problem.";

// With a page variable that does not exist, an added record is made without setting the field,
// while an update sets the field to empty.
TEST_P(OXADatabaseModuleFaultsTest, AMissingPageVariableSetsAFieldOnlyInAnUpdate)
{
    // Shared by both tags, which differ only in the mode put in front.
    const TagAttributes value = {{"databaseName", "T"}, {"fieldName", "Name"}, {"pageVariableName", "missing"}};
    TagAttributes add = {{"mode", "addRecord"}};
    add.insert(add.end(), value.begin(), value.end());
    Output(add);
    // No set call at all, yet the record is created: the update below finds two.
    EXPECT_EQ(std::string::npos, LastTrace().find("MFSV"));
    TagAttributes update = {{"mode", "updateRecord"}};
    update.insert(update.end(), value.begin(), value.end());
    Output(update);
    // The tag names no key, so both records are updated: Ann from SetUp and the one just added.
    EXPECT_EQ(2u, Count(LastTrace(), "MFSV=0")) << "one per record";
    // Ann's name is gone too, which shows that the update wrote the empty value and did not skip
    // it.
    EXPECT_EQ((std::vector<std::string>{"", ""}), Query("SELECT Name FROM T"));
}

// Each row makes one service fail during one mode, then checks the error page, the status text,
// the growth of the log and the result count. The rows share T, so a failed mode must leave its
// record as it was for the rows after it.
TEST_P(OXADatabaseModuleFaultsTest, EachFailingServiceShowsItsTextsAndLogsWhereItShould)
{
    const struct
    {
        const char* name;
        // A service and the code it answers. "#2" limits the fault to the second call, so with
        // MDOp#2 the first open works and the reopen fails; without a number each call of the
        // service fails.
        const char* faults;
        // May leave out databaseName, and T is then filled in. A row that names its own database
        // must put that attribute first, since only the front is looked at.
        TagAttributes tag;
        // As it stands on the page, with the quotes already escaped.
        const char* message;
        const char* advice;
        // Whether the failure adds one line to the main log; if false, the log must not gain this
        // message.
        bool logged;
        const char* statusText;
    } cases[] = {
        {"the open", "MDOp=MDbL", {{"mode", "listFields"}},
         "The database system was unable to open the &quot;T&quot; database.",
         "The database may be locked for exclusive use.  Try again in a few moments.", true, "Database Locked"},
        {"the reopen before an import", "MDOp#2=MUnk", {{"databaseName", "Empty"}, {"mode", "import"},
                                                        {"fileLocation", "x.txt"}},
         "The database system was unable to open the &quot;Empty&quot; database for exclusive access.", kAdvice, true,
         "Unknown Error"},
        {"a database name", "MDNI#1=MUnk", {{"mode", "listFields"}},
         "The database system was unable to return the list of databases.", kAdvice, false, "Unknown Error"},
        {"a field", "MFII=MODr", {{"mode", "listFields"}},
         "The database system was unable to return the list of fields for the &quot;T&quot; database.", kAdvice,
         false, "Not Supported By ODBC Driver"},
        {"a new record", "MRCr=MUnk", {{"mode", "addRecord"}, {"fieldName", "Name"}, {"fieldValue", "x"}},
         "The database system was unable to create a record in the &quot;T&quot; database.", kAdvice, true,
         "Unknown Error"},
        {"the move to the first record of an update", "MMFR=MODr",
         {{"mode", "updateRecord"}, {"fieldName", "Name"}, {"fieldValue", "x"}},
         "The database system was unable to move to the first record in the &quot;T&quot; database.", kAdvice, true,
         "Not Supported By ODBC Driver"},
        {"the move to the first record of a deletion", "MMFR=MODr", {{"mode", "deleteRecord"}},
         "The database system was unable to move to the first record in the &quot;T&quot; database.", kAdvice, true,
         "Not Supported By ODBC Driver"},
        {"the export", "MExp=MOpF", {{"mode", "export"}, {"fileLocation", "x.txt"}},
         "The database system was unable to export records from the &quot;T&quot; database.", kAdvice, true,
         "Operation Failed"},
        {"the import", "MImp=MIFt", {{"mode", "import"}, {"fileLocation", "x.txt"}},
         "The database system was unable to import to the &quot;T&quot; database.", kAdvice, true,
         "Invalid Format"},
    };
    // A database without fields, which an import opens again.
    Output({{"mode", "createDatabase"}, {"databaseName", "Empty"}});
    for (const auto& c : cases) {
        TagAttributes tag = c.tag;
        // Only the row for the reopen names a database, Empty; the others get T here.
        if (tag.front().first != "databaseName")
            tag.insert(tag.begin(), {"databaseName", "T"});
        tag.push_back({"resultVariableName", "R"});
        // An open names the table as the tag does; the rest as the database
        // gives the name back.
        const std::string message =
            std::string(c.message).find("unable to open") != std::string::npos ? c.message : Named(c.message, "T");
        // The " (" ties the match to the end of the message in its log line. Counting first
        // matters because the update and deletion rows expect the same message: the second starts
        // with the first one's line already there.
        const std::size_t loggedBefore = LoggedLines(message + " (");
        const OXAModuleTestPage page = RunFaulty(c.faults, tag);
        EXPECT_ERROR_PAGE(page, message, c.advice);
        EXPECT_NE(std::string::npos, page.body.find(c.statusText)) << c.name;
        EXPECT_EQ(loggedBefore + (c.logged ? 1u : 0u), LoggedLines(message + " (")) << c.name;
        // The mode set no figure of its own: the database count stays, or
        // (the listing failed) none was set.
        const std::string count = Variable(page, "R_ResultCount");
        // The 2 stands for T and Empty, the databases present during the loop.
        EXPECT_TRUE(count == "2" || count == "(none)") << c.name << ": " << count;
    }
    // The failed add, update and deletion left T with its single record, unchanged.
    EXPECT_EQ(std::vector<std::string>{"Ann"}, Query("SELECT Name FROM T"));
}

// When the names cannot be listed, the module cannot tell whether a database exists, so it stops
// before creating one and sets no result variables.
TEST_P(OXADatabaseModuleFaultsTest, AFailedListingEndsTheTagBeforeItActsOnTheName)
{
    // A failed listing proves nothing about the name: nothing is made.
    OXAModuleTestPage page = RunFaulty("MDNI=MUnk", {{"mode", "createDatabase"}, {"databaseName", "New"},
                                                     {"resultVariableName", "R"}});
    EXPECT_ERROR_PAGE(page, "The database system was unable to return the list of databases.", kAdvice);
    EXPECT_EQ("(none)", Variable(page, "R_ResultCount"));
    EXPECT_EQ("(none)", Variable(page, "R_DatabaseName"));
    // The fault would hit each MDNI call, but only one appears: the tag gives up at the first
    // failure, goes straight to the end of the services and never reaches MDCr.
    EXPECT_EQ("MIni=0 MDCt=0 MDNI=MUnk MTrm=0", LastTrace());
    page = RunFaulty("MDNI=MUnk", {{"mode", "listDatabases"}, {"resultVariableName", "R"}});
    EXPECT_ERROR_PAGE(page, "The database system was unable to return the list of databases.", kAdvice);
    // The listing shows no name either, although T exists.
    EXPECT_EQ(std::string::npos, page.body.find("[T]"));
    EXPECT_EQ("(none)", Variable(page, "R_ResultCount"));
    EXPECT_EQ(std::vector<std::string>{Folded("T")}, Tables());
}

// Unlike the failures above, these show the service's status text without a sentence of the
// module's around it.
TEST_P(OXADatabaseModuleFaultsTest, ACreationOrDropThatFailsGivesTheServicesStatusAlone)
{
    for (const auto& c : {std::make_pair("createDatabase", "MDCr=MODr"), std::make_pair("deleteDatabase", "MDDl=MODr")}) {
        // A creation needs a name not yet in use and a drop needs one that exists, otherwise the
        // faulted service might not be reached.
        const std::string name = std::string(c.first) == "createDatabase" ? "New" : "T";
        const OXAModuleTestPage page =
            RunFaulty(c.second, {{"mode", c.first}, {"databaseName", name}, {"resultVariableName", "R"}});
        EXPECT_NE(std::string::npos, page.body.find("Not Supported By ODBC Driver")) << c.first;
        EXPECT_EQ(std::string::npos, page.body.find("The database system")) << c.first;
        EXPECT_EQ("(none)", Variable(page, "R_DatabaseName")) << c.first;
        // The listing had worked before the service failed, so the count of databases, T alone, is
        // already set.
        EXPECT_EQ("1", Variable(page, "R_ResultCount")) << c.first;
    }
    EXPECT_EQ(std::vector<std::string>{Folded("T")}, Tables());
}

// MEOF from the export counts as success: no error page, and a result count of 0 instead of the
// database count.
TEST_P(OXADatabaseModuleFaultsTest, TheEndOfTheRecordsEndsAnExportWell)
{
    const OXAModuleTestPage page =
        RunFaulty("MExp=MEOF", {{"mode", "export"}, {"databaseName", "T"}, {"fileLocation", "x.txt"},
                                {"resultVariableName", "R"}});
    EXPECT_EQ("[]", page.body);
    EXPECT_EQ("0", Variable(page, "R_ResultCount"));
}

TEST_P(OXADatabaseModuleFaultsTest, OpensEachModeAsItNeedsAndAnEmptyDatabaseAgainForAnImport)
{
    // The start common to the tags run while T is the only database: MDNI is called once for each
    // database, so a second one adds another MDNI.
    const std::string open = "MIni=0 MDCt=0 MDNI=0 ";
    Output({{"mode", "listFields"}, {"databaseName", "T"}});
    // Open mode 2 with OXAIDFIELD, the name used when the tag gives none. T has one field, hence
    // one MFII and one MOFT after the field count.
    EXPECT_EQ(open + "MDOp:2:OXAIDFIELD=0 MFCt=0 MFII=0 MOFT=0 MDCl=0 MTrm=0", LastTrace());
    // Another mode word opens and closes, nothing more; the unique-ID field
    // name trimmed.
    Output({{"mode", "frobnicate"}, {"databaseName", "T"}, {"uniqueIDFieldName", " Key\t"}});
    EXPECT_EQ(open + "MDOp:2:Key=0 MDCl=0 MTrm=0", LastTrace());
    // Field changes open with mode 3 (here refused: T holds a record),
    // every other mode with 2.
    for (const char* mode : {"addField", "deleteField"}) {
        // Only the trace is looked at, since the page itself reports a refusal.
        myHost.RunPage(ModifyTag({{"mode", mode}, {"databaseName", "T"}, {"fieldName", "Extra"},
                                  {"fieldType", "Text"}}));
        // Position 0 means the trace begins with these calls; what follows the open is left free.
        EXPECT_EQ(0u, LastTrace().find(open + "MDOp:3:OXAIDFIELD=0 ")) << mode;
    }
    for (const char* mode : {"addRecord", "updateRecord", "deleteRecord", "export"}) {
        Output({{"mode", mode}, {"databaseName", "T"}, {"keyFieldName", "Name"}, {"fieldValue", "nobody"},
                {"fileLocation", "t.txt"}});
        EXPECT_EQ(0u, LastTrace().find(open + "MDOp:2:OXAIDFIELD=0 ")) << mode;
    }

    // Written before the import into T, so the file holds Ann once, and both imports below read
    // the same file.
    Output({{"mode", "export"}, {"databaseName", "T"}, {"fileLocation", "t.txt"}});
    // Into a database with fields straight away; into one without, opened
    // again first.
    Output({{"mode", "import"}, {"databaseName", "T"}, {"fileLocation", "t.txt"}});
    EXPECT_EQ(open + "MDOp:2:OXAIDFIELD=0 MFCt=0 MImp=0 MDCl=0 MTrm=0", LastTrace());
    Output({{"mode", "createDatabase"}, {"databaseName", "Empty"}});
    Output({{"mode", "import"}, {"databaseName", "Empty"}, {"fileLocation", "t.txt"}});
    // Two MDNI calls, for T and Empty. The field count finds no fields, so the database is closed
    // and opened again with mode 3 and an empty unique-ID name before the import.
    EXPECT_EQ("MIni=0 MDCt=0 MDNI=0 MDNI=0 MDOp:2:OXAIDFIELD=0 MFCt=0 MDCl=0 MDOp:3:=0 MImp=0 MDCl=0 MTrm=0",
              LastTrace());
    // Empty had no fields, so the import made the Name field as well as the record.
    EXPECT_EQ(std::vector<std::string>{"Ann"}, Query("SELECT Name FROM Empty"));
}

// The descriptor packs three parts: the length in the low 16 bits, the kind in the byte above and
// the flags in the top byte. Text with length -20 and flags "xq" gives 0x06060014: the sign is
// dropped (20 is 0x14), the kind is 06, and x (02) and q (04) add up to 06. A length of 70000
// keeps only its low 16 bits, 70000 - 65536 = 4464, or 0x1170. Type names and flag letters work in
// either case.
TEST_P(OXADatabaseModuleFaultsTest, AddFieldHandsTheServicesItsDescriptor)
{
    const struct
    {
        const char* type;
        const char* length;
        // nullptr leaves the attribute out of the tag, while "" sends it empty; both give no flag
        // bits.
        const char* flags;
        const char* descriptor;
    } cases[] = {
        {"Boolean", "0", nullptr, "0x00010000"},
        {"longtext", "7", "", "0x00070007"},
        {"Text", "-20", "xq", "0x06060014"},
        {"Number", "70000", "Q", "0x04051170"},
        // A driver type name: its kind (and auto-unique bit) from the driver.
        {"varchar", "12", "X", "0x024C000C"},
        // Neither: kind 0, the services decide.
        {"Gibberish", "5", nullptr, "0x00000005"},
    };
    int field = 0;
    for (const auto& c : cases) {
        TagAttributes tag = {{"mode", "addField"}, {"databaseName", "T"}, {"fieldName", "F" + std::to_string(++field)},
                             {"fieldType", c.type}, {"fieldLength", c.length}};
        if (c.flags)
            tag.push_back({"fieldFlags", c.flags});
        // The add answers MOpF for each row, so the trace has the same ending whatever the
        // database makes of the type.
        RunFaulty("MFAd=MOpF", tag);
        const std::string trace = LastTrace();
        const std::size_t added = trace.find("MFAd:");
        // Stops here when the call is missing: npos + 5 would wrap to a small offset and compare
        // unrelated text.
        ASSERT_NE(std::string::npos, added) << trace;
        // Skips the five characters of "MFAd:" and takes fifteen: ten for the descriptor and five
        // for "=MOpF".
        EXPECT_EQ(std::string(c.descriptor) + "=MOpF", trace.substr(added + 5, 15)) << c.type;
    }
}

// A record's fields come in one call; a host without it, or a record where
// it fails, is read field by field, with the same bytes on the page.
TEST_P(OXADatabaseModuleFaultsTest, ARecordReadInOneCallShowsWhatFieldByFieldReadsShow)
{
    Output({{"mode", "createDatabase"}, {"databaseName", "R"}});
    for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
             {"Name", "Text"}, {"Nr", "Integer"}, {"Count", "UInteger"}, {"Ratio", "Float"}, {"Price", "Number"},
             {"Flag", "Boolean"}, {"Note", "LongText"}})
        Output({{"mode", "addField"}, {"databaseName", "R"}, {"fieldName", name}, {"fieldType", type}});
    // Only the name is given, so this record shows what unset fields look like: 0, 0.00, False or
    // nothing, by type.
    Output({{"mode", "addRecord"}, {"databaseName", "R"}, {"fieldName", "Name"}, {"fieldValue", "Ann"}});
    // Values whose shown form differs from the stored one: "<" is escaped, 0.125 is rounded to
    // 0.13 because displayPrecision names Ratio, and "yes" becomes True. Price has no precision
    // set and stays 2.005.
    Output({{"mode", "addRecord"}, {"databaseName", "R"}, {"fieldName", "Name"}, {"fieldValue", "Bob <oxaGet>"},
            {"fieldName", "Nr"}, {"fieldValue", "-17"}, {"fieldName", "Count"}, {"fieldValue", "42"},
            {"fieldName", "Ratio"}, {"fieldValue", "0.125"}, {"fieldName", "Price"}, {"fieldValue", "2.005"},
            {"fieldName", "Flag"}, {"fieldValue", "yes"}, {"fieldName", "Note"},
            {"fieldValue", std::string(700, 'n')}});
    // oxaDBFieldNone names no field of R and must stay on the page as written. OXAIDFIELD was not
    // added by the test, but can be shown like the others.
    const std::string search = "[<oxaSearchDatabase databaseName=\"R\" orderByField=\"Name\" "
                               "displayPrecision=\"Ratio,2\">&oxaDBFieldName;|&oxaDBFieldNr;|&oxaDBFieldCount;|"
                               "&oxaDBFieldRatio;|&oxaDBFieldPrice;|&oxaDBFieldFlag;|&oxaDBFieldNote;|"
                               "&oxaDBFieldNone;|&oxaDBFieldOXAIDFIELD;/</oxaSearchDatabase>]";
    const std::string shown = myHost.RunPage(search).body;
    EXPECT_EQ("[Ann|0|0|0.00|0|False||&oxaDBFieldNone;|1/Bob &lt;oxaGet>|-17|42|0.13|2.005|True|" +
                  std::string(700, 'n') + "|&oxaDBFieldNone;|2/]",
              shown);
    const std::string trace = LastTrace();
    // One call for each of the two records, and no single-field read beside it.
    EXPECT_EQ(2u, Count(trace, "MFGA=0")) << trace;
    EXPECT_EQ(0u, Count(trace, "MFGV")) << trace;
    // A host without the call is asked once per tag; a failed call is
    // asked again at the next record.
    const struct
    {
        const char* faults;
        // Counts the calls whatever they answer, including the failed one.
        std::size_t oneCallReads;
        // Field-by-field reading takes 8 reads a record: the seven added fields and OXAIDFIELD.
        // MUnF on each call gives 2 x 8 = 16 reads after one attempt; MGen on the first call only
        // gives 8 for Ann, and Bob comes in one call again.
        std::size_t fieldReads;
    } cases[] = {{"MFGA=MUnF", 1, 16}, {"MFGA#1=MGen", 2, 8}};
    for (const auto& c : cases) {
        // Compared with the page of the unfaulted run, so the two ways of reading must agree in
        // escaping, rounding and defaults too.
        EXPECT_EQ(shown, RunPageWithFaults(myHost, c.faults, search).body) << c.faults;
        EXPECT_EQ(c.oneCallReads, Count(LastTrace(), "MFGA")) << LastTrace();
        EXPECT_EQ(c.fieldReads, Count(LastTrace(), "MFGV=0")) << LastTrace();
    }
}

// The same checks for the search tag, which reports its failures with texts and advice of its own.
// TearDown adds the check that the database is closed after each of them.
TEST_P(OXADatabaseModuleFaultsTest, EachFailureOfASearchShowsItsTextsAndClosesTheDatabase)
{
    // With one result a page, page 2 exists only because of this second record, and reaching it
    // needs the jump that is made to fail below.
    Output({{"mode", "addRecord"}, {"databaseName", "T"}, {"fieldName", "Name"}, {"fieldValue", "Bob"}});
    const std::string search = "[<oxaSearchDatabase databaseName=\"T\" resultsPerPage=\"1\" page=\"2\" "
                               "resultVariableName=\"r\">&oxaDBFieldName;</oxaSearchDatabase>]";
    const struct
    {
        const char* name;
        const char* faults;
        const char* message;
        const char* advice;
        // The search itself and the field description are the two failures shown on the page but
        // not logged.
        bool logged;
    } cases[] = {
        {"the services", "MIni=MOpF", "The database system failed to initialize.", kAdvice, true},
        {"the open", "MDOp=MDbL", "The database system was unable to open the &quot;T&quot; database.",
         "The database may be locked for exclusive use.  Try again in a few moments.", true},
        {"the search", "MSEc=MGen", "The database search failed due to an unexpected error.",
         "Check the syntax of your search criteria and try the search again.", false},
        {"the move to the first record", "MMFR=MODr",
         "The database system was unable to move to the first record in the &quot;T&quot; database.", kAdvice, true},
        {"a field's description", "MFFI=MGen",
         "The database system was unable to retrieve information about the &quot;Name&quot; field.",
         "Check the database for improper field structure.", false},
    };
    for (const auto& c : cases) {
        const std::size_t loggedBefore = LoggedLines(std::string(c.message) + " (");
        const OXAModuleTestPage page = RunPageWithFaults(myHost, c.faults, search);
        EXPECT_ERROR_PAGE(page, c.message, c.advice);
        EXPECT_EQ(loggedBefore + (c.logged ? 1u : 0u), LoggedLines(std::string(c.message) + " (")) << c.name;
    }
    // The ends of the records at the first move, and a failed jump, are no
    // failures: the page shows what the cursor offers.
    for (const char* faults : {"MMFR=MBOF", "MMFR=MEOF", "MMJp=MGen"}) {
        const OXAModuleTestPage page = RunPageWithFaults(myHost, faults, search);
        // The body begins with the page's own bracket, so no error page took its place.
        EXPECT_EQ(0u, page.body.find("[")) << faults << "\n" << page.body;
        // The count comes from the search, which succeeded, so both matches are reported despite
        // the failed move.
        EXPECT_EQ("2", Variable(page, "r_ResultCount")) << faults;
    }
    // The body is fetched only when a record is to be shown.
    EXPECT_EQ("[]", RunPageWithFaults(myHost, "MFFI=MGen",
                                      "[<oxaSearchDatabase databaseName=\"T\" searchString=\"Name = 'x'\">"
                                      "&oxaDBFieldName;</oxaSearchDatabase>]")
                        .body);
    // Confirms that the page is empty because the service was not called, not because its failure
    // was swallowed.
    EXPECT_EQ(std::string::npos, LastTrace().find("MFFI"));
}

// TEST_P only defines the tests; they run once the suite is instantiated with its parameters, here
// one for each database system.
OXA_ON_EACH_DATABASE(OXADatabaseModuleFaultsTest);

} // namespace
