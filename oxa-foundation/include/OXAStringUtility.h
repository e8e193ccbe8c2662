// Stateless text utilities: URL, HTML-entity and backslash codecs, numbers in
// any radix from 2 to 36, fixed-point doubles, hexadecimal codes, the IPv4
// allow/deny rule check, and the defusing of engine tags in request data.
//
// All members are static; the class is never instantiated. In-place
// operations change the string passed to them; each has a Get... twin that
// works on a copy. Text is handled as bytes (no character-set conversion);
// the entity table maps names to ISO 8859-1 byte values.
//
// Failures: malformed input is never an error (an invalid escape, an unknown
// entity or a short code stays as text; a number parse stops at the first
// byte that is not a digit; the IP check answers false). Only an allocation
// failure of the string layer passes to the caller.
//
// Thread safety: re-entrant; only arguments and constant tables are touched.
#ifndef OXASTRINGUTILITY_H
#define OXASTRINGUTILITY_H

#include "OXAString.h"

class OXAFileSpecification;
class OXATokenizedString;

// The digit alphabet of the radix conversions.
extern const char kRadixDigit[37];

class OXAStringUtility
{
public:
    OXAStringUtility() = delete;

    // '0'..'9'.
    static bool IsDigit(char character_i);
    // The byte values 65 ('A') to 122 ('z'), so also [ \ ] ^ _ and the grave
    // accent; false from 0x80 up.
    static bool IsAlpha(char character_i);
    static bool IsAlphaDigit(char character_i);

    // Replaces each of  blank " # $ % & + ; < = > ? @ [ \ ] ^ ` { | }  (and,
    // with pathFlag_i, / : ~) by '%' and two upper-case hex digits; every
    // other byte stays. True when anything was encoded.
    static bool URLEncode(OXAString& string_io, bool pathFlag_i);
    static OXAString GetURLEncodedString(const OXAString& string_i, bool pathFlag_i);
    // '+' becomes a blank; "%XX" escapes are decoded from the end backward, so
    // a decoded byte can complete an earlier escape ("%4%31" gives "A").
    // True when anything changed.
    static bool URLDecode(OXAString& string_io);
    static OXAString GetURLDecodedString(const OXAString& string_i);

    // & < > " as entities, 0xA0..0xFF as named entities, 0x80..0x9F as "&#nnn;";
    // every other byte is copied.
    static OXAString GetHTMLEncodedString(const OXAString& string_i);
    // Named entities (letter case significant) to their bytes; numeric
    // references and unknown names stay.
    static void HTMLDecode(OXAString& string_io);
    static OXAString GetHTMLDecodedString(const OXAString& string_i);

    // Backslash, TAB, LF, VT and CR to \\ \t \n \v \r.
    static void EscapeString(OXAString& string_io);
    static OXAString GetEscapedString(const OXAString& string_i);
    // The reverse; with decimalCodeFlag_i also "\ddd" (first digit 0..2) to the
    // byte ddd modulo 256.
    static void UnescapeString(OXAString& string_io, bool decimalCodeFlag_i);
    static OXAString GetUnescapedString(const OXAString& string_i, bool decimalCodeFlag_i);

    // Writes "&lt;" in place of each "<" that begins "<oxa" or "</oxa" (any
    // letter case), so text taken from a request or written by a visitor is
    // never run as an engine tag. Gives the number of replacements. Every tag
    // that writes such text back calls it.
    static OXAUInt32 NeutralizeEngineTags(OXAString& string_io);
    static OXAString GetEngineTagSafeString(const OXAString& string_i);

    // Digits of the value in radix_i (2..36; otherwise the empty string),
    // upper-case letters above 9, at least minimumDigitCount_i digits (0 warns
    // and counts as 1). The signed form puts "-" before the magnitude.
    static OXAString GetStringRepresentation(OXAUInt32 value_i, OXAUInt8 radix_i = 10,
                                             OXAUInt8 minimumDigitCount_i = 1);
    static OXAString GetStringRepresentation(OXASInt32 value_i, OXAUInt8 radix_i = 10,
                                             OXAUInt8 minimumDigitCount_i = 1);
    // printf's "%*.<n>f" with field width 4: right-aligned, at least four
    // characters, no decimal point when fractionDigitCount_i is 0.
    static OXAString GetStringRepresentation(double value_i, OXAUInt8 fractionDigitCount_i);

    // atof of the text.
    static double GetNumericalRepresentation(const OXAString& string_i);
    // Integer in radix_i (at most 36; 0 gives 0): blanks, tabs, CR and LF
    // trimmed, one sign, then digits up to the first byte that is not a digit
    // of the radix; in radix 10 ',' is skipped. Computed modulo 2^32.
    static OXASInt32 GetNumericalRepresentation(const OXAString& string_i, OXAUInt8 radix_i);

    // Every byte as two upper-case hex digits ("AB" gives "4142").
    static OXAString GetHexCodesFromString(const OXAString& string_i);
    // The inverse; an incomplete last pair is ignored.
    static OXAString GetStringFromHexCodes(const OXAString& string_i);

    // Allow/deny decision for a dotted IPv4 address against rules of the form
    // "a:pattern" (allow) or "d:pattern" (deny), one per token, a pattern being
    // four parts each "*" or the text of an address part (letter case
    // ignored). The most specific matching rule decides (fixed parts weigh 8,
    // 4, 2, 1 from the left); at equal specificity a later deny overrides an
    // earlier allow, never the reverse. No matching rule gives false.
    // matchedRule_o (optional) gets the deciding pattern (empty when none);
    // it is left untouched when the address is not four parts or has a part
    // that is exactly "*".
    static bool ValidateIP(const OXAString& address_i, const OXATokenizedString& rules_i,
                           OXAString* matchedRule_o = nullptr);

    // Free file names (the only members that touch the file system).
    // Changes the specification's name until nothing of that name exists in
    // its folder: the stem (the name up to its last '.') gets 1, 2, 3 ...
    // before the extension ("photo.jpg" -> "photo1.jpg", then "photo2.jpg").
    // True when the specification names a free path (unchanged when it was
    // free already, or when its folder does not exist); false for a path
    // without a name or when the file layer throws (the specification then
    // names the last candidate tried). Finding is not taking: another process
    // can take the name before the caller creates the file, so callers that
    // create it use CreateAvailableFile.
    static bool FindAvailableFilename(OXAFileSpecification& specification_io);
    // The same search, creating the file as it goes (OXAFile::Create, which
    // is exclusive): a name taken between the test and the creation is passed
    // over, so two callers never end up with one file. True with the new,
    // empty file named by the specification; false when the name is empty,
    // the file cannot be created for another reason, or the file layer throws.
    static bool CreateAvailableFile(OXAFileSpecification& specification_io);
};

#endif
