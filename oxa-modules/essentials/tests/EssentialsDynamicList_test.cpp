// oxaDynamicList and oxaDynamicPopup through the real host: the item list's
// orders and duplicate rules, the sources (the request's arguments, the page
// variables, a field of the region's SQLite file), the delimiter's trailing
// cut and the pop-up's selected option; the item list alone for its orders.
#include "EssentialsDynamicList.h"
#include "EssentialsModule.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

struct PageCase
{
    const char* name;
    std::string page;
    std::string body;
};

class EssentialsDynamicListTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    std::string Body(const std::string& page_i) { return myHost.RunPage(page_i).body; }

    void Check(const std::vector<PageCase>& cases_i)
    {
        for (const auto& c : cases_i)
            EXPECT_EQ(c.body, Body(c.page)) << c.name << ": " << c.page;
    }

    // Runs statements on the region's SQLite file (made by a first page).
    void Execute(const std::string& sql_i)
    {
        sqlite3* database = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(myHost.RegionDatabase().c_str(), &database));
        char* error = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(database, sql_i.c_str(), nullptr, nullptr, &error))
            << sql_i << ": " << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(database);
    }

    OXAModuleTestHost myHost;
};

std::vector<std::string> Items(const OXADynamicListItemsList& list_i)
{
    std::vector<std::string> items;
    OXAString item;
    for (OXAUInt32 index = 0; list_i.GetItem(index, item); ++index)
        items.emplace_back(item.GetCStringAccess(), item.GetLength());
    EXPECT_TRUE(item.IsEmpty()) << "past the end the text is emptied";
    return items;
}

TEST(OXADynamicListItemsListTest, OrdersAndDuplicates)
{
    typedef std::vector<std::string> Texts;
    const struct
    {
        OXADynamicListItemsList::OrderType order;
        Texts added;
        Texts listed;
    } cases[] = {
        // The first of items equal but for letter case stays, as written.
        {OXADynamicListItemsList::kOrderAlphabetical, {"b", "A", "a", "c"}, {"A", "b", "c"}},
        {OXADynamicListItemsList::kOrderNone, {"b", "A", "a", "c"}, {"b", "A", "c"}},
        {OXADynamicListItemsList::kOrderNumerical, {"b", "A", "a", "c"}, {}},
        // Numerically equal items keep the first; no number drops out.
        {OXADynamicListItemsList::kOrderNumerical, {"10", "9", "x", "9.0", "-1.5", "01", "1.0", ""},
         {"-1.5", "01", "9", "10"}},
        // Bytes compare signed: 0x80 and up before plain ASCII.
        {OXADynamicListItemsList::kOrderAlphabetical, {"b", "\xE9t\xE9", "A"}, {"\xE9t\xE9", "A", "b"}},
        {OXADynamicListItemsList::kOrderAlphabetical, {"ab", "a", "B"}, {"a", "ab", "B"}},
        {OXADynamicListItemsList::kOrderNone, {"", "x", ""}, {"", "x"}},
    };
    for (const auto& c : cases) {
        OXADynamicListItemsList list(c.order);
        for (const auto& item : c.added)
            list.AddItem(OXAString(item.c_str()));
        EXPECT_EQ(c.listed, Items(list)) << "order " << c.order << ", first " << (c.added.empty() ? "" : c.added[0]);
        EXPECT_EQ(c.listed.size(), list.GetItemCount());
    }
}

