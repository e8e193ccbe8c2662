// Rows loaded from bound columns against the same rows read column by column
// (a table whose driver flags leave out SQL_GD_BOUND): every field kind, NULLs,
// texts longer than their buffers, values the driver converts, and the moves
// of scrollable and forward-only cursors.
#include "OXADatabaseTestSupport.h"

#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseFieldDescriptor.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr OXAUInt32 kEOF = OXA_FCC("MEOF");
constexpr OXAUInt32 kForwardOnlyCursor = 0x1000 | 0x2000;

// Table B: a column of every kind a field has. Rows 1 to 60 hold plain
// values; rows 61 on the cases below. PostgreSQL refuses a text longer than
// its column and values its column cannot hold: there the long titles are
// of characters of several bytes (a column's length counts characters, a
// bound buffer bytes), and the converted values are the extremes each
// column holds.
class OXADatabaseBoundRowsTest : public OXADatabaseBackendTest
{
protected:
    void SetUp() override
    {
        OXADatabaseBackendTest::SetUp();
        mySetup = std::make_unique<OXATestODBCConnection>(BackendConnectionString());
        ASSERT_TRUE(SQL_SUCCEEDED(mySetup->Run(
            OnPostgreSQL() ? "CREATE TABLE B (OXAIDFIELD SERIAL PRIMARY KEY, Title VARCHAR(20), Amount INTEGER, "
                             "Small SMALLINT, Price FLOAT8, Flag BOOLEAN, Big BIGINT, Body TEXT)"
                           : "CREATE TABLE B (OXAIDFIELD INTEGER PRIMARY KEY, Title VARCHAR(8), Amount INTEGER, "
                             "Small SMALLINT, Price DOUBLE, Flag BIT, Big BIGINT, Body TEXT)")));
        if (!OnPostgreSQL())
            mySetup->Run("BEGIN");
        for (int n = 1; n <= 60; ++n)
            ASSERT_TRUE(SQL_SUCCEEDED(mySetup->Run(
                "INSERT INTO B (Title,Amount,Small,Price,Flag,Big,Body) VALUES ('t" + std::to_string(n) + "'," +
                std::to_string(n * 7) + "," + std::to_string(n % 5) + "," + std::to_string(n) + ".125," +
                Quoted(std::to_string(n % 2)) + "," + std::to_string(n) + "000000000,'body " + std::to_string(n) +
                "')")));
        const std::vector<std::string> titles = LongTitles();
        const struct {
            const char* columns;
            std::string values;
            std::string postgresqlValues; // where they differ
        } rows[] = {
            // NULL in every column.
            {"Title", "NULL", ""},
            // Empty texts.
            {"Title,Body", "'',''", ""},
            // Texts longer than their column, than a bound buffer and than one piece read.
            {"Title,Body", "'" + titles[0] + "','" + std::string(1500, 'b') + "'", ""},
            {"Title,Body", "'" + titles[1] + "','" + std::string(70000, 'L') + "'", ""},
            // A text exactly as long as a bound text buffer less its terminator, and one byte more.
            {"Title,Body", "'" + titles[2] + "','" + std::string(1023, 'y') + "'", ""},
            {"Title,Body", "'" + titles[3] + "','" + std::string(1024, 'y') + "'", ""},
            // Values the driver converts for their column.
            {"Amount,Small,Price,Flag,Big", "'12abc',70000,'abc',2,'12.5e3'",
             "2147483647,32767,'Infinity',true,9223372036854775807"},
            {"Amount,Price,Big", "-2147483648,-1.5e300,'-123456789012345678901234567890.125'",
             "-2147483648,-1.5e300,-9223372036854775808"},
            {"Amount,Price,Big", "3.75,1e-300,'" + std::string(100, '9') + "'", "3.75,1e-300,0"},
            // Bytes the engine must keep as they are.
            {"Title,Body", "'it''s','a\tb\nc'", ""},
        };
        for (const auto& row : rows) {
            const std::string& values =
                OnPostgreSQL() && !row.postgresqlValues.empty() ? row.postgresqlValues : row.values;
            ASSERT_TRUE(SQL_SUCCEEDED(
                mySetup->Run(std::string("INSERT INTO B (") + row.columns + ") VALUES (" + values + ")")))
                << row.columns;
        }
        if (!OnPostgreSQL())
            mySetup->Run("COMMIT");
        myManager = &Manager();
        ASSERT_EQ(0u, myManager->OpenDatabase("B", myTable, 0, false));
        myTypeMap = myManager->GetODBCTypeMap();
    }

    // Titles longer than a bound buffer (32 bytes for Title; on SQLite one
    // also longer than a piece read), then of 31 and 32 bytes.
    std::vector<std::string> LongTitles() const
    {
        if (!OnPostgreSQL())
            return {std::string(100, 'T'), std::string(5000, 'u'), std::string(31, 'x'), std::string(32, 'x')};
        std::string wide, wider, tenWide;
        for (int i = 0; i < 20; ++i) {
            wide += "\xC3\xBC";       // 2 bytes
            wider += "\xE6\x9D\xB1"; // 3 bytes
        }
        for (int i = 0; i < 10; ++i)
            tenWide += "\xE6\x9D\xB1";
        return {wide, wider, tenWide + "x", tenWide + "xx"};
    }

