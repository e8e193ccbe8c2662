// oxaIncrement in the module test host, beside the essentials module whose
// oxaSet and oxaGet make and read the variables: page and site scope, the
// number rules, and failures that leave the variable as it was.
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

namespace {

class OXAProgrammingIncrementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
        ASSERT_TRUE(myHost.Install(OXA_ESSENTIALS_MODULE));
    }

    std::string Body(const std::string& page_i) { return myHost.RunPage(page_i).body; }

    static bool Holds(const std::string& text_i, const std::string& part_i)
    {
        return text_i.find(part_i) != std::string::npos;
    }

    // The columns of the site-variables table joined by ",", or "(none)"
    // when it does not exist.
    std::string SiteTableColumns()
    {
        sqlite3* database = nullptr;
        if (sqlite3_open_v2(myHost.RegionDatabase().c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(database);
            return "(none)";
        }
        sqlite3_stmt* statement = nullptr;
        std::string columns = "(none)";
        if (sqlite3_prepare_v2(database, "SELECT * FROM \"__OXADB__Variables__\"", -1, &statement, nullptr)
            == SQLITE_OK) {
            columns.clear();
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                columns += std::string(column ? "," : "") + sqlite3_column_name(statement, column);
        }
        sqlite3_finalize(statement);
        sqlite3_close(database);
        return columns;
    }

    OXAModuleTestHost myHost;
};

const char kNotANumber[] = "could not be incremented/decremented. It's current value";

TEST_F(OXAProgrammingIncrementTest, PageVariables)
{
    const struct
    {
        const char* start;  // an oxaSet body, or null for a variable never set
        const char* parameters;
        const char* result;
    } cases[] = {
        {nullptr, "", "1"},
        {nullptr, " value=\"-1\"", "-1"},
        {"5", "", "6"},
        {"5", " value=\"-1\"", "4"},
        {"5", " value=\"2.5\"", "7"},          // the fraction is dropped
        {"5", " value=\"abc\"", "5"},          // no digits: adds 0
        {"5", " value=\" 1,000 \"", "1005"},   // blanks trimmed, commas skipped
        {"5", " value=\"-\"", "5"},
        {"007", "", "8"},
        {"-5", " value=\"10\"", "5"},
        {"1-2", "", "2"},                      // passes the check, reads as 1
        {"--", "", "1"},
        {"2147483647", "", "2147483648"},      // no 32-bit wrap
        {"-2147483648", " value=\"-1\"", "-2147483649"},
        {"99999999999999999999", " value=\"1\"", "100000000000000000000"},
        {"5", " scope=\"page\"", "6"},
        {"5", " scope=\"other\"", "6"},        // any word but "site"
        {"5", " VARIABLENAME=\"n\" value=\"3\"", "8"},
    };
    for (const auto& c : cases) {
        const std::string set = c.start ? std::string("<oxaSet name=\"n\">") + c.start + "</oxaSet>" : "";
        const std::string parameters = Holds(c.parameters, "VARIABLENAME") ? c.parameters
                                                                            : std::string(" variableName=\"n\"") + c.parameters;
        EXPECT_EQ(std::string("[]") + c.result,
                  Body(set + "[<oxaIncrement" + parameters + ">]<oxaGet name=\"n\">"))
            << (c.start ? c.start : "(unset)") << c.parameters;
    }
    // The variable name in any letter case names the same variable.
    EXPECT_EQ("[]3", Body("<oxaSet name=\"Count\">2</oxaSet>[<oxaIncrement variableName=\"count\">]<oxaGet name=\"COUNT\">"));
}

TEST_F(OXAProgrammingIncrementTest, PageFailuresLeaveTheVariable)
{
    const struct
    {
        const char* start;
        const char* tag;
        const char* error;
    } cases[] = {
        {"1.5", "<oxaIncrement variableName=\"n\">", kNotANumber},
        {"1 2", "<oxaIncrement variableName=\"n\">", kNotANumber},
        {"abc", "<oxaIncrement variableName=\"n\" value=\"1\">", kNotANumber},
        {"+3", "<oxaIncrement variableName=\"n\">", kNotANumber},
        {"1" "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
         "<oxaIncrement variableName=\"n\">", kNotANumber},  // more digits than a number holds
        {"1", "<oxaIncrement value=\"1\">", "is missing its &quot;variableName&quot; parameter."},
    };
    for (const auto& c : cases) {
        const std::string page = Body(std::string("<oxaSet name=\"n\">") + c.start + "</oxaSet>" + c.tag + "after");
        EXPECT_TRUE(Holds(page, c.error)) << c.start << ": " << page;
        EXPECT_FALSE(Holds(page, "after")) << c.start;
    }
    // The exact text, and the variable unchanged (read before the failing tag ends the page).
    const std::string page = Body("<oxaSet name=\"n\">1.5</oxaSet><oxaIncrement variableName=\"n\">");
    EXPECT_TRUE(Holds(page, "The variable &quot;n&quot; could not be incremented/decremented. It's current "
                            "value &quot;1.5&quot; is not a number."))
        << page;
    EXPECT_TRUE(Holds(page, "Check to make sure the variable contains a number."));
}

