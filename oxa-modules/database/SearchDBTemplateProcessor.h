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
#ifndef SEARCHDBTEMPLATEPROCESSOR_H
#define SEARCHDBTEMPLATEPROCESSOR_H

#include "OXAModuleSkeleton.h"
#include "OXATagTokenizer.h"
#include "TOXADictionary.h"

// Lower-cased field name to a count of fraction digits.
typedef TOXADictionary<OXAString, unsigned int> OXASearchDBPrecisionTable;

class OXASearchDBTemplateProcessor : public OXATagTokenizer
{
public:
    // Tokenizes the body once (HTML closing tags are not paired).
    explicit OXASearchDBTemplateProcessor(const OXAString& body_i);
    ~OXASearchDBTemplateProcessor() override;

    // Appends the body filled for the current record of the database to
    // record_io; 0, or the status of the first failure.
    OXAAPI_Status RunTemplate(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, OXAString& record_io,
                              const OXASearchDBPrecisionTable& precision_i) const;
};

#endif
