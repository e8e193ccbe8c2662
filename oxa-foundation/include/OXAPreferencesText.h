// Text normalisations shared by the preference classes' setters.
#ifndef OXAPREFERENCESTEXT_H
#define OXAPREFERENCESTEXT_H

#include "OXAString.h"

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
};

#endif
