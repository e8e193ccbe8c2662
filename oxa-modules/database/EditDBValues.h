// The editor's fields: the list of a database's fields, and their values
// read for a form, written from a post and placed in a search condition,
// each by the field's kind.
#ifndef EDITDBVALUES_H
#define EDITDBVALUES_H

#include "EditDB.h"
#include "core/database/OXADatabaseFieldDescriptor.h"

#include <vector>

struct EditDBField
{
    OXAString name;
    OXAUInt32 descriptor = 0;
};

enum class EditDBValueClass { kBoolean, kInteger, kUInteger, kFloat, kNumber, kText, kLongText, kUnsupported };

EditDBValueClass EditDB_GetValueClass(OXAUInt32 descriptor_i);
// The fields whose name and descriptor can be read, in the database's order.
std::vector<EditDBField> EditDB_GetFields(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
// The current record's value as text: booleans "1"/"0", floats with the
// descriptor's decimals, "(Unsupported field type)" for other kinds.
OXAString EditDB_GetValueText(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const EditDBField& field_i);
// Writes a posted text into the current record by the field's kind; kinds
// that take no value are not written (0).
OXAAPI_Status EditDB_SetValue(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const EditDBField& field_i,
                              const OXAString& text_i);
// The text placed between the quotes of a search condition.
OXAString EditDB_QuoteSearchValue(const EditDBField& field_i, const OXAString& posted_i);

#endif
