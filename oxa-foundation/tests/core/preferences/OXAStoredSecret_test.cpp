/*
 * Checks that enciphering and deciphering undo each other and that deciphering refuses text the
 * current key did not produce. The built-in password and key are expected here, so the environment
 * must not set others. Some cipher texts are made with OXACryptor directly, to get forms
 * Encipher() does not give.
 */
#include "OXAStoredSecret.h"

#include "OXACryptor.h"
#include "OXAPreferencesTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OXAStoredSecret, BuiltInSettingsWhenTheEnvironmentSaysNothing)
{
    ASSERT_TRUE(ourBuiltInSecretSettings);
    EXPECT_EQ("KVQ", Text(OXAStoredSecret::GetDefaultAdminPassword()));
    EXPECT_EQ("qorTellumVaspeGx", Text(OXAStoredSecret::GetAdminPasswordKey()));
}

TEST(OXAStoredSecret, SecretsComeBackAndAreStoredOnOneLine)
{
    // The lengths sit on both sides of 8 and of 40, and reach far enough that line breaks left in
    // by the encoder would show.
    for (size_t length : {1, 7, 8, 9, 40, 41, 100, 300}) {
        // '#' is no Base64 character: the secret must not show through.
        const std::string secret(length, '#');
        const OXAString stored = OXAStoredSecret::Encipher(OXAString(secret.c_str()));
        EXPECT_FALSE(stored.Contains('\r') || stored.Contains('\n')) << length;
        EXPECT_FALSE(stored.Contains(secret.c_str())) << length;
        OXAString back;
        ASSERT_TRUE(OXAStoredSecret::Decipher(stored, back)) << length;
        EXPECT_EQ(secret, Text(back));
    }
    EXPECT_EQ("", Text(OXAStoredSecret::Encipher("")));
}

TEST(OXAStoredSecret, CipherTextWithTheEncodersLineBreaksReadsTheSame)
{
    const std::string secret(60, 's');
    const OXAString& key = OXAStoredSecret::GetAdminPasswordKey();
    // Bypasses Encipher(), which gives one line, to get a text that still has its line breaks.
    const OXAString stored = OXACryptor::CREncrypt(OXAString(secret.c_str()), key.GetCStringAccess(), 16);
    ASSERT_TRUE(stored.Contains("\r\n"));
    OXAString back;
    ASSERT_TRUE(OXAStoredSecret::Decipher(stored, back));
    EXPECT_EQ(secret, Text(back));
}

TEST(OXAStoredSecret, PlainAndForeignTextsDoNotDecipher)
{
    const OXAString foreign = OXACryptor::CREncrypt(OXAString("secret"), "0123456789abcdef", 16);
    const OXAString valid = OXAStoredSecret::Encipher("secret");
    // The 12th character carries the prefix's check bytes.
    OXAString altered(valid);
    // Picks a letter that differs from the present one, so the text is certain to change.
    altered.SetAt(11, valid[11] == 'A' ? 'B' : 'A');
    for (const OXAString& stored :
         {OXAString(""), OXAString("KVQ"), OXAString("hunter2"), OXAString("c2VjcmV0c2VjcmV0c2VjcmV0"),
          OXAString("an ordinary passphrase of some length"), foreign, altered,
          valid.GetSubstring(0, valid.GetLength() - 4)}) {
        // A refused text must leave the output parameter as it was.
        OXAString secret("untouched");
        EXPECT_FALSE(OXAStoredSecret::Decipher(stored, secret)) << Text(stored);
        EXPECT_EQ("untouched", Text(secret));
    }
}

} // namespace
