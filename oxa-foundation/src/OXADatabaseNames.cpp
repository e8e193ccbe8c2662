#include "OXADatabaseNames.h"

#include "OXAStringUtility.h"

#include <cstring>

namespace {

constexpr const char* kTrimSet = " \t\r\n";

const char* const kReservedWords[] = {
    "Group",  "From",    "To",      "Unique",     "And",        "Commit",      "Column",   "Connect",
    "Connection", "Disconnect", "Else", "Exception", "Or",      "Foreign",     "Index",    "Join",
    "Not",    "Null",    "Order",   "Rollback",   "Select",     "Set",         "Table",    "Then",
    "Union",  "Update",  "Using",   "Values",     "When",       "Where",       "In",       "Add",
    "All",    "Alter",   "As",      "Between",    "By",         "Case",        "Check",    "Collate",
    "Constraint", "Create", "Default", "Deferrable", "Delete",  "Distinct",    "Drop",     "Escape",
    "Except", "Exists",  "Having",  "If",         "Insert",     "Intersect",   "Into",     "Is",
    "On",     "Primary", "References", "Transaction"};

// The longest reserved word: longer names are no reserved word.
constexpr OXAUInt32 kLongestReservedWord = 11;

char Upper(char byte_i)
{
    return byte_i >= 'a' && byte_i <= 'z' ? static_cast<char>(byte_i - 'a' + 'A') : byte_i;
}

// The reserved word the name equals ignoring letter case, or null. Names
// are normalized for every field a page reads: length and first letter
// rule out most words before a whole comparison.
const char* FindReservedWord(const OXAString& name_i)
{
    const OXAUInt32 length = name_i.GetLength();
    if (length < 2 || length > kLongestReservedWord)
        return nullptr;
    const char first = Upper(name_i[0]);
    for (const char* word : kReservedWords) {
        if (Upper(word[0]) == first && std::strlen(word) == length &&
            name_i.CompareTo(word, kOXAIgnoreCase) == kOXAEqual)
            return word;
    }
    return nullptr;
}

} // namespace

bool OXADatabaseNames::LegalIDChar(const char& character_i)
{
    // Backquotes and brackets quote identifiers in some SQL dialects: a name
    // holding one could close its own quoting.
    if (character_i == '`' || character_i == '[' || character_i == ']')
        return false;
    return OXAStringUtility::IsAlphaDigit(character_i) || character_i == '-';
}

bool OXADatabaseNames::TickReservedName(OXAString& name_io)
{
    if (name_io.IsEmpty() || name_io[0] == '`')
        return false;
    const bool needsTicks =
        name_io.Contains('-') || !OXAStringUtility::IsAlpha(name_io[0]) || FindReservedWord(name_io) != nullptr;
    if (!needsTicks)
        return false;
    name_io.Prepend('`');
    name_io.Append('`');
    return true;
}

namespace {

// A name already in SQL form comes back unchanged: surrounding backquotes go
// before the bytes are mapped and come back with the reserved-word rule.
OXAString NormalizeName(const OXAString& name_i, OXAUInt32 maximumLength_i)
{
    OXAString name(name_i);
    name.Trim(kTrimSet, kOXAToEnd);
    name.Trim('`', kOXAToEnd);
    if (name.GetLength() > maximumLength_i)
        name.RemoveSubstring(maximumLength_i, kOXAToEnd);
    for (OXAUInt32 i = 0; i < name.GetLength(); ++i)
        if (!OXADatabaseNames::LegalIDChar(name[i]))
            name.SetAt(i, '_');
    OXADatabaseNames::TickReservedName(name);
    return name;
}

} // namespace

OXAString OXADatabaseNames::NormalizeDatabaseName(const OXAString& name_i)
{
    return NormalizeName(name_i, 25);
}

OXAString OXADatabaseNames::NormalizeFieldName(const OXAString& name_i)
{
    OXAString name(name_i);
    name.Trim(kTrimSet, kOXAToEnd);
    name.Trim('`', kOXAToEnd);
    if (const char* word = FindReservedWord(name)) {
        OXAString ticked("`");
        ticked += word;
        ticked += '`';
        return ticked;
    }
    return NormalizeName(name, 63);
}

