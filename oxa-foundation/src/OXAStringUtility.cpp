/*
 * Converts strings between plain and coded forms (URL, HTML, backslash escapes, numbers, hex
 * codes), keeps engine tags in text from running, hides secret parameter values and matches IPv4
 * addresses against rules. No state is kept between calls; the shared tables are constant. A
 * method taking string_io rewrites it in place, and its Get counterpart runs it on a copy of the
 * argument. The URL and HTML encoders look at an OXAInertText mark as the byte it stands for and
 * pass kept escape pairs through, so they can work on text that NeutralizeEngineTags has already
 * marked.
 */
#include "OXAStringUtility.h"

#include "OXADebug.h"
#include "OXAInertText.h"
#include "OXATokenizedString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Indexed by digit value: 36 digits and the closing zero, which is why DigitsOf refuses a radix
// above 36.
const char kRadixDigit[37] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace {

// The text holds the whole entity, from '&' to ';', because FindEntity compares candidates with
// both ends included.
struct EntityRow {
    const char* text;
    OXAUInt8 byte;
};

// Ordered by byte: the four markup entities, then A0..FF (so row 4 + b - 0xA0
// is the row of byte b).
const EntityRow kEntityTable[] = {
    {"&quot;", 0x22}, {"&amp;", 0x26}, {"&lt;", 0x3C}, {"&gt;", 0x3E}, {"&nbsp;", 0xA0}, {"&iexcl;", 0xA1},
    {"&cent;", 0xA2}, {"&pound;", 0xA3}, {"&curren;", 0xA4}, {"&yen;", 0xA5}, {"&brvbar;", 0xA6},
    {"&sect;", 0xA7}, {"&uml;", 0xA8}, {"&copy;", 0xA9}, {"&ordf;", 0xAA}, {"&laquo;", 0xAB}, {"&not;", 0xAC},
    {"&shy;", 0xAD}, {"&reg;", 0xAE}, {"&macr;", 0xAF}, {"&deg;", 0xB0}, {"&plusmn;", 0xB1}, {"&sup2;", 0xB2},
    {"&sup3;", 0xB3}, {"&acute;", 0xB4}, {"&micro;", 0xB5}, {"&para;", 0xB6}, {"&middot;", 0xB7},
    {"&cedil;", 0xB8}, {"&sup1;", 0xB9}, {"&ordm;", 0xBA}, {"&raquo;", 0xBB}, {"&frac14;", 0xBC},
    {"&frac12;", 0xBD}, {"&frac34;", 0xBE}, {"&iquest;", 0xBF}, {"&Agrave;", 0xC0}, {"&Aacute;", 0xC1},
    {"&Acirc;", 0xC2}, {"&Atilde;", 0xC3}, {"&Auml;", 0xC4}, {"&Aring;", 0xC5}, {"&AElig;", 0xC6},
    {"&Ccedil;", 0xC7}, {"&Egrave;", 0xC8}, {"&Eacute;", 0xC9}, {"&Ecirc;", 0xCA}, {"&Euml;", 0xCB},
    {"&Igrave;", 0xCC}, {"&Iacute;", 0xCD}, {"&Icirc;", 0xCE}, {"&Iuml;", 0xCF}, {"&ETH;", 0xD0},
    {"&Ntilde;", 0xD1}, {"&Ograve;", 0xD2}, {"&Oacute;", 0xD3}, {"&Ocirc;", 0xD4}, {"&Otilde;", 0xD5},
    {"&Ouml;", 0xD6}, {"&times;", 0xD7}, {"&Oslash;", 0xD8}, {"&Ugrave;", 0xD9}, {"&Uacute;", 0xDA},
    {"&Ucirc;", 0xDB}, {"&Uuml;", 0xDC}, {"&Yacute;", 0xDD}, {"&THORN;", 0xDE}, {"&szlig;", 0xDF},
    {"&agrave;", 0xE0}, {"&aacute;", 0xE1}, {"&acirc;", 0xE2}, {"&atilde;", 0xE3}, {"&auml;", 0xE4},
    {"&aring;", 0xE5}, {"&aelig;", 0xE6}, {"&ccedil;", 0xE7}, {"&egrave;", 0xE8}, {"&eacute;", 0xE9},
    {"&ecirc;", 0xEA}, {"&euml;", 0xEB}, {"&igrave;", 0xEC}, {"&iacute;", 0xED}, {"&icirc;", 0xEE},
    {"&iuml;", 0xEF}, {"&eth;", 0xF0}, {"&ntilde;", 0xF1}, {"&ograve;", 0xF2}, {"&oacute;", 0xF3},
    {"&ocirc;", 0xF4}, {"&otilde;", 0xF5}, {"&ouml;", 0xF6}, {"&divide;", 0xF7}, {"&oslash;", 0xF8},
    {"&ugrave;", 0xF9}, {"&uacute;", 0xFA}, {"&ucirc;", 0xFB}, {"&uuml;", 0xFC}, {"&yacute;", 0xFD},
    {"&thorn;", 0xFE}, {"&yuml;", 0xFF},
};
constexpr OXAUInt32 kEntityCount = sizeof kEntityTable / sizeof kEntityTable[0];
// The HTML encoder finds rows by arithmetic, so a missing or extra row would shift the names: 4
// markup rows and 0xFF - 0xA0 + 1 = 96 more make 100.
static_assert(kEntityCount == 100, "one row per markup character and per byte A0..FF");
// FindEntity refuses anything longer before it searches, so a longer row added to the table would
// not be decoded unless this grows too.
constexpr OXAUInt32 kLongestEntity = 8;  // "&frac14;"

const char kUpperHexDigit[] = "0123456789ABCDEF";
const char kTrimSet[] = " \t\r\n";

// With pathFlag_i set, '/', ':' and '~' need encoding as well, so "a/b" becomes "a%2Fb"; with it
// clear they stay as they are.
bool NeedsURLEncoding(OXAUInt8 byte_i, bool pathFlag_i)
{
    switch (byte_i) {
    case ' ': case '"': case '#': case '$': case '%': case '&': case '+': case ';': case '<': case '=':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '`': case '{': case '|':
    case '}':
        return true;
    case '/': case ':': case '~':
        return pathFlag_i;
    default:
        return false;
    }
}

// An escape pair the encoders keep as it is: the escape of a visitor's own
// control byte (a mark's or the escape's). Any other escaped byte (a
// search's literal "*") is encoded as a byte of its own, so an escape never
// lets a byte that needs encoding through.
bool IsKeptEscapePair(const OXAUInt8* bytes_i, OXAUInt32 index_i, OXAUInt32 length_i)
{
    // An escape in the last position has no partner and is handled as a byte of its own.
    if (bytes_i[index_i] != static_cast<OXAUInt8>(OXAInertText::kEscape) || index_i + 1 >= length_i)
        return false;
    const char next = static_cast<char>(bytes_i[index_i + 1]);
    return OXAInertText::IsMark(next) || next == OXAInertText::kEscape;
}

// Returns 0 to 15, or -1 for a character that is no hex digit, which lets URLDecode leave a
// malformed escape as text.
int HexValue(char character_i)
{
    if (character_i >= '0' && character_i <= '9')
        return character_i - '0';
    if (character_i >= 'A' && character_i <= 'F')
        return character_i - 'A' + 10;
    if (character_i >= 'a' && character_i <= 'f')
        return character_i - 'a' + 10;
    return -1;
}

// Letter case counts, since "&Auml;" and "&auml;" are different bytes. The lengths are compared
// before the contents, so memcmp stays inside both texts.
const EntityRow* FindEntity(const char* candidate_i, OXAUInt32 length_i)
{
    if (length_i > kLongestEntity)
        return nullptr;
    for (const EntityRow& row : kEntityTable)
        if (std::strlen(row.text) == length_i && std::memcmp(row.text, candidate_i, length_i) == 0)
            return &row;
    return nullptr;
}

OXAString Trimmed(const OXAString& string_i)
{
    OXAString trimmed(string_i);
    trimmed.Trim(kTrimSet, kOXAToEnd);
    return trimmed;
}

}  // namespace

