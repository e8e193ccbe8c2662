#include "OXAString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Bytes(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, sharing and assignment

TEST(OXAStringCore, ConstructionForms)
{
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
        EXPECT_EQ(0, c.value.GetCStringAccess()[c.value.GetLength()]) << c.expected;
    }
}

TEST(OXAStringCore, CopiesShareUntilOneChanges)
{
    OXAString first("abc");
    OXAString second(first);
    EXPECT_EQ(first.GetCStringAccess(), second.GetCStringAccess());
    second.Append('d');
    EXPECT_EQ("abc", Bytes(first));
    EXPECT_EQ("abcd", Bytes(second));

    OXAString third = first;
    third.SetAt(0, 'X');
    EXPECT_EQ("abc", Bytes(first));
    EXPECT_EQ("Xbc", Bytes(third));
}

TEST(OXAStringCore, AssignmentForms)
{
    OXAString s("start");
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
    s.Assign("x\0y", 3);
    EXPECT_EQ(3u, s.GetLength());
    OXAString other("other");
    s = other;
    EXPECT_EQ(other.GetCStringAccess(), s.GetCStringAccess());
    s = s;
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

TEST(OXAStringCore, CapacityStepsOf32)
{
    struct {
        OXAUInt32 length, capacity;
    } cases[] = {{0, 32}, {1, 32}, {31, 32}, {32, 64}, {63, 64}, {100, 128}};
    for (auto& c : cases)
        EXPECT_EQ(c.capacity, OXAStringRepresentation::CapacityForLength(c.length)) << c.length;

    OXAString s('a', 31);
    EXPECT_EQ(32u, s.GetCapacity());
    s.Append('b');
    EXPECT_EQ(64u, s.GetCapacity());
    // Storage does not shrink while unique.
    s.Assign("x");
    EXPECT_EQ(64u, s.GetCapacity());
}

TEST(OXAStringCore, ReserveKeepsValueAndUnshares)
{
    OXAString s("abc");
    OXAString copy(s);
    s.Reserve(200);
    EXPECT_GE(s.GetCapacity(), 201u);
    EXPECT_EQ("abc", Bytes(s));
    EXPECT_NE(copy.GetCStringAccess(), s.GetCStringAccess());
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
    s.Insert(pascal, 0);
    s.Insert(OXAString("-"), 2);
    EXPECT_EQ("PQ-abcde!", Bytes(s));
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

TEST(OXAStringCore, SelfInsertion)
{
    OXAString s("ab");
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

TEST(OXAStringCore, EmbeddedNulBytesCount)
{
    OXAString s("ab\0cd", 5);
    EXPECT_EQ(5u, s.GetLength());
    EXPECT_STREQ("ab", s.GetCStringAccess());
    EXPECT_EQ('d', s[4]);
}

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
    EXPECT_EQ(0u, s.GetCString(area, 1));
    EXPECT_STREQ("", area);
}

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

TEST(OXAStringCore, ToBuffer)
{
    OXABuffer buffer = OXAString("abc");
    EXPECT_EQ(3u, buffer.GetSize());
    EXPECT_EQ(0, std::memcmp(buffer.GetAddress(), "abc", 3));
    OXABuffer empty = OXAString();
    EXPECT_EQ(0u, empty.GetSize());
}

TEST(OXAStringCore, GetBufferAndReleaseBuffer)
{
    OXAString s("hello");
    OXAString keep(s);
    char* area = s.GetBuffer(10);
    ASSERT_NE(nullptr, area);
    EXPECT_EQ("hello", Bytes(keep));
    EXPECT_EQ(0, std::memcmp(area, "hello", 5));
    EXPECT_EQ(nullptr, s.GetBuffer(10));  // already locked
    std::memcpy(area, "ab\0zz", 5);
    s.ReleaseBuffer(-1);
    EXPECT_EQ("ab", Bytes(s));

    area = s.GetBuffer(0);
    ASSERT_NE(nullptr, area);
    std::memcpy(area, "xyz", 3);
    s.ReleaseBuffer(3);
    EXPECT_EQ("xyz", Bytes(s));
    EXPECT_EQ(0, s.GetCStringAccess()[3]);

    // Writing up to the last byte of the storage without a terminator.
    OXAString full;
    area = full.GetBuffer(0);
    OXAUInt32 capacity = full.GetCapacity();
    std::memset(area, 'f', capacity - 1);
    area[capacity - 1] = 0;
    full.ReleaseBuffer();
    EXPECT_EQ(capacity - 1, full.GetLength());
}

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
    t.MakeUnique(2);
    EXPECT_EQ("he", Bytes(t));
}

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
    OXAString after;
    EXPECT_TRUE(after.IsEmpty());
    EXPECT_EQ(0, after.GetCStringAccess()[0]);
}

// ---------------------------------------------------------------------------
// Invariant reports

TEST(OXAStringCoreDeathTest, InvariantReports)
{
    OXAString s("abc");
    EXPECT_DEATH(s[3], "^\tFILE: \"src/OXAString\"\nSTATE ASSERTION FAILURE: offset_i < GetLength\\(\\)\n");
    EXPECT_DEATH(s.GetAt(99), "STATE ASSERTION FAILURE: offset_i < GetLength\\(\\)\n");
    EXPECT_DEATH(s.SetAt(3, 'x'), "^\tFILE: \"src/OXAString\"\nSTATE ASSERTION FAILURE: offset_i < GetLength\\(\\)\n");
    EXPECT_DEATH(s.ReleaseBuffer(1),
                 "^\tFILE: \"src/OXAString\"\nSTATE ASSERTION FAILURE: myStringRepresentation->IsLocked\\(\\)\n");
    EXPECT_DEATH(
        {
            s.GetBuffer(3);
            s.ReleaseBuffer(static_cast<OXASInt32>(s.GetCapacity()));
        },
        "^\tFILE: \"src/OXAString\"\nSTATE ASSERTION FAILURE: "
        "\\(stringLength < \\(OXASInt32\\) myStringRepresentation->GetSize\\(\\)\\)\n");
    EXPECT_DEATH(
        {
            s.GetBuffer(3);
            s.ReleaseBuffer(-5);
        },
        "STATE ASSERTION FAILURE: \\(stringLength < \\(OXASInt32\\) myStringRepresentation->GetSize\\(\\)\\)\n");
}
