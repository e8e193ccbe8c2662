// The result cursor: moves on the driver's own cursor and on tables limited
// to relative or forward-only fetches, moving to a record by its identifier,
// counts, and the typed field values.
#include "OXADatabaseTestSupport.h"

#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseFieldDescriptor.h"

#include <functional>

namespace {

// Zero is the success status throughout, so each move below is checked against either 0 or one of
// these words. The first two mean that the move ran off an end of the result.
constexpr OXAUInt32 kEOF = OXA_FCC("MEOF");
constexpr OXAUInt32 kBOF = OXA_FCC("MBOF");
constexpr OXAUInt32 kNotFound = OXA_FCC("MNtF");
constexpr OXAUInt32 kWrongType = OXA_FCC("MITp");
constexpr OXAUInt32 kDriverRefused = OXA_FCC("MODr");

// Cursor words for a table that may only use some fetches (the words of
// the manager's probe: static cursor 0x0001, its next 0x0002, absolute
// 0x0004, relative 0x0008; forward-only 0x1000 with next 0x2000).
constexpr OXAUInt32 kRelativeOnlyCursor = 0x0001 | 0x0002 | 0x0008;
// With neither the absolute nor the relative bit set, fetching the next row is the one movement
// left to such a table.
constexpr OXAUInt32 kForwardOnlyCursor = 0x1000 | 0x2000;

// Table R: rows 1 to 100, Title "row N", Amount 10 N, Price N + 0.5, Flag
// for odd N, Big 1000 N, Body "body N".
class OXADatabaseCursorTest : public OXADatabaseBackendTest
{
protected:
    void SetUp() override
    {
        OXADatabaseBackendTest::SetUp();
        // This connection is separate from the manager's. It creates the rows, later changes them
        // behind the back of the table under test, and carries the tables made by LimitedTable.
        mySetup = std::make_unique<OXATestODBCConnection>(BackendConnectionString());
        if (OnPostgreSQL()) {
            // The identifier is left out of the inserts, so the serial column numbers the rows 1
            // to 100 in the order of the list. The tests rely on the identifier being equal to N.
            ASSERT_TRUE(SQL_SUCCEEDED(mySetup->Run("CREATE TABLE R (OXAIDFIELD SERIAL PRIMARY KEY, "
                                                   "Title VARCHAR(40), Amount INTEGER, Price FLOAT8, Flag BOOLEAN, "
                                                   "Big BIGINT, Body TEXT)")));
            // One statement carries all the rows; n = 3 adds ('row 3',30,3.5,'1',3000,'body 3').
            // Flag is quoted because PostgreSQL accepts the text '1' for a boolean column but not
            // the bare integer.
            std::string rows = "INSERT INTO R (Title,Amount,Price,Flag,Big,Body) VALUES ";
            for (int n = 1; n <= 100; ++n)
                rows += std::string(n > 1 ? "," : "") + "('row " + std::to_string(n) + "'," +
                        std::to_string(10 * n) + "," + std::to_string(n) + ".5,'" + std::to_string(n % 2) + "'," +
                        std::to_string(1000 * n) + ",'body " + std::to_string(n) + "')";
            ASSERT_TRUE(SQL_SUCCEEDED(mySetup->Run(rows)));
        } else {
            // In SQLite an INTEGER PRIMARY KEY that an insert leaves out becomes the largest
            // identifier plus one, which again gives 1 to 100 in insertion order.
            ASSERT_TRUE(SQL_SUCCEEDED(mySetup->Run("CREATE TABLE R (OXAIDFIELD INTEGER PRIMARY KEY, "
                                                   "Title VARCHAR(40), Amount INTEGER, Price DOUBLE, Flag BIT, "
                                                   "Big BIGINT, Body TEXT)")));
            // Grouping the hundred inserts in one transaction spares a commit for each. The
            // manager's connection sees the rows only after the COMMIT, so that has to come before
            // the table is opened.
            mySetup->Run("BEGIN");
            for (int n = 1; n <= 100; ++n) {
                const std::string row = "INSERT INTO R (Title,Amount,Price,Flag,Big,Body) VALUES ('row " +
                                        std::to_string(n) + "'," + std::to_string(10 * n) + "," + std::to_string(n) +
                                        ".5," + std::to_string(n % 2) + "," + std::to_string(1000 * n) + ",'body " +
                                        std::to_string(n) + "')";
                ASSERT_TRUE(SQL_SUCCEEDED(mySetup->Run(row)));
            }
            mySetup->Run("COMMIT");
        }
        myManager = &Manager();
        // R must exist by now, because the opened table's field list mirrors the columns of R. The
        // last argument and the mode 0 give the plain open that the other tests compare with.
        ASSERT_EQ(0u, myManager->OpenDatabase("R", myTable, 0, false));
        ASSERT_NE(nullptr, myTable);
        myTypeMap = myManager->GetODBCTypeMap();
    }

    void TearDown() override
    {
        // The limited tables run on the connection owned by mySetup, so they have to be destroyed
        // before it. The base class takes down its own part last, in the reverse order of SetUp.
        myLimitedTables.clear();
        mySetup.reset();
        OXADatabaseBackendTest::TearDown();
    }

