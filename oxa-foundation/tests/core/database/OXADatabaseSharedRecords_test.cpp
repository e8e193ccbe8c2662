// One record read and changed by two connections at once, as by two web
// servers on one database: under value locking only the first write lands,
// the second is told the record changed, and nothing is lost.
#include "OXADatabaseTestSupport.h"

#include "OXADatabaseFieldDescriptor.h"
#include "support/OXATestBackend.h"

#include <functional>

namespace {

typedef OXADatabaseFieldDescriptor D;

} // namespace

class OXADatabaseSharedRecords : public OXADatabaseTest, public ::testing::WithParamInterface<OXATestBackend>
{
protected:
    void SetUp() override
    {
        OXADatabaseTest::SetUp();
        if (GetParam() == OXATestBackend::kPostgreSQL) {
            ASSERT_NO_FATAL_FAILURE(OXATestNewPostgreSQLDatabase(myDataSource));
            ASSERT_FALSE(myDataSource.empty());
        }
        OXADatabaseManager& maker = Server();
        ASSERT_EQ(0u, maker.CreateDatabase("Counters", "")) << LogText();
        OXADatabase* table = nullptr;
        ASSERT_EQ(0u, maker.OpenDatabase("Counters", table, 2, false)) << LogText();
        ASSERT_EQ(0u, table->AddField("Name", Kind(D::kVarCharKind, 50)));
        ASSERT_EQ(0u, table->AddField("Hits", Kind(D::kIntegerKind)));
        ASSERT_EQ(0u, table->AddField("LastIP", Kind(D::kVarCharKind, 50)));
        table->CreateBlankRecord();
        table->SetTextFieldValue("Name", "front");
        table->SetIntegerFieldValue("Hits", 0);
        ASSERT_EQ(0u, table->AddNewRecord()) << LogText();
        maker.CloseDatabase(table);
    }

    // A connection of its own, as another server's.
    OXADatabaseManager& Server()
    {
        if (GetParam() == OXATestBackend::kSQLite)
            return Connected();
        myManagers.push_back(
            std::make_unique<OXADatabaseManager>(OXAString(myDataSource.c_str()), OXAString(), OXAString()));
        OXADatabaseManager& manager = *myManagers.back();
        manager.SetLogFile(*myLog);
        EXPECT_EQ(0u, manager.Initialize(OXAString(DatabaseFolder().c_str()))) << LogText();
        return manager;
    }

    // The counter record made current in a table opened on the manager.
    OXADatabase* Read(OXADatabaseManager& manager_i, OXAUInt16 locking_i)
    {
        OXADatabase* table = nullptr;
        EXPECT_EQ(0u, manager_i.OpenDatabase("Counters", table, 2, false)) << LogText();
        if (!table)
            return nullptr;
        table->SetODBCUniqueIDFieldName("OXAIDFIELD");
        table->SetLocking(locking_i);
        EXPECT_EQ(0u, table->ExecuteSearch("Name='front'")) << LogText();
        EXPECT_EQ(0u, table->MoveFirstRecord()) << LogText();
        return table;
    }

    // Adds one hit to the current record and writes it.
    static OXAUInt32 Hit(OXADatabase* table_i, const char* address_i)
    {
        table_i->SetIntegerFieldValue("Hits", table_i->GetIntegerFieldValue("Hits") + 1);
        table_i->SetTextFieldValue("LastIP", address_i);
        return table_i->UpdateRecord();
    }

    int StoredHits()
    {
        OXADatabase* table = Read(Server(), 0);
        return table ? table->GetIntegerFieldValue("Hits") : -1;
    }

    // The log's error lines.
    std::string ErrorLines() const
    {
        myLog->Flush();
        std::ifstream file(myRoot + "/logs/OXA.log");
        std::string lines;
        for (std::string line; std::getline(file, line);)
            if (line.find("\tERROR:\t") != std::string::npos)
                lines += line + "\n";
        return lines;
    }

    std::string myDataSource;
};

TEST_P(OXADatabaseSharedRecords, TheSecondOfTwoInterleavedWritesIsRefusedAndLandsWhenRepeated)
{
    OXADatabase* first = Read(Server(), OXADatabase::kLockingValues);
    OXADatabase* second = Read(Server(), OXADatabase::kLockingValues);
    ASSERT_TRUE(first && second);
    // LastIP is NULL as read: a NULL column counts as the value read.
    ASSERT_EQ(0u, Hit(first, "10.0.0.1")) << LogText();
    EXPECT_EQ(OXA_FCC("MNtF"), Hit(second, "10.0.0.2"));
    EXPECT_EQ(1, StoredHits());
    // The refusal is expected by the caller, who repeats: no error line.
    EXPECT_EQ("", ErrorLines());

    ASSERT_EQ(0u, second->ExecuteSearch("Name='front'"));
    ASSERT_EQ(0u, second->MoveFirstRecord());
    EXPECT_EQ(0u, Hit(second, "10.0.0.2")) << LogText();
    // The write made what was written the value read: the next one lands.
    EXPECT_EQ(0u, Hit(second, "10.0.0.3")) << LogText();
    EXPECT_EQ(3, StoredHits());
}