bool OXAStringUtility::IsDigit(char character_i)
{
    return character_i >= '0' && character_i <= '9';
}

bool OXAStringUtility::IsAlpha(char character_i)
{
    OXAUInt8 byte = static_cast<OXAUInt8>(character_i);
    return byte >= 65 && byte <= 122;
}

bool OXAStringUtility::IsAlphaDigit(char character_i)
{
    return IsDigit(character_i) || IsAlpha(character_i);
}

// ---------------------------------------------------------------------------
// URL coding

bool OXAStringUtility::URLEncode(OXAString& string_io, bool pathFlag_i)
{
    // The copy is needed because string_io is resized and overwritten while the second loop still
    // reads the old bytes.
    const OXAString source(string_io);
    const OXAUInt8* bytes = reinterpret_cast<const OXAUInt8*>(source.GetCStringAccess());
    const OXAUInt32 length = source.GetLength();
    // A mark is encoded as the byte it stands for when that byte needs it,
    // so a visitor's quote cannot end the attribute a URL is written into;
    // a mark whose byte needs no encoding stays a mark, and the escape of a
    // visitor's control byte stays as it is.
    auto encodedByte = [&](OXAUInt32 i_i) -> int {
        // The result is the byte to write as an escape, 0 to 255, or -1 when the byte at i_i is
        // copied unchanged.
        const OXAUInt8 byte = bytes[i_i];
        if (OXAInertText::IsMark(static_cast<char>(byte))) {
            const OXAUInt8 standsFor = static_cast<OXAUInt8>(OXAInertText::GetMarkedByte(static_cast<char>(byte)));
            return NeedsURLEncoding(standsFor, pathFlag_i) ? standsFor : -1;
        }
        return NeedsURLEncoding(byte, pathFlag_i) ? byte : -1;
    };
    // The first loop only counts, so that the final length is known before writing. An encoded
    // byte grows from one to three: "a b" has length 3 and one such byte, which makes 3 + 2 * 1 =
    // 5 for "a%20b".
    OXAUInt32 encodedCount = 0;
    for (OXAUInt32 i = 0; i < length; ++i) {
        if (IsKeptEscapePair(bytes, i, length))
            ++i;
        else
            encodedCount += encodedByte(i) >= 0;
    }
    if (encodedCount == 0)
        return false;
    // One pass into the final length: the same result as encoding in place
    // from the last byte to the first.
    char* out = string_io.ReserveLength(length + 2 * encodedCount);
    // This loop must make the same choices as the counting loop, or the output would not fill the
    // reserved length exactly.
    for (OXAUInt32 i = 0; i < length; ++i) {
        if (IsKeptEscapePair(bytes, i, length)) {
            *out++ = static_cast<char>(bytes[i++]);
            *out++ = static_cast<char>(bytes[i]);
            continue;
        }
        const int encoded = encodedByte(i);
        if (encoded >= 0) {
            *out++ = '%';
            *out++ = kUpperHexDigit[encoded >> 4];
            *out++ = kUpperHexDigit[encoded & 0x0F];
        } else {
            *out++ = static_cast<char>(bytes[i]);
        }
    }
    return true;
}