    // R opened again on the setup connection with only the given fetches.
    OXADatabase* LimitedTable(OXAUInt32 cursorFlags_i)
    {
        // Only the cursor word differs from what the manager found out about the driver; the
        // support flags are passed on unchanged. The vector owns the table through its own
        // unique_ptr, so a returned pointer stays valid when another table is added.
        myLimitedTables.push_back(std::make_unique<OXADatabase>(
            OXAStringID("R", kOXAIgnoreCase), OXAString(DatabaseFolder().c_str()), nullptr, myLog.get(),
            myManager->GetODBCSupportFlags(), cursorFlags_i, mySetup->GetConnection(), &myTypeMap));
        OXADatabase* table = myLimitedTables.back().get();
        // A failed open is reported with EXPECT because GoogleTest's ASSERT macros return without
        // a value and cannot be used in a function that returns a pointer.
        EXPECT_EQ(0u, table->OpenDatabase(0));
        return table;
    }

    // This reads the field values held in the table object, not the database. After a move that
    // fails it therefore still gives the identifier of the row loaded last, which several tests
    // check.
    static int Id(OXADatabase* table_i) { return table_i->GetIntegerFieldValue(kOXADatabaseIDFieldName); }

    static OXAUInt32 MoveTo(OXADatabase* table_i, OXAUInt32 id_i)
    {
        // The key travels as an address, a byte count and a type tag. Passing the address of the
        // by-value parameter is enough because the key is needed only during the call.
        return table_i->MoveToRecord(&id_i, sizeof id_i, kOXABufferTypeUnsigned);
    }

    static OXAUInt32 MoveTo(OXADatabase* table_i, const std::string& key_i)
    {
        // MoveToRecord takes a pointer to non-const data, hence the cast. The size excludes the
        // terminator, so an empty string arrives as a key of length 0.
        return table_i->MoveToRecord(const_cast<char*>(key_i.data()), static_cast<unsigned int>(key_i.size()),
                                     kOXABufferTypeText);
    }

