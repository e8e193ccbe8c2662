/*
 * Exercises a dictionary that keeps its entries sorted by key in two parallel arrays, one for keys
 * and one for values. The single-threaded tests check order, search positions, duplicate keys and
 * who owns a value after removal, with disposal seen through recording callbacks or a live object
 * count. The threaded tests let one writer add and remove a fixed set of keys while two readers
 * search and walk. Values there are computable from their keys, so a reader can judge an entry
 * without knowing how far the writer has come.
 */
#include "TOXAProtectedDictionary.h"

#include "OXACountedTestObject.h"
#include "OXAStringID.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef TOXAProtectedDictionary<OXAUInt32, std::string> NumberDictionary;

// Shared by both recording callbacks, so that the order between key and value disposals can be
// compared. The fixture empties it before each test.
std::vector<std::string> ourEvents;

void RecordKey(OXAUInt32& key_io)
{
    ourEvents.push_back("key " + std::to_string(key_io));
}

void RecordValue(std::string& value_io)
{
    ourEvents.push_back("value " + value_io);
}

class TOXAProtectedDictionaryTest : public testing::Test
{
protected:
    void SetUp() override { ourEvents.clear(); }
};

} // namespace

TEST_F(TOXAProtectedDictionaryTest, KeepsKeysInOrder)
{
    NumberDictionary dictionary;
    // Added out of order on purpose; the walk below must still meet 1, 3 and 5.
    for (OXAUInt32 key : {5, 1, 3})
        EXPECT_TRUE(dictionary.Add(key, std::to_string(key)));
    EXPECT_EQ(3u, dictionary.GetElementCount());

    OXAUInt32 key = 0;
    std::string value;
    for (OXAUInt32 position = 0; position < 3; ++position) {
        ASSERT_TRUE(dictionary.GetElement(position, key, value));
        // Positions 0, 1 and 2 give the keys 1, 3 and 5.
        EXPECT_EQ(2 * position + 1, key);
        EXPECT_EQ(std::to_string(key), value);
    }
    key = 77;
    value = "untouched";
    EXPECT_FALSE(dictionary.GetElement(3, key, value));
    EXPECT_EQ(77u, key);
    EXPECT_EQ("untouched", value);

    // A failed search still sets the position, to the place where the key would go. Key 4 gives 2,
    // between 3 and 5, and key 6 gives 3, the element count.
    struct {
        OXAUInt32 key;
        bool found;
        OXAUInt32 position;
    } cases[] = {{0, false, 0}, {1, true, 0}, {4, false, 2}, {5, true, 2}, {6, false, 3}};
    for (auto& c : cases) {
        OXAUInt32 position = 1234;
        EXPECT_EQ(c.found, dictionary.FindElement(c.key, position)) << c.key;
        EXPECT_EQ(c.position, position) << c.key;
    }
    EXPECT_TRUE(dictionary.Find(3, value));
    EXPECT_EQ("3", value);
    value = "untouched";
    EXPECT_FALSE(dictionary.Find(4, value));
    EXPECT_EQ("untouched", value);
}

TEST_F(TOXAProtectedDictionaryTest, AddOfAPresentKeyRunsNoCallback)
{
    NumberDictionary dictionary(RecordKey, RecordValue);
    dictionary.Add(1, "old");
    // A present key is refused and its entry kept: the lookup below still gives "old", and nothing
    // is disposed of.
    EXPECT_FALSE(dictionary.Add(1, "new"));
    EXPECT_TRUE(ourEvents.empty());
    std::string value;
    dictionary.Find(1, value);
    EXPECT_EQ("old", value);
}

