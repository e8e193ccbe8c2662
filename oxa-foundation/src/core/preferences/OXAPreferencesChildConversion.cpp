/*
 * Replaces children of a preferences container with objects of another type, picked by the
 * caller's classifier and built by its factory, while keeping their order and contents. Convert
 * first checks that no child it would delete is typed already or still being filled, and only then
 * rebuilds. ReadingScope objects feed that second check through a per-thread stack, so they must
 * end in reverse order of creation.
 */
#include "OXAPreferencesChildConversion.h"

#include <algorithm>
#include <vector>

namespace {

// The containers the reader of this thread is filling, outermost first.
thread_local std::vector<const OXAPreferencesContainer*> ourContainersBeingRead;

} // namespace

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
    // Every child from the first one to convert onward is deleted below, so all are checked before
    // anything changes; a refusal leaves the parent as it was.
    for (OXAUInt32 i = first; i < count; ++i) {
        const OXAPreferencesContainer* child = parent_io.GetContainerAt(i);
        if (classify_i(*child) == Kind::kTyped || ReadingScope::IsBeingRead(child))
            return false;
    }

    // Each round appends a copy of the child at first and deletes the original: with first at 1, A
    // B C becomes A C B' and then A B' C'.
    for (OXAUInt32 i = first; i < count; ++i) {
        OXAPreferencesContainer* old = parent_io.GetContainerAt(first);
        const bool convert = classify_i(*old) == Kind::kConvert;
        OXAPreferencesContainer* copy =
            convert ? make_i(*old) : new OXAPreferencesContainer(old->GetName(), GetAttributeText(*old));
        *copy = *old;
        // AddContainer nulls the pointer it is given, so copy is kept for the call below.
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

OXAPreferencesChildConversion::ReadingScope::ReadingScope(const OXAPreferencesContainer& container_i)
{
    ourContainersBeingRead.push_back(&container_i);
}

OXAPreferencesChildConversion::ReadingScope::~ReadingScope()
{
    ourContainersBeingRead.pop_back();
}

bool OXAPreferencesChildConversion::ReadingScope::IsBeingRead(const OXAPreferencesContainer* container_i)
{
    return std::find(ourContainersBeingRead.begin(), ourContainersBeingRead.end(), container_i) !=
           ourContainersBeingRead.end();
}
