/*
 * Checks OXAString with Google Test through its public calls: values are compared byte by byte,
 * sharing by comparing the addresses of the text, and refused operations by exception or process
 * death. Most tests walk a table of cases and name the failing row in the message. Two rules run
 * through all of them: a value of up to 31 bytes lives inside the string object while a longer one
 * sits in a heap block that copies share, and a change to one string must not show in another. The
 * allocation tests also swap OXAObject's process-wide allocator, so they must put it back before
 * they end.
 */
#include "OXAString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Grows with each CountingAllocate call and is never reset. Tests that follow another counting
// test in the same process must therefore compare against a reading taken beforehand, not against
// zero.
std::atomic<int> ourEmptyTestAllocations{0};

// Copies by length instead of stopping at a NUL, so a comparison also sees embedded zero bytes and
// a wrong length.
std::string Bytes(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

// Installed through OXAObject, so the counter sees what OXAString asks for and not what
// std::string or std::function allocate. The block comes from malloc and has to go back through
// CountingFree.
void* CountingAllocate(OXAUInt32 byteCount_i)
{
    ++ourEmptyTestAllocations;
    return std::malloc(byteCount_i);
}

// Frees are not counted: the tests state how many blocks were requested, not how many were
// returned.
void CountingFree(void* block_i)
{
    std::free(block_i);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, sharing and assignment

TEST(OXAStringCore, ConstructionForms)
{
    // The first byte is the length, 3, so the 'z' after it lies outside the text and must not be
    // read.
    const unsigned char pascal[] = {3, 'a', 'b', 'c', 'z'};
    struct {
        OXAString value;
        std::string expected;
    } cases[] = {
        {OXAString(), ""},
        {OXAString("hello"), "hello"},
        {OXAString(static_cast<const char*>(nullptr)), ""},
        {OXAString(pascal), "abc"},
        {OXAString("a\0b", 3), std::string("a\0b", 3)},
        {OXAString('q'), "q"},
        {OXAString('x', 3), "xxx"},
        {OXAString('x', 0), ""},
        {OXAString(true), "yes"},
        {OXAString(false), "no"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.expected, Bytes(c.value));
        // Reads the terminator through the raw pointer because operator[] asserts that the offset
        // is below the length. It must be there even for the empty value.
        EXPECT_EQ(0, c.value.GetCStringAccess()[c.value.GetLength()]) << c.expected;
    }
}

TEST(OXAStringCore, CopiesShareUntilOneChanges)
{
    // Long enough to live on the heap: a short value is copied, not shared.
    const std::string abc = std::string(40, '-') + "abc";
    OXAString first(abc.c_str());
    OXAString second(first);
    // Equal addresses are the visible sign of sharing: both strings point to one block.
    EXPECT_EQ(first.GetCStringAccess(), second.GetCStringAccess());
    // Append has to give second a block of its own before it writes, otherwise first would grow as
    // well.
    second.Append('d');
    EXPECT_EQ(abc, Bytes(first));
    EXPECT_EQ(abc + "d", Bytes(second));

    OXAString third = first;
    third.SetAt(0, 'X');
    EXPECT_EQ(abc, Bytes(first));
    EXPECT_EQ("X" + abc.substr(1), Bytes(third));

    // At 3 bytes each string holds its own text, so the strings are independent from the start.
    // The visible result must be the same as with a shared block.
    OXAString shortFirst("abc");
    OXAString shortSecond(shortFirst);
    shortSecond.SetAt(0, 'X');
    EXPECT_EQ("abc", Bytes(shortFirst));
    EXPECT_EQ("Xbc", Bytes(shortSecond));
}

TEST(OXAStringCore, AssignmentForms)
{
    OXAString s("start");
    // The cast picks the C string overload; a null pointer counts as the empty text.
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s = "text";
    EXPECT_EQ("text", Bytes(s));
    s = 'c';
    EXPECT_EQ("c", Bytes(s));
    s = true;
    EXPECT_EQ("yes", Bytes(s));
    const unsigned char pascal[] = {2, 'h', 'i'};
    s.Assign(pascal);
    EXPECT_EQ("hi", Bytes(s));
    // With an explicit count the NUL is an ordinary byte, so the length is 3 and not 1.
    s.Assign("x\0y", 3);
    EXPECT_EQ(3u, s.GetLength());
    OXAString other("other");
    s = other;
    EXPECT_EQ("other", Bytes(s));
    // 40 bytes is past the 31 that fit inside the string, so this assignment can be seen to share
    // the block.
    const OXAString longOther(std::string(40, 'o').c_str());
    OXAString sharer;
    sharer = longOther;
    EXPECT_EQ(longOther.GetCStringAccess(), sharer.GetCStringAccess());
    // Assigns the string to itself through an alias. An assignment that released the old value
    // before taking the new one would lose the text here.
    const OXAString& same = s;
    s = same;
    EXPECT_EQ("other", Bytes(s));
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_FALSE(s.IsNotEmpty());
    EXPECT_EQ("other", Bytes(other));

    OXAString moved(std::move(other));
    EXPECT_EQ("other", Bytes(moved));
    EXPECT_TRUE(other.IsEmpty());  // NOLINT: a moved-from string is empty and usable
    other.Append("again");
    EXPECT_EQ("again", Bytes(other));
}

// The capacity includes the terminator: length + 1 rounded up to a multiple of 32. Length 31 needs
// 32 bytes and stays at 32, length 32 needs 33 and goes to 64, and length 100 needs 101 and goes
// to 128.
TEST(OXAStringCore, CapacityStepsOf32)
{
    struct {
        OXAUInt32 length, capacity;
    } cases[] = {{0, 32}, {1, 32}, {31, 32}, {32, 64}, {63, 64}, {100, 128}};
    for (auto& c : cases)
        EXPECT_EQ(c.capacity, OXAStringRepresentation::CapacityForLength(c.length)) << c.length;

    // 31 characters and the terminator fill the first step exactly, so one more byte forces the
    // move to 64.
    OXAString s('a', 31);
    EXPECT_EQ(32u, s.GetCapacity());
    s.Append('b');
    EXPECT_EQ(64u, s.GetCapacity());
    // Storage does not shrink while unique.
    s.Assign("x");
    EXPECT_EQ(64u, s.GetCapacity());

    // Appended to byte by byte, the storage grows geometrically: a handful
    // of moves, not one every 32 bytes.
    OXAString grown;
    // Collects the distinct capacities seen. Growing by 32 bytes at a time would pass through more
    // than 3000 of them on the way to 100000, so the limit of 20 fails for any such scheme.
    std::set<OXAUInt32> capacities;
    for (int count = 0; count < 100000; ++count) {
        grown.Append('x');
        capacities.insert(grown.GetCapacity());
    }
    EXPECT_LE(capacities.size(), 20u);
    EXPECT_EQ(100000u, grown.GetLength());
}

// Reserve takes a length without the terminator, so 200 must yield a capacity of at least 201. It
// changes neither the value nor any other string.
TEST(OXAStringCore, ReserveKeepsValueAndUnshares)
{
    OXAString s("abc");
    OXAString copy(s);
    s.Reserve(200);
    EXPECT_GE(s.GetCapacity(), 201u);
    EXPECT_EQ("abc", Bytes(s));
    EXPECT_NE(copy.GetCStringAccess(), s.GetCStringAccess());
    // 3 bytes present plus 150 appended make 153, below the 200 reserved, so a pointer taken now
    // must still be valid after the append.
    const char* address = s.GetCStringAccess();
    s.Append(std::string(150, 'z').c_str());
    EXPECT_EQ(address, s.GetCStringAccess());  // no growth after the reserve

    OXAString empty;
    empty.Reserve(10);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(0, empty.GetCStringAccess()[0]);
}

// ---------------------------------------------------------------------------
// Concatenation and insertion

TEST(OXAStringCore, InsertionForms)
{
    const unsigned char pascal[] = {2, 'P', 'Q'};
    OXAString s("ace");
    s.Insert('b', 1);
    s.Insert("d", 3);
    EXPECT_EQ("abcde", Bytes(s));
    s.Insert("!", 99);  // past the length: appends
    // From "abcde!" this gives "PQabcde!", and the dash at offset 2 then gives "PQ-abcde!".
    // Offsets refer to the text as the previous call left it.
    s.Insert(pascal, 0);
    s.Insert(OXAString("-"), 2);
    EXPECT_EQ("PQ-abcde!", Bytes(s));
    // Each call returns the string itself, so the chain works on one object from left to right:
    // "<" goes in front first and "(" then lands before it.
    s.Prepend("<").Append(">").Prepend('(').Append(')');
    EXPECT_EQ("(<PQ-abcde!>)", Bytes(s));
    s.Empty();
    s += "a";
    s += 'b';
    s += OXAString("c");
    s << OXAString("d") << OXAString("e");
    s.Append("f\0g", 3);
    EXPECT_EQ(std::string("abcdef\0g", 8), Bytes(s));
}

// The source of an insertion may be the target itself or a copy of it. The bytes to insert must be
// those from before the change, even though the change shifts or moves them.
TEST(OXAStringCore, SelfInsertion)
{
    OXAString s("ab");
    // Splits "ab" after the first byte and puts the old value between the halves: "a" + "ab" +
    // "b".
    s.Insert(s, 1);
    EXPECT_EQ("aabb", Bytes(s));
    OXAString t("xy");
    OXAString shared(t);
    t.Prepend(shared);
    EXPECT_EQ("xyxy", Bytes(t));
    EXPECT_EQ("xy", Bytes(shared));
    t += t;
    EXPECT_EQ("xyxyxyxy", Bytes(t));
    // Growth across the 32-byte step while the source is the string itself.
    OXAString big('k', 30);
    big.Append(big);
    EXPECT_EQ(std::string(60, 'k'), Bytes(big));
}

// The sum is a new string; the last two checks would catch an operator that appended to its left
// operand's own storage.
TEST(OXAStringCore, PlusOperatorsLeaveOperandsUnchanged)
{
    OXAString left("ab");
    OXAString right("cd");
    EXPECT_EQ("abcd", Bytes(left + right));
    EXPECT_EQ("abxy", Bytes(left + "xy"));
    EXPECT_EQ("xyab", Bytes("xy" + left));
    EXPECT_EQ("ab", Bytes(left));
    EXPECT_EQ("cd", Bytes(right));
}

// ---------------------------------------------------------------------------
// Elements and raw access

TEST(OXAStringCore, Elements)
{
    OXAString s("abc");
    EXPECT_EQ('b', s[1]);
    EXPECT_EQ('c', s.GetAt(2));
    OXAString high("\xE9");
    EXPECT_EQ(static_cast<char>(0xE9), high[0]);
    EXPECT_LT(high[0], 0);  // bytes come out as signed characters
}

// The length comes from the count given and not from a scan, so all five bytes belong to the value
// while C functions that stop at a NUL see two.
TEST(OXAStringCore, EmbeddedNulBytesCount)
{
    OXAString s("ab\0cd", 5);
    EXPECT_EQ(5u, s.GetLength());
    EXPECT_STREQ("ab", s.GetCStringAccess());
    EXPECT_EQ('d', s[4]);
}

// The second argument is the size of the area with its terminator. Size 4 therefore yields "hel"
// and a NUL, returns 3, and leaves the fifth byte as it was.
TEST(OXAStringCore, GetCString)
{
    OXAString s("hello");
    char area[8];
    std::memset(area, '#', sizeof area);
    EXPECT_EQ(3u, s.GetCString(area, 4));
    EXPECT_STREQ("hel", area);
    EXPECT_EQ('#', area[4]);
    EXPECT_EQ(5u, s.GetCString(area, 6));
    EXPECT_STREQ("hello", area);
    EXPECT_EQ(0u, s.GetCString(nullptr, 6));
    // A single byte has room for the terminator alone, so the area becomes the empty text. With a
    // null area nothing can be written and the result is 0 too.
    EXPECT_EQ(0u, s.GetCString(area, 1));
    EXPECT_STREQ("", area);
}

// Here the second argument counts text bytes and leaves out the length byte. A limit of 2 writes
// three bytes (2, 'h', 'e') and no terminator, which is why the '#' after them survives. The area
// must hold one byte more than the text copied.
TEST(OXAStringCore, GetPascalString)
{
    OXAString s("hello");
    unsigned char area[8];
    std::memset(area, '#', sizeof area);
    EXPECT_EQ(2u, s.GetPascalString(area, 2));
    EXPECT_EQ(2, area[0]);
    EXPECT_EQ(0, std::memcmp(area + 1, "he#", 3));
    EXPECT_EQ(5u, s.GetPascalString(area, 255));
    EXPECT_EQ(5, area[0]);
}

// The size of the buffer is the length of the text; the terminator is not part of it.
TEST(OXAStringCore, ToBuffer)
{
    OXABuffer buffer = OXAString("abc");
    EXPECT_EQ(3u, buffer.GetSize());
    EXPECT_EQ(0, std::memcmp(buffer.GetAddress(), "abc", 3));
    OXABuffer empty = OXAString();
    EXPECT_EQ(0u, empty.GetSize());
}

// GetBuffer hands out writable storage and locks the string until ReleaseBuffer sets the new
// length. A copy made earlier must not see what is written through the pointer.
TEST(OXAStringCore, GetBufferAndReleaseBuffer)
{
    OXAString s("hello");
    OXAString keep(s);
    char* area = s.GetBuffer(10);
    ASSERT_NE(nullptr, area);
    EXPECT_EQ("hello", Bytes(keep));
    EXPECT_EQ(0, std::memcmp(area, "hello", 5));
    EXPECT_EQ(nullptr, s.GetBuffer(10));  // already locked
    // Of these five bytes two count: a length of -1 makes ReleaseBuffer measure up to the first
    // NUL, which drops the "zz" behind it.
    std::memcpy(area, "ab\0zz", 5);
    s.ReleaseBuffer(-1);
    EXPECT_EQ("ab", Bytes(s));

    // Succeeds again because the release above lifted the lock.
    area = s.GetBuffer(0);
    ASSERT_NE(nullptr, area);
    std::memcpy(area, "xyz", 3);
    // No terminator was written into the area, so with an explicit length ReleaseBuffer has to put
    // one at offset 3 itself.
    s.ReleaseBuffer(3);
    EXPECT_EQ("xyz", Bytes(s));
    EXPECT_EQ(0, s.GetCStringAccess()[3]);

    // Writing up to the last byte of the storage without a terminator.
    OXAString full;
    area = full.GetBuffer(0);
    OXAUInt32 capacity = full.GetCapacity();
    std::memset(area, 'f', capacity - 1);
    // This zero is where the release without a length stops measuring. With a capacity of 32 the
    // text is 31 bytes long, the most that this storage can hold.
    area[capacity - 1] = 0;
    full.ReleaseBuffer();
    EXPECT_EQ(capacity - 1, full.GetLength());
}

// Callers may keep the text pointer of an unshared string across changes that fit the reserved
// capacity. Each change runs twice, on a string with room to spare and on one that has a copy.
TEST(OXAStringCore, ChangesWithinTheCapacityOfAUniqueValueStayInPlace)
{
    struct {
        const char* what;
        std::function<void(OXAString&)> change;
        // Null skips the comparison with a literal; that row is still checked below, where both
        // runs must give the same bytes.
        const char* value;
    } cases[] = {
        {"assign shorter", [](OXAString& s) { s.Assign("xyz"); }, "xyz"},
        {"assign longer", [](OXAString& s) { s.Assign(std::string(50, 'y').c_str()); }, nullptr},
        {"append", [](OXAString& s) { s.Append("++"); }, "abcdefghij++"},
        {"insert inside", [](OXAString& s) { s.Insert("--", 3); }, "abc--defghij"},
        {"replace", [](OXAString& s) { s.ReplaceSubstring(0, 2, "Z"); }, "Zcdefghij"},
        {"assign own tail", [](OXAString& s) { s.Assign(s.GetCStringAccess() + 4, s.GetLength() - 4); }, "efghij"},
    };
    for (auto& c : cases) {
        OXAString s("abcdefghij");
        // Room for 60 bytes covers the longest result in the table, 50, so no change has a reason
        // to move the text.
        s.Reserve(60);
        const char* address = s.GetCStringAccess();
        c.change(s);
        EXPECT_EQ(address, s.GetCStringAccess()) << c.what;
        // The "assign own tail" row reads from the storage it writes to, and the ranges overlap:
        // six bytes move from offset 4 to offset 0. A copy that mishandles overlap would garble
        // "efghij".
        if (c.value) {
            EXPECT_EQ(c.value, Bytes(s)) << c.what;
        }
        EXPECT_EQ(0, s.GetCStringAccess()[s.GetLength()]) << c.what;

        // Shared, the same change leaves the other copy as it was.
        OXAString shared("abcdefghij");
        OXAString copy(shared);
        c.change(shared);
        EXPECT_EQ("abcdefghij", Bytes(copy)) << c.what;
        EXPECT_EQ(Bytes(s), Bytes(shared)) << c.what;
        EXPECT_NE(copy.GetCStringAccess(), shared.GetCStringAccess()) << c.what;
    }
}

// When a string serves as its own source and needs a larger block, the old block must stay
// readable until the bytes have been copied out of it.
TEST(OXAStringCore, OwnValueAsSourceWhileGrowing)
{
    struct {
        const char* what;
        std::function<void(OXAString&)> change;
        // Replacing one byte of 40 by the whole value gives 39 + 40 = 79 bytes; appending or
        // inserting the value gives 80. All of these exceed the 63 that capacity 64 can hold,
        // while the last row shrinks the value.
        std::string value;
    } cases[] = {
        {"append itself", [](OXAString& s) { s.Append(s); }, std::string(40, 'q') + std::string(40, 'q')},
        {"insert itself", [](OXAString& s) { s.Insert(s, 1); }, "q" + std::string(40, 'q') + std::string(39, 'q')},
        {"replace by itself", [](OXAString& s) { s.ReplaceSubstring(0, 1, s); }, std::string(79, 'q')},
        {"assign own head", [](OXAString& s) { s.Assign(s.GetCStringAccess(), 5); }, std::string(5, 'q')},
    };
    for (auto& c : cases) {
        OXAString s('q', 40);  // capacity 64: each growing change moves it
        c.change(s);
        EXPECT_EQ(c.value, Bytes(s)) << c.what;
        OXAString shared('q', 40);
        // At 40 bytes the block is shared, so the change also has to leave it behind for copy
        // while reading its source from it.
        OXAString copy(shared);
        c.change(shared);
        EXPECT_EQ(c.value, Bytes(shared)) << c.what;
        EXPECT_EQ(std::string(40, 'q'), Bytes(copy)) << c.what;
    }
}

// A request too large to satisfy must throw before anything is altered: the value, the sharing and
// the ability to change the string later all survive.
TEST(OXAStringCore, LengthsWithoutStorageThrowAndKeepTheValue)
{
    const char* text = "x";  // never read: the storage is refused first
    struct {
        const char* what;
        std::function<void(OXAString&)> change;
    } cases[] = {
        {"append", [text](OXAString& s) { s.Append(text, kOXAToEnd - 10); }},
        {"insert", [text](OXAString& s) { s.Insert(text, kOXAToEnd - 10, 1); }},
        {"assign", [text](OXAString& s) { s.Assign(text, kOXAToEnd - 10); }},
        {"reserve", [](OXAString& s) { s.Reserve(kOXAToEnd - 10); }},
        {"reserve length", [](OXAString& s) { s.ReserveLength(kOXAToEnd - 20); }},
        {"replace", [text](OXAString& s) { s.ReplaceSubstring(0, 1, text, kOXAToEnd - 10); }},
    };
    for (auto& c : cases) {
        OXAString s("value");
        // A 5-byte value is kept inside the string, so this covers failure when leaving that
        // internal storage. The longer value below covers failure on a shared heap block.
        EXPECT_THROW(c.change(s), OXAObject::MemoryAllocationFailure) << c.what;
        EXPECT_EQ("value", Bytes(s)) << c.what;
        // Long enough to be shared rather than copied.
        const std::string value = "value" + std::string(40, '.');
        OXAString shared(value.c_str());
        OXAString copy(shared);
        EXPECT_THROW(c.change(shared), OXAObject::MemoryAllocationFailure) << c.what;
        EXPECT_EQ(value, Bytes(shared)) << c.what;
        // The block is still shared after the exception, which shows that the string did not give
        // up its old storage before the new one was obtained.
        EXPECT_EQ(copy.GetCStringAccess(), shared.GetCStringAccess()) << c.what;
        // An ordinary change must still work after the failure and must not be affected by the
        // refused length.
        shared.Append('!');
        EXPECT_EQ(value + "!", Bytes(shared)) << c.what;
    }
}

// ReserveLength sets the length itself, unlike Reserve: 3 cuts "hello" to "hel", and 40 extends
// the string while keeping those three bytes. The test makes no claim about the contents of the
// added bytes 3 to 39.
TEST(OXAStringCore, ReserveLengthAndMakeUnique)
{
    OXAString s("hello");
    OXAString keep(s);
    char* area = s.ReserveLength(3);
    EXPECT_EQ(0, std::memcmp(area, "hel", 3));
    EXPECT_EQ("hel", Bytes(s));
    EXPECT_EQ("hello", Bytes(keep));
    s.ReserveLength(40);
    EXPECT_EQ(40u, s.GetLength());
    EXPECT_EQ(0, std::memcmp(s.GetCStringAccess(), "hel", 3));
    EXPECT_EQ(0, s.GetCStringAccess()[40]);

    OXAString t(keep);
    t.MakeUnique();
    EXPECT_NE(keep.GetCStringAccess(), t.GetCStringAccess());
    EXPECT_EQ("hello", Bytes(t));
    // With an argument MakeUnique also cuts the value to that length.
    t.MakeUnique(2);
    EXPECT_EQ("he", Bytes(t));
}

// Empty strings point to the same static bytes, so threads that create, copy and fill their own
// strings still touch common storage. None of them may write to it in a way that others can see.
TEST(OXAStringCore, EmptyValueIsSafeAcrossThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 20000; ++i) {
                OXAString empty;
                OXAString copy(empty);
                copy = empty;
                copy.Append('x');
                copy.Empty();
            }
        });
    for (auto& thread : threads)
        thread.join();
    // A stray write into the common empty value would show up here as a length or a first byte
    // other than zero.
    OXAString after;
    EXPECT_TRUE(after.IsEmpty());
    EXPECT_EQ(0, after.GetCStringAccess()[0]);
}

