// The web mail key as a setting: with OXA_EMAIL_CLIENT_ENCRYPTION_KEY set
// before the module is loaded, passwords are sealed under it alone; a value
// that is no key is refused and stores nothing. A program of its own, since
// the module reads the setting once.
#include "OXAModuleTestHost.h"
#include "OXANetworkCipherTest.h"
#include "OXANetworkTestPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using oxatest::Encipher;
using oxatest::kBuiltInWebMailKey;
using oxatest::Seal;
using oxatest::Unseal;

const char kSettingKey[] = "0123456789abcdef";

TEST(OXAEmailClientKeySetting, PasswordsAreEncipheredUnderTheSettingOnly)
{
    setenv("OXA_EMAIL_CLIENT_ENCRYPTION_KEY", kSettingKey, 1);
    OXAModuleTestHost host;
    ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
    host.PostPreferences({{"AdminUsername_oxaEmailClient", "boss"}, {"AdminPassword_oxaEmailClient", "s3cret"},
                          {"AdminPasswordVerification_oxaEmailClient", "s3cret"}});
    const std::string stored = host.GetPreference("EmailClient_AdminPassword").value_or("");
    EXPECT_EQ("s3cret", Unseal(stored, kSettingKey));
    EXPECT_EQ("(fails)", oxatest::Decipher(stored, kBuiltInWebMailKey));
    // The setting alone: no installation key is made.
    EXPECT_EQ("", oxatest::InstallationKey(host));

    oxatest::NetworkPage page;
    page.checked = {false, false, false, false};
    page.adminName = "boss";
    EXPECT_EQ(page.Text(), host.GetPreferencesPage());
    // A verification sealed under another key no longer reads.
    host.SetPreference("EmailClient_AdminPasswordVerification", Seal("s3cret", "another key"));
    page.passwordsDiffer = true;
    EXPECT_EQ(page.Text(), host.GetPreferencesPage());
    host.SetPreference("EmailClient_AdminPasswordVerification", Seal("s3cret", kSettingKey));
    page.passwordsDiffer = false;
    EXPECT_EQ(page.Text(), host.GetPreferencesPage());
    // One stored by an older installation under the published value does.
    host.SetPreference("EmailClient_AdminPasswordVerification", Encipher("s3cret", kBuiltInWebMailKey));
    EXPECT_EQ(page.Text(), host.GetPreferencesPage());
    unsetenv("OXA_EMAIL_CLIENT_ENCRYPTION_KEY");
}

TEST(OXAEmailClientKeySetting, AValueThatIsNoKeyStoresNothing)
{
    for (const char* value : {"0123456789abcdefIGNORED", "tab\tinside"}) {
        setenv("OXA_EMAIL_CLIENT_ENCRYPTION_KEY", value, 1);
        OXAModuleTestHost host;
        ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
        host.PostPreferences({{"oxaEmailClient", "yes"},
                              {"AdminUsername_oxaEmailClient", "boss"},
                              {"AdminPassword_oxaEmailClient", "s3cret"},
                              {"AdminPasswordVerification_oxaEmailClient", "s3cret"}});
        EXPECT_EQ("(none)", host.GetPreference("EmailClient_AdminPassword").value_or("(none)")) << value;
        // An account cannot be added either; the log names the setting, never
        // the value.
        const OXAModuleTestPage added =
            host.RunPage("<oxaEmailClient mode=\"addUser\" username=\"ada\" password=\"pw\">");
        EXPECT_NE(std::string::npos, added.body.find("The web mail key is not usable")) << added.body;
        const std::string log = host.MainLog();
        EXPECT_NE(std::string::npos, log.find("OXA_EMAIL_CLIENT_ENCRYPTION_KEY is refused")) << log;
        EXPECT_EQ(std::string::npos, log.find(value)) << value;
        EXPECT_EQ("No", host.RunPage("<oxaEmailClient mode=\"queryUser\" username=\"ada\">").body);
        unsetenv("OXA_EMAIL_CLIENT_ENCRYPTION_KEY");
    }
}

} // namespace
