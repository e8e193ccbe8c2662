// TOXAProtectedList: a doubly linked first-in, first-out queue with a
// recursive lock of its own (the lines a log file has yet to write).
//
// Values go in at the tail and come out at the head; each costs one element
// allocation, whatever the length. Every operation takes the lock. A value
// taken out by RemoveFromHead belongs to the caller and is not given to the
// disposal callback; Empty and the destructor give every value still queued to
// it. An allocation failure in AddToTail leaves the list as it was.
#ifndef TOXAPROTECTEDLIST_H
#define TOXAPROTECTEDLIST_H

#include "OXACriticalSection.h"
#include "OXAObject.h"
#include "OXATypes.h"

template <class T>
class TOXAProtectedList : public OXAObject
{
public:
    typedef void (*ElementDisposalProc)(T& value_io);

    explicit TOXAProtectedList(ElementDisposalProc disposalProc_i = nullptr) : myDisposalProc(disposalProc_i) {}
    ~TOXAProtectedList() override { Empty(); }

    TOXAProtectedList(const TOXAProtectedList&) = delete;
    TOXAProtectedList& operator=(const TOXAProtectedList&) = delete;

    bool IsEmpty() const
    {
        OXACriticalSection::Scope locked(myLock);
        return myHead == nullptr;
    }

    // Queues a copy of the value.
    void AddToTail(const T& value_i);
    // Puts a copy of the value back in front of the oldest one (a value
    // taken out that could not be handled after all).
    void AddToHead(const T& value_i);

    // Takes the oldest value out; false, output untouched, when empty.
    bool RemoveFromHead(T& value_o);

    // Gives every queued value to the disposal callback and frees it.
    void Empty();

    void ElementDisposal(T& value_io) const
    {
        if (myDisposalProc)
            myDisposalProc(value_io);
    }

private:
    class Element : private OXAObject
    {
    public:
        explicit Element(const T& value_i) : myValue(value_i) {}

        Element* myNext = nullptr;
        Element* myPrevious = nullptr;
        T myValue;
    };

    Element* myHead = nullptr;
    Element* myTail = nullptr;
    ElementDisposalProc myDisposalProc;
    mutable OXACriticalSection myLock;
};

template <class T>
void TOXAProtectedList<T>::AddToTail(const T& value_i)
{
    OXACriticalSection::Scope locked(myLock);
    Element* element = new Element(value_i);
    element->myPrevious = myTail;
    if (myTail)
        myTail->myNext = element;
    else
        myHead = element;
    myTail = element;
}

template <class T>
void TOXAProtectedList<T>::AddToHead(const T& value_i)
{
    OXACriticalSection::Scope locked(myLock);
    Element* element = new Element(value_i);
    element->myNext = myHead;
    if (myHead)
        myHead->myPrevious = element;
    else
        myTail = element;
    myHead = element;
}

template <class T>
bool TOXAProtectedList<T>::RemoveFromHead(T& value_o)
{
    OXACriticalSection::Scope locked(myLock);
    Element* element = myHead;
    if (!element)
        return false;
    value_o = element->myValue; // first, so that a failing copy leaves the value queued
    myHead = element->myNext;
    if (myHead)
        myHead->myPrevious = nullptr;
    else
        myTail = nullptr;
    delete element;
    return true;
}

template <class T>
void TOXAProtectedList<T>::Empty()
{
    OXACriticalSection::Scope locked(myLock);
    while (Element* element = myHead) {
        myHead = element->myNext;
        ElementDisposal(element->myValue);
        delete element;
    }
    myTail = nullptr;
}

#endif
