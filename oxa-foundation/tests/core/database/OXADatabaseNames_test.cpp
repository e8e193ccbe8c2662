// The name rules of OXADatabase and the masking of values in logged SQL.
#include "OXADatabase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the length from the string and does not stop at a zero byte.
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
    // Blanks at the ends go, and other characters not allowed in a name become "_", byte by byte.
    // Reserved words, names with a hyphen and names starting with a digit get ticks. Ticks already
    // there are taken off first, so `weird name` loses them once its blank is replaced. A table
    // name is cut to 25 characters, while the field keeps all 30.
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
        EXPECT_EQ(c.table, Text(OXADatabase::NormalizeDatabaseName(c.name))) << c.name;
        EXPECT_EQ(c.field, Text(OXADatabase::NormalizeFieldName(c.name))) << c.name;
    }
    // Field names have a limit too: 80 characters are cut to 63.
    const std::string longName(80, 'f');
    EXPECT_EQ(std::string(63, 'f'), Text(OXADatabase::NormalizeFieldName(longName.c_str())));
}

TEST(OXADatabaseNames, TickReservedNameEnclosesOnlyWhatNeedsIt)
{
    struct Case {
        const char* name;
        const char* result;
        bool ticked;
    };
    // The result tells whether ticks were added, not whether the name has them: `x-y` comes in
    // enclosed and gives false.
    const Case cases[] = {
        {"select", "`select`", true}, {"Transaction", "`Transaction`", true}, {"a-b", "`a-b`", true},
        {"9lives", "`9lives`", true}, {"_private", "_private", false},        {"`x-y`", "`x-y`", false},
        {"selection", "selection", false}, {"", "", false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, because the call changes its argument in place.
        OXAString name(c.name);
        EXPECT_EQ(c.ticked, OXADatabase::TickReservedName(name)) << c.name;
        EXPECT_EQ(c.result, Text(name)) << c.name;
    }
}

TEST(OXADatabaseNames, LegalIdentifierCharacters)
{
    for (char c : std::string("azAZ09_-^\\"))
        EXPECT_TRUE(OXADatabase::LegalIDChar(c)) << c;
    // The last three are above 0x7F and negative where char is signed. The cast prints them as 128
    // to 255.
    for (char c : std::string(" `[]'\";,.()*=\t\x80\xC3\xFF"))
        EXPECT_FALSE(OXADatabase::LegalIDChar(c)) << int(static_cast<unsigned char>(c));
}

TEST(OXADatabaseNames, LoggedSQLKeepsItsShapeWithoutItsValues)
{
    struct Case {
        const char* sql;
        const char* masked;
    };
    // Quoted texts and free-standing numbers become "?". A doubled quote does not end a text, and
    // a text without its closing quote is masked to the end. Digits inside names (t2, col_2,
    // `2nd`) and the sizes in DECIMAL(10,0) stay, and a minus sign stays in front of its "?".
    const Case cases[] = {
        {"INSERT INTO people (name,age) VALUES ('O''Brien',42)", "INSERT INTO people (name,age) VALUES (?,?)"},
        {"UPDATE people SET card='4111 1111',pin=1234 WHERE OXAIDFIELD=7",
         "UPDATE people SET card=?,pin=? WHERE OXAIDFIELD=?"},
        {"DELETE FROM t2 WHERE col_2=-3.5e+10", "DELETE FROM t2 WHERE col_2=-?"},
        {"SELECT * FROM `2nd` WHERE x LIKE '%a''b%'", "SELECT * FROM `2nd` WHERE x LIKE ?"},
        {"ALTER TABLE people ADD age INTEGER NULL", "ALTER TABLE people ADD age INTEGER NULL"},
        {"CREATE TABLE t (OXAIDFIELD DECIMAL(10,0) NOT NULL CONSTRAINT t PRIMARY KEY)",
         "CREATE TABLE t (OXAIDFIELD DECIMAL(10,0) NOT NULL CONSTRAINT t PRIMARY KEY)"},
        {"UPDATE t SET a='unterminated", "UPDATE t SET a=?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.masked, Text(OXADatabase::MaskLiteralValues(c.sql))) << c.sql;
}

} // namespace