TEST(OXAStringCore, EmptyValueTakesNothingFromTheAllocator)
{
    // Its bytes are in static storage, so a module's copy of the foundation
    // leaves nothing behind when it is unloaded. (Each test runs in a process
    // of its own under ctest: this is the first use of the empty value.)
    OXAObject::SetMemoryAllocatorDeallocatorProcs(CountingAllocate, CountingFree);
    {
        // The inner block makes the strings go away while the counting functions are still
        // installed, so a block is never released by a different pair than the one that supplied
        // it.
        OXAString empty;
        OXAString moved(std::move(empty));
        moved.Empty();
        EXPECT_EQ(32u, moved.GetCapacity());
        EXPECT_EQ(0, moved.GetCStringAccess()[0]);
        // Two empty strings with the same address show that both use the one static value and not
        // storage of their own.
        EXPECT_EQ(empty.GetCStringAccess(), moved.GetCStringAccess());  // NOLINT: moved-from is empty
    }
    OXAObject::SetMemoryAllocatorDeallocatorProcs(nullptr, nullptr);
    // Compares with zero and not with an earlier reading, so no test that allocates through
    // CountingAllocate may run before this one in the same process.
    EXPECT_EQ(0, ourEmptyTestAllocations.load());
}

// Text of up to 31 bytes with its terminator fits in the 32 bytes inside the object. Building,
// joining, cutting and copying such values must therefore request no memory.
TEST(OXAStringCore, ShortValuesTakeNothingFromTheAllocator)
{
    const std::string longest(31, 's');
    struct {
        const char* what;
        std::function<OXAString()> make;
        std::string value;
        // The number of blocks the whole expression may request. The rows with 1 end at 32 and 34
        // bytes, and handing the result out of the lambda must not cost a second block.
        int allocations;
    } cases[] = {
        {"text", [] { return OXAString("short"); }, "short", 0},
        {"31 bytes", [&longest] { return OXAString(longest.c_str()); }, longest, 0},
        {"32 bytes", [&longest] { return OXAString((longest + "t").c_str()); }, longest + "t", 1},
        {"appended", [] { OXAString s("ab"); s.Append("cd"); s.Prepend('>'); return s; }, ">abcd", 0},
        {"sum", [] { return OXAString("ab") + "cd"; }, "abcd", 0},
        {"substring", [] { return OXAString("abcdef").GetSubstring(1, 3); }, "bcd", 0},
        {"copied", [] { const OXAString s("abc"); OXAString copy(s); return copy; }, "abc", 0},
        {"grown past", [&longest] { OXAString s("abc"); s.Append(longest.c_str()); return s; }, "abc" + longest, 1},
    };
    for (auto& c : cases) {
        OXAObject::SetMemoryAllocatorDeallocatorProcs(CountingAllocate, CountingFree);
        // The counter keeps its total from row to row, so each row is judged by the difference.
        const int before = ourEmptyTestAllocations.load();
        {
            const OXAString s = c.make();
            EXPECT_EQ(c.value, Bytes(s)) << c.what;
            EXPECT_EQ(0, s.GetCStringAccess()[s.GetLength()]) << c.what;
            EXPECT_EQ(c.value.size() < 32 ? 32u : 64u, s.GetCapacity()) << c.what;
        }
        // Evaluated after the inner block, so requests made while the string was checked or
        // destroyed count as well.
        EXPECT_EQ(c.allocations, ourEmptyTestAllocations.load() - before) << c.what;
        OXAObject::SetMemoryAllocatorDeallocatorProcs(nullptr, nullptr);
    }
}

