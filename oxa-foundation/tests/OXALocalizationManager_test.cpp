/*
 * Checks a table of localized texts keyed by a numeric identifier and a language, through its
 * public calls. Each test registers texts, reads them back with GetString, Find or FindNode, and
 * compares the bytes as std::string. Since GetString reports unfilled placeholders on stderr,
 * several tests capture that stream around the call and compare it as strictly as the text. The
 * tests share no table, so they can run in any order.
 */
#include "OXALocalizationManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A language value for which the table keeps no slot: texts registered under it are lost, and
// reading with it gives English when the fallback is allowed and the empty text otherwise.
constexpr unsigned long kNoSlot = 0x04000000u;

// Takes the length as well as the pointer, so the comparison covers the whole string and would not
// stop early at a zero byte.
std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// Builds the exact stderr output for one placeholder left unfilled. Warning(2) ends in
// "kStringPlaceholder2)" and a line feed, so outputs for several placeholders can simply be
// joined.
std::string Warning(int placeholder_i)
{
    return "\tFILE: \"src/OXALocalizationManager\"\nSTATE WARNING: localizedString.Contains(kStringPlaceholder" +
           std::to_string(placeholder_i) + ")\n";
}

} // namespace

TEST(OXALocalizationManager, ReadsWithAndWithoutTheEnglishFallback)
{
    OXALocalizationManager table;
    table.RegisterString(1u, kOXALanguageEnglish, "Delete");
    table.RegisterString(2u, kOXALanguageFrench, "Supprimer");
    // The identifier is derived from the text without regard to case, which is why "cancel" and
    // "CANCEL" find this entry below.
    table.RegisterString(OXAStringID("Cancel", kOXAIgnoreCase), kOXALanguageSpanish, "Cancelar");
    // The fallback goes to English and nowhere else. Identifier 1 has an English text, so French
    // with the fallback reads "Delete"; identifier 2 has just a French one, so Spanish with the
    // fallback stays empty.
    const struct
    {
        OXAUInt32 id;
        unsigned long language;
        bool fallback;
        const char* expected;
    } cases[] = {
        {1, kOXALanguageEnglish, false, "Delete"},
        {1, kOXALanguageFrench, true, "Delete"},
        {1, kOXALanguageFrench, false, ""},
        {1, kOXALanguageSpanish, true, "Delete"},
        {1, kNoSlot, true, "Delete"},
        {1, kNoSlot, false, ""},
        {2, kOXALanguageFrench, false, "Supprimer"},
        {2, kOXALanguageEnglish, true, ""},
        {2, kOXALanguageSpanish, true, ""},
        {OXAStringID("cancel", kOXAIgnoreCase).GetID(), kOXALanguageSpanish, false, "Cancelar"},
        {99, kOXALanguageEnglish, true, ""},
        {99, kOXALanguageFrench, true, ""},
    };
    for (const auto& c : cases) {
        // Captured anew for each case, so that a warning is tied to the lookup that caused it;
        // misses must be silent too.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.expected, Text(table.GetString(c.id, c.language, c.fallback)))
            << c.id << " " << std::hex << c.language << " " << c.fallback;
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
    }
    EXPECT_EQ("Cancelar", Text(table.GetString(OXAStringID("CANCEL", kOXAIgnoreCase), kOXALanguageSpanish, true)));
    // Looking up the unknown identifier 99 must not have added a node, so the count is still the
    // three registrations.
    EXPECT_EQ(3u, table.GetStringCount());
}

TEST(OXALocalizationManager, RegisteringFillsSlotsAndCountsIdentifiersOnce)
{
    OXALocalizationManager table;
    EXPECT_TRUE(table.RegisterString(7u, kOXALanguageEnglish, "Save"));
    EXPECT_TRUE(table.RegisterString(7u, kOXALanguageFrench, "Enregistrer"));
    EXPECT_EQ(1u, table.GetStringCount());
    EXPECT_EQ("Save", Text(table.Find(7u, kOXALanguageEnglish)));
    EXPECT_EQ("Enregistrer", Text(table.Find(7u, kOXALanguageFrench)));
    // Registering again for the same identifier and language replaces that text. The count stays
    // at 1 and the French slot of the same node is untouched.
    EXPECT_TRUE(table.RegisterString(7u, kOXALanguageEnglish, "Store"));
    EXPECT_EQ(1u, table.GetStringCount());
    EXPECT_EQ("Store", Text(table.Find(7u, kOXALanguageEnglish)));
    EXPECT_EQ("Enregistrer", Text(table.Find(7u, kOXALanguageFrench)));

    // A language without a slot still makes its node, whose texts read empty.
    EXPECT_TRUE(table.RegisterString(8u, kNoSlot, "Lost"));
    EXPECT_EQ(2u, table.GetStringCount());
    // Asserted rather than expected, because the next line dereferences the node.
    ASSERT_NE(nullptr, table.FindNode(8u));
    EXPECT_EQ(8u, table.FindNode(8u)->GetStringID());
    for (unsigned long language : {kOXALanguageEnglish, kOXALanguageFrench, kOXALanguageSpanish, kNoSlot})
        EXPECT_EQ("", Text(table.Find(8u, language))) << std::hex << language;
    EXPECT_EQ(nullptr, table.FindNode(9u));

    EXPECT_TRUE(table.UnregisterAllStrings());
    EXPECT_EQ(0u, table.GetStringCount());
    EXPECT_EQ(nullptr, table.FindNode(7u));
    // Clearing a table that is already empty also reports success.
    EXPECT_TRUE(table.UnregisterAllStrings());
    EXPECT_EQ(0u, table.GetStringCount());
}

