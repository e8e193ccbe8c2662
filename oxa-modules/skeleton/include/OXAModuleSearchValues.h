// Values a tag module puts into the database engine's search texts, and the
// search for records holding exactly a value.
//
// A search condition is Field='value': a single quote inside the value is
// written twice, so the value can neither end its quotes early nor add a
// condition of its own. A numeric key is written from a number, never from
// posted text: text that does not read whole as a number is refused by the
// caller with its own format error. The engine's text equality ignores
// letter case and reads "*" at either end of a value as a wildcard ("%" and
// "_" are plain characters there), so a search for one record by a text
// keeps only the records whose field holds exactly that text.
//
// No state; the searches run during 'MTag' or 'MAct' on a table the caller
// opened (OXAModuleDatabase.h).
#ifndef OXAMODULESEARCHVALUES_H
#define OXAMODULESEARCHVALUES_H

#include "OXAModuleSkeleton.h"

#include <vector>

// Field='value' with every single quote of the value doubled.
OXAString OXAModuleSearchCondition(const OXAString& field_i, const OXAString& value_i);
// Field='number' for a numeric key.
OXAString OXAModuleSearchCondition(const OXAString& field_i, OXASInt64 number_i);

// Criteria that change or delete records read request text literally:
// every marked "*" of the search text (OXAInertText) becomes the character
// "*" rather than a wildcard. Request values the caller reads itself are
// marked first (OXAInertText::Mark).
void OXAModuleMakeRequestStarsLiteral(OXAString& search_io);

// Reads a numeric key: true, with the number, when the whole text is an
// optional "-" and 1 to 18 decimal digits (no blank, sign "+", point or
// other byte anywhere); false otherwise, and the caller refuses the text.
bool OXAModuleReadNumericKey(const OXAString& text_i, OXASInt64& number_o);

enum OXAModuleTextMatch {
    kOXAModuleMatchBytes,       // byte for byte
    kOXAModuleMatchIgnoringCase // letters in either case
};

// Clears the table's results and searches for Field='value'; the current
// record becomes the first found whose field (read as text) equals the
// value as match_i says. A value the search language cannot carry (a NUL
// byte) is looked for among all records. The status of a failed search,
// else 0 with found_o telling whether such a record is current.
OXAAPI_Status OXAModuleFindExactly(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& field_i,
                                   const OXAString& value_i, OXAModuleTextMatch match_i, bool& found_o);

// The same search, giving the "OXAIDFIELD" of every record holding exactly
// the value, in the order found; the results are cleared afterwards (a
// caller deleting them moves no cursor under a walk). The status of a
// failed search, else 0.
OXAAPI_Status OXAModuleFindAllExactly(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& field_i,
                                      const OXAString& value_i, OXAModuleTextMatch match_i,
                                      std::vector<OXAUInt32>& recordIDs_o);

#endif
