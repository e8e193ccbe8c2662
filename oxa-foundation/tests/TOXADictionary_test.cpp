/*
 * Checks a dictionary that keeps keys sorted in one array and values at the same positions in a
 * second one. Most tests use NumberDictionary, read its keys back by position through Keys, and
 * let RecordKey and RecordValue log disposals into ourEvents. Others use text, identifier, owning
 * pointer and failing value types. The rule behind them is that both arrays have equal counts; the
 * last two tests show that a failed insertion restores this and that a mismatch ends the process.
 */
#include "TOXADictionary.h"

#include "OXAStringID.h"

#include "OXACountedTestObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

typedef TOXADictionary<OXAUInt32, std::string> NumberDictionary;

// Both callbacks write to one list, so the order between key and value disposals can be checked as
// well.
std::vector<std::string> ourEvents;

void RecordKey(OXAUInt32& key_io)
{
    ourEvents.push_back("key " + std::to_string(key_io));
}

void RecordValue(std::string& value_io)
{
    ourEvents.push_back("value " + value_io);
}

std::vector<OXAUInt32> Keys(const NumberDictionary& dictionary_i)
{
    std::vector<OXAUInt32> keys;
    OXAUInt32 key;
    std::string value;
    // GetElement returns false at the first position past the end, which stops the loop before an
    // unset key could be stored.
    for (OXAUInt32 i = 0; dictionary_i.GetElement(i, key, value); ++i)
        keys.push_back(key);
    return keys;
}

class TOXADictionaryTest : public testing::Test
{
protected:
    void SetUp() override { ourEvents.clear(); }
};

} // namespace

TEST_F(TOXADictionaryTest, EmptyDictionary)
{
    NumberDictionary dictionary;
    std::string value = "untouched";
    // The starting values reveal which outputs a failed call writes. FindElement sets the position
    // even when the key is absent, while Find and GetElement leave their outputs alone.
    OXAUInt32 key = 77, position = 99;
    EXPECT_EQ(0u, dictionary.GetElementCount());
    EXPECT_FALSE(dictionary.Find(1, value));
    EXPECT_FALSE(dictionary.FindElement(1, position));
    EXPECT_EQ(0u, position);
    EXPECT_FALSE(dictionary.GetElement(0, key, value));
    EXPECT_EQ("untouched", value);
    EXPECT_EQ(77u, key);
}

TEST_F(TOXADictionaryTest, AddKeepsKeysInOrder)
{
    NumberDictionary dictionary;
    EXPECT_TRUE(dictionary.Add(5, "five"));
    EXPECT_TRUE(dictionary.Add(1, "one"));
    EXPECT_TRUE(dictionary.Add(3, "three"));
    EXPECT_EQ((std::vector<OXAUInt32>{1, 3, 5}), Keys(dictionary));

    std::string value;
    OXAUInt32 key = 0;
    EXPECT_TRUE(dictionary.GetElement(2, key, value));
    EXPECT_EQ(5u, key);
    EXPECT_EQ("five", value);
    EXPECT_FALSE(dictionary.GetElement(3, key, value));
    EXPECT_TRUE(dictionary.Find(3, value));
    EXPECT_EQ("three", value);
}

TEST_F(TOXADictionaryTest, FindElementPositions)
{
    NumberDictionary dictionary;
    for (OXAUInt32 key : {1, 3, 5})
        dictionary.Add(key, "");
    // The position is where the key stands or where it would have to be inserted. Among 1, 3 and
    // 5, key 4 is absent and belongs at 2, and anything above 5 gives 3, the count.
    struct {
        OXAUInt32 key;
        bool found;
        OXAUInt32 position;
    } cases[] = {{0, false, 0}, {1, true, 0}, {2, false, 1}, {3, true, 1},
                 {4, false, 2}, {5, true, 2}, {6, false, 3}, {0xFFFFFFFF, false, 3}};
    for (auto& c : cases) {
        OXAUInt32 position = 1234;
        EXPECT_EQ(c.found, dictionary.FindElement(c.key, position)) << c.key;
        EXPECT_EQ(c.position, position) << c.key;
    }
}

