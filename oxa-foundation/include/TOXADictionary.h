// TOXADictionary: unique keys mapped to values, kept in ascending key order in
// two parallel arrays and found by binary search.
//
// K needs operator< and operator> (a strict order; keys that compare neither
// less nor greater are the same key: OXAStringID compares only its number).
// Both K and V need what TOXAArray needs. Entries are visited by position in
// key order; positions move whenever a key is inserted before them.
//
// The dictionary owns what its two disposal callbacks say (either may be
// null); Empty, operator= and the destructor give every key and then every
// value to them. Replacing a value does not dispose of the old one.
//
// Lookups are O(log n); each new key moves the later entries of both arrays
// up by one (O(n) moves; the arrays grow geometrically).
// No locking: see TOXAProtectedDictionary. A mismatch between the two arrays'
// counts is a fatal invariant.
#ifndef TOXADICTIONARY_H
#define TOXADICTIONARY_H

#include "OXADebug.h"
#include "OXAObject.h"
#include "OXATypes.h"
#include "TOXAArray.h"

#include <utility>

// Binary search over ascending keys (any array with GetElementCount and
// operator[]): true with the key's position, false with the position of the
// first greater key (the count when there is none). Probes the upper middle.
template <class KeyArray, class K>
bool OXAFindSortedKey(KeyArray& keys_i, const K& key_i, OXAUInt32& position_o)
{
    OXASInt32 low = 0;
    OXASInt32 high = static_cast<OXASInt32>(keys_i.GetElementCount()) - 1;
    while (low <= high) {
        OXASInt32 middle = (low + high + 1) >> 1;
        position_o = static_cast<OXAUInt32>(middle);
        const K& probe = keys_i[position_o];
        if (key_i < probe)
            high = middle - 1;
        else if (key_i > probe)
            low = middle + 1;
        else
            return true;
    }
    position_o = static_cast<OXAUInt32>(low);
    return false;
}

template <class K, class V>
class TOXADictionary : public OXAObject
{
public:
    typedef typename TOXAArray<K>::ElementDisposalProc KeyDisposalProc;
    typedef typename TOXAArray<V>::ElementDisposalProc ValueDisposalProc;

    explicit TOXADictionary(KeyDisposalProc keyDisposalProc_i = nullptr,
                            ValueDisposalProc valueDisposalProc_i = nullptr)
        : myKeyArray(keyDisposalProc_i), myValueArray(valueDisposalProc_i)
    {
    }

    // Same entries; shares the other's callbacks.
    TOXADictionary(const TOXADictionary& other_i)
        : OXAObject(other_i), myKeyArray(other_i.myKeyArray), myValueArray(other_i.myValueArray)
    {
        CheckCounts();
    }

    ~TOXADictionary() override { Empty(); }

    OXAUInt32 GetElementCount() const
    {
        CheckCounts();
        return myKeyArray.GetElementCount();
    }

    // True with the key's position; false with the position where it would go.
    bool FindElement(const K& key_i, OXAUInt32& position_o) const;

    // True with a copy of the key's value; false, output untouched, when absent.
    bool Find(const K& key_i, V& value_o) const;

    // The key's value in place, good until the dictionary changes; null when
    // absent. Reads and changes it without a copy.
    V* FindValue(const K& key_i)
    {
        OXAUInt32 position;
        return FindElement(key_i, position) ? &myValueArray[position] : nullptr;
    }
    const V* FindValue(const K& key_i) const
    {
        OXAUInt32 position;
        return FindElement(key_i, position) ? &myValueArray[position] : nullptr;
    }

    // False, nothing changed, when the key is already present.
    bool Add(const K& key_i, const V& value_i);
    // The same, taking the key and the value over when it adds them.
    bool Add(K&& key_i, V&& value_i);

    // Always true: replaces the value of a present key, else adds the pair.
    bool AddOrReplace(const K& key_i, const V& value_i);

    // False, nothing changed, when the key is absent.
    bool Replace(const K& key_i, const V& value_i);