TEST_F(EssentialsDynamicListTest, StringSourceOrdersAndDelimiters)
{
    Check({
        {"default order", "<oxaDynamicList source=\"string\" string=\"b,A,a,c\">", "A,b,c"},
        {"none", "<oxaDynamicList source=\"string\" string=\"b,A,a,c\" order=\"none\">", "b,A,c"},
        {"numerical without numbers", "[<oxaDynamicList source=\"string\" string=\"b,A,a,c\" order=\"numerical\">]",
         "[]"},
        {"numerical", "<oxaDynamicList source=\"string\" string=\"10,9,x,9.0\" order=\"NUMERICAL\">", "9,10"},
        {"unknown order sorts", "<oxaDynamicList source=\"string\" string=\"b,a\" order=\"backwards\">", "a,b"},
        {"list delimiter escape", "<oxaDynamicList source=\"string\" string=\"b,a\" ListDelimiter=\"\\n\">",
         "a\nb"},
        {"comma and blank", "<oxaDynamicList source=\"string\" string=\"b,a,c\" ListDelimiter=\", \">", "a, b, c"},
        // Every trailing byte found in the delimiter goes, the item's own too.
        {"trailing cut", "<oxaDynamicList source=\"string\" string=\"x|y,\" stringDelimiter=\"|\">", "x,y"},
        {"cut by any delimiter byte", "<oxaDynamicList source=\"string\" string=\"a|b ,\" stringDelimiter=\"|\" "
                                      "ListDelimiter=\", \">",
         "a, b"},
        {"string delimiter escape", "<oxaDynamicList source=\"string\" string=\"q;p\" stringDelimiter=\"\\059\">",
         "p,q"},
        {"pieces untrimmed", "<oxaDynamicList source=\"string\" string=\" b,a \" order=\"none\">", " b,a "},
        {"empty string", "[<oxaDynamicList source=\"string\" string=\"\">]", "[]"},
        {"source in any case", "<oxaDynamicList source=\"STRING\" string=\"b,a\">", "a,b"},
    });
}

TEST_F(EssentialsDynamicListTest, RequestSourcesAreGatheredIntoOneListAndMadeInert)
{
    myHost.Request().query = "q1=Blue&q2=%3Coxa%20x%3E&q3=blue";
    myHost.Request().method = "POST";
    myHost.Request().AddPostField("p1", "Red").AddPostField("p2", "green");
    myHost.Request().pageVariables = {{"v1", "Yellow"}, {"v2", "red"}};
    Check({
        {"path arguments", "<oxaDynamicList source=\"pathArguments\" order=\"none\" ListDelimiter=\"|\">",
         "Blue|&lt;oxa x>"},
        {"post arguments", "<oxaDynamicList source=\"postArguments\">", "green,Red"},
        // The page variables' own order is the host's; "red" comes before the
        // posted "Red" all the same.
        {"page variables then posted", "<oxaDynamicList source=\"pageVariables\" source=\"postArguments\">",
         "green,red,Yellow"},
        {"three sources", "<oxaDynamicList source=\"postArguments\" source=\"pathArguments\" ListDelimiter=\"|\" "
                          "source=\"pageVariables\">",
         "&lt;oxa x>|Blue|green|Red|Yellow"},
    });
}

TEST_F(EssentialsDynamicListTest, AnInvalidSourceIsRecordedAndTheOthersStillList)
{
    // Followed by a valid one: the status is the valid one's, the list is
    // written and the texts recorded.
    const OXAModuleTestPage page = myHost.RunPage(
        "[<oxaDynamicList source=\"nowhere\" source=\"string\" string=\"b,a\">]");
    EXPECT_NE(std::string::npos, page.body.find("[a,b]")) << page.body;
    // Last: the tag fails, with the texts, after writing what it has.
    const std::string failed = Body("[<oxaDynamicList source=\"string\" string=\"b,a\" source=\"n<o>\">]after");
    EXPECT_NE(std::string::npos, failed.find("The value &quot;n&lt;o&gt;&quot; is an invalid source value."))
        << failed;
    EXPECT_NE(std::string::npos, failed.find("Please provide only valid source values.")) << failed;
}

