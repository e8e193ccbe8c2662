// The opening rule when a database service fails, through the probe behind
// the shared fault entry: each failure gives its text and 'MGen'; a build
// that failed half-way leaves nothing, so the next call builds the table
// whole; the services end and every table opened is closed on every path.
#include "ProbeTestSupport.h"
#include "OXATestDatabaseTrace.h"

#include <cstdlib>
#include <fstream>

namespace {

const char kAdvice[] = "Please contact the webmaster to report this problem.";

class OXAModuleTableFaultsTest : public ProbeTest, protected OXATestDatabaseTrace
{
protected:
    std::string Module() const override { return OXA_FAULT_MODULE; }
    void SetUp() override
    {
        StartTrace(myHost.Folder() + "/trace");
        ProbeTest::SetUp();
    }
    void TearDown() override
    {
        for (const std::string& line : TraceLines()) {
            EXPECT_EQ(0u, line.find("MIni=")) << line;
            EXPECT_EQ(line.size() - 7, line.rfind(" MTrm=0")) << line;
            EXPECT_EQ(Count(line, ":=0"), Count(line, "MDCl=")) << line;
        }
        EndTrace();
    }

    OXAModuleTestPage RunFaulty(const std::string& faults_i, const std::string& tag_i)
    {
        return RunPageWithFaults(myHost, faults_i, "[" + tag_i + "]");
    }
};

TEST_F(OXAModuleTableFaultsTest, EachFailureGivesItsTextAndAGeneralError)
{
    const struct
    {
        const char* faults;
        const char* options;
        const char* text;
    } cases[] = {
        {"MIni=MOIn", "", "The database system could not be initialized."},
        {"MDOp=MDbL", "", "The database could not be opened."},
        // The open of the build.
        {"MDOp#2=MDbL", "", "The database could not be opened."},
        // The second field, after the first was added: the half-built table
        // goes.
        {"MFAd#2=MODr", "", "The database could not be created."},
        // The seed's second record.
        {"MRAd#2=MODr", "", "The database could not be created."},
        // The open for use after the build.
        {"MDOp#3=MDbL", " reopen=\"yes\"", "The database could not be opened."},
    };
    for (const auto& c : cases) {
        const std::string table = std::string("__OXADB__Fault") + std::to_string(&c - cases) + "__";
        const std::string tag = "<oxaProbeTable table=\"" + table + "\"" + c.options + ">";
        const OXAModuleTestPage page = RunFaulty(c.faults, tag);
        EXPECT_TRUE(Holds(page.body, c.text)) << c.faults << "\n" << page.body;
        EXPECT_TRUE(Holds(page.body, kAdvice)) << c.faults;
        // 'MGen' is the page's "Error"; the service's own code would name
        // itself ("Database Locked", "Not Supported By ODBC Driver").
        EXPECT_TRUE(Holds(page.body, "errorBugIcon\">\r\n\t\tError\r\n")) << c.faults << "\n" << page.body;
        EXPECT_FALSE(Holds(page.body, "fields=")) << c.faults;
        // Without the fault the table is there whole, seeded once.
        EXPECT_EQ("fields=3 records=2", Output(tag)) << c.faults;
        EXPECT_EQ(std::vector<std::string>({"seed one", "seed two"}),
                  Query("SELECT Name FROM " + table + " ORDER BY OXAIDFIELD"))
            << c.faults;
    }
}

TEST_F(OXAModuleTableFaultsTest, TheBuildOpensForBuildingAndAgainForUse)
{
    EXPECT_EQ("fields=3 records=2", Output("<oxaProbeTable reopen=\"yes\">"));
    const std::string built = LastTrace();
    const std::size_t use = built.find("MDOp:2:=0");
    const std::size_t build = built.find("MDOp:3:=0");
    const std::size_t again = built.rfind("MDOp:2:=0");
    ASSERT_NE(std::string::npos, build) << built;
    EXPECT_LT(use, build) << built;
    EXPECT_LT(build, again) << built;
    // The fields in order, with their descriptors.
    const std::size_t name = built.find("MFAd:0x02060032=0");
    const std::size_t amount = built.find("MFAd:0x00020000=0");
    const std::size_t note = built.find("MFAd:0x00070000=0");
    EXPECT_TRUE(name < amount && amount < note && note < again) << built;

    // Built: one open, no field added.
    EXPECT_EQ("fields=3 records=2", Output("<oxaProbeTable reopen=\"yes\">"));
    const std::string used = LastTrace();
    EXPECT_EQ(1u, Count(used, "MDOp:")) << used;
    EXPECT_EQ(0u, Count(used, "MFAd")) << used;
}

} // namespace
