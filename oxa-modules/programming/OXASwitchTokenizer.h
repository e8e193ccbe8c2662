// OXASwitchTokenizer: picks the clause of an oxaSwitch body.
//
// A case tag is any engine tag of the body whose text begins with "<oxaCase"
// in any letter case. With nothing but blanks, tabs, CR and LF between that
// and its ">", it is the default case; when what follows begins with "value"
// (any letter case), then any one character, then a double-quoted text and
// ">" (blanks allowed only before the ">"), it is a value case whose text,
// escapes resolved, is compared with the switch value. Anything else is a
// case tag that never matches (so value='a' and value = "a" never match).
//
// Clauses: a paired case (with its closing tag) gives its content; a lone
// case starts the output, which runs on to the end of the body (later case
// tags dropped, the text around them kept) or into the content of the next
// paired case; see GetClause for the walk.
//
// Owns its token list; one thread.
#ifndef OXASWITCHTOKENIZER_H
#define OXASWITCHTOKENIZER_H

#include "OXAString.h"
#include "OXATagTokenizer.h"

class OXASwitchTokenizer : private OXATagTokenizer
{
public:
    // What CheckCaseValue finds.
    enum CaseKind { kNoMatch = 0, kMatchingCase = 1, kDefaultCase = 2 };

    explicit OXASwitchTokenizer(OXAString const& body_i);
    ~OXASwitchTokenizer() override;

    // kNoMatch for a text that is no case tag or a value case that does not
    // match; kMatchingCase for a value case equal to value_i (letter case
    // ignored unless caseSensitive_i); kDefaultCase for the default case.
    static int CheckCaseValue(OXAString const& tagText_i, OXAString const& value_i, bool caseSensitive_i);

    // The chosen text, trimmed of blanks, tabs, CR and LF at both ends.
    // Walking the body:
    //   - not collecting: the first paired case that matches gives its
    //     content and ends the walk; a paired default adds its content and
    //     the walk goes on; a lone matching case empties what was gathered
    //     and starts collecting; a lone default starts collecting; other
    //     elements, tags and text are dropped.
    //   - collecting: text, HTML and other engine tags and whole other paired
    //     elements are kept; lone case tags are dropped, except that the
    //     first lone matching case after a lone default empties what was
    //     gathered; a paired case adds its content and ends the walk.
    OXAString GetClause(OXAString const& value_i, bool caseSensitive_i) const;
};

#endif
