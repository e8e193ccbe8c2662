/*
 * Pins down the behaviour of the growable array and of the sorted array. Int arrays are paired
 * with RecordDisposal, which logs into ourDisposed whatever the array hands to its disposal
 * callback, so tests can tell disposed elements from silently dropped ones. Tracked counts live
 * objects and can fail on demand, which exposes leaks and half-finished growth. The ordered array
 * tests at the end cover sort direction, duplicates, the place of equal elements and the fatal
 * out-of-range index.
 */
#include "TOXAArray.h"

#include "OXAString.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// The callback receives only the element, so the log has to live outside it. Entries stand in the
// order of disposal.
std::vector<int> ourDisposed;

void RecordDisposal(int& element_io)
{
    ourDisposed.push_back(element_io);
}

std::vector<int> Contents(const TOXAArray<int>& array_i)
{
    std::vector<int> contents;
    // The bound has to be the element count: reading one index further would itself add an
    // element, even through a const reference.
    for (OXAUInt32 i = 0; i < array_i.GetElementCount(); ++i)
        contents.push_back(array_i[i]);
    return contents;
}

TOXAArray<int> MakeArray(std::initializer_list<int> values_i, TOXAArray<int>::ElementDisposalProc proc_i = nullptr)
{
    TOXAArray<int> array(proc_i);
    for (int value : values_i)
        array.Append(value);
    return array;
}

// Counts live objects; construction can be made to fail.
struct Tracked
{
    // Every successful construction adds one and every destruction takes one away, so an unchanged
    // value after a block means nothing leaked and nothing was destroyed twice.
    static int ourLive;
    // Affects only the default constructor; building from a value or copying still succeeds while
    // it is set.
    static bool ourFailConstruction;

    Tracked()
    {
        // The throw comes before the count goes up, because no destructor runs for an object whose
        // constructor threw.
        if (ourFailConstruction)
            throw std::bad_alloc();
        ++ourLive;
    }
    Tracked(int value_i) : myValue(value_i) { ++ourLive; }
    Tracked(const Tracked& other_i) : myValue(other_i.myValue) { ++ourLive; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --ourLive; }

    // Marks an element made by default, as the tests store only positive values.
    int myValue = -1;
};
int Tracked::ourLive = 0;
bool Tracked::ourFailConstruction = false;

class TOXAArrayTest : public testing::Test
{
protected:
    // The log outlives each test, so it is cleared before the next one starts.
    void SetUp() override { ourDisposed.clear(); }
};

} // namespace

TEST_F(TOXAArrayTest, NewArrayIsEmptyAndEmptyDisposesNothing)
{
    TOXAArray<int> array(RecordDisposal);
    EXPECT_EQ(0u, array.GetElementCount());
    array.Empty();
    EXPECT_TRUE(ourDisposed.empty());
}

TEST_F(TOXAArrayTest, InsertPositions)
{
    // The new element goes in front of the one at the index. An index at or beyond the count
    // appends: with three elements, 3, 4 and kOXAToEnd all give the same result.
    struct {
        OXAUInt32 index;
        std::vector<int> expected;
    } cases[] = {
        {0, {9, 1, 2, 3}},
        {1, {1, 9, 2, 3}},
        {2, {1, 2, 9, 3}},
        {3, {1, 2, 3, 9}},
        {4, {1, 2, 3, 9}},
        {kOXAToEnd, {1, 2, 3, 9}},
    };
    for (auto& c : cases) {
        TOXAArray<int> array = MakeArray({1, 2, 3});
        array.Insert(9, c.index);
        EXPECT_EQ(c.expected, Contents(array)) << "index " << c.index;
    }
}

TEST_F(TOXAArrayTest, InsertingOneOfItsOwnElements)
{
    TOXAArray<std::string> array;
    array.Append("first");
    array.Append("second");
    // The argument refers to an element inside the array, whose storage may move or shift while
    // room is made. The value must survive that.
    array.Append(array[0]);
    // The array holds first, second, first at this point, so the insertion must give first, first,
    // second, first.
    array.Insert(array[2], 0);
    ASSERT_EQ(4u, array.GetElementCount());
    EXPECT_EQ("first", array[0]);
    EXPECT_EQ("first", array[3]);
}

TEST_F(TOXAArrayTest, ShrinkDropsWithoutDisposal)
{
    TOXAArray<int> array = MakeArray({1, 2, 3, 4}, RecordDisposal);
    // Elements 3 and 4 leave without a callback, so a caller whose elements own something must
    // release them before shrinking. The later Empty disposes only of what is then stored: 1, 2
    // and 5.
    array.ResizeToHold(2);
    EXPECT_EQ((std::vector<int>{1, 2}), Contents(array));
    EXPECT_TRUE(ourDisposed.empty());

    array.Append(5);
    EXPECT_EQ((std::vector<int>{1, 2, 5}), Contents(array));
    array.Empty();
    EXPECT_EQ((std::vector<int>{1, 2, 5}), ourDisposed);
    EXPECT_EQ(0u, array.GetElementCount());
}

