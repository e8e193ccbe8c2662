// The engine on each database it writes SQL for: the region's SQLite file
// and a PostgreSQL server of the test binary's own, through data sources of
// the ANSI driver. The same scenario must give the same records on both.
#include "OXADatabaseTestSupport.h"

#include "OXADatabaseConnectionPool.h"
#include "OXADatabaseDialect.h"
#include "OXADatabaseFieldDescriptor.h"

namespace {

typedef OXADatabaseFieldDescriptor D;

std::string LongText()
{
    // One repeat is 27 bytes in UTF-8, so the loop stops at 2593 repeats, 70011 bytes, and the cut
    // keeps 2592 repeats and 16 bytes. That ends just after the blank behind the two Japanese
    // characters. Another text or length could split a character and leave invalid UTF-8. Quotes
    // and backslashes are included to test how the value is written into SQL.
    std::string text;
    while (text.size() < 70000)
        text += "Grüße, 東京 \\ 'quoted' ";
    return text.substr(0, 70000);
}

} // namespace

// The helpers report failures with the log text, since a status number alone says little about
// what a driver refused.
class OXADatabaseBackends : public OXADatabaseBackendTest
{
protected:
    // A table made, opened and given fields (name, descriptor) by a manager.
    OXADatabase* MakeTable(OXADatabaseManager& manager_i, const char* name_i,
                           std::initializer_list<std::pair<const char*, OXAUInt32>> fields_i)
    {
        // A status of 0 means success. This helper returns a value, so it cannot use the ASSERT
        // macros: it records the failure, and answers a null pointer when there is no table.
        // Callers check for that before they go on.
        EXPECT_EQ(0u, manager_i.CreateDatabase(name_i, "")) << name_i << "\n" << LogText();
        OXADatabase* table = nullptr;
        EXPECT_EQ(0u, manager_i.OpenDatabase(name_i, table, 2, false)) << name_i << "\n" << LogText();
        if (!table)
            return nullptr;
        for (const auto& field : fields_i)
            EXPECT_EQ(0u, table->AddField(field.first, field.second)) << field.first << "\n" << LogText();
        return table;
    }

    // Every record of a search, each as Row() gives it.
    std::vector<std::string> Found(OXADatabase& table_i, const char* search_i)
    {
        std::vector<std::string> rows;
        EXPECT_EQ(0u, table_i.ExecuteSearch(search_i)) << search_i << "\n" << LogText();
        // Any status other than 0 ends the walk, so a search without results gives an empty
        // vector. Records come in the order of the search, which matters to tests that name no
        // ORDER BY.
        for (OXAUInt32 status = table_i.MoveFirstRecord(); status == 0; status = table_i.MoveNextRecord())
            rows.push_back(Row(&table_i));
        return rows;
    }

    // A row's text with the field names as the backend gives them back:
    // PostgreSQL's catalog has every name in lower case.
    std::string Named(std::string row_i) const
    {
        if (!OnPostgreSQL())
            return row_i;
        // Just the mixed-case names used in the expected rows are listed; a test with another such
        // name has to add it here. The "=" is part of the search, so the word alone inside a value
        // is left as it is.
        for (const char* name : {"OXAIDFIELD", "Name"}) {
            const std::string from = std::string(name) + "=";
            std::string to = from;
            // The conversion to unsigned char is needed because std::tolower is undefined for
            // negative values.
            for (char& byte : to)
                byte = static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
            for (size_t at = row_i.find(from); at != std::string::npos; at = row_i.find(from, at + to.size()))
                row_i.replace(at, from.size(), to);
        }
        return row_i;
    }
};

TEST_P(OXADatabaseBackends, TheManagerKnowsTheDatabaseBehindTheDriver)
{
    // Both databases are reached through ODBC, so the manager has to find out which one is behind
    // the driver. The dialect it settles on decides how the SQL is written.
    EXPECT_EQ(OnPostgreSQL() ? OXADatabaseDialect::kPostgreSQL : OXADatabaseDialect::kSQLite,
              Manager().GetDialect());
}

