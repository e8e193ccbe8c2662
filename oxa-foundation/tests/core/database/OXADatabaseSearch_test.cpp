// The search language: marking and reading conditions, the exact SELECT of
// each search on each database, refused values, and failures.
#include "OXADatabaseTestSupport.h"

#include <algorithm>

namespace {

TEST(OXADatabaseSearchParsing, WordsBecomeMarkersOnlyOutsideQuotedValues)
{
    const std::string kOr(" _\x01_OXA_DB_OR_\x01_ ");
    const std::string kAnd(" _\x01_OXA_DB_AND_\x01_ ");
    const std::string kOrderBy(" _\x01_OXA_DB_ORDER_BY_\x01_ ");
    EXPECT_EQ(17u, kOXADatabaseOr.GetLength());
    EXPECT_EQ(18u, kOXADatabaseAnd.GetLength());
    EXPECT_EQ(23u, kOXADatabaseOrderBy.GetLength());
    EXPECT_EQ("NOT ", Text(kOXADatabaseNot));
    struct Case {
        std::string search;
        std::string marked;
    };
    const Case cases[] = {
        {"A='1' AND B='2'", " A='1' " + kAnd + "B='2'"},
        {"A='1' or B='2' order by A", " A='1' " + kOr + "B='2' " + kOrderBy + "A"},
        {"A='1'AND B='2'", " A='1'" + kAnd + "B='2'"}, // a quote counts as a blank
        {"A='War AND Peace'", " A='War AND Peace'"},
        {"A='it''s' AND B='x'", " A='it''s' " + kAnd + "B='x'"},
        {"A='1'\tAND B='2'", " A='1' \tAND B='2'"}, // a tab is no blank
        {"F='abc", " F="},                        // an open quote drops the rest
        {"'x' AND B='2'", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        OXAString marked;
        EXPECT_TRUE(OXADatabase::ParseSearchString(OXAString(c.search.c_str(), c.search.size()), marked));
        EXPECT_EQ(c.marked, Text(marked)) << c.search;
    }
}

TEST(OXADatabaseSearchParsing, ConditionsGiveNameValueAndFlags)
{
    typedef OXADatabase D;
    struct Case {
        const char* condition;
        bool readable;
        const char* name;
        const char* value;
        unsigned int flags;
    };
    const Case cases[] = {
        {"F='ab*'", true, "F", "ab", D::kConditionEqual | D::kConditionWildcardAfter},
        {" NOT G>='3' ", true, "G", "3", D::kConditionNegated | D::kConditionGreater | D::kConditionEqual},
        {"not  G<='3'", true, "G", "3", D::kConditionNegated | D::kConditionLess | D::kConditionEqual},
        {"G<'3'", true, "G", "3", D::kConditionLess},
        {"G>'3'", true, "G", "3", D::kConditionGreater},
        {"F='*'", true, "F", "", D::kConditionEqual | D::kConditionWildcardBefore | D::kConditionWildcardAfter},
        {"F='**x**'", true, "F", "*x*", D::kConditionEqual | D::kConditionWildcardBefore | D::kConditionWildcardAfter},
        {"F='a*b'", true, "F", "a*b", D::kConditionEqual},
        {"F = 'it''s'", true, "F", "it's", D::kConditionEqual},
        {"F='a=b'", true, "F", "a=b", D::kConditionEqual}, // only the text before the quote
        // Request text: a marked "*" is the language's, an escaped one the
        // character; marked quotes end nothing and leave as themselves.
        {"F='\x07" "ab\x07'", true, "F", "ab",
         D::kConditionEqual | D::kConditionWildcardBefore | D::kConditionWildcardAfter},
        {"F='\x0E*ab\x0E*'", true, "F", "*ab*", D::kConditionEqual},
        {"F='\x0E\x0E*'", true, "F", "\x0E", D::kConditionEqual | D::kConditionWildcardAfter},
        {"F='\x06\x05\x02\x08'", true, "F", "'\"<\x01", D::kConditionEqual},
        {"F", false, "", "", 0},
        {"F 'x'", false, "", "", 0},
        {"    ", false, "", "", 0},
    };
    for (const Case& c : cases) {
        OXAString name, value;
        unsigned int flags = 99;
        EXPECT_EQ(c.readable, OXADatabase::ParseFieldInfo(c.condition, name, value, flags, true)) << c.condition;
        if (!c.readable)
            continue;
        EXPECT_EQ(c.name, Text(name)) << c.condition;
        EXPECT_EQ(c.value, Text(value)) << c.condition;
        EXPECT_EQ(c.flags, flags) << c.condition;
    }
    OXAString name, value;
    unsigned int flags = 0;
    ASSERT_TRUE(OXADatabase::ParseFieldInfo("NOT G='3'", name, value, flags, false));
    EXPECT_EQ("NOT G", Text(name));
    EXPECT_EQ(OXADatabase::kConditionEqual, flags);
}

// A table T with a text, an integer, a bit, a big integer and a double
// column, and a few rows.
class OXADatabaseSearchTest : public OXADatabaseBackendTest
{
protected:
    void SetUp() override
    {
        OXADatabaseBackendTest::SetUp();
        if (OnPostgreSQL())
            RunBackendSQL({"CREATE TABLE T (OXAIDFIELD SERIAL PRIMARY KEY, F VARCHAR(40), G INTEGER, B BOOLEAN, "
                           "N BIGINT, D FLOAT8)",
                           "INSERT INTO T (F,G,B,N,D) VALUES ('abc',1,'1',10,1.5), ('a%',2,'0',20,2.5), "
                           "('xyz',3,'1',30,3.5), ('War AND Peace',4,'0',40,4.5), ('it''s',5,'1',50,5.5)"});
        else
            RunSQL({"CREATE TABLE T (OXAIDFIELD INTEGER PRIMARY KEY, F VARCHAR(40), G INTEGER, B BIT, N BIGINT, "
                    "D DOUBLE)",
                    "INSERT INTO T (F,G,B,N,D) VALUES ('abc',1,1,10,1.5), ('a%',2,0,20,2.5), ('xyz',3,1,30,3.5), "
                    "('War AND Peace',4,0,40,4.5), ('it''s',5,1,50,5.5)"});
        OXADatabaseManager& manager = Manager();
        ASSERT_EQ(0u, manager.OpenDatabase("T", myTable, 0, false));
        ASSERT_NE(nullptr, myTable);
        myRecorder.Clear();
    }

    // The F values of the result, in result order.
    std::vector<std::string> ResultTexts()
    {
        std::vector<std::string> texts;
        for (OXAUInt32 status = myTable->MoveFirstRecord(); status == 0; status = myTable->MoveNextRecord())
            texts.push_back(Text(myTable->GetTextFieldValue("F")));
        return texts;
    }

    OXADatabase* myTable = nullptr;
};

TEST_P(OXADatabaseSearchTest, SearchesBecomeTheirExactSelect)
{
    struct Case {
        const char* search;
        const char* sql;
        const char* postgresql; // where it differs
    };
    const Case cases[] = {
        {"F='ab*' AND NOT G>='3' OR F='*x' ORDER BY G desc, F",
         "SELECT * FROM T WHERE F LIKE 'ab%' AND NOT G >= 3 OR F LIKE '%x' ORDER BY  G DESC, F",
         "SELECT * FROM t WHERE f ILIKE 'ab%' ESCAPE '!' AND NOT g >= 3 OR f ILIKE '%x' ESCAPE '!' "
         "ORDER BY  g DESC, f, oxaidfield"},
        {"f='ab*' and not g>='3' or F='*x' order by G DESC, f",
         "SELECT * FROM T WHERE F LIKE 'ab%' AND NOT G >= 3 OR F LIKE '%x' ORDER BY  G DESC, F",
         "SELECT * FROM t WHERE f ILIKE 'ab%' ESCAPE '!' AND NOT g >= 3 OR f ILIKE '%x' ESCAPE '!' "
         "ORDER BY  g DESC, f, oxaidfield"},
        {"", "SELECT * FROM T", "SELECT * FROM t ORDER BY oxaidfield"},
        {"ORDER BY G", "SELECT * FROM T ORDER BY  G", "SELECT * FROM t ORDER BY  g, oxaidfield"},
        {"ORDER BY G asc, F Desc", "SELECT * FROM T ORDER BY  G ASC, F DESC",
         "SELECT * FROM t ORDER BY  g ASC, f DESC, oxaidfield"},
        {"F='War AND Peace'", "SELECT * FROM T WHERE F LIKE 'War AND Peace'",
         "SELECT * FROM t WHERE f ILIKE 'War AND Peace' ESCAPE '!' ORDER BY oxaidfield"},
        {"F='it''s'", "SELECT * FROM T WHERE F LIKE 'it''s'",
         "SELECT * FROM t WHERE f ILIKE 'it''s' ESCAPE '!' ORDER BY oxaidfield"},
        {"F='*'", "SELECT * FROM T WHERE F LIKE '%%'",
         "SELECT * FROM t WHERE f ILIKE '%%' ESCAPE '!' ORDER BY oxaidfield"},
        {"G='*'", "SELECT * FROM T WHERE G is NULL", "SELECT * FROM t WHERE g is NULL ORDER BY oxaidfield"},
        {"D<''", "SELECT * FROM T WHERE D is NULL", "SELECT * FROM t WHERE d is NULL ORDER BY oxaidfield"},
        {"NOT G='3'", "SELECT * FROM T WHERE NOT G = 3", "SELECT * FROM t WHERE NOT g = 3 ORDER BY oxaidfield"},
        {"NOT F='a'", "SELECT * FROM T WHERE F NOT LIKE 'a'",
         "SELECT * FROM t WHERE f NOT ILIKE 'a' ESCAPE '!' ORDER BY oxaidfield"},
        // "F NOT <" is no SQL.
        {"NOT F<'a'", "SELECT * FROM T WHERE NOT F < 'a'", "SELECT * FROM t WHERE NOT f < 'a' ORDER BY oxaidfield"},
        {"F>='b' AND F<'y'", "SELECT * FROM T WHERE F >= 'b' AND F < 'y'",
         "SELECT * FROM t WHERE f >= 'b' AND f < 'y' ORDER BY oxaidfield"},
        {"G<='-2' OR D>'2.25'", "SELECT * FROM T WHERE G <= -2 OR D > 2.25",
         "SELECT * FROM t WHERE g <= -2 OR d > 2.25 ORDER BY oxaidfield"},
        {"N>='12.50'", "SELECT * FROM T WHERE N >= 12.5", "SELECT * FROM t WHERE n >= 12.5 ORDER BY oxaidfield"},
        {"NOT N='7'", "SELECT * FROM T WHERE NOT N = 7", "SELECT * FROM t WHERE NOT n = 7 ORDER BY oxaidfield"},
        {"B='yes' OR B='Nothing' OR B='T'", "SELECT * FROM T WHERE B = 1 OR B = 1 OR B = 1",
         "SELECT * FROM t WHERE b = '1' OR b = '1' OR b = '1' ORDER BY oxaidfield"},
        {"B='on' OR B='no' OR B>'off'", "SELECT * FROM T WHERE B = 0 OR B = 0 OR B = 0",
         "SELECT * FROM t WHERE b = '0' OR b = '0' OR b = '0' ORDER BY oxaidfield"},
        {"B='1' OR NOT B='0' OR B='FALSE'", "SELECT * FROM T WHERE B = 1 OR NOT B = 0 OR B = 0",
         "SELECT * FROM t WHERE b = '1' OR NOT b = '0' OR b = '0' ORDER BY oxaidfield"},
        {"'x' AND G='1'", "SELECT * FROM T", "SELECT * FROM t ORDER BY oxaidfield"},
        // The LIKE wildcards of a value are escaped: only "*" is a wildcard.
        {"F='a%'", "SELECT * FROM T WHERE F LIKE 'a!%' ESCAPE '!'",
         "SELECT * FROM t WHERE f ILIKE 'a!%' ESCAPE '!' ORDER BY oxaidfield"},
        {"F='_b!*'", "SELECT * FROM T WHERE F LIKE '!_b!!%' ESCAPE '!'",
         "SELECT * FROM t WHERE f ILIKE '!_b!!%' ESCAPE '!' ORDER BY oxaidfield"},
    };
    for (const Case& c : cases) {
        myRecorder.Clear();
        ASSERT_EQ(0u, myTable->ExecuteSearch(c.search))
            << c.search << ": " << Text(myTable->GetExtendedErrorInformation());
        ASSERT_EQ(1u, myRecorder.myStatements.size()) << c.search;
        const std::string sql(Expected(c.sql, c.postgresql));
        EXPECT_EQ(sql, myRecorder.Last()) << c.search;
        EXPECT_EQ(sql, Text(myTable->GetSearchStatement())) << c.search;
        // The condition part runs from " WHERE" to the order part.
        const size_t where = std::min(sql.find(" WHERE"), sql.size());
        EXPECT_EQ(sql.substr(where, sql.find(" ORDER BY") - where), Text(myTable->GetSearchCondition())) << c.search;
    }
}

TEST_P(OXADatabaseSearchTest, ResultsFollowTheLanguage)
{
    struct Case {
        const char* search;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"F='a*' ORDER BY F", {"a%", "abc"}},
        {"F='a%'", {"a%"}}, // the "%" is a letter here
        {"F='_bc'", {}},
        {"F='*AND*'", {"War AND Peace"}},
        {"G>'1' AND G<'4' OR F='it''s' ORDER BY G desc", {"it's", "xyz", "a%"}},
        {"NOT B='yes' ORDER BY G", {"a%", "War AND Peace"}},
        {"N>='30.0' AND D<='4.5' ORDER BY D", {"xyz", "War AND Peace"}},
        {"F='x'' OR ''1''=''1'", {}}, // a quote inside a value stays inside it
        // The language's own marker inside a value is the value's text.
        {"F='zzz _\x01_OXA_DB_OR_\x01_ F=''*'", {}},
        {"F='\x07" "bc'", {"abc"}},
        {"F='\x0E*bc'", {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0u, myTable->ExecuteSearch(c.search)) << c.search;
        EXPECT_EQ(c.texts, ResultTexts()) << c.search;
    }
}

TEST_P(OXADatabaseSearchTest, ValuesThatAreNoNumbersOfTheirFieldAreRefused)
{
    ASSERT_EQ(0u, myTable->ExecuteSearch("G>'1'"));
    myRecorder.Clear();
    struct Case {
        const char* search;
        const char* lastError;
    };
    const Case cases[] = {
        {"G='0 OR 1=1'", " G='0 OR 1=1'"},
        {"G='1; DROP TABLE T'", " G='1; DROP TABLE T'"},
        {"F='x' AND D='1e3'", "D='1e3'"},
        {"N='0x10'", " N='0x10'"},
        {"N=''", " N=''"},
        {"B='1 OR 1=1'", " B='1 OR 1=1'"},
        {"B='2'", " B='2'"},
        {"G='--3'", " G='--3'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OXA_FCC("MIFt"), myTable->ExecuteSearch(c.search)) << c.search;
        EXPECT_EQ(c.lastError, Text(myTable->GetExtendedErrorInformation())) << c.search;
    }
    EXPECT_TRUE(myRecorder.myStatements.empty());
    // The earlier search's texts stay; its cursor is closed.
    EXPECT_EQ(Expected("SELECT * FROM T WHERE G > 1", "SELECT * FROM t WHERE g > 1 ORDER BY oxaidfield"),
              Text(myTable->GetSearchStatement()));
    EXPECT_EQ(Expected(" WHERE G > 1", " WHERE g > 1"), Text(myTable->GetSearchCondition()));
    EXPECT_EQ(4u, myTable->GetResultCount());
}

TEST_P(OXADatabaseSearchTest, SearchesThatCannotBeBuiltRunNothing)
{
    ASSERT_EQ(0u, myTable->ExecuteSearch("F='abc'"));
    ASSERT_EQ(0u, myTable->MoveFirstRecord());
    myRecorder.Clear();
    struct Case {
        std::string search;
        OXAUInt32 status;
        std::string lastError;
    };
    const std::string withNul("F='a\0' OR F='b'", 15);
    const Case cases[] = {
        {"F='abc", OXA_FCC("MIFt"), " F="},
        // The driver would end the statement at the NUL, inside the quotes.
        {withNul, OXA_FCC("MIFt"), withNul},
        {"   ", OXA_FCC("MIFt"), "    "},
        {"F='a' AND G", OXA_FCC("MIFt"), "G"},
        {"F 'a'", OXA_FCC("MIFt"), " F 'a'"},
        {"F='a' AND Z='1'", OXA_FCC("MNtF"), "Z"},
        {"ORDER BY G descending", OXA_FCC("MNtF"), "G descending"},
        {"F='a' ORDER BY G, ", OXA_FCC("MNtF"), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, myTable->ExecuteSearch(OXAString(c.search.data(), c.search.size()))) << c.search;
        EXPECT_EQ(c.lastError, Text(myTable->GetExtendedErrorInformation())) << c.search;
    }
    EXPECT_TRUE(myRecorder.myStatements.empty());
    EXPECT_EQ(Expected("SELECT * FROM T WHERE F LIKE 'abc'",
                       "SELECT * FROM t WHERE f ILIKE 'abc' ESCAPE '!' ORDER BY oxaidfield"),
              Text(myTable->GetSearchStatement()));
    // No row was loaded by the failures.
    EXPECT_EQ("abc", Text(myTable->GetTextFieldValue("F")));
}

TEST_P(OXADatabaseSearchTest, ADriverFailureIsLoggedWithoutItsValues)
{
    RunBackendSQL({"DROP TABLE T"}); // behind the engine's back
    EXPECT_EQ(OXA_FCC("MODr"), myTable->ExecuteSearch("F='secret' AND G='42'"));
    EXPECT_EQ(Expected("no such table: T (1)",
                       "ERROR: relation \"t\" does not exist;\nError while executing the query"),
              Text(myTable->GetExtendedErrorInformation()));
    const std::vector<std::string> log = LogMessages();
    ASSERT_EQ(2u, log.size()) << LogText();
    EXPECT_EQ(Expected("ODBC: (-1) SQLExecDirect failed.  Function: ExecuteSearch  SQL: SELECT * FROM T WHERE F LIKE ? "
                       "AND G = ?",
                       "ODBC: (-1) SQLExecDirect failed.  Function: ExecuteSearch  SQL: SELECT * FROM t WHERE f "
                       "ILIKE ? ESCAPE ? AND g = ? ORDER BY oxaidfield"),
              log[0]);
    EXPECT_EQ(Expected("ODBC: (ExecuteSearch) no such table: T (1)",
                       "ODBC: (ExecuteSearch) ERROR: relation \"t\" does not exist; Error while executing the "
                       "query"),
              log[1]);
    EXPECT_TRUE(myTable->GetSearchStatement().IsEmpty());
    EXPECT_EQ(OXA_FCC("MODr"), myTable->MoveNextRecord());
}

TEST_P(OXADatabaseSearchTest, ClearingForgetsTheSearch)
{
    ASSERT_EQ(0u, myTable->ExecuteSearch("G>'3'"));
    EXPECT_EQ(2u, myTable->GetResultCount());
    EXPECT_EQ(0u, myTable->ClearSearchResults());
    EXPECT_TRUE(myTable->GetSearchStatement().IsEmpty());
    EXPECT_TRUE(myTable->GetSearchCondition().IsEmpty());
    EXPECT_EQ(5u, myTable->GetResultCount());
    EXPECT_NE(0u, myTable->MoveNextRecord());
}

OXA_ON_EACH_DATABASE(OXADatabaseSearchTest);

} // namespace
