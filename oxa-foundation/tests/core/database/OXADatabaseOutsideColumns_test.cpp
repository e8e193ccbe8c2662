// A table made outside the engine may hold columns that get no field (binary,
// time, wide text): every field still reads its own column, whichever way
// the rows are loaded and the cursor moves, and a table made after the
// manager connected can be opened.
#include "OXADatabaseTestSupport.h"

#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseFieldDescriptor.h"

#include <cstdio>

namespace {

constexpr OXAUInt32 kEOF = OXA_FCC("MEOF");
constexpr OXAUInt32 kForwardOnlyCursor = 0x1000 | 0x2000;

// Columns without a field before, between and after the ones with fields.
constexpr char kMixedTable[] =
    "CREATE TABLE M (OXAIDFIELD INTEGER PRIMARY KEY, Shot BLOB, Title VARCHAR(40), At TIME, Amount INTEGER, "
    "Wide NVARCHAR(20), Stamp TIMESTAMP, Price DOUBLE, Tail VARBINARY(8))";
constexpr const char* kMixedRows[] = {
    "INSERT INTO M VALUES (1, x'00ff', 'first', '10:30:00', 11, 'wide one', '2020-01-02 03:04:05', 1.5, x'01')",
    "INSERT INTO M VALUES (2, NULL, 'second', NULL, 22, NULL, NULL, 2.5, NULL)",
    "INSERT INTO M VALUES (3, x'41', NULL, '23:59:59', NULL, 'wide three', '1999-12-31 23:59:59', NULL, x'4242')",
};
// PostgreSQL has no NVARCHAR (a wide text is a VARCHAR there) and writes
// binary literals in its own form.
constexpr char kMixedTablePostgreSQL[] =
    "CREATE TABLE M (OXAIDFIELD SERIAL PRIMARY KEY, Shot BYTEA, Title VARCHAR(40), At TIME, Amount INTEGER, "
    "Wide VARCHAR(20), Stamp TIMESTAMP, Price FLOAT8, Tail BYTEA)";
constexpr const char* kMixedRowsPostgreSQL[] = {
    "INSERT INTO M VALUES (1, '\\x00ff', 'first', '10:30:00', 11, 'wide one', '2020-01-02 03:04:05', 1.5, "
    "'\\x01')",
    "INSERT INTO M VALUES (2, NULL, 'second', NULL, 22, NULL, NULL, 2.5, NULL)",
    "INSERT INTO M VALUES (3, '\\x41', NULL, '23:59:59', NULL, 'wide three', '1999-12-31 23:59:59', NULL, "
    "'\\x4242')",
    "SELECT setval('m_oxaidfield_seq', 3)",
};

class OXADatabaseOutsideColumnsTest : public OXADatabaseBackendTest
{
protected:
    const char* MixedTable() const { return OnPostgreSQL() ? kMixedTablePostgreSQL : kMixedTable; }
    std::vector<std::string> MixedRows() const
    {
        if (OnPostgreSQL())
            return std::vector<std::string>(std::begin(kMixedRowsPostgreSQL), std::end(kMixedRowsPostgreSQL));
        return std::vector<std::string>(std::begin(kMixedRows), std::end(kMixedRows));
    }

    // The columns without a field of rows 1 and 4, as text.
    std::vector<std::string> OutsideValues(OXATestODBCConnection& connection_i)
    {
        return connection_i.Rows(
            OnPostgreSQL() ? "SELECT OXAIDFIELD, encode(Shot, 'hex'), At, Stamp, encode(Tail, 'hex') FROM M "
                             "WHERE OXAIDFIELD IN (1,4) ORDER BY OXAIDFIELD"
                           : "SELECT OXAIDFIELD, quote(Shot), quote(At), quote(Stamp), quote(Tail) FROM M "
                             "WHERE OXAIDFIELD IN (1,4)");
    }

    // The table's columns in order, joined by "|".
    std::string ColumnNames(OXATestODBCConnection& connection_i)
    {
        std::string names;
        for (const std::string& row :
             connection_i.Rows(OnPostgreSQL() ? "SELECT column_name FROM information_schema.columns WHERE "
                                                "table_name='m' ORDER BY ordinal_position"
                                              : "SELECT name FROM pragma_table_info('M')"))
            names += (names.empty() ? "" : "|") + row;
        return names;
    }

    std::string Row1() const { return NamesAsGivenBack(kRow1); }
    std::string Row2() const { return NamesAsGivenBack(kRow2); }
    std::string Row3() const { return NamesAsGivenBack(kRow3); }

