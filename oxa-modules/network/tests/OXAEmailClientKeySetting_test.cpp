// The web mail key as a setting: with OXA_EMAIL_CLIENT_ENCRYPTION_KEY set
// before the module is loaded, passwords are enciphered under it alone. A
// program of its own, since the module reads the setting once.
#include "OXAModuleTestHost.h"
#include "OXANetworkCipherTest.h"
#include "OXANetworkTestPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using oxatest::Decipher;
using oxatest::Encipher;
using oxatest::kBuiltInWebMailKey;

// Longer than 16 bytes: what follows the 16th does not count.
const char kSetting[] = "0123456789abcdefIGNORED";
const char kSettingKey[] = "0123456789abcdef";

TEST(OXAEmailClientKeySetting, PasswordsAreEncipheredUnderTheSettingOnly)
{
    setenv("OXA_EMAIL_CLIENT_ENCRYPTION_KEY", kSetting, 1);
    OXAModuleTestHost host;
    ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
    host.PostPreferences({{"AdminUsername_oxaEmailClient", "boss"}, {"AdminPassword_oxaEmailClient", "s3cret"},
                          {"AdminPasswordVerification_oxaEmailClient", "s3cret"}});
    const std::string stored = host.GetPreference("EmailClient_AdminPassword").value_or("");
    EXPECT_EQ("s3cret", Decipher(stored, kSettingKey));
    EXPECT_EQ("(fails)", Decipher(stored, kBuiltInWebMailKey));

    oxatest::NetworkPage page;
    page.checked = {false, false, false, false};
    page.adminName = "boss";
    EXPECT_EQ(page.Text(), host.GetPreferencesPage());
    // A verification enciphered under the built-in key no longer reads.
    host.SetPreference("EmailClient_AdminPasswordVerification", Encipher("s3cret", kBuiltInWebMailKey));
    page.passwordsDiffer = true;
    EXPECT_EQ(page.Text(), host.GetPreferencesPage());
    host.SetPreference("EmailClient_AdminPasswordVerification", Encipher("s3cret", kSettingKey));
    page.passwordsDiffer = false;
    EXPECT_EQ(page.Text(), host.GetPreferencesPage());
    unsetenv("OXA_EMAIL_CLIENT_ENCRYPTION_KEY");
}

} // namespace