    // A bit's literal: a boolean column takes a quoted '1'/'0'.
    std::string Quoted(const std::string& bit_i) const { return OnPostgreSQL() ? "'" + bit_i + "'" : bit_i; }

    void TearDown() override
    {
        myTables.clear();
        mySetup.reset();
        OXADatabaseBackendTest::TearDown();
    }

    // B on the setup connection, read column by column: the driver flags
    // without SQLGetData on bound columns.
    OXADatabase* ColumnByColumnTable(OXAUInt32 cursorFlags_i)
    {
        myTables.push_back(std::make_unique<OXADatabase>(
            OXAStringID("B", kOXAIgnoreCase), OXAString(DatabaseFolder().c_str()), nullptr, myLog.get(),
            myManager->GetODBCSupportFlags() & ~OXADatabaseManager::kSupportGetDataBound, cursorFlags_i,
            mySetup->GetConnection(), &myTypeMap));
        OXADatabase* table = myTables.back().get();
        table->SetDialect(myManager->GetDialect());
        EXPECT_EQ(0u, table->OpenDatabase(0));
        return table;
    }

    // The rows of the search, front to back.
    static std::vector<std::string> AllRows(OXADatabase* table_i, const char* search_i)
    {
        std::vector<std::string> rows;
        EXPECT_EQ(0u, table_i->ExecuteSearch(search_i));
        OXAUInt32 status;
        while ((status = table_i->MoveNextRecord()) == 0)
            rows.push_back(Row(table_i));
        EXPECT_EQ(kEOF, status);
        return rows;
    }

    std::unique_ptr<OXATestODBCConnection> mySetup;
    OXADatabaseManager* myManager = nullptr;
    OXADatabase* myTable = nullptr;
    OXAODBCDataTypeMap myTypeMap;
    std::vector<std::unique_ptr<OXADatabase>> myTables;
};

TEST_P(OXADatabaseBoundRowsTest, BoundRowsEqualRowsReadColumnByColumn)
{
    OXADatabase* columnByColumn = ColumnByColumnTable(myManager->GetODBCCursorFlags());
    for (const char* search : {"", "ORDER BY Title desc", "Amount>='100'"}) {
        const std::vector<std::string> expected = AllRows(columnByColumn, search);
        EXPECT_FALSE(columnByColumn->ReadsBoundColumns());
        const std::vector<std::string> bound = AllRows(myTable, search);
        EXPECT_TRUE(myTable->ReadsBoundColumns());
        ASSERT_EQ(expected.size(), bound.size()) << search;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], bound[i]) << search << " row " << i;
    }

    // What the rows hold, checked directly as well.
    ASSERT_EQ(0u, myTable->ExecuteSearch(""));
    ASSERT_EQ(0u, myTable->MoveFirstRecord());
    EXPECT_EQ(NamesAsGivenBack(
                  "OXAIDFIELD=1 Title='t1' Amount=7 Small=1 Price=1.125 Flag=1 Big=1000000000 Body='body 1' "),
              Row(myTable));
    ASSERT_EQ(0u, myTable->Jump(60));
    const std::string cleared =
        NamesAsGivenBack("OXAIDFIELD=61 Title='' Amount=0 Small=0 Price=0 Flag=0 Big=null Body='' ");
    EXPECT_EQ(cleared, Row(myTable)); // NULLs
    ASSERT_EQ(0u, myTable->MoveNextRecord());
    EXPECT_EQ(NamesAsGivenBack("OXAIDFIELD=62") + cleared.substr(13), Row(myTable)); // empty texts
    const std::vector<std::string> titles = LongTitles();
    for (const auto& longRow : {std::make_pair(titles[0], std::string(1500, 'b')),
                                std::make_pair(titles[1], std::string(70000, 'L')),
                                std::make_pair(titles[2], std::string(1023, 'y')),
                                std::make_pair(titles[3], std::string(1024, 'y'))}) {
        ASSERT_EQ(0u, myTable->MoveNextRecord());
        EXPECT_EQ(longRow.first, Text(myTable->GetTextFieldValue("Title")));
        EXPECT_EQ(longRow.second, Text(myTable->GetLongTextFieldValue("Body")));
    }
    ASSERT_EQ(0u, myTable->MoveLastRecord());
    EXPECT_EQ("it's", Text(myTable->GetTextFieldValue("Title")));
    EXPECT_EQ("a\tb\nc", Text(myTable->GetLongTextFieldValue("Body")));
}