TEST_P(OXADatabaseBackends, TablesOfAnyNameAreMadeFilledAndReadBackByAnotherConnection)
{
    // A plain name in mixed case, a reserved word and a name with "-".
    for (const char* name : {"People", "order", "my-list"}) {
        SCOPED_TRACE(name);
        // Covers a sized and indexed text, an integer, a float with 2 as its size, a boolean and a
        // text without a size, to see how each kind survives the way to the catalog and back.
        OXADatabase* table = MakeTable(Manager(), name,
                                       {{"Name", Kind(D::kTextKind, 40) | D::kIndexedFlag},
                                        {"age", Kind(D::kIntegerKind)},
                                        {"price", Kind(D::kFloatKind, 2)},
                                        {"member", Kind(D::kBooleanKind)},
                                        {"notes", Kind(D::kLongTextKind)}});
        ASSERT_NE(nullptr, table);
        const std::string longText = LongText();
        struct Record {
            const char* name;
            int age;
            double price;
            bool member;
            std::string notes;
        };
        // The values are chosen for what can go wrong on the way: 70000 bytes of text, a negative
        // number, quotes, a backslash and a character outside ASCII. 10.25 and 0.5 are exact in
        // binary, so rounding cannot change how they print.
        const Record records[] = {{"Ann", 31, 10.25, true, longText}, {"Zoë 'Z'", -7, 0.5, false, "back\\slash"}};
        for (const Record& record : records) {
            ASSERT_EQ(0u, table->CreateBlankRecord());
            table->SetTextFieldValue("Name", record.name);
            table->SetIntegerFieldValue("age", record.age);
            table->SetFloatFieldValue("price", record.price);
            table->SetBooleanFieldValue("member", record.member);
            // The length is passed along, so the text does not depend on a terminating zero.
            table->SetLongTextFieldValue("notes", OXAString(record.notes.data(), record.notes.size()));
            ASSERT_EQ(0u, table->AddNewRecord()) << LogText();
        }

        OXADatabase* reopened = nullptr;
        ASSERT_EQ(0u, Manager().OpenDatabase(name, reopened, 2, false)) << LogText();
        // The descriptors now come from the database itself, so they name the kinds it stores:
        // text is read back as VarChar, boolean as Bit and float as Double, while size and index
        // flag are kept. Asking for "name" finds the field made as "Name", so letter case does not
        // matter here.
        EXPECT_EQ(Kind(D::kVarCharKind, 40) | D::kIndexedFlag, reopened->GetFieldInfo("name"));
        EXPECT_EQ(Kind(D::kBitKind), reopened->GetFieldInfo("member"));
        EXPECT_EQ(Kind(D::kDoubleKind, 2), reopened->GetFieldInfo("price"));
        // Record identifiers start at 1, so this finds all records, and the ORDER BY fixes their
        // sequence.
        const std::vector<std::string> rows = Found(*reopened, "OXAIDFIELD>'0' ORDER BY OXAIDFIELD");
        ASSERT_EQ(2u, rows.size());
        // The long text is joined on after Named() has done its work, so the value is compared
        // exactly as it was stored.
        EXPECT_EQ(Named("OXAIDFIELD=1 Name='Ann' age=31 price=10.25 member=1 notes='") + longText + "' ", rows[0]);
        EXPECT_EQ(Named("OXAIDFIELD=2 Name='Zoë 'Z'' age=-7 price=0.5 member=0 notes='back\\slash' "), rows[1]);
    }
}

