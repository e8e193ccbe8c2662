/*
 * Replaces special bytes in a text, such as "<", "{" and quotes, by single control bytes called
 * marks, and turns them back. A byte after kEscape is taken as it stands, which keeps real control
 * bytes apart from marks. kMarks and kStandsFor are the two directions of one mapping and have to
 * change together. SplitMarks takes the marks out into a list of decimal offsets beside the plain
 * text, JoinMarks puts them back, and AppendMarks shifts a list for text added behind another. The
 * list can be stored with a file as an extended attribute.
 */
#include "OXAInertText.h"

#include "OXAByteWords.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/xattr.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The mark of each byte, 0 for a byte that needs none, 1 for a byte that is
// escaped.
struct MarkTable
{
    // A value above 1 is the mark that replaces the byte. This works because no mark has the value
    // 1.
    char mark[256];
    constexpr MarkTable() : mark()
    {
        mark[static_cast<unsigned char>('<')] = OXAInertText::kMarkedLess;
        mark[static_cast<unsigned char>('{')] = OXAInertText::kMarkedBrace;
        mark[static_cast<unsigned char>('&')] = OXAInertText::kMarkedAmpersand;
        mark[static_cast<unsigned char>('"')] = OXAInertText::kMarkedQuote;
        mark[static_cast<unsigned char>('\'')] = OXAInertText::kMarkedApostrophe;
        mark[static_cast<unsigned char>('*')] = OXAInertText::kMarkedStar;
        mark[0x01] = OXAInertText::kMarkedDelimiter;
        // A plain byte with the value of a mark would be taken for one, so it is listed as needing
        // the escape. The marks must be consecutive values for this loop.
        for (int byte = OXAInertText::kMarkedLess; byte <= OXAInertText::kMarkedDelimiter; ++byte)
            mark[byte] = 1;
        mark[static_cast<unsigned char>(OXAInertText::kEscape)] = 1;
    }
};

constexpr MarkTable kMarks;

// On Linux, the "user." prefix is the namespace open to ordinary processes with write access to
// the file.
const char kFileMarksAttribute[] = "user.oxa.marks";

// Indexed by the mark itself, so the order has to follow the values of the marks. The first two
// entries fill the places of 0 and 1, which are not marks.
constexpr char kStandsFor[] = {'\0', '\0', '<', '{', '&', '"', '\'', '*', '\x01'};

bool IsMarkOrEscape(char byte_i)
{
    return OXAInertText::IsMark(byte_i) || byte_i == OXAInertText::kEscape;
}

// The offset of the first mark or escape, or length_i: many bytes at a time
// past those that cannot be one (below 0x09, or 0x0E), since every response
// is scanned once.
OXAUInt32 FindMarkOrEscape(const char* bytes_i, OXAUInt32 length_i)
{
    OXAUInt32 offset = 0;
#if defined(__SSE2__)
    const __m128i highestMark = _mm_set1_epi8(OXAInertText::kMarkedDelimiter);
    const __m128i escape = _mm_set1_epi8(OXAInertText::kEscape);
    // Whether a block holds a byte up to the last mark, or the escape.
    const auto suspect = [&highestMark, &escape](const char* bytes_i) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes_i));
        // A byte equal to its minimum with the highest mark is not above it. SSE2 compares bytes
        // for order only as signed values, where those from 0x80 up would count as negative and so
        // as small.
        return _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(block, highestMark), block), _mm_cmpeq_epi8(block, escape));
    };
    // Four blocks a step while none holds one; then the block that does is
    // found below.
    for (; offset + 64 <= length_i; offset += 64) {
        const __m128i any = _mm_or_si128(_mm_or_si128(suspect(bytes_i + offset), suspect(bytes_i + offset + 16)),
                                         _mm_or_si128(suspect(bytes_i + offset + 32), suspect(bytes_i + offset + 48)));
        if (_mm_movemask_epi8(any) != 0)
            break;
    }
    for (; offset + 16 <= length_i; offset += 16) {
        if (_mm_movemask_epi8(suspect(bytes_i + offset)) != 0)
            break;
    }