TEST_F(TOXAProtectedDictionaryTest, RemoveByKeyDisposesOfTheEntry)
{
    NumberDictionary dictionary(RecordKey, RecordValue);
    dictionary.Add(1, "a");
    dictionary.Add(2, "b");
    dictionary.Add(3, "c");
    EXPECT_FALSE(dictionary.Remove(4));
    EXPECT_TRUE(dictionary.Remove(2));
    // One removed entry is disposed of key first, then value.
    EXPECT_EQ((std::vector<std::string>{"key 2", "value b"}), ourEvents);
    EXPECT_EQ(2u, dictionary.GetElementCount());

    OXAUInt32 position;
    EXPECT_FALSE(dictionary.FindElement(2, position));
    EXPECT_TRUE(dictionary.FindElement(3, position));
    EXPECT_EQ(1u, position);

    ourEvents.clear();
    dictionary.Empty();
    // Emptying runs through all keys before the first value, unlike two single removals, which
    // would alternate between key and value.
    EXPECT_EQ((std::vector<std::string>{"key 1", "key 3", "value a", "value c"}), ourEvents);
    EXPECT_EQ(0u, dictionary.GetElementCount());
}

TEST_F(TOXAProtectedDictionaryTest, RemoveWithOutputHandsTheValueOver)
{
    ASSERT_EQ(0, OXACountedTestObject::ourLive);
    // Held outside both dictionaries, since it must outlive the first and is then handed to the
    // second.
    OXACountedTestObject* kept = new OXACountedTestObject;
    {
        // Without callbacks, as the registries of references use it.
        TOXAProtectedDictionary<OXAUInt32, OXACountedTestObject*> references;
        references.Add(1, kept);
        OXACountedTestObject* handedOut = nullptr;
        EXPECT_FALSE(references.Remove(2, handedOut));
        EXPECT_EQ(nullptr, handedOut);
        EXPECT_TRUE(references.Remove(1, handedOut));
        EXPECT_EQ(kept, handedOut);
        EXPECT_EQ(0u, references.GetElementCount());
    }
    // Neither the removal nor the destructor deleted the object, because this dictionary has no
    // value callback.
    EXPECT_EQ(1, OXACountedTestObject::ourLive);

    {
        // With an owning callback the caller takes the value over.
        TOXAProtectedDictionary<OXAUInt32, OXACountedTestObject*> owner(nullptr, DeleteCountedTestObject);
        owner.Add(1, kept);
        owner.Add(2, new OXACountedTestObject);
        OXACountedTestObject* handedOut = nullptr;
        EXPECT_TRUE(owner.Remove(1, handedOut));
        EXPECT_EQ(kept, handedOut);
        // Both objects are alive after the removal: the callback did not run for the value handed
        // out. The caller deletes that one, and the owner's destructor deletes the other.
        EXPECT_EQ(2, OXACountedTestObject::ourLive);
        delete handedOut;
    }
    EXPECT_EQ(0, OXACountedTestObject::ourLive);
}

TEST_F(TOXAProtectedDictionaryTest, ReadersRacingAddAndRemove)
{
    // Keys come and go while other threads search, count and walk; every read
    // must see a consistent entry (no count assertion, no torn value).
    NumberDictionary dictionary;
    const OXAUInt32 keyCount = 64;
    const int rounds = 150;
    std::atomic<bool> done{false};

    // Derives the value from the key, for instance 40 times 'b' for key 27, so that any pair read
    // can be checked on its own. A value torn between two keys would usually show a wrong or mixed
    // letter.
    auto valueOf = [](OXAUInt32 key_i) { return std::string(40, static_cast<char>('a' + key_i % 26)); };

    std::thread writer([&] {
        for (int round = 0; round < rounds; ++round) {
            for (OXAUInt32 i = 0; i < keyCount; ++i) {
                // 37 and 64 have no common factor, so the 64 steps reach each key once, in the
                // order 0, 37, 10, 47 and so on.
                OXAUInt32 key = (i * 37) % keyCount; // out of order, so that entries move
                dictionary.Add(key, valueOf(key));
            }
            for (OXAUInt32 key = 0; key < keyCount; ++key)
                dictionary.Remove(key);
        }
        // Set after the last round, which ends the readers' loops; they run for as long as the
        // writer does.
        done = true;
    });

    std::atomic<int> badReads{0};
    auto reader = [&] {
        while (!done) {
            for (OXAUInt32 key = 0; key < keyCount; ++key) {
                std::string value;
                // A key that is missing at this moment is no error, since the writer may just have
                // removed it. What counts is a found key with a foreign value.
                if (dictionary.Find(key, value) && value != valueOf(key))
                    ++badReads;
            }
            OXAUInt32 key;
            std::string value;
            // Entries shift between two calls, so a walk may skip or repeat some. The test
            // therefore checks that each key comes with its own value, and not that the walk is
            // complete.
            for (OXAUInt32 position = 0; dictionary.GetElement(position, key, value); ++position) {
                if (value != valueOf(key))
                    ++badReads;
            }
            // A key can be present once at most, so the count may not pass 64 even in the middle
            // of a round.
            if (dictionary.GetElementCount() > keyCount)
                ++badReads;
        }
    };
    std::thread firstReader(reader), secondReader(reader);
    writer.join();
    firstReader.join();
    secondReader.join();
    EXPECT_EQ(0, badReads);
    // Each round ends by removing all its keys, so nothing remains once the writer has finished.
    EXPECT_EQ(0u, dictionary.GetElementCount());
}

