/*
 * Exercises a growable array shared between threads, first from one thread and then from three.
 * Most tests change the array by position and compare a snapshot of all its elements, which a
 * helper gathers by reading positions upward until one is refused. Ownership is followed through a
 * live count of heap objects: the array's callback deletes what it drops, while an element handed
 * out becomes the caller's. Reading past the end differs by route, since indexing grows the array
 * and the reading method refuses.
 */
#include "TOXAProtectedArray.h"

#include "OXACountedTestObject.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Copies the elements out one call at a time, so the result is a true snapshot while no other
// thread changes the array. The loop ends at the first position GetElement refuses, which for an
// empty array is 0.
template <class T>
std::vector<T> Contents(TOXAProtectedArray<T>& array_i)
{
    std::vector<T> contents;
    T element{};
    for (OXAUInt32 i = 0; array_i.GetElement(i, element); ++i)
        contents.push_back(element);
    return contents;
}

} // namespace

TEST(TOXAProtectedArray, PrependAppendInsert)
{
    TOXAProtectedArray<std::string> array;
    EXPECT_TRUE(array.IsEmpty());
    array.Prepend("A");
    array.Prepend("B");
    array.Prepend("C");
    EXPECT_EQ((std::vector<std::string>{"C", "B", "A"}), Contents(array));
    array.Append("D");
    array.Insert("E", 1);
    // A position past the end appends: the array holds five elements here, so "F" lands at
    // position 5 and not at 99.
    array.Insert("F", 99);
    EXPECT_EQ((std::vector<std::string>{"C", "E", "B", "A", "D", "F"}), Contents(array));
    EXPECT_EQ(6u, array.GetElementCount());
    EXPECT_FALSE(array.IsEmpty());
}

TEST(TOXAProtectedArray, RemoveClosesTheGap)
{
    // The output starts at -7, so a row expecting -7 shows that a refused removal leaves it alone.
    // Position 4 is the first one past four elements.
    struct {
        OXAUInt32 position;
        bool removed;
        int output;
        std::vector<int> remaining;
    } cases[] = {
        {0, true, 1, {2, 3, 4}},
        {1, true, 2, {1, 3, 4}},
        {3, true, 4, {1, 2, 3}},
        {4, false, -7, {1, 2, 3, 4}},
        {kOXAToEnd, false, -7, {1, 2, 3, 4}},
    };
    for (auto& c : cases) {
        TOXAProtectedArray<int> array;
        for (int value : {1, 2, 3, 4})
            array.Append(value);
        int output = -7;
        EXPECT_EQ(c.removed, array.Remove(c.position, output)) << c.position;
        EXPECT_EQ(c.output, output) << c.position;
        EXPECT_EQ(c.remaining, Contents(array)) << c.position;
    }
}

TEST(TOXAProtectedArray, RemovingTheOnlyElement)
{
    TOXAProtectedArray<int> array;
    array.Append(5);
    EXPECT_TRUE(array.Remove(0));
    EXPECT_EQ(0u, array.GetElementCount());
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_FALSE(array.Remove(0));
    array.Append(6); // the kept block does not confuse the next insertion
    EXPECT_EQ((std::vector<int>{6}), Contents(array));
}

TEST(TOXAProtectedArray, RemoveDisposesExactlyOnceUnlessHandedOut)
{
    ASSERT_EQ(0, OXACountedTestObject::ourLive);
    {
        TOXAProtectedArray<OXACountedTestObject*> array(DeleteCountedTestObject);
        array.Append(new OXACountedTestObject);
        array.Append(new OXACountedTestObject);
        // Remembered now because removing element 0 moves this pointer down to position 0, where
        // the second Remove must find it.
        OXACountedTestObject* second = array[1];
        array.Append(new OXACountedTestObject);

        // Without an output the callback deletes the element, so three live objects become two.
        EXPECT_TRUE(array.Remove(0));
        EXPECT_EQ(2, OXACountedTestObject::ourLive);

        OXACountedTestObject* handedOut = nullptr;
        EXPECT_TRUE(array.Remove(0, handedOut));
        EXPECT_EQ(second, handedOut);
        EXPECT_EQ(2, OXACountedTestObject::ourLive) << "Remove with an output deletes nothing";
        // The array gave this object up, so the test deletes it. One object stays behind for the
        // destructor.
        delete handedOut;
        EXPECT_EQ(1u, array.GetElementCount());
    }
    EXPECT_EQ(0, OXACountedTestObject::ourLive) << "the destructor disposes of the rest";
}

TEST(TOXAProtectedArray, IndexPastTheEndGrows)
{
    TOXAProtectedArray<int> array;
    array.Append(1);
    // Growing from one element to index 3 fills positions 1 and 2 with zeros before the 4 is
    // stored.
    array[3] = 4;
    EXPECT_EQ((std::vector<int>{1, 0, 0, 4}), Contents(array));
    int untouched = 9;
    EXPECT_FALSE(array.GetElement(4, untouched));
    EXPECT_EQ(9, untouched);
    EXPECT_EQ(4u, array.GetElementCount()) << "GetElement does not grow the array";
}

TEST(TOXAProtectedArray, ConcurrentInsertionsAndRemovals)
{
    TOXAProtectedArray<std::string> array;
    const int perThread = 2000;
    auto producer = [&](char tag_i) {
        for (int i = 0; i < perThread; ++i) {
            if (i % 2)
                array.Append(std::string(20, tag_i));
            else
                array.Prepend(std::string(20, tag_i));
        }
    };
    std::thread first(producer, 'a'), second(producer, 'b');
    // Takes 1000 elements while the producers add 4000 in all, so the wait on an empty array
    // always ends. Yielding lets a producer run meanwhile.
    std::thread remover([&] {
        std::string removed;
        for (int i = 0; i < perThread / 2; ++i)
            while (!array.Remove(0, removed))
                std::this_thread::yield();
    });
    first.join();
    second.join();
    remover.join();

    // With 2000 per thread this is 4000 added less 1000 removed, 3000 left. A lost or doubled
    // insertion would change the count.
    EXPECT_EQ(static_cast<OXAUInt32>(2 * perThread - perThread / 2), array.GetElementCount());
    // Each string repeats one letter 20 times, so an element mixed from two writers would match
    // neither form.
    for (const std::string& element : Contents(array))
        EXPECT_TRUE(element == std::string(20, 'a') || element == std::string(20, 'b'));
}

TEST(TOXAProtectedArrayDeathTest, ElementZeroOfAnEmptyArray)
{
    TOXAProtectedArray<int> array;
    // Index 0 of an empty array is fatal, although an index further past the end grows the array.
    EXPECT_DEATH(array[0], "^\tFILE: \"oxa-foundation/include/TOXAProtectedArray\"\n"
                           "STATE ASSERTION FAILURE: index_i > 0\n");
}