    std::unique_ptr<OXATestODBCConnection> mySetup;
    OXADatabaseManager* myManager = nullptr;
    OXADatabase* myTable = nullptr;
    // LimitedTable hands out the address of this map, so it is a member that lives as long as the
    // tables rather than a local copy.
    OXAODBCDataTypeMap myTypeMap;
    std::vector<std::unique_ptr<OXADatabase>> myLimitedTables;
};

TEST_P(OXADatabaseCursorTest, TheDriversCursorFetchesAbsoluteAndRelative)
{
    // The mode word combines the cursor type, cut out by kCursorTypeMask, with separate bits for
    // the fetches that are allowed.
    const OXAUInt32 mode = myTable->GetCursorMode();
    // psqlODBC's scrollable cursor is keyset-driven.
    EXPECT_EQ(static_cast<OXAUInt32>(OnPostgreSQL() ? SQL_CURSOR_KEYSET_DRIVEN : SQL_CURSOR_STATIC),
              mode & OXADatabase::kCursorTypeMask);
    EXPECT_NE(0u, mode & OXADatabase::kCursorCanFetchAbsolute);
    EXPECT_NE(0u, mode & OXADatabase::kCursorCanFetchRelative);

    // The largest Amount is 1000, so the search succeeds with no rows. On such an empty result
    // even the move to the last row reports the end.
    ASSERT_EQ(0u, myTable->ExecuteSearch("Amount>'5000'"));
    EXPECT_EQ(kEOF, myTable->MoveFirstRecord());
    EXPECT_EQ(kEOF, myTable->MoveLastRecord());
    EXPECT_EQ(kEOF, myTable->MoveNextRecord());

    ASSERT_EQ(0u, myTable->ExecuteSearch("Amount<='50'"));
    EXPECT_EQ(0u, myTable->Jump(3)); // from before the first row
    EXPECT_EQ(3, Id(myTable));
    EXPECT_EQ(0u, myTable->Jump(0));
    EXPECT_EQ(3, Id(myTable));
    // As a signed 32-bit number 0xFFFFFFFE is -2, so the jump goes from row 3 to row 1.
    EXPECT_EQ(0u, myTable->Jump(0xFFFFFFFEu)); // a backward offset
    EXPECT_EQ(1, Id(myTable));
    EXPECT_EQ(0u, myTable->MoveLastRecord());
    EXPECT_EQ(5, Id(myTable));
    EXPECT_EQ(0u, myTable->MovePrevRecord());
    EXPECT_EQ(4, Id(myTable));
    // Five rows match and the cursor is on the fourth, so a jump of 10 runs past the end.
    EXPECT_EQ(kEOF, myTable->Jump(10));
    EXPECT_EQ(4, Id(myTable)); // the fields keep the last row
    EXPECT_EQ(0u, myTable->MoveFirstRecord());
    EXPECT_EQ(1, Id(myTable));
    // The refused step leaves the cursor before row 1 while the fields still show row 1. That is
    // why the following MoveNextRecord lands on row 1 again and only the one after it reaches row
    // 2.
    EXPECT_EQ(kBOF, myTable->MovePrevRecord());
    EXPECT_EQ(1, Id(myTable));
    EXPECT_EQ(0u, myTable->MoveNextRecord()); // from before the first row
    EXPECT_EQ(1, Id(myTable));
    EXPECT_EQ(0u, myTable->MoveNextRecord());
    EXPECT_EQ(2, Id(myTable));
    EXPECT_EQ("row 2", Text(myTable->GetTextFieldValue("Title")));
}

TEST_P(OXADatabaseCursorTest, RelativeFetchesAloneReachBothEnds)
{
    OXADatabase* table = LimitedTable(kRelativeOnlyCursor);
    EXPECT_EQ(0u, table->GetCursorMode() & OXADatabase::kCursorCanFetchAbsolute);
    // Amounts 10 to 80 match, so the result is rows 1 to 8 and the last identifier must be 8.
    ASSERT_EQ(0u, table->ExecuteSearch("Amount<='80'"));
    EXPECT_EQ(0u, table->MoveLastRecord()); // from before the first row
    EXPECT_EQ(8, Id(table));
    EXPECT_EQ(0u, table->MoveFirstRecord());
    EXPECT_EQ(1, Id(table));
    EXPECT_EQ(0u, table->Jump(4));
    EXPECT_EQ(5, Id(table));
    // The first row now lies four rows back, and without absolute fetches it can be reached only
    // by an offset from the current row.
    EXPECT_EQ(0u, table->MoveFirstRecord()); // from the fifth row
    EXPECT_EQ(1, Id(table));
    EXPECT_EQ(kBOF, table->MovePrevRecord());
    // The step before the first row has just been reported, so this search also shows that a
    // lookup works from that position.
    EXPECT_EQ(0u, MoveTo(table, 6u));
    EXPECT_EQ("row 6", Text(table->GetTextFieldValue("Title")));
}

TEST_P(OXADatabaseCursorTest, AForwardOnlyCursorReachesTheFirstRowOnlyOnce)
{
    OXADatabase* table = LimitedTable(kForwardOnlyCursor);
    EXPECT_EQ(static_cast<OXAUInt32>(SQL_CURSOR_FORWARD_ONLY) | OXADatabase::kCursorCanFetchNext,
              table->GetCursorMode());
    ASSERT_EQ(0u, table->ExecuteSearch("Amount<='50'"));
    // This succeeds because nothing has been fetched yet: the first row is simply the next one.
    // Once row 2 is loaded, the same call would have to go backwards and is refused.
    EXPECT_EQ(0u, table->MoveFirstRecord());
    EXPECT_EQ(1, Id(table));
    EXPECT_EQ(0u, table->MoveNextRecord());
    EXPECT_EQ(2, Id(table));
    EXPECT_EQ(kDriverRefused, table->MoveFirstRecord());
    EXPECT_EQ("The ODBC driver does not support this operation.", Text(table->GetExtendedErrorInformation()));
    EXPECT_EQ(kDriverRefused, table->MovePrevRecord());
    EXPECT_EQ(kDriverRefused, table->MoveLastRecord());
    // The three refused moves must not have consumed any rows. From row 2 a jump of 2 gives row 4,
    // and a further 5 passes the end of the five rows.
    EXPECT_EQ(0u, table->Jump(2)); // fetched one row at a time
    EXPECT_EQ(4, Id(table));
    EXPECT_EQ(kEOF, table->Jump(5));

    ASSERT_EQ(0u, table->ExecuteSearch("Amount<='50'")); // a new search does not bring it back
    EXPECT_EQ(kDriverRefused, table->MoveFirstRecord());
    // Looking up a record starts from the first row, so it is refused for the same reason as
    // MoveFirstRecord. Stepping with MoveNextRecord still works and begins at row 1 of the new
    // search.
    EXPECT_EQ(kDriverRefused, MoveTo(table, 3u));
    EXPECT_EQ(0u, table->MoveNextRecord());
    EXPECT_EQ(1, Id(table));

    // A fresh table object may still rewind once: MoveToRecord scans.
    OXADatabase* fresh = LimitedTable(kForwardOnlyCursor);
    ASSERT_EQ(0u, fresh->ExecuteSearch("ORDER BY Title"));
    EXPECT_EQ(0u, MoveTo(fresh, 42u));
    EXPECT_EQ("row 42", Text(fresh->GetTextFieldValue("Title")));
    // In title order "row 43" comes right after "row 42", yet the lookup is refused: it would
    // begin with a rewind, and the first lookup has used up the only one.
    EXPECT_EQ(kDriverRefused, MoveTo(fresh, 43u));
}

// Opened to be read front to back, the table steps through a forward-only
// cursor; every such open starts at the first row again, and an open
// without the bit gives the driver's scrollable cursor back.
TEST_P(OXADatabaseCursorTest, AForwardOnlyReadStartsAgainOnEveryOpen)
{
    const OXAUInt32 scrollable = myTable->GetCursorMode();
    // The second round is the one that matters. It would fail at MoveFirstRecord if the rewind
    // spent in the first round were still remembered after closing and opening.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(0u, myTable->CloseDatabase());
        ASSERT_EQ(0u, myTable->OpenDatabase(2 | OXADatabase::kOpenReadsForwardOnly));
        EXPECT_EQ(static_cast<OXAUInt32>(SQL_CURSOR_FORWARD_ONLY) | OXADatabase::kCursorCanFetchNext,
                  myTable->GetCursorMode());
        // Rows 50 to 100 match, which is 51 rows. The walk goes from 50 by a jump of 30 to 80, and
        // then 20 single steps reach 100.
        ASSERT_EQ(0u, myTable->ExecuteSearch("Amount>='500' ORDER BY Amount"));
        ASSERT_EQ(0u, myTable->MoveFirstRecord());
        EXPECT_EQ(50, Id(myTable));
        OXAUInt32 count = 0;
        ASSERT_EQ(0u, myTable->CountResults(count)); // another statement while the rows are stepped
        EXPECT_EQ(51u, count);
        EXPECT_EQ(0u, myTable->Jump(30));
        EXPECT_EQ(80, Id(myTable));
        int rows = 0;
        while (myTable->MoveNextRecord() == 0)
            ++rows;
        EXPECT_EQ(20, rows);
        // The loop ends on the end status, which leaves the fields of row 100 in place. Going back
        // is still refused there.
        EXPECT_EQ(100, Id(myTable));
        EXPECT_EQ(kDriverRefused, myTable->MovePrevRecord());
    }
    ASSERT_EQ(0u, myTable->CloseDatabase());
    ASSERT_EQ(0u, myTable->OpenDatabase(0));
    // The whole word is compared, so neither the forward-only type nor its reduced fetch bits may
    // linger after the plain open.
    EXPECT_EQ(scrollable, myTable->GetCursorMode());
    ASSERT_EQ(0u, myTable->ExecuteSearch("Amount<='50'"));
    EXPECT_EQ(0u, myTable->MoveLastRecord());
    EXPECT_EQ(5, Id(myTable));
    EXPECT_EQ(0u, myTable->MovePrevRecord());
    EXPECT_EQ(4, Id(myTable));
}

