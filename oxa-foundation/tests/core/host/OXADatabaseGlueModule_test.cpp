// The database services during the messages that get a private manager
// ('MIni', 'MGPr', 'MSPr', 'MTrm'), through a real module written against the
// database glue only: what each service answers there, and that whatever the
// module connected is closed when the message returns. The connection goes
// to an ODBC data source (an odbc.ini of the test's own) whose SQLite file
// appears when it is first connected.
#include "OXAModuleHostTestSupport.h"
#include "TOXANameValuePairList.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// How many descriptors of this process are open on the file.
int OpenDescriptors(const std::string& path_i)
{
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    while (dirent* entry = readdir(folder)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0 && std::string(target, length) == path_i)
            ++count;
    }
    closedir(folder);
    return count;
}

class OXADatabaseGlueModuleTest : public OXAModuleHostTest
{
protected:
    void SetUp() override
    {
        OXAModuleHostTest::SetUp();
        WriteTestFile(myInstallation / "odbc.ini", "[ODBC Data Sources]\nGlueDSN = SQLite3\n\n[GlueDSN]\n"
                                                   "Driver = /usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
                                                   "Database = " + DataSourceFile() + "\n");
        Install("oxatest-dbglue.so");
        Manager().AckowledgeAllModulesOnDisk();
        myModule = Proxy("oxatest-dbglue.so");
        ASSERT_NE(nullptr, myModule);
        ASSERT_TRUE(myModule->IsLoaded());
    }

    std::string DataSourceFile() const { return myInstallation / "dsn.db"; }

    ScopedEnvironment myODBCINI{"ODBCINI", myInstallation / "odbc.ini"};
    // Blanks around the parts: the host trims them.
    ScopedEnvironment myDataSource{"OXA_TEST_DBGLUE_DSN", " GlueDSN ,  , "};
    ScopedEnvironment myReport{"OXA_TEST_DBGLUE_REPORT", myInstallation / "report"};
    OXAModuleProxy* myModule = nullptr;
};

// What the module reports, in its order: connection data of four parts and
// of two parts, a table service (with the identifier it leaves), an import
// (with its count), the database count, the data source, and the end.
// During the preference forms every one of them is refused before anything
// else is looked at.
TEST_F(OXADatabaseGlueModuleTest, InitializeConnectsItsPrivateManagerWhichIsClosedAfterwards)
{
    EXPECT_EQ("MIni: MOIn|MOIn|MIni/77|MIni/0|0|0|0\n", ReadTestFile(myInstallation / "report"));
    EXPECT_TRUE(std::filesystem::exists(DataSourceFile())) << "connected during 'MIni'";
    EXPECT_EQ(0, OpenDescriptors(DataSourceFile()));
}

TEST_F(OXADatabaseGlueModuleTest, PreferenceFormsAreRefusedEveryDatabaseService)
{
    std::filesystem::remove(DataSourceFile());
    OXARegionPreferences& region = Region();
    EXPECT_EQ("<form>none|MGPr|MGPr|MGPr/77|MGPr/0|0|MGPr|MGPr</form>",
              Text(myModule->GetPreferencesHTMLStream(Domain(), region)));
    TOXANameValuePairList<OXAStringID, OXAString> posted;
    myModule->SetPreferencesFromPostArgumentsList(posted, Domain(), region);
    EXPECT_EQ("<form>MSPr|MSPr|MSPr/77|MSPr/0|0|MSPr|MSPr|MGPr|MGPr|MGPr/77|MGPr/0|0|MGPr|MGPr</form>",
              Text(myModule->GetPreferencesHTMLStream(Domain(), region)));
    EXPECT_FALSE(std::filesystem::exists(DataSourceFile())) << "nothing connected";
}

TEST_F(OXADatabaseGlueModuleTest, TerminateConnectsItsPrivateManagerWhichIsClosedAfterwards)
{
    std::filesystem::remove(DataSourceFile());
    ASSERT_TRUE(myModule->Unload());
    EXPECT_EQ("MIni: MOIn|MOIn|MIni/77|MIni/0|0|0|0\nMTrm: MOIn|MOIn|MTrm/77|MTrm/0|0|0|0\n",
              ReadTestFile(myInstallation / "report"));
    EXPECT_TRUE(std::filesystem::exists(DataSourceFile())) << "connected during 'MTrm'";
    EXPECT_EQ(0, OpenDescriptors(DataSourceFile()));
}

} // namespace