    // Copies of the entry at position_i in key order; false, outputs untouched,
    // at or past the count.
    bool GetElement(OXAUInt32 position_i, K& key_o, V& value_o) const;

    void Empty();

    // Disposes of this dictionary's entries through its own callbacks, then
    // copies the other's entries.
    TOXADictionary& operator=(const TOXADictionary& other_i);

protected:
    void CheckCounts() const { OXA_ASSERT_STATE(myKeyArray.GetElementCount() == myValueArray.GetElementCount()); }

    TOXAArray<K> myKeyArray;
    TOXAArray<V> myValueArray;

private:
    // Adds at a position FindElement gave for an absent key (copied from
    // const references, moved from the others).
    template <class KeyArg, class ValueArg>
    void InsertAt(OXAUInt32 position_i, KeyArg&& key_i, ValueArg&& value_i);
};

template <class K, class V>
bool TOXADictionary<K, V>::FindElement(const K& key_i, OXAUInt32& position_o) const
{
    return OXAFindSortedKey(myKeyArray, key_i, position_o);
}

template <class K, class V>
bool TOXADictionary<K, V>::Find(const K& key_i, V& value_o) const
{
    CheckCounts();
    OXAUInt32 position;
    if (!FindElement(key_i, position))
        return false;
    value_o = myValueArray[position];
    return true;
}

template <class K, class V>
template <class KeyArg, class ValueArg>
void TOXADictionary<K, V>::InsertAt(OXAUInt32 position_i, KeyArg&& key_i, ValueArg&& value_i)
{
    myKeyArray.Insert(std::forward<KeyArg>(key_i), position_i);
    try {
        myValueArray.Insert(std::forward<ValueArg>(value_i), position_i);
    } catch (...) {
        // Take the key out again, so that the counts stay equal.
        for (OXAUInt32 i = position_i; i + 1 < myKeyArray.GetElementCount(); ++i)
            myKeyArray[i] = std::move(myKeyArray[i + 1]);
        myKeyArray.ResizeToHold(myKeyArray.GetElementCount() - 1);
        throw;
    }
}

template <class K, class V>
bool TOXADictionary<K, V>::Add(const K& key_i, const V& value_i)
{
    CheckCounts();
    OXAUInt32 position;
    if (FindElement(key_i, position))
        return false;
    InsertAt(position, key_i, value_i);
    CheckCounts();
    return true;
}

template <class K, class V>
bool TOXADictionary<K, V>::Add(K&& key_i, V&& value_i)
{
    CheckCounts();
    OXAUInt32 position;
    if (FindElement(key_i, position))
        return false;
    InsertAt(position, std::move(key_i), std::move(value_i));
    CheckCounts();
    return true;
}

template <class K, class V>
bool TOXADictionary<K, V>::AddOrReplace(const K& key_i, const V& value_i)
{
    CheckCounts();
    OXAUInt32 position;
    if (FindElement(key_i, position))
        myValueArray[position] = value_i;
    else
        InsertAt(position, key_i, value_i);
    CheckCounts();
    return true;
}

template <class K, class V>
bool TOXADictionary<K, V>::Replace(const K& key_i, const V& value_i)
{
    CheckCounts();
    OXAUInt32 position;
    if (!FindElement(key_i, position))
        return false;
    myValueArray[position] = value_i;
    CheckCounts();
    return true;
}

template <class K, class V>
bool TOXADictionary<K, V>::GetElement(OXAUInt32 position_i, K& key_o, V& value_o) const
{
    if (position_i >= GetElementCount())
        return false;
    key_o = myKeyArray[position_i];
    value_o = myValueArray[position_i];
    return true;
}

template <class K, class V>
void TOXADictionary<K, V>::Empty()
{
    CheckCounts();
    myKeyArray.Empty();
    myValueArray.Empty();
    CheckCounts();
}

template <class K, class V>
TOXADictionary<K, V>& TOXADictionary<K, V>::operator=(const TOXADictionary& other_i)
{
    CheckCounts();
    myKeyArray = other_i.myKeyArray;
    myValueArray = other_i.myValueArray;
    CheckCounts();
    return *this;
}

#endif