TEST_P(OXADatabaseCursorTest, MoveToRecordFindsEveryRowOfTheResult)
{
    // An empty search selects every row. The identifiers below mix both ends, neighbours and long
    // moves in either direction, so that a lookup cannot depend on where the previous one stopped.
    ASSERT_EQ(0u, myTable->ExecuteSearch(""));
    for (OXAUInt32 id : {7u, 1u, 100u, 55u, 56u, 2u, 99u}) {
        EXPECT_EQ(0u, MoveTo(myTable, id)) << id;
        EXPECT_EQ(static_cast<int>(id), Id(myTable));
        EXPECT_EQ("row " + std::to_string(id), Text(myTable->GetTextFieldValue("Title")));
        EXPECT_EQ(static_cast<int>(10 * id), myTable->GetIntegerFieldValue("Amount"));
    }
    // 1000 lies above the largest identifier and 0 below the smallest, so the search has to give
    // up at either end.
    EXPECT_EQ(kNotFound, MoveTo(myTable, 1000u));
    EXPECT_EQ(kNotFound, MoveTo(myTable, 0u));

    // Identifiers not in ascending order: the stepping search misses, the
    // scan behind it does not.
    ASSERT_EQ(0u, myTable->ExecuteSearch("ORDER BY Title desc"));
    for (OXAUInt32 id : {7u, 100u, 10u, 1u}) {
        // Titles sort as text, so the descending result ends with row 11, row 100, row 10, row 1.
        // A search that assumes ordered identifiers would turn the wrong way around 100.
        EXPECT_EQ(0u, MoveTo(myTable, id)) << id;
        EXPECT_EQ(static_cast<int>(id), Id(myTable));
    }
    EXPECT_EQ(kNotFound, MoveTo(myTable, 101u));

    ASSERT_EQ(0u, myTable->ExecuteSearch("Amount>'500'"));
    // Row 7 exists in the table, but its Amount of 70 is outside the search. Lookups cover the
    // current result, not the whole table.
    EXPECT_EQ(kNotFound, MoveTo(myTable, 7u));
    EXPECT_EQ(0u, MoveTo(myTable, 70u));
    ASSERT_EQ(0u, myTable->ExecuteSearch("Amount>'5000'"));
    // With no rows at all the end status is returned instead of the not-found one, so callers have
    // to expect both.
    EXPECT_EQ(kEOF, MoveTo(myTable, 7u));
}

