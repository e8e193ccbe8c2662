// TOXAProtectedArray: the TOXAArray storage (same growth, shrink and disposal
// rules) with a recursive lock of its own, for arrays that several threads
// share (module registrations, preference items).
//
// Every operation takes the lock, the count reads included. operator[] hands
// out a reference that is used after the lock is released: a caller that keeps
// it across another thread's insertion or removal holds a stale reference.
// Shared state should be read with GetElement, which copies under the lock.
//
// Remove by position gives the removed copy to the disposal callback after the
// lock is released; Remove with an output hands the element to the caller and
// disposes of nothing. Element 0 of an empty array is a fatal invariant.
#ifndef TOXAPROTECTEDARRAY_H
#define TOXAPROTECTEDARRAY_H

#include "OXACriticalSection.h"
#include "OXADebug.h"
#include "OXAObject.h"
#include "OXATypes.h"
#include "TOXAArray.h"

template <class T>
class TOXAProtectedArray : public OXAObject
{
public:
    typedef typename TOXAArray<T>::ElementDisposalProc ElementDisposalProc;

    explicit TOXAProtectedArray(ElementDisposalProc disposalProc_i = nullptr) : myArray(disposalProc_i) {}
    ~TOXAProtectedArray() override { Empty(); }

    TOXAProtectedArray(const TOXAProtectedArray&) = delete;
    TOXAProtectedArray& operator=(const TOXAProtectedArray&) = delete;

    OXAUInt32 GetElementCount() const
    {
        OXACriticalSection::Scope locked(myLock);
        return myArray.GetElementCount();
    }

    bool IsEmpty() const { return GetElementCount() == 0; }

    // Inserts a copy before index_i; an index past the end appends.
    void Insert(const T& element_i, OXAUInt32 index_i)
    {
        OXACriticalSection::Scope locked(myLock);
        myArray.Insert(element_i, index_i);
    }
    void Append(const T& element_i) { Insert(element_i, kOXAToEnd); }
    void Prepend(const T& element_i) { Insert(element_i, 0); }

    // Copies the element out and closes the gap; false, output untouched, at
    // or past the count. The count drops; the block stays.
    bool Remove(OXAUInt32 position_i, T& element_o);

    // Removes the element and gives the removed copy to the disposal callback.
    bool Remove(OXAUInt32 position_i)
    {
        T element{};
        if (!Remove(position_i, element))
            return false;
        ElementDisposal(element);
        return true;
    }

    // An index at or past the count grows the array to cover it.
    T& operator[](OXAUInt32 index_i)
    {
        OXACriticalSection::Scope locked(myLock);
        if (index_i >= myArray.GetElementCount())
            HandleOutOfBoundsSituation(index_i);
        return myArray[index_i];
    }

    // A copy of the element, taken under the lock; false, output untouched,
    // at or past the count (nothing grows).
    bool GetElement(OXAUInt32 position_i, T& element_o) const
    {
        OXACriticalSection::Scope locked(myLock);
        if (position_i >= myArray.GetElementCount())
            return false;
        element_o = myArray[position_i];
        return true;
    }

    void Empty()
    {
        OXACriticalSection::Scope locked(myLock);
        myArray.Empty();
    }

    // Callers hold the lock (these take none of their own).
    void ResizeToHold(OXAUInt32 count_i) { myArray.ResizeToHold(count_i); }
    void ElementDisposal(T& element_io) const { myArray.ElementDisposal(element_io); }

protected:
    // Called under the lock by operator[] before it returns a slot at or
    // past the count.
    virtual void HandleOutOfBoundsSituation(OXAUInt32 index_i)
    {
        OXA_ASSERT_STATE(index_i > 0);
        OXA_ASSERT_STATE(index_i < kOXAToEnd);
        ResizeToHold(index_i + 1);
    }

private:
    TOXAArray<T> myArray;
    mutable OXACriticalSection myLock;
};

template <class T>
bool TOXAProtectedArray<T>::Remove(OXAUInt32 position_i, T& element_o)
{
    OXACriticalSection::Scope locked(myLock);
    const OXAUInt32 count = myArray.GetElementCount();
    if (position_i >= count)
        return false;
    element_o = myArray[position_i];
    for (OXAUInt32 i = position_i; i + 1 < count; ++i)
        myArray[i] = myArray[i + 1];
    myArray.ResizeToHold(count - 1);
    return true;
}

#endif
