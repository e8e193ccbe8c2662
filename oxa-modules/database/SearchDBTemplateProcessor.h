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
// Prepare reads the placeholders once per tag (each field's description and
// precision), after which each record only reads its values; a body that
// fails there is filled the long way, record by record, where the failure
// is reported as above.
#ifndef SEARCHDBTEMPLATEPROCESSOR_H
#define SEARCHDBTEMPLATEPROCESSOR_H

#include "OXAModuleSkeleton.h"
#include "OXATagTokenizer.h"
#include "TOXADictionary.h"

#include <vector>

// Lower-cased field name to a count of fraction digits.
typedef TOXADictionary<OXAString, unsigned int> OXASearchDBPrecisionTable;

class OXASearchDBTemplateProcessor : public OXATagTokenizer
{
public:
    // Tokenizes the body once (HTML closing tags are not paired).
    explicit OXASearchDBTemplateProcessor(const OXAString& body_i);
    ~OXASearchDBTemplateProcessor() override;

    // Reads the placeholders of the body against the database (no error is
    // reported here). Optional.
    void Prepare(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXASearchDBPrecisionTable& precision_i);
    // Whether Prepare read the whole body; then the names of the
    // placeholders that are fields of the database.
    bool IsPrepared() const { return myPrepared; }
    std::vector<OXAString> GetFieldNames() const;

    // Appends the body filled for the current record of the database to
    // record_io; 0, or the status of the first failure.
    OXAAPI_Status RunTemplate(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, OXAString& record_io,
                              const OXASearchDBPrecisionTable& precision_i) const;

private:
    // The body as text pieces and the fields between them.
    struct Piece {
        OXAString text;     // text before the field, or all text when no field
        OXAString name;     // the placeholder's field name; empty: none
        OXAUInt32 descriptor;
        bool hasPrecision;
        unsigned int digits;
    };
    std::vector<Piece> myPieces;
    bool myPrepared = false;
};

#endif
