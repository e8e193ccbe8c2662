// OXAInertText: text that came from a request or from a visitor's earlier
// request, carried through the engine so that it is never read as syntax.
//
// Marking replaces, in place, each byte that the engine or the search
// language could read as syntax by a control byte of its own (one byte for
// one, so a split, a trim or a replace by any tag cuts no mark in half):
//
//   "<" 0x02   "{" 0x03   "&" 0x04   '"' 0x05   "'" 0x06   "*" 0x07
//   0x01 (the engine's parameter delimiter) 0x08
//
// Marking is idempotent: marked text comes out of it unchanged, so a tag
// may mark a parameter that already holds request text. The bytes 0x02-0x08
// are the engine's own: a visitor's are read as the characters they stand
// for; a lone 0x0E is written as 0x0E twice. The tag tokenizer never sees "<" or "{" in marked text, the
// placeholders that tags expand ("&oxa...;") never form, a quoted value is
// never ended and the search language's markers are never forged, however
// tags split, join, replace, loop over or store the text: every piece of
// it keeps the marks of its bytes, and text joined to it keeps its own
// reading.
//
// The marks never leave the engine. The page's response writes each marked
// byte as the byte it stands for, except that a "<" beginning "<oxa" or
// "</oxa" and a "{" beginning "{oxa" (any letter case) are written as
// "&lt;" and "&#123;", so the browser shows them as typed (UnmarkForPage);
// mail, files, header lines and database values get the exact bytes
// (Unmark). A stored value keeps its marks beside its exact bytes
// (SplitMarks, JoinMarks).
//
// A page that holds the bytes 0x02-0x08 or 0x0E raw has them read as marks.
//
// No state; every function is thread-safe.
#ifndef OXAINERTTEXT_H
#define OXAINERTTEXT_H

#include "OXAString.h"
#include "OXATypes.h"

class OXAInertText
{
public:
    static constexpr char kMarkedLess = '\x02';
    static constexpr char kMarkedBrace = '\x03';
    static constexpr char kMarkedAmpersand = '\x04';
    static constexpr char kMarkedQuote = '\x05';
    static constexpr char kMarkedApostrophe = '\x06';
    static constexpr char kMarkedStar = '\x07';
    static constexpr char kMarkedDelimiter = '\x08';
    static constexpr char kEscape = '\x0E';

    // Marks every syntax byte of the text; marks and escapes already there
    // stay as they are. Gives the number of bytes marked or escaped.
    static OXAUInt32 Mark(OXAString& text_io);
    static OXAString Marked(const OXAString& text_i);

    // The exact bytes: each mark becomes the byte it stands for; an escape
    // gives the byte after it (a lone escape at the end gives nothing).
    static void Unmark(OXAString& text_io);
    static OXAString Unmarked(const OXAString& text_i);

    // As Unmark, but a marked "<" that begins "<oxa" or "</oxa" becomes
    // "&lt;" and a marked "{" that begins "{oxa" becomes "&#123;".
    static void UnmarkForPage(OXAString& text_io);

    // Whether the text holds a mark or an escape.
    static bool HasMarks(const char* bytes_i, OXAUInt32 length_i);
    static bool HasMarks(const OXAString& text_i) { return HasMarks(text_i.GetCStringAccess(), text_i.GetLength()); }

    // Whether the byte is a mark, and the byte it stands for.
    static bool IsMark(char byte_i) { return byte_i >= kMarkedLess && byte_i <= kMarkedDelimiter; }
    static char GetMarkedByte(char mark_i);

    // A marked text as its exact bytes and the marks beside them: the
    // positions (in the exact bytes) of every byte that was marked or
    // escaped, in decimal, separated by ","; empty for a text without marks.
    static void SplitMarks(const OXAString& marked_i, OXAString& exact_o, OXAString& marks_o);
    // The marked text again. A position past the end, out of order or not a
    // number ends the list there; a position whose byte cannot be marked is
    // passed over. The marks kAllMarked mark every byte (a file a visitor
    // uploaded).
    static OXAString JoinMarks(const OXAString& exact_i, const OXAString& marks_i);
    static constexpr const char* kAllMarked = "*";
    // The marks of bytes appended at offset_i to a text marked by marks_io
    // (all of it when either is kAllMarked).
    static void AppendMarks(OXAString& marks_io, const OXAString& added_i, OXAUInt32 offset_i);

    // A file's marks, kept beside its bytes in the extended attribute
    // "user.oxa.marks". Store removes the attribute for empty marks; false
    // when the file system keeps none (the caller must not keep the file's
    // new bytes then). Load gives empty marks for a file without them.
    static bool StoreFileMarks(const OXAString& path_i, const OXAString& marks_i);
    static OXAString LoadFileMarks(const OXAString& path_i);
};

#endif
