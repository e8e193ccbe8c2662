// OXAIfTagBodyTokenizer: splits the raw body of an oxaIf at its separator,
// "<oxaElse>".
//
// The separator is the first engine tag of the body, outside any paired
// engine element, whose whole text is "<oxaElse>" in any letter case ("<oxaElse >"
// is not it). Paired engine elements are passed over whole, so an oxaIf,
// oxaLoop or oxaSwitch inside the body keeps its own separators. An oxaElse
// written with its own closing tag is outside the tag's grammar; it is read
// as the separator still, and its closing tag is dropped, so
// "yes<oxaElse>no</oxaElse>" and "yes<oxaElse></oxaElse>no" both split into
// yes and no.
//
// The then-part is the text before the separator (the whole body without
// one), the else-part the text after it (empty without one); each is handed
// back with blanks, tabs, CR and LF trimmed from both ends.
//
// Owns its token list; one thread.
#ifndef OXAIFTAGBODYTOKENIZER_H
#define OXAIFTAGBODYTOKENIZER_H

#include "OXAString.h"
#include "OXATagTokenizer.h"

class OXAIfTagBodyTokenizer : private OXATagTokenizer
{
public:
    explicit OXAIfTagBodyTokenizer(OXAString const& body_i);
    ~OXAIfTagBodyTokenizer() override;

    // The then-part (true) or the else-part (false).
    OXAString GetClause(bool thenPart_i) const;
};

#endif