TEST_F(OXAProgrammingIncrementTest, SiteVariables)
{
    // No table yet: "does not exist", and the open leaves the table without fields.
    const std::string noTable = Body("<oxaIncrement variableName=\"hits\" scope=\"site\">after");
    EXPECT_TRUE(Holds(noTable, "The specified site variable &quot;hits&quot; does not exist.")) << noTable;
    EXPECT_TRUE(Holds(noTable, "Contact the system administrator and report this problem."));
    EXPECT_FALSE(Holds(noTable, "after"));
    const std::string bare = SiteTableColumns();
    EXPECT_NE("(none)", bare);
    EXPECT_FALSE(Holds(bare, "Name")) << bare;

    // oxaSet builds the table; later requests increment and read back.
    EXPECT_EQ("[]", Body("[<oxaSet name=\"hits\" scope=\"site\">41</oxaSet>]"));
    EXPECT_EQ("[]", Body("[<oxaIncrement variableName=\"hits\" scope=\"SITE\">]"));
    EXPECT_EQ("42", Body("<oxaGet name=\"hits\" scope=\"site\">"));
    EXPECT_EQ("[]", Body("[<oxaIncrement variableName=\"HITS\" scope=\"site\" value=\"-50\">]"));
    EXPECT_EQ("-8", Body("<oxaGet name=\"hits\" scope=\"site\">"));
    EXPECT_TRUE(Holds(SiteTableColumns(), "Name,Value")) << SiteTableColumns();

    // A record that does not exist is not made.
    const std::string missing = Body("<oxaIncrement variableName=\"other\" scope=\"site\">after");
    EXPECT_TRUE(Holds(missing, "The specified site variable &quot;other&quot; was not found.")) << missing;
    EXPECT_EQ("[none]", Body("[<oxaGet name=\"other\" scope=\"site\" defaultValue=\"none\">]"));

    // Names are quoted in the search; "*" is not a wildcard here.
    EXPECT_EQ("[]", Body("[<oxaSet name=\"it's\" scope=\"site\">1</oxaSet><oxaSet name=\"ab\" scope=\"site\">5</oxaSet>]"));
    EXPECT_EQ("[]", Body("[<oxaIncrement variableName=\"it's\" scope=\"site\">]"));
    EXPECT_EQ("2", Body("<oxaGet name=\"it's\" scope=\"site\">"));
    EXPECT_TRUE(Holds(Body("<oxaIncrement variableName=\"a*\" scope=\"site\">"), "was not found."));
    EXPECT_TRUE(Holds(Body("<oxaIncrement variableName=\"' OR ''='\" scope=\"site\">"), "was not found."));
    EXPECT_EQ("5", Body("<oxaGet name=\"ab\" scope=\"site\">"));

    // A stored value that is not a number stays.
    Body("<oxaSet name=\"word\" scope=\"site\">many</oxaSet>");
    const std::string word = Body("<oxaIncrement variableName=\"word\" scope=\"site\">");
    EXPECT_TRUE(Holds(word, "It's current value &quot;many&quot; is not a number.")) << word;
    EXPECT_EQ("many", Body("<oxaGet name=\"word\" scope=\"site\">"));

    // Without variableName: the glue's texts.
    EXPECT_TRUE(Holds(Body("<oxaIncrement scope=\"site\">"), "is missing its &quot;variableName&quot; parameter."));
}

TEST_F(OXAProgrammingIncrementTest, ATableOfAnotherLayoutDoesNotHoldTheVariable)
{
    EXPECT_EQ("[]", Body("[<oxaSet name=\"x\" scope=\"site\">1</oxaSet>]"));
    sqlite3* database = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(myHost.RegionDatabase().c_str(), &database));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(database, "ALTER TABLE \"__OXADB__Variables__\" ADD COLUMN Extra TEXT",
                                      nullptr, nullptr, nullptr));
    sqlite3_close(database);
    const std::string page = Body("<oxaIncrement variableName=\"x\" scope=\"site\">");
    EXPECT_TRUE(Holds(page, "The specified site variable &quot;x&quot; does not exist.")) << page;
}

} // namespace
