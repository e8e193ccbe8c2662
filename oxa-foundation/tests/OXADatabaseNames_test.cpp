// The name rules that make table and field names SQL identifiers.
#include "OXADatabaseNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds from pointer and length, so a zero byte inside the text would not hide what follows it
// from a comparison.
std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

TEST(OXADatabaseNames, TableAndFieldNamesBecomeSQLIdentifiers)
{
    struct Case {
        const char* name;
        const char* table;
        const char* field;
    };
    // Table names are cut to 25 bytes, so the 30-letter entry loses its last five there, while the
    // field name keeps all 30. The ticks around `weird name` are dropped, and once its blank is an
    // underscore it needs none.
    const Case cases[] = {
        {"people", "people", "people"},
        {"order", "`order`", "`Order`"},         // the field takes the list's spelling
        {"ORDER", "`ORDER`", "`Order`"},
        {"e-mail", "`e-mail`", "`e-mail`"},
        {"2nd", "`2nd`", "`2nd`"},
        {"my field", "my_field", "my_field"},
        {" \tname\r\n", "name", "name"},
        {"caf\xC3\xA9", "caf__", "caf__"},       // each byte of a UTF-8 letter
        {"a`b", "a_b", "a_b"},                   // quote bytes of other dialects
        {"x[y]", "x_y_", "x_y_"},
        {"a'b\"c;d", "a_b_c_d", "a_b_c_d"},
        {"`order`", "`order`", "`Order`"},       // already in SQL form
        {"`weird name`", "weird_name", "weird_name"},
        {"__OXADB__Variables__", "__OXADB__Variables__", "__OXADB__Variables__"},
        {"abcdefghijklmnopqrstuvwxyzabcd", "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxyzabcd"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.table, Text(OXADatabaseNames::NormalizeDatabaseName(c.name))) << c.name;
        EXPECT_EQ(c.field, Text(OXADatabaseNames::NormalizeFieldName(c.name))) << c.name;
    }
    // Field names have a limit too: 80 letters go in and 63 come out.
    const std::string longName(80, 'f');
    EXPECT_EQ(std::string(63, 'f'), Text(OXADatabaseNames::NormalizeFieldName(longName.c_str())));
}

TEST(OXADatabaseNames, TickReservedNameEnclosesOnlyWhatNeedsIt)
{
    struct Case {
        const char* name;
        const char* result;
        bool ticked;
    };
    // A name that already has ticks is left as it is and reported as false, and "selection" shows
    // that only a whole reserved word counts.
    const Case cases[] = {
        {"select", "`select`", true}, {"Transaction", "`Transaction`", true}, {"a-b", "`a-b`", true},
        {"9lives", "`9lives`", true}, {"_private", "_private", false},        {"`x-y`", "`x-y`", false},
        {"selection", "selection", false}, {"", "", false},
    };
    for (const Case& c : cases) {
        // TickReservedName changes its argument in place, so each case needs a string of its own,
        // and the text is compared only after the call.
        OXAString name(c.name);
        EXPECT_EQ(c.ticked, OXADatabaseNames::TickReservedName(name)) << c.name;
        EXPECT_EQ(c.result, Text(name)) << c.name;
    }
}

TEST(OXADatabaseNames, LegalIdentifierCharacters)
{
    // The hyphen is legal although a name with it needs ticks: legal characters are kept, others
    // become underscores.
    for (char c : std::string("azAZ09_-^\\"))
        EXPECT_TRUE(OXADatabaseNames::LegalIDChar(c)) << c;
    // The cast makes a failure print bytes from 0x80 up as 128 to 255, also where char is signed.
    for (char c : std::string(" `[]'\";,.()*=\t\x80\xC3\xFF"))
        EXPECT_FALSE(OXADatabaseNames::LegalIDChar(c)) << int(static_cast<unsigned char>(c));
}

} // namespace
