/*
 * Checks how a driver's column types are packed into a flags word and looked up by a key made from
 * the same bits. A type row goes through OXAAddODBCDataTypeRow into a map, whose key holds the
 * kind in bits 16 to 23 and the auto-unique answer in 0x01000000. The kind comes from the ODBC
 * type code.
 */
#include "OXAODBCDataType.h"

#include "OXADatabaseFieldDescriptor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

TEST(OXAODBCDataType, LengthKeepsItsWholeValueWhileTheFlagsWordTakesItsLow16Bits)
{
    OXAODBCDataType type;
    EXPECT_EQ(0, type.GetSQLType());
    EXPECT_EQ(0u, type.GetFieldTypeFlags());
    // 65536 + 255 is 0x100FF: the length getter gives back the whole 65791, the flags word just
    // the low half, 0xFF.
    type.SetFieldMaxLength(65536 + 255);
    EXPECT_EQ(65791u, type.GetFieldMaxLength());
    EXPECT_EQ(255u, type.GetFieldTypeFlags());
    type.SetAutoUnique(true);
    type.SetCaseSensitive(true);
    type.SetNullable(true);
    EXPECT_EQ(0x190000FFu, type.GetFieldTypeFlags());
    type.SetCaseSensitive(false);
    EXPECT_FALSE(type.IsCaseSensitive());
    EXPECT_TRUE(type.IsAutoUnique());

    type.SetFieldTypeName("varchar");
    OXAODBCDataType copy(type);
    EXPECT_EQ("varchar", Text(copy.GetFieldTypeName()));
    EXPECT_EQ(type.GetFieldTypeFlags(), copy.GetFieldTypeFlags());
    copy.Empty();
    EXPECT_EQ(0u, copy.GetFieldTypeFlags());
    EXPECT_EQ(0u, copy.GetFieldMaxLength());
    EXPECT_TRUE(copy.GetFieldTypeName().IsEmpty());
}

TEST(OXAODBCDataType, TypeRowsEnterTheMapByKindAndAutoUniqueAnswer)
{
    OXAODBCDataTypeMap map;
    // Rows as a driver lists them: name, SQL type, column size, case, auto-unique.
    EXPECT_TRUE(OXAAddODBCDataTypeRow(map, "integer", 4, 10, true, false));
    EXPECT_FALSE(OXAAddODBCDataTypeRow(map, "int4", 4, 10, false, false)); // same key: the first row stays
    EXPECT_TRUE(OXAAddODBCDataTypeRow(map, "serial", 4, 10, false, true));  // the auto-unique variant
    EXPECT_TRUE(OXAAddODBCDataTypeRow(map, "text", -1, 70000, true, false));
    EXPECT_TRUE(OXAAddODBCDataTypeRow(map, "bit", -7, 1, true, false));
    for (int dateCode : {0, 91, 92, 93, 13, -12})
        EXPECT_FALSE(OXAAddODBCDataTypeRow(map, "date", dateCode, 10, false, false)) << dateCode;
    // Left are integer, serial, text and bit: int4 had integer's key, and the six codes of the
    // loop have no kind.
    ASSERT_EQ(4u, map.GetElementCount());

    OXAODBCDataType type;
    // Type code 4 gives kind 0x44, so the key is 0x00440000; serial has the same kind with
    // 0x01000000 added.
    ASSERT_TRUE(map.Find(0x00440000u, type));
    EXPECT_EQ("integer", Text(type.GetFieldTypeName()));
    EXPECT_EQ(0u, type.GetFieldMaxLength()); // integers take no length
    EXPECT_EQ(0u, type.GetFieldTypeFlags()); // nor a case-sensitivity
    ASSERT_TRUE(map.Find(0x01440000u, type));
    EXPECT_EQ("serial", Text(type.GetFieldTypeName()));
    EXPECT_EQ(OXAODBCDataType::kAutoUniqueBit, type.GetFieldTypeFlags());
    ASSERT_TRUE(map.Find(0x00810000u, type));
    EXPECT_EQ(70000u, type.GetFieldMaxLength());
    // 70000 is 65536 + 4464, so the low half of the flags holds 4464 (0x1170) beside the
    // case-sensitive bit.
    EXPECT_EQ(0x08000000u | (70000u & 0xFFFF), type.GetFieldTypeFlags());
    ASSERT_TRUE(map.Find(0x00870000u, type));
    EXPECT_EQ(0u, type.GetFieldTypeFlags());
    EXPECT_FALSE(type.IsNullable()); // never set by the probe
}

TEST(OXAODBCDataType, KindCodesFollowTheODBCTypeCodes)
{
    typedef OXADatabaseFieldDescriptor D;
    // Positive codes are added to 0x40 (12 gives 0x4C), negative ones are taken from 0x80 (-11
    // gives 0x8B). A code without a kind gives 0.
    EXPECT_EQ(0x41, D::GetKindForSQLType(1));
    EXPECT_EQ(0x4C, D::GetKindForSQLType(12));
    EXPECT_EQ(0x81, D::GetKindForSQLType(-1));
    EXPECT_EQ(0x8B, D::GetKindForSQLType(-11));
    EXPECT_EQ(0, D::GetKindForSQLType(0));
    EXPECT_EQ(0, D::GetKindForSQLType(93));
}

} // namespace