TEST(OXAStringCore, ShortAssignmentsStayInTheString)
{
    // Every short length, from a source that is not the string's own.
    const std::string source = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (OXAUInt32 length = 1; length < 32; ++length) {
        const std::string expected = source.substr(3, length);
        for (const char* start : {"", "short", "a value that lives on the heap"}) {
            OXAString s(start);
            // The source has 36 characters, so from offset 3 even a length of 31 stays inside it.
            // The byte after the copied range is not zero, which means Assign must write the
            // terminator itself and not rely on copying one.
            s.Assign(source.data() + 3, length);
            EXPECT_EQ(expected, Bytes(s)) << length << " into \"" << start << "\"";
            EXPECT_EQ(0, s.GetCStringAccess()[length]) << length;
        }
    }

    // The first three rows take their source from the string's own internal bytes, at the end, the
    // start and the middle. The last assigns between GetBuffer and ReleaseBuffer. None may reach
    // for the heap, since every result is short.
    struct {
        const char* what;
        std::function<void(OXAString&)> change;
        std::string value;
    } cases[] = {
        {"own tail", [](OXAString& s) { s.Assign(s.GetCStringAccess() + 4, s.GetLength() - 4); }, "efghijklmnopq"},
        {"own head", [](OXAString& s) { s.Assign(s.GetCStringAccess(), 9); }, "abcdefghi"},
        {"own middle", [](OXAString& s) { s.Assign(s.GetCStringAccess() + 1, 2); }, "bc"},
        {"while locked", [](OXAString& s) { s.GetBuffer(0); s.Assign("xy", 2); s.ReleaseBuffer(2); }, "xy"},
    };
    for (auto& c : cases) {
        OXAObject::SetMemoryAllocatorDeallocatorProcs(CountingAllocate, CountingFree);
        const int before = ourEmptyTestAllocations.load();
        {
            OXAString s("abcdefghijklmnopq");
            c.change(s);
            EXPECT_EQ(c.value, Bytes(s)) << c.what;
            EXPECT_EQ(0, s.GetCStringAccess()[s.GetLength()]) << c.what;
            EXPECT_EQ(32u, s.GetCapacity()) << c.what;
        }
        EXPECT_EQ(0, ourEmptyTestAllocations.load() - before) << c.what;
        OXAObject::SetMemoryAllocatorDeallocatorProcs(nullptr, nullptr);
    }

    // A copy sharing a heap value keeps it.
    OXAString shared(std::string(40, 'h').c_str());
    // Both strings share the 40-byte block here. Assigning a short value has to drop one share of
    // it and must not overwrite or free the block that copy still uses.
    OXAString copy(shared);
    shared.Assign("new", 3);
    EXPECT_EQ("new", Bytes(shared));
    EXPECT_EQ(std::string(40, 'h'), Bytes(copy));
}