TEST_F(TOXADictionaryTest, SearchAgreesWithLowerBoundForEverySize)
{
    // Even keys 0, 2, ... so that every gap and both ends are probed.
    for (OXAUInt32 size = 0; size <= 9; ++size) {
        NumberDictionary dictionary;
        std::vector<OXAUInt32> keys;
        // Testing before decrementing lets the unsigned counter end after 0. Keys are added from
        // the highest down, so each Add has to insert at the front.
        for (OXAUInt32 i = size; i-- > 0;) {
            dictionary.Add(2 * i, std::to_string(2 * i));
            keys.insert(keys.begin(), 2 * i);
        }
        // Probes run one past the first missing even key. For size 3 the keys are 0, 2 and 4 and
        // the probes 0 to 7; for size 0 the empty dictionary is still probed with 0 and 1.
        for (OXAUInt32 probe = 0; probe <= 2 * size + 1; ++probe) {
            OXAUInt32 expected = std::lower_bound(keys.begin(), keys.end(), probe) - keys.begin();
            OXAUInt32 position = 1234;
            // Only even probes below twice the size were added, so only those may be found.
            EXPECT_EQ(probe % 2 == 0 && probe < 2 * size, dictionary.FindElement(probe, position))
                << "size " << size << " key " << probe;
            EXPECT_EQ(expected, position) << "size " << size << " key " << probe;
        }
    }
}

TEST_F(TOXADictionaryTest, AddOfAPresentKeyChangesNothing)
{
    NumberDictionary dictionary(RecordKey, RecordValue);
    dictionary.Add(1, "old");
    // The refused pair is not passed to the callbacks, so a caller that hands over an owning
    // pointer still has to release it after false.
    EXPECT_FALSE(dictionary.Add(1, "new"));
    EXPECT_TRUE(ourEvents.empty());
    std::string value;
    EXPECT_TRUE(dictionary.Find(1, value));
    EXPECT_EQ("old", value);
    EXPECT_EQ(1u, dictionary.GetElementCount());
}

TEST_F(TOXADictionaryTest, AddOrReplaceAndReplace)
{
    NumberDictionary dictionary(RecordKey, RecordValue);
    dictionary.Add(1, "one");
    // The result is true for a replacement as well as for an addition, so it does not tell which
    // one happened. The count does.
    EXPECT_TRUE(dictionary.AddOrReplace(1, "uno"));
    EXPECT_TRUE(dictionary.AddOrReplace(2, "two"));
    EXPECT_EQ(2u, dictionary.GetElementCount());

    // Replace does not add a missing key; it returns false and leaves the count at 2.
    EXPECT_FALSE(dictionary.Replace(3, "three"));
    EXPECT_EQ(2u, dictionary.GetElementCount());
    // The old value is overwritten without a callback. If values own something, the caller must
    // release the old one first.
    EXPECT_TRUE(dictionary.Replace(2, "dos"));
    EXPECT_TRUE(ourEvents.empty()) << "a replaced value is not disposed of";

    std::string value;
    EXPECT_TRUE(dictionary.Find(1, value));
    EXPECT_EQ("uno", value);
    EXPECT_TRUE(dictionary.Find(2, value));
    EXPECT_EQ("dos", value);
    EXPECT_FALSE(dictionary.Find(3, value));
}

