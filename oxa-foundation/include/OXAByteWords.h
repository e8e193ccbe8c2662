// Bytes of a machine word tested together: which bytes of a word are below a
// value or equal to one, without a branch per byte.

#ifndef OXABYTEWORDS_H
#define OXABYTEWORDS_H

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace OXAByteWords {

// The byte in every byte of a word.
template <class Word>
constexpr Word Spread(unsigned char byte_i)
{
    static_assert(std::is_unsigned_v<Word>);
    return static_cast<Word>(static_cast<Word>(~Word(0)) / 0xFF * byte_i);
}

// The high bit of every byte below limit_i (at most 0x80). The lowest flagged
// byte is always a true one; a borrow may also flag a byte above a true one,
// so a caller that wants them all checks each.
template <class Word>
constexpr Word BytesBelow(Word word_i, unsigned char limit_i)
{
    return static_cast<Word>((word_i - Spread<Word>(limit_i)) & ~word_i & Spread<Word>(0x80));
}

// The high bit of every byte that is zero (as BytesBelow).
template <class Word>
constexpr Word ZeroBytes(Word word_i)
{
    return BytesBelow<Word>(word_i, 1);
}

// The high bit of every byte equal to byte_i (as BytesBelow).
template <class Word>
constexpr Word BytesEqualTo(Word word_i, unsigned char byte_i)
{
    return ZeroBytes<Word>(static_cast<Word>(word_i ^ Spread<Word>(byte_i)));
}

// The word at bytes_i, read as the machine lays it out.
template <class Word>
inline Word Read(const char* bytes_i)
{
    Word word;
    std::memcpy(&word, bytes_i, sizeof word);
    return word;
}

} // namespace OXAByteWords

#endif