// The moves of both cursor kinds land on the same rows, loaded alike.
TEST_P(OXADatabaseBoundRowsTest, MovesLoadTheSameRowsBothWays)
{
    struct Move {
        const char* name;
        OXAUInt32 (*move)(OXADatabase*);
    };
    static const Move kScrollableMoves[] = {
        {"next", [](OXADatabase* t) { return t->MoveNextRecord(); }},
        {"jump 30", [](OXADatabase* t) { return t->Jump(30); }},
        {"last", [](OXADatabase* t) { return t->MoveLastRecord(); }},
        {"prev", [](OXADatabase* t) { return t->MovePrevRecord(); }},
        {"back 5", [](OXADatabase* t) { return t->Jump(0xFFFFFFFBu); }},
        {"first", [](OXADatabase* t) { return t->MoveFirstRecord(); }},
        {"to 65", [](OXADatabase* t) {
             OXAUInt32 id = 65;
             return t->MoveToRecord(&id, sizeof id, kOXABufferTypeUnsigned);
         }},
        {"to 64 by text", [](OXADatabase* t) {
             char id[] = "64";
             return t->MoveToRecord(id, 2, kOXABufferTypeText);
         }},
        {"next", [](OXADatabase* t) { return t->MoveNextRecord(); }},
        {"jump 100", [](OXADatabase* t) { return t->Jump(100); }},
    };
    static const Move kForwardMoves[] = {
        {"first", [](OXADatabase* t) { return t->MoveFirstRecord(); }},
        {"next", [](OXADatabase* t) { return t->MoveNextRecord(); }},
        {"jump 61", [](OXADatabase* t) { return t->Jump(61); }},
        {"next", [](OXADatabase* t) { return t->MoveNextRecord(); }},
        {"jump 3", [](OXADatabase* t) { return t->Jump(3); }},
        {"next", [](OXADatabase* t) { return t->MoveNextRecord(); }},
        {"prev", [](OXADatabase* t) { return t->MovePrevRecord(); }},
        {"jump 100", [](OXADatabase* t) { return t->Jump(100); }},
    };
    struct Case {
        const char* name;
        OXAUInt32 openMode;
        OXAUInt32 columnByColumnCursor;
        const Move* moves;
        size_t moveCount;
    };
    const Case cases[] = {
        {"scrollable", 0, myManager->GetODBCCursorFlags(), kScrollableMoves, std::size(kScrollableMoves)},
        {"forward-only", OXADatabase::kOpenReadsForwardOnly, kForwardOnlyCursor, kForwardMoves,
         std::size(kForwardMoves)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0u, myTable->CloseDatabase());
        ASSERT_EQ(0u, myTable->OpenDatabase(c.openMode));
        OXADatabase* columnByColumn = ColumnByColumnTable(c.columnByColumnCursor);
        ASSERT_EQ(0u, myTable->ExecuteSearch("ORDER BY OXAIDFIELD"));
        ASSERT_EQ(0u, columnByColumn->ExecuteSearch("ORDER BY OXAIDFIELD"));
        EXPECT_TRUE(myTable->ReadsBoundColumns()) << c.name;
        for (size_t m = 0; m < c.moveCount; ++m) {
            const OXAUInt32 expected = c.moves[m].move(columnByColumn);
            EXPECT_EQ(expected, c.moves[m].move(myTable)) << c.name << ": " << c.moves[m].name;
            EXPECT_EQ(Row(columnByColumn), Row(myTable)) << c.name << ": " << c.moves[m].name;
        }
    }
}

// A field list changed under an open result no longer fits the bound
// columns: the rows load column by column again, as they would have anyway.
TEST_P(OXADatabaseBoundRowsTest, AChangedFieldListLoadsColumnByColumn)
{
    OXADatabase* columnByColumn = ColumnByColumnTable(myManager->GetODBCCursorFlags());
    for (OXADatabase* table : {myTable, columnByColumn}) {
        ASSERT_EQ(0u, table->ExecuteSearch("Amount<='21'"));
        ASSERT_EQ(0u, table->MoveNextRecord());
        ASSERT_TRUE(table->RemoveField("Small"));
        ASSERT_TRUE(table->AddFieldToList(
            "Extra", OXADatabaseFieldDescriptor::MakeKindBits(OXADatabaseFieldDescriptor::kVarCharKind) | 40));
    }
    EXPECT_FALSE(myTable->ReadsBoundColumns());
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(columnByColumn->MoveNextRecord(), myTable->MoveNextRecord());
        EXPECT_EQ(Row(columnByColumn), Row(myTable)) << row;
    }
    // The next search binds the new list.
    ASSERT_EQ(0u, myTable->ExecuteSearch("Amount<='21'"));
    EXPECT_TRUE(myTable->ReadsBoundColumns());
    ASSERT_EQ(0u, myTable->MoveNextRecord());
    EXPECT_EQ(7, myTable->GetIntegerFieldValue("Amount"));
}

OXA_ON_EACH_DATABASE(OXADatabaseBoundRowsTest);

} // namespace