TEST_F(TOXADictionaryTest, FindValueReachesTheStoredValueInPlace)
{
    NumberDictionary dictionary(RecordKey, RecordValue);
    for (OXAUInt32 key : {5u, 1u, 9u, 3u})
        dictionary.Add(key, "v" + std::to_string(key));
    const NumberDictionary& reader = dictionary;
    for (OXAUInt32 key : {1u, 3u, 5u, 9u}) {
        ASSERT_NE(nullptr, reader.FindValue(key)) << key;
        EXPECT_EQ("v" + std::to_string(key), *reader.FindValue(key));
    }
    // These keys fall below, between and above the stored ones, and each absent key gives a null
    // pointer.
    for (OXAUInt32 key : {0u, 2u, 4u, 10u})
        EXPECT_EQ(nullptr, reader.FindValue(key)) << key;

    // A change through it is the dictionary's value; nothing is disposed of.
    *dictionary.FindValue(3) = "three";
    std::string value;
    EXPECT_TRUE(dictionary.Find(3, value));
    EXPECT_EQ("three", value);
    EXPECT_EQ((std::vector<OXAUInt32>{1, 3, 5, 9}), Keys(dictionary));
    EXPECT_TRUE(ourEvents.empty());
}

TEST_F(TOXADictionaryTest, EmptyDisposesKeysThenValues)
{
    {
        NumberDictionary dictionary(RecordKey, RecordValue);
        dictionary.Add(2, "b");
        dictionary.Add(1, "a");
        dictionary.Empty();
        // All keys are disposed of before any value, each group in key order, even though key 2
        // was added first.
        EXPECT_EQ((std::vector<std::string>{"key 1", "key 2", "value a", "value b"}), ourEvents);
        EXPECT_EQ(0u, dictionary.GetElementCount());
        ourEvents.clear();
        dictionary.Add(3, "c");
    }
    // The dictionary stays usable after Empty and keeps its callbacks, so the pair added later is
    // disposed of on destruction.
    EXPECT_EQ((std::vector<std::string>{"key 3", "value c"}), ourEvents);
}

TEST_F(TOXADictionaryTest, AssignmentAndCopy)
{
    NumberDictionary source;
    source.Add(1, "a");
    source.Add(2, "b");

    NumberDictionary target(RecordKey, RecordValue);
    target.Add(9, "z");
    target = source;
    // The target disposes of its old pair through its own callbacks, and the incoming pairs cause
    // no events.
    EXPECT_EQ((std::vector<std::string>{"key 9", "value z"}), ourEvents);
    EXPECT_EQ((std::vector<OXAUInt32>{1, 2}), Keys(target));

    ourEvents.clear();
    {
        NumberDictionary copy(target);
        EXPECT_EQ((std::vector<OXAUInt32>{1, 2}), Keys(copy));
        copy.Add(3, "c");
        EXPECT_EQ(2u, target.GetElementCount());
    }
    // Destroying the copy logs three keys and three values. The target is still alive and adds
    // nothing, and the callbacks are its own, since the source had none.
    EXPECT_EQ(6u, ourEvents.size()) << "the copy shares the callbacks";
}

TEST_F(TOXADictionaryTest, TextKeysAreCaseSensitive)
{
    TOXADictionary<OXAString, int> dictionary;
    dictionary.Add("name", 2);
    dictionary.Add("Name", 1);
    OXAString key;
    int value;
    ASSERT_EQ(2u, dictionary.GetElementCount());
    dictionary.GetElement(0, key, value);
    // Uppercase N has a lower character code than lowercase n, so Name sorts first although it was
    // added second.
    EXPECT_STREQ("Name", key.GetCStringAccess());
    EXPECT_TRUE(dictionary.Find("name", value));
    EXPECT_EQ(2, value);
    EXPECT_TRUE(dictionary.Find("name", value));
    EXPECT_EQ(2, value);
}