TEST_F(EssentialsDynamicListTest, MissingParameters)
{
    const struct
    {
        const char* page;
        const char* message; // null: no text recorded, the tag only fails
    } cases[] = {
        {"<oxaDynamicList string=\"a\">after",
         "An &lt;oxaDynamicList&gt; tag was found but it is missing its &quot;source&quot; parameter."},
        {"<oxaDynamicList source=\"string\">after",
         "An &lt;oxaDynamicList&gt; tag was found but it is missing its &quot;string&quot; parameter."},
        {"<oxaDynamicPopup source=\"string\" string=\"a\" stringDelimiter=\",\">after",
         "An &lt;oxaDynamicPopup&gt; tag was found but it is missing its &quot;name&quot; parameter."},
        {"<oxaDynamicList source=\"databaseField\" fieldName=\"f\">after",
         "An &lt;oxaDynamicList&gt; tag was found but it is missing its &quot;databaseName&quot; parameter."},
        {"<oxaDynamicPopup name=\"n\" source=\"databaseField\" databaseName=\"d\">after",
         "An &lt;oxaDynamicPopup&gt; tag was found but it is missing its &quot;fieldName&quot; parameter."},
    };
    for (const auto& c : cases) {
        const std::string body = Body(c.page);
        EXPECT_NE(std::string::npos, body.find(c.message)) << c.page << "\n" << body;
        EXPECT_EQ(std::string::npos, body.find("after")) << c.page;
    }
}

TEST_F(EssentialsDynamicListTest, PopupOptionsAndTheSelectedEntry)
{
    const std::string blueRed = "source=\"string\" string=\"Red,Blue\" stringDelimiter=\",\"";
    Check({
        {"plain", "<oxaDynamicPopup name=\"color\" " + blueRed + ">",
         "<select name=\"color\">\r\n<option value=\"Blue\">Blue</option>\r\n<option value=\"Red\">Red</option>"
         "\r\n</select>"},
        {"selected in place, with the selected value",
         "<oxaDynamicPopup name=\"color\" " + blueRed + " selectedItem=\"Red\" selectedValue=\"r\">",
         "<select name=\"color\">\r\n<option value=\"Blue\">Blue</option>\r\n<option selected value=\"r\">Red"
         "</option>\r\n</select>"},
        {"selected not listed comes first",
         "<oxaDynamicPopup name=\"color\" source=\"string\" string=\"Green,Blue\" stringDelimiter=\",\" "
         "selectedItem=\"Red\" selectedValue=\"r\">",
         "<select name=\"color\">\r\n<option selected value=\"r\">Red</option>\r\n<option value=\"Blue\">Blue"
         "</option>\r\n<option value=\"Green\">Green</option>\r\n</select>"},
        {"selection compares exactly",
         "<oxaDynamicPopup name=\"color\" " + blueRed + " selectedItem=\"red\" selectedValue=\"r\">",
         "<select name=\"color\">\r\n<option selected value=\"r\">red</option>\r\n<option value=\"Blue\">Blue"
         "</option>\r\n<option value=\"Red\">Red</option>\r\n</select>"},
        // Taken as written: no escapes in the pop-up's delimiter.
        {"string delimiter as written",
         "<oxaDynamicPopup name=\"n\" source=\"string\" string=\"a\\tb\" stringDelimiter=\"\\t\">",
         "<select name=\"n\">\r\n<option value=\"a\">a</option>\r\n<option value=\"b\">b</option>\r\n</select>"},
        {"no items", "<oxaDynamicPopup name=\"n\" source=\"string\" string=\"\" stringDelimiter=\",\">",
         "<select name=\"n\">\r\n</select>"},
    });
    // Without its delimiter the string source fails with no texts of its
    // own, and the page stops there.
    EXPECT_EQ(std::string::npos, Body("<oxaDynamicPopup name=\"n\" source=\"string\" string=\"a\">after").find("after"));
}

TEST_F(EssentialsDynamicListTest, PopupTextsAreHTMLEncoded)
{
    myHost.Request().query = "a=%22%3E%3Cscript%3E&b=x%26y";
    EXPECT_EQ("<select name=\"n\">\r\n<option value=\"&quot;&gt;&lt;script&gt;\">&quot;&gt;&lt;script&gt;"
              "</option>\r\n<option value=\"x&amp;y\">x&amp;y</option>\r\n</select>",
              Body("<oxaDynamicPopup name=\"n\" source=\"pathArguments\">"));
}

