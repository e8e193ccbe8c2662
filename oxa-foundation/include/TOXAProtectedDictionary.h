// TOXAProtectedDictionary: the sorted dictionary of TOXADictionary (unique
// keys in ascending order, binary search on the upper middle) built from two
// arrays and a recursive lock, for registries that several threads share
// (tag and action registries, domains and regions).
//
// Every operation takes the dictionary lock, searches and counts included, so
// that a lookup never sees the two arrays at different counts and every value
// is copied out under the lock: read shared entries with Find and GetElement,
// which hand out copies. The arrays are reached only under that one lock, so
// they need none of their own: a lookup locks once, not once per probe.
//
// Remove by key gives the removed key and value to the disposal callbacks
// (under the dictionary lock); Remove with an output hands the value to the
// caller instead and disposes only of the key. Empty and the destructor give
// every key and then every value to them. A mismatch between the two arrays'
// counts is a fatal invariant.
#ifndef TOXAPROTECTEDDICTIONARY_H
#define TOXAPROTECTEDDICTIONARY_H

#include "OXACriticalSection.h"
#include "OXADebug.h"
#include "OXAObject.h"
#include "OXATypes.h"
#include "TOXAArray.h"
#include "TOXADictionary.h"
#include "TOXAProtectedArray.h"

template <class K, class V>
class TOXAProtectedDictionary : public OXAObject
{
public:
    typedef typename TOXAArray<K>::ElementDisposalProc KeyDisposalProc;
    typedef typename TOXAArray<V>::ElementDisposalProc ValueDisposalProc;

    explicit TOXAProtectedDictionary(KeyDisposalProc keyDisposalProc_i = nullptr,
                                     ValueDisposalProc valueDisposalProc_i = nullptr)
        : myKeyArray(keyDisposalProc_i), myValueArray(valueDisposalProc_i)
    {
    }

    ~TOXAProtectedDictionary() override { Empty(); }

    TOXAProtectedDictionary(const TOXAProtectedDictionary&) = delete;
    TOXAProtectedDictionary& operator=(const TOXAProtectedDictionary&) = delete;

    OXAUInt32 GetElementCount() const
    {
        OXACriticalSection::Scope locked(myLock);
        CheckCounts();
        return myKeyArray.GetElementCount();
    }

    // True with the key's position; false with the position where it would go.
    // The position is only good while no other thread changes the dictionary.
    bool FindElement(const K& key_i, OXAUInt32& position_o)
    {
        OXACriticalSection::Scope locked(myLock);
        return OXAFindSortedKey(myKeyArray, key_i, position_o);
    }

    // True with a copy of the key's value; false, output untouched, when absent.
    bool Find(const K& key_i, V& value_o);

    // False, nothing changed and no callback run, when the key is present.
    bool Add(const K& key_i, const V& value_i);

    // False when the key is absent.
    bool Remove(const K& key_i) { return RemoveEntry(key_i, nullptr); }
    bool Remove(const K& key_i, V& value_o) { return RemoveEntry(key_i, &value_o); }

    // Copies of the entry at position_i in key order; false, outputs
    // untouched, at or past the count.
    bool GetElement(OXAUInt32 position_i, K& key_o, V& value_o);

    void Empty();

protected:
    void CheckCounts() const { OXA_ASSERT_STATE(myKeyArray.GetElementCount() == myValueArray.GetElementCount()); }

    TOXAArray<K> myKeyArray;
    TOXAArray<V> myValueArray;

private:
    bool RemoveEntry(const K& key_i, V* value_o);
    // Copies the element out and closes the gap (the block stays).
    template <class T>
    static void TakeOut(TOXAArray<T>& array_io, OXAUInt32 position_i, T& element_o);

    mutable OXACriticalSection myLock;
};

template <class K, class V>
bool TOXAProtectedDictionary<K, V>::Find(const K& key_i, V& value_o)
{
    OXACriticalSection::Scope locked(myLock);
    CheckCounts();
    OXAUInt32 position;
    if (!OXAFindSortedKey(myKeyArray, key_i, position))
        return false;
    value_o = myValueArray[position];
    return true;
}

template <class K, class V>
template <class T>
void TOXAProtectedDictionary<K, V>::TakeOut(TOXAArray<T>& array_io, OXAUInt32 position_i, T& element_o)
{
    const OXAUInt32 count = array_io.GetElementCount();
    element_o = array_io[position_i];
    for (OXAUInt32 i = position_i; i + 1 < count; ++i)
        array_io[i] = array_io[i + 1];
    array_io.ResizeToHold(count - 1);
}

template <class K, class V>
bool TOXAProtectedDictionary<K, V>::Add(const K& key_i, const V& value_i)
{
    OXACriticalSection::Scope locked(myLock);
    CheckCounts();
    OXAUInt32 position;
    if (OXAFindSortedKey(myKeyArray, key_i, position))
        return false;
    myKeyArray.Insert(key_i, position);
    try {
        myValueArray.Insert(value_i, position);
    } catch (...) {
        // Take the key out again, so that the counts stay equal.
        K key{};
        TakeOut(myKeyArray, position, key);
        throw;
    }
    CheckCounts();
    return true;
}

template <class K, class V>
bool TOXAProtectedDictionary<K, V>::RemoveEntry(const K& key_i, V* value_o)
{
    OXACriticalSection::Scope locked(myLock);
    CheckCounts();
    OXAUInt32 position;
    if (!OXAFindSortedKey(myKeyArray, key_i, position))
        return false;
    K key{};
    TakeOut(myKeyArray, position, key);
    myKeyArray.ElementDisposal(key);
    // A value handed to the caller is not disposed of: the caller would get
    // something already freed.
    if (value_o) {
        TakeOut(myValueArray, position, *value_o);
    } else {
        V value{};
        TakeOut(myValueArray, position, value);
        myValueArray.ElementDisposal(value);
    }
    CheckCounts();
    return true;
}

template <class K, class V>
bool TOXAProtectedDictionary<K, V>::GetElement(OXAUInt32 position_i, K& key_o, V& value_o)
{
    OXACriticalSection::Scope locked(myLock);
    CheckCounts();
    if (position_i >= myKeyArray.GetElementCount())
        return false;
    key_o = myKeyArray[position_i];
    value_o = myValueArray[position_i];
    return true;
}

template <class K, class V>
void TOXAProtectedDictionary<K, V>::Empty()
{
    OXACriticalSection::Scope locked(myLock);
    CheckCounts();
    myKeyArray.Empty();
    myValueArray.Empty();
    CheckCounts();
}

#endif