TEST_F(TOXADictionaryTest, NamesWithOneIdentifierAreOneKey)
{
    // Two different names whose identifiers collide.
    OXAStringID first("name17866068", 0), second("name20610006", 0);
    ASSERT_EQ(0x0B9ECC75u, first.GetID());
    ASSERT_EQ(first.GetID(), second.GetID());

    TOXADictionary<OXAStringID, int> dictionary;
    EXPECT_TRUE(dictionary.Add(first, 1));
    EXPECT_FALSE(dictionary.Add(second, 2));
    int value = 0;
    // Looking up the second name returns the value stored under the first.
    EXPECT_TRUE(dictionary.Find(second, value));
    EXPECT_EQ(1, value);

    // Built ignoring case, Name and NAME are one key too.
    EXPECT_TRUE(dictionary.Add(OXAStringID("Name", kOXAIgnoreCase), 3));
    EXPECT_TRUE(dictionary.Find(OXAStringID("NAME", kOXAIgnoreCase), value));
    EXPECT_EQ(3, value);
    // The same text built without ignoring case does not match the key stored above.
    EXPECT_FALSE(dictionary.Find(OXAStringID("NAME", 0), value));
}

TEST_F(TOXADictionaryTest, OwningValueCallbackDeletesEveryValue)
{
    // The counter is shared by everything that uses this type, so the exact counts below hold only
    // if it starts at zero.
    ASSERT_EQ(0, OXACountedTestObject::ourLive);
    {
        // A null key callback means keys are dropped without a call; only the values need
        // deleting.
        TOXADictionary<OXAUInt32, OXACountedTestObject*> dictionary(nullptr, DeleteCountedTestObject);
        for (OXAUInt32 key = 0; key < 4; ++key)
            dictionary.Add(key, new OXACountedTestObject);
        EXPECT_EQ(4, OXACountedTestObject::ourLive);
        dictionary.Empty();
        EXPECT_EQ(0, OXACountedTestObject::ourLive);
        // Added after Empty and left in place, so that the destructor has to delete it too.
        dictionary.Add(1, new OXACountedTestObject);
    }
    EXPECT_EQ(0, OXACountedTestObject::ourLive);
}

TEST_F(TOXADictionaryTest, FailedValueInsertionTakesTheKeyOut)
{
    // Static because a local struct cannot use an automatic variable of the function around it.
    static bool ourFail = false;
    struct Fragile
    {
        Fragile()
        {
            if (ourFail)
                throw std::bad_alloc();
        }
    };
    TOXADictionary<OXAUInt32, Fragile> dictionary;
    // Built while construction still succeeds; the array's own default construction is what fails
    // later.
    Fragile made;
    dictionary.Add(1, made);
    dictionary.Add(3, made);
    ourFail = true; // the next growth of the value array fails
    // Key 2 is already in the key array when the value array throws. If it stayed there, the
    // counts would be 3 and 2, and the next GetElementCount would end the process.
    EXPECT_THROW(dictionary.Add(2, made), std::bad_alloc);
    ourFail = false;
    EXPECT_EQ(2u, dictionary.GetElementCount()); // the count check holds
    OXAUInt32 position;
    EXPECT_FALSE(dictionary.FindElement(2, position));
    EXPECT_TRUE(dictionary.FindElement(3, position));
    // Key 3 is back at position 1; with key 2 left behind it would be at 2.
    EXPECT_EQ(1u, position);
}

namespace {

// Derives from the dictionary to reach its key array, because the public calls add keys and values
// together.
struct UnevenDictionary : TOXADictionary<OXAUInt32, OXAUInt32>
{
    // Leaves one key against no values, the mismatch that the count check must catch.
    void AddKeyOnly() { myKeyArray.Append(1); }
};

} // namespace

TEST(TOXADictionaryDeathTest, UnequalCountsAreFatal)
{
    // The expected text is a regular expression, so the parentheses in the message are escaped.
    // The uneven dictionary is built inside the statement and so exists only in the child process.
    EXPECT_DEATH(
        {
            UnevenDictionary dictionary;
            dictionary.AddKeyOnly();
            dictionary.GetElementCount();
        },
        "^\tFILE: \"oxa-foundation/include/TOXADictionary\"\n"
        "STATE ASSERTION FAILURE: myKeyArray.GetElementCount\\(\\) == myValueArray.GetElementCount\\(\\)\n");
}
