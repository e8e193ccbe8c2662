// <oxaSearchDatabase>: criteria, order and paging with the seven paging
// variables, the body filled per record by field kind and precision, the
// body's tags run once per record, stored values kept inert, and every
// failure with its texts.
#include "DatabaseModuleTestSupport.h"

namespace {

// <oxaSearchDatabase a="..." ...>body</oxaSearchDatabase>
std::string SearchTag(const TagAttributes& attributes_i, const std::string& body_i)
{
    // Attributes are written in the order given and may repeat, which the criteria need: a key
    // field belongs with the value that comes after it. A value is put between double quotes
    // unchanged, so it must not contain one.
    std::string tag = "<oxaSearchDatabase";
    for (const auto& attribute : attributes_i)
        tag += " " + attribute.first + "=\"" + attribute.second + "\"";
    return tag + ">" + body_i + "</oxaSearchDatabase>";
}

// The order here is the order of the values in each row of the paging test. The prefix is fixed,
// so a search must be given "r" as its result variable name for these to be found.
const char* const kPagingVariables[] = {"r_ResultCount", "r_FirstIndex", "r_LastIndex", "r_PrevPage",
                                        "r_Page",        "r_NextPage",   "r_LastPage"};

// Every test starts from the same Items table of twelve records, and the page numbers, counts and
// name lists expected below all follow from those twelve.
class OXADatabaseSearchTest : public DatabaseModuleBackendTest
{
protected:
    // The base class prepares first; after that the table is made with the module's own tags, so
    // these tests also depend on the modify tag.
    void SetUp() override
    {
        DatabaseModuleBackendTest::SetUp();
        Output({{"mode", "createDatabase"}, {"databaseName", "Items"}});
        // One field for each kind the placeholders print. Their number matters too: a later test
        // searches for the record whose Nr equals the count of seven fields, so a field added here
        // changes its result.
        const struct
        {
            const char* name;
            const char* type;
        } fields[] = {
            {"Name", "Text"},   {"Nr", "Integer"},      {"Price", "Number"}, {"Flag", "Boolean"},
            {"Group", "Text"},  {"Visits", "UInteger"}, {"Note", "LongText"},
        };
        // All fields are added before the first record, because the module refuses to change the
        // fields of a table that holds records.
        for (const auto& field : fields)
            Output({{"mode", "addField"}, {"databaseName", "Items"}, {"fieldName", field.name},
                    {"fieldType", field.type}});
        // Twelve records I01..I12; Nr 1..12; groups a, b, c in turn, the
        // twelfth without one.
        for (int nr = 1; nr <= 12; ++nr) {
            // The zero in front makes the order of the names the order of the numbers; without it
            // I10 would sort before I2.
            const std::string name = std::string(nr < 10 ? "I0" : "I") + std::to_string(nr);
            // The remainder 1, 2 or 0 gives a, b or c, so a holds 1, 4, 7, 10 and b holds 2, 5, 8,
            // 11. The twelfth would be in c, which keeps 3, 6, 9; its empty group is there for the
            // searches that compare with an empty text.
            const char* group = nr == 12 ? "" : (nr % 3 == 1 ? "a" : nr % 3 == 2 ? "b" : "c");
            // Each value belongs to the field named just before it. Price, Flag, Visits and Note
            // are not given, so the tests can also see how a field without a value prints.
            Output({{"mode", "addRecord"}, {"databaseName", "Items"}, {"fieldName", "Name"}, {"fieldValue", name},
                    {"fieldName", "Nr"}, {"fieldValue", std::to_string(nr)}, {"fieldName", "Group"},
                    {"fieldValue", group}});
        }
    }

