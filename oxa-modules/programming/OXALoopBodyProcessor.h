// OXALoopBodyProcessor: makes the instances of an oxaLoop body.
//
// An instance is the raw body in which every occurrence of the loop's
// placeholder, "&oxaLoopIndex" + index name + ";" in any letter case, is
// replaced by the index value. The body is read as tokens and a placeholder
// never spans two of them (tokens begin only at "<": a body without one is a
// single text, kept as it is without tokenizing it). The search goes on behind each inserted value, so
// a value that holds the placeholder itself is written once, as it is.
//
// Owns its token list, which it only reads after construction; one thread.
#ifndef OXALOOPBODYPROCESSOR_H
#define OXALOOPBODYPROCESSOR_H

#include "OXAString.h"
#include "OXATagTokenizer.h"

class OXALoopBodyProcessor : public OXATagTokenizer
{
public:
    explicit OXALoopBodyProcessor(OXAString const& body_i);
    ~OXALoopBodyProcessor() override;

    // One instance; callable any number of times.
    OXAString GetLoopInstance(OXAString const& indexValue_i, OXAString const& indexName_i) const;

    // The placeholder of an index name.
    static OXAString GetPlaceholder(OXAString const& indexName_i);

private:
    // Replaces the placeholder in one piece of the body.
    static void AppendReplaced(OXAString const& text_i, OXAString const& placeholder_i,
                               OXAString const& indexValue_i, OXAString& instance_io);

    // The whole body when it holds no "<" (no token list then).
    bool myIsPlainText = false;
    OXAString myPlainText;
};

#endif
