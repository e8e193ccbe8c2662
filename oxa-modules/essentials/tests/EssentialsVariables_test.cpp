// oxaGet and oxaSet: page variables within one page, site variables across
// pages in the region's own SQLite file (read back here with sqlite3), and
// the failures, through the real host; the failures the host cannot be made
// to give, against the fake host.
#include "EssentialsModule.h"
#include "OXAFakeModuleHost.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Sets and reads variables by running small pages and comparing their bodies, then looks behind
// the pages into the region's SQLite file to see what was really stored. Pages run within one test
// share a host, so site variables set by one page are there for the next, while page variables are
// gone. Query reads and also alters that file, which lets tests put the table into another layout
// between two pages. The tests at the end call ProcessVariables directly on a fake host to check
// the status, the error texts, the log and the output.
typedef std::vector<std::vector<std::string>> Rows;

// The rows a statement gives on the SQLite file (every column as text);
// fails the test when the statement fails.
Rows Query(const std::string& file_i, const std::string& sql_i)
{
    Rows rows;
    sqlite3* database = nullptr;
    // Opened for writing because some tests drop, create or alter the table through here. Without
    // the create flag a wrong path fails instead of quietly making an empty file.
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(file_i.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr)) << file_i;
    sqlite3_stmt* statement = nullptr;
    // The length -1 reads the text up to its NUL. SQLite prepares the first statement of a text
    // and no more, so callers pass one statement at a time.
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(database, sql_i.c_str(), -1, &statement, nullptr))
        << sql_i << ": " << sqlite3_errmsg(database);
    // A failed prepare leaves the statement null and the result empty. A statement without rows,
    // such as DROP TABLE, does its work in the first step and ends the loop at once.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const unsigned char* text = sqlite3_column_text(statement, column);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "(null)");
        }
        rows.push_back(row);
    }
    // The statement goes first, as SQLite refuses to close a connection that still has one. Both
    // calls accept null, so the failure paths need no branch.
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return rows;
}

// Each test builds its own host, and the helpers here act on that one: Body drops the status and
// headers, and StoredVariables goes past the module to the file.
class EssentialsVariablesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    std::string Body(const std::string& page_i) { return myHost.RunPage(page_i).body; }

    // The site variables as stored: "name=value" in record order.
    std::vector<std::string> StoredVariables()
    {
        std::vector<std::string> variables;
        // No ORDER BY: the tests that compare this list rely on the table giving its records in
        // the order they were added.
        for (const auto& row : Query(myHost.RegionDatabase(), "SELECT Name, Value FROM __OXADB__Variables__"))
            variables.push_back(row[0] + "=" + row[1]);
        return variables;
    }

    OXAModuleTestHost myHost;
};

