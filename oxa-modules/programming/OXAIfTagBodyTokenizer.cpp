/*
 * Splits an oxaIf body into its two clauses. The constructor tokenizes the body once; each
 * GetClause call then walks the finished list afresh to find the separator and joins the token
 * texts on the side asked for. The list is only read, so both parts can be fetched in either
 * order.
 */
#include "OXAIfTagBodyTokenizer.h"

#include "OXAStringStream.h"

namespace {

const char kOXAElsePseudoTag[] = "<oxaElse>";
const char kClauseWhitespace[] = " \t\r\n";

bool IsSeparator(const OXATagTokenizer::TokenListEntry* entry_i)
{
    const OXAUInt8 type = entry_i->token.type;
    return (type == OXATagTokenizer::kOXATagToken || type == OXATagTokenizer::kPairedOXATagToken) &&
           entry_i->token.text.CompareTo(kOXAElsePseudoTag, kOXAIgnoreCase) == kOXAEqual;
}

} // namespace

OXAIfTagBodyTokenizer::OXAIfTagBodyTokenizer(OXAString const& body_i) : OXATagTokenizer(false)
{
    Process(OXAStringStream(body_i));
}

OXAIfTagBodyTokenizer::~OXAIfTagBodyTokenizer() = default;

OXAString OXAIfTagBodyTokenizer::GetClause(bool thenPart_i) const
{
    const TokenListEntry* separator = nullptr;
    for (const TokenListEntry* entry = myFirstTokenInList; entry; entry = entry->nextEntry) {
        // Tested before the jump below: a separator with its own closing tag is itself a paired
        // token and would be passed over.
        if (IsSeparator(entry)) {
            separator = entry;
            break;
        }
        // Lands on the closing tag, and the loop's step moves behind it. Without an associated end
        // tag the walk goes on token by token.
        if (entry->token.type == kPairedOXATagToken && entry->typeSpecificData.startTag.associatedEndTagToken)
            entry = entry->typeSpecificData.startTag.associatedEndTagToken;
    }

    OXAString clause;
    if (thenPart_i) {
        for (const TokenListEntry* entry = myFirstTokenInList; entry && entry != separator; entry = entry->nextEntry)
            clause.Append(entry->token.text);
    } else if (separator) {
        // A separator written as an element: its closing tag is no part of
        // the else-part.
        const TokenListEntry* separatorEnd = separator->token.type == kPairedOXATagToken
                                                 ? separator->typeSpecificData.startTag.associatedEndTagToken
                                                 : nullptr;
        for (const TokenListEntry* entry = separator->nextEntry; entry; entry = entry->nextEntry) {
            // Drops that one token only: "a<oxaElse>b</oxaElse>c" gives "bc".
            if (entry != separatorEnd)
                clause.Append(entry->token.text);
        }
    }
    clause.Trim(kClauseWhitespace, kOXAToEnd);
    return clause;
}