// Moving and copying take different paths for text inside the object and text on the heap. The
// nine pairings, empty text included, must not let that difference show.
TEST(OXAStringCore, ShortAndLongValuesMoveAndCopyAlike)
{
    // Every pairing of a value kept in the string and one on the heap.
    const std::string longValue(40, 'L');
    const std::string values[] = {"short", longValue, ""};
    for (const std::string& first : values) {
        for (const std::string& second : values) {
            OXAString a(first.c_str());
            OXAString b(second.c_str());
            // Move assignment exchanges the two values, so b ends with the old text of a. Move
            // construction below leaves its source empty instead.
            a = std::move(b);
            EXPECT_EQ(second, Bytes(a)) << first << "/" << second;
            EXPECT_EQ(first, Bytes(b)) << first << "/" << second;  // NOLINT: the move swaps
            OXAString moved(std::move(a));
            EXPECT_EQ(second, Bytes(moved));
            EXPECT_TRUE(a.IsEmpty());  // NOLINT: moved-from is empty
            OXAString copy(moved);
            copy.Append('!');
            // Reuses b after it was moved from. The guard is needed because SetAt asserts that the
            // offset is below the length, and offset 0 does not exist in an empty string.
            b = moved;
            if (b.IsNotEmpty())
                b.SetAt(0, '?');
            EXPECT_EQ(second, Bytes(moved)) << first << "/" << second;
            EXPECT_EQ(second + "!", Bytes(copy));
            // Gives the moved-from a a new value, then empties the string it came from; a must
            // keep the text.
            a = copy;
            copy.Empty();
            EXPECT_EQ(second + "!", Bytes(a));
        }
    }
}