TEST_F(EssentialsDynamicListTest, DatabaseFieldByKind)
{
    // The host makes the region's SQLite file on first use; the table is
    // then made with sqlite3 as any other program would, its first column
    // the records' unique identifier as in the host's own tables.
    Body("<oxaDynamicList source=\"databaseField\" databaseName=\"Things\" fieldName=\"Name\">");
    Execute("DROP TABLE IF EXISTS Things;"
            "CREATE TABLE Things (OXAIDFIELD INTEGER PRIMARY KEY, Name VARCHAR(40), Price FLOAT, Count INTEGER,"
            " Flag BIT, Note TEXT);"
            "INSERT INTO Things VALUES (NULL, 'pear', 2.5, 3, 1, '<oxaSet name=\"x\">');"
            "INSERT INTO Things VALUES (NULL, 'Apple', -2.5, -7, 0, '');"
            "INSERT INTO Things VALUES (NULL, 'apple', 12.25, 3, 1, '');");
    const std::string list = "<oxaDynamicList source=\"databaseField\" databaseName=\"Things\" ListDelimiter=\"|\" ";
    Check({
        {"text", list + "fieldName=\"Name\">", "Apple|pear"},
        {"float right-aligned, one digit", list + "fieldName=\"Price\" order=\"none\">", " 2.5|-2.5|12.2"},
        {"integer", list + "fieldName=\"Count\" order=\"numerical\">", "-7|3"},
        {"boolean", list + "fieldName=\"Flag\" order=\"none\">", "true|false"},
        {"stored tags are inert", list + "fieldName=\"Note\" order=\"none\">", "&lt;oxaSet name=\"x\">"},
    });
}

TEST_F(EssentialsDynamicListTest, DatabaseFieldFailures)
{
    // A database made by this very call has no field of that name (the
    // call also makes the region's SQLite file for the tables below).
    const std::string unknown =
        Body("[<oxaDynamicList source=\"databaseField\" databaseName=\"Fresh\" fieldName=\"Name\">]after");
    EXPECT_NE(std::string::npos,
              unknown.find("The \"Name\" value is an unknown field in the Fresh database."))
        << unknown;
    EXPECT_NE(std::string::npos, unknown.find("Please verify the names of the targeted database and field."));
    EXPECT_EQ(std::string::npos, unknown.find("after"));

    // A comma inside the connection data makes four parts, which the host
    // refuses: the services do not start.
    const std::string refused = Body("<oxaDynamicList source=\"databaseField\" databaseName=\"Fresh\" "
                                     "fieldName=\"Name\" odbcDataSource=\"a,b\">after");
    EXPECT_NE(std::string::npos, refused.find("The database system could not be initialized.")) << refused;
    EXPECT_NE(std::string::npos, refused.find("Please contact the webmaster to report this problem."));

    // Letter case counts in the field's name.
    Execute("CREATE TABLE Cased (OXAIDFIELD INTEGER PRIMARY KEY, Name VARCHAR(10));"
            "INSERT INTO Cased VALUES (NULL, 'x');");
    EXPECT_EQ(std::string::npos,
              Body("<oxaDynamicList source=\"databaseField\" databaseName=\"Cased\" fieldName=\"name\">after")
                  .find("after"));
    EXPECT_EQ("[x]", Body("[<oxaDynamicList source=\"databaseField\" databaseName=\"Cased\" fieldName=\"Name\">]"));

    // Empty in every record: one empty item, none when numerical.
    Execute("CREATE TABLE Blank (OXAIDFIELD INTEGER PRIMARY KEY, Name VARCHAR(10));"
            "INSERT INTO Blank VALUES (NULL, ''); INSERT INTO Blank VALUES (NULL, '');");
    const std::string blank = "<oxaDynamicPopup name=\"n\" source=\"databaseField\" databaseName=\"Blank\" "
                              "fieldName=\"Name\"";
    EXPECT_EQ("<select name=\"n\">\r\n<option value=\"\"></option>\r\n</select>", Body(blank + " order=\"none\">"));
    EXPECT_EQ("<select name=\"n\">\r\n</select>", Body(blank + " order=\"numerical\">"));
}

} // namespace