    // (The SQLite driver gives NVARCHAR as a text column.)
    static constexpr char kRow1[] = "OXAIDFIELD=1 Title='first' Amount=11 Wide='wide one' Price=1.5 ";
    static constexpr char kRow2[] = "OXAIDFIELD=2 Title='second' Amount=22 Wide='' Price=2.5 ";
    static constexpr char kRow3[] = "OXAIDFIELD=3 Title='' Amount=0 Wide='wide three' Price=0 ";
};

TEST_P(OXADatabaseOutsideColumnsTest, FieldsReadTheirOwnColumnsBesideColumnsWithoutAField)
{
    RunBackendSQL({MixedTable()});
    RunBackendSQL(MixedRows());
    OXADatabaseManager& manager = Manager();
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, manager.OpenDatabase("M", table, 0, false));
    // Only the columns with a field class are fields.
    EXPECT_EQ(4u, table->GetFieldCount());

    // The same table read column by column: driver flags without SQLGetData
    // on bound columns, on a connection of its own.
    OXATestODBCConnection other(BackendConnectionString());
    OXAODBCDataTypeMap typeMap = manager.GetODBCTypeMap();
    auto columnByColumn = [&](OXAUInt32 cursorFlags_i) {
        auto made = std::make_unique<OXADatabase>(
            OXAStringID("M", kOXAIgnoreCase), OXAString(DatabaseFolder().c_str()), nullptr, myLog.get(),
            manager.GetODBCSupportFlags() & ~OXADatabaseManager::kSupportGetDataBound, cursorFlags_i,
            other.GetConnection(), &typeMap);
        made->SetDialect(manager.GetDialect());
        return made;
    };
    std::unique_ptr<OXADatabase> scrollable = columnByColumn(manager.GetODBCCursorFlags());
    std::unique_ptr<OXADatabase> forward = columnByColumn(kForwardOnlyCursor);
    ASSERT_EQ(0u, scrollable->OpenDatabase(0));
    ASSERT_EQ(0u, forward->OpenDatabase(0));

    struct Case {
        const char* name;
        OXADatabase* table;
        OXAUInt32 openMode;
        bool bound;
    };
    const Case cases[] = {
        {"bound, scrollable", table, 0, true},
        {"bound, forward-only", table, OXADatabase::kOpenReadsForwardOnly, true},
        {"column by column, scrollable", scrollable.get(), 0, false},
        {"column by column, forward-only", forward.get(), 0, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0u, c.table->CloseDatabase());
        ASSERT_EQ(0u, c.table->OpenDatabase(c.openMode));
        ASSERT_EQ(0u, c.table->ExecuteSearch("ORDER BY OXAIDFIELD")) << c.name;
        EXPECT_EQ(c.bound, c.table->ReadsBoundColumns()) << c.name;
        std::vector<std::string> read;
        OXAUInt32 status;
        while ((status = c.table->MoveNextRecord()) == 0)
            read.push_back(Row(c.table));
        EXPECT_EQ(kEOF, status) << c.name;
        EXPECT_EQ((std::vector<std::string>{Row1(), Row2(), Row3()}), read) << c.name;

        // A search on a field after the columns without one.
        ASSERT_EQ(0u, c.table->ExecuteSearch("Amount='22' OR Title='fir*'")) << c.name;
        read.clear();
        while (c.table->MoveNextRecord() == 0)
            read.push_back(Row(c.table));
        EXPECT_EQ((std::vector<std::string>{Row1(), Row2()}), read) << c.name;
    }

    // Moves that read the identifier themselves (the scrollable cursor).
    for (OXADatabase* moved : {table, scrollable.get()}) {
        ASSERT_EQ(0u, moved->CloseDatabase());
        ASSERT_EQ(0u, moved->OpenDatabase(0));
        ASSERT_EQ(0u, moved->ExecuteSearch("ORDER BY OXAIDFIELD"));
        OXAUInt32 id = 2;
        ASSERT_EQ(0u, moved->MoveToRecord(&id, sizeof id, kOXABufferTypeUnsigned));
        EXPECT_EQ(Row2(), Row(moved));
        ASSERT_EQ(0u, moved->MoveLastRecord());
        EXPECT_EQ(Row3(), Row(moved));
        ASSERT_EQ(0u, moved->MovePrevRecord());
        EXPECT_EQ(Row2(), Row(moved));
        ASSERT_EQ(0u, moved->MoveFirstRecord());
        EXPECT_EQ(Row1(), Row(moved));
    }

    // Writes name their columns; the columns without a field keep their values.
    ASSERT_EQ(0u, table->CreateBlankRecord());
    ASSERT_EQ(0u, table->SetTextFieldValue("Title", "fourth"));
    ASSERT_EQ(0u, table->SetIntegerFieldValue("Amount", 44));
    ASSERT_EQ(0u, table->AddNewRecord());
    ASSERT_EQ(0u, table->ExecuteSearch("Amount>='40'"));
    ASSERT_EQ(0u, table->MoveNextRecord());
    EXPECT_EQ(NamesAsGivenBack("OXAIDFIELD=4 Title='fourth' Amount=44 Wide='' Price=0 "), Row(table));
    EXPECT_EQ(OnPostgreSQL()
                  ? (std::vector<std::string>{"1|00ff|10:30:00|2020-01-02 03:04:05|01", "4|NULL|NULL|NULL|NULL"})
                  : (std::vector<std::string>{"1|X'00FF'|'10:30:00'|'2020-01-02 03:04:05'|X'01'",
                                              "4|NULL|NULL|NULL|NULL"}),
              OutsideValues(other));
}