// ---------------------------------------------------------------------------
// Invariant reports

TEST(OXAStringCoreDeathTest, InvariantReports)
{
    // EXPECT_DEATH runs its statement in a child process, so a lock taken there does not reach
    // this string and each check starts from the same unlocked "abc". The expected text pins the
    // wording of the report, file name included.
    OXAString s("abc");
    EXPECT_DEATH(s[3], "^\tFILE: \"src/OXAString\"\nSTATE ASSERTION FAILURE: offset_i < GetLength\\(\\)\n");
    EXPECT_DEATH(s.GetAt(99), "STATE ASSERTION FAILURE: offset_i < GetLength\\(\\)\n");
    EXPECT_DEATH(s.SetAt(3, 'x'), "^\tFILE: \"src/OXAString\"\nSTATE ASSERTION FAILURE: offset_i < GetLength\\(\\)\n");
    // Nothing has called GetBuffer on this string, so there is no lock to release.
    EXPECT_DEATH(s.ReleaseBuffer(1),
                 "^\tFILE: \"src/OXAString\"\nSTATE ASSERTION FAILURE: myStringRepresentation->IsLocked\\(\\)\n");
    // A length equal to the capacity leaves no byte for the terminator; the largest one accepted
    // is the capacity less one.
    EXPECT_DEATH(
        {
            s.GetBuffer(3);
            s.ReleaseBuffer(static_cast<OXASInt32>(s.GetCapacity()));
        },
        "^\tFILE: \"src/OXAString\"\nSTATE ASSERTION FAILURE: "
        "\\(stringLength < \\(OXASInt32\\) myStringRepresentation->GetSize\\(\\)\\)\n");
    // Unlike -1, which asks for measuring, -5 is refused, with the same report as a length that is
    // too large.
    EXPECT_DEATH(
        {
            s.GetBuffer(3);
            s.ReleaseBuffer(-5);
        },
        "STATE ASSERTION FAILURE: \\(stringLength < \\(OXASInt32\\) myStringRepresentation->GetSize\\(\\)\\)\n");
}

// ---------------------------------------------------------------------------
// Searching

namespace {

// Lies far above any offset in these texts, so it can stand for "no match" in the expected
// columns.
const OXAUInt32 kNotFound = 0xDEADBEEF;

// Turns the two results of Find, the flag and the offset, into one value. This relies on Find
// leaving its output argument alone when it finds nothing.
OXAUInt32 FindOffset(const OXAString& text_i, const OXAString& pattern_i, OXAUInt32 start_i, OXAUInt32 length_i,
                     OXAUInt32 options_i)
{
    OXAUInt32 found = kNotFound;
    bool isFound = text_i.Find(pattern_i, start_i, length_i, options_i, found);
    // Fails if Find reports a match without storing an offset, or stores one although it reports
    // none.
    EXPECT_EQ(isFound, found != kNotFound);
    return found;
}

}  // namespace