TEST_F(TOXAArrayTest, GrowthKeepsElementsAndAddsDefaults)
{
    TOXAArray<int> array = MakeArray({7});
    array.ResizeToHold(3);
    EXPECT_EQ((std::vector<int>{7, 0, 0}), Contents(array));
}

TEST_F(TOXAArrayTest, AssignmentDisposesOldElementsAndKeepsOwnCallback)
{
    TOXAArray<int> target = MakeArray({1, 2}, RecordDisposal);
    TOXAArray<int> source = MakeArray({3, 4, 5});

    // The target's old elements go to its callback before being replaced. The source has no
    // callback, and that absence is not carried over.
    target = source;
    EXPECT_EQ((std::vector<int>{1, 2}), ourDisposed);
    EXPECT_EQ((std::vector<int>{3, 4, 5}), Contents(target));
    EXPECT_EQ((std::vector<int>{3, 4, 5}), Contents(source));

    ourDisposed.clear();
    target.Empty(); // still the target's own callback
    EXPECT_EQ((std::vector<int>{3, 4, 5}), ourDisposed);
}

TEST_F(TOXAArrayTest, SelfAssignmentChangesNothing)
{
    TOXAArray<int> array = MakeArray({1, 2}, RecordDisposal);
    TOXAArray<int>& same = array;
    // Treated like any other assignment, this would dispose of the elements that are about to be
    // copied.
    array = same;
    EXPECT_TRUE(ourDisposed.empty());
    EXPECT_EQ((std::vector<int>{1, 2}), Contents(array));
}

TEST_F(TOXAArrayTest, CopySharesTheCallback)
{
    TOXAArray<int> original = MakeArray({1, 2}, RecordDisposal);
    {
        TOXAArray<int> copy(original);
        copy[0] = 10;
        EXPECT_EQ(1, original[0]);
    }
    // Only the copy has been destroyed here; the original is still alive, so its 1 and 2 are not
    // in the log.
    EXPECT_EQ((std::vector<int>{10, 2}), ourDisposed);
}

TEST_F(TOXAArrayTest, DestructionDisposesEveryElement)
{
    {
        TOXAArray<int> array = MakeArray({4, 5, 6}, RecordDisposal);
    }
    EXPECT_EQ((std::vector<int>{4, 5, 6}), ourDisposed);
}

TEST_F(TOXAArrayTest, OwningPointersAreDeletedOnce)
{
    // The element arrives by reference, so the callback can clear the stored pointer after
    // deleting the object.
    auto deleteTracked = [](Tracked*& element_io) {
        delete element_io;
        element_io = nullptr;
    };
    int before = Tracked::ourLive;
    {
        TOXAArray<Tracked*> array(deleteTracked);
        array.Append(new Tracked(1));
        array.Append(new Tracked(2));
        EXPECT_EQ(before + 2, Tracked::ourLive);
    }
    EXPECT_EQ(before, Tracked::ourLive);
}

TEST_F(TOXAArrayTest, ReadingPastTheEndGrowsTheArray)
{
    TOXAArray<int> array = MakeArray({1, 2});
    // An index equal to the count adds one default element, which is 0 for int, instead of
    // failing.
    EXPECT_EQ(0, array[2]);
    EXPECT_EQ(3u, array.GetElementCount());

    // The count is 3, so positions 3 and 4 are filled with 0 and position 5 is created before 8 is
    // written to it.
    array[5] = 8;
    EXPECT_EQ((std::vector<int>{1, 2, 0, 0, 0, 8}), Contents(array));

    const TOXAArray<int>& constant = array;
    // Const access grows the array too: reading index 6 raises the count from 6 to 7.
    EXPECT_EQ(0, constant[6]);
    EXPECT_EQ(7u, array.GetElementCount());

    TOXAArray<Tracked> objects;
    objects.Append(Tracked(4));
    EXPECT_EQ(-1, objects[1].myValue); // a default element
}

