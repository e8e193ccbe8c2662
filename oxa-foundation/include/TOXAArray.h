// TOXAArray: the foundation's growable array; TOXAOrderedArray: one that keeps
// its elements sorted as they are inserted.
//
// Storage: one block from new[] (not the foundation's byte allocator) that
// grows at least twice as large whenever it is outgrown, so filling an array
// one element at a time takes linear time. Growing and inserting move the
// elements already held (T's move assignment, its copy when it has none). A
// shrink (ResizeToHold to a smaller count) only lowers the count; the slots
// beyond it keep their contents until they are reused or the block is
// released, and never reach the disposal callback.
//
// Elements are held by value. T needs a default constructor, copy construction
// and copy assignment. An array of pointers owns what they point to only when
// its disposal callback says so: Empty (and so the destructor and operator=)
// hands every element's own slot to the callback.
//
// Reading or writing at or past the count grows the array to cover the index
// (new slots are default elements; zero for scalars and pointers). Element 0
// of an empty array is a fatal invariant, and so is any index at or past the
// count of a TOXAOrderedArray: callers check the count before they index.
//
// No locking: one array is used by one thread at a time (see
// TOXAProtectedArray). An allocation failure propagates to the caller and the
// array keeps its previous block and count.
#ifndef TOXAARRAY_H
#define TOXAARRAY_H

#include "OXADebug.h"
#include "OXAObject.h"
#include "OXATypes.h"

#include <memory>
#include <utility>

template <class T>
class TOXAArray : public OXAObject
{
public:
    // Receives the element's own slot; an owning callback deletes and nulls it.
    typedef void (*ElementDisposalProc)(T& element_io);

    explicit TOXAArray(ElementDisposalProc disposalProc_i = nullptr) : myDisposalProc(disposalProc_i) {}

    // Deep copy that shares the other array's disposal callback.
    TOXAArray(const TOXAArray& other_i) : OXAObject(other_i), myDisposalProc(other_i.myDisposalProc) { *this = other_i; }

    ~TOXAArray() override { Empty(); }

    OXAUInt32 GetElementCount() const { return myCount; }

    // Inserts a copy before index_i; an index past the end (kOXAToEnd) appends.
    void Insert(const T& element_i, OXAUInt32 index_i) { InsertMoved(T(element_i), index_i); }
    // The same, taking the element over.
    void Insert(T&& element_i, OXAUInt32 index_i) { InsertMoved(std::move(element_i), index_i); }
    void Append(const T& element_i) { Insert(element_i, kOXAToEnd); }
    void Append(T&& element_i) { Insert(std::move(element_i), kOXAToEnd); }

    T& operator[](OXAUInt32 index_i)
    {
        if (index_i >= myCount)
            HandleOutOfBoundsSituation(index_i);
        return myElements[index_i];
    }

    const T& operator[](OXAUInt32 index_i) const
    {
        // Reads past the end grow the array too; the storage is mutable for that.
        if (index_i >= myCount)
            const_cast<TOXAArray*>(this)->HandleOutOfBoundsSituation(index_i);
        return myElements[index_i];
    }

    // Disposes of the current elements through this array's own callback,
    // then copies the other's; the callback is kept.
    TOXAArray& operator=(const TOXAArray& other_i);

    // Gives every element to the disposal callback and releases the block.
    // In line for an array without a block (nothing to do), as most are
    // when they go.
    void Empty()
    {
        if (myElements)
            EmptyBlock();
    }

    // Sets the count; slots it adds hold default elements.
    void ResizeToHold(OXAUInt32 count_i);

    void ElementDisposal(T& element_io) const
    {
        if (myDisposalProc)
            myDisposalProc(element_io);
    }

protected:
    // Called by operator[] before it returns a slot at or past the count.
    virtual void HandleOutOfBoundsSituation(OXAUInt32 index_i)
    {
        OXA_ASSERT_STATE(index_i > 0);
        // index_i + 1 would wrap to 0 and leave the slot outside the block.
        OXA_ASSERT_STATE(index_i < kOXAToEnd);
        ResizeToHold(index_i + 1);
    }

private:
    // element_i is a value of its own: the source of a copy may be a slot of
    // this array, which growing releases.
    void InsertMoved(T element_i, OXAUInt32 index_i);
    void EmptyBlock();

