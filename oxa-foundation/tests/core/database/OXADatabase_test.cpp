// OXADatabase's own rules that need no connection: the masking of values in
// logged SQL.
#include "OXADatabase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// Each case pairs a statement with the text MaskLiteralValues must make of it: one question mark
// stands for a whole literal, while names and keywords keep their place.
TEST(OXADatabase, LoggedSQLKeepsItsShapeWithoutItsValues)
{
    struct Case {
        const char* sql;
        const char* masked;
    };
    // Digits stay where they are part of a name (t2, col_2, 2nd in backquotes) or of
    // DECIMAL(10,0). A doubled quote belongs to its literal, a minus sign stays in front of the
    // mark, and a literal without a closing quote is masked to the end of the text.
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
