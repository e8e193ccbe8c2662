/*
 * Helpers that clean up and assemble preference texts: trimming, word lists, attribute text and
 * separated lists.
 */
#include "OXAPreferencesText.h"

OXAString OXAPreferencesText::TrimBlanks(const OXAString& text_i)
{
    OXAString text(text_i);
    text.Trim(kBlanks, kOXAToEnd);
    return text;
}

OXAString OXAPreferencesText::NormaliseWordList(const OXAString& text_i)
{
    OXAString text(text_i);
    text.ReplaceAll('\t', OXAString(' '));
    text.ReplaceAll('\r', OXAString(' '));
    text.ReplaceAll('\n', OXAString(' '));
    // With the ends trimmed, the first character is not a space, so the loop below never looks at
    // text[i - 1] for i = 0. A run of spaces shrinks to its first one: "a \t b" becomes "a b".
    text.Trim(' ', kOXAToEnd);
    OXAString words;
    words.Reserve(text.GetLength());
    for (OXAUInt32 i = 0; i < text.GetLength(); ++i)
        if (text[i] != ' ' || text[i - 1] != ' ')
            words.Append(text[i]);
    return words;
}

OXAString OXAPreferencesText::GetAttributeText(const char* name_i, const OXAString& value_i)
{
    OXAString attributes(name_i);
    attributes.Append("=\"").Append(value_i).Append('"');
    return attributes;
}

OXATokenizedString OXAPreferencesText::JoinList(const TOXAOrderedArray<OXAString>& texts_i)
{
    OXAString list;
    for (OXAUInt32 i = 0; i < texts_i.GetElementCount(); ++i) {
        // Separators go between texts only, so an empty array gives an empty list.
        if (i > 0)
            list.Append(kListSeparator);
        list.Append(texts_i[i]);
    }
    return OXATokenizedString(list, kListSeparator);
}
