// <oxaEmailClient>: the accounts database it builds, its dispatch by mode and
// the four account modes of a page author, against the region's real SQLite
// file and the folders beside the page.
#include "OXAEmailClientTestSupport.h"
#include "OXANetworkCipherTest.h"

#include <cstdio>

namespace {

using oxatest::EmailClientTest;
using oxatest::Exists;
using oxatest::WriteFile;

// Nothing is added to the shared fixture; the subclass gives these tests a suite name of their
// own. GoogleTest builds a new fixture object for each test, so no test may count on accounts
// another one added. Output serves where a tag should succeed, Run where the page or its status
// matters, and Usernames, Query and StoredPassword look at the stored rows behind the tag's
// answers.
class OXAEmailClientTagTest : public EmailClientTest
{
};

TEST_F(OXAEmailClientTagTest, TheFirstTagBuildsTheAccountsDatabaseOnce)
{
    // This run has to come before the schema is read, since it is the tag that creates the table.
    // Asking for an absent name builds it without adding a row.
    EXPECT_EQ("No", Output({{"mode", "queryUser"}, {"username", "ada"}}));
    const std::vector<std::string> columns = {
        "OXAIDFIELD",   "Username",         "Password",       "Names",      "EmailAddresses",
        "POPUsernames", "POPPasswords",     "POPServers",     "SMTPServers", "AssignedSignatures",
        "ActivePersonality", "SignatureNames", "Signatures", "SkinNumber", "CustomSkin"};
    // A lambda, so that the schema is read afresh at each call and can be compared before and
    // after later tags. The comparison covers the order of the columns as well as their names.
    const auto names = [this] { return Query("SELECT name FROM pragma_table_info('__OXADB__Email_Client__')"); };
    EXPECT_EQ(columns, names());
    // The name is unique: a second row of one name cannot be stored.
    const std::vector<std::string> indexes =
        Query("SELECT \"unique\" FROM pragma_index_list('__OXADB__Email_Client__') i "
              "JOIN pragma_index_info(i.name) c WHERE c.name = 'Username'");
    // SQLite reports 1 for a unique index and 0 for a plain one. One unique index over the column
    // is enough, so the test looks for a "1" among the rows instead of comparing the whole list.
    EXPECT_NE(indexes.end(), std::find(indexes.begin(), indexes.end(), "1"));

    AddUser("ada", "pw");
    EXPECT_EQ("Yes", Output({{"mode", "queryUser"}, {"username", "ada"}}));
    // Further tags find the table already there. Had one of them built it again, the columns could
    // differ or the row for ada would be lost.
    EXPECT_EQ(columns, names());
    EXPECT_EQ(std::vector<std::string>{"ada"}, Usernames());
}

TEST_F(OXAEmailClientTagTest, TheModeWordIgnoresLetterCaseAndAnUnknownOneIsRefused)
{
    // Both the parameter name and the mode value are in capitals here. Empty output alone would
    // not prove that the account was stored, so the next query, with its own mix of cases, has to
    // find it.
    EXPECT_EQ("", Output({{"MODE", "ADDUSER"}, {"username", "ada"}, {"password", "pw"}}));
    EXPECT_EQ("Yes", Output({{"mode", "queryuser"}, {"USERNAME", "ada"}}));

    // The mode value carries markup on purpose: the message must show it escaped, as &lt;b&gt;,
    // and not pass it to the browser as a tag.
    const OXAModuleTestPage page = Run({{"mode", "remove<b>"}, {"username", "ada"}});
    EXPECT_ERROR_PAGE(page, "The value &quot;remove&lt;b&gt;&quot; is an invalid oxaEmailClient mode value.",
                      "Please set the <b>mode</b> parameter equal to a valid mode value.  Valid modes include "
                      "&quot;client&quot;, &quot;admin&quot;, &quot;addUser&quot;, &quot;deleteUser&quot;, "
                      "&quot;queryUser&quot;,  and &quot;changePassword&quot;.  The default mode is "
                      "&quot;client&quot;.");

    // Without a mode the tag runs the client pages, which ask for a sign-in.
    EXPECT_EQ(401, Run({}).status);
    // The mode named outright, in capitals, ends at the same sign-in status as the tag without a
    // mode.
    EXPECT_EQ(401, Run({{"mode", "CLIENT"}}).status);
}

// The rows form one running story, so their order matters: ada's password goes from Secret to N3w
// to N4w, then the account is deleted, and a second account is added, queried and deleted. A row
// moved or left out changes what the later ones should expect.
TEST_F(OXAEmailClientTagTest, AccountOperationsFollowTheirRules)
{
    AddUser("ada", "Secret");
    const char kUnknown[] = "The specified username is unknown.";
    const char kWrongPassword[] = "You are not authorized to edit this information.  The specified password is invalid.";
    const struct
    {
        oxatest::TagAttributes tag;
        const char* output;  // the tag succeeds with this output
        const char* error;   // or fails with this message
        const char* advice;  // and this advice
    } steps[] = {
        {{{"mode", "addUser"}, {"username", "ada"}, {"password", "other"}}, nullptr,
         "The specified username is already taken.", "Please specify a different username."},
        // Names are compared byte for byte: the database's own equality
        // ignores case and reads "*" as a wildcard.
        {{{"mode", "queryUser"}, {"username", "ADA"}}, "No", nullptr, nullptr},
        {{{"mode", "queryUser"}, {"username", "a*"}}, "No", nullptr, nullptr},
        {{{"mode", "queryUser"}, {"username", "*"}}, "No", nullptr, nullptr},
        {{{"mode", "changePassword"}, {"username", "bob"}, {"password", "Secret"}, {"newPassword", "x"}}, nullptr,
         kUnknown, "Please specify an existing username."},
        {{{"mode", "changePassword"}, {"username", "ada"}, {"password", "secret"}, {"newPassword", "x"}}, nullptr,
         kWrongPassword, "Please enter a valid password for the specified username."},
        {{{"mode", "changePassword"}, {"username", "ada"}, {"password", "Secret "}, {"newPassword", "x"}}, nullptr,
         kWrongPassword, "Please enter a valid password"},
        {{{"mode", "changePassword"}, {"username", "ada"}, {"password", "Secret"}, {"newPassword", "N3w"}}, "", nullptr, nullptr},
        // The new password is now the current one.
        {{{"mode", "changePassword"}, {"username", "ada"}, {"password", "Secret"}, {"newPassword", "x"}}, nullptr,
         kWrongPassword, "Please enter a valid password"},
        {{{"mode", "changePassword"}, {"username", "ada"}, {"password", "N3w"}, {"newPassword", "N4w"}}, "", nullptr, nullptr},
        {{{"mode", "deleteUser"}, {"username", "bob"}}, nullptr, kUnknown,
         "Please specify an existing username for deletion."},
        {{{"mode", "deleteUser"}, {"username", "a*"}}, nullptr, kUnknown, "for deletion."},
        {{{"mode", "queryUser"}, {"username", "ada"}}, "Yes", nullptr, nullptr},
        {{{"mode", "deleteUser"}, {"username", "ada"}}, "", nullptr, nullptr},
        {{{"mode", "queryUser"}, {"username", "ada"}}, "No", nullptr, nullptr},
        {{{"mode", "deleteUser"}, {"username", "ada"}}, nullptr, kUnknown, "for deletion."},
        // Words of the search language inside a name.
        {{{"mode", "addUser"}, {"username", "Tom and Jerry"}, {"password", "pw"}}, "", nullptr, nullptr},
        {{{"mode", "addUser"}, {"username", "Tom and Jerry"}, {"password", "other"}}, nullptr,
         "The specified username is already taken.", "Please specify a different username."},
        {{{"mode", "queryUser"}, {"username", "Tom and Jerry"}}, "Yes", nullptr, nullptr},
        {{{"mode", "queryUser"}, {"username", "Tom or Jerry"}}, "No", nullptr, nullptr},
        {{{"mode", "queryUser"}, {"username", "x ORDER BY Username"}}, "No", nullptr, nullptr},
        {{{"mode", "deleteUser"}, {"username", "Tom and Jerry"}}, "", nullptr, nullptr},
    };
    for (const auto& step : steps) {
        const std::string tag = oxatest::EmailClientTag(step.tag);
        // Only a null output marks a row that should fail. An empty string is a real expectation:
        // the tag succeeds and writes nothing, as addUser, changePassword and deleteUser do.
        if (step.output) {
            EXPECT_EQ(step.output, Output(step.tag)) << tag;
        } else {
            EXPECT_ERROR_PAGE(Run(step.tag), step.error, step.advice);
        }
    }
    // Both accounts were deleted along the way, so a row left here would come from an addition
    // that should have been refused.
    EXPECT_TRUE(Usernames().empty());
}

TEST_F(OXAEmailClientTagTest, AMissingParameterIsNamed)
{
    // Each row leaves out one required parameter. The changePassword rows name ada, who was never
    // added, yet expect the missing parameter to be reported and not an unknown username:
    // parameters are checked before the account is looked up.
    const struct
    {
        oxatest::TagAttributes tag;
        const char* missing;
    } cases[] = {
        {{{"mode", "addUser"}, {"password", "pw"}}, "username"},
        {{{"mode", "addUser"}, {"username", "ada"}}, "password"},
        {{{"mode", "deleteUser"}}, "username"},
        {{{"mode", "queryUser"}}, "username"},
        {{{"mode", "changePassword"}, {"password", "a"}, {"newPassword", "b"}}, "username"},
        {{{"mode", "changePassword"}, {"username", "ada"}, {"newPassword", "b"}}, "password"},
        {{{"mode", "changePassword"}, {"username", "ada"}, {"password", "a"}}, "newPassword"},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = Run(c.tag);
        EXPECT_ERROR_PAGE(page, std::string("missing its &quot;") + c.missing + "&quot; parameter.",
                          "Check the &lt;oxaEmailClient&gt; tag");
    }
    EXPECT_TRUE(Usernames().empty());
}

// In SQL text a quote inside a literal is doubled, so O'Brien travels as O''Brien but must be
// stored with one quote. Adding, querying, changing and deleting each have to find the row under
// the same spelling.
TEST_F(OXAEmailClientTagTest, ANameWithAQuoteIsStoredWithOneQuote)
{
    AddUser("O'Brien", "pw");
    EXPECT_EQ(std::vector<std::string>{"O'Brien"}, Usernames());
    EXPECT_EQ("Yes", Output({{"mode", "queryUser"}, {"username", "O'Brien"}}));
    // The doubled spelling is a different name. A "Yes" here would mean that the quoting had
    // leaked into the stored or the compared value.
    EXPECT_EQ("No", Output({{"mode", "queryUser"}, {"username", "O''Brien"}}));
    EXPECT_EQ("", Output({{"mode", "changePassword"}, {"username", "O'Brien"}, {"password", "pw"},
                          {"newPassword", "pw2"}}));
    EXPECT_EQ("", Output({{"mode", "deleteUser"}, {"username", "O'Brien"}}));
    EXPECT_TRUE(Usernames().empty());
}

TEST_F(OXAEmailClientTagTest, PasswordsAreStoredEnciphered)
{
    // Two accounts share one password so that a cipher giving equal texts for equal passwords
    // would show up in the comparison below.
    AddUser("ada", "same password");
    AddUser("bob", "same password");
    const std::string ada = StoredPassword("ada");
    const std::string bob = StoredPassword("bob");
    EXPECT_NE(ada, bob);
    EXPECT_EQ(std::string::npos, ada.find("same"));
    // Under the installation's own key, never the published value.
    const std::string key = oxatest::InstallationKey(myHost);
    EXPECT_EQ("same password", oxatest::Unseal(ada, key));
    EXPECT_EQ("same password", oxatest::Unseal(bob, key));
    // Decipher answers "(fails)" when the key does not open the text, so this shows that the
    // built-in key was not the one used.
    EXPECT_EQ("(fails)", oxatest::Decipher(ada, oxatest::kBuiltInWebMailKey));
    // A changed password is enciphered too.
    EXPECT_EQ("", Output({{"mode", "changePassword"}, {"username", "ada"}, {"password", "same password"},
                          {"newPassword", "other"}}));
    EXPECT_EQ("other", oxatest::Unseal(StoredPassword("ada"), key));
    // Neither the page nor the log ever holds one.
    EXPECT_EQ(std::string::npos, myHost.MainLog().find("same password"));
}

TEST_F(OXAEmailClientTagTest, DeletingAnAccountRemovesItsDataFolderOnly)
{
    ASSERT_TRUE(std::filesystem::create_directories(DataFolder()));
    // The sentinels stand directly in the web root and in the data folder. They would disappear if
    // a deletion climbed to a parent folder or took the data folder itself.
    WriteFile(myHost.WebRoot() + "/sentinel");
    WriteFile(DataFolder() + "/sentinel");
    for (const char* name : {"ada", "bob"}) {
        AddUser(name, "pw");
        // mkdir creates one level only, so the account's folder has to exist before its INBOX.
        ASSERT_EQ(0, mkdir((DataFolder() + "/" + name).c_str(), 0777));
        ASSERT_EQ(0, mkdir((DataFolder() + "/" + name + "/INBOX").c_str(), 0777));
        WriteFile(DataFolder() + "/" + name + "/INBOX/1.eml");
    }
    // And a folder an older installation left beside the page.
    const std::string older = myHost.WebRoot() + "/oxaEmailClient Data";
    std::filesystem::create_directories(older + "/ada");
    WriteFile(older + "/ada/Inbox.mbx");
    EXPECT_EQ("", Output({{"mode", "deleteUser"}, {"username", "ada"}}));
    EXPECT_FALSE(Exists(DataFolder() + "/ada"));
    EXPECT_FALSE(Exists(older + "/ada"));
    // The neighbour's mail and record must outlive the deletion of ada.
    EXPECT_TRUE(Exists(DataFolder() + "/bob/INBOX/1.eml"));
    EXPECT_EQ(std::vector<std::string>{"bob"}, Usernames());

    // A name that is not one path segment never names a folder: the record
    // goes, every folder stays.
    for (const char* name : {"..", ".", "a/b", "../oxaEmailClient Data", "a\\b", ""}) {
        // Joined to the data folder's path, ".." would mean its parent, "." and the empty name the
        // folder itself, and "a/b" a folder two levels down. The empty name is still a given
        // parameter, unlike a missing one, so it makes an ordinary account.
        AddUser(name, "pw");
        // The "Yes" before the deletion and the "No" after it show that the record really existed
        // and really went, so the untouched folders are not the result of a tag that did nothing.
        EXPECT_EQ("Yes", Output({{"mode", "queryUser"}, {"username", name}})) << name;
        EXPECT_EQ("", Output({{"mode", "deleteUser"}, {"username", name}})) << name;
        EXPECT_EQ("No", Output({{"mode", "queryUser"}, {"username", name}})) << name;
        EXPECT_TRUE(Exists(myHost.WebRoot() + "/sentinel")) << name;
        EXPECT_TRUE(Exists(DataFolder() + "/sentinel")) << name;
        EXPECT_TRUE(Exists(DataFolder() + "/bob/INBOX/1.eml")) << name;
    }
    EXPECT_EQ(std::vector<std::string>{"bob"}, Usernames());
}

TEST_F(OXAEmailClientTagTest, AFileWhereTheDataFolderShouldBeIsLoggedAfterTheRecordIsGone)
{
    ASSERT_TRUE(std::filesystem::create_directories(DataFolder()));
    AddUser("carl", "pw");
    // A regular file takes the place of the account's folder, which makes the folder step of the
    // deletion fail.
    WriteFile(DataFolder() + "/carl", "not a folder");
    const OXAModuleTestPage page = Run({{"mode", "deleteUser"}, {"username", "carl"}});
    // The record is removed before the folder is dealt with, so the failure leaves no account
    // behind, while the file stays where it was.
    EXPECT_TRUE(Usernames().empty());
    EXPECT_TRUE(Exists(DataFolder() + "/carl"));
    // The visitor gets only the general error text; the log entry checked next names the module in
    // which the exception arose.
    EXPECT_NE(std::string::npos, page.body.find("Unknown Error")) << page.body;
    EXPECT_NE(std::string::npos,
              myHost.MainLog().find("An exception occurred during ProcessTag for the module \"Network Module\"."))
        << myHost.MainLog();
}

TEST_F(OXAEmailClientTagTest, DatabaseServicesThatFailStopTheTag)
{
    // More than three connection parts cannot be joined.
    const OXAModuleTestPage page = Run({{"mode", "queryUser"}, {"username", "ada"}, {"odbcDataSource", "a,b"}});
    // The same query without the data source answers "No". Here the error has to replace that
    // answer, so that an unusable database is not mistaken for an absent account.
    EXPECT_ERROR_PAGE(page, "The database system could not be initialized.",
                      "Please contact the webmaster to report this problem.");
}

} // namespace
