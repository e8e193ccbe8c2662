// OXASearchDBTemplateProcessor: the body of <oxaSearchDatabase>, split once
// into tokens, filled once per found record.
//
// A placeholder is "&oxaDBField" (any letter case), the field's name, and the
// first ";" after it: "&oxaDBFieldLastName;". Every token's text is scanned
// (text, HTML tags and engine tags alike), so placeholders in attribute
// values and in the parameters of the body's tags are filled too. A value is
// inserted with the engine's tags made inert (it may have been written by a
// visitor, and the output runs through the page engine again); other markup
// stays as stored. The scan resumes after each inserted value, so a value
// holding "&oxaDBField" is never expanded.
//
// By the field's kind: booleans "True"/"False"; integers in decimal; number
// kinds through a six-digit decimal, with a precision entry rounded half away
// from zero to that many fraction digits; texts as stored; any other kind
// "(Unsupported field type)". A name the database lacks leaves the
// placeholder as written.
//
// Failures set the page's error texts and end the record: a placeholder
// without its ";" ('MIFt'), an empty name ('MNtF'), a field whose
// description fails (the services' status).
//
// The first record reads the placeholders once for the tag (each field's
// description and precision), after which each record only reads its
// values, all in one call of the host (field by field from a host without
// that call, and for a record where it fails); a body that fails there is
// filled the long way, record by record, where the failure is reported as
// above.
#ifndef SEARCHDBTEMPLATEPROCESSOR_H
#define SEARCHDBTEMPLATEPROCESSOR_H

#include "OXAModuleAPIGlue.h"
#include "OXAModuleSkeleton.h"
#include "OXATagTokenizer.h"
#include "TOXADictionary.h"
#include "core/database/OXADatabaseFieldDescriptor.h"

#include <vector>

// Lower-cased field name to a count of fraction digits.
typedef TOXADictionary<OXAString, unsigned int> OXASearchDBPrecisionTable;

class OXASearchDBTemplateProcessor : public OXATagTokenizer
{
public:
    // Tokenizes the body once (HTML closing tags are not paired).
    explicit OXASearchDBTemplateProcessor(const OXAString& body_i);
    ~OXASearchDBTemplateProcessor() override;

    // The names of the body's placeholders, read from its text alone (no
    // database call), up to the first one that is not well formed.
    std::vector<OXAString> GetPlaceholderNames() const;

    // Appends the body filled for the current record of the database to
    // record_io; 0, or the status of the first failure.
    OXAAPI_Status RunTemplate(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, OXAString& record_io,
                              const OXASearchDBPrecisionTable& precision_i);

private:
    // The body as text pieces and the fields between them.
    struct Piece {
        OXAString text;     // text before the field, or all text when no field
        OXAString name;     // the placeholder's field name; empty: none
        OXADatabaseFieldDescriptor::ValueClass valueClass; // how the field is read
        bool hasPrecision;
        unsigned int digits;
        OXAUInt32 field;    // its index in myReader, or kNoField
    };
    static constexpr OXAUInt32 kNoField = 0xFFFFFFFFu;
    // Reads the placeholders against the database; false (nothing kept) for
    // a body that is filled the long way.
    bool Prepare(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXASearchDBPrecisionTable& precision_i);

    std::vector<Piece> myPieces;
    bool myPrepareTried = false;
    bool myPrepared = false;
    // The placeholders' fields, read once per record.
    OXAGlueDBFieldValueReader myReader;
    bool myReadsRecords = true;
    OXAString myValue;
};

#endif
