/*
 * Looks up database records by a field's value and prepares the texts such lookups need. The two
 * find functions run a host search, then compare each record's stored text with the wanted value
 * themselves, because the search may bring more records than match. The other functions build
 * quoted conditions, escape marked stars in a search text and read a text as a signed number.
 */
#include "OXAModuleSearchValues.h"

#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"

#include <cstdio>

namespace {

const char kRecordIDField[] = "OXAIDFIELD";
// Eighteen nines stay below the largest signed 64-bit value, so the accumulation in
// OXAModuleReadNumericKey cannot overflow.
constexpr OXAUInt32 kMostKeyDigits = 18;

bool Holds(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& field_i, const OXAString& value_i,
           OXAModuleTextMatch match_i)
{
    const OXAString stored = OXAGlueDBGetTextFieldValue(info_i, databaseID_i, field_i);
    return stored.CompareTo(value_i, match_i == kOXAModuleMatchIgnoringCase ? kOXAIgnoreCase : 0) == kOXAEqual;
}

// Clears the results and searches; a value the language cannot carry is
// looked for among all records (the callers keep exact matches only). A
// database that fails fails again.
OXAAPI_Status Search(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& field_i,
                     const OXAString& value_i)
{
    OXAGlueDBClearSearchResults(info_i, databaseID_i);
    if (OXAGlueDBExecuteSearch(info_i, databaseID_i, OXAModuleSearchCondition(field_i, value_i)) ==
        kOXAStatusSuccess)
        return kOXAStatusSuccess;
    return OXAGlueDBExecuteSearch(info_i, databaseID_i, OXAString());
}

} // namespace

OXAString OXAModuleSearchCondition(const OXAString& field_i, const OXAString& value_i)
{
    OXAString quoted(value_i);
    // Doubling keeps a quote inside the literal: field Name with O'Neil gives Name='O''Neil'.
    quoted.ReplaceAll('\'', OXAString("''"));
    OXAString condition(field_i);
    condition << "='" << quoted << "'";
    return condition;
}

OXAString OXAModuleSearchCondition(const OXAString& field_i, OXASInt64 number_i)
{
    // The longest value, -9223372036854775808, takes 20 characters and the NUL.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(number_i));
    OXAString condition(field_i);
    condition << "='" << digits << "'";
    return condition;
}

void OXAModuleMakeRequestStarsLiteral(OXAString& search_io)
{
    OXAString literal;
    literal.Reserve(search_io.GetLength() + 8);
    for (OXAUInt32 i = 0; i < search_io.GetLength(); ++i) {
        const char byte = search_io[i];
        // An escape and the byte after it are copied as a pair, so a marked star that is already
        // escaped gets no second escape. An escape at the very end has no partner and is copied
        // alone.
        if (byte == OXAInertText::kEscape && i + 1 < search_io.GetLength()) {
            literal.Append(byte);
            literal.Append(search_io[++i]);
        } else if (byte == OXAInertText::kMarkedStar) {
            literal.Append(OXAInertText::kEscape);
            literal.Append('*');
        } else {
            literal.Append(byte);
        }
    }
    search_io = literal;
}

bool OXAModuleReadNumericKey(const OXAString& text_i, OXASInt64& number_o)
{
    const OXAUInt32 length = text_i.GetLength();
    const OXAUInt32 start = length > 0 && text_i[0] == '-' ? 1 : 0;
    // Refuses an empty text, a lone minus sign and more than 18 digits, leading zeros counted.
    if (length == start || length - start > kMostKeyDigits)
        return false;
    OXASInt64 number = 0;
    for (OXAUInt32 i = start; i < length; ++i) {
        const char c = text_i[i];
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    // Reached only when every character was a digit, so a refused text leaves number_o untouched.
    // "-42" builds 4, then 42, and is negated here.
    number_o = start ? -number : number;
    return true;
}

OXAAPI_Status OXAModuleFindExactly(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& field_i,
                                   const OXAString& value_i, OXAModuleTextMatch match_i, bool& found_o)
{
    found_o = false;
    if (const OXAAPI_Status status = Search(info_i, databaseID_i, field_i, value_i))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, databaseID_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, databaseID_i)) {
        if (Holds(info_i, databaseID_i, field_i, value_i, match_i)) {
            found_o = true;
            // Stopping here leaves the matching record current and the search results in place, so
            // the caller can go on reading its fields.
            break;
        }
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAModuleFindAllExactly(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& field_i,
                                      const OXAString& value_i, OXAModuleTextMatch match_i,
                                      std::vector<OXAUInt32>& recordIDs_o)
{
    recordIDs_o.clear();
    if (const OXAAPI_Status status = Search(info_i, databaseID_i, field_i, value_i))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, databaseID_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, databaseID_i)) {
        if (Holds(info_i, databaseID_i, field_i, value_i, match_i))
            recordIDs_o.push_back(OXAGlueDBGetUIntegerFieldValue(info_i, databaseID_i, kRecordIDField));
    }
    // The IDs are already collected, so no result set is left to the caller, unlike in
    // OXAModuleFindExactly.
    OXAGlueDBClearSearchResults(info_i, databaseID_i);
    return kOXAStatusSuccess;
}
