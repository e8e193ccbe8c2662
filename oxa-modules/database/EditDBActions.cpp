/*
 * Adds a field to an open database or deletes one, working from the posted form fields. Both
 * operations first make sure the needed arguments were posted, then make one glue call and return
 * its success status as it is. Adding packs length, index, uniqueness and kind into a single
 * descriptor number before that call. Failures go through EditDB_Report: a missing argument is
 * reported without logging, a refused database call is logged along with the database's own error
 * text.
 */
#include "EditDB.h"

#include "core/database/OXADatabaseFieldDescriptor.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

typedef OXADatabaseFieldDescriptor Descriptor;

namespace {

// The order matters: a word's position plus one becomes its kind code, so "boolean" gives 1 and
// "longtext" gives 7. Inserting or moving a word changes the codes of those after it.
const char* const kBasicTypeWords[] = {"boolean", "integer", "uinteger", "float", "number", "text", "longtext"};

// The kind bits of a type word: a basic word (any letter case), else the
// driver's type of that name (kind and auto-unique bit), else none.
OXAUInt32 KindBitsOfTypeWord(OXAModuleInfo* info_i, const OXAString& word_i)
{
    // Basic words are tried first, so a driver type with the same name as one of them is never
    // looked up.
    for (OXAUInt32 index = 0; index < sizeof(kBasicTypeWords) / sizeof(kBasicTypeWords[0]); ++index) {
        if (word_i.CompareTo(kBasicTypeWords[index], kOXAIgnoreCase) == kOXAEqual)
            return Descriptor::MakeKindBits(static_cast<OXAUInt8>(index + 1));
    }
    unsigned int descriptor = 0;
    // The mask keeps the driver's other descriptor bits out of the result, so they cannot mix with
    // the length and flags taken from the form.
    if (OXAGlueDBGetODBCFieldTypeInfoByName(info_i, word_i, descriptor) == kOXAStatusSuccess)
        return descriptor & (Descriptor::kKindMask | Descriptor::kAutoUniqueFlag);
    return 0;
}

} // namespace

OXAAPI_Status EditDB_DeleteField(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    OXAString fieldName;
    if (!EditDB_GetPost(info_i, kEditDBPostArgument_FieldName, fieldName, OXAString()))
        return EditDB_Report(info_i, kOXAStatusNotFound,
                             "The database system was unable to find the name of the field to be deleted.",
                             "Make sure that the post argument carrying the field's name is being posted.", false);
    const OXAAPI_Status status = OXAGlueDBDeleteField(info_i, databaseID_i, fieldName);
    if (status == kOXAStatusSuccess)
        return status;
    // The field name comes from the post, so it is encoded before it goes into the HTML message.
    return EditDB_Report(info_i, status,
                         "The database system was unable to delete the &quot;" + EditDB_Safe(fieldName) +
                             "&quot; field from the &quot;" + EditDB_SafeDatabaseName(info_i, databaseID_i) +
                             "&quot; database." + EditDB_ErrorTail(info_i, databaseID_i),
                         "Make sure that you are not trying to delete a field while records exist.", true);
}

OXAAPI_Status EditDB_AddField(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    OXAString fieldName;
    if (!EditDB_GetPost(info_i, kEditDBPostArgument_FieldName, fieldName, OXAString()))
        return EditDB_Report(info_i, kOXAStatusNotFound,
                             "The database system was unable to find the name of the field to be added.",
                             "Make sure that the post argument carrying the field's name is being posted.", false);
    OXAString typeWord;
    if (!EditDB_GetPost(info_i, kEditDBPostArgument_FieldType, typeWord, OXAString()))
        return EditDB_Report(info_i, kOXAStatusNotFound,
                             "The database system was unable to find the type of the field to be added.",
                             "Make sure that the post argument carrying the field's type is being posted.", false);

    OXAString text;
    // The variable text is reused for three arguments; the default "0" replaces the previous value
    // when one is not posted.
    EditDB_GetPost(info_i, kEditDBPostArgument_FieldLength, text, "0");
    const OXASInt32 length = OXAStringUtility::GetNumericalRepresentation(text, 10);
    // The magnitude, computed unsigned so that the smallest number stays defined.
    const OXAUInt32 magnitude = length < 0 ? 0u - static_cast<OXAUInt32>(length) : static_cast<OXAUInt32>(length);
    // A posted "-20" counts as 20. The mask keeps an oversized length from spilling into the flag
    // and kind bits that are added below.
    OXAUInt32 descriptor = magnitude & Descriptor::kLengthMask;
    EditDB_GetPost(info_i, kEditDBPostArgument_FieldIndexed, text, "0");
    // Only this exact word sets the flag; the default "0" or any other posted text leaves the
    // field without an index.
    if (text == "indexed")
        descriptor |= Descriptor::kIndexedFlag;
    EditDB_GetPost(info_i, kEditDBPostArgument_FieldUnique, text, "0");
    if (text == "unique")
        descriptor |= Descriptor::kUniqueFlag;
    descriptor |= KindBitsOfTypeWord(info_i, typeWord);

    const OXAAPI_Status status = OXAGlueDBAddField(info_i, databaseID_i, fieldName, descriptor);
    if (status == kOXAStatusSuccess)
        return status;
    // The duplicate sentence appears only for the not-unique status; other failures are explained
    // by the error tail alone, if the database gives one.
    return EditDB_Report(info_i, status,
                         "The database system was unable to add the &quot;" + EditDB_Safe(fieldName) +
                             "&quot; field to the &quot;" + EditDB_SafeDatabaseName(info_i, databaseID_i) +
                             "&quot; database." +
                             (status == kOXAStatusValueNotUnique ? "  The field already exists." : "") +
                             EditDB_ErrorTail(info_i, databaseID_i),
                         "Make sure the field does not already exist.", true);
}