TEST(OXAStringOperations, FindWindows)
{
    // Forward, the window begins at start and runs length bytes or to the end of the text.
    // Backward, start is the last byte of the window, which extends down from there, and a start
    // past the end means the last byte. A match counts when all of it lies in the window: in
    // "xxabcabc" a length of 4 covers bytes 0 to 3, but the match at 2 needs byte 4.
    struct {
        const char *text, *pattern;
        OXAUInt32 start, length, options, found;
    } cases[] = {
        {"hello world", "lo", 0, kOXAToEnd, 0, 3},
        {"hello world", "lo", kOXAToEnd, kOXAToEnd, kOXASearchBackward, 3},
        {"hello world", "LO", 0, kOXAToEnd, kOXAIgnoreCase, 3},
        {"hello world", "LO", 0, kOXAToEnd, 0, kNotFound},
        {"hello world", "LO", kOXAToEnd, kOXAToEnd, kOXAIgnoreCase | kOXASearchBackward, 3},
        {"abcabc", "abc", 1, kOXAToEnd, 0, 3},
        {"abcabc", "abc", 4, kOXAToEnd, 0, kNotFound},  // two bytes remain
        {"abcabc", "abc", 4, kOXAToEnd, kOXASearchBackward, 0},  // the match at 3 would end at 5
        {"abcabc", "abc", 5, kOXAToEnd, kOXASearchBackward, 3},
        {"abcabc", "abc", 5, 3, kOXASearchBackward, 3},
        {"abcabc", "abc", 5, 2, kOXASearchBackward, kNotFound},  // window shorter than the pattern
        {"abcabc", "abc", 4, 4, kOXASearchBackward, kNotFound},  // window 1..4 holds no whole match
        {"xxabcabc", "abc", 0, 4, 0, kNotFound},  // the match must lie inside the window
        {"xxabcabc", "abc", 0, 5, 0, 2},
        {"abcabc", "c", 0, kOXAToEnd, kOXASearchBackward, kNotFound},  // backward from 0 sees byte 0 only
        {"abcabc", "a", 0, kOXAToEnd, kOXASearchBackward, 0},
        {"abcabc", "", 0, kOXAToEnd, 0, kNotFound},
        {"", "a", 0, kOXAToEnd, 0, kNotFound},
        {"", "a", kOXAToEnd, kOXAToEnd, kOXASearchBackward, kNotFound},
        {"ab", "abc", 0, kOXAToEnd, 0, kNotFound},
        {"abc", "b", 3, kOXAToEnd, 0, kNotFound},
        {"abc", "b", 1, 0, 0, kNotFound},
        {"aaab", "aab", 0, kOXAToEnd, 0, 1},
        {"baaa", "baa", kOXAToEnd, kOXAToEnd, kOXASearchBackward, 0},
        {"caf\x8E""CAF\x83", "CAF\x83", 0, kOXAToEnd, kOXAIgnoreCase, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.found, FindOffset(c.text, c.pattern, c.start, c.length, c.options))
            << c.text << " / " << c.pattern << " from " << c.start << " options " << c.options;
}

TEST(OXAStringOperations, FindLongPattern)
{
    // At 300 bytes the pattern is longer than a single byte can count, so a skip distance kept in
    // one would overflow.
    std::string pattern;
    // Steps of 7 through 26 letters use every letter before repeating, so the pattern repeats
    // itself every 26 bytes and gives many partial matches when it is shifted.
    for (int i = 0; i < 300; ++i)
        pattern += static_cast<char>('a' + (i * 7) % 26);
    std::string text = std::string(500, 'q') + pattern + "tail";
    OXAString haystack(text.data(), static_cast<OXAUInt32>(text.size()));
    OXAString needle(pattern.data(), static_cast<OXAUInt32>(pattern.size()));
    EXPECT_EQ(500u, FindOffset(haystack, needle, 0, kOXAToEnd, 0));
    EXPECT_EQ(500u, FindOffset(haystack, needle, kOXAToEnd, kOXAToEnd, kOXASearchBackward));
}

// Every window and direction against a plain scan, on a small alphabet where
// skip tables are most often wrong.
TEST(OXAStringOperations, FindAgreesWithPlainScan)
{
    // A fixed seed makes every run try the same texts, so a failure can be repeated.
    unsigned seed = 12345;
    // The multiplication wraps, as unsigned arithmetic may. The upper 16 bits are returned because
    // the low bits of such a generator follow short cycles.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 300; ++round) {
        std::string text, pattern;
        for (unsigned i = next() % 14; i > 0; --i)
            text += "abA"[next() % 3];
        // The pattern has 1 to 4 bytes and is never empty. The plain scan would accept an empty
        // pattern at once, whereas Find treats it as not found.
        for (unsigned i = 1 + next() % 4; i > 0; --i)
            pattern += "abA"[next() % 3];
        OXAString haystack(text.c_str());
        OXAString needle(pattern.c_str());
        const OXAUInt32 L = static_cast<OXAUInt32>(text.size()), m = static_cast<OXAUInt32>(pattern.size());
        // Starts run to one past the length and lengths include 0 and kOXAToEnd, so the limits of
        // the window are tried as often as its inside.
        for (OXAUInt32 options = 0; options < 4; ++options)
            for (OXAUInt32 start = 0; start <= L + 1; ++start)
                for (OXAUInt32 length : {0u, 1u, 2u, 3u, 5u, kOXAToEnd}) {
                    // Reads m bytes from offset w without a check of its own; both loops below
                    // make sure beforehand that the match fits in the text.
                    auto matchesAt = [&](OXAUInt32 w) {
                        for (OXAUInt32 j = 0; j < m; ++j) {
                            // The bytes must be unsigned before they serve as table indexes, since
                            // a character such as 0x8E is negative where char is signed.
                            unsigned char a = text[w + j], b = pattern[j];
                            if (options & kOXAIgnoreCase)
                                a = OXAString::ourUppercaseCharacterMap[a], b = OXAString::ourUppercaseCharacterMap[b];
                            if (a != b)
                                return false;
                        }
                        return true;
                    };
                    OXAUInt32 expected = kNotFound;
                    if (!(options & kOXASearchBackward)) {
                        if (start < L) {
                            // Clipping the length to what remains keeps start + n from overflowing
                            // when length is kOXAToEnd.
                            OXAUInt32 n = std::min<OXAUInt32>(length, L - start);
                            for (OXAUInt32 w = start; m <= n && w + m <= start + n; ++w)
                                if (matchesAt(w)) {
                                    expected = w;
                                    break;
                                }
                        }
                    } else if (L > 0) {
                        // A backward start beyond the text is brought back to the last byte. L is
                        // known to be above zero here, so L - 1 does not wrap.
                        OXAUInt32 s = std::min(start, L - 1);
                        OXAUInt32 n = std::min<OXAUInt32>(length, s + 1);
                        // The decrement sits in the condition so that offset 0 is still tried and
                        // the unsigned w does not run below it within the loop body.
                        for (OXAUInt32 w = s + 1; m <= n && w-- > 0;)
                            if (w + m - 1 <= s && w + n >= s + 1 && matchesAt(w)) {
                                expected = w;
                                break;
                            }
                    }
                    ASSERT_EQ(expected, FindOffset(haystack, needle, start, length, options))
                        << "'" << text << "' / '" << pattern << "' start " << start << " length " << length
                        << " options " << options;
                }
    }
}

TEST(OXAStringOperations, FindAndContainsForms)
{
    OXAString s("one two");
    const unsigned char pascal[] = {3, 't', 'w', 'o'};
    OXAUInt32 found = 0;
    EXPECT_TRUE(s.Find(pascal, 0, kOXAToEnd, 0, found));
    EXPECT_EQ(4u, found);
    EXPECT_TRUE(s.Find('w', 0, kOXAToEnd, 0, found));
    EXPECT_EQ(5u, found);
    // Passes a pointer into a longer literal together with a count, which is the form for text
    // that does not start at the beginning of its storage.
    EXPECT_TRUE(s.Find(&"xtwo"[1], 3, 0, kOXAToEnd, 0, found));
    EXPECT_EQ(4u, found);
    EXPECT_TRUE(s.Find(s, 0, kOXAToEnd, 0, found));
    EXPECT_EQ(0u, found);
    EXPECT_TRUE(s.Contains("TWO", kOXAIgnoreCase));
    EXPECT_FALSE(s.Contains("TWO"));
    EXPECT_TRUE(s.Contains(OXAString("e t")));
    EXPECT_TRUE(s.Contains('o'));
    EXPECT_TRUE(s.Contains(pascal));
    // An empty pattern is never contained, in line with Find, which reports no match for it.
    EXPECT_FALSE(s.Contains(""));
}

// ---------------------------------------------------------------------------
// Comparison, case and truth values

TEST(OXAStringOperations, CompareTo)
{
    // The first differing byte decides, and if there is none the shorter text is less. Without the
    // case option 'A' (65) comes before 'a' (97), so "ABC" is less than "abc".
    struct {
        const char *left, *right;
        OXAUInt32 options, result;
    } cases[] = {
        {"abc", "abd", 0, kOXALess},   {"abd", "abc", 0, kOXAGreater}, {"ab", "abc", 0, kOXALess},
        {"abc", "ab", 0, kOXAGreater}, {"abc", "abc", 0, kOXAEqual},   {"ABC", "abc", 1, kOXAEqual},
        {"ABC", "abc", 0, kOXALess},   {"", "", 0, kOXAEqual},         {"", "a", 0, kOXALess},
        {"\xE9", "A", 0, kOXALess},  // signed bytes: E9 is negative
        {"A", "\xE9", 0, kOXAGreater}, {"\x8E", "\x83", 1, kOXAEqual},  // é and É
    };
    for (auto& c : cases)
        EXPECT_EQ(c.result, OXAString(c.left).CompareTo(c.right, c.options)) << c.left << " / " << c.right;

    // The table above uses the names and would pass with any distinct values; these lines pin the
    // numbers themselves.
    EXPECT_EQ(0x45717520u, kOXAEqual);  // 'Equ ' with its trailing blank
    EXPECT_EQ(0x4C657373u, kOXALess);
    EXPECT_EQ(0x47727472u, kOXAGreater);

    OXAString a("abc");
    // Comparing with a copy and with the string itself must give the same answer as comparing
    // equal text from elsewhere.
    OXAString shared(a);
    EXPECT_EQ(kOXAEqual, a.CompareTo(shared));
    EXPECT_EQ(kOXAEqual, a.CompareTo(a));
    const unsigned char pascal[] = {2, 'a', 'b'};
    EXPECT_EQ(kOXAGreater, a.CompareTo(pascal));
    // The first byte decides, 'a' before 'b', although the left side is longer.
    EXPECT_EQ(kOXALess, a.CompareTo('b'));
    // The count limits the right side to "abc", so the 'd' does not take part.
    EXPECT_EQ(kOXAEqual, a.CompareTo("abcd", 3, 0));
    EXPECT_TRUE(a == OXAString("abc"));
    EXPECT_TRUE(a != OXAString("abC"));
    EXPECT_TRUE(a < OXAString("abd"));
    EXPECT_TRUE(a > OXAString("ab"));
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE(OXAString("x") == "x\0y");  // a text ends at its NUL
}