TEST_P(OXADatabaseCursorTest, MoveToRecordConvertsTheKeyByTheFieldsKind)
{
    ASSERT_EQ(0u, myTable->ExecuteSearch(""));
    EXPECT_EQ(0u, MoveTo(myTable, std::string("12")));
    EXPECT_EQ(12, Id(myTable));
    // For an integer identifier the fraction is cut off, not rounded: 12.7 finds row 12, while
    // rounding would find row 13.
    double twelvePointSeven = 12.7;
    EXPECT_EQ(0u, myTable->MoveToRecord(&twelvePointSeven, sizeof twelvePointSeven, kOXABufferTypeDouble));
    EXPECT_EQ(12, Id(myTable));
    OXASInt32 thirteen = 13;
    EXPECT_EQ(0u, myTable->MoveToRecord(&thirteen, sizeof thirteen, kOXABufferTypeSigned));
    EXPECT_EQ(13, Id(myTable));

    // A text key for a numeric identifier must be a number.
    for (const char* key : {"1 OR 1=1", "", "12abc", "0x10"}) {
        // The whole text has to be a decimal number. Reading just the leading digits would take
        // "12abc" as 12 and "1 OR 1=1" as 1, and both rows exist.
        EXPECT_EQ(kWrongType, MoveTo(myTable, std::string(key))) << key;
        EXPECT_EQ("The specified buffer type cannot be converted to the required field type.",
                  Text(myTable->GetExtendedErrorInformation()));
    }
    // The buffer holds a usable 13, so the refusal comes from the type tag alone.
    EXPECT_EQ(kWrongType, myTable->MoveToRecord(&thirteen, sizeof thirteen, 0x60000000u));
    // 1e12 is far above 4294967295, the largest unsigned 32-bit value. It is refused as a wrong
    // type instead of being wrapped to some other identifier.
    double huge = 1e12;
    EXPECT_EQ(kWrongType, myTable->MoveToRecord(&huge, sizeof huge, kOXABufferTypeDouble));

    // A text identifier is compared ignoring letter case, by scanning.
    myTable->SetODBCUniqueIDFieldName("Title");
    EXPECT_EQ(0u, MoveTo(myTable, std::string("ROW 9")));
    EXPECT_EQ(9, Id(myTable));
    // A float identifier takes the double as it is.
    myTable->SetODBCUniqueIDFieldName("Price");
    // Row 20 has the Price 20.5. Cutting the key to 20, as for an integer identifier, would match
    // no row.
    double price = 20.5;
    EXPECT_EQ(0u, myTable->MoveToRecord(&price, sizeof price, kOXABufferTypeDouble));
    EXPECT_EQ(20, Id(myTable));
    EXPECT_EQ(0u, MoveTo(myTable, std::string("30.5")));
    EXPECT_EQ(30, Id(myTable));
    myTable->SetODBCUniqueIDFieldName("Nothing");
    // A missing identifier field shares its status with a missing record; only the extended text
    // tells the two apart.
    EXPECT_EQ(kNotFound, MoveTo(myTable, 3u));
    EXPECT_EQ("No unique ID field was found.", Text(myTable->GetExtendedErrorInformation()));
}