// An ad's impression and its click-through, counted by two servers at once.
TEST_P(OXADatabaseSharedRecords, WritesOfDifferentFieldsOfOneRecordBothLand)
{
    OXADatabase* first = Read(Server(), OXADatabase::kLockingValues);
    OXADatabase* second = Read(Server(), OXADatabase::kLockingValues);
    ASSERT_TRUE(first && second);
    first->SetIntegerFieldValue("Hits", first->GetIntegerFieldValue("Hits") + 1);
    ASSERT_EQ(0u, first->UpdateRecord()) << LogText();
    // Hits as the second read it is not written back over the first's hit.
    second->SetTextFieldValue("LastIP", "10.0.0.2");
    ASSERT_EQ(0u, second->UpdateRecord()) << LogText();
    OXADatabase* stored = Read(Server(), 0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(1, stored->GetIntegerFieldValue("Hits"));
    EXPECT_EQ("10.0.0.2", stored->GetTextFieldValue("LastIP"));
    // Written unchanged, a record has nothing to lose.
    EXPECT_EQ(0u, second->UpdateRecord()) << LogText();
    EXPECT_EQ(1, StoredHits());
    EXPECT_EQ("", ErrorLines());
}

// Without the values read an update cannot tell whether it undoes another
// server's change: it is refused as changed, and lands once read again.
TEST_P(OXADatabaseSharedRecords, AValueLockedUpdateWithoutValuesReadIsRefusedUntilTheRecordIsRead)
{
    struct Case
    {
        const char* name;
        std::function<OXADatabase*()> prepare;
    };
    const Case cases[] = {
        {"locking set after the read",
         [this] {
             OXADatabase* table = Read(Server(), 0);
             table->SetLocking(OXADatabase::kLockingValues);
             return table;
         }},
        {"a blank record holding the key",
         [this] {
             OXADatabase* table = Read(Server(), OXADatabase::kLockingValues);
             const int key = table->GetIntegerFieldValue("OXAIDFIELD");
             table->CreateBlankRecord();
             table->SetIntegerFieldValue("OXAIDFIELD", key);
             table->SetTextFieldValue("Name", "front");
             return table;
         }},
        {"the field list changed since the read",
         [this] {
             OXADatabase* table = Read(Server(), OXADatabase::kLockingValues);
             EXPECT_TRUE(table->AddFieldToList("Note", Kind(D::kVarCharKind, 20)));
             return table;
         }},
    };
    int hits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OXADatabase* table = c.prepare();
        ASSERT_TRUE(table);
        // Another server's hit meanwhile.
        OXADatabase* other = Read(Server(), OXADatabase::kLockingValues);
        ASSERT_TRUE(other);
        ASSERT_EQ(0u, Hit(other, "10.0.0.9")) << LogText();
        ++hits;
        EXPECT_EQ(OXA_FCC("MNtF"), Hit(table, "10.0.0.1"));
        EXPECT_EQ(hits, StoredHits());
        EXPECT_NE("", ErrorLines());
        ASSERT_EQ(0u, table->ExecuteSearch("Name='front'")) << LogText();
        ASSERT_EQ(0u, table->MoveFirstRecord()) << LogText();
        EXPECT_EQ(0u, Hit(table, "10.0.0.1")) << LogText();
        EXPECT_EQ(++hits, StoredHits());
    }
}

// The mode set again after the read keeps what was read.
TEST_P(OXADatabaseSharedRecords, LockingSetAgainKeepsTheValuesRead)
{
    OXADatabase* first = Read(Server(), OXADatabase::kLockingValues);
    OXADatabase* second = Read(Server(), OXADatabase::kLockingValues);
    ASSERT_TRUE(first && second);
    second->SetLocking(OXADatabase::kLockingValues);
    ASSERT_EQ(0u, Hit(first, "10.0.0.1")) << LogText();
    EXPECT_EQ(OXA_FCC("MNtF"), Hit(second, "10.0.0.2"));
    EXPECT_EQ(1, StoredHits());
    EXPECT_EQ("", ErrorLines());
}

TEST_P(OXADatabaseSharedRecords, WithoutValueLockingTheLastWriteWins)
{
    OXADatabase* first = Read(Server(), 0);
    OXADatabase* second = Read(Server(), 0);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(0u, Hit(first, "10.0.0.1"));
    ASSERT_EQ(0u, Hit(second, "10.0.0.2"));
    EXPECT_EQ(1, StoredHits());
}

