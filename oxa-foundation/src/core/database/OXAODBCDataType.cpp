/*
 * Describes one SQL column type and files it in a map of such types. OXAAddODBCDataTypeRow turns a
 * row of plain values into an OXAODBCDataType and adds it under a key made from the field kind and
 * the auto-unique flag.
 */
#include "OXAODBCDataType.h"

#include "OXADatabaseFieldDescriptor.h"

OXAODBCDataType::OXAODBCDataType() : mySQLType(0), myFieldMaxLength(0), myFlags(0) {}

OXAODBCDataType::OXAODBCDataType(const OXAODBCDataType& other_i)
    : OXAObject(other_i),
      mySQLType(other_i.mySQLType),
      myFieldTypeName(other_i.myFieldTypeName),
      myFieldMaxLength(other_i.myFieldMaxLength),
      myFlags(other_i.myFlags)
{
}

OXAODBCDataType& OXAODBCDataType::operator=(const OXAODBCDataType& other_i)
{
    mySQLType = other_i.mySQLType;
    myFieldTypeName = other_i.myFieldTypeName;
    myFieldMaxLength = other_i.myFieldMaxLength;
    myFlags = other_i.myFlags;
    return *this;
}

OXAODBCDataType::~OXAODBCDataType() = default;

void OXAODBCDataType::Empty()
{
    mySQLType = 0;
    myFieldTypeName.Empty();
    myFieldMaxLength = 0;
    myFlags = 0;
}

// The length is held twice: whole in myFieldMaxLength, and cut to kLengthBits inside myFlags,
// whose other bits stay as they were.
void OXAODBCDataType::SetFieldMaxLength(OXAUInt32 length_i)
{
    myFieldMaxLength = length_i;
    myFlags = (myFlags & ~kLengthBits) | (length_i & kLengthBits);
}

namespace {

bool KindTakesMaximumLength(OXAUInt8 kind_i)
{
    typedef OXADatabaseFieldDescriptor D;
    switch (kind_i) {
    case D::kCharKind: case D::kNumericKind: case D::kDecimalKind: case D::kSQLFloatKind:
    case D::kDateTimeKind: case D::kTimeKind: case D::kTimestampKind: case D::kVarCharKind:
    case D::kLongVarCharKind: case D::kBinaryKind: case D::kVarBinaryKind: case D::kLongVarBinaryKind:
        return true;
    default:
        return false;
    }
}

} // namespace

bool OXAAddODBCDataTypeRow(OXAODBCDataTypeMap& map_io, const OXAString& typeName_i, OXASInt32 sqlType_i,
                           OXAUInt32 columnSize_i, bool caseSensitive_i, bool autoUnique_i)
{
    typedef OXADatabaseFieldDescriptor D;
    const OXAUInt8 kind = D::GetKindForSQLType(sqlType_i);
    // An SQL type that maps to no kind adds nothing, and false tells the caller so.
    if (kind == D::kNoKind)
        return false;
    OXAODBCDataType type;
    type.SetSQLType(sqlType_i);
    type.SetFieldTypeName(typeName_i);
    // Kinds outside the list, such as the SQL integer, skip this and keep length 0 whatever column
    // size came in.
    if (KindTakesMaximumLength(kind))
        type.SetFieldMaxLength(columnSize_i);
    if (D::IsTextKind(kind))
        type.SetCaseSensitive(caseSensitive_i);
    type.SetAutoUnique(autoUnique_i);
    // The flag is part of the key, so an auto-unique type and a plain type of one kind are filed
    // apart.
    const OXAUInt32 key = D::MakeKindBits(kind) | (autoUnique_i ? D::kAutoUniqueFlag : 0);
    return map_io.Add(key, type);
}
