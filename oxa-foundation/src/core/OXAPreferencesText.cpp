/*
 * Cleans up text typed into preference fields, either by trimming blanks off both ends or by
 * reducing a list of words to single spaces.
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
    text.Trim(' ', kOXAToEnd);
    OXAString words;
    words.Reserve(text.GetLength());
    // Trimming has removed a leading space, so at i = 0 the first test is already true and text[i
    // - 1] is not read. "a", two tabs, "b" becomes "a b".
    for (OXAUInt32 i = 0; i < text.GetLength(); ++i)
        if (text[i] != ' ' || text[i - 1] != ' ')
            words.Append(text[i]);
    return words;
}