TEST_F(EssentialsVariablesTest, PageVariables)
{
    // Trimming takes blanks, tabs, CR and LF, but not vertical tabs, form feeds or other control
    // bytes. A blank body without a default still replaces an older value: after x the variable
    // reads as empty and oxaGet gives its own default. The case of variables ending with the page
    // relies on the rows before it having set a in earlier pages, so keep it behind them. Of two
    // name parameters the first counts: a is set, and reading b gives its first default, x.
    const struct
    {
        const char* name;
        const char* page;
        const char* body;
    } cases[] = {
        {"set and get", "<oxaSet name=\"a\">1</oxaSet>[<oxaGet name=\"a\">]", "[1]"},
        {"names in any letter case", "<oxaSet name=\"Color\">red</oxaSet><oxaGet name=\"color\">", "red"},
        {"body trimmed", "<oxaSet name=\"a\"> \t\r\n x y \r\n</oxaSet>[<oxaGet name=\"a\">]", "[x y]"},
        {"other control bytes are no blanks", "<oxaSet name=\"a\">\v\f x\x1f\x85</oxaSet>[<oxaGet name=\"a\">]",
         "[\v\f x\x1f\x85]"},
        {"blank body stores the default",
         "<oxaSet name=\"a\" defaultValue=\"d\"> \r\n\t </oxaSet>[<oxaGet name=\"a\">]", "[d]"},
        {"blank body without default stores nothing",
         "<oxaSet name=\"a\">x</oxaSet><oxaSet name=\"a\">  </oxaSet>[<oxaGet name=\"a\" defaultValue=\"-\">]",
         "[-]"},
        {"never set", "[<oxaGet name=\"none\" defaultValue=\"dflt\">]", "[dflt]"},
        {"a body and a value win over the defaults",
         "<oxaSet name=\"a\" defaultValue=\"d\">b</oxaSet>[<oxaGet name=\"a\" defaultValue=\"-\">]", "[b]"},
        {"set again", "<oxaSet name=\"a\">1</oxaSet><oxaSet name=\"A\">2</oxaSet>[<oxaGet name=\"a\">]", "[2]"},
        {"the body's tags run first",
         "<oxaSet name=\"a\">v</oxaSet><oxaSet name=\"b\">(<oxaGet name=\"a\">)</oxaSet><oxaGet name=\"b\">", "(v)"},
        {"another scope word is the page", "<oxaSet name=\"a\" scope=\"global\">g</oxaSet><oxaGet name=\"a\">", "g"},
        {"an unknown mode reads by name", "<oxaSet name=\"a\">1</oxaSet>[<oxaGet name=\"a\" mode=\"list\">]", "[1]"},
        {"page variables end with the page", "[<oxaGet name=\"a\">]", "[]"},
        {"the first of a repeated parameter counts, its name in any letter case",
         "<oxaSet name=\"a\" name=\"b\">1</oxaSet>[<oxaGet name=\"b\" defaultValue=\"x\" "
         "DEFAULTVALUE=\"y\">][<oxaGet NAME=\"A\" Name=\"b\">]",
         "[x][1]"},
        {"the site scope in any letter case",
         "<oxaSet name=\"s\" scope=\"SITE\">t</oxaSet>[<oxaGet name=\"s\">][<oxaGet name=\"s\" Scope=\"sItE\">]",
         "[][t]"},
        {"names and values longer than a first read",
         "<oxaSet name=\"aVariableNameThatIsLongerThanThirtyTwoBytes\">a value that is longer than thirty-two "
         "bytes</oxaSet>[<oxaGet name=\"AVARIABLENAMETHATISLONGERTHANTHIRTYTWOBYTES\">]",
         "[a value that is longer than thirty-two bytes]"},
    };
    // Every row runs as a page of its own on the same host, so a site variable set by one row
    // would still be there for later ones.
    for (const auto& c : cases)
        EXPECT_EQ(c.body, Body(c.page)) << c.name;
}

// The body is read into a short buffer first: bodies at and around its size,
// blanks inside and outside it, and a body much longer, in both scopes.
TEST_F(EssentialsVariablesTest, BodiesOfAnyLengthAreStoredTrimmedAndWhole)
{
    // Five lengths sit around 64 and one far beyond it, so an error by one byte at the edge shows
    // as well as a second read that goes wrong.
    for (std::size_t length : {61u, 62u, 63u, 64u, 65u, 300u}) {
        // The two end characters count toward the length, hence minus 2. They mark the first and
        // last byte, so a value cut at either end cannot look right.
        const std::string value = "<" + std::string(length - 2, 'v') + ">";
        for (const char* scope : {"page", "site"}) {
            // The value alone, with a few blanks around it, and behind as many blanks as it is
            // long. At length 64 the last body has 129 bytes, and its first 64 are blank, so the
            // value starts beyond them and trimming cannot be settled from that first part.
            for (const std::string& body : {value, " \r\n" + value + "\t ", std::string(length, ' ') + value + "\n"}) {
                const std::string page = std::string("<oxaSet name=\"a\" scope=\"") + scope + "\">" + body +
                                         "</oxaSet>[<oxaGet name=\"a\" scope=\"" + scope + "\">]";
                EXPECT_EQ("[" + value + "]", Body(page)) << length << " " << scope << " " << body.size();
            }
            // Blanks alone past the buffer still give the default.
            EXPECT_EQ("[d]", Body(std::string("<oxaSet name=\"b\" scope=\"") + scope + "\" defaultValue=\"d\">" +
                                  std::string(length, ' ') + "</oxaSet>[<oxaGet name=\"b\" scope=\"" + scope + "\">]"))
                << length << " " << scope;
        }
    }
}