TEST_P(OXADatabaseSharedRecords, AFieldAddedFirstByAnotherServerIsARaceLostNotAnError)
{
    OXADatabaseManager& maker = Server();
    ASSERT_EQ(0u, maker.CreateDatabase("Votes", "")) << LogText();
    OXADatabase* first = nullptr;
    OXADatabase* second = nullptr;
    ASSERT_EQ(0u, maker.OpenDatabase("Votes", first, 2, false)) << LogText();
    OXADatabaseManager& other = Server();
    ASSERT_EQ(0u, other.OpenDatabase("Votes", second, 2, false)) << LogText();
    ASSERT_EQ(0u, first->AddField("Yes", Kind(D::kIntegerKind))) << LogText();
    // The second still knows the table without it, as the other server did.
    EXPECT_EQ(OXA_FCC("MUnq"), second->AddField("Yes", Kind(D::kIntegerKind)));
    EXPECT_EQ(ErrorLines(), "");
    EXPECT_NE(LogText().find("the column was added meanwhile"), std::string::npos) << LogText();

    // A statement refused for another reason is still an error.
    maker.CloseDatabase(first);
    ASSERT_EQ(0u, maker.DeleteDatabase("Votes")) << LogText();
    EXPECT_NE(0u, second->AddField("No", Kind(D::kIntegerKind)));
    EXPECT_NE(ErrorLines(), "") << LogText();
}

TEST_P(OXADatabaseSharedRecords, AnInsertLostOnAUniqueValueIsNoErrorWhereTheCallerExpectsIt)
{
    OXADatabaseManager& maker = Server();
    ASSERT_EQ(0u, maker.CreateDatabase("Named", "")) << LogText();
    OXADatabase* made = nullptr;
    ASSERT_EQ(0u, maker.OpenDatabase("Named", made, 2, false)) << LogText();
    ASSERT_EQ(0u, made->AddField("Name", Kind(D::kTextKind, 50) | D::kUniqueFlag)) << LogText();
    ASSERT_EQ(0u, made->AddField("Hits", Kind(D::kIntegerKind))) << LogText();
    maker.CloseDatabase(made);

    // Two servers found no counter "front" and make it at once.
    OXADatabase* tables[2] = {nullptr, nullptr};
    for (OXADatabase*& table : tables) {
        ASSERT_EQ(0u, Server().OpenDatabase("Named", table, 2, false)) << LogText();
        table->SetODBCUniqueIDFieldName("OXAIDFIELD");
        table->CreateBlankRecord();
        table->SetTextFieldValue("Name", "front");
        table->SetIntegerFieldValue("Hits", 1);
    }
    ASSERT_EQ(0u, tables[0]->AddNewRecord(OXADatabase::kAddMayLoseOnUnique)) << LogText();
    EXPECT_EQ(OXA_FCC("MUnq"), tables[1]->AddNewRecord(OXADatabase::kAddMayLoseOnUnique));
    EXPECT_EQ(ErrorLines(), "");
    // The loser counts its hit in the winner's record.
    OXADatabase* loser = tables[1];
    ASSERT_EQ(0u, loser->ExecuteSearch("Name='front'")) << LogText();
    ASSERT_EQ(0u, loser->MoveFirstRecord()) << LogText();
    loser->SetIntegerFieldValue("Hits", loser->GetIntegerFieldValue("Hits") + 1);
    ASSERT_EQ(0u, loser->UpdateRecord()) << LogText();
    ASSERT_EQ(0u, loser->ExecuteSearch("Name='front'"));
    EXPECT_EQ(1u, loser->GetResultCount());
    ASSERT_EQ(0u, loser->MoveFirstRecord());
    EXPECT_EQ(2, loser->GetIntegerFieldValue("Hits"));

    // A rename to the name another server took: asked, the same answer.
    tables[0]->CreateBlankRecord();
    tables[0]->SetTextFieldValue("Name", "back");
    ASSERT_EQ(0u, tables[0]->AddNewRecord(OXADatabase::kAddMayLoseOnUnique)) << LogText();
    ASSERT_EQ(0u, tables[0]->ExecuteSearch("Name='back'")) << LogText();
    ASSERT_EQ(0u, tables[0]->MoveFirstRecord()) << LogText();
    tables[0]->SetTextFieldValue("Name", "front");
    EXPECT_EQ(OXA_FCC("MUnq"), tables[0]->UpdateRecord(OXADatabase::kUpdateMayLoseOnUnique));
    EXPECT_EQ(ErrorLines(), "");
    EXPECT_EQ(OXA_FCC("MODr"), tables[0]->UpdateRecord());
    EXPECT_NE(ErrorLines(), "");
    ASSERT_EQ(0u, loser->ExecuteSearch("Name='back'"));
    EXPECT_EQ(1u, loser->GetResultCount());

    // Unasked, the same loss is an error; asked, so is any other refusal.
    loser->CreateBlankRecord();
    loser->SetTextFieldValue("Name", "front");
    EXPECT_EQ(OXA_FCC("MODr"), loser->AddNewRecord());
    EXPECT_NE(ErrorLines(), "");
    const std::string before = ErrorLines();
    ASSERT_EQ(0u, maker.DeleteDatabase("Named")) << LogText();
    loser->CreateBlankRecord();
    loser->SetTextFieldValue("Name", "back");
    EXPECT_EQ(OXA_FCC("MODr"), loser->AddNewRecord(OXADatabase::kAddMayLoseOnUnique));
    EXPECT_NE(ErrorLines(), before) << LogText();
}

OXA_ON_EACH_DATABASE(OXADatabaseSharedRecords);
