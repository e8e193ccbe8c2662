// Text normalisations shared by the preference classes' setters.
#ifndef OXAPREFERENCESTEXT_H
#define OXAPREFERENCESTEXT_H

#include "OXAString.h"
#include "OXAStringID.h"
#include "OXATokenizedString.h"
#include "TOXAArray.h"
#include "TOXAProtectedDictionary.h"

class OXAPreferencesText
{
public:
    OXAPreferencesText() = delete;

    // Space, TAB, CR and LF: what names and paths are trimmed of.
    static constexpr char kBlanks[] = " \t\r\n";

    // The text without blanks at either end.
    static OXAString TrimBlanks(const OXAString& text_i);
    // Words separated by single spaces: TAB, CR and LF become spaces, spaces
    // at the ends go and every run of spaces becomes one.
    static OXAString NormaliseWordList(const OXAString& text_i);

    // name="value": the attribute text of a container made by the system.
    static OXAString GetAttributeText(const char* name_i, const OXAString& value_i);

    // The separator of the name lists: the byte 0x01.
    static constexpr char kListSeparator[] = "\x01";
    // The texts of the map's keys, sorted byte by byte, without repeats,
    // separated by kListSeparator.
    template <class V> static OXATokenizedString GetSortedKeyList(TOXAProtectedDictionary<OXAStringID, V>& map_i)
    {
        TOXAOrderedArray<OXAString> texts(kOXAOrderedArrayNoDuplicates);
        OXAStringID key;
        V value;
        for (OXAUInt32 i = 0; map_i.GetElement(i, key, value); ++i)
            texts.Insert(key.GetString());
        return JoinList(texts);
    }

private:
    static OXATokenizedString JoinList(const TOXAOrderedArray<OXAString>& texts_i);
};

#endif
