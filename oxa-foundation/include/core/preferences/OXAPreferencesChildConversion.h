// Turns plain child containers into typed ones, in place.
//
// The file reader and the deep copy make plain OXAPreferencesContainer
// children; a container that hands its children out as a typed class (the
// regions of a domain, the module files of the module manager, the regions
// container of a copied domain) replaces those children with objects of that
// class before it maps them. The container API cannot move a child, so the
// children are rebuilt from the first one to convert onwards: each is copied
// (typed or plain, as the classifier says) to the end and the old one deleted,
// which keeps the child order and therefore the file's bytes.
//
// A typed child must never be rebuilt: pointers to it are held elsewhere and
// its memory-only text is not copied. The reader and the copy only ever
// append plain children behind every typed one, so the rebuilt run holds only
// plain ones; when a typed child does follow one to convert, nothing is
// changed and Convert gives false.
//
// Nor is a child rebuilt while the file reader is filling it: the reader
// marks each container it fills with a ReadingScope, and a conversion that
// would rebuild a marked child changes nothing and gives false (a damaged
// file can make the reading of one block add a domain, and so convert, while
// an enclosing block is still being read).
//
// Thread safety: as for the tree; the caller serialises changes. The marks
// are kept per thread.
#ifndef OXAPREFERENCESCHILDCONVERSION_H
#define OXAPREFERENCESCHILDCONVERSION_H

#include "OXAPreferencesContainer.h"

#include <functional>

class OXAPreferencesChildConversion
{
public:
    OXAPreferencesChildConversion() = delete;

    enum class Kind {
        kTyped,   // already of the class: kept where it is
        kConvert, // plain, to be replaced by a typed copy
        kPlain    // plain, and it stays plain
    };

    typedef std::function<Kind(const OXAPreferencesContainer& child_i)> Classifier;
    // A new, detached, typed container with the child's name and attribute
    // text; Convert copies the child's contents into it.
    typedef std::function<OXAPreferencesContainer*(const OXAPreferencesContainer& child_i)> Factory;

    // True when every child to convert was converted (or there was none). Each
    // converted child gets DoPostLoadProcessing once its contents are in.
    static bool Convert(OXAPreferencesContainer& parent_io, const Classifier& classify_i, const Factory& make_i);

    // The child's normalised attribute text as a constructor takes it.
    static OXAString GetAttributeText(const OXAPreferencesContainer& child_i);

    // Marks a container as being filled by the reader for the scope's life.
    class ReadingScope
    {
    public:
        explicit ReadingScope(const OXAPreferencesContainer& container_i);
        ~ReadingScope();
        ReadingScope(const ReadingScope&) = delete;
        ReadingScope& operator=(const ReadingScope&) = delete;

        static bool IsBeingRead(const OXAPreferencesContainer* container_i);
    };
};

#endif