TEST_P(OXADatabaseBackends, SearchesReadTextAsTheSearchLanguageMeansIt)
{
    OXADatabase* table = MakeTable(Manager(), "texts", {{"word", Kind(D::kTextKind, 40)},
                                                        {"flag", Kind(D::kBooleanKind)}});
    ASSERT_NE(nullptr, table);
    // Besides letter case, the words hold the characters that mean something to SQL's LIKE or to
    // string literals: "%", "_", the backslash and "!". In the search language they are plain
    // characters; the wildcard is "*".
    for (const char* word : {"Smith", "smithy", "back\\slash", "100%", "a_b", "axb", "wow!"}) {
        table->CreateBlankRecord();
        table->SetTextFieldValue("word", word);
        // True for "Smith" alone, as the comparison is with a capital S.
        table->SetBooleanFieldValue("flag", word[0] == 'S');
        ASSERT_EQ(0u, table->AddNewRecord()) << LogText();
    }
    // A changed row moves to the end of PostgreSQL's storage: the first
    // record stays first all the same.
    ASSERT_EQ(0u, table->ExecuteSearch("word='Smith'"));
    ASSERT_EQ(0u, table->MoveFirstRecord());
    // The flag of this record was already true, so no value changes. The update is there for its
    // effect on the storage order, which the search for '*' below would reveal.
    table->SetBooleanFieldValue("flag", true);
    ASSERT_EQ(0u, table->UpdateRecord()) << LogText();
    struct Case {
        const char* search;
        std::vector<std::string> words;
    };
    // 'SMITH' finds "Smith", so case is ignored, but not "smithy", as the whole word must match
    // without a "*". 'a_b' must not find "axb", which it would if "_" reached LIKE as a wildcard.
    // The search for '*' has no ORDER BY and expects the order in which the records were added.
    const Case cases[] = {
        {"word='SMITH'", {"Smith"}},
        {"word='*'", {"Smith", "smithy", "back\\slash", "100%", "a_b", "axb", "wow!"}},
        {"word='smith*' ORDER BY word", {"Smith", "smithy"}},
        {"word='back\\slash'", {"back\\slash"}},
        {"word='100%'", {"100%"}},
        {"word='a_b'", {"a_b"}},
        {"word='wow!'", {"wow!"}},
        {"flag='1'", {"Smith"}},
        {"NOT flag='1' AND word='*b*' ORDER BY word", {"a_b", "axb", "back\\slash"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        for (const std::string& row : Found(*table, c.search)) {
            // Cuts the word out of the row's text. In a row with word='a_b' flag=0 it starts six
            // characters after the beginning of "word='" and ends before "' flag=".
            const size_t start = row.find("word='") + 6;
            words.push_back(row.substr(start, row.find("' flag=") - start));
        }
        EXPECT_EQ(c.words, words) << c.search;
    }
}

TEST_P(OXADatabaseBackends, UniqueFieldsOfOneNameLiveInManyTables)
{
    OXADatabaseManager& manager = Manager();
    // Index and constraint names have to be unique beyond a single table in both databases. A name
    // made from the field alone would work for the first table and collide in the second.
    for (const char* name : {"first", "second"}) {
        OXADatabase* table = MakeTable(manager, name, {{"code", Kind(D::kTextKind, 8) | D::kUniqueFlag}});
        ASSERT_NE(nullptr, table);
        // The field was made with the unique flag alone and comes back as indexed as well.
        EXPECT_EQ(Kind(D::kVarCharKind, 8) | D::kIndexedFlag | D::kUniqueFlag, table->GetFieldInfo("code"));
        table->CreateBlankRecord();
        table->SetTextFieldValue("code", "A1");
        EXPECT_EQ(0u, table->AddNewRecord()) << LogText();
        // The same value again: the database must refuse it, which shows that the constraint
        // really exists and is not just noted in the descriptor.
        table->CreateBlankRecord();
        table->SetTextFieldValue("code", "A1");
        EXPECT_NE(0u, table->AddNewRecord());
        // Dropped with its constraint, and made again.
        ASSERT_EQ(0u, table->DeleteAllRecords());
        // Adding the field again succeeds only if its constraint went away with it; a constraint
        // left behind would still hold the name.
        EXPECT_EQ(0u, table->DeleteField("code")) << LogText();
        EXPECT_EQ(0u, table->AddField("code", Kind(D::kTextKind, 8) | D::kUniqueFlag)) << LogText();
    }
}

TEST_P(OXADatabaseBackends, AnExportNamesTheIdentifierAsItIsWritten)
{
    OXADatabase* table = MakeTable(Manager(), "listing", {{"Title", Kind(D::kTextKind, 20)}});
    ASSERT_NE(nullptr, table);
    table->CreateBlankRecord();
    table->SetTextFieldValue("Title", "one");
    ASSERT_EQ(0u, table->AddNewRecord());
    OXAUInt32 count = 0;
    const std::string path = myRoot + "/listing.txt";
    // The first line of the export marks the format, the second lists each field with its
    // descriptor, and the records follow with tabs between the values.
    ASSERT_EQ(0u, table->Export(path.c_str(), "OXAIDFIELD,Title", count)) << LogText();
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // The identifier appears as the backend reports it, in lower case on PostgreSQL, while "Title"
    // keeps the case it was asked for on both.
    EXPECT_EQ(OnPostgreSQL() ? "!Generated by OXA!\n(I,X,Q)oxaidfield\t(T,20)Title\n1\tone\n"
                             : "!Generated by OXA!\n(I,X,Q)OXAIDFIELD\t(T,20)Title\n1\tone\n",
              text.str());
}

TEST_P(OXADatabaseBackends, ATableMadeByAnotherConnectionMeanwhileIsTheOneAskedFor)
{
    // This manager is taken before the table is made through another one, so its picture of the
    // database is out of date when it tries to create the same table.
    OXADatabaseManager& late = Manager();
    ASSERT_NE(nullptr, MakeTable(Manager(), "shared", {{"n", Kind(D::kIntegerKind)}}));
    // The late connection's list predates the table: its CREATE is refused,
    // and the table is there.
    EXPECT_EQ(0u, late.CreateDatabase("shared", "")) << LogText();
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, late.OpenDatabase("shared", table, 2, false));
    // The field was added through the other manager. Finding it proves that this is the shared
    // table and not a new, empty one.
    EXPECT_NE(0u, table->GetFieldInfo("n"));
}

// Runs the tests of this suite once for each backend; a new TEST_P of the suite joins in without
// further work.
OXA_ON_EACH_DATABASE(OXADatabaseBackends);

// The SQLite driver string names the region's file: only a server database
// is named by its data source.
class OXADatabaseOnAServer : public OXADatabaseBackendTest
{
protected:
    void TearDown() override
    {
        // The managers go first, since they may still use connections. The pool belongs to the
        // whole process, so a connection left idle there would reach the next test and upset its
        // count of idle connections.
        myManagers.clear();
        OXADatabaseConnectionPool::OfProcess().CloseAll();
        OXADatabaseBackendTest::TearDown();
    }

    // One request: a manager that keeps its connection adds a record to
    // "visits" and reads the count back, then shuts down.
    void Request(int expectedCount_i)
    {
        myManagers.push_back(
            std::make_unique<OXADatabaseManager>(OXAString(myDataSource.c_str()), OXAString(), OXAString()));
        OXADatabaseManager& manager = *myManagers.back();
        // The log and the wish to keep the connection are set before Initialize(), so that a
        // failed connection is already logged and the setting is in place when it is made.
        manager.SetLogFile(*myLog);
        manager.SetKeepsConnection(true);
        ASSERT_EQ(0u, manager.Initialize(OXAString(DatabaseFolder().c_str()))) << LogText();
        OXADatabase* table = nullptr;
        // The first request finds no "visits" table, so this call has to make it; later requests
        // open the one that is there.
        ASSERT_EQ(0u, manager.OpenDatabase("visits", table, 0, true)) << LogText();
        // A descriptor of 0 means that the field does not exist yet, which is so on the first
        // request only.
        if (table->GetFieldInfo("page") == 0) {
            ASSERT_EQ(0u, table->AddField("page", Kind(OXADatabaseFieldDescriptor::kTextKind, 20))) << LogText();
        }
        ASSERT_EQ(0u, table->CreateBlankRecord());
        table->SetTextFieldValue("page", "home");
        ASSERT_EQ(0u, table->AddNewRecord()) << LogText();
        OXAUInt32 count = 0;
        ASSERT_EQ(0u, table->ExecuteSearch("page='home'")) << LogText();
        ASSERT_EQ(0u, table->CountResults(count)) << LogText();
        // The count includes the records of earlier requests. It shows that they all reach the
        // same table, also across the server's restart.
        EXPECT_EQ(static_cast<OXAUInt32>(expectedCount_i), count);
        manager.CloseDatabase(table);
        // The request ends with a proper shutdown. The connection is then idle in the pool and can
        // be taken by the manager of the next request.
        ASSERT_EQ(0u, manager.ShutDown()) << LogText();
    }
};

TEST_P(OXADatabaseOnAServer, AKeptConnectionServesTheNextRequestsAndIsMadeAgainAfterTheServerRestarts)
{
    Request(1);
    // The server's own list of processes serves as the identity of the connection, because
    // PostgreSQL runs one process for each connection.
    const std::string first = ServerProcesses();
    ASSERT_FALSE(first.empty());
    // The manager has shut down, yet its connection is still open and waiting.
    EXPECT_EQ(1u, OXADatabaseConnectionPool::OfProcess().GetIdleCount());
    Request(2);
    Request(3);
    EXPECT_EQ(first, ServerProcesses()) << "one connection, the same server process";

    std::string error;
    ASSERT_TRUE(OXAPostgreSQLServer::Shared(error)->Restart());
    // The restart ended the server's side of the connection without the pool being told, so the
    // pool may still hold one that no longer works.
    EXPECT_EQ("", ServerProcesses());
    // Must succeed although the kept connection is dead. The count of 4 also shows that the record
    // is added once and not twice when the connection is made again.
    Request(4);
    const std::string again = ServerProcesses();
    EXPECT_FALSE(again.empty());
    EXPECT_NE(first, again);
    // The new connection has to be kept in its turn, so the process stays the same from here on.
    Request(5);
    EXPECT_EQ(again, ServerProcesses());
}

TEST_P(OXADatabaseOnAServer, ADriverStringThatNamesItsDataSourceIsUsedAsItStands)
{
    // Here the manager gets a complete driver string, not the bare name of a data source that the
    // other tests of this suite pass. It must not be wrapped in a second "DSN=".
    OXADatabaseManager& manager = NewManager("DSN=" + myDataSource + ";");
    ASSERT_EQ(0u, manager.Initialize(OXAString(DatabaseFolder().c_str()))) << LogText();
    EXPECT_EQ("DSN=" + myDataSource + ";", Text(manager.GetODBCDataSource()));
    EXPECT_EQ(OXADatabaseDialect::kPostgreSQL, manager.GetDialect());
}

// Runs with PostgreSQL alone, since these tests need a server with processes that can be listed
// and restarted.
INSTANTIATE_TEST_SUITE_P(Databases, OXADatabaseOnAServer, ::testing::Values(OXATestBackend::kPostgreSQL),
                         OXATestBackendName);

TEST(OXADatabaseDialect, PostgreSQLQuotesNamesOutsideLiteralsOnly)
{
    // Backquoted names become double-quoted and lower case. PostgreSQL folds unquoted names to
    // lower case by itself, so `Order` and a plain Order then mean the same table, and unquoted
    // names can stay as they are.
    struct Case {
        const char* sql;
        const char* postgresql;
    };
    // Text between single quotes must pass untouched, backquotes included. In the second case the
    // doubled quote in 'it''s `A`' does not end the literal, so `A` stays while `B` after it is
    // converted.
    const Case cases[] = {
        {"SELECT * FROM `Order` WHERE `My-Field`='`x`'", "SELECT * FROM \"order\" WHERE \"my-field\"='`x`'"},
        {"UPDATE t SET a='it''s `A`', `B`='1'", "UPDATE t SET a='it''s `A`', \"b\"='1'"},
        {"SELECT Name FROM People", "SELECT Name FROM People"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.postgresql, Text(OXADatabaseDialects::Statement(OXADatabaseDialect::kPostgreSQL, c.sql)));
        // For SQLite the statement is passed through unchanged, as it accepts backquoted names.
        EXPECT_EQ(c.sql, Text(OXADatabaseDialects::Statement(OXADatabaseDialect::kSQLite, c.sql)));
    }
}

TEST(OXADatabaseDialect, PostgreSQLMessagesLeaveOutTheRowsValues)
{
    // The DETAIL part of a PostgreSQL message can quote the values of a row, which do not belong
    // in a log. It is cut from the line break before "DETAIL:" up to the separator ";\n" that the
    // driver puts before its own text.
    struct Case {
        const char* message;
        const char* kept;
    };
    // In the second case a value holds ";\n" itself; stopping there would leave "b)." in the
    // message. In the third the message was cut short and has no separator, so everything from the
    // DETAIL on is dropped. The last has no DETAIL and stays whole.
    const Case cases[] = {
        {"ERROR: duplicate key value violates unique constraint \"u\"\nDETAIL: Key (code)=(secret) already "
         "exists.;\nError while executing the query",
         "ERROR: duplicate key value violates unique constraint \"u\";\nError while executing the query"},
        // A value holding the driver's separator: only the last one counts.
        {"ERROR: x\nDETAIL: Failing row contains (1, a;\nb).;\nError while executing the query",
         "ERROR: x;\nError while executing the query"},
        {"ERROR: x\nDETAIL: Key (code)=(cut at the buffe", "ERROR: x"},
        {"ERROR: relation \"t\" does not exist;\nError while executing the query",
         "ERROR: relation \"t\" does not exist;\nError while executing the query"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.kept, Text(OXADatabaseDialects::DriverMessage(OXADatabaseDialect::kPostgreSQL, c.message)));
        // The same messages pass through unchanged for SQLite, so the cut depends on the dialect
        // and not on the text alone.
        EXPECT_EQ(c.message, Text(OXADatabaseDialects::DriverMessage(OXADatabaseDialect::kSQLite, c.message)));
    }
}