TEST(OXALocalizationManager, TheTreeOrdersIdentifiersAsUnsignedNumbers)
{
    // Identifiers with the top bit set sort above the others; registration
    // orders that make a chain either way and a bushy tree all find every
    // node.
    const std::vector<std::vector<OXAUInt32>> orders = {
        {0x80000000u, 1u, 0xFFFFFFFFu, 0u, 0x7FFFFFFFu, 42u},
        {0u, 1u, 2u, 3u, 0x80000000u, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 0x80000000u, 3u, 2u, 1u, 0u},
    };
    for (const auto& order : orders) {
        OXALocalizationManager table;
        // The text is made from the identifier, so a lookup that ends at the wrong node shows up
        // as a wrong text.
        for (OXAUInt32 id : order)
            table.RegisterString(id, kOXALanguageEnglish, OXAString("text ") + OXAString(std::to_string(id).c_str()));
        EXPECT_EQ(order.size(), table.GetStringCount());
        for (OXAUInt32 id : order)
            EXPECT_EQ("text " + std::to_string(id), Text(table.Find(id, kOXALanguageEnglish))) << id;
    }
    // Registered in order, the tree is one chain (each addition walks it).
    OXALocalizationManager chain;
    // Kept to 3000 because the cost grows with the square: walking the chain for each addition
    // comes to about 4.5 million steps.
    for (OXAUInt32 id = 0; id < 3000; ++id)
        chain.RegisterString(id, kOXALanguageEnglish, "x");
    EXPECT_EQ(3000u, chain.GetStringCount());
    EXPECT_EQ("x", Text(chain.Find(2999u, kOXALanguageEnglish)));
    EXPECT_EQ(nullptr, chain.FindNode(0u)->GetParent());
    // Node 1500 has 1499 as its parent, and so on down the chain: the tree is not rebalanced, and
    // parent links follow the order of registration.
    for (OXAUInt32 id : {1u, 1500u, 2999u})
        EXPECT_EQ(chain.FindNode(id - 1), chain.FindNode(id)->GetParent()) << id;
    // Clearing has to cope with a tree as deep as it has nodes, here 3000 levels.
    EXPECT_TRUE(chain.UnregisterAllStrings());
    EXPECT_EQ(nullptr, chain.FindNode(0u));
}

TEST(OXALocalizationManager, PlaceholdersAreFilledAndThoseLeftAreWarned)
{
    OXALocalizationManager table;
    table.RegisterString(1u, kOXALanguageEnglish, "Delete __1__ from __2__?");
    table.RegisterString(2u, kOXALanguageEnglish, "__1__ and __1__, __3__");
    table.RegisterString(3u, kOXALanguageEnglish, "__9__ first, then __1__");
    // Placeholders are filled one number after another, from 1 up. With "__3__" as the first text,
    // "__1__ and __1__, __3__" becomes "__3__ and __3__, __3__", and the third text "z" then fills
    // all of them. The other way round, a "__1__" brought in by the third text comes too late to
    // be filled and is warned about.
    const struct
    {
        const char* name;
        OXAUInt32 id;
        std::vector<const char*> texts;
        const char* expected;
        std::vector<int> warned;
    } cases[] = {
        {"both given", 1, {"Name", "People"}, "Delete Name from People?", {}},
        {"the second missing", 1, {"Name"}, "Delete Name from __2__?", {2}},
        {"none given", 1, {}, "Delete __1__ from __2__?", {1, 2}},
        {"a null text keeps its placeholder", 1, {nullptr, "People"}, "Delete __1__ from People?", {1}},
        {"every occurrence", 2, {"a", nullptr, "c"}, "a and a, c", {}},
        {"a text holding a later placeholder is filled too", 2, {"__3__", nullptr, "z"}, "z and z, z", {}},
        {"an earlier placeholder in a later text stays", 2, {"a", nullptr, "__1__"}, "a and a, __1__", {1}},
        {"warnings in placeholder order", 3, {}, "__9__ first, then __1__", {1, 9}},
        {"placeholder nine", 3, {"one", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "nine"},
         "nine first, then one", {}},
    };
    for (const auto& c : cases) {
        // Texts a case does not give stay null, and a null text leaves its placeholder alone. A
        // null for a number that the string does not contain causes no warning.
        const char* t[9] = {};
        for (std::size_t index = 0; index < c.texts.size(); ++index)
            t[index] = c.texts[index];
        testing::internal::CaptureStderr();
        const OXAString result =
            table.GetString(c.id, kOXALanguageEnglish, true, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
        const std::string warnings = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.expected, Text(result)) << c.name;
        // Comparing the joined warnings checks their number and order as well as their wording.
        std::string expected;
        for (int number : c.warned)
            expected += Warning(number);
        EXPECT_EQ(expected, warnings) << c.name;
    }
}

TEST(OXALocalizationManager, AnEmptyTableGivesTheEmptyTextWithoutAWarning)
{
    OXALocalizationManager table;
    testing::internal::CaptureStderr();
    EXPECT_EQ("", Text(table.GetString(1u, kOXALanguageEnglish, true, "a", "b")));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(0u, table.GetStringCount());

    // An identifier missing from a filled table reads empty, also silently.
    table.RegisterString(2u, kOXALanguageEnglish, "__1__");
    testing::internal::CaptureStderr();
    EXPECT_EQ("", Text(table.GetString(1u, kOXALanguageEnglish, true)));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}