OXAString OXAStringUtility::GetURLEncodedString(const OXAString& string_i, bool pathFlag_i)
{
    OXAString result(string_i);
    URLEncode(result, pathFlag_i);
    return result;
}

bool OXAStringUtility::URLDecode(OXAString& string_io)
{
    // '+' has to go before the percent escapes: a "%2B" decoded later gives a '+' that must stay a
    // plus sign.
    bool changed = string_io.ReplaceAll('+', OXAString(' ')) > 0;
    const OXAUInt32 length = string_io.GetLength();
    if (string_io.Contains('%') == false)
        return changed;
    // Walk from the end, building the result backward: the bytes after each
    // '%' are then exactly what an in-place decoder resuming before each '%'
    // would see, decoded bytes included.
    const char* bytes = string_io.GetCStringAccess();
    // Decoding only shrinks the text, so length bytes are enough. The result so far occupies area
    // from front to the end.
    std::vector<char> area(length);
    OXAUInt32 front = length;
    for (OXAUInt32 i = length; i-- > 0;) {
        area[--front] = bytes[i];
        // length - front counts the bytes from this '%' to the end of the result; fewer than 3
        // cannot hold two digits.
        if (bytes[i] != '%' || length - front < 3)
            continue;
        // The digits come from area, not from bytes, so they may be decoded bytes themselves: in
        // "%%341" the inner "%34" becomes '4' first, and the outer '%' then reads "41" and gives
        // 'A'.
        int high = HexValue(area[front + 1]);
        int low = HexValue(area[front + 2]);
        if (high < 0 || low < 0)
            continue;
        // Three bytes shrink to one, stored where the second digit was. For "%41", front is 0 at
        // the '%', the digits give 4 and 1, front becomes 2 and area[2] holds 0x41.
        front += 2;
        area[front] = static_cast<char>((high << 4) | low);
        changed = true;
    }
    string_io.Assign(area.data() + front, length - front);
    return changed;
}

OXAString OXAStringUtility::GetURLDecodedString(const OXAString& string_i)
{
    OXAString result(string_i);
    URLDecode(result);
    return result;
}

// ---------------------------------------------------------------------------
// HTML coding

OXAString OXAStringUtility::GetHTMLEncodedString(const OXAString& string_i)
{
    const OXAUInt8* bytes = reinterpret_cast<const OXAUInt8*>(string_i.GetCStringAccess());
    const OXAUInt32 length = string_i.GetLength();
    OXAString result;
    // A starting size with some room for entities, not a limit: a text of '&' alone grows to five
    // times its length.
    result.Reserve(length + length / 8);
    for (OXAUInt32 i = 0; i < length; ++i) {
        OXAUInt8 byte = bytes[i];
        if (IsKeptEscapePair(bytes, i, length)) {
            result.Append(bytes + i, 2);
            ++i;
            continue;
        }
        // What a mark stands for is encoded as the byte; marks the encoding
        // leaves as they are stay marks.
        const OXAUInt8 standsFor = static_cast<OXAUInt8>(OXAInertText::GetMarkedByte(static_cast<char>(byte)));
        if (standsFor == '&' || standsFor == '<' || standsFor == '"')
            byte = standsFor;
        // continue goes on with the outer loop, so a byte written as an entity here does not reach
        // the range tests below.
        switch (byte) {
        case '&': result.Append("&amp;"); continue;
        case '<': result.Append("&lt;"); continue;
        case '>': result.Append("&gt;"); continue;
        case '"': result.Append("&quot;"); continue;
        default: break;
        }
        if (byte < 0x80) {
            result.Append(static_cast<char>(byte));
        } else if (byte >= 0xA0) {
            // For 0xE9 the index is 4 + 233 - 160 = 77, the row of "&eacute;".
            result.Append(kEntityTable[4 + byte - 0xA0].text);
        } else {
            // Bytes 0x80 to 0x9F have no row and become numeric references; "&#159;" is six
            // characters and a closing zero, so 8 bytes hold it.
            char reference[8];
            std::snprintf(reference, sizeof reference, "&#%03u;", static_cast<unsigned>(byte));
            result.Append(reference);
        }
    }
    return result;
}

