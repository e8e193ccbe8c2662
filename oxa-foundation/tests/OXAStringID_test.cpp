/*
 * Checks a table-driven CRC-32 and the string identifiers built on it. A name's bytes, lowered
 * first when case is ignored, run through a register that starts at zero, and the inverted
 * register is the identifier. Three table entries differ from the standard table, and the expected
 * numbers depend on them, so a stock CRC-32 would not pass. The tests go from the table to the
 * checksum, and then to the identifier's comparing, copying and moving.
 */
#include "OXAStringID.h"

#include "OXACRC32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>

TEST(OXACRC32, TableIsTheStandardOneExceptThreeEntries)
{
    for (OXAUInt32 i = 0; i < 256; ++i) {
        // Works out the standard entry by shifting the index through eight bits with the reflected
        // polynomial, so 253 entries are checked against a rule instead of a second table.
        OXAUInt32 standard = i;
        for (int bit = 0; bit < 8; ++bit)
            standard = (standard & 1) ? (standard >> 1) ^ 0xEDB88320u : standard >> 1;
        switch (i) {
        case 28: EXPECT_EQ(0x14045C4Fu, OXACRC32::ourCRCTable[i]); break;
        case 40: EXPECT_EQ(0x35B5A9FAu, OXACRC32::ourCRCTable[i]); break;
        case 177: EXPECT_EQ(0xBC66B31Au, OXACRC32::ourCRCTable[i]); break;
        default: EXPECT_EQ(standard, OXACRC32::ourCRCTable[i]) << i;
        }
    }
}

TEST(OXACRC32, RegisterStartsAtZeroAndValueIsInverted)
{
    OXACRC32 crc;
    // The value read out is the inverted register, so a register of zero reads as 0xFFFFFFFF.
    EXPECT_EQ(0xFFFFFFFFu, static_cast<unsigned int>(crc));
    // A null pointer leaves the register alone even with a length of 5, as does a length of zero.
    EXPECT_EQ(0xFFFFFFFFu, crc.Process(nullptr, 5));
    EXPECT_EQ(0xFFFFFFFFu, crc.Process("abc", 0));
    crc.Process("ab", 2);
    EXPECT_EQ(0x359A672Fu, crc.Process("c", 1));  // fed in pieces
    // Without going back to zero, "ABC" would be hashed as the continuation of "abc".
    crc.Reset();
    EXPECT_EQ(0xA33D25A5u, crc.Process("ABC", 3));
}

TEST(OXACRC32, KnownValuesWholeAndInPieces)
{
    // Values of the byte-at-a-time rule; most of these inputs reach one of
    // the altered entries, and the lengths cross every multiple-of-four tail.
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.push_back(static_cast<char>(i));
    // Five zero bytes still give 0xFFFFFFFF: the register is zero, each byte picks entry 0, which
    // is zero, and so the register stays zero. Leading zero bytes therefore do not change a value.
    struct {
        std::string bytes;
        OXAUInt32 value;
    } cases[] = {
        {"a", 0xC54AAE31u},
        {"0123456789", 0xBAF1504Fu},
        {"oxaDoNotProcess", 0xF8051724u},
        {"oxaGetErrorParameter", 0xF6B09FD9u},
        {"(((((((", 0x1FB3D4F3u},
        {std::string(5, '\0'), 0xFFFFFFFFu},
        {"The quick brown fox jumps over the lazy dog", 0x8BB0C7BEu},
        {allBytes, 0xD6070DC9u},
    };
    for (auto& c : cases) {
        const OXAUInt32 length = static_cast<OXAUInt32>(c.bytes.size());
        OXACRC32 whole;
        EXPECT_EQ(c.value, whole.Process(c.bytes.data(), length)) << c.bytes;
        // Cuts the input at each inner position, so both pieces hold at least one byte and the
        // second call has to continue from the register the first one left.
        for (OXAUInt32 split = 1; split < length; ++split) {
            OXACRC32 pieces;
            pieces.Process(c.bytes.data(), split);
            EXPECT_EQ(c.value, pieces.Process(c.bytes.data() + split, length - split)) << c.bytes << " " << split;
        }
        OXAString name(c.bytes.data(), length);
        EXPECT_EQ(c.value, OXAStringID::CalculateID(name, 0)) << c.bytes;
    }
}

