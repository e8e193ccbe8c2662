// TOXANameValuePairList: (name, value) pairs in the order they were added.
//
// Duplicate names are allowed; each is reached by its occurrence number
// (0 for the earliest). Names are compared with N's operator== only: with
// OXAStringID names, whether letter case matters is settled when the caller
// builds the identifier. Lookup by name is a linear scan; appending
// reallocates both arrays, so keep lists short (one form, one tag).
//
// The list owns what its two disposal callbacks say (either may be null).
// No locking. A mismatch between the two arrays' counts is a fatal invariant.
#ifndef TOXANAMEVALUEPAIRLIST_H
#define TOXANAMEVALUEPAIRLIST_H

#include "OXADebug.h"
#include "OXAObject.h"
#include "OXATypes.h"
#include "TOXAArray.h"

template <class N, class V>
class TOXANameValuePairList : public OXAObject
{
public:
    typedef typename TOXAArray<N>::ElementDisposalProc NameDisposalProc;
    typedef typename TOXAArray<V>::ElementDisposalProc ValueDisposalProc;

    explicit TOXANameValuePairList(NameDisposalProc nameDisposalProc_i = nullptr,
                                   ValueDisposalProc valueDisposalProc_i = nullptr)
        : myNameArray(nameDisposalProc_i), myValueArray(valueDisposalProc_i)
    {
    }

    // Same pairs; shares the other's callbacks.
    TOXANameValuePairList(const TOXANameValuePairList& other_i)
        : OXAObject(other_i), myNameArray(other_i.myNameArray), myValueArray(other_i.myValueArray)
    {
        CheckCounts();
    }

    ~TOXANameValuePairList() override { Empty(); }

    OXAUInt32 GetEntryCount() const
    {
        CheckCounts();
        return myNameArray.GetElementCount();
    }

    // Appends the pair, even when the name is already present.
    void Add(const N& name_i, const V& value_i);

    // The value of the occurrence_i-th pair carrying the name; false, output
    // untouched, when fewer pairs carry it.
    bool Get(const N& name_i, OXAUInt32 occurrence_i, V& value_o) const;
    bool Get(const N& name_i, V& value_o) const { return Get(name_i, 0, value_o); }

    // The pair at position_i; false, outputs untouched, at or past the count.
    bool Get(OXAUInt32 position_i, N& name_o, V& value_o) const;

    void Empty();

    // Disposes of this list's pairs through its own callbacks, then copies
    // the other's pairs.
    TOXANameValuePairList& operator=(const TOXANameValuePairList& other_i);

protected:
    void CheckCounts() const { OXA_ASSERT_STATE(myNameArray.GetElementCount() == myValueArray.GetElementCount()); }

    TOXAArray<N> myNameArray;
    TOXAArray<V> myValueArray;
};

template <class N, class V>
void TOXANameValuePairList<N, V>::Add(const N& name_i, const V& value_i)
{
    CheckCounts();
    myNameArray.Append(name_i);
    try {
        myValueArray.Append(value_i);
    } catch (...) {
        // Drop the name again, so that the counts stay equal.
        myNameArray.ResizeToHold(myNameArray.GetElementCount() - 1);
        throw;
    }
    CheckCounts();
}

template <class N, class V>
bool TOXANameValuePairList<N, V>::Get(const N& name_i, OXAUInt32 occurrence_i, V& value_o) const
{
    const OXAUInt32 count = GetEntryCount();
    for (OXAUInt32 i = 0; i < count; ++i) {
        if (myNameArray[i] == name_i && occurrence_i-- == 0) {
            value_o = myValueArray[i];
            return true;
        }
    }
    return false;
}

template <class N, class V>
bool TOXANameValuePairList<N, V>::Get(OXAUInt32 position_i, N& name_o, V& value_o) const
{
    if (position_i >= GetEntryCount())
        return false;
    name_o = myNameArray[position_i];
    value_o = myValueArray[position_i];
    return true;
}

template <class N, class V>
void TOXANameValuePairList<N, V>::Empty()
{
    CheckCounts();
    myNameArray.Empty();
    myValueArray.Empty();
    CheckCounts();
}

template <class N, class V>
TOXANameValuePairList<N, V>& TOXANameValuePairList<N, V>::operator=(const TOXANameValuePairList& other_i)
{
    CheckCounts();
    myNameArray = other_i.myNameArray;
    myValueArray = other_i.myValueArray;
    CheckCounts();
    return *this;
}

#endif
