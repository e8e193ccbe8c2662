// Module tables through the probe, against the region's real SQLite file:
// the opening rule builds a table once, with its fields in order, seeded
// once; the exact search and the numeric key.
#include "ProbeTestSupport.h"

namespace {

class OXAModuleTablesTest : public ProbeTest
{
};

TEST_F(OXAModuleTablesTest, ATableIsBuiltOnItsFirstUseAndSeededOnce)
{
    EXPECT_EQ("fields=3 records=2", Output("<oxaProbeTable>"));
    const std::vector<std::string> columns = {"OXAIDFIELD", "Name", "Amount", "Note"};
    EXPECT_EQ(columns, Query("SELECT name FROM pragma_table_info('__OXADB__Probe__')"));
    const std::vector<std::string> seeded = {"seed one|1|seeded", "seed two|2|seeded"};
    EXPECT_EQ(seeded, Query("SELECT Name, Amount, Note FROM __OXADB__Probe__ ORDER BY OXAIDFIELD"));

    // Used again: neither built nor seeded again, also once the seeds went.
    EXPECT_EQ("fields=3 records=2", Output("<oxaProbeTable>"));
    ASSERT_TRUE(Execute("DELETE FROM __OXADB__Probe__"));
    EXPECT_EQ("added", Output("<oxaProbeAdd text=\"own\" amount=\"5\">"));
    EXPECT_EQ("fields=3 records=1", Output("<oxaProbeTable>"));
    EXPECT_EQ(columns, Query("SELECT name FROM pragma_table_info('__OXADB__Probe__')"));

    // Another table, opened again for use after its build.
    EXPECT_EQ("fields=3 records=2", Output("<oxaProbeTable table=\"__OXADB__Other__\" reopen=\"yes\">"));
    EXPECT_EQ("fields=3 records=2", Output("<oxaProbeTable table=\"__OXADB__Other__\" reopen=\"yes\">"));
}

// Another server sharing the database may be half way through the build:
// an empty table short of fields gets the rest; one that holds records is
// used as it stands.
TEST_F(OXAModuleTablesTest, AShortTableIsBuiltOnlyWhileItIsEmpty)
{
    ASSERT_TRUE(Execute("CREATE TABLE __OXADB__Probe__ (OXAIDFIELD INTEGER PRIMARY KEY, Name VARCHAR(50), "
                        "Amount INTEGER)"));
    EXPECT_EQ("fields=3 records=2", Output("<oxaProbeTable>"));
    EXPECT_EQ(std::vector<std::string>({"OXAIDFIELD", "Name", "Amount", "Note"}),
              Query("SELECT name FROM pragma_table_info('__OXADB__Probe__')"));

    ASSERT_TRUE(Execute("CREATE TABLE __OXADB__Other__ (OXAIDFIELD INTEGER PRIMARY KEY, Name VARCHAR(50), "
                        "Amount INTEGER)"));
    ASSERT_TRUE(Execute("INSERT INTO __OXADB__Other__ (Name, Amount) VALUES ('kept', 7)"));
    EXPECT_EQ("fields=2 records=1", Output("<oxaProbeTable table=\"__OXADB__Other__\">"));

    // As many fields as the layout, but not its fields: still short.
    ASSERT_TRUE(Execute("CREATE TABLE __OXADB__Third__ (OXAIDFIELD INTEGER PRIMARY KEY, Name VARCHAR(50), "
                        "Amount INTEGER, Extra VARCHAR(10))"));
    EXPECT_EQ("fields=4 records=2", Output("<oxaProbeTable table=\"__OXADB__Third__\">"));
}

TEST_F(OXAModuleTablesTest, AValueFindsExactlyItsOwnRecord)
{
    const char* names[] = {"O'Brien", "a*", "ab", "abc", "100%", "100x", "a_c", "Ada", "Tom and Jerry",
                           "x' OR Name='ab", "twice", "twice"};
    int amount = 10;
    for (const char* name : names) {
        const std::string tag = std::string("<oxaProbeAdd text=\"") + name + "\" amount=\"" +
                                std::to_string(amount++) + "\">";
        ASSERT_EQ("added", Output(tag)) << name;
    }
    const struct
    {
        const char* text;
        const char* options;
        const char* found;
    } cases[] = {
        {"O'Brien", "", "O'Brien#10"},
        {"O''Brien", "", "none"},
        // The engine reads "*" at either end as a wildcard.
        {"a*", "", "a*#11"},
        {"*", "", "none"},
        {"*b", "", "none"},
        {"ab", "", "ab#12"},
        // "%" and "_" are plain characters.
        {"100%", "", "100%#14"},
        {"100", "", "none"},
        {"a_c", "", "a_c#16"},
        // Letter case: bytes unless asked.
        {"ada", "", "none"},
        {"ada", " ignoreCase=\"yes\"", "Ada#17"},
        {"ADA", " ignoreCase=\"yes\"", "Ada#17"},
        {"Tom and Jerry", "", "Tom and Jerry#18"},
        {"Tom or Jerry", "", "none"},
        {"x' OR Name='ab", "", "x' OR Name='ab#19"},
        {"seed one", "", "seed one#1"},
        // Every record holding it.
        {"twice", " all=\"yes\"", "2"},
        {"a*", " all=\"yes\"", "1"},
        {"*", " all=\"yes\"", "0"},
    };
    for (const auto& c : cases) {
        const std::string tag = std::string("<oxaProbeFind text=\"") + c.text + "\"" + c.options + ">";
        EXPECT_EQ(c.found, Output(tag)) << tag;
    }
}

TEST_F(OXAModuleTablesTest, ANumericKeyIsANumberOrRefused)
{
    EXPECT_EQ("seed two", Output("<oxaProbeKey amount=\"2\">"));
    EXPECT_EQ("", Output("<oxaProbeKey amount=\"-7\">"));
    for (const char* amount : {"2' OR '1'='1", "", "two"}) {
        const OXAModuleTestPage page = myHost.RunPage(std::string("[<oxaProbeKey amount=\"") + amount + "\">]");
        EXPECT_TRUE(Holds(page.body, "The amount is not a whole number.")) << amount << "\n" << page.body;
        EXPECT_FALSE(Holds(page.body, "seed")) << amount;
    }
}

} // namespace