OXAString OXAStringUtility::GetHTMLAttributeSafeString(const OXAString& string_i)
{
    // Unlike GetHTMLEncodedString, this copies bytes from 0x80 up unchanged and encodes '{' as
    // well.
    OXAString safe;
    safe.Reserve(string_i.GetLength());
    for (OXAUInt32 i = 0; i < string_i.GetLength(); ++i) {
        char byte = string_i[i];
        if (IsKeptEscapePair(reinterpret_cast<const OXAUInt8*>(string_i.GetCStringAccess()), i, string_i.GetLength())) {
            safe.Append(byte);
            // The second byte of the pair is taken here, so that the switch does not see it on its
            // own.
            safe.Append(string_i[++i]);
            continue;
        }
        const char standsFor = OXAInertText::GetMarkedByte(byte);
        if (standsFor == '&' || standsFor == '<' || standsFor == '"' || standsFor == '{')
            byte = standsFor;
        switch (byte) {
        case '&': safe.Append("&amp;"); break;
        case '<': safe.Append("&lt;"); break;
        case '>': safe.Append("&gt;"); break;
        case '"': safe.Append("&quot;"); break;
        // An embedded tag inside an HTML tag would run when the page is processed.
        case '{': safe.Append("&#123;"); break;
        default: safe.Append(byte); break;
        }
    }
    return safe;
}

void OXAStringUtility::HTMLDecode(OXAString& string_io)
{
    const OXAString source(string_io);
    const char* bytes = source.GetCStringAccess();
    const OXAUInt32 length = source.GetLength();
    OXAString result;
    result.Reserve(length);
    // Each candidate runs from an '&' to the first ';' after it; scanning
    // resumes after the '&', so a decoded byte is never looked at again.
    OXAUInt32 copiedUpTo = 0;
    OXAUInt32 semicolon = 0;
    bool haveSemicolon = false;
    for (OXAUInt32 i = 0; i < length; ++i) {
        if (bytes[i] != '&')
            continue;
        // The first ';' found for one '&' stays the first for later ones until the scan passes it,
        // so the same stretch is not searched again for each '&'.
        if (!haveSemicolon || semicolon < i) {
            const void* next = std::memchr(bytes + i, ';', length - i);
            // Without a ';' ahead, no later '&' can begin an entity either.
            if (!next)
                break;
            semicolon = static_cast<OXAUInt32>(static_cast<const char*>(next) - bytes);
            haveSemicolon = true;
        }
        // In "a & b &lt; c" the first '&' gives the candidate "& b &lt;", which matches no row;
        // the scan goes on to the second '&', whose candidate "&lt;" does. Numeric references such
        // as "&#123;" match no row and stay as text.
        const EntityRow* row = FindEntity(bytes + i, semicolon - i + 1);
        if (!row)
            continue;
        // Plain text is copied in runs, from the end of the last decoded entity to the start of
        // this one.
        result.Append(bytes + copiedUpTo, i - copiedUpTo);
        result.Append(static_cast<char>(row->byte));
        copiedUpTo = semicolon + 1;
        i = semicolon;
    }
    // A decoded entity moves copiedUpTo past its ';', so 0 means that there was none and string_io
    // stays as it was.
    if (copiedUpTo == 0)
        return;
    result.Append(bytes + copiedUpTo, length - copiedUpTo);
    string_io = result;
}

OXAString OXAStringUtility::GetHTMLDecodedString(const OXAString& string_i)
{
    OXAString result(string_i);
    HTMLDecode(result);
    return result;
}

// ---------------------------------------------------------------------------
// Backslash escapes

void OXAStringUtility::EscapeString(OXAString& string_io)
{
    const OXAString source(string_io);
    const char* bytes = source.GetCStringAccess();
    const OXAUInt32 length = source.GetLength();
    OXAString result;
    result.Reserve(length + 8);
    bool changed = false;
    for (OXAUInt32 i = 0; i < length; ++i) {
        // Stays 0 for a byte that is copied as it is. The backslash is escaped along with the
        // control characters, because UnescapeString could not otherwise tell a backslash and 'n'
        // in the text from an escaped newline.
        char escape = 0;
        switch (bytes[i]) {
        case '\\': escape = '\\'; break;
        case '\t': escape = 't'; break;
        case '\n': escape = 'n'; break;
        case '\v': escape = 'v'; break;
        case '\r': escape = 'r'; break;
        default: break;
        }
        if (escape) {
            result.Append('\\');
            result.Append(escape);
            changed = true;
        } else {
            result.Append(bytes[i]);
        }
    }
    if (changed)
        string_io = result;
}