// Schema changes keep every field on its own column. A rebuild, which makes
// the table of its fields alone, is refused where it would lose a column;
// PostgreSQL adds a unique column and drops one in place, no rebuild needed.
TEST_P(OXADatabaseOutsideColumnsTest, SchemaChangesKeepFieldsOnTheirColumns)
{
    typedef OXADatabaseFieldDescriptor D;
    RunBackendSQL({MixedTable()});
    OXADatabaseManager& manager = Manager();
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, manager.OpenDatabase("M", table, 0, false));
    ASSERT_EQ(0u, table->AddField("Extra", Kind(D::kTextKind, 20)));
    OXATestODBCConnection other(BackendConnectionString());
    if (OnPostgreSQL()) {
        EXPECT_EQ(0u, table->AddField("Code", Kind(D::kTextKind, 20) | D::kUniqueFlag)) << LogText();
        EXPECT_EQ(0u, table->DeleteField("Amount")) << LogText();
        EXPECT_EQ("oxaidfield|shot|title|at|wide|stamp|price|tail|extra|code", ColumnNames(other));
        RunBackendSQL({"INSERT INTO M (OXAIDFIELD, Shot, Title, Price, Extra, Tail) "
                       "VALUES (1, '\\x00ff', 'first', 1.5, 'x', '\\x01')",
                       "SELECT setval('m_oxaidfield_seq', 1)"});
    } else {
        EXPECT_EQ(OXA_FCC("MODr"), table->AddField("Code", Kind(D::kTextKind, 20) | D::kUniqueFlag));
        EXPECT_EQ("Type not supported by ODBC driver.", Text(table->GetExtendedErrorInformation()));
        EXPECT_EQ(OXA_FCC("MODr"), table->DeleteField("Amount"));
        EXPECT_EQ("OXAIDFIELD|Shot|Title|At|Amount|Wide|Stamp|Price|Tail|Extra", ColumnNames(other));
        RunSQL({"INSERT INTO M (OXAIDFIELD, Shot, Title, Amount, Price, Extra, Tail) "
                "VALUES (1, x'00ff', 'first', 11, 1.5, 'x', x'01')"});
    }

    ASSERT_EQ(0u, table->CreateBlankRecord());
    ASSERT_EQ(0u, table->SetTextFieldValue("Title", "added"));
    ASSERT_EQ(0u, table->SetTextFieldValue("Extra", "more"));
    ASSERT_EQ(0u, table->AddNewRecord()) << LogText();
    ASSERT_EQ(0u, table->ExecuteSearch("ORDER BY OXAIDFIELD"));
    ASSERT_EQ(0u, table->MoveNextRecord());
    // (Fields added in this request keep the names they were given.)
    EXPECT_EQ(Expected("OXAIDFIELD=1 Title='first' Amount=11 Wide='' Price=1.5 Extra='x' ",
                       "oxaidfield=1 title='first' wide='' price=1.5 Extra='x' Code='' "),
              Row(table));
    ASSERT_EQ(0u, table->MoveNextRecord());
    EXPECT_EQ(Expected("OXAIDFIELD=2 Title='added' Amount=0 Wide='' Price=0 Extra='more' ",
                       "oxaidfield=2 title='added' wide='' price=0 Extra='more' Code='' "),
              Row(table));
    EXPECT_EQ(Expected("1|X'00FF'|NULL|NULL|X'01'", "1|00ff|NULL|NULL|01"), OutsideValues(other).at(0));
}

// A table made on another connection after the manager listed the tables.
TEST_P(OXADatabaseOutsideColumnsTest, ATableMadeAfterConnectingOpens)
{
    OXADatabaseManager& manager = Manager();
    RunBackendSQL({MixedTable(), MixedRows()[0]});
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, manager.OpenDatabase("M", table, 0, false));
    ASSERT_EQ(0u, table->ExecuteSearch(""));
    ASSERT_EQ(0u, table->MoveNextRecord());
    EXPECT_EQ(Row1(), Row(table));
    // A table that does not exist is still refused, and not listed.
    EXPECT_NE(0u, manager.OpenDatabase("Nowhere", table, 0, false));
    EXPECT_EQ(nullptr, manager.FindDatabaseByName("Nowhere"));
}

OXA_ON_EACH_DATABASE(OXADatabaseOutsideColumnsTest);

} // namespace
