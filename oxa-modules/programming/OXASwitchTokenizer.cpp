/*
 * Picks from a switch body the text of the case that fits a value. The constructor tokenizes the
 * body once into the inherited entry list, and GetClause walks that list without changing it, so
 * one object can answer for several values. During the walk CheckCaseValue classifies tag texts,
 * and the two append helpers copy the source text of a range of entries, without or with the tags
 * at its ends.
 */
#include "OXASwitchTokenizer.h"

#include "OXAStringStream.h"
#include "OXAStringUtility.h"

namespace {

const char kCasePseudoTag[] = "<oxaCase";
constexpr OXAUInt32 kCasePseudoTagLength = 8;
const char kCaseParameter_Value[] = "value";
// The word and the one character after it, whatever that is.
constexpr OXAUInt32 kCaseParameterPrefixLength = 6;
const char kWhitespace[] = " \t\r\n";

// Tests the prefix only: a tag named oxaCases passes as well, and CheckCaseValue then reports no
// match for it.
bool IsCaseTag(OXAString const& text_i)
{
    return text_i.BeginsWith(kCasePseudoTag, kOXAIgnoreCase);
}

typedef OXATagTokenizer::TokenListEntry Entry;

// The texts of the entries strictly between first_i and last_i.
void AppendBetween(const Entry* first_i, const Entry* last_i, OXAString& text_io)
{
    for (const Entry* entry = first_i->nextEntry; entry && entry != last_i; entry = entry->nextEntry)
        text_io.Append(entry->token.text);
}

// The texts of the entries from first_i through last_i.
void AppendThrough(const Entry* first_i, const Entry* last_i, OXAString& text_io)
{
    for (const Entry* entry = first_i; entry; entry = entry->nextEntry) {
        text_io.Append(entry->token.text);
        if (entry == last_i)
            break;
    }
}

} // namespace

OXASwitchTokenizer::OXASwitchTokenizer(OXAString const& body_i) : OXATagTokenizer(false)
{
    Process(OXAStringStream(body_i));
}

OXASwitchTokenizer::~OXASwitchTokenizer() = default;

int OXASwitchTokenizer::CheckCaseValue(OXAString const& tagText_i, OXAString const& value_i, bool caseSensitive_i)
{
    if (!IsCaseTag(tagText_i))
        return kNoMatch;
    OXAString rest = tagText_i;
    // From here each step cuts one piece off: value="a"> becomes "a">, then a">, then a", and
    // finally a.
    rest.TrimLeft(kCasePseudoTagLength);
    rest.Trim(kWhitespace, kOXAToEnd);
    if (rest == ">")
        return kDefaultCase;
    if (!rest.BeginsWith(kCaseParameter_Value, kOXAIgnoreCase))
        return kNoMatch;
    rest.TrimLeft(kCaseParameterPrefixLength);
    if (!rest.BeginsWith('"'))
        return kNoMatch;
    rest.TrimLeft(1);
    if (!rest.EndsWith('>'))
        return kNoMatch;
    // The opening quote is already cut, so value="> with its single quote leaves an empty rest
    // here and fails the closing quote test below.
    rest.TrimRight(1);
    rest.TrimRight(kWhitespace, kOXAToEnd);
    if (!rest.EndsWith('"'))
        return kNoMatch;
    rest.TrimRight(1);
    // Escapes are resolved after the closing quote is cut, so a quote that comes out of an escape
    // is not taken for the delimiter.
    OXAStringUtility::UnescapeString(rest, true);
    return rest.CompareTo(value_i, caseSensitive_i ? 0 : kOXAIgnoreCase) == kOXAEqual ? kMatchingCase : kNoMatch;
}

OXAString OXASwitchTokenizer::GetClause(OXAString const& value_i, bool caseSensitive_i) const
{
    OXAString result;
    bool matched = false;
    bool collecting = false;
    for (const Entry* entry = myFirstTokenInList; entry; entry = entry->nextEntry) {
        const OXAString& text = entry->token.text;
        const Entry* end =
            entry->token.type == kPairedOXATagToken ? entry->typeSpecificData.startTag.associatedEndTagToken : nullptr;
        // A pair is handled as one unit. A paired entry without a separate end entry falls through
        // and is kept as plain text while collecting.
        if (end && end != entry) {
            if (collecting) {
                if (IsCaseTag(text)) {
                    AppendBetween(entry, end, result);
                    break;
                }
                AppendThrough(entry, end, result);
            } else {
                const int kind = CheckCaseValue(text, value_i, caseSensitive_i);
                if (kind == kMatchingCase) {
                    result.Empty();
                    AppendBetween(entry, end, result);
                    break;
                }
                // No break here: a later match can still empty this text, and a second paired
                // default adds to it.
                if (kind == kDefaultCase)
                    AppendBetween(entry, end, result);
            }
            // The loop then steps past the end entry, so cases nested inside this element are
            // never taken for cases of this switch.
            entry = end;
        } else if (entry->token.type == kOXATagToken) {
            const int kind = CheckCaseValue(text, value_i, caseSensitive_i);
            if (collecting) {
                if (!IsCaseTag(text)) {
                    result.Append(text);
                } else if (!matched && kind == kMatchingCase) {
                    // Discards the default's text. Once matched is set, a further lone match no
                    // longer resets the result.
                    result.Empty();
                    matched = true;
                }
            } else if (kind == kMatchingCase) {
                result.Empty();
                matched = collecting = true;
            } else if (kind == kDefaultCase) {
                collecting = true;
            }
        } else if (collecting) {
            result.Append(text);
        }
    }
    result.Trim(kWhitespace, kOXAToEnd);
    return result;
}