OXAString OXAStringUtility::GetEscapedString(const OXAString& string_i)
{
    OXAString result(string_i);
    EscapeString(result);
    return result;
}

void OXAStringUtility::UnescapeString(OXAString& string_io, bool decimalCodeFlag_i)
{
    const OXAString source(string_io);
    const char* bytes = source.GetCStringAccess();
    const OXAUInt32 length = source.GetLength();
    OXAString result;
    result.Reserve(length);
    bool changed = false;
    for (OXAUInt32 i = 0; i < length; ++i) {
        // A backslash in the last position has nothing to combine with and is copied.
        if (bytes[i] != '\\' || i + 1 >= length) {
            result.Append(bytes[i]);
            continue;
        }
        char next = bytes[i + 1];
        char produced = 0;
        // consumed, not produced, tells whether a sequence was recognised, because "\000" can
        // rightly produce a zero byte.
        OXAUInt32 consumed = 2;
        switch (next) {
        case '\\': produced = '\\'; break;
        case 'n': produced = '\n'; break;
        case 'r': produced = '\r'; break;
        case 't': produced = '\t'; break;
        case 'v': produced = '\v'; break;
        default:
            // Exactly three digits are taken, the first from 0 to 2, and i + 3 < length keeps the
            // reads inside the text. "\065" gives 0 * 100 + 6 * 10 + 5 = 65, 'A'. Codes above 255
            // wrap: 299 gives 43.
            if (decimalCodeFlag_i && next >= '0' && next <= '2' && i + 3 < length && IsDigit(bytes[i + 2]) &&
                IsDigit(bytes[i + 3])) {
                int code = (next - '0') * 100 + (bytes[i + 2] - '0') * 10 + (bytes[i + 3] - '0');
                produced = static_cast<char>(code % 256);
                consumed = 4;
            } else {
                consumed = 0;
            }
        }
        if (consumed == 0) {
            // Unknown sequence: the backslash stays and the next byte is
            // looked at on its own.
            result.Append('\\');
            continue;
        }
        result.Append(produced);
        // The loop's own ++i steps over the last consumed byte.
        i += consumed - 1;
        changed = true;
    }
    if (changed)
        string_io = result;
}

OXAString OXAStringUtility::GetUnescapedString(const OXAString& string_i, bool decimalCodeFlag_i)
{
    OXAString result(string_i);
    UnescapeString(result, decimalCodeFlag_i);
    return result;
}

// ---------------------------------------------------------------------------
// Engine tags in request data

namespace {

// "oxa" in any letter case at text_i.
bool BeginsWithOXA(const char* text_i)
{
    // Three bytes are read without a check, so the caller has to make sure that they exist.
    const OXAUInt8* map = OXAString::ourUppercaseCharacterMap;
    return map[static_cast<OXAUInt8>(text_i[0])] == 'O' && map[static_cast<OXAUInt8>(text_i[1])] == 'X' &&
           map[static_cast<OXAUInt8>(text_i[2])] == 'A';
}

}  // namespace

bool OXAStringUtility::IsHTTPToken(const OXAString& text_i)
{
    if (text_i.IsEmpty())
        return false;
    static constexpr char kTokenMarks[] = "!#$%&'*+-.^_`|~";
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        const char c = text_i[i];
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // strchr also finds the zero that ends kTokenMarks, so a zero byte has to be refused
        // before the search.
        if (!alphanumeric && (c == '\0' || !std::strchr(kTokenMarks, c)))
            return false;
    }
    return true;
}

OXAUInt32 OXAStringUtility::EscapeEngineTags(OXAString& string_io)
{
    OXAUInt32 count = 0;
    OXAUInt32 position = 0;
    OXAUInt32 found = 0;
    // The engine's parameter delimiter goes first, so that no tag forms
    // around it afterwards ("<\x01oxa").
    while (string_io.Find('\x01', position, kOXAToEnd, 0, found)) {
        string_io.RemoveSubstring(found, 1);
        ++count;
        // The byte after the removed one has moved to found, so searching from there also catches
        // a delimiter that followed directly.
        position = found;
    }
    // "<oxa" and "</oxa" begin engine tags; "{oxa" begins an embedded tag,
    // which runs inside any HTML attribute value a module writes back.
    for (const char opener : {'<', '{'}) {
        const char* const replacement = opener == '<' ? "&lt;" : "&#123;";
        // Must equal the length of the replacement text, because the search resumes right behind
        // it.
        const OXAUInt32 replacementLength = opener == '<' ? 4 : 6;
        position = 0;
        while (string_io.Find(opener, position, kOXAToEnd, 0, found)) {
            const OXAUInt32 remaining = string_io.GetLength() - found;
            const char* tag = string_io.GetCStringAccess() + found;
            // The opener and "oxa" take 4 bytes, the slash makes it 5. The length is tested first
            // so that BeginsWithOXA stays inside the string. "<OXA_x" becomes "&lt;OXA_x", while
            // "<b>" is passed over.
            const bool opening = remaining >= 4 && BeginsWithOXA(tag + 1);
            const bool closing = opener == '<' && remaining >= 5 && tag[1] == '/' && BeginsWithOXA(tag + 2);
            if (opening || closing) {
                string_io.ReplaceSubstring(found, 1, replacement);
                ++count;
                position = found + replacementLength;
            } else {
                position = found + 1;
            }
        }
    }
    // Removed delimiters and replaced openers are counted together.
    return count;
}

