// The two settings come from the environment: set before anything reads them.
#include "OXAStoredSecret.h"

#include "OXACryptor.h"
#include "OXAPreferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const char kPassword[] = "from-the-environment";
const char kKey[] = "a key of my own!";

const bool ourSettingsAreSet = [] {
    setenv(OXAStoredSecret::kAdminPasswordSetting, kPassword, 1);
    setenv(OXAStoredSecret::kAdminPasswordKeySetting, kKey, 1);
    return true;
}();

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

TEST(OXAStoredSecretSettings, TheDefaultPasswordIsTheSetting)
{
    ASSERT_TRUE(ourSettingsAreSet);
    OXAPreferences preferences;
    EXPECT_EQ(kPassword, Text(preferences.GetAdminPassword()));
    EXPECT_EQ(kPassword, Text(preferences.GetDomainPreferences("Default Domain").GetDomainAdminPassword()));
    // A stored text that does not decipher falls back to the setting too.
    preferences.GetRootContainer().AddItem("adminPassword", "")->SetValue("KVQ");
    EXPECT_EQ(kPassword, Text(preferences.GetAdminPassword()));
}

TEST(OXAStoredSecretSettings, PasswordsAreEncipheredWithTheKeySetting)
{
    const OXAString stored = OXAStoredSecret::Encipher("secret");
    OXABuffer data;
    EXPECT_TRUE(OXACryptor::CRDecrypt(stored, data, kKey, 16));
    EXPECT_FALSE(OXACryptor::CRDecrypt(stored, data, OXAStoredSecret::kAdminPasswordKeyDefault, 16));

    // What the built-in key stored no longer reads.
    const OXAString old = OXACryptor::CREncrypt(OXAString("secret"), OXAStoredSecret::kAdminPasswordKeyDefault, 16);
    OXAString secret;
    EXPECT_FALSE(OXAStoredSecret::Decipher(old, secret));
}

} // namespace
