// OXATokenizedString: a text split at every occurrence of a separator string
// (of any length), with the pieces reached by index.
//
// Occurrences are found left to right without overlap, so k occurrences give
// k + 1 tokens; tokens never include separator bytes. Adjacent separators give
// an empty token between them, and a separator at the start or the end an
// empty first or last token. An empty source or separator gives no tokens.
// The object keeps a shared copy of the source and the separator and the start
// offset of each token; a token is made on request.
#ifndef OXATOKENIZEDSTRING_H
#define OXATOKENIZEDSTRING_H

#include "OXAObject.h"
#include "OXAString.h"
#include "OXATypes.h"
#include "TOXAArray.h"

class OXATokenizedString : public OXAObject
{
public:
    OXATokenizedString();
    // Options: kOXAIgnoreCase matches the separator in any letter case; other
    // bits have no effect.
    OXATokenizedString(const OXAString& source_i, const OXAString& separator_i, OXAUInt32 options_i = 0);
    OXATokenizedString(const OXATokenizedString& other_i);
    OXATokenizedString& operator=(const OXATokenizedString& other_i);
    ~OXATokenizedString() override;

    // Replaces whatever the object held with the tokens of source_i.
    void Tokenize(const OXAString& source_i, const OXAString& separator_i, OXAUInt32 options_i = 0);

    OXAUInt32 GetTokenCount() const { return myTokenOffsets.GetElementCount(); }

    // The token at index_i; the empty string at or past the count.
    OXAString GetToken(OXAUInt32 index_i) const;
    OXAString operator[](OXAUInt32 index_i) const { return GetToken(index_i); }

    // Empties the source, the separator and the tokens.
    void Empty();

private:
    OXAString mySource;
    OXAString mySeparator;
    TOXAArray<OXAUInt32> myTokenOffsets; // start of each token in mySource, ascending
};

#endif
