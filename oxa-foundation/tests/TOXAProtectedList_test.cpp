/*
 * Exercises a queue that takes values at either end and gives them out at the head. Tests run it
 * dry and refill it, put values back in front, and follow ownership: a value taken out belongs to
 * the caller, and those still queued go to the disposal callback when the list is emptied or
 * destroyed. The last test passes numbered lines from one thread to another and checks that none
 * is lost or out of order.
 */
#include "TOXAProtectedList.h"

#include "OXACountedTestObject.h"
#include "OXAString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Filled by the callback in the order of disposal; the test that reads it clears it first.
std::vector<std::string> ourDisposed;

void RecordDisposal(std::string& value_io)
{
    ourDisposed.push_back(value_io);
}

} // namespace

TEST(TOXAProtectedList, FirstInFirstOut)
{
    TOXAProtectedList<std::string> list;
    EXPECT_TRUE(list.IsEmpty());
    for (const char* value : {"a", "b", "c"})
        list.AddToTail(value);
    EXPECT_FALSE(list.IsEmpty());

    std::string value;
    for (const char* expected : {"a", "b", "c"}) {
        ASSERT_TRUE(list.RemoveFromHead(value));
        EXPECT_EQ(expected, value);
    }
    value = "untouched";
    // An empty list refuses at once instead of waiting, and leaves the output as it was.
    EXPECT_FALSE(list.RemoveFromHead(value));
    EXPECT_EQ("untouched", value);
    EXPECT_TRUE(list.IsEmpty());

    // Usable again after running dry.
    list.AddToTail("d");
    list.AddToTail("e");
    ASSERT_TRUE(list.RemoveFromHead(value));
    EXPECT_EQ("d", value);
}

TEST(TOXAProtectedList, ValuesPutBackComeOutFirst)
{
    TOXAProtectedList<std::string> list;
    list.AddToHead("only"); // on an empty list it is head and tail at once
    list.AddToTail("next");
    std::string value;
    ASSERT_TRUE(list.RemoveFromHead(value));
    EXPECT_EQ("only", value);

    // Each value goes in front of the one before, so "b" then "a" come out as "a", "b". "next" is
    // still queued from above and follows them.
    list.AddToHead("b");
    list.AddToHead("a");
    for (const char* expected : {"a", "b", "next"}) {
        ASSERT_TRUE(list.RemoveFromHead(value));
        EXPECT_EQ(expected, value);
    }
    EXPECT_TRUE(list.IsEmpty());
    // After running dry, a value added at the head must become the tail as well, or "last" would
    // not come out behind it.
    list.AddToHead("again");
    list.AddToTail("last");
    ASSERT_TRUE(list.RemoveFromHead(value));
    ASSERT_TRUE(list.RemoveFromHead(value));
    EXPECT_EQ("last", value);
}

TEST(TOXAProtectedList, DestructionDisposesOfQueuedValues)
{
    ourDisposed.clear();
    {
        TOXAProtectedList<std::string> list(RecordDisposal);
        list.AddToTail("x");
        list.AddToTail("y");
        list.AddToTail("z");
        std::string taken;
        list.RemoveFromHead(taken);
        EXPECT_TRUE(ourDisposed.empty()) << "a value handed out is the caller's";
    }
    // "x" was handed out and is missing here; the rest are disposed of from head to tail.
    EXPECT_EQ((std::vector<std::string>{"y", "z"}), ourDisposed);
}

TEST(TOXAProtectedList, OwningPointers)
{
    ASSERT_EQ(0, OXACountedTestObject::ourLive);
    {
        TOXAProtectedList<OXACountedTestObject*> list(DeleteCountedTestObject);
        for (int i = 0; i < 3; ++i)
            list.AddToTail(new OXACountedTestObject);
        OXACountedTestObject* taken = nullptr;
        ASSERT_TRUE(list.RemoveFromHead(taken));
        // Taking a value out runs no callback. The test deletes the one it took, and Empty deletes
        // the remaining two.
        EXPECT_EQ(3, OXACountedTestObject::ourLive) << "the taken value stays alive";
        delete taken;
        list.Empty();
        EXPECT_EQ(0, OXACountedTestObject::ourLive);
        EXPECT_TRUE(list.IsEmpty());
        // Leaves one object in the emptied list, so that the destructor has something to delete
        // too.
        list.AddToTail(new OXACountedTestObject);
    }
    EXPECT_EQ(0, OXACountedTestObject::ourLive);
}

TEST(TOXAProtectedList, ProducerAndConsumerKeepTheOrder)
{
    // A log's queue: lines made in one thread are written out by another.
    TOXAProtectedList<OXAString> list;
    const int count = 20000;
    std::thread producer([&] {
        for (int i = 0; i < count; ++i) {
            OXAString line(std::to_string(i).c_str());
            list.AddToTail(line);
        }
    });
    std::vector<std::string> received;
    OXAString line;
    // The count received ends the loop, not an empty list, because the consumer may overtake the
    // producer many times.
    while (received.size() < static_cast<size_t>(count)) {
        if (list.RemoveFromHead(line))
            received.emplace_back(line.GetCStringAccess());
        else
            std::this_thread::yield();
    }
    producer.join();
    // With one producer and one consumer the line at index i must read as the number i. The first
    // mismatch stops the test, as the rest would probably fail too.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(std::to_string(i), received[i]);
    EXPECT_TRUE(list.IsEmpty());
}