TEST(OXAStringOperations, MacRomanCaseTables)
{
    // Each row holds a lowercase byte and then its uppercase partner, and is checked in both
    // directions: 0x8E must go up to 0x83 and 0x83 down to 0x8E.
    const OXAUInt8 pairs[][2] = {
        {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81}, {0x8D, 0x82},
        {0x8E, 0x83}, {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA}, {0x93, 0xED}, {0x94, 0xEB},
        {0x95, 0xEC}, {0x96, 0x84}, {0x97, 0xEE}, {0x98, 0xF1}, {0x99, 0xEF}, {0x9A, 0x85}, {0x9B, 0xCD},
        {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3}, {0x9F, 0x86}, {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE},
        {0xD8, 0xD9},
    };
    // Marks the bytes that belong to a pair. Those left at zero have no case and must come out of
    // both tables unchanged, so between them the three loops cover all 256 bytes.
    int mapped[256] = {};
    for (auto& pair : pairs) {
        EXPECT_EQ(pair[1], OXAString::ourUppercaseCharacterMap[pair[0]]) << int(pair[0]);
        EXPECT_EQ(pair[0], OXAString::ourLowercaseCharacterMap[pair[1]]) << int(pair[1]);
        mapped[pair[0]] = mapped[pair[1]] = 1;
    }
    for (int b = 'a'; b <= 'z'; ++b) {
        EXPECT_EQ(b - 32, OXAString::ourUppercaseCharacterMap[b]);
        EXPECT_EQ(b, OXAString::ourLowercaseCharacterMap[b - 32]);
        mapped[b] = mapped[b - 32] = 1;
    }
    for (int b = 0; b < 256; ++b)
        if (!mapped[b]) {
            EXPECT_EQ(b, OXAString::ourUppercaseCharacterMap[b]) << b;
            EXPECT_EQ(b, OXAString::ourLowercaseCharacterMap[b]) << b;
        }
}

TEST(OXAStringOperations, ConvertCase)
{
    // The conversion returns the string it changed, so it can be applied to a temporary.
    EXPECT_EQ("\x83", Bytes(OXAString("\x8E").ConvertToUppercase()));
    EXPECT_EQ("\xD8", Bytes(OXAString("\xD9").ConvertToLowercase()));
    EXPECT_EQ("\xD0!1", Bytes(OXAString("\xD0!1").ConvertToUppercase()));
    // The arguments are a start and a count: two bytes from offset 1 are 'b' and 'c'. A start
    // equal to the length, as in the last of these cases, changes nothing.
    EXPECT_EQ("aBCd", Bytes(OXAString("abcd").ConvertToUppercase(1, 2)));
    EXPECT_EQ("aBCD", Bytes(OXAString("abcd").ConvertToUppercase(1, kOXAToEnd)));
    EXPECT_EQ("abcd", Bytes(OXAString("abcd").ConvertToUppercase(4, 2)));

    OXAString original("MiXeD");
    // Converting one of two equal strings must not change the other, as with every call that
    // writes.
    OXAString lower(original);
    lower.ConvertToLowercase();
    EXPECT_EQ("mixed", Bytes(lower));
    EXPECT_EQ("MiXeD", Bytes(original));
}

TEST(OXAStringOperations, BeginsWithAndEndsWith)
{
    OXAString name("file.HTML");
    // The empty text is neither a beginning nor an end of any value here, matching what Contains
    // reports for it.
    EXPECT_FALSE(name.BeginsWith(""));
    EXPECT_FALSE(name.EndsWith(""));
    EXPECT_TRUE(name.BeginsWith("file"));
    EXPECT_FALSE(name.BeginsWith("FILE"));
    EXPECT_TRUE(name.BeginsWith("FILE", kOXAIgnoreCase));
    EXPECT_TRUE(name.EndsWith(".html", kOXAIgnoreCase));
    EXPECT_FALSE(name.EndsWith(".html"));
    EXPECT_TRUE(name.EndsWith('L'));
    EXPECT_TRUE(name.BeginsWith(name));
    // Text longer than the string must be refused on length alone, or the comparison would run
    // outside the value.
    EXPECT_FALSE(name.BeginsWith("file.HTMLx"));
    EXPECT_FALSE(name.EndsWith("xfile.HTML"));
    const unsigned char pascal[] = {2, 'f', 'i'};
    EXPECT_TRUE(name.BeginsWith(pascal));
    // "TM" does occur near the end of "HTML", but the last two bytes are "ML".
    EXPECT_TRUE(name.EndsWith("TM", 2, 0) == false);
    EXPECT_TRUE(name.EndsWith("ML", 2, 0));
}

TEST(OXAStringOperations, TruthValues)
{
    // Six forms count as true, whatever their case: the rows try "true", "T", "Yes", "y", "ON" and
    // "1". The whole value has to match, so a blank at either end, a missing letter or an extra
    // one makes it false.
    struct {
        const char* text;
        bool value;
    } cases[] = {{"true", true},  {"T", true},     {"Yes", true},   {"y", true},   {"ON", true},
                 {"1", true},     {"yes ", false}, {" yes", false}, {"2", false},  {"", false},
                 {"no", false},   {"off", false},  {"tru", false},  {"yess", false}};
    for (auto& c : cases)
        EXPECT_EQ(c.value, static_cast<bool>(OXAString(c.text))) << "'" << c.text << "'";
}

// ---------------------------------------------------------------------------
// Trimming, replacing and cutting

TEST(OXAStringOperations, Trims)
{
    // The maximum applies to each side separately and the result is the total removed: with a
    // limit of 1, two quotes on both sides of x lose one each and the call returns 2. The forms
    // that take just a count remove any bytes and stop at the length, so 99 on "hello" removes 5.
    struct {
        const char* text;
        int form;  // 0 Trim set, 1 TrimLeft set, 2 TrimRight set, 3 Trim char, 4 TrimLeft count, 5 TrimRight count
        const char* set;
        OXAUInt32 maximum;
        const char* expected;
        OXAUInt32 removed;
    } cases[] = {
        {"  a b  ", 0, " \t\r\n", kOXAToEnd, "a b", 4},
        {"\"\"", 0, "\"", 1, "", 2},
        {"\"x\"", 0, "\"", 1, "x", 2},
        {"\"\"x\"\"", 0, "\"", 1, "\"x\"", 2},
        {" \t\r\n", 2, " \t\r\n", kOXAToEnd, "", 4},
        {"xxabc", 1, "x", kOXAToEnd, "abc", 2},
        {"xxabc", 1, "x", 1, "xabc", 1},
        {"abc", 1, "", kOXAToEnd, "abc", 0},
        {"--a--", 3, "-", kOXAToEnd, "a", 4},
        {"hello", 4, nullptr, 2, "llo", 2},
        {"hello", 5, nullptr, 2, "hel", 2},
        {"hello", 5, nullptr, 99, "", 5},
    };
    for (auto& c : cases) {
        OXAString s(c.text);
        OXAUInt32 removed = 0;
        switch (c.form) {
        case 0: removed = s.Trim(c.set, c.maximum); break;
        case 1: removed = s.TrimLeft(c.set, c.maximum); break;
        case 2: removed = s.TrimRight(c.set, c.maximum); break;
        case 3: removed = s.Trim(c.set[0], c.maximum); break;
        case 4: removed = s.TrimLeft(c.maximum); break;
        case 5: removed = s.TrimRight(c.maximum); break;
        }
        EXPECT_EQ(c.expected, Bytes(s)) << "'" << c.text << "' form " << c.form;
        EXPECT_EQ(c.removed, removed) << "'" << c.text << "' form " << c.form;
    }
    // A NUL byte in the string is not a member of the set.
    OXAString nul("\0a", 2);
    EXPECT_EQ(0u, nul.TrimLeft(" ", kOXAToEnd));
    EXPECT_EQ(1u, nul.TrimLeft('\0', kOXAToEnd));
}