TEST(OXACRC32, AgreesWithTheByteRuleOnVariedData)
{
    // Pseudo-random data of every length up to 64, lower-cased or not, in
    // one piece and in two: many of these runs step on altered entries.
    std::mt19937 random(12345);
    // The fixed seed repeats the same data on each run, so a reported round can be reproduced. 400
    // rounds over 65 lengths meet each length from 0 to 64 at least six times.
    for (int round = 0; round < 400; ++round) {
        const OXAUInt32 length = static_cast<OXAUInt32>(round % 65);
        std::string bytes;
        for (OXAUInt32 i = 0; i < length; ++i)
            bytes.push_back(static_cast<char>(random() & 0xFF));
        // Plain registers kept by the test itself, not inverted; hence the ~ in the comparisons
        // below.
        OXAUInt32 expected = 0, expectedLowered = 0;
        for (unsigned char byte : bytes) {
            expected = (expected >> 8) ^ OXACRC32::ourCRCTable[(expected ^ byte) & 0xFF];
            // The byte is lowered before it is mixed into the register, since lowering cannot be
            // applied to a finished checksum.
            const OXAUInt8 lowered = OXAString::ourLowercaseCharacterMap[byte];
            expectedLowered = (expectedLowered >> 8) ^ OXACRC32::ourCRCTable[(expectedLowered ^ lowered) & 0xFF];
        }
        // Empty data has to be singled out, because a remainder by zero is undefined. Otherwise
        // the split is below the length and may be 0, which makes the first piece empty.
        const OXAUInt32 split = length ? static_cast<OXAUInt32>(random() % length) : 0;
        OXACRC32 crc;
        crc.Process(bytes.data(), split);
        EXPECT_EQ(~expected, crc.Process(bytes.data() + split, length - split)) << round;
        OXAString name(bytes.data(), length);
        EXPECT_EQ(~expected, OXAStringID::CalculateID(name, 0)) << round;
        EXPECT_EQ(~expectedLowered, OXAStringID::CalculateID(name, kOXAIgnoreCase)) << round;
    }
}

TEST(OXAStringID, Identifiers)
{
    struct {
        const char* name;
        OXAUInt32 options, id;
    } cases[] = {
        {"", 0, 0xFFFFFFFFu},         {"", kOXAIgnoreCase, 0xFFFFFFFFu},
        {"abc", 0, 0x359A672Fu},      {"ABC", 0, 0xA33D25A5u},
        {"ABC", kOXAIgnoreCase, 0x359A672Fu},
        {"(", 0, 0xCA4A5605u},  // depends on the altered entry 40
    };
    for (auto& c : cases) {
        // The constructor and both forms of CalculateID must agree, with the length measured from
        // the text or passed in.
        EXPECT_EQ(c.id, OXAStringID(c.name, c.options).GetID()) << c.name;
        EXPECT_EQ(c.id, OXAStringID::CalculateID(c.name, c.options)) << c.name;
        EXPECT_EQ(c.id, OXAStringID::CalculateID(c.name, OXAUInt32(std::strlen(c.name)), c.options)) << c.name;
        // A key made from the number alone is the same key, with no name.
        const OXAStringID key = OXAStringID::ForID(c.id);
        EXPECT_EQ(key, OXAStringID(c.name, c.options)) << c.name;
        EXPECT_EQ(0u, key.GetStringLength());
    }
    // The bytes' own length counts, embedded NUL included.
    EXPECT_EQ(OXAStringID(OXAString("a\0B", 3), kOXAIgnoreCase).GetID(),
              OXAStringID::CalculateID("A\0b", 3, kOXAIgnoreCase));
    EXPECT_EQ(0xFFFFFFFFu, OXAStringID().GetID());
    // Traced by hand: '(' is byte 40, so a zero register picks entry 40, 0x35B5A9FA, and inverting
    // that gives 0xCA4A5605.
    EXPECT_EQ(0xCA4A5605u, OXAStringID('(', 0).GetID());
    EXPECT_EQ(0x359A672Fu, OXAStringID(OXAString("aBc"), kOXAIgnoreCase).GetID());
}