#endif
    // Takes what is left after the 16-byte blocks, and is the fast part of the scan where SSE2 is
    // not available.
    for (; offset + 8 <= length_i; offset += 8) {
        const std::uint64_t word = OXAByteWords::Read<std::uint64_t>(bytes_i + offset);
        if ((OXAByteWords::BytesBelow<std::uint64_t>(word, 0x09) |
             OXAByteWords::BytesEqualTo<std::uint64_t>(word, static_cast<unsigned char>(OXAInertText::kEscape))) != 0)
            break;
    }
    // The steps above also stop at 0 and 1, which are not marks. This loop decides byte by byte
    // and runs on to the end if the suspect was not one.
    for (; offset < length_i; ++offset)
        if (IsMarkOrEscape(bytes_i[offset]))
            return offset;
    return length_i;
}

bool IsLetterCase(char byte_i, char lower_i)
{
    // The cases of an ASCII letter lie 32 apart: 'o' is 111 and 'O' is 79.
    return byte_i == lower_i || byte_i == lower_i - ('a' - 'A');
}

bool BeginsWithOXA(const char* bytes_i, OXAUInt32 length_i)
{
    return length_i >= 3 && IsLetterCase(bytes_i[0], 'o') && IsLetterCase(bytes_i[1], 'x') &&
           IsLetterCase(bytes_i[2], 'a');
}

// With forPage_i, a marked "<" before "oxa" or "/oxa", or a marked "{" before "oxa", comes out as
// a character reference, so that the page shows it and does not read it as a tag. Letter case does
// not matter.
void Unmark(OXAString& text_io, bool forPage_i)
{
    const char* const source = text_io.GetCStringAccess();
    const OXAUInt32 length = text_io.GetLength();
    const OXAUInt32 first = FindMarkOrEscape(source, length);
    // The usual text without marks is neither copied nor changed.
    if (first == length)
        return;
    OXAString result;
    result.Reserve(length + 16);
    result.Append(source, first);
    for (OXAUInt32 i = first; i < length; ++i) {
        const char byte = source[i];
        // The escape goes and the next byte is copied untouched, even if it has the value of a
        // mark. An escape at the very end has nothing to protect and is dropped.
        if (byte == OXAInertText::kEscape) {
            if (i + 1 < length)
                result.Append(source[++i]);
            continue;
        }
        if (!OXAInertText::IsMark(byte)) {
            result.Append(byte);
            continue;
        }
        // The text after the mark decides: mark and "OXA_x" give "&lt;OXA_x", while mark and "b>"
        // give "<b>".
        const char* const rest = source + i + 1;
        const OXAUInt32 restLength = length - i - 1;
        if (forPage_i && byte == OXAInertText::kMarkedLess &&
            (BeginsWithOXA(rest, restLength) || (restLength > 0 && rest[0] == '/' && BeginsWithOXA(rest + 1, restLength - 1))))
            result.Append("&lt;");
        else if (forPage_i && byte == OXAInertText::kMarkedBrace && BeginsWithOXA(rest, restLength))
            result.Append("&#123;");
        else
            result.Append(OXAInertText::GetMarkedByte(byte));
    }
    // Assigned only now, since source points into text_io during the loop.
    text_io = result;
}

} // namespace

