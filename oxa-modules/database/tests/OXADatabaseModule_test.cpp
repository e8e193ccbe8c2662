// The database module's entry: registration, the record check, the tags
// that are not there yet, the per-region switch, the messages it does not
// answer, and the region's preferences page with its store.
#include "DatabaseModuleTestSupport.h"
#include "OXAFakeModuleHost.h"
#include "OXAModuleProxy.h"

#include <dlfcn.h>

namespace {

// Adds nothing to its base; it gives the cases that need no particular database a suite name of
// their own, since they are written with TEST_F.
class OXADatabaseModuleTest : public DatabaseModuleTest
{
};

// The cases that make tables, on each database.
class OXADatabaseModuleSwitchTest : public DatabaseModuleBackendTest
{
protected:
    // The tables of that name, as the database gives the name back.
    std::vector<std::string> Tables(const std::string& name_i)
    {
        // PostgreSQL stores an unquoted name in lower case, so the name is folded before it is
        // compared; SQLite keeps the spelling it was given. The name goes into the SQL as it
        // stands, so callers pass plain words. The result is empty if there is no such table.
        return Query(OnPostgreSQL() ? "SELECT table_name FROM information_schema.tables WHERE table_schema='public' "
                                      "AND table_name='" + Folded(name_i) + "'"
                                    : "SELECT name FROM sqlite_master WHERE type='table' AND name='" + name_i + "'");
    }
};

TEST_F(OXADatabaseModuleTest, RegistersItselfAndItsThreeTags)
{
    // The four texts are compared whole, so a new version number in the module has to be repeated
    // here.
    OXAModuleProxy& module = myHost.Module();
    EXPECT_EQ("Database Module", std::string(module.GetName().GetCStringAccess()));
    EXPECT_EQ("3.2.3", std::string(module.GetVersionNumber().GetCStringAccess()));
    EXPECT_EQ("The OXA Developers", std::string(module.GetAuthor().GetCStringAccess()));
    EXPECT_EQ("http://versiontracker.oxa.example/", std::string(module.GetVersionTrackerURL().GetCStringAccess()));

    // Each tag reaches the module: the modify and search tags work (the
    // search tag with its closing tag and its body unprocessed until it is
    // filled), the editor shows its database list.
    EXPECT_EQ("", Output({{"mode", "listDatabases"}}));
    // No database "x" has been made, so the search finds no record and its body is shown zero
    // times. Empty brackets mean that the tag, its body and its closing tag were all taken off the
    // page.
    EXPECT_EQ("[]", myHost.RunPage("[<oxaSearchDatabase databaseName=\"x\">&oxaDBFieldName;</oxaSearchDatabase>]").body);
    EXPECT_NE(std::string::npos, myHost.RunPage("<oxaEditDatabase>").body.find("Databases:</font>"));
}

TEST_P(OXADatabaseModuleSwitchTest, OnlyAnExactNoSwitchesATagOffInItsRegion)
{
    // The same tag runs in every case, so the stored value is the only thing that differs between
    // them.
    const std::string create = ModifyTag({{"mode", "createDatabase"}, {"databaseName", "Guests"}});
    const struct
    {
        const char* value;
        bool runs;
    } cases[] = {
        {"No", true}, {"NO", true}, {"yes", true}, {"", true}, {"no", false},
    };
    for (const auto& c : cases) {
        myHost.SetPreference("oxaModifyDatabase", c.value);
        // Switched off or not, the page goes on.
        EXPECT_EQ("[]", myHost.RunPage("[" + create + "]").body) << c.value;
        if (c.runs) {
            // The table is the proof that the tag ran, since the page reads the same either way.
            // It is deleted again at once: if it were left, the next case's create would fail
            // because the name exists.
            EXPECT_EQ(std::vector<std::string>{Folded("Guests")}, Tables("Guests")) << c.value;
            Output({{"mode", "deleteDatabase"}, {"databaseName", "Guests"}});
        } else {
            EXPECT_TRUE(Tables("Guests").empty()) << c.value;
        }
    }

    // Another region keeps the tag; the switch of one tag leaves the others
    // alone.
    myHost.AddRegion("/members/");
    // The loop ended with "no" stored, so the modify tag is still off in the first region while
    // this page runs in the new one. The second tag overwrites the count of the first: the create
    // alone would leave 0, the listing after it gives 1 for M.
    EXPECT_EQ("1", Variable(myHost.RunPage(ModifyTag({{"mode", "createDatabase"}, {"databaseName", "M"},
                                                      {"resultVariableName", "R"}}) +
                                               ModifyTag({{"mode", "listDatabases"}, {"resultVariableName", "R"}}),
                                           "/members/page.oxa"),
                            "R_ResultCount"));
    myHost.SetPreference("oxaSearchDatabase", "no");
    EXPECT_EQ("[]", myHost.RunPage("[<oxaSearchDatabase databaseName=\"Guests\">x</oxaSearchDatabase>]").body);
    // Both other tags are switched off by now, and the editor still shows its list.
    EXPECT_NE(std::string::npos, myHost.RunPage("<oxaEditDatabase>").body.find("Databases:</font>"));
}

// The page as the region pages show it: the three boxes, then the search
// tag's limit.
std::string PreferencesPage(const std::string& edit_i, const std::string& modify_i, const std::string& search_i,
                            const std::string& maximum_i)
{
    // The text is compared byte for byte, line ends included, so any change to the module's page
    // must be made here as well. The first three arguments are either empty or the checked mark,
    // put right behind the value attribute. The limit is inserted as it is, so a caller passes it
    // already escaped.
    return "<table width=\"100%\" border=\"2\" cellspacing=\"1\" cellpadding=\"4\" align=\"center\">\r\n<tr>\r\n<td>"
           "\r\n<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">"
           "\r\n<tr><td colspan=\"3\">Deselect any OXA tags that should be disabled for this region.<br><br></td></tr>"
           "\r\n<tr><td width=\"33%\"><input type=\"checkbox\" name=\"oxaEditDatabase\" value=\"yes\"" +
           edit_i + ">oxaEditDatabase</td><td width=\"33%\"><input type=\"checkbox\" name=\"oxaModifyDatabase\" "
                    "value=\"yes\"" +
           modify_i + ">oxaModifyDatabase</td><td width=\"33%\"><input type=\"checkbox\" name=\"oxaSearchDatabase\" "
                      "value=\"yes\"" +
           search_i +
           ">oxaSearchDatabase</td></tr>"
           "\r\n</table>\r\n</td>\r\n</tr>"
           "\r\n<tr>\r\n<td>"
           "<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">"
           "\r\n<tr><td colspan=\"2\" valign=\"top\" align=\"left\">Limit oxaSearchDatabase search results to a "
           "maximum of <input type=\"text\" name=\"oxaSearchDatabasePref_MaxResults\" value=\"" +
           maximum_i +
           "\" size=\"5\" maxlength=\"5\"> results.</td></tr>"
           "\r\n<tr><td width=\"16\" valign=\"top\" align=\"right\"></td><td valign=\"top\" align=\"left\">"
           "<font size=\"-1\" color=\"#333333\">This option defines the maximum search results that a single use "
           "of the oxaSearchDatabase is allowed to process.  Use caution when increasing this number from the "
           "default value of 100 since the resultant HTML can grow quite large and take an extended amount of "
           "time to be rendered in the client's browser.</font></td></tr>"
           "\r\n</table>"
           "\r\n</td>\r\n</tr>\r\n</table>";
}

TEST_F(OXADatabaseModuleTest, ThePreferencesPageMarksOnlyAnExactYes)
{
    // The leading blank belongs to the mark, as it directly follows the closing quote of an
    // attribute.
    const std::string checked = " CHECKED";
    // With nothing stored, every box is marked and the limit shows its default of 100.
    EXPECT_EQ(PreferencesPage(checked, checked, checked, "100"), myHost.GetPreferencesPage());

    myHost.SetPreference("oxaEditDatabase", "no");
    // The capital letter is the point: a stored "Yes" leaves the box clear. The search box has no
    // stored value and stays marked.
    myHost.SetPreference("oxaModifyDatabase", "Yes");
    myHost.SetPreference("maxResults", "250");
    EXPECT_EQ(PreferencesPage("", "", checked, "250"), myHost.GetPreferencesPage());

    // A hand-edited value cannot break out of its attribute.
    myHost.SetPreference("maxResults", "5\"><b>");
    EXPECT_EQ(PreferencesPage("", "", checked, "5&quot;&gt;&lt;b&gt;"), myHost.GetPreferencesPage());
}

TEST_P(OXADatabaseModuleSwitchTest, SavingThePageStoresTheSwitchesAndTheLimit)
{
    typedef OXAModuleTestRequest::Fields Fields;
    // Stands for a key that is not stored, so that a removed key, a stored "no" and a stored empty
    // text all compare as different.
    const std::string none = "(none)";
    // The limit column shows the rule for what is posted: nothing, an empty text, "0", "abc" and
    // "0x10" all read as zero and store 100. Anything that does not read as zero is stored
    // character for character, so "-5" and " 1,000" keep their sign, blank and comma.
    const struct
    {
        const char* name;
        Fields posted;
        std::string edit, modify, search, maximum;
    } cases[] = {
        // A cleared box stores "no"; a marked one removes the key.
        {"every box cleared", {}, "no", "no", "no", "100"},
        {"every box marked",
         {{"oxaEditDatabase", "yes"}, {"oxaModifyDatabase", "yes"}, {"oxaSearchDatabase", "yes"},
          {"oxaSearchDatabasePref_MaxResults", "250"}},
         none, none, none, "250"},
        {"one box marked", {{"oxaModifyDatabase", "yes"}, {"oxaSearchDatabasePref_MaxResults", "0"}},
         "no", none, "no", "100"},
        {"an empty box counts as cleared", {{"oxaSearchDatabase", ""}, {"oxaSearchDatabasePref_MaxResults", "abc"}},
         "no", "no", "no", "100"},
        {"an empty limit", {{"oxaSearchDatabasePref_MaxResults", ""}}, "no", "no", "no", "100"},
        {"a negative limit is stored as posted", {{"oxaSearchDatabasePref_MaxResults", "-5"}}, "no", "no", "no",
         "-5"},
        {"a limit with blanks and commas is stored as posted", {{"oxaSearchDatabasePref_MaxResults", " 1,000"}},
         "no", "no", "no", " 1,000"},
        {"a limit reading as zero", {{"oxaSearchDatabasePref_MaxResults", "0x10"}}, "no", "no", "no", "100"},
    };
    for (const auto& c : cases) {
        // Start from the opposite of what is expected.
        for (const char* tag : {"oxaEditDatabase", "oxaModifyDatabase", "oxaSearchDatabase"})
            myHost.SetPreference(tag, "no");
        myHost.PostPreferences({});
        for (const auto& field : c.posted) {
            // A box that is posted starts out switched off, so finding its key gone afterwards
            // shows that the save removed it.
            if (field.first == "oxaEditDatabase" || field.first == "oxaModifyDatabase" ||
                field.first == "oxaSearchDatabase")
                myHost.SetPreference(field.first, "no");
        }
        // No case posts or expects a 7, so a save that left the old limit alone would be noticed
        // in every row.
        myHost.SetPreference("maxResults", "7");
        myHost.PostPreferences(c.posted);
        EXPECT_EQ(c.edit, myHost.GetPreference("oxaEditDatabase").value_or(none)) << c.name;
        EXPECT_EQ(c.modify, myHost.GetPreference("oxaModifyDatabase").value_or(none)) << c.name;
        EXPECT_EQ(c.search, myHost.GetPreference("oxaSearchDatabase").value_or(none)) << c.name;
        EXPECT_EQ(c.maximum, myHost.GetPreference("maxResults").value_or(none)) << c.name;
    }

    // Saved with the modify box cleared, the region's modify tags do nothing.
    myHost.PostPreferences({{"oxaEditDatabase", "yes"}, {"oxaSearchDatabase", "yes"}});
    EXPECT_EQ("[]", myHost.RunPage("[" + ModifyTag({{"mode", "createDatabase"}, {"databaseName", "Off"}}) + "]").body);
    // A create that works prints nothing either, so only the missing table shows that the tag was
    // off.
    EXPECT_TRUE(Tables("Off").empty());
}

// Only this fixture is listed: the other ones in these tests use TEST_F, which needs no
// instantiation.
OXA_ON_EACH_DATABASE(OXADatabaseModuleSwitchTest);

// The module file loaded on its own, its entry called with a fake host's
// record.
class OXADatabaseModuleEntryTest : public ::testing::Test
{
protected:
    // Loads the module without the test host. RTLD_NOW resolves every symbol at once, so a missing
    // one fails here and not in the middle of a call; RTLD_LOCAL keeps the module's symbols from
    // being used by libraries loaded later. The entry is looked up by its plain name, so it must
    // be exported with C linkage.
    void SetUp() override
    {
        myLibrary = dlopen(OXA_MODULE_UNDER_TEST, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, myLibrary) << dlerror();
        myEntry = reinterpret_cast<OXAAPI_ProcessOXARequestProc>(dlsym(myLibrary, "ProcessOXARequest"));
        ASSERT_NE(nullptr, myEntry);
    }
    // Runs even when SetUp failed, hence the check for null. After the close the entry pointer
    // must not be called any more.
    void TearDown() override
    {
        if (myLibrary)
            dlclose(myLibrary);
    }