    mutable T* myElements = nullptr;
    mutable OXAUInt32 myCount = 0;
    mutable OXAUInt32 myCapacity = 0;
    ElementDisposalProc myDisposalProc;
};

template <class T>
void TOXAArray<T>::InsertMoved(T element_i, OXAUInt32 index_i)
{
    const OXAUInt32 position = index_i < myCount ? index_i : myCount;
    ResizeToHold(myCount + 1);
    for (OXAUInt32 i = myCount - 1; i > position; --i)
        myElements[i] = std::move(myElements[i - 1]);
    myElements[position] = std::move(element_i);
}

template <class T>
TOXAArray<T>& TOXAArray<T>::operator=(const TOXAArray& other_i)
{
    if (&other_i == this)
        return *this;
    Empty();
    ResizeToHold(other_i.myCount);
    for (OXAUInt32 i = 0; i < other_i.myCount; ++i)
        myElements[i] = other_i.myElements[i];
    return *this;
}

template <class T>
void TOXAArray<T>::EmptyBlock()
{
    for (OXAUInt32 i = 0; i < myCount; ++i)
        ElementDisposal(myElements[i]);
    delete[] myElements;
    myElements = nullptr;
    myCount = 0;
    myCapacity = 0;
}

template <class T>
void TOXAArray<T>::ResizeToHold(OXAUInt32 count_i)
{
    if (myCount >= count_i) {
        myCount = count_i;
        return;
    }
    if (count_i <= myCapacity) {
        // Slots left by a shrink are handed out as new ones.
        for (OXAUInt32 i = myCount; i < count_i; ++i)
            myElements[i] = T();
        myCount = count_i;
        return;
    }
    OXAUInt32 capacity = myCapacity < kOXAToEnd / 2 ? myCapacity * 2 : kOXAToEnd;
    if (capacity < count_i)
        capacity = count_i;
    if (capacity < 4)
        capacity = 4;
    // Built aside, so that a failure leaves the array as it was.
    std::unique_ptr<T[]> block(new T[capacity]());
    for (OXAUInt32 i = 0; i < myCount; ++i)
        block[i] = std::move(myElements[i]);
    delete[] myElements;
    myElements = block.release();
    myCount = count_i;
    myCapacity = capacity;
}

// Option bits of TOXAOrderedArray.
constexpr OXAUInt32 kOXAOrderedArrayDescending = 1;   // else ascending
constexpr OXAUInt32 kOXAOrderedArrayNoDuplicates = 2; // refuse an element equal to one present

// Keeps its elements sorted by T's operator< as they are inserted (a linear
// scan); the newest of equal elements comes first. T needs operator< and
// operator==. Any index at or past the count is fatal.
template <class T>
class TOXAOrderedArray : private TOXAArray<T>
{
public:
    using typename TOXAArray<T>::ElementDisposalProc;

    explicit TOXAOrderedArray(OXAUInt32 options_i, ElementDisposalProc disposalProc_i = nullptr)
        : TOXAArray<T>(disposalProc_i), myOptions(options_i)
    {
    }

    // False, array unchanged, when kOXAOrderedArrayNoDuplicates refused it.
    bool Insert(const T& element_i);

    using TOXAArray<T>::GetElementCount;
    using TOXAArray<T>::operator[];

protected:
    void HandleOutOfBoundsSituation(OXAUInt32 index_i) override
    {
        (void)index_i;
        OXA_UNEXPECTED_STATE("ordered array out-of-bounds access!!!");
    }

private:
    OXAUInt32 myOptions;
};

template <class T>
bool TOXAOrderedArray<T>::Insert(const T& element_i)
{
    const bool descending = (myOptions & kOXAOrderedArrayDescending) != 0;
    const OXAUInt32 count = GetElementCount();
    OXAUInt32 position = 0;
    for (; position < count; ++position) {
        const T& slot = (*this)[position];
        if (!(descending ? element_i < slot : slot < element_i))
            break;
    }
    if (position < count && (myOptions & kOXAOrderedArrayNoDuplicates) && (*this)[position] == element_i)
        return false;
    TOXAArray<T>::Insert(element_i, position);
    return true;
}

#endif