// Returns how many bytes were marked or escaped, where 0 means that the text was left alone. The
// first pass counts, the second builds the new text.
OXAUInt32 OXAInertText::Mark(OXAString& text_io)
{
    // Marks stay marks and escapes of them stay escapes: text marked already
    // (a parameter that held request text) comes out as it went in. Any
    // other escape byte is escaped itself.
    const OXAUInt32 length = text_io.GetLength();
    const char* const bytes = text_io.GetCStringAccess();
    OXAUInt32 marks = 0;
    OXAUInt32 escapes = 0;
    for (OXAUInt32 i = 0; i < length; ++i) {
        const char byte = bytes[i];
        if (byte == kEscape) {
            // An escape with a mark or an escape behind it is a finished pair and is stepped over
            // whole. Any other is doubled, so that Unmark gives back the single byte.
            if (i + 1 < length && (IsMark(bytes[i + 1]) || bytes[i + 1] == kEscape))
                ++i;
            else
                ++escapes;
        } else if (kMarks.mark[static_cast<unsigned char>(byte)] > 1) {
            ++marks;
        }
    }
    if (marks == 0 && escapes == 0)
        return 0;
    const OXAString source(text_io);
    const char* const from = source.GetCStringAccess();
    OXAString result;
    // A mark takes the place of one byte, and each lone escape adds one, so this is the exact
    // final length.
    result.Reserve(length + escapes);
    for (OXAUInt32 i = 0; i < length; ++i) {
        const char byte = from[i];
        // These branches must treat pairs as the counting pass does, or the returned count and the
        // reserved length would no longer fit.
        if (byte == kEscape) {
            result.Append(kEscape);
            if (i + 1 < length && (IsMark(from[i + 1]) || from[i + 1] == kEscape))
                result.Append(from[++i]);
            else
                result.Append(kEscape);
            continue;
        }
        const char mark = kMarks.mark[static_cast<unsigned char>(byte)];
        // A table value of 1 is a flag and not a mark: such a byte is an existing mark here and
        // passes unchanged.
        result.Append(mark > 1 ? mark : byte);
    }
    text_io = result;
    return marks + escapes;
}

OXAString OXAInertText::Marked(const OXAString& text_i)
{
    OXAString result(text_i);
    Mark(result);
    return result;
}

void OXAInertText::Unmark(OXAString& text_io)
{
    ::Unmark(text_io, false);
}

OXAString OXAInertText::Unmarked(const OXAString& text_i)
{
    OXAString result(text_i);
    Unmark(result);
    return result;
}

void OXAInertText::UnmarkForPage(OXAString& text_io)
{
    ::Unmark(text_io, true);
}

// True for an escape as well as for a mark, since Unmark changes the text for either.
bool OXAInertText::HasMarks(const char* bytes_i, OXAUInt32 length_i)
{
    return FindMarkOrEscape(bytes_i, length_i) != length_i;
}

char OXAInertText::GetMarkedByte(char mark_i)
{
    return IsMark(mark_i) ? kStandsFor[static_cast<unsigned char>(mark_i)] : mark_i;
}

// Gives the plain text and the offsets in it of the bytes that were marked or escaped: "a", a
// marked "<" and "b" become "a<b" and "1". Offsets count in the plain text, where escapes no
// longer take up room.
void OXAInertText::SplitMarks(const OXAString& marked_i, OXAString& exact_o, OXAString& marks_o)
{
    exact_o.Empty();
    marks_o.Empty();
    const char* const bytes = marked_i.GetCStringAccess();
    const OXAUInt32 length = marked_i.GetLength();
    exact_o.Reserve(length);
    for (OXAUInt32 i = 0; i < length; ++i) {
        char byte = bytes[i];
        if (byte == kEscape) {
            if (i + 1 == length)
                break;
            byte = bytes[++i];
        } else if (IsMark(byte)) {
            byte = GetMarkedByte(byte);
        } else {
            exact_o.Append(byte);
            continue;
        }
        if (marks_o.IsNotEmpty())
            marks_o.Append(',');
        char digits[16];
        // The length is taken before the byte is appended, which makes it the offset of that byte.
        const int count = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(exact_o.GetLength()));
        marks_o.Append(digits, static_cast<OXAUInt32>(count));
        exact_o.Append(byte);
    }
}

