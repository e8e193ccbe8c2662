/*
 * Exercises a list of name and value pairs that keeps insertion order and allows a name to repeat.
 * Each test builds a small list, looks pairs up by name, occurrence or position, and then checks
 * what replacement, destruction or a throwing append leaves behind. Disposal is observed through
 * two callbacks that write to one shared event log, so a test clears the log before the step it
 * measures. The last tests cover the fatal check on unequal counts and how the name type decides
 * which names are equal.
 */
#include "TOXANameValuePairList.h"

#include "OXAString.h"
#include "OXAStringID.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

typedef TOXANameValuePairList<std::string, int> PairList;

std::vector<std::string> ourEvents;

void RecordName(std::string& name_io)
{
    ourEvents.push_back("name " + name_io);
}

void RecordValue(int& value_io)
{
    ourEvents.push_back("value " + std::to_string(value_io));
}

} // namespace

TEST(TOXANameValuePairList, EmptyListFindsNothing)
{
    PairList list;
    int value = -1;
    std::string name = "untouched";
    EXPECT_EQ(0u, list.GetEntryCount());
    EXPECT_FALSE(list.Get("a", value));
    EXPECT_FALSE(list.Get("a", 0, value));
    EXPECT_FALSE(list.Get(0, name, value));
    EXPECT_EQ(-1, value);
    EXPECT_EQ("untouched", name);
}

TEST(TOXANameValuePairList, RepeatedNamesByOccurrence)
{
    PairList list;
    list.Add("a", 1);
    list.Add("b", 2);
    list.Add("a", 3);
    EXPECT_EQ(3u, list.GetEntryCount());

    // Occurrences count equal names and not positions: "a" with occurrence 1 passes over "b" and
    // gives 3, which sits at position 2. kOXAToEnd is no shorthand for the last occurrence; it
    // finds nothing and leaves value at -1.
    struct {
        const char* name;
        OXAUInt32 occurrence;
        bool found;
        int value;
    } cases[] = {
        {"a", 0, true, 1}, {"a", 1, true, 3}, {"a", 2, false, -1}, {"a", kOXAToEnd, false, -1},
        {"b", 0, true, 2}, {"b", 1, false, -1}, {"c", 0, false, -1},
    };
    for (auto& c : cases) {
        int value = -1;
        EXPECT_EQ(c.found, list.Get(c.name, c.occurrence, value)) << c.name << " " << c.occurrence;
        EXPECT_EQ(c.value, value) << c.name << " " << c.occurrence;
    }

    int value = -1;
    EXPECT_TRUE(list.Get("a", value));
    EXPECT_EQ(1, value) << "the name alone gives the first occurrence";

    std::string name;
    EXPECT_TRUE(list.Get(2, name, value));
    EXPECT_EQ("a", name);
    EXPECT_EQ(3, value);
    EXPECT_FALSE(list.Get(3, name, value));
}

TEST(TOXANameValuePairList, EmptyAssignmentAndDestructionDispose)
{
    ourEvents.clear();
    PairList source;
    source.Add("x", 9);
    {
        PairList list(RecordName, RecordValue);
        list.Add("a", 1);
        list.Add("b", 2);
        list = source;
        // Assignment disposes of the old pairs through the target's own callbacks, all names
        // before all values. Adding "x" to source left no event, since source was built without
        // callbacks.
        EXPECT_EQ((std::vector<std::string>{"name a", "name b", "value 1", "value 2"}), ourEvents);
        int value = 0;
        EXPECT_TRUE(list.Get("x", value));
        EXPECT_EQ(9, value);

        ourEvents.clear();
        // The target kept its callbacks through the first assignment, so the pair copied from
        // source is reported when it is replaced in turn.
        list = PairList();
        EXPECT_EQ((std::vector<std::string>{"name x", "value 9"}), ourEvents);
        EXPECT_EQ(0u, list.GetEntryCount());
        list.Add("c", 3);
        ourEvents.clear();
    }
    EXPECT_EQ((std::vector<std::string>{"name c", "value 3"}), ourEvents);
    EXPECT_EQ(1u, source.GetEntryCount());
}

TEST(TOXANameValuePairList, FailedAppendKeepsPairsWhole)
{
    // Static, because a local class may not use an automatic variable of the function around it.
    static bool ourFail = false;
    struct Fragile
    {
        Fragile()
        {
            if (ourFail)
                throw std::bad_alloc();
        }
    };
    TOXANameValuePairList<std::string, Fragile> list;
    Fragile made;
    list.Add("one", made);
    ourFail = true; // the next growth of the value array fails
    EXPECT_THROW(list.Add("two", made), std::bad_alloc);
    ourFail = false;
    EXPECT_EQ(1u, list.GetEntryCount());
    list.Add("three", made);
    std::string name;
    EXPECT_TRUE(list.Get(1, name, made));
    // "three" at position 1 shows that "two" left no name behind. A leftover name would make the
    // two arrays differ in length and pair later values with the wrong names.
    EXPECT_EQ("three", name);
}

namespace {

// Deriving gives access to the name array, so the test can break the rule that both arrays have
// equal length.
struct UnevenList : TOXANameValuePairList<int, int>
{
    void AddNameOnly() { myNameArray.Append(1); }
};

} // namespace

TEST(TOXANameValuePairListDeathTest, UnequalCountsAreFatal)
{
    EXPECT_DEATH(
        {
            UnevenList list;
            list.AddNameOnly();
            list.GetEntryCount();
        },
        "^\tFILE: \"oxa-foundation/include/TOXANameValuePairList\"\n"
        "STATE ASSERTION FAILURE: myNameArray.GetElementCount\\(\\) == myValueArray.GetElementCount\\(\\)\n");
}

TEST(TOXANameValuePairList, LetterCaseIsSettledByTheIdentifier)
{
    TOXANameValuePairList<OXAStringID, OXAString> list;
    // The two identifiers share their letters but differ in the case rule, and they stay separate
    // entries: "NAME" ignoring case finds the first and has no occurrence 1.
    list.Add(OXAStringID("Name", kOXAIgnoreCase), "insensitive");
    list.Add(OXAStringID("Name", 0), "sensitive");

    OXAString value;
    EXPECT_TRUE(list.Get(OXAStringID("NAME", kOXAIgnoreCase), value));
    EXPECT_STREQ("insensitive", value.GetCStringAccess());
    EXPECT_FALSE(list.Get(OXAStringID("NAME", kOXAIgnoreCase), 1, value));

    EXPECT_FALSE(list.Get(OXAStringID("NAME", 0), value));
    EXPECT_TRUE(list.Get(OXAStringID("Name", 0), value));
    EXPECT_STREQ("sensitive", value.GetCStringAccess());
}