    void* myLibrary = nullptr;
    OXAAPI_ProcessOXARequestProc myEntry = nullptr;
};

TEST_F(OXADatabaseModuleEntryTest, ActionsAndUnknownMessagesAreUnknownFunctions)
{
    for (OXAAPI_Message message : {kOXAMessageProcessAction, OXA_FCC("MXyz"), OXAAPI_Message(0)}) {
        // Each message gets a fresh host, so text written for one could not be taken for text of
        // another.
        OXAFakeModuleHost host(message);
        // The action message gets a name to go with it, so it is not for want of one that the
        // answer is "unknown function".
        host.actionName = "Anything.oxamodule";
        EXPECT_EQ(kOXAStatusUnknownFunction, myEntry(host.Info())) << OXAFakeHostCode(message);
        EXPECT_EQ("", host.written);
    }
}

TEST_F(OXADatabaseModuleEntryTest, EveryRegistrationIsAttemptedEvenAfterAFailure)
{
    OXAFakeModuleHost host(kOXAMessageInitialize);
    // The refused registration is followed by the others all the same: the list below still ends
    // with the three tags. The failure is not lost, as the status returned at the end reports it.
    host.Refuse(kOXAServerRegisterModuleName);
    EXPECT_EQ(kOXAStatusUnknownError, myEntry(host.Info()));
    EXPECT_EQ("MRMN MRMV MRMA MRVt MRfT MRfT MRfT", host.Selectors());
    std::string tags;
    // Joins name and number of each tag in the order of the calls, so the comparison covers order,
    // spelling and value at once. The search tag registers with a number other than the two tags
    // that have no body.
    for (const OXAFakeHostCall& call : host.CallsOf(kOXAServerRegisterForTag))
        tags += call.text1 + ":" + std::to_string(call.valueIn) + " ";
    EXPECT_EQ("oxaEditDatabase:32 oxaModifyDatabase:32 oxaSearchDatabase:18 ", tags);

    // The library stays loaded between the calls, so this is a second start of the same module and
    // must succeed in spite of the first one's failure.
    OXAFakeModuleHost accepting(kOXAMessageInitialize);
    EXPECT_EQ(kOXAStatusSuccess, myEntry(accepting.Info()));
    // The unload frees the string table both loads shared.
    OXAFakeModuleHost terminating(kOXAMessageTerminate);
    EXPECT_EQ(kOXAStatusSuccess, myEntry(terminating.Info()));
}

using OXADatabaseModuleEntryDeathTest = OXADatabaseModuleEntryTest;

// The alias gives the suite a name ending in DeathTest, and GoogleTest runs such suites before the
// others, as forking is more reliable while few threads exist.
TEST_F(OXADatabaseModuleEntryDeathTest, ARecordWithoutDatabaseSupportStopsTheProcess)
{
    OXAFakeModuleHost host(kOXAMessageProcessTag);
    // Everything else in the record is left as the fake host made it, so this pointer alone can be
    // what the assertion names. EXPECT_DEATH makes the call in a child process and matches the
    // child's error output; the test process and its loaded library go on.
    host.Info()->OXADatabaseSupportFunction = nullptr;
    EXPECT_DEATH(myEntry(host.Info()),
                 "\tFILE: \"database/DatabaseModule\"\nNULL POINTER ASSERTION: "
                 "processingInfo->OXADatabaseSupportFunction\n");
}

} // namespace
