// Bytes of a machine word tested together: which bytes of a word are below a
// value or equal to one, without a branch per byte; short runs copied and
// compared a word at a time.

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

// Copies count_i bytes, sizeof(Word) to 2 * sizeof(Word), as the first and
// the last word, which may overlap; both are read before either is written.
template <class Word>
__attribute__((always_inline)) inline void CopyHeadAndTail(char* to_o, const char* from_i, std::uint32_t count_i)
{
    constexpr std::uint32_t kSize = sizeof(Word);
    const Word head = Read<Word>(from_i), tail = Read<Word>(from_i + count_i - kSize);
    std::memcpy(to_o, &head, kSize);
    std::memcpy(to_o + count_i - kSize, &tail, kSize);
}

// Copies count_i bytes, 1 to 31, with a few loads and stores instead of a
// call. Every load comes before the stores, so the two runs may overlap.
__attribute__((always_inline)) inline void CopyShortRun(char* to_o, const char* from_i, std::uint32_t count_i)
{
    if (count_i >= 16) {
        CopyHeadAndTail<unsigned __int128>(to_o, from_i, count_i);
    } else if (count_i >= 8) {
        CopyHeadAndTail<std::uint64_t>(to_o, from_i, count_i);
    } else if (count_i >= 4) {
        CopyHeadAndTail<std::uint32_t>(to_o, from_i, count_i);
    } else {
        const char head = from_i[0], middle = from_i[count_i / 2], tail = from_i[count_i - 1];
        to_o[0] = head;
        to_o[count_i / 2] = middle;
        to_o[count_i - 1] = tail;
    }
}

// Whether two runs of length_i bytes, sizeof(Word) to 2 * sizeof(Word), are
// the same: their first and last words, which may overlap, compared.
template <class Word>
__attribute__((always_inline)) inline bool SameHeadAndTail(const char* one_i, const char* other_i,
                                                           std::uint32_t length_i)
{
    constexpr std::uint32_t kSize = sizeof(Word);
    return Read<Word>(one_i) == Read<Word>(other_i) &&
           Read<Word>(one_i + length_i - kSize) == Read<Word>(other_i + length_i - kSize);
}

} // namespace OXAByteWords

#endif