// Reverses SplitMarks. The offsets must ascend; at the first one that is malformed, repeated,
// descending or past the end the list is given up, and the rest of the text is copied without
// marks.
OXAString OXAInertText::JoinMarks(const OXAString& exact_i, const OXAString& marks_i)
{
    if (marks_i == kAllMarked)
        return Marked(exact_i);
    const char* const bytes = exact_i.GetCStringAccess();
    const OXAUInt32 length = exact_i.GetLength();
    const char* const list = marks_i.GetCStringAccess();
    const OXAUInt32 listLength = marks_i.GetLength();
    OXAString result;
    result.Reserve(length + 8);
    OXAUInt32 copied = 0;
    OXAUInt32 at = 0;
    while (at < listLength) {
        OXAUInt64 position = 0;
        const OXAUInt32 start = at;
        // Stops adding digits once the number has passed the length, so that a long run of digits
        // cannot overflow. The next check then refuses it.
        while (at < listLength && list[at] >= '0' && list[at] <= '9' && position <= length)
            position = position * 10 + static_cast<OXAUInt64>(list[at++] - '0');
        // copied is one past the last byte handled, so for "3,3" it is 4 at the second 3, which is
        // refused.
        if (at == start || position >= length || position < copied)
            break;
        if (at < listLength) {
            if (list[at] != ',')
                break;
            ++at;
        }
        result.Append(bytes + copied, static_cast<OXAUInt32>(position) - copied);
        const char byte = bytes[position];
        const char mark = kMarks.mark[static_cast<unsigned char>(byte)];
        // The offset alone does not tell a marked byte from an escaped one; the table does, by the
        // byte found there. A byte with the value 0 is copied plain.
        if (mark == 1)
            result.Append(kEscape);
        result.Append(mark > 1 ? mark : byte);
        copied = static_cast<OXAUInt32>(position) + 1;
    }
    // What follows the last offset: for "a<b" with "1", copied is 2 and this adds "b".
    result.Append(bytes + copied, length - copied);
    return result;
}

void OXAInertText::AppendMarks(OXAString& marks_io, const OXAString& added_i, OXAUInt32 offset_i)
{
    // If either side is marked throughout, the joined list says so for both, as offsets cannot be
    // mixed with that value.
    if (marks_io == kAllMarked || added_i == kAllMarked) {
        marks_io = kAllMarked;
        return;
    }
    OXAUInt64 position = 0;
    bool digits = false;
    // Runs one step past the end with a comma made up there, so that the last number is written
    // like the others. "0,4" added at offset 10 to "1" gives "1,10,14".
    for (OXAUInt32 i = 0; i <= added_i.GetLength(); ++i) {
        const char byte = i < added_i.GetLength() ? added_i[i] : ',';
        if (byte >= '0' && byte <= '9' && position < 0xFFFFFFFFu) {
            position = position * 10 + static_cast<OXAUInt64>(byte - '0');
            digits = true;
            continue;
        }
        // Also ends the work for an empty list, where the made-up comma has no digits before it.
        // Offsets already written stay.
        if (byte != ',' || !digits)
            return;
        char text[24];
        const int count = std::snprintf(text, sizeof text, "%s%llu", marks_io.IsEmpty() ? "" : ",",
                                        static_cast<unsigned long long>(position + offset_i));
        marks_io.Append(text, static_cast<OXAUInt32>(count));
        position = 0;
        digits = false;
    }
}

bool OXAInertText::StoreFileMarks(const OXAString& path_i, const OXAString& marks_i)
{
    // An empty list takes the attribute away, so that old marks do not outlive new content.
    // ENODATA means that there was none, which is success too.
    if (marks_i.IsEmpty())
        return removexattr(path_i.GetCStringAccess(), kFileMarksAttribute) == 0 || errno == ENODATA;
    return setxattr(path_i.GetCStringAccess(), kFileMarksAttribute, marks_i.GetCStringAccess(), marks_i.GetLength(),
                    0) == 0;
}

OXAString OXAInertText::LoadFileMarks(const OXAString& path_i)
{
    for (;;) {
        const ssize_t size = getxattr(path_i.GetCStringAccess(), kFileMarksAttribute, nullptr, 0);
        // A missing attribute, an empty one and a failed call all give an empty string.
        if (size <= 0)
            return OXAString();
        std::vector<char> marks(static_cast<size_t>(size));
        const ssize_t read = getxattr(path_i.GetCStringAccess(), kFileMarksAttribute, marks.data(), marks.size());
        if (read >= 0)
            return OXAString(marks.data(), static_cast<OXAUInt32>(read));
        if (errno != ERANGE)
            return OXAString();
        // Grown in between: again.
    }
}