OXAUInt32 OXAStringUtility::NeutralizeEngineTags(OXAString& string_io)
{
    // Where EscapeEngineTags writes entities, this leaves the work to marks, which the encoders
    // above can resolve to the byte they stand for.
    return OXAInertText::Mark(string_io);
}

OXAString OXAStringUtility::GetEngineTagSafeString(const OXAString& string_i)
{
    OXAString result(string_i);
    NeutralizeEngineTags(result);
    return result;
}

namespace {

bool IsParameterNameCharacter(char c_i)
{
    // '-' belongs to the name, so "-password" is scanned as one word.
    return (c_i >= 'a' && c_i <= 'z') || (c_i >= 'A' && c_i <= 'Z') || (c_i >= '0' && c_i <= '9') || c_i == '-' ||
           c_i == '_';
}

bool IsBlank(char c_i)
{
    return c_i == ' ' || c_i == '\t' || c_i == '\r' || c_i == '\n';
}

// The end of the parameter value starting at position_i.
OXAUInt32 ParameterValueEnd(const char* text_i, OXAUInt32 length_i, OXAUInt32 position_i)
{
    // position_i must be below length_i, as this byte is read unchecked. The result always lies
    // beyond position_i, so the caller's scan moves forward.
    const char first = text_i[position_i];
    OXAUInt32 p = position_i + 1;
    if (first == '"' || first == '\'' || first == '\x01') {
        while (p < length_i && text_i[p] != first)
            ++p;
        // The closing quote belongs to the value; without one the value runs to the end of the
        // text.
        return p < length_i ? p + 1 : length_i;
    }
    if (first == '{') {
        // Braces nest, and those inside quotes do not count: in {a "}" b}c the quoted brace is
        // skipped and the result is 9, just behind the brace that closes the first.
        OXAUInt32 depth = 1;
        char quote = 0;
        for (; p < length_i && depth > 0; ++p) {
            const char c = text_i[p];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\x01') {
                quote = c;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}') {
                --depth;
            }
        }
        return p;
    }
    // An unquoted value ends before a blank or the '>' of its tag, which stays in the text.
    while (p < length_i && !IsBlank(text_i[p]) && text_i[p] != '>')
        ++p;
    return p;
}

}  // namespace

bool OXAStringUtility::IsSecretParameterName(const OXAString& name_i)
{
    OXAUInt32 found = 0;
    // A name that merely contains one of the words counts, in any letter case, such as
    // "-OldPassword2".
    return name_i.Find("password", 0, kOXAToEnd, kOXAIgnoreCase, found) ||
           name_i.Find("passphrase", 0, kOXAToEnd, kOXAIgnoreCase, found);
}

OXAString OXAStringUtility::GetTextWithSecretsHidden(const OXAString& tagText_i)
{
    const char* const text = tagText_i.GetCStringAccess();
    const OXAUInt32 length = tagText_i.GetLength();
    OXAString result;
    OXAUInt32 copied = 0;
    OXAUInt32 p = 0;
    while (p < length) {
        if (!IsParameterNameCharacter(text[p]) || (p > 0 && IsParameterNameCharacter(text[p - 1]))) {
            ++p;
            continue;
        }
        const OXAUInt32 nameStart = p;
        while (p < length && IsParameterNameCharacter(text[p]))
            ++p;
        const OXAUInt32 nameEnd = p;
        OXAUInt32 q = p;
        while (q < length && IsBlank(text[q]))
            ++q;
        // A word without '=' is no assignment. p already stands behind it, so the scan goes on
        // from there.
        if (q >= length || text[q] != '=')
            continue;
        ++q;
        while (q < length && IsBlank(text[q]))
            ++q;
        // The value of another parameter is not skipped: the scan resumes right after the name, so
        // a secret assigned inside a nested value is looked at too.
        if (q >= length || !IsSecretParameterName(tagText_i.GetSubstring(nameStart, nameEnd - nameStart)))
            continue;
        const OXAUInt32 valueEnd = ParameterValueEnd(text, length, q);
        // The text up to the value is kept, including '=' and blanks. In -password='x y' -id=3 the
        // value runs from 10 to 15, and the result is -password="****" -id=3.
        result.Append(text + copied, q - copied);
        result.Append("\"****\"");
        copied = valueEnd;
        p = valueEnd;
    }
    // A hidden value ends beyond 0, so 0 means that nothing was hidden.
    if (copied == 0)
        return tagText_i;
    result.Append(text + copied, length - copied);
    return result;
}