    // The attributes follow the database name in the order given. The bar after each name keeps
    // the records apart in the output and shows how many there were.
    OXAModuleTestPage Search(const TagAttributes& attributes_i, const std::string& body_i = "&oxaDBFieldName;|")
    {
        TagAttributes tag = {{"databaseName", "Items"}};
        tag.insert(tag.end(), attributes_i.begin(), attributes_i.end());
        return myHost.RunPage("[" + SearchTag(tag, body_i) + "]");
    }
    // The output of a search that is expected to succeed.
    std::string Found(const TagAttributes& attributes_i, const std::string& body_i = "&oxaDBFieldName;|")
    {
        // An error page replaces the whole page, brackets included, so their absence marks a
        // failed search. The length is tested first, as front and back may not be called on an
        // empty string. The failure is recorded without ending the test, and the full text is
        // returned so that the comparison shows it too.
        const OXAModuleTestPage page = Search(attributes_i, body_i);
        const std::string& body = page.body;
        if (body.size() < 2 || body.front() != '[' || body.back() != ']') {
            ADD_FAILURE() << body;
            return body;
        }
        return body.substr(1, body.size() - 2);
    }
    // Sets the fields of the record of that name.
    void Update(const std::string& name_i, const TagAttributes& values_i)
    {
        // The order carries the meaning: the first value goes with the key field and picks the
        // record, and the name and value pairs appended after it are what is written.
        TagAttributes tag = {{"mode", "updateRecord"}, {"databaseName", "Items"}, {"keyFieldName", "Name"},
                             {"fieldValue", name_i}};
        tag.insert(tag.end(), values_i.begin(), values_i.end());
        Output(tag);
    }
};

TEST_P(OXADatabaseSearchTest, PagesAndTheirSevenVariables)
{
    // The values are total, first, last, previous page, page, next page and last page, with 0 for
    // "there is none". Twelve records at five to a page make three pages, so page 2 runs from 6 to
    // 10. Page 4 has no records and no next page, yet names 3 as the one before it. In the largest
    // page number, the records to skip come to 214748364600, more than 32 bits hold.
    const struct
    {
        const char* name;
        TagAttributes paging;
        const char* output;
        std::vector<const char*> variables; // as kPagingVariables
    } cases[] = {
        {"page 2 of 5", {{"resultsPerPage", "5"}, {"page", "2"}}, "I06|I07|I08|I09|I10|",
         {"12", "6", "10", "1", "2", "3", "3"}},
        {"the last page", {{"resultsPerPage", "5"}, {"page", "3"}}, "I11|I12|", {"12", "11", "12", "2", "3", "0", "3"}},
        {"the first page", {{"resultsPerPage", "5"}, {"page", "1"}}, "I01|I02|I03|I04|I05|",
         {"12", "1", "5", "0", "1", "2", "3"}},
        {"page 0 is page 1", {{"resultsPerPage", "5"}, {"page", "0"}}, "I01|I02|I03|I04|I05|",
         {"12", "1", "5", "0", "1", "2", "3"}},
        {"a negative page is page 1", {{"resultsPerPage", "5"}, {"page", "-3"}}, "I01|I02|I03|I04|I05|",
         {"12", "1", "5", "0", "1", "2", "3"}},
        {"an empty page is page 1", {{"resultsPerPage", "5"}, {"page", ""}}, "I01|I02|I03|I04|I05|",
         {"12", "1", "5", "0", "1", "2", "3"}},
        {"past the last page", {{"resultsPerPage", "5"}, {"page", "4"}}, "", {"12", "0", "0", "3", "4", "0", "3"}},
        {"far past the last page", {{"resultsPerPage", "100"}, {"page", "2147483647"}}, "",
         {"12", "0", "0", "2147483646", "2147483647", "0", "1"}},
        {"a page exactly full", {{"resultsPerPage", "6"}, {"page", "2"}}, "I07|I08|I09|I10|I11|I12|",
         {"12", "7", "12", "1", "2", "0", "2"}},
        {"25 to a page by default", {}, "I01|I02|I03|I04|I05|I06|I07|I08|I09|I10|I11|I12|",
         {"12", "1", "12", "0", "1", "0", "1"}},
        {"a page size below 1 is 25", {{"resultsPerPage", "0"}}, "I01|I02|I03|I04|I05|I06|I07|I08|I09|I10|I11|I12|",
         {"12", "1", "12", "0", "1", "0", "1"}},
        {"nothing found", {{"searchString", "Name = 'none'"}}, "", {"0", "0", "0", "0", "1", "0", "0"}},
        {"nothing found, page 2", {{"searchString", "Name = 'none'"}, {"page", "2"}}, "",
         {"0", "0", "0", "1", "2", "0", "0"}},
    };
    for (const auto& c : cases) {
        TagAttributes tag = c.paging;
        tag.push_back({"resultVariableName", "r"});
        const OXAModuleTestPage page = Search(tag);
        EXPECT_EQ("[" + std::string(c.output) + "]", page.body) << c.name;
        // The 7 is the length of the list of names, and every row must give that many values.
        for (std::size_t index = 0; index < 7; ++index)
            EXPECT_EQ(c.variables[index], Variable(page, kPagingVariables[index])) << c.name << " " << index;
    }
    // Without a result variable name no variable is set at all.
    for (const TagAttributes& tag : {TagAttributes{}, TagAttributes{{"resultVariableName", ""}}}) {
        const OXAModuleTestPage page = Search(tag);
        // An empty result variable name must count as none. Used as a prefix, it would leave names
        // that begin with the underscore, such as those looked for here and below.
        for (const auto& variable : page.variables)
            EXPECT_EQ(std::string::npos, variable.first.find("_Page")) << variable.first;
        EXPECT_EQ("(none)", Variable(page, "_ResultCount"));
    }
}

// Pages are slices of the whole ordered listing, also where the order has
// ties, with or without an index on the sorted field.
TEST_P(OXADatabaseSearchTest, PagesAreSlicesOfTheWholeListing)
{
    // A search helper of its own, because Search and Found put the Items table into every tag. It
    // strips the brackets without reporting an error page; the check for twelve names below
    // catches that.
    const auto listing = [this](const TagAttributes& attributes_i) {
        const std::string body = myHost.RunPage("[" + SearchTag(attributes_i, "&oxaDBFieldName;|") + "]").body;
        return body.size() < 2 ? body : body.substr(1, body.size() - 2);
    };
    // The first table sorts on a plain field, the second on an indexed one. An index can make the
    // engine fetch records with equal values in another order, so both are tried.
    for (const char* flags : {"", "X"}) {
        const std::string table = std::string("Tied") + flags;
        Output({{"mode", "createDatabase"}, {"databaseName", table}});
        Output({{"mode", "addField"}, {"databaseName", table}, {"fieldName", "Name"}, {"fieldType", "Text"}});
        Output({{"mode", "addField"}, {"databaseName", table}, {"fieldName", "Group"}, {"fieldType", "Text"},
                {"fieldFlags", flags}});
        // Odd numbers get "a" and even ones "b", six of each, so sorting by this field leaves most
        // of the order to ties.
        for (int nr = 1; nr <= 12; ++nr)
            Output({{"mode", "addRecord"}, {"databaseName", table}, {"fieldName", "Name"},
                    {"fieldValue", "T" + std::to_string(nr)}, {"fieldName", "Group"},
                    {"fieldValue", std::string(1, "ba"[nr % 2])}});
        for (const char* reverse : {"no", "yes"}) {
            const TagAttributes order = {{"databaseName", table}, {"orderByField", "Group"}, {"reverseOrder", reverse}};
            TagAttributes whole = order;
            // Twelve to a page puts the whole table on one page, which serves as the reference for
            // the slices.
            whole.push_back({"resultsPerPage", "12"});
            const std::string all = listing(whole);
            std::vector<std::string> names;
            // Cuts the listing after each bar and keeps the bar with its name, so the pieces can
            // be joined again as they are.
            for (size_t start = 0, bar; (bar = all.find('|', start)) != std::string::npos; start = bar + 1)
                names.push_back(all.substr(start, bar + 1 - start));
            // Stops the test here, as slices of an incomplete listing would prove nothing.
            ASSERT_EQ(12u, names.size()) << all;
            for (int page = 1; page <= 3; ++page) {
                TagAttributes paged = order;
                paged.push_back({"resultsPerPage", "5"});
                paged.push_back({"page", std::to_string(page)});
                std::string expected;
                // Page 3 would cover the positions 10 to 14, but the list ends at 11, so the first
                // condition cuts it to two names.
                for (size_t i = (page - 1) * 5; i < names.size() && i < static_cast<size_t>(page) * 5; ++i)
                    expected += names[i];
                // The expected text comes from the module's own full listing and not from a fixed
                // order, since SQL leaves open how ties are ordered. What must hold is that the
                // pages agree with that listing, with no record shown twice or left out.
                EXPECT_EQ(expected, listing(paged)) << table << " reverse " << reverse << " page " << page;
            }
        }
    }
}

TEST_P(OXADatabaseSearchTest, TheRegionsLimitCapsOnlyAGivenPageSize)
{
    // The last page number shows which page size was really used on twelve records: sizes 10 and 7
    // give 2 pages, 5 and 4 give 3, 3 gives 4, and 25 or 100 give 1.
    const struct
    {
        const char* maximum; // the stored preference; null: none
        TagAttributes paging;
        const char* lastPage;
    } cases[] = {
        {nullptr, {{"resultsPerPage", "500"}}, "1"},
        {"10", {{"resultsPerPage", "500"}}, "2"},
        {"10", {{"resultsPerPage", "4"}}, "3"},
        {"10", {}, "1"},                               // 25 without resultsPerPage
        {"10", {{"resultsPerPage", ""}}, "2"},         // present but empty: 25, capped
        {"-5", {{"resultsPerPage", "500"}}, "1"},      // a limit below 1 is 100
        {"-5", {{"resultsPerPage", "5"}}, "3"},
        {"0", {{"resultsPerPage", "7"}}, "2"},
        {"3", {{"resultsPerPage", "500"}, {"page", "4"}}, "4"},
    };
    // A stored limit stays until a later row replaces it, and a null does not remove it. The row
    // without a limit must therefore come first.
    for (const auto& c : cases) {
        if (c.maximum)
            myHost.SetPreference("maxResults", c.maximum);
        TagAttributes tag = c.paging;
        tag.push_back({"resultVariableName", "r"});
        const OXAModuleTestPage page = Search(tag);
        EXPECT_EQ(c.lastPage, Variable(page, "r_LastPage")) << (c.maximum ? c.maximum : "none");
    }
    // Relies on the limit of 3 that the last row left behind: 500 is cut to 3, and the fourth page
    // of three holds the records 10 to 12.
    EXPECT_EQ("I10|I11|I12|", Found({{"resultsPerPage", "500"}, {"page", "4"}}));
}

TEST_P(OXADatabaseSearchTest, CriteriaFromValuesVariablesAndArguments)
{
    // The name "g" comes twice, to show that its first value is taken, and "%27" is an encoded
    // single quote, which would end the SQL text if it were passed on as it is.
    myHost.Request().query = "g=b&g=c&q=it%27s";
    myHost.Request().AddPostField("p", "c");
    // A value completes the key field named last before it, and several pairs must all hold: group
    // a and Nr 4 leave I04 only. A missing argument still makes a condition, with an empty text,
    // and so finds the twelfth record; a missing page variable makes none and finds all twelve.
    const struct
    {
        const char* name;
        TagAttributes criteria;
        const char* output;
    } cases[] = {
        {"a value", {{"keyFieldName", "Group"}, {"fieldValue", "a"}}, "I01|I04|I07|I10|"},
        {"two conditions", {{"keyFieldName", "Group"}, {"fieldValue", "a"}, {"keyFieldName", "Nr"},
                            {"fieldValue", "4"}}, "I04|"},
        {"the first path argument", {{"keyFieldName", "Group"}, {"pathArgumentName", "g"}}, "I02|I05|I08|I11|"},
        {"a post argument", {{"keyFieldName", "Group"}, {"postArgumentName", "p"}}, "I03|I06|I09|"},
        {"a missing argument compares with ''", {{"keyFieldName", "Group"}, {"postArgumentName", "none"}}, "I12|"},
        {"a missing path argument too", {{"keyFieldName", "Group"}, {"pathArgumentName", "none"}}, "I12|"},
        {"a quote in a value stays in the value", {{"keyFieldName", "Group"}, {"pathArgumentName", "q"}}, ""},
        {"a missing page variable adds nothing", {{"keyFieldName", "Group"}, {"pageVariableName", "none"}},
         "I01|I02|I03|I04|I05|I06|I07|I08|I09|I10|I11|I12|"},
        {"a value without a key field is ignored", {{"fieldValue", "a"}},
         "I01|I02|I03|I04|I05|I06|I07|I08|I09|I10|I11|I12|"},
        {"a second key field replaces the first", {{"keyFieldName", "Nr"}, {"keyFieldName", "Group"},
                                                   {"fieldValue", "b"}}, "I02|I05|I08|I11|"},
        {"other parameters keep the key pending", {{"keyFieldName", "Group"}, {"orderByField", "Nr"},
                                                   {"resultsPerPage", "3"}, {"fieldValue", "b"}}, "I02|I05|I08|"},
        {"order and reverse", {{"orderByField", "Nr"}, {"reverseOrder", "YES"}, {"resultsPerPage", "3"}},
         "I12|I11|I10|"},
        {"reverse needs yes", {{"orderByField", "Nr"}, {"reverseOrder", "true"}, {"resultsPerPage", "3"}},
         "I01|I02|I03|"},
        {"a search string overrides criteria and order", {{"searchString", "Nr > '10'"}, {"keyFieldName", "Group"},
                                                          {"fieldValue", "a"}, {"orderByField", "Nr"},
                                                          {"reverseOrder", "yes"}}, "I11|I12|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.output, Found(c.criteria)) << c.name;

    // A page variable with a value is a condition; an empty one is none.
    const std::string variable = "<oxaModifyDatabase mode=\"listFields\" databaseName=\"Items\" "
                                 "resultVariableName=\"v\">";
    // The first tag runs before the search and sets the variable to the number of fields, 7, so
    // the search looks for Nr 7. The braces keep its output apart from the field list that the
    // first tag prints.
    const OXAModuleTestPage page = myHost.RunPage(
        "[" + variable + "]" + "{" +
        SearchTag({{"databaseName", "Items"}, {"keyFieldName", "Nr"}, {"pageVariableName", "v_ResultCount"}},
                  "&oxaDBFieldName;") +
        "}");
    EXPECT_NE(std::string::npos, page.body.find("{I07}")) << page.body;
}

TEST_P(OXADatabaseSearchTest, PlaceholdersPrintEachKind)
{
    // Only the first four records get values here, and not in every field, so the cases below also
    // cover fields that were never filled.
    Update("I01", {{"fieldName", "Price"}, {"fieldValue", "3.5"}, {"fieldName", "Flag"}, {"fieldValue", "yes"},
                   {"fieldName", "Note"}, {"fieldValue", "long & <b>bold</b>"}});
    Update("I01", {{"fieldName", "Visits"}, {"fieldValue", "42"}});
    Update("I02", {{"fieldName", "Price"}, {"fieldValue", "2.005"}, {"fieldName", "Nr"}, {"fieldValue", "-17"}});
    Update("I03", {{"fieldName", "Price"}, {"fieldValue", "7"}});
    Update("I04", {{"fieldName", "Price"}, {"fieldValue", "-0.25"}});
    // The record I02 now has the number -17, which is still below 5, so the condition picks I01 to
    // I04.
    const TagAttributes firstFour = {{"searchString", "Nr < '5'"}, {"orderByField", "Name"}};
    // Halves are rounded away from zero on the decimal digits: 3.5 gives 4, and -0.25 gives -0.3
    // to one digit. As a binary number 2.005 lies slightly below its written value and printf
    // would make it 2.00, but 2.01 is expected. A result of zero loses its minus sign, so -0.25
    // without digits prints 0. Unfilled fields print False, 0 or nothing, by kind.
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> precision;
        const char* body;
        const char* output;
    } cases[] = {
        {"numbers without precision", {}, "&oxaDBFieldPrice;|", "3.5|2.005|7|-0.25|"},
        {"numbers to two digits", {{"displayPrecision", "price,2"}}, "&oxaDBFieldPrice;|", "3.50|2.01|7.00|-0.25|"},
        {"no fraction digits", {{"displayPrecision", " PRICE \t,0"}}, "&oxaDBFieldPrice;|", "4|2|7|0|"},
        {"the first entry for a name wins", {{"displayPrecision", "Price,1"}, {"displayPrecision", "price,3"}},
         "&oxaDBFieldPrice;|", "3.5|2.0|7.0|-0.3|"},
        {"another field's precision", {{"displayPrecision", "Nr,2"}}, "&oxaDBFieldNr;|", "1|-17|3|4|"},
        {"booleans", {}, "&oxaDBFieldFlag;|", "True|False|False|False|"},
        {"unsigned", {}, "&oxaDBFieldVisits;|", "42|0|0|0|"},
        {"texts as stored", {}, "&oxaDBFieldNote;|", "long & <b>bold</b>||||"},
        {"any letter case", {}, "&OXADBFIELDName;&oxadbfieldNAME;|", "I01I01|I02I02|I03I03|I04I04|"},
        {"unknown names stay", {}, "&oxaDBFieldNone;&oxaDBField(Name);|",
         "&oxaDBFieldNone;&oxaDBField(Name);|&oxaDBFieldNone;&oxaDBField(Name);|"
         "&oxaDBFieldNone;&oxaDBField(Name);|&oxaDBFieldNone;&oxaDBField(Name);|"},
        {"in an attribute", {}, "<a href=\"x.oxa?n=&oxaDBFieldNr;\" title='&oxaDBFieldName;'>|",
         "<a href=\"x.oxa?n=1\" title='I01'>|<a href=\"x.oxa?n=-17\" title='I02'>|"
         "<a href=\"x.oxa?n=3\" title='I03'>|<a href=\"x.oxa?n=4\" title='I04'>|"},
        {"a body without placeholders", {}, "row|", "row|row|row|row|"},
    };
    for (const auto& c : cases) {
        TagAttributes tag = firstFour;
        tag.insert(tag.end(), c.precision.begin(), c.precision.end());
        EXPECT_EQ(c.output, Found(tag, c.body)) << c.name;
    }
}

TEST_P(OXADatabaseSearchTest, TheBodysTagsRunOncePerRecordAfterFilling)
{
    Output({{"mode", "createDatabase"}, {"databaseName", "Log"}});
    Output({{"mode", "addField"}, {"databaseName", "Log"}, {"fieldName", "Entry"}, {"fieldType", "Text"}});
    // The placeholders stand inside an attribute of the inner tag, so they must be filled before
    // that tag runs; otherwise their own text would be stored.
    const std::string body = "(<oxaModifyDatabase mode=\"addRecord\" databaseName=\"Log\" fieldName=\"Entry\" "
                             "fieldValue=\"&oxaDBFieldName;-&oxaDBFieldNr;\">)";
    EXPECT_EQ("()()()", Found({{"keyFieldName", "Group"}, {"fieldValue", "c"}}, body));
    // Three entries for the three records of group c, each with its own name and number. A tag run
    // once for the whole search would have left a single entry.
    EXPECT_EQ((std::vector<std::string>{"I03-3", "I06-6", "I09-9"}), Query("SELECT Entry FROM Log ORDER BY Entry"));
}

TEST_P(OXADatabaseSearchTest, StoredValuesNeverRunAsTagsNorExpandAgain)
{
    Output({{"mode", "createDatabase"}, {"databaseName", "Log"}});
    Output({{"mode", "addField"}, {"databaseName", "Log"}, {"fieldName", "Entry"}, {"fieldType", "Text"}});
    // Plain SQL puts the texts in the table past the module, so it is the output of the search
    // alone that is tested. The last literal is split after its escape because a hexadecimal
    // escape takes in all hexadecimal digits that follow, and the "b" would become part of it.
    ASSERT_TRUE(Execute("UPDATE Items SET Note = '<oxaModifyDatabase mode=\"addRecord\" databaseName=\"Log\" "
                        "fieldName=\"Entry\" fieldValue=\"ran\">' WHERE Name = 'I01';"
                        "UPDATE Items SET Note = '{oxaModifyDatabase mode=\"listDatabases\"} &oxaDBFieldName; "
                        "<b>kept</b> a\x01" "b' WHERE Name = 'I02'"));
    // Only an opening bracket or brace that begins a tag is replaced by its entity; the bold tags
    // and the control character come out as stored. The placeholder inside the value stays too, as
    // filled-in text is not searched for placeholders again.
    const std::string output = Found({{"searchString", "Nr < '3'"}, {"orderByField", "Nr"}}, "&oxaDBFieldNote;|");
    EXPECT_EQ("&lt;oxaModifyDatabase mode=\"addRecord\" databaseName=\"Log\" fieldName=\"Entry\" fieldValue=\"ran\">|"
              "&#123;oxaModifyDatabase mode=\"listDatabases\"} &oxaDBFieldName; <b>kept</b> a\x01" "b|",
              output);
    // The first stored tag would have added a record here if it had run.
    EXPECT_TRUE(Query("SELECT Entry FROM Log").empty());
}

TEST_P(OXADatabaseSearchTest, AMissingDatabaseIsMadeEmptyAndShowsNothing)
{
    const OXAModuleTestPage page =
        myHost.RunPage("[" + SearchTag({{"databaseName", "Fresh"}, {"resultVariableName", "r"}}, "&oxaDBField;") +
                       "]");
    // The body is never read, so its faulty placeholder goes unnoticed.
    EXPECT_EQ("[]", page.body);
    EXPECT_EQ("0", Variable(page, "r_ResultCount"));
    // The search has made the table. The modify tag behaves otherwise and answers a missing
    // database with an error in its modes for fields.
    EXPECT_EQ((std::vector<std::string>{Expected("Fresh", "fresh")}),
              Query(Expected("SELECT name FROM sqlite_master WHERE type='table' AND name='Fresh'",
                             "SELECT table_name FROM information_schema.tables WHERE table_name='fresh'")));
}

TEST_P(OXADatabaseSearchTest, EachFailureShowsItsTexts)
{
    const char* const kPrecisionMessage = "The &quot;displayPrecision&quot; parameter was formatted incorrectly.";
    const char* const kPrecisionAdvice =
        "Make sure that the &quot;displayPrecision&quot; parameter is &quot;fieldName,precision&quot;";
    // The precision rows mark the limits of what is accepted: exactly two parts, and a number from
    // 0 to 100. In the row with an empty field name the quoted text already shows I01, so
    // placeholders are filled from left to right and the error comes when the faulty one is
    // reached. An empty advice is found in any text, so the last row tests its message only.
    const struct
    {
        const char* name;
        TagAttributes tag;
        const char* body;
        const char* message;
        const char* advice;
    } cases[] = {
        {"a placeholder without its semicolon", {{"databaseName", "Items"}}, "<p>&oxaDBFieldName</p>",
         "An OXA database field placeholder was found but was missing its closing semicolon.",
         "Make sure that all database field placeholders are formatted using the &oxaDBField(FieldName); "
         "syntax."},
        {"an empty field name", {{"databaseName", "Items"}}, "a &oxaDBFieldName; & b &oxaDBField;",
         "An empty fieldname was found in the following text: \r\n<p>\r\na I01 &amp; b &amp;oxaDBField;",
         "Check your code for improper field placeholders."},
        {"a precision without a comma", {{"databaseName", "Items"}, {"displayPrecision", "Price"}}, "x",
         kPrecisionMessage, kPrecisionAdvice},
        {"a precision of three parts", {{"databaseName", "Items"}, {"displayPrecision", "Price,2,3"}}, "x",
         kPrecisionMessage, kPrecisionAdvice},
        {"an empty precision", {{"databaseName", "Items"}, {"displayPrecision", "Nr,1"}, {"displayPrecision", ""}},
         "x", kPrecisionMessage, kPrecisionAdvice},
        {"a negative precision", {{"databaseName", "Items"}, {"displayPrecision", "Price,-1"}}, "x",
         kPrecisionMessage, kPrecisionAdvice},
        {"a precision above 100", {{"databaseName", "Items"}, {"displayPrecision", "Price,101"}}, "x",
         kPrecisionMessage, kPrecisionAdvice},
        {"a search the engine cannot read", {{"databaseName", "Items"}, {"searchString", "Name ~ 'x"}}, "x",
         "The database search failed due to an unexpected error.",
         "Check the syntax of your search criteria and try the search again."},
        {"a text for a number field", {{"databaseName", "Items"}, {"keyFieldName", "Nr"}, {"fieldValue", "abc"}}, "x",
         "The database search failed due to an unexpected error.",
         "Check the syntax of your search criteria and try the search again."},
        {"no database name", {}, "x", "databaseName", ""},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = myHost.RunPage("[" + SearchTag(c.tag, c.body) + "]");
        // Not even the bracket in front of the tag may be left, so output produced before the
        // failure is dropped as well.
        EXPECT_EQ(std::string::npos, page.body.find("[")) << c.name << ": the error page replaces the page";
        EXPECT_NE(std::string::npos, page.body.find(c.message)) << c.name << "\n" << page.body;
        EXPECT_NE(std::string::npos, page.body.find(c.advice)) << c.name << "\n" << page.body;
    }
    // None of them is logged, and the database can go right after.
    EXPECT_EQ(std::string::npos, myHost.MainLog().find("displayPrecision"));
    // A search that failed halfway must not keep the table in use, as that could block its
    // removal.
    Output({{"mode", "deleteDatabase"}, {"databaseName", "Items"}});
}

// Without this line the TEST_P cases above would have no database to run on.
OXA_ON_EACH_DATABASE(OXADatabaseSearchTest);

} // namespace
