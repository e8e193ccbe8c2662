// Test helper: an object that counts the live instances of its kind, and the
// disposal callback that an array or list of owning pointers to it uses.
#ifndef OXACOUNTEDTESTOBJECT_H
#define OXACOUNTEDTESTOBJECT_H

struct OXACountedTestObject
{
    static inline int ourLive = 0;
    OXACountedTestObject() { ++ourLive; }
    OXACountedTestObject(const OXACountedTestObject&) { ++ourLive; }
    OXACountedTestObject& operator=(const OXACountedTestObject&) = default;
    ~OXACountedTestObject() { --ourLive; }
};

inline void DeleteCountedTestObject(OXACountedTestObject*& element_io)
{
    delete element_io;
    element_io = nullptr;
}

#endif