// ---------------------------------------------------------------------------
// Numbers

namespace {

// The digits written backwards from the end of an area of their own, then
// made one string: a row of numbers costs one string each, not one growth
// per digit.
OXAString DigitsOf(OXAUInt32 magnitude_i, bool negative_i, OXAUInt8 radix_i, OXAUInt8 minimumDigitCount_i)
{
    // A radix that cannot be written gives an empty string, not an error.
    if (radix_i < 2 || radix_i > 36)
        return OXAString();
    if (minimumDigitCount_i < 1) {
        OXA_STATE_WARNING("minimumDigitCount_i < 1");
        minimumDigitCount_i = 1;
    }
    // 255 zeros at most, or 32 binary digits, and a sign.
    char area[260];
    char* const end = area + sizeof area;
    char* first = end;
    // The test comes after the first digit, so that 0 is written as "0". Digits arrive lowest
    // first: 26 in radix 16 gives 'A', then '1', and reads "1A".
    do {
        *--first = kRadixDigit[magnitude_i % radix_i];
        magnitude_i /= radix_i;
    } while (magnitude_i != 0);
    // The sign comes after the padding and is not counted as a digit: -5 with at least 3 digits
    // becomes "-005".
    while (end - first < minimumDigitCount_i)
        *--first = '0';
    if (negative_i)
        *--first = '-';
    return OXAString(first, static_cast<OXAUInt32>(end - first));
}

} // namespace

OXAString OXAStringUtility::GetStringRepresentation(OXAUInt32 value_i, OXAUInt8 radix_i,
                                                    OXAUInt8 minimumDigitCount_i)
{
    return DigitsOf(value_i, false, radix_i, minimumDigitCount_i);
}

OXAString OXAStringUtility::GetStringRepresentation(OXASInt32 value_i, OXAUInt8 radix_i,
                                                    OXAUInt8 minimumDigitCount_i)
{
    // The most negative value keeps its true magnitude.
    if (value_i < 0)
        return DigitsOf(0u - static_cast<OXAUInt32>(value_i), true, radix_i, minimumDigitCount_i);
    return DigitsOf(static_cast<OXAUInt32>(value_i), false, radix_i, minimumDigitCount_i);
}

OXAString OXAStringUtility::GetStringRepresentation(double value_i, OXAUInt8 fractionDigitCount_i)
{
    // Ordinary magnitudes fit the small area; larger texts get an area of
    // their exact size, never a truncated or overrun one.
    char area[56];
    // The width of 4 pads short numbers with blanks in front: 1.5 with one fraction digit becomes
    // " 1.5". snprintf returns the full length without the closing zero, even when area is too
    // small.
    int needed = std::snprintf(area, sizeof area, "%*.*f", 4, static_cast<int>(fractionDigitCount_i), value_i);
    if (needed < 0)
        return OXAString();
    if (static_cast<size_t>(needed) < sizeof area)
        return OXAString(area, static_cast<OXAUInt32>(needed));
    // The extra byte is for the closing zero, which is not part of the returned string.
    std::vector<char> large(static_cast<size_t>(needed) + 1);
    std::snprintf(large.data(), large.size(), "%*.*f", 4, static_cast<int>(fractionDigitCount_i), value_i);
    return OXAString(large.data(), static_cast<OXAUInt32>(needed));
}

double OXAStringUtility::GetNumericalRepresentation(const OXAString& string_i)
{
    // atof reads the number at the front and ignores what follows; text without one gives 0.
    return std::atof(string_i.GetCStringAccess());
}

OXASInt32 OXAStringUtility::GetNumericalRepresentation(const OXAString& string_i, OXAUInt8 radix_i)
{
    // A refused radix and blank text both give 0, which a caller cannot tell from a parsed zero.
    if (radix_i == 0 || radix_i > 36)
        return 0;
    OXAString text = Trimmed(string_i);
    if (text.IsEmpty())
        return 0;
    // After this, one range of letters covers both cases.
    text.ConvertToUppercase();
    const char* bytes = text.GetCStringAccess();
    const OXAUInt32 length = text.GetLength();
    OXAUInt32 i = 0;
    bool negative = false;
    if (bytes[0] == '-') {
        negative = true;
        ++i;
    } else if (bytes[0] == '+') {
        ++i;
    }
    // Unsigned arithmetic wraps around: "4294967295" in radix 10 sets all 32 bits and comes back
    // as -1.
    OXAUInt32 value = 0;
    for (; i < length && bytes[i] != 0; ++i) {
        // The first character that is no digit of the radix ends the number, and what was read so
        // far counts: "12x" gives 12 in radix 10, "0x1F" gives 0 in radix 16. Commas are skipped
        // in radix 10, so "1,234" gives 1234.
        char byte = bytes[i];
        OXAUInt32 digit;
        if (radix_i == 10 && byte == ',')
            continue;
        if (byte >= '0' && byte <= '9')
            digit = static_cast<OXAUInt32>(byte - '0');
        else if (radix_i != 10 && byte >= 'A' && byte <= 'Z')
            digit = static_cast<OXAUInt32>(byte - 'A' + 10);
        else
            break;
        if (digit >= radix_i)
            break;
        value = value * radix_i + digit;
    }
    if (negative)
        value = 0u - value;
    return static_cast<OXASInt32>(value);
}

