#include "OXAPreferencesChildConversion.h"

bool OXAPreferencesChildConversion::Convert(OXAPreferencesContainer& parent_io, const Classifier& classify_i,
                                            const Factory& make_i)
{
    const OXAUInt32 count = parent_io.GetContainerCount();
    OXAUInt32 first = count;
    for (OXAUInt32 i = 0; i < count && first == count; ++i)
        if (classify_i(*parent_io.GetContainerAt(i)) == Kind::kConvert)
            first = i;
    if (first == count)
        return true;
    for (OXAUInt32 i = first; i < count; ++i)
        if (classify_i(*parent_io.GetContainerAt(i)) == Kind::kTyped)
            return false;

    for (OXAUInt32 i = first; i < count; ++i) {
        OXAPreferencesContainer* old = parent_io.GetContainerAt(first);
        const bool convert = classify_i(*old) == Kind::kConvert;
        OXAPreferencesContainer* copy =
            convert ? make_i(*old) : new OXAPreferencesContainer(old->GetName(), GetAttributeText(*old));
        *copy = *old;
        OXAPreferencesContainer* adopted = copy;
        parent_io.AddContainer(adopted);
        parent_io.RemoveContainer(old);
        if (convert)
            copy->DoPostLoadProcessing();
    }
    return true;
}

OXAString OXAPreferencesChildConversion::GetAttributeText(const OXAPreferencesContainer& child_i)
{
    OXAString attributes = child_i.GetAttributesList().GetString();
    attributes.Trim(" \t\r\n", kOXAToEnd);
    return attributes;
}