TEST_F(TOXAProtectedDictionaryTest, NamesSharedAcrossThreads)
{
    // As the registries use it: identifier keys and text values. The stored
    // copies share their bytes with the writer's strings and the readers'
    // copies, which are made and dropped in other threads.
    TOXAProtectedDictionary<OXAStringID, OXAString> dictionary;
    const int names = 32;
    std::atomic<bool> done{false};
    // Builds a new string on each call, so the writer removes by an equal name and not by the
    // object it added.
    auto nameOf = [](int index_i) { return OXAString(("action" + std::to_string(index_i)).c_str()); };

    std::thread writer([&] {
        for (int round = 0; round < 200; ++round) {
            for (int i = 0; i < names; ++i) {
                OXAString name = nameOf(i);
                dictionary.Add(OXAStringID(name, kOXAIgnoreCase), name);
            }
            for (int i = 0; i < names; ++i)
                dictionary.Remove(OXAStringID(nameOf(i), kOXAIgnoreCase));
        }
        done = true;
    });
    std::atomic<int> badReads{0};
    auto reader = [&] {
        while (!done) {
            OXAStringID key;
            OXAString value;
            for (OXAUInt32 position = 0; dictionary.GetElement(position, key, value); ++position) {
                // Key and value were made from the same name, so a difference means that they came
                // from two entries.
                if (key.GetString() != value)
                    ++badReads;
            }
            // The capitals match through the case rule of the identifier, while the stored value
            // keeps its small letters.
            if (dictionary.Find(OXAStringID("ACTION7", kOXAIgnoreCase), value) && value != "action7")
                ++badReads;
        }
    };
    std::thread firstReader(reader), secondReader(reader);
    writer.join();
    firstReader.join();
    secondReader.join();
    EXPECT_EQ(0, badReads);
}

namespace {

// Adds a key without a value, which the dictionary's public methods do not do, to reach the count
// check.
struct UnevenDictionary : TOXAProtectedDictionary<OXAUInt32, OXAUInt32>
{
    void AddKeyOnly() { myKeyArray.Append(1); }
};

} // namespace

TEST(TOXAProtectedDictionaryDeathTest, UnequalCountsAreFatal)
{
    // The statement runs in a child process, so its fatal assertion does not end the test run. The
    // pattern's "^" requires the FILE line to come first in the error output.
    EXPECT_DEATH(
        {
            UnevenDictionary dictionary;
            dictionary.AddKeyOnly();
            OXAUInt32 value;
            dictionary.Find(1, value);
        },
        "^\tFILE: \"oxa-foundation/include/TOXAProtectedDictionary\"\n"
        "STATE ASSERTION FAILURE: myKeyArray.GetElementCount\\(\\) == myValueArray.GetElementCount\\(\\)\n");
}
