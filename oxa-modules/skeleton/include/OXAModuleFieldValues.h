// A table's fields as record pages see them (the database editor, the
// record browser): the list of the fields, and their values read for a
// form, written from a post and placed in a search condition, each by the
// field's kind. No state; during 'MTag' or 'MAct' on an open table.
#ifndef OXAMODULEFIELDVALUES_H
#define OXAMODULEFIELDVALUES_H

#include "OXAModuleSkeleton.h"
#include "core/database/OXADatabaseFieldDescriptor.h"

#include <vector>

struct OXAModuleFieldInfo
{
    OXAString name;
    OXAUInt32 descriptor = 0;
};

enum class OXAModuleValueClass { kBoolean, kInteger, kUInteger, kFloat, kNumber, kText, kLongText, kUnsupported };

OXAModuleValueClass OXAModuleGetValueClass(OXAUInt32 descriptor_i);
// The fields whose name and descriptor can be read, in the database's order.
std::vector<OXAModuleFieldInfo> OXAModuleGetFields(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
// The current record's value as text: booleans "1"/"0", floats with the
// descriptor's decimals, "(Unsupported field type)" for other kinds.
OXAString OXAModuleGetValueText(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAModuleFieldInfo& field_i);
// Writes a posted text into the current record by the field's kind; kinds
// that take no value are not written (0).
OXAAPI_Status OXAModuleSetValue(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAModuleFieldInfo& field_i,
                              const OXAString& text_i);
// The text placed between the quotes of a search condition.
OXAString OXAModuleQuoteSearchValue(const OXAModuleFieldInfo& field_i, const OXAString& posted_i);
// One cell of a result list for the current record: texts HTML-encoded,
// engine tags inert, cut to 22 characters and "..." when longer than 25
// (numbers too); integers and floats centred; booleans "True" / "False";
// nothing for other kinds.
OXAString OXAModuleResultCell(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAModuleFieldInfo& field_i);

#endif
