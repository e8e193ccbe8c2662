// A list of file-system items, as a folder listing fills it.
//
// Items are held by value. An index at or past the count is handled by the
// array template: reading past the end grows the array, and index 0 of an
// empty array is a fatal invariant report, so check GetCount first.
#ifndef OXAFILESYSTEMITEMARRAY_H
#define OXAFILESYSTEMITEMARRAY_H

#include "OXAFileSystemItem.h"
#include "TOXAArray.h"

class OXAFileSystemItemArray : private TOXAArray<OXAFileSystemItem>
{
public:
    OXAFileSystemItemArray() = default;

    // Appends a copy.
    void Add(const OXAFileSystemItem& item_i) { Append(item_i); }
    OXAUInt32 GetCount() const { return GetElementCount(); }
    // A copy of the item at index_i.
    OXAFileSystemItem operator[](OXAUInt32 index_i) const { return TOXAArray<OXAFileSystemItem>::operator[](index_i); }
};

#endif