OXAString OXAStringUtility::GetHexCodesFromString(const OXAString& string_i)
{
    const OXAUInt8* bytes = reinterpret_cast<const OXAUInt8*>(string_i.GetCStringAccess());
    const OXAUInt32 length = string_i.GetLength();
    if (length == 0)
        return OXAString();
    OXAString result;
    // Each byte gives two digits, the high half first, so the length is known beforehand: "AB"
    // becomes "4142".
    char* out = result.ReserveLength(2 * length);
    for (OXAUInt32 i = 0; i < length; ++i) {
        *out++ = kUpperHexDigit[bytes[i] >> 4];
        *out++ = kUpperHexDigit[bytes[i] & 0x0F];
    }
    return result;
}

OXAString OXAStringUtility::GetStringFromHexCodes(const OXAString& string_i)
{
    // An odd last digit is dropped: "4F4" has one pair and gives the single character 'O'.
    const OXAUInt32 pairs = string_i.GetLength() / 2;
    OXAString result;
    result.Reserve(pairs);
    for (OXAUInt32 i = 0; i < pairs; ++i)
        result.Append(static_cast<char>(GetNumericalRepresentation(string_i.GetSubstring(2 * i, 2), 16)));
    return result;
}

// ---------------------------------------------------------------------------
// IPv4 allow/deny rules

bool OXAStringUtility::ValidateIP(const OXAString& address_i, const OXATokenizedString& rules_i,
                                  OXAString* matchedRule_o)
{
    // The matching rule with the most weight decides, and an address that no rule matches is
    // refused. A rule is an action, a colon and a four-part pattern, such as "a:10.0.*.*".
    const OXAString dot(".");
    OXATokenizedString address(address_i, dot);
    if (address.GetTokenCount() != 4)
        return false;
    // '*' is a wildcard in rules only. This return and the one above leave matchedRule_o
    // unwritten.
    for (OXAUInt32 part = 0; part < 4; ++part)
        if (address[part] == "*")
            return false;

    bool decided = false;
    OXAUInt32 bestMask = 0;
    bool answer = false;
    OXAString matchedPattern;
    for (OXAUInt32 index = 0; index < rules_i.GetTokenCount(); ++index) {
        OXAString rule = Trimmed(rules_i[index]);
        OXAUInt32 colon = 0;
        // Entries without a colon, or below without four parts, are passed over and do not affect
        // the answer.
        if (!rule.Find(':', 0, kOXAToEnd, 0, colon))
            continue;
        OXAString action = Trimmed(rule.GetSubstring(0, colon));
        OXAString pattern = Trimmed(rule.GetSubstring(colon + 1, kOXAToEnd));
        OXATokenizedString parts(pattern, dot);
        if (parts.GetTokenCount() != 4)
            continue;
        // A part matched literally sets a bit, the first part the highest: 10.*.*.* gives 8 and
        // *.0.0.1 gives 4 + 2 + 1 = 7, so an earlier part outweighs all later ones together.
        OXAUInt32 mask = 0;
        bool matches = true;
        for (OXAUInt32 part = 0; part < 4 && matches; ++part) {
            OXAString text = parts[part];
            if (text == "*")
                continue;
            // Parts are compared as text, not as numbers, so "010" does not match "10".
            if (text.CompareTo(address[part], kOXAIgnoreCase) == kOXAEqual)
                mask |= 1u << (3 - part);
            else
                matches = false;
        }
        if (!matches)
            continue;
        const bool allows = action.CompareTo("a", kOXAIgnoreCase) == kOXAEqual;
        const bool denies = action.CompareTo("d", kOXAIgnoreCase) == kOXAEqual;
        if (!decided || mask > bestMask) {
            decided = true;
            bestMask = mask;
            matchedPattern = pattern;
            // An action other than "a" counts as a refusal here.
            answer = allows;
        } else if (mask == bestMask && answer && denies) {
            // At equal weight a deny replaces an allow, while a later allow does not replace a
            // deny, so the order of such rules does not change the answer.
            matchedPattern = pattern;
            answer = false;
        }
    }
    // Receives the pattern without its action, or an empty string when no rule matched.
    if (matchedRule_o)
        *matchedRule_o = matchedPattern;
    return answer;
}