TEST_P(OXADatabaseCursorTest, CountsRunOnTheirOwnStatement)
{
    // psqlODBC reports COUNT; SQLite's driver does not.
    EXPECT_EQ(OnPostgreSQL(), (myManager->GetODBCSupportFlags() & OXADatabaseManager::kSupportCount) != 0);
    EXPECT_EQ(100u, myTable->GetResultCount()); // no search: every row
    EXPECT_EQ(100u, myTable->GetRecordCount());

    ASSERT_EQ(0u, myTable->ExecuteSearch("Amount>'500'"));
    ASSERT_EQ(0u, myTable->MoveFirstRecord());
    // Clearing here drops the statements of the search and the move, so the comparison covers
    // exactly what the count sends. The count repeats the WHERE part of the search.
    myRecorder.Clear();
    EXPECT_EQ(50u, myTable->GetResultCount());
    // The driver reports no COUNT, but SQLite answers it.
    EXPECT_EQ((std::vector<std::string>{
                  Expected("SELECT Count(*) FROM R WHERE Amount > 500", "SELECT Count(*) FROM r WHERE amount > 500")}),
              myRecorder.myStatements);
    // A table of a database not known to answer it fetches the rows.
    OXADatabase* fetching = LimitedTable(myManager->GetODBCCursorFlags());
    // This table gets the manager's full cursor word, so it is not limited in its fetches. On
    // SQLite it reads the rows and counts them, while on PostgreSQL the COUNT support flag is
    // enough for a Count(*) statement.
    fetching->SetStatementObserver(&myRecorder);
    ASSERT_EQ(0u, fetching->ExecuteSearch("Amount>'500'"));
    myRecorder.Clear();
    EXPECT_EQ(50u, fetching->GetResultCount());
    EXPECT_EQ((std::vector<std::string>{
                  Expected("SELECT * FROM R WHERE Amount > 500", "SELECT Count(*) FROM R WHERE amount > 500")}),
              myRecorder.myStatements);
    // The new row comes in through the other connection with an Amount of 9999, so it belongs to
    // the search as well. The counts rise to 51 and 101 only if they are asked from the database
    // again.
    ASSERT_TRUE(SQL_SUCCEEDED(mySetup->Run("INSERT INTO R (Title,Amount) VALUES ('late',9999)")));
    EXPECT_EQ(51u, myTable->GetResultCount());
    EXPECT_EQ(101u, myTable->GetRecordCount());
    // The search cursor did not move.
    EXPECT_EQ(0u, myTable->MoveNextRecord());
    EXPECT_EQ(52, Id(myTable));
    myTable->ClearSearchResults();
    EXPECT_EQ(101u, myTable->GetResultCount());

    // A count that fails is no zero the caller could act on.
    ASSERT_TRUE(SQL_SUCCEEDED(mySetup->Run("DROP TABLE R")));
    // Starting from 7 shows that the method itself writes the 0 when it fails. The returned status
    // is what separates this from a true count of zero.
    OXAUInt32 count = 7;
    EXPECT_EQ(kDriverRefused, myTable->CountRecords(count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(kDriverRefused, myTable->CountResults(count));
    // This form returns just the number and has no status, so the failure is looked for in the
    // log. For SQLite the line there names the plain SELECT that fetches rows.
    EXPECT_EQ(0u, myTable->GetRecordCount());
    EXPECT_NE(std::string::npos, LogText().find(std::string("ODBC: (-1) SQLExecDirect failed.  Function: "
                                                            "GetRecordCount  SQL: ") +
                                                Expected("SELECT * FROM R\n", "SELECT Count(*) FROM r\n")))
        << LogText();
}

TEST_P(OXADatabaseCursorTest, RowsLoadEveryKindAndNullsClearTheirFields)
{
    const std::string longText(70000, 'L');
    // Columns that the insert does not name are NULL. The explicit identifiers put both rows ahead
    // of row 100 in the descending search.
    ASSERT_TRUE(SQL_SUCCEEDED(mySetup->Run("INSERT INTO R (OXAIDFIELD,Title) VALUES (200,'')")));
    ASSERT_TRUE(SQL_SUCCEEDED(mySetup->Run("INSERT INTO R (OXAIDFIELD,Body) VALUES (201,'" + longText + "')")));
    ASSERT_EQ(0u, myTable->ExecuteSearch("ORDER BY OXAIDFIELD desc"));

    ASSERT_EQ(0u, myTable->MoveFirstRecord());
    EXPECT_EQ(201, Id(myTable));
    EXPECT_EQ(longText, Text(myTable->GetLongTextFieldValue("Body"))); // longer than one read
    ASSERT_EQ(0u, myTable->MoveNextRecord());
    EXPECT_EQ(200, Id(myTable));
    // Row 200 is loaded right after row 201, so the 70000 characters of Body must be gone by now.
    // Most kinds show NULL as zero, false or empty text; the number kind can say that it is null.
    EXPECT_TRUE(myTable->GetTextFieldValue("Title").IsEmpty());
    EXPECT_EQ(0, myTable->GetIntegerFieldValue("Amount"));
    EXPECT_EQ(0.0, myTable->GetFloatFieldValue("Price"));
    EXPECT_FALSE(myTable->GetBooleanFieldValue("Flag"));
    EXPECT_TRUE(myTable->GetNumberFieldValue("Big").IsNull());
    EXPECT_TRUE(myTable->GetLongTextFieldValue("Body").IsEmpty());

    ASSERT_EQ(0u, myTable->MoveNextRecord());
    EXPECT_EQ(100, Id(myTable));
    // Field names are matched regardless of letter case, here "title" for Title and "AMOUNT" for
    // Amount.
    EXPECT_EQ("row 100", Text(myTable->GetTextFieldValue("title")));
    EXPECT_EQ(1000, myTable->GetIntegerFieldValue("AMOUNT"));
    EXPECT_EQ(100.5, myTable->GetFloatFieldValue("Price"));
    EXPECT_FALSE(myTable->GetBooleanFieldValue("Flag"));
    EXPECT_EQ("100000", Text(myTable->GetNumberFieldValue("Big").GetStringRepresentation()));
    EXPECT_EQ("body 100", Text(myTable->GetLongTextFieldValue("Body")));
    ASSERT_EQ(0u, myTable->MoveNextRecord());
    // Row 99 is odd, so Flag has to change from the false of row 100 to true.
    EXPECT_TRUE(myTable->GetBooleanFieldValue("Flag"));
}

TEST_P(OXADatabaseCursorTest, TypedAccessServesOnlyItsKinds)
{
    typedef OXADatabaseFieldDescriptor D;
    // The low part of the word is 2, and for this numeric field it acts as the number of decimal
    // places, as the stored values below show.
    ASSERT_TRUE(myTable->AddFieldToList("Cost", D::MakeKindBits(D::kNumericKind) | 2));
    ASSERT_TRUE(myTable->AddFieldToList("Count", D::MakeKindBits(D::kUIntegerKind)));

    struct Case {
        OXANumber value;
        const char* stored;
    };
    // Halves round away from zero, so 2.345 becomes 2.35 and -2.355 becomes -2.36. Shorter values
    // are not padded: 2.3 stays 2.3.
    for (const Case& c : {Case{OXANumber("2.345"), "2.35"}, Case{OXANumber("2.3"), "2.3"},
                          Case{OXANumber("-2.355"), "-2.36"}, Case{OXANumber("7"), "7"}}) {
        EXPECT_EQ(0u, myTable->SetNumberFieldValue("cost", c.value));
        EXPECT_EQ(c.stored, Text(myTable->GetNumberFieldValue("Cost").GetStringRepresentation()));
    }
    // 4000000000 is above 2147483647, so it would not survive a detour through a signed 32-bit
    // value.
    EXPECT_EQ(0u, myTable->SetUIntegerFieldValue("Count", 4000000000u));
    EXPECT_EQ(4000000000u, myTable->GetUIntegerFieldValue("Count"));
    EXPECT_EQ(0u, myTable->SetBooleanFieldValue("Flag", true));
    EXPECT_TRUE(myTable->GetBooleanFieldValue("Flag"));
    EXPECT_EQ(0u, myTable->SetFloatFieldValue("Price", 2.25));
    EXPECT_EQ(2.25, myTable->GetFloatFieldValue("Price"));
    EXPECT_EQ(0u, myTable->SetTextFieldValue("Title", "t"));
    EXPECT_EQ(0u, myTable->SetLongTextFieldValue("Body", "b"));
    EXPECT_EQ(0u, myTable->SetIntegerFieldValue("Amount", -5));
    EXPECT_EQ(-5, myTable->GetIntegerFieldValue("Amount"));

    // Refused kinds: the setter changes nothing and names the field.
    EXPECT_EQ(kWrongType, myTable->SetUIntegerFieldValue("Amount", 1u));
    EXPECT_EQ("Amount", Text(myTable->GetExtendedErrorInformation()));
    EXPECT_EQ(kWrongType, myTable->SetTextFieldValue("Body", "x"));
    EXPECT_EQ(kWrongType, myTable->SetNumberFieldValue("Price", OXANumber("1")));
    EXPECT_EQ(kWrongType, myTable->SetIntegerFieldValue("Count", 1));
    EXPECT_EQ("Count", Text(myTable->GetExtendedErrorInformation()));
    EXPECT_EQ(kNotFound, myTable->SetFloatFieldValue("Missing field", 1.0));
    // The name is reported in its SQL form, with the space turned into an underscore.
    EXPECT_EQ("Missing_field", Text(myTable->GetExtendedErrorInformation()));
    EXPECT_EQ(-5, myTable->GetIntegerFieldValue("Amount"));
    EXPECT_EQ("b", Text(myTable->GetLongTextFieldValue("Body")));

    // The getters have no status to return. Asked for a field of another kind, they give the empty
    // value, and here the extended text names the field.
    EXPECT_TRUE(myTable->GetTextFieldValue("Amount").IsEmpty());
    EXPECT_EQ("Amount", Text(myTable->GetExtendedErrorInformation()));
    EXPECT_EQ(0u, myTable->GetUIntegerFieldValue("Amount"));
    EXPECT_TRUE(myTable->GetNumberFieldValue("Price").IsNull());
    EXPECT_EQ("Price", Text(myTable->GetExtendedErrorInformation()));
    // This failure sets the text to Cost. The boolean getter on a wrong kind and the integer
    // getter on a missing field must then leave it as it is, so "Cost" is expected twice more.
    EXPECT_EQ(0.0, myTable->GetFloatFieldValue("Cost"));
    EXPECT_FALSE(myTable->GetBooleanFieldValue("Title")); // leaves the last error
    EXPECT_EQ("Cost", Text(myTable->GetExtendedErrorInformation()));
    EXPECT_EQ(0, myTable->GetIntegerFieldValue("Missing"));
    EXPECT_EQ("Cost", Text(myTable->GetExtendedErrorInformation()));
}

TEST_P(OXADatabaseCursorTest, ARecordBuiltWithTheSettersReadsBack)
{
    // The setters change only the values held in memory; AddNewRecord is what writes them. The
    // blank record keeps values of an earlier row from getting into the new one.
    myTable->CreateBlankRecord();
    ASSERT_EQ(0u, myTable->SetTextFieldValue("Title", "it's new"));
    ASSERT_EQ(0u, myTable->SetIntegerFieldValue("Amount", 123));
    ASSERT_EQ(0u, myTable->SetFloatFieldValue("Price", 2.5));
    ASSERT_EQ(0u, myTable->SetBooleanFieldValue("Flag", true));
    // 9876543210 does not fit in 32 bits, so it shows that the number kind carries the full BIGINT
    // value.
    ASSERT_EQ(0u, myTable->SetNumberFieldValue("Big", OXANumber("9876543210")));
    ASSERT_EQ(0u, myTable->AddNewRecord());
    // The apostrophe is doubled in the search text, whereas the setter above took the plain value.
    // Finding the row shows that the insertion stored a single apostrophe.
    ASSERT_EQ(0u, myTable->ExecuteSearch("Title='it''s new'"));
    ASSERT_EQ(0u, myTable->MoveFirstRecord());
    EXPECT_EQ(101, Id(myTable)); // the database gave the identifier
    EXPECT_EQ(123, myTable->GetIntegerFieldValue("Amount"));
    EXPECT_EQ(2.5, myTable->GetFloatFieldValue("Price"));
    EXPECT_TRUE(myTable->GetBooleanFieldValue("Flag"));
    EXPECT_EQ("9876543210", Text(myTable->GetNumberFieldValue("Big").GetStringRepresentation()));
    EXPECT_EQ(kEOF, myTable->MoveNextRecord());
}

TEST_P(OXADatabaseCursorTest, AnOperationAfterAFailureReportsNoEarlierErrorText)
{
    // Rows 1 and 2 match. The cases below run in order and build on this: the first move reaches
    // row 2, the second the end, the jump back row 1, and the count must be 2.
    ASSERT_EQ(0u, myTable->ExecuteSearch("Amount<'30' ORDER BY Amount"));
    ASSERT_EQ(0u, myTable->MoveFirstRecord());
    const std::string exported = DatabaseFolder() + "/R.txt";
    OXAUInt32 count = 0;
    OXAUInt32 key = 2;
    // The order of the entries matters: the search for 'new' relies on the insertion before it,
    // and the lambdas share count and key by reference. The count entry turns its number into a
    // status so that it fits the same signature.
    const struct
    {
        const char* name;
        std::function<OXAUInt32()> call;
        OXAUInt32 status;
    } cases[] = {
        {"a move", [&] { return myTable->MoveNextRecord(); }, 0},
        {"a move past the end", [&] { return myTable->MoveNextRecord(); }, kEOF},
        {"a jump back", [&] { return myTable->MoveFirstRecord(); }, 0},
        {"a count", [&] { return myTable->GetResultCount() == 2 ? 0u : 1u; }, 0},
        {"an update", [&] { return myTable->UpdateRecord(); }, 0},
        {"an insertion",
         [&] {
             myTable->CreateBlankRecord();
             myTable->SetTextFieldValue("Title", "new");
             return myTable->AddNewRecord();
         },
         0},
        {"a deletion", [&] { return myTable->DeleteRecordByID(&key, sizeof key, kOXABufferTypeUnsigned); }, 0},
        {"a search", [&] { return myTable->ExecuteSearch("Title='new'"); }, 0},
        {"an export", [&] { return myTable->Export(exported.c_str(), "Title", count); }, 0},
    };
    for (const auto& c : cases) {
        // Each round first plants a failure with a known text. The check after the call then
        // proves that the operation cleared it, even when the operation itself ends with the end
        // status.
        EXPECT_EQ(kNotFound, myTable->SetTextFieldValue("Nope", "x"));
        // The field accessors leave the text of the failure.
        myTable->GetTextFieldValue("Title");
        EXPECT_EQ("Nope", Text(myTable->GetExtendedErrorInformation())) << c.name;
        EXPECT_EQ(c.status, c.call()) << c.name << ": " << LogText();
        EXPECT_EQ("", Text(myTable->GetExtendedErrorInformation())) << c.name;
    }
    // A failure's own text is still there after it.
    EXPECT_EQ(kNotFound, myTable->ExecuteSearch("Nope='x'"));
    EXPECT_EQ("Nope", Text(myTable->GetExtendedErrorInformation()));
}

OXA_ON_EACH_DATABASE(OXADatabaseCursorTest);

} // namespace

TEST_P(OXADatabaseCursorTest, RemovedFieldsLeaveTheListLinkedBothWays)
{
    auto forward = [this] {
        std::string names;
        for (const OXADatabaseField* field = myTable->GetFirstField(); field; field = field->GetNextField())
            names += Text(field->GetName()) + " ";
        return names;
    };
    // This walks to the last field and then back over the previous links, putting each name in
    // front. It therefore yields the same order as the forward walk, and a difference means that
    // one direction was not relinked.
    auto backward = [this] {
        const OXADatabaseField* field = myTable->GetFirstField();
        while (field && field->GetNextField())
            field = field->GetNextField();
        std::string names;
        for (; field; field = field->GetPreviousField())
            names = Text(field->GetName()) + " " + names;
        return names;
    };
    // The removals add up, so each expected list lacks the earlier fields too. They cover a field
    // in the middle, the first, the last and another in the middle.
    const struct {
        const char* removed;
        const char* left;
    } cases[] = {
        {"Amount", "OXAIDFIELD Title Price Flag Big Body "},
        {"OXAIDFIELD", "Title Price Flag Big Body "},
        {"Body", "Title Price Flag Big "},
        {"Flag", "Title Price Big "},
    };
    // PostgreSQL's catalog gives every name in lower case.
    auto named = [this](std::string names_i) {
        // The conversion to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF.
        if (OnPostgreSQL())
            for (char& letter : names_i)
                letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        return names_i;
    };
    ASSERT_EQ(named("OXAIDFIELD Title Amount Price Flag Big Body "), forward());
    for (const auto& c : cases) {
        EXPECT_TRUE(myTable->RemoveField(c.removed)) << c.removed;
        EXPECT_EQ(named(c.left), forward()) << c.removed;
        EXPECT_EQ(named(c.left), backward()) << c.removed;
        // When the first field goes, its successor becomes the head and must not point back to the
        // removed one.
        EXPECT_EQ(nullptr, myTable->GetFirstField()->GetPreviousField()) << c.removed;
    }
    // Amount was removed by the first case, so a name no longer in the list gives false. The cast
    // in the next check selects the overload that takes a field pointer, for which null is also
    // refused.
    EXPECT_FALSE(myTable->RemoveField("Amount"));
    EXPECT_FALSE(myTable->RemoveField(static_cast<OXADatabaseField*>(nullptr)));
    EXPECT_TRUE(myTable->RemoveAllFields());
    EXPECT_EQ(nullptr, myTable->GetFirstField());
}