// A page variable's value ends at its first NUL byte, as the host's
// NUL-terminated service reads it: NULs at each place in values around
// four, eight and sixteen bytes, and none.
TEST_F(EssentialsVariablesTest, APageVariableEndsAtItsFirstNul)
{
    // Lengths on both sides of each boundary, so that a NUL falls at the start, inside and at the
    // end of a group of bytes.
    for (std::size_t length : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 24u}) {
        // The last round, where the position equals the length, places no NUL and expects the
        // whole value.
        for (std::size_t nul = 0; nul <= length; ++nul) {
            std::string value;
            for (std::size_t at = 0; at < length; ++at)
                value += static_cast<char>('a' + at % 26);
            if (nul < length)
                value[nul] = '\0';
            // For length 5 and position 3 the value is a, b, c, NUL, e and the page shows [abc]. A
            // NUL at position 0 gives [], and without one the cut is at the full length.
            EXPECT_EQ("[" + value.substr(0, nul) + "]",
                      Body("<oxaSet name=\"a\">" + value + "</oxaSet>[<oxaGet name=\"a\">]"))
                << length << " " << nul;
        }
    }
}

TEST_F(EssentialsVariablesTest, PageVariableLists)
{
    // The host lists page variables in the order of their names'
    // identifiers; the first one listed gets the empty value.
    std::vector<std::string> order = {"a", "b", "c"};
    // Sorted with the same kind of identifier the host orders by, letter case ignored, so the
    // expected texts follow from the names and no order is written down by hand.
    std::sort(order.begin(), order.end(), [](const std::string& left, const std::string& right) {
        return OXAStringID(left.c_str(), kOXAIgnoreCase) < OXAStringID(right.c_str(), kOXAIgnoreCase);
    });
    const std::string& first = order[0];
    const std::string& second = order[1];
    const std::string& third = order[2];
    // Set in the order third, first, second, so a list in the order of setting would not match.
    // The values are empty for the first name, 2 for the second and 3 for the third.
    const std::string set = "<oxaSet name=\"" + third + "\">3</oxaSet><oxaSet name=\"" + first
                            + "\"></oxaSet><oxaSet name=\"" + second + "\">2</oxaSet>";
    // The empty first value takes no part in the list of values: 2,3 and not a comma in front.
    // With returnAll it does, since its name and colon are written before the delimiter. The
    // doubled backslashes are for C++: the tag receives a backslash and t, or a backslash and 059,
    // and decimal 59 is the semicolon.
    const struct
    {
        std::string tag;
        std::string body;
    } cases[] = {
        {"<oxaGet mode=\"returnAllNames\">", first + "," + second + "," + third},
        // No delimiter before the first non-empty value.
        {"<oxaGet mode=\"RETURNALLVALUES\">", "2,3"},
        {"<oxaGet mode=\"returnAllValues\" delimiter=\"\\t\">", "2\t3"},
        // A decimal escape.
        {"<oxaGet mode=\"returnAllNames\" delimiter=\"\\059 \">", first + "; " + second + "; " + third},
        // CR LF by default in this mode only.
        {"<oxaGet mode=\"returnAll\">", first + ": \r\n" + second + ": 2\r\n" + third + ": 3"},
        {"<oxaGet mode=\"returnAll\" delimiter=\"|\">", first + ": |" + second + ": 2|" + third + ": 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.body, Body(set + c.tag)) << c.tag;
    // This page sets nothing, so the list is empty and the default stands in for it.
    EXPECT_EQ("[d]", Body("[<oxaGet mode=\"returnAll\" defaultValue=\"d\">]")) << "nothing listed";
}

TEST_F(EssentialsVariablesTest, MissingNames)
{
    // An unknown mode falls back to reading by name and therefore needs one, in the site scope
    // too. The list modes do without.
    const struct
    {
        const char* page;
        const char* message;
    } cases[] = {
        {"<oxaSet>1</oxaSet>after", "An &lt;oxaSet&gt; tag was found but it is missing its &quot;name&quot; parameter."},
        {"<oxaGet>after", "An &lt;oxaGet&gt; tag was found but it is missing its &quot;name&quot; parameter."},
        {"<oxaGet scope=\"site\" mode=\"other\">after",
         "An &lt;oxaGet&gt; tag was found but it is missing its &quot;name&quot; parameter."},
    };
    // The message appears encoded in the page, and the text behind the tag must be absent because
    // the error ends the page.
    for (const auto& c : cases) {
        const std::string body = Body(c.page);
        EXPECT_NE(std::string::npos, body.find(c.message)) << c.page << "\n" << body;
        EXPECT_EQ(std::string::npos, body.find("after")) << c.page;
    }
}

TEST_F(EssentialsVariablesTest, SiteVariablesLastAcrossPagesInTheRegionsDatabase)
{
    // Setting a variable writes nothing to the page, so just the brackets remain.
    EXPECT_EQ("[]", Body("[<oxaSet name=\"visits\" scope=\"site\">1</oxaSet>]"));
    EXPECT_EQ("[1]", Body("[<oxaGet name=\"visits\" scope=\"SITE\">]"));
    // Visits finds the record made as visits. Its value is replaced and trimmed, while the first
    // spelling of the name stays, as the lists below show.
    EXPECT_EQ("[]", Body("[<oxaSet name=\"Visits\" scope=\"site\"> 2 </oxaSet><oxaSet name=\"other\" scope=\"site\">"
                         "x</oxaSet>]"));
    EXPECT_EQ("[2]", Body("[<oxaGet name=\"VISITS\" scope=\"site\">]"));
    EXPECT_EQ("[d]", Body("[<oxaGet name=\"visits\" defaultValue=\"d\">]")) << "not a page variable";
    EXPECT_EQ("[d]", Body("[<oxaGet name=\"none\" scope=\"site\" defaultValue=\"d\">]"));
    // Site variables are listed in the order of their records, not by identifier as page variables
    // are.
    EXPECT_EQ("visits,other", Body("<oxaGet scope=\"site\" mode=\"returnAllNames\">"));
    EXPECT_EQ("visits: 2\r\nother: x", Body("<oxaGet scope=\"site\" mode=\"returnAll\">"));
    // Two backslashes reach the tag and are unescaped to one, so the body is 2, a backslash, x.
    EXPECT_EQ("2\\x", Body("<oxaGet scope=\"site\" mode=\"returnAllValues\" delimiter=\"\\\\\">"));
    // One record per name, the value replaced.
    EXPECT_EQ((std::vector<std::string>{"visits=2", "other=x"}), StoredVariables());
}

TEST_F(EssentialsVariablesTest, TheFirstUseMakesTheTableWithItsFields)
{
    // Reading alone, with nothing set before, has to make the table.
    EXPECT_EQ("[]", Body("[<oxaGet name=\"x\" scope=\"site\">]"));
    const std::string file = myHost.RegionDatabase();
    ASSERT_FALSE(file.empty());
    std::vector<std::string> columns;
    // table_info gives one row for each field, with the field's name in the second column.
    for (const auto& row : Query(file, "PRAGMA table_info(__OXADB__Variables__)"))
        columns.push_back(row[1]);
    // Fatal on a mismatch, because the lines below index into the list. The name of the leading
    // field is left open.
    ASSERT_EQ(4u, columns.size());
    EXPECT_EQ("Name", columns[1]);
    EXPECT_EQ("Value", columns[2]);
    EXPECT_EQ("Marks", columns[3]);
    // Asking for an unknown variable must not leave a record behind.
    EXPECT_EQ(0u, Query(file, "SELECT * FROM __OXADB__Variables__").size());
}

// The tag text is built from two request arguments, the opening bracket and the rest, so neither
// is a tag alone. The marks 0,13,15 are the places in the stored value of that bracket and the two
// quotes around x. The variable own holds the same characters written by the page itself, has no
// marks and runs when it is read.
TEST_F(EssentialsVariablesTest, RequestTextStoredInASiteVariableStaysText)
{
    // The page's own tag in a variable still runs; a visitor's "<" before
    // the page's text never makes a tag of it, read back in a later request.
    myHost.Request().query = "first=%3C&last=oxaGet+name%3D%22x%22%3E";
    EXPECT_EQ("set", Body("<oxaSet scope=\"site\" name=\"v\"><oxaPathArgument name=\"first\">"
                          "<oxaPathArgument name=\"last\"></oxaSet>"
                          "<oxaSet scope=\"site\" name=\"own\"><oxaDoNotProcess><oxaGet name=\"x\"></oxaDoNotProcess>"
                          "</oxaSet>set"));
    // The second request carries no arguments, so what keeps the text inert can come from the
    // stored marks alone.
    myHost.Request().query.clear();
    EXPECT_EQ("&lt;oxaGet name=\"x\">|ran",
              Body("<oxaSet name=\"x\">ran</oxaSet><oxaGet scope=\"site\" name=\"v\">|<oxaGet scope=\"site\" "
                   "name=\"own\">"));
    // Stored as typed, the marks beside.
    EXPECT_EQ((Rows{{"v", "<oxaGet name=\"x\">", "0,13,15"}, {"own", "<oxaGet name=\"x\">", ""}}),
              Query(myHost.RegionDatabase(), "SELECT Name, Value, Marks FROM __OXADB__Variables__"));
}

TEST_F(EssentialsVariablesTest, ATableMadeBeforeTheMarksReadsItsValuesAsText)
{
    // This first read makes the region's file and the table, which are then replaced by the older
    // layout of three fields.
    EXPECT_EQ("[]", Body("[<oxaGet name=\"x\" scope=\"site\">]"));
    const std::string file = myHost.RegionDatabase();
    Query(file, "DROP TABLE __OXADB__Variables__");
    Query(file, "CREATE TABLE __OXADB__Variables__ (OXAIDFIELD INTEGER PRIMARY KEY, Name VARCHAR(50), Value TEXT)");
    Query(file, "INSERT INTO __OXADB__Variables__ (Name, Value) VALUES ('old', 'kept <oxaGet name=\"x\">')");
    // Without marks nothing tells who wrote the value, so it is taken as request text: the bracket
    // is shown encoded and the tag does not run, although x is set in the same page.
    EXPECT_EQ("[kept &lt;oxaGet name=\"x\">]", Body("<oxaSet name=\"x\">ran</oxaSet>[<oxaGet name=\"old\" scope=\"site\">]"));
    // Storing must go on working with this table, and the entity in the body is kept as written,
    // not decoded.
    EXPECT_EQ("[]", Body("[<oxaSet name=\"new\" scope=\"site\">x &lt;</oxaSet>]"));
    // Names just the two fields of the old layout, so the check holds whether or not a field was
    // added meanwhile.
    EXPECT_EQ((Rows{{"old", "kept <oxaGet name=\"x\">"}, {"new", "x &lt;"}}),
              Query(file, "SELECT Name, Value FROM __OXADB__Variables__"));
}

TEST_F(EssentialsVariablesTest, QuotesAndStarsInNamesArePlainNames)
{
    // Names that would break out of an SQL text or match others as patterns. Were a* a pattern,
    // setting it the second time would also overwrite ab, which then reads as w a* instead of w
    // ab.
    const char* names[] = {"a", "ab", "a*", "*a", "*", "it's", "'", "''", "x' OR Name LIKE '%", "100%", "a_b"};
    for (const char* name : names)
        EXPECT_EQ("[]", Body(std::string("[<oxaSet scope=\"site\" name=\"") + name + "\">v " + name + "</oxaSet>]"))
            << name;
    // Each set again: only its own record changes.
    for (const char* name : names)
        EXPECT_EQ("[]", Body(std::string("[<oxaSet scope=\"site\" name=\"") + name + "\">w " + name + "</oxaSet>]"))
            << name;
    // Read after the whole second round, so that a later name's write to an earlier record is
    // noticed.
    for (const char* name : names)
        EXPECT_EQ(std::string("[w ") + name + "]",
                  Body(std::string("[<oxaGet scope=\"site\" name=\"") + name + "\">]"))
            << name;
    // One record for each name: none merged, none added by the second round.
    EXPECT_EQ(std::size(names), StoredVariables().size());
    EXPECT_EQ("[]", Body("[<oxaGet scope=\"site\" name=\"a%\">]")) << "no LIKE wildcard";
    EXPECT_EQ("[]", Body("[<oxaGet scope=\"site\" name=\"b\">]"));
}

TEST_F(EssentialsVariablesTest, ATableOfAnotherLayoutIsLoggedAndThePageGoesOn)
{
    EXPECT_EQ("[]", Body("[<oxaSet scope=\"site\" name=\"a\">1</oxaSet>]"));
    // One field more than expected is enough for the module to turn the table down.
    Query(myHost.RegionDatabase(), "ALTER TABLE __OXADB__Variables__ ADD COLUMN Extra TEXT");
    // The page sees no error, just the default for the get and nothing for the set. The reason is
    // found in the main log, which names the tag concerned.
    EXPECT_EQ("[d]after", Body("[<oxaGet scope=\"site\" name=\"a\" defaultValue=\"d\">]after"));
    EXPECT_EQ("after", Body("<oxaSet scope=\"site\" name=\"b\">2</oxaSet>after"));
    EXPECT_EQ((std::vector<std::string>{"a=1"}), StoredVariables()) << "nothing stored";
    const std::string log = myHost.MainLog();
    EXPECT_NE(std::string::npos, log.find("The &quot;__OXADB__Variables__&quot; database is not the proper database "
                                          "layout for oxaGet use."))
        << log;
    EXPECT_NE(std::string::npos, log.find("layout for oxaSet use."));
}

// The failures the real host does not give, against the fake one (whose
// database services answer 'MUnF' and which keeps no page variables).
TEST(EssentialsVariablesFailureTest, AFailingGetStillGivesItsDefault)
{
    // Neither case gives a name. In the site scope the database failure is reported instead of the
    // missing name, so the database is opened before the name is asked for.
    const struct
    {
        const char* scope;
        OXAAPI_Status status;
        const char* error;
    } cases[] = {
        {"page", kOXAStatusMissingRequiredParameter,
         "An &lt;oxaGet&gt; tag was found but it is missing its &quot;name&quot; parameter."},
        {"site", kOXAStatusUnknownFunction, "The database system failed to initialize."},
    };
    for (const auto& c : cases) {
        OXAFakeModuleHost host;
        host.tag = "oxaGet";
        host.tagParameters["defaultValue"] = "dflt";
        host.tagParameters["scope"] = c.scope;
        // The earlier content shows that the default replaces the output and is not added to it.
        OXAString output("before");
        EXPECT_EQ(c.status, ProcessVariables(host.Info(), output, OXATag("oxaGet"))) << c.scope;
        EXPECT_EQ("dflt", std::string(output.GetCStringAccess())) << c.scope;
        EXPECT_EQ(c.error, host.errorText) << c.scope;
    }
}

TEST(EssentialsVariablesFailureTest, DatabaseFailuresAreLogged)
{
    OXAFakeModuleHost host;
    host.tag = "oxaSet";
    host.tagParameters["name"] = "a";
    host.tagParameters["scope"] = "site";
    OXAString output;
    // The status of the failed database call comes back unchanged, and the failure is logged once
    // as well as set as the error text.
    EXPECT_EQ(kOXAStatusUnknownFunction, ProcessVariables(host.Info(), output, OXATag("oxaSet")));
    EXPECT_EQ("Contact the system administrator and report this problem.", host.errorSuggestion);
    ASSERT_EQ(1u, host.log.size());
    EXPECT_EQ("MLgE The database system failed to initialize.", host.log[0]);
}

TEST(EssentialsVariablesFailureTest, APageVariableTheHostRefusesIsAGeneralError)
{
    OXAFakeModuleHost host;
    host.tag = "oxaSet";
    host.tagParameters["name"] = "a";
    OXAString output;
    // The fake host refuses the variable whatever its name, and the handler turns that into its
    // own status and texts, with nothing written.
    EXPECT_EQ(kOXAStatusGeneralError, ProcessVariables(host.Info(), output, OXATag("oxaSet")));
    EXPECT_EQ("The page variable could not be set.", host.errorText);
    EXPECT_EQ("Please contact the webmaster to report this problem.", host.errorSuggestion);
    EXPECT_EQ("", std::string(output.GetCStringAccess()));
}

TEST(EssentialsVariablesFailureTest, AnotherTagIsLeftAlone)
{
    OXAFakeModuleHost host;
    // A tag that is not one of the two must leave the output as it was and call nothing on the
    // host, not even to read a parameter.
    OXAString output("kept");
    EXPECT_EQ(kOXAStatusSuccess, ProcessVariables(host.Info(), output, OXATag("oxaList")));
    EXPECT_EQ("kept", std::string(output.GetCStringAccess()));
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