TEST_F(TOXAArrayTest, FailedGrowthLeavesTheArrayAsItWas)
{
    int before = Tracked::ourLive;
    {
        // Within the block and into a new block.
        TOXAArray<Tracked> array;
        // Each round fails one append and then repeats it successfully, so growth is made to fail
        // at every count from 0 to 63, whether or not spare room is left.
        for (int count = 1; count <= 64; ++count) {
            Tracked::ourFailConstruction = true;
            // The temporary uses the value constructor, which cannot fail, so the exception must
            // come from the default construction of the new slot inside the array.
            EXPECT_THROW(array.Append(Tracked(count)), std::bad_alloc);
            Tracked::ourFailConstruction = false;
            ASSERT_EQ(static_cast<OXAUInt32>(count - 1), array.GetElementCount());
            array.Append(Tracked(count));
        }
        for (int index = 0; index < 64; ++index)
            EXPECT_EQ(index + 1, array[index].myValue);
    }
    EXPECT_EQ(before, Tracked::ourLive);
}

TEST(TOXAArrayDeathTest, ElementZeroOfAnEmptyArray)
{
    TOXAArray<int> array;
    // Index 0 of an empty array is the exception to growing on access: it ends the process. The
    // statement runs in a child process, so the array here stays empty for the const check below.
    EXPECT_DEATH(array[0], "^\tFILE: \"oxa-foundation/include/TOXAArray\"\nSTATE ASSERTION FAILURE: index_i > 0\n");
    const TOXAArray<int>& constant = array;
    EXPECT_DEATH(constant[0], "STATE ASSERTION FAILURE: index_i > 0\n");
}

namespace {

std::vector<std::string> Contents(const TOXAOrderedArray<OXAString>& array_i)
{
    std::vector<std::string> contents;
    for (OXAUInt32 i = 0; i < array_i.GetElementCount(); ++i)
        contents.push_back(array_i[i].GetCStringAccess());
    return contents;
}

} // namespace

TEST(TOXAOrderedArray, InsertOrders)
{
    // With the no-duplicates option, an equal element is refused with false and the array stays as
    // it was. Without it, the element is stored again. Order is ascending unless the descending
    // option is set.
    struct {
        OXAUInt32 options;
        std::vector<const char*> inserted;
        std::vector<std::string> expected;
        std::vector<bool> results;
    } cases[] = {
        {kOXAOrderedArrayNoDuplicates, {"b", "a", "b"}, {"a", "b"}, {true, true, false}},
        {0, {"b", "a", "b"}, {"a", "b", "b"}, {true, true, true}},
        {kOXAOrderedArrayDescending, {"a", "c", "b"}, {"c", "b", "a"}, {true, true, true}},
        {kOXAOrderedArrayDescending | kOXAOrderedArrayNoDuplicates, {"a", "c", "a", "b", "c"}, {"c", "b", "a"},
         {true, true, false, true, false}},
        {0, {"B", "a", "A", "b"}, {"A", "B", "a", "b"}, {true, true, true, true}}, // case-sensitive order
    };
    for (auto& c : cases) {
        TOXAOrderedArray<OXAString> array(c.options);
        std::vector<bool> results;
        for (const char* text : c.inserted)
            results.push_back(array.Insert(text));
        EXPECT_EQ(c.expected, Contents(array)) << "options " << c.options;
        EXPECT_EQ(c.results, results) << "options " << c.options;
    }
}

TEST(TOXAOrderedArray, NewestOfEqualElementsComesFirst)
{
    // Order and equality look at the key alone, so the serial shows where each of several equal
    // elements ended up.
    struct Keyed
    {
        int key = 0;
        int serial = 0;
        bool operator<(const Keyed& other_i) const { return key < other_i.key; }
        bool operator==(const Keyed& other_i) const { return key == other_i.key; }
    };
    // Each new equal element goes in front of the others in both directions, giving serials 3, 2,
    // 1.
    for (OXAUInt32 options : {0u, kOXAOrderedArrayDescending}) {
        TOXAOrderedArray<Keyed> array(options);
        array.Insert({1, 1});
        array.Insert({1, 2});
        array.Insert({1, 3});
        EXPECT_EQ(3, array[0].serial) << options;
        EXPECT_EQ(1, array[2].serial) << options;
    }
}

TEST(TOXAOrderedArrayDeathTest, AnyIndexPastTheCount)
{
    TOXAOrderedArray<int> array(0);
    array.Insert(1);
    // Unlike the plain array, an index equal to the count is fatal here. Growing would put a
    // default element at the end without regard to the order.
    EXPECT_DEATH(array[1], "^\tFILE: \"oxa-foundation/include/TOXAArray\"\n"
                           "UNEXPECTED STATE: \"ordered array out-of-bounds access!!!\"\n");
    TOXAOrderedArray<int> empty(kOXAOrderedArrayNoDuplicates);
    EXPECT_DEATH(empty[0], "ordered array out-of-bounds access");
}
