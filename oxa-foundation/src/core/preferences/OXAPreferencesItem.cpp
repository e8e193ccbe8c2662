/*
 * Keeps one named preference as text, together with its default text. The constructors for other
 * types turn their default into text and delegate to the first one, so value and default start out
 * equal. Setters format a value into text, and getters read that text back on demand. Assignment
 * and the setters finish with NoteChange, so that answers cached against the change count are read
 * again.
 */
#include "OXAPreferencesItem.h"

#include "OXAStringUtility.h"

OXAPreferencesItem::OXAPreferencesItem(const OXAString& name_i, const OXAString& default_i)
    : OXAPreferencesBaseObject(name_i), myDefaultValue(default_i), myValue(default_i)
{
}

OXAPreferencesItem::OXAPreferencesItem(const OXAString& name_i, const char* default_i)
    : OXAPreferencesItem(name_i, OXAString(default_i))
{
}

OXAPreferencesItem::OXAPreferencesItem(const OXAString& name_i, bool default_i)
    : OXAPreferencesItem(name_i, GetText(default_i))
{
}

OXAPreferencesItem::OXAPreferencesItem(const OXAString& name_i, OXAUInt32 default_i)
    : OXAPreferencesItem(name_i, GetText(default_i))
{
}

OXAPreferencesItem::OXAPreferencesItem(const OXAString& name_i, OXASInt32 default_i)
    : OXAPreferencesItem(name_i, GetText(default_i))
{
}

OXAPreferencesItem::OXAPreferencesItem(const OXAString& name_i, double default_i)
    : OXAPreferencesItem(name_i, GetText(default_i))
{
}

OXAPreferencesItem::OXAPreferencesItem(const OXAString& name_i, const OXANumber& default_i)
    : OXAPreferencesItem(name_i, default_i.GetStringRepresentation())
{
}

OXAPreferencesItem::~OXAPreferencesItem() = default;

OXAPreferencesItem& OXAPreferencesItem::operator=(const OXAPreferencesItem& other_i)
{
    OXAPreferencesBaseObject::operator=(other_i);
    myDefaultValue = other_i.myDefaultValue;
    myValue = other_i.myValue;
    // Comes after both texts are copied, so that a reader who sees the new change count also finds
    // the new value.
    NoteChange();
    return *this;
}

void OXAPreferencesItem::GetValue(bool& value_o) const
{
    value_o = static_cast<bool>(myValue);
}

void OXAPreferencesItem::GetValue(OXAUInt32& value_o) const
{
    // The text is read as a decimal number, the counterpart of SetValue: 250 is kept as "250" and
    // comes back as 250.
    value_o = static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(myValue, 10));
}

void OXAPreferencesItem::SetValue(bool value_i)
{
    myValue = GetText(value_i);
    NoteChange();
}

void OXAPreferencesItem::SetValue(const OXAUInt32& value_i)
{
    myValue = GetText(value_i);
    NoteChange();
}

OXAString OXAPreferencesItem::GetText(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

OXAString OXAPreferencesItem::GetText(OXASInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

OXAString OXAPreferencesItem::GetText(double value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i, 1);
}

OXAString OXAPreferencesItem::GetStringRepresentation(OXAUInt32 level_i) const
{
    // Just the current value is written out; the default does not appear in the line.
    return GetItemLine(level_i, GetName(), myValue);
}