TEST(OXAStringID, IgnoringCaseLowersThroughTheMacRomanTable)
{
    // É (83) lowers to é (8E).
    EXPECT_EQ(OXAStringID("caf\x8E", 0), OXAStringID("CAF\x83", kOXAIgnoreCase));
    EXPECT_NE(OXAStringID("caf\x8E", 0), OXAStringID("CAF\x83", 0));
    // Every length up to a few words: folding while hashing matches hashing
    // the lowered name.
    const char* mixed = "AbC\x83" "dEfGhIjK\xCB" "LmNoP";
    // The name holds 18 bytes, so 17 stays inside it. Its literal is broken after \x83 because the
    // hex escape would otherwise swallow the d, E and f that follow.
    for (OXAUInt32 length = 0; length <= 17; ++length) {
        OXAString name(mixed, length);
        OXAString lowered(name);
        // Lowers in place, so it works on a copy and leaves name in mixed case for the other side
        // of the comparison.
        lowered.ConvertToLowercase();
        EXPECT_EQ(OXAStringID::CalculateID(lowered, 0), OXAStringID::CalculateID(name, kOXAIgnoreCase)) << length;
    }
    // Longer than one lowering chunk.
    OXAString longName('A', 700);
    OXAString lowered('a', 700);
    EXPECT_EQ(OXAStringID(lowered, 0).GetID(), OXAStringID(longName, kOXAIgnoreCase).GetID());
}

TEST(OXAStringID, EqualityAndOrderUseTheNumberOnly)
{
    OXAStringID mixed("Name", kOXAIgnoreCase);
    OXAStringID upper("NAME", kOXAIgnoreCase);
    // Both spellings hash to one number and so count as equal, while each object keeps the
    // spelling it was given.
    EXPECT_TRUE(mixed == upper);
    EXPECT_FALSE(mixed != upper);
    EXPECT_EQ("Name", std::string(mixed.GetString().GetCStringAccess()));
    EXPECT_EQ("NAME", std::string(upper.GetString().GetCStringAccess()));

    OXAStringID abc("abc", 0);      // 0x359A672F
    OXAStringID upperABC("ABC", 0);  // 0xA33D25A5
    // The order is that of the unsigned numbers and not of the text: by bytes "ABC" would come
    // before "abc".
    EXPECT_TRUE(abc < upperABC);
    EXPECT_TRUE(upperABC > abc);
    EXPECT_FALSE(abc > upperABC);
}

TEST(OXAStringID, RemadeWithOtherOptionsRecomputes)
{
    OXAStringID sensitive("ABC", 0);
    // The new number is computed from the stored name, which is why the original spelling has to
    // be kept along with the number.
    OXAStringID insensitive(sensitive, kOXAIgnoreCase);
    EXPECT_EQ(0x359A672Fu, insensitive.GetID());
    EXPECT_EQ("ABC", std::string(insensitive.GetString().GetCStringAccess()));
    OXAStringID copy(insensitive);
    EXPECT_EQ(0x359A672Fu, copy.GetID());
    // Assignment takes over the number of the case-sensitive source, although copy was made
    // ignoring case before.
    copy = sensitive;
    EXPECT_EQ(0xA33D25A5u, copy.GetID());
}

// A moved-from identifier is still a name with its own number: the empty name
// after construction, the target's old value after assignment.
TEST(OXAStringID, MovingKeepsEachNameWithItsNumber)
{
    // Recomputes the number from the name an identifier holds now, which shows whether the two
    // were moved together. It hashes ignoring case, so it suits identifiers made with that option.
    const auto matches = [](const OXAStringID& id_i) {
        return id_i.GetID() == OXAStringID::CalculateID(id_i.GetString(), kOXAIgnoreCase);
    };
    OXAStringID source("Colour", kOXAIgnoreCase);
    // Saved before the move, since source gives its number away with its name.
    const OXAUInt32 colour = source.GetID();
    OXAStringID moved(std::move(source));
    EXPECT_EQ(colour, moved.GetID());
    EXPECT_EQ("Colour", std::string(moved.GetCStringAccess()));
    EXPECT_TRUE(source == OXAStringID());
    EXPECT_TRUE(matches(source));

    OXAStringID target("size", kOXAIgnoreCase);
    target = std::move(moved);
    EXPECT_EQ(colour, target.GetID());
    EXPECT_EQ("Colour", std::string(target.GetCStringAccess()));
    // After the assignment moved holds "size" with the number of "size"; a name exchanged without
    // its number would fail here.
    EXPECT_TRUE(matches(moved));
    EXPECT_TRUE(matches(target));
}
