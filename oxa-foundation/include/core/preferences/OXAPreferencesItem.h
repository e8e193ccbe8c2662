// One setting of the preference tree: a key with a default text and a current
// text. Every value is stored as text; the typed accessors convert:
//   bool       "yes"/"no" on the way in, the string truth test on the way out
//              ("true", "t", "yes", "y", "on", "1" in any letter case)
//   unsigned   decimal digits in; out, a signed 32-bit decimal parse taken as
//              unsigned (text without digits gives 0)
// The default is never written to the preferences file; the value is.
//
// Owned by the container that holds it. Thread safety: see
// OXAPreferencesContainer.
#ifndef OXAPREFERENCESITEM_H
#define OXAPREFERENCESITEM_H

#include "OXANumber.h"
#include "OXAPreferencesBaseObject.h"

class OXAPreferencesItem : public OXAPreferencesBaseObject
{
public:
    // The value starts equal to the default, given as text or converted:
    // bool "yes"/"no"; unsigned and signed decimal digits; double with one
    // fraction digit right-aligned in at least 4 characters (1.5 gives " 1.5");
    // an OXANumber its own text.
    OXAPreferencesItem(const OXAString& name_i, const OXAString& default_i);
    OXAPreferencesItem(const OXAString& name_i, const char* default_i);
    OXAPreferencesItem(const OXAString& name_i, bool default_i);
    OXAPreferencesItem(const OXAString& name_i, OXAUInt32 default_i);
    OXAPreferencesItem(const OXAString& name_i, OXASInt32 default_i);
    OXAPreferencesItem(const OXAString& name_i, double default_i);
    OXAPreferencesItem(const OXAString& name_i, const OXANumber& default_i);
    OXAPreferencesItem(const OXAPreferencesItem& other_i) = default;
    ~OXAPreferencesItem() override;

    // Copies the name, the default and the value.
    OXAPreferencesItem& operator=(const OXAPreferencesItem& other_i);

    void GetValue(OXAString& value_o) const { value_o = myValue; }
    void GetValue(bool& value_o) const;
    void GetValue(OXAUInt32& value_o) const;
    void SetValue(const OXAString& value_i)
    {
        myValue = value_i;
        NoteChange();
    }
    void SetValue(const char* value_i)
    {
        myValue = value_i;
        NoteChange();
    }
    void SetValue(bool value_i);
    void SetValue(const OXAUInt32& value_i);

    void GetDefaultValue(OXAString& default_o) const { default_o = myDefaultValue; }

    // The item's line: indentation, key, "=", the value in double quotes, LF.
    OXAString GetStringRepresentation(OXAUInt32 level_i) const override;

    // Text forms of the typed defaults.
    static OXAString GetText(bool value_i) { return OXAString(value_i); }
    static OXAString GetText(OXAUInt32 value_i);
    static OXAString GetText(OXASInt32 value_i);
    static OXAString GetText(double value_i);

private:
    OXAString myDefaultValue;
    OXAString myValue;
};

#endif
