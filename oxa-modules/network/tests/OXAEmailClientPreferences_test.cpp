// The web mail administrator block of the network module's preferences page
// and its save, under the installation's own key
// (OXA_EMAIL_CLIENT_ENCRYPTION_KEY unset).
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
using oxatest::NetworkPage;
using oxatest::Unseal;

const char kName[] = "EmailClient_AdminUsername";
const char kPassword[] = "EmailClient_AdminPassword";
const char kVerification[] = "EmailClient_AdminPasswordVerification";

class OXAEmailClientPreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("OXA_EMAIL_CLIENT_ENCRYPTION_KEY");
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
    }

    std::string Stored(const char* key_i) { return myHost.GetPreference(key_i).value_or("(none)"); }

    // The page's save with the block's three fields (and every box marked).
    void Save(const std::string& name_i, const std::string& password_i, const std::string& verification_i)
    {
        myHost.PostPreferences({{"oxaEmailClient", "yes"}, {"oxaIncludeHTTP", "yes"}, {"oxaPOP", "yes"},
                                {"oxaSendMail", "yes"}, {"AdminUsername_oxaEmailClient", name_i},
                                {"AdminPassword_oxaEmailClient", password_i},
                                {"AdminPasswordVerification_oxaEmailClient", verification_i}});
    }

    std::string Block() { return myHost.GetPreferencesPage(); }

    static std::string Expected(const std::string& name_i, bool differ_i)
    {
        NetworkPage page;
        page.adminName = name_i;
        page.passwordsDiffer = differ_i;
        return page.Text();
    }

    OXAModuleTestHost myHost;
};

TEST_F(OXAEmailClientPreferencesTest, TypedPasswordsAreStoredEncipheredAndNeverShown)
{
    Save("boss", "s3cret", "s3cret");
    EXPECT_EQ("boss", Stored(kName));
    EXPECT_EQ("s3cret", Unseal(Stored(kPassword), oxatest::InstallationKey(myHost)));
    EXPECT_EQ("s3cret", Unseal(Stored(kVerification), oxatest::InstallationKey(myHost)));
    EXPECT_EQ("(fails)", Decipher(Stored(kPassword), kBuiltInWebMailKey));
    // A fresh prefix each time: the two texts differ.
    EXPECT_NE(Stored(kPassword), Stored(kVerification));
    EXPECT_EQ(std::string::npos, Stored(kPassword).find("s3cret"));
    EXPECT_EQ(Expected("boss", false), Block());
}

TEST_F(OXAEmailClientPreferencesTest, TwoDifferentPasswordsAreStoredAndBringTheRedNotice)
{
    const struct
    {
        const char* password;
        const char* verification;
    } cases[] = {{"one", "two"}, {"one", ""}, {"", "two"}, {"Same", "same"}};
    for (const auto& c : cases) {
        Save("boss", c.password, c.verification);
        // An empty password is stored empty, and opens as nothing.
        const std::string stored = Unseal(Stored(kPassword), oxatest::InstallationKey(myHost));
        EXPECT_EQ(c.password, stored == "(fails)" ? std::string() : stored);
        EXPECT_EQ(Expected("boss", true), Block()) << c.password << "/" << c.verification;
    }
    Save("boss", "same", "same");
    EXPECT_EQ(Expected("boss", false), Block());
}

TEST_F(OXAEmailClientPreferencesTest, EmptyPasswordFieldsKeepTheStoredOnesUnderAName)
{
    Save("boss", "s3cret", "s3cret");
    const std::string password = Stored(kPassword);
    const std::string verification = Stored(kVerification);

    // Another preference saved, the passwords not typed again.
    Save("boss", "", "");
    EXPECT_EQ(password, Stored(kPassword));
    EXPECT_EQ(verification, Stored(kVerification));
    // A form without the block's fields at all.
    myHost.PostPreferences({{"AdminUsername_oxaEmailClient", "chief"}});
    EXPECT_EQ("chief", Stored(kName));
    EXPECT_EQ(password, Stored(kPassword));

    // The name emptied as well: all three go, back to the domain administrator.
    Save("", "", "");
    EXPECT_EQ("", Stored(kName));
    EXPECT_EQ("", Stored(kPassword));
    EXPECT_EQ("", Stored(kVerification));
    EXPECT_EQ(Expected("", false), Block());
}

TEST_F(OXAEmailClientPreferencesTest, TextsEncipheredElsewhereUnderTheBuiltInKeyAreRead)
{
    myHost.SetPreference(kPassword, Encipher("pw", kBuiltInWebMailKey));
    myHost.SetPreference(kVerification, Encipher("pw", kBuiltInWebMailKey));
    EXPECT_EQ(Expected("", false), Block());
    myHost.SetPreference(kVerification, Encipher("px", kBuiltInWebMailKey));
    EXPECT_EQ(Expected("", true), Block());
    // Under another key a text reads as empty, like a plain or broken one.
    myHost.SetPreference(kPassword, Encipher("", kBuiltInWebMailKey));
    myHost.SetPreference(kVerification, Encipher("px", "another key 1234"));
    EXPECT_EQ(Expected("", false), Block());
    myHost.SetPreference(kVerification, "not a cipher text");
    EXPECT_EQ(Expected("", false), Block());
}

} // namespace
