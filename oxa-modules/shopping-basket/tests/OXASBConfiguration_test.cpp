// LoadConfigs reads the configuration export back: token i is option
// 7000+i, an empty 7001 reads "Both", and 7070 is deciphered under the
// module key (or an older installation's published value).
#include "OXASBConfiguration.h"

#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXAFakeModuleHost.h"
#include "OXAModuleKeys.h"
#include "ShoppingBasketModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// Runs a table of export texts through LoadConfigs and compares what Get then returns, option by
// option, with the values expected. Export, Make and Text build the TAB-separated input and carry
// strings between std::string and OXAString. The passphrase cases depend on the environment
// variable named by kSBEncryptionKey.setting, so the test sets it before the first load and unsets
// it at the end.
const char kKey[] = "Basket-Test-Key1";

std::string Text(const OXAString& text_i)
{
    // The length is passed along, so a NUL inside the text does not cut it short.
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

OXAString Make(const std::string& text_i)
{
    return OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()));
}

// An export of the given options, each followed by a TAB, empty up to the
// highest.
std::string Export(const std::map<OXAUInt32, std::string>& options_i)
{
    std::string text;
    // An empty map puts the highest id one below the first, so the loop adds nothing and rbegin()
    // is not read. Options 7000 and 7070 alone give 71 fields, the 69 between them empty.
    const OXAUInt32 highest = options_i.empty() ? kSBConfigFirstID - 1 : options_i.rbegin()->first;
    for (OXAUInt32 id = kSBConfigFirstID; id <= highest; ++id) {
        const auto found = options_i.find(id);
        text += (found == options_i.end() ? "" : found->second) + "\t";
    }
    return text;
}

TEST(OXASBConfigurationTest, LoadConfigsReadsEveryExportBack)
{
    setenv(kSBEncryptionKey.setting, kKey, 1);
    OXAFakeModuleHost host;
    const std::string sealed = Text(OXAModuleSealWithKey(kKey, kSBEncryptionKey.setting, "secret phrase"));
    const std::string legacy = Text(OXACryptor::CREncrypt(static_cast<OXABuffer>(OXAString("old phrase")),
                                                          kSBEncryptionKey.publishedValue, 16));
    const std::string foreign = Text(OXAModuleSealWithKey("Another-key-1234", kSBEncryptionKey.setting, "x"));
    std::string seventyFive;
    // The fields run from "v7000" to "v7074", the last lying one past the options that can be
    // stored.
    for (OXAUInt32 i = 0; i < 75; ++i)
        seventyFive += "v" + std::to_string(7000 + i) + "\t";

    const struct
    {
        const char* name;
        std::string text;
        std::map<OXAUInt32, std::string> options; // the non-empty ones
        // What IsPassphraseUnreadable must answer after the load.
        bool unreadable;
    } cases[] = {
        {"the handle alone", "shop\t", {{7000, "shop"}, {7001, "Both"}}, false},
        {"no TAB at the end", "shop\tCookie", {{7000, "shop"}, {7001, "Cookie"}}, false},
        {"a description over lines",
         Export({{7000, "shop"}, {7001, "Token"}, {7002, "Line one\r\nLine two"}, {7069, "yes"}}),
         {{7000, "shop"}, {7001, "Token"}, {7002, "Line one\r\nLine two"}, {7069, "yes"}},
         false},
        {"the passphrase under the key", Export({{7000, "shop"}, {7070, sealed}}),
         {{7000, "shop"}, {7001, "Both"}, {7070, "secret phrase"}}, false},
        {"the passphrase under the published value", Export({{7000, "shop"}, {7070, legacy}}),
         {{7000, "shop"}, {7001, "Both"}, {7070, "old phrase"}}, false},
        {"the passphrase under another key", Export({{7000, "shop"}, {7070, foreign}}),
         {{7000, "shop"}, {7001, "Both"}}, true},
        {"every option, and one more", seventyFive, {}, true},
        {"empty", "", {{7001, "Both"}}, false},
    };
    for (const auto& c : cases) {
        OXASBConfiguration configuration;
        // A value set before the load must be gone after it: 7005 is in none of the expected maps,
        // so a leftover would fail the comparison.
        configuration.LoadSingleConfig(7005, "left over");
        configuration.LoadConfigs(host.Info(), Make(c.text));
        std::map<OXAUInt32, std::string> loaded;
        for (OXAUInt32 id = kSBConfigFirstID; id <= kSBConfigLastID; ++id)
            if (configuration.Get(id).IsNotEmpty())
                loaded[id] = Text(configuration.Get(id));
        // The empty map marks the case of 75 fields. Options 7000 to 7073 are 74, and without 7070
        // there remain 73.
        if (c.options.empty()) {
            // 7070 is no cipher text there, so it reads as nothing.
            EXPECT_EQ(73u, loaded.size()) << c.name;
            EXPECT_EQ(0u, loaded.count(7070)) << c.name;
            EXPECT_EQ("v7073", loaded[7073]) << c.name;
            EXPECT_EQ("", Text(configuration.Get(7074))) << c.name;
        } else {
            EXPECT_EQ(c.options, loaded) << c.name;
        }
        EXPECT_EQ(c.unreadable, configuration.IsPassphraseUnreadable()) << c.name;
    }
    // The environment belongs to the whole process, so the key would otherwise reach tests that
    // run later.
    unsetenv(kSBEncryptionKey.setting);
}

} // namespace