TEST(OXAStringOperations, ReplaceSubstring)
{
    // The difference is the replacement's length less the number of bytes actually replaced. In
    // "hello" from 3 to the end, two bytes give way to two, so it is 0; in the last row 40 bytes
    // replace one, giving 39. A start at or past the length changes nothing, so it can't be used
    // to append.
    struct {
        const char* text;
        OXAUInt32 start, count;
        const char *replacement, *expected;
        OXASInt32 difference;
    } cases[] = {
        {"hello", 1, 3, "ipp", "hippo", 0},   {"hello", 1, 3, "", "ho", -3},
        {"hello", 5, 1, "x", "hello", 0},     {"hello", 9, 1, "x", "hello", 0},
        {"hello", 3, kOXAToEnd, "p!", "help!", 0}, {"hello", 0, 0, ">> ", ">> hello", 3},
        {"ab", 1, 1, "0123456789012345678901234567890123456789", "a0123456789012345678901234567890123456789", 39},
    };
    for (auto& c : cases) {
        OXAString s(c.text);
        OXAString keep(s);
        EXPECT_EQ(c.difference, s.ReplaceSubstring(c.start, c.count, c.replacement)) << c.text;
        EXPECT_EQ(c.expected, Bytes(s));
        EXPECT_EQ(c.text, Bytes(keep));
    }
    OXAString s("abc");
    // The old value replaces its own middle byte: "a" + "abc" + "c".
    s.ReplaceSubstring(1, 1, s);
    EXPECT_EQ("aabcc", Bytes(s));
    s.ReplaceSubstring(0, 1, 'Z');
    EXPECT_EQ("Zabcc", Bytes(s));
}

TEST(OXAStringOperations, ReplaceAll)
{
    // Without options the search goes on behind each replacement, so four blanks are two pairs and
    // become two blanks. With kOXASearchReplacement a new blank may join the next one: four become
    // three, two and then one, a count of 3. A replacement that holds the whole pattern is not
    // matched again, or "a" to "aa" would never end. In "abb" the backward search finds "ab" at 0,
    // and the "a" left there forms "ab" with the last byte, giving 2.
    struct {
        const char *text, *pattern, *replacement;
        OXAUInt32 options;
        const char* expected;
        OXAUInt32 count;
    } cases[] = {
        {"aaa", "a", "aa", 0, "aaaaaa", 3},
        {"a    b", "  ", " ", kOXASearchReplacement, "a b", 3},
        {"a    b", "  ", " ", kOXASearchReplacement | kOXASearchBackward, "a b", 3},
        {"a    b", "  ", " ", 0, "a  b", 2},
        {"abb", "ab", "a", kOXASearchBackward, "a", 2},  // matches across a replacement's end
        {"abb", "ab", "a", 0, "ab", 1},
        {"Hello hello HELLO", "hello", "bye", kOXAIgnoreCase, "bye bye bye", 3},
        {"Hello hello HELLO", "hello", "bye", 0, "Hello bye HELLO", 1},
        {"\x01" "D\x01, \x01M\x01", "\x01" "D\x01", "Monday", kOXASearchBackward, "Monday, \x01M\x01", 1},
        {"none here", "xyz", "!", 0, "none here", 0},
        {"", "a", "b", kOXASearchBackward, "", 0},
        {"abc", "", "x", 0, "abc", 0},
        {"a.b.c", ".", "", 0, "abc", 2},
        {"a.b.c", ".", "", kOXASearchBackward, "abc", 2},
        // Replacements that hold the pattern end, each occurrence replaced once.
        {"aa", "a", "aa", kOXASearchReplacement, "aaaa", 2},
        {"xax", "a", "bab", kOXASearchReplacement, "xbabx", 1},
        {"aa", "a", "a", kOXASearchBackward, "aa", 2},
        {"aba", "a", "ba", kOXASearchBackward | kOXASearchReplacement, "babba", 2},
        {"xa", "a", "ab", kOXASearchBackward | kOXASearchReplacement, "xab", 1},
        {"ab", "ab", "abab", kOXASearchBackward, "abab", 1},
        {"aXa", "x", "xx", kOXAIgnoreCase | kOXASearchBackward, "axxa", 1},
    };
    for (auto& c : cases) {
        OXAString s(c.text);
        EXPECT_EQ(c.count, s.ReplaceAll(c.pattern, OXAString(c.replacement), c.options))
            << "'" << c.text << "' options " << c.options;
        EXPECT_EQ(c.expected, Bytes(s)) << "'" << c.text << "' options " << c.options;
    }
    OXAString self("abab");
    // The pattern is the string being changed, so it must still be available after the replacement
    // has overwritten the text.
    EXPECT_EQ(1u, self.ReplaceAll(self, OXAString("x")));
    EXPECT_EQ("x", Bytes(self));
    OXAString chars("a-b-c");
    const unsigned char dash[] = {1, '-'};
    EXPECT_EQ(2u, chars.ReplaceAll(dash, OXAString("+")));
    // Each '+' is replaced by the value "a+b+c" from before the call. Reading the replacement from
    // the string while it grows would give a different text for the second match.
    EXPECT_EQ(2u, chars.ReplaceAll('+', chars));
    EXPECT_EQ("aa+b+cba+b+cc", Bytes(chars));
}

TEST(OXAStringOperations, SubstringsAndReverse)
{
    OXAString s("hello");
    EXPECT_EQ("llo", Bytes(s.GetSubstring(2, kOXAToEnd)));
    // The call operator takes a start and a count, like GetSubstring.
    EXPECT_EQ("el", Bytes(s(1, 2)));
    EXPECT_EQ("", Bytes(s.GetSubstring(5, 1)));
    EXPECT_EQ("hello", Bytes(s.GetSubstring(0, kOXAToEnd)));

    OXAString removed("old");
    // The third argument receives the bytes taken out and loses its former value.
    s.RemoveSubstring(1, 3, removed);
    EXPECT_EQ("ho", Bytes(s));
    EXPECT_EQ("ell", Bytes(removed));
    // With a start past the end nothing is removed, but the output is still set, to the empty
    // text, and does not keep "ell".
    s.RemoveSubstring(7, 1, removed);
    EXPECT_EQ("ho", Bytes(s));
    EXPECT_EQ("", Bytes(removed));
    s.RemoveSubstring(1, kOXAToEnd);
    EXPECT_EQ("h", Bytes(s));

    EXPECT_EQ("cba", Bytes(OXAString("abc").Reverse()));
    EXPECT_EQ("a", Bytes(OXAString("a").Reverse()));
    EXPECT_EQ("", Bytes(OXAString().Reverse()));
    OXAString original("ab");
    OXAString reversed(original);
    // Reverse works on the string itself and not on a returned copy, so it must first separate
    // from any string that has the same value.
    reversed.Reverse();
    EXPECT_EQ("ab", Bytes(original));
}
