// Stateless text utilities: URL, HTML-entity and backslash codecs, numbers in
// any radix from 2 to 36, fixed-point doubles, hexadecimal codes, the IPv4
// allow/deny rule check, the defusing of engine tags in request data, and the
// MIME multipart parsers (whole and streamed) that save uploads to disk.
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
class OXAStringID;
class OXATokenizedString;
template <class N, class V>
class TOXANameValuePairList;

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
    // For a value inside an HTML attribute or element that a page then runs
    // through the engine: & < > " and { as entities (so no embedded engine
    // tag runs), every other byte as it is.
    static OXAString GetHTMLAttributeSafeString(const OXAString& string_i);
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

    // Marks text taken from a request or written by a visitor
    // (OXAInertText::Mark), so that no tag that splits, joins or stores it
    // ever runs it as an engine tag; the page shows it as typed. Gives the
    // number of bytes marked. Every tag that writes such text back calls it.
    static OXAUInt32 NeutralizeEngineTags(OXAString& string_io);
    // For text that the engine never reads again (an action's response,
    // text already HTML-encoded): writes "&lt;" in place of each "<" that
    // begins "<oxa" or "</oxa" and "&#123;" in place of each "{" that begins
    // "{oxa", in any letter case, and drops the byte 0x01. Gives the number
    // of replacements and dropped bytes.
    static OXAUInt32 EscapeEngineTags(OXAString& string_io);

    // Whether the text is an HTTP token, and so may name a header: not
    // empty, only ASCII letters, digits and !#$%&'*+-.^_`|~.
    static bool IsHTTPToken(const OXAString& text_i);
    static OXAString GetEngineTagSafeString(const OXAString& string_i);

    // Whether a tag parameter of this name holds a secret: its name holds
    // "password" or "passphrase" in any letter case.
    static bool IsSecretParameterName(const OXAString& name_i);
    // The text of a tag with the value of each secret parameter written as
    // "****" (delimiters included), for error pages, traces and logs. Values
    // may be quoted, between 0x01 bytes, embedded tags or bare words; one
    // left open is hidden to the end.
    static OXAString GetTextWithSecretsHidden(const OXAString& tagText_i);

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

    // Free file names (with the multipart parsers below, the only members
    // that touch the file system).
    // Changes the path's name until nothing of that name exists in its
    // folder: the stem (the name up to its last '.') gets 1, 2, 3 ...
    // before the extension ("photo.jpg" -> "photo1.jpg", then "photo2.jpg").
    // True when the path is free (unchanged when it was
    // free already, or when its folder does not exist); false for a path
    // without a name or when the file layer throws (the path is then the
    // last candidate tried). Finding is not taking: another process
    // can take the name before the caller creates the file, so callers that
    // create it use CreateAvailableFile.
    static bool FindAvailableFilename(OXAFileSpecification& specification_io);
    // The same search, creating the file as it goes (OXAFile::Create, which
    // is exclusive): a name taken between the test and the creation is passed
    // over, so two callers never end up with one file. True with the new,
    // empty file at the path; false when the name is empty,
    // the file cannot be created for another reason, or the file layer throws.
    // The file gets the mode given (OXAFile::Create), by default
    // OXAFile::kDefaultFileMode.
    static bool CreateAvailableFile(OXAFileSpecification& specification_io);
    static bool CreateAvailableFile(OXAFileSpecification& specification_io, unsigned int mode_i);

    // Names the server would not send as they are. A runnable extension is
    // one that Apache hands to a program instead of sending the file (this
    // engine's ".oxa" and ".oxamodule", PHP's ".php", ".php3" to ".php8",
    // ".phtml", ".pht", ".phps", ".phar", and ".shtml", ".cgi", ".pl"), in
    // any letter case, with its dot.
    static bool IsRunnableExtension(const OXAString& extension_i);
    // True when a file a tag writes from request data must not get this
    // path: one of its segments ("/"-separated; empty, "." and ".." ones are
    // passed over) begins with "." (".htaccess" configures Apache) or has a
    // runnable extension anywhere after its first byte (Apache's handlers
    // also match inner extensions: "x.php.txt").
    static bool IsRunnableOrHiddenPath(const OXAString& path_i);

    // MIME multipart ----------------------------------------------------------
    //
    // Each part's headers give its disposition type, name, file name, nested
    // boundary, content type and transfer encoding. Entries go to the list
    // (when one is given) in the order of the parts, keyed by case-insensitive
    // names; a name may occur more than once:
    //   form-data without a file name: name -> the body text, unchanged;
    //   any disposition other than form-data and attachment: name -> body text;
    //   a saved upload (form-data, or attachment, with a file name): name ->
    //     the name stored in the upload folder, and, when that differs from the
    //     client's file name (less its path), name + "_Original" -> the
    //     client's file name.
    // A part whose content type begins with "multipart/" is parsed again with
    // its own boundary, its entries taking its place in the order.
    //
    // Uploads are hostile input. One is saved only when the upload folder is
    // not empty, its file name holds no control byte and is neither "." nor
    // "..", a pattern (regular expressions, tried in order; one that does not
    // compile is passed over) matches the name, and its body is at most
    // sizeLimitKilobytes * 1024 bytes (0: no limit). The file is created new
    // (never over an existing item) directly in the upload folder, at the
    // first free variant of the name ("photo1.jpg" for a taken "photo.jpg");
    // the folder is created when missing. An attachment whose transfer
    // encoding is "base64" is saved decoded (the limit counts it encoded);
    // everything else is saved as received. An upload that cannot be saved,
    // or whose write fails, leaves no file and no entry and is not reported.
    // Multiparts nested more than 16 deep are not parsed (false, or -1).
    // Parses running at once never share a file: a name taken meanwhile moves
    // the upload on to the next free one. No state of their own, no locks.

    typedef TOXANameValuePairList<OXAStringID, OXAString> MultipartEntryList;

    // Parses the parts of the region of length_i bytes at start_i of message_i.
    // False when the region holds no closing delimiter ("--" boundary "--") or
    // no delimiter ("--" boundary) before it: nothing is parsed then.
    // Otherwise the result of the last part handled (true unless that was a
    // nested multipart that failed so). Text before the first delimiter and
    // after the closing one is ignored; a part without the blank line that
    // ends its headers stops the parse there.
    static bool ParseMultipartMessage(const OXAString& message_i, const OXAString& boundary_i,
                                      const OXAUInt32& start_i, const OXAUInt32& length_i,
                                      const OXAString& uploadFolder_i, const OXATokenizedString& patterns_i,
                                      const OXAUInt32& sizeLimitKilobytes_i, MultipartEntryList* list_o);
    // One part: its header text cut out, its body the region of bodyLength_i
    // bytes at bodyStart_i of message_i. True unless it is a nested multipart
    // that gives false.
    static bool ParseMessagePart(const OXAString& message_i, const OXAString& headerText_i,
                                 const OXAUInt32& bodyStart_i, const OXAUInt32& bodyLength_i,
                                 const OXAString& uploadFolder_i, const OXATokenizedString& patterns_i,
                                 const OXAUInt32& sizeLimitKilobytes_i, MultipartEntryList* list_o);
    // As above, for mail: body_o receives the body text of each part whose
    // disposition is neither form-data nor attachment (the last such part
    // wins; a nested multipart gives its whole raw body, and its own parts are
    // parsed without this).
    static bool ParseMultipartMessage_ReturnBody(const OXAString& message_i, const OXAString& boundary_i,
                                                 const OXAUInt32& start_i, const OXAUInt32& length_i,
                                                 const OXAString& uploadFolder_i,
                                                 const OXATokenizedString& patterns_i,
                                                 const OXAUInt32& sizeLimitKilobytes_i, OXAString& body_o,
                                                 MultipartEntryList* list_o);
    static bool ParseMessagePart_ReturnBody(const OXAString& message_i, const OXAString& headerText_i,
                                            const OXAUInt32& bodyStart_i, const OXAUInt32& bodyLength_i,
                                            const OXAString& uploadFolder_i, const OXATokenizedString& patterns_i,
                                            const OXAUInt32& sizeLimitKilobytes_i, OXAString& body_o,
                                            MultipartEntryList* list_o);

    // Streamed multipart: the body is pulled through readProc_i and uploads
    // are written as their data arrives (only the bytes that may begin the
    // next delimiter are held back). The read function gets a buffer of
    // kMultipartReadBufferSize bytes, the count kMultipartReadCount and the
    // context; it answers true with the count set to the bytes it delivered,
    // or false. A read that delivers nothing, or more than the buffer holds,
    // counts as false.
    //
    // pending_io holds bytes read and not yet consumed: the caller may fill it
    // first; on return it holds the unconsumed rest. Entries and files are
    // those of the whole-message parser, except that a part whose disposition
    // is neither form-data nor attachment and that has no name is entered as
    // "OXA_MultipartMessage_Part" and its number in its level (from 1), and
    // attachments are stored as received (no Base64 decoding). An upload
    // found longer than the limit is consumed in full and deleted.
    typedef bool (*MultipartReadProc)(void* buffer_o, unsigned int& count_io, void* context_i);
    static constexpr unsigned int kMultipartReadCount = 8192;
    static constexpr unsigned int kMultipartReadBufferSize = 8208;

    // Consumes one multipart level of a body of contentLength_i bytes, up to
    // and including its closing delimiter's "--" (the line end after it stays
    // in pending_io). Gives the bytes consumed, or -1 when a read fails or the
    // body ends before an expected delimiter, line end or blank line; the
    // entries and files of complete parts before stay.
    static OXASInt32 ParseMultipartMessageStream(MultipartReadProc readProc_i, void* context_i,
                                                 const OXAUInt32& contentLength_i, OXAString& pending_io,
                                                 const OXAString& boundary_i, const OXAString& uploadFolder_i,
                                                 const OXATokenizedString& patterns_i,
                                                 const OXAUInt32& sizeLimitKilobytes_i, MultipartEntryList* list_o);
    // One part whose headers were consumed and whose body begins pending_io;
    // remaining_i counts the body bytes not yet consumed (those pending
    // included), delimiter_i is "--" and the boundary. Gives the bytes of the
    // part's body it consumed (0 for none; a dropped upload consumes none), or -1.
    static OXASInt32 ParseMessagePartStream(MultipartReadProc readProc_i, void* context_i,
                                            const OXASInt32& remaining_i, OXAString& pending_io,
                                            const OXAString& delimiter_i, const OXAString& headerText_i,
                                            const OXAUInt32& partNumber_i, const OXAString& uploadFolder_i,
                                            const OXATokenizedString& patterns_i,
                                            const OXAUInt32& sizeLimitKilobytes_i, MultipartEntryList* list_o);
};

#endif
