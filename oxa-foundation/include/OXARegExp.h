// OXARegExp: the system's own regular-expression engine; OXARegExpPattern: one
// node of a compiled expression.
//
// Dialect (not POSIX, not PCRE):
// - Class names and escapes are first rewritten as plain text, in a fixed
//   order: [:alpha:] [:alnum:] [:digit:] [:lower:] [:upper:] [:blank:]
//   [:cntrl:] [:graph:] [:print:] [:punct:] [:space:] [:xdigit:], then \c \C
//   \d \D \s \S \w \W, and last \f \n \r \t \v (to their bytes). A class name
//   is a whole set on its own: [[:digit:]] does not compile.
// - Items: a byte, "." (any byte but CR and LF), "\" with one of $()*+.?[\]^{}
//   (that byte), a set [..] or [^..] (ranges x-y; "-" first or last, "]"
//   right after "[" and "\" are members), a group ( .. ). Groups do not nest;
//   at most 9 per expression. One "|" per group body or per stretch between
//   groups; the first alternative that matches wins.
// - Quantifiers + * ? {m} {m,} {,n} {m,n} (numbers cut to 255; a maximum of 0
//   or none means no limit). "^" and "$" anchor the stretch, alternative or
//   group body they start or end, at line starts and line ends (CR or LF).
// - Matching is greedy without backtracking: every item takes as many bytes
//   as it can and never gives any back, so a*a never matches.
// - A repetition of something that matched no bytes stops (and counts as
//   having reached its minimum): (a*)* and (b?)+ end.
// - Bytes 1 and 2 serve as markers while compiling; an expression holding
//   them is cut at them.
//
// Results: Compile gives 0, or the position (from 1) in the rewritten working
// text of a bracketing error (a nested group, an unclosed group or set, a
// brace block without "}"), or kOXARegExpPieceError for any other malformed
// piece. Matching never reports an error.
//
// Group table: entry 0 is the last match, entries 1..9 the groups. Execute
// leaves entries written by failed tries in the table (and entry 0 of the
// previous match when it finds none); after a success every group holds its
// span from the successful try.
//
// Lifetime: an OXARegExp owns its tree; every node points into its owner's
// group table, so the object is neither copied nor moved. An object is meant
// to be compiled once: a second Compile appends its units to the first's and
// goes on numbering groups. After a failed compilation Execute finds nothing.
//
// Speed: an expression without groups that needs a certain byte (the "b"
// of "a*b") finds nothing at once in a text without that byte, rather than
// trying every offset. A "^" is tested before its stretch is matched, so an
// anchored expression is tried only where lines start; and after a failed
// try that began in a run of bytes of a leading repeated item ("[a-z]+@"),
// the next try begins after that run (the tries in between would fail the
// same way). An anchored expression such as the e-mail address check so
// runs in time linear in the text.
//
// Thread safety: one object is used by one thread at a time; there is no
// shared state between objects.
#ifndef OXAREGEXP_H
#define OXAREGEXP_H

#include "OXAObject.h"
#include "OXAString.h"
#include "OXATypes.h"
#include "TOXAArray.h"

// Compile's and the parser's answer for a malformed piece.
constexpr OXAUInt32 kOXARegExpPieceError = 0xFFFFFFFFu;

// Groups an expression may hold (the table has one more entry, the match).
constexpr OXAUInt32 kOXARegExpMaximumGroupCount = 9;

struct RegExpGroupEntry
{
    OXAUInt32 myStart = 0;
    OXAUInt32 myLength = 0;
};

class OXARegExpPattern : private OXAObject
{
public:
    // Node flags.
    static constexpr OXAUInt16 kLineStartAnchor = 1;  // "^"
    static constexpr OXAUInt16 kLineEndAnchor = 2;    // "$"
    static constexpr OXAUInt16 kOneOrMore = 4;        // "+"
    static constexpr OXAUInt16 kZeroOrMore = 8;       // "*"
    static constexpr OXAUInt16 kZeroOrOne = 16;       // "?"
    static constexpr OXAUInt16 kBraceRepetition = 32; // "{m,n}"
    static constexpr OXAUInt16 kAnyByte = 64;         // "."
    static constexpr OXAUInt16 kNegatedSet = 128;     // "[^..]"
    static constexpr OXAUInt16 kAlternation = 256;    // two sub-patterns
    static constexpr OXAUInt16 kGroup = 512;          // records its span

    static constexpr OXAUInt32 kSetSize = 32; // bytes: one bit per byte value

    // Both pointers belong to the owning expression and outlive the node.
    OXARegExpPattern(RegExpGroupEntry* groupTable_i, OXAUInt32* groupCount_i);
    ~OXARegExpPattern() override;
    OXARegExpPattern(const OXARegExpPattern&) = delete;
    OXARegExpPattern& operator=(const OXARegExpPattern&) = delete;

    // Cuts the marked working text into units and appends each as a parsed
    // sub-pattern. 0, or the first unit's error.
    OXAUInt32 SetPattern(const OXAString& markedText_i);

    // Builds this node from a unit, an alternative or a group body. 0 or
    // kOXARegExpPieceError.
    OXAUInt32 ParsePattern(const OXAString& piece_i);

    // Reads the quantifier at position_i into the three results: the number
    // of bytes it took (0 when none stands there) or kOXARegExpPieceError.
    static OXAUInt32 ParseExtension(const OXAString& text_i, OXAUInt32 position_i, OXAUInt16& flags_io,
                                    OXAUInt8& minimum_o, OXAUInt8& maximum_o);

    // The length this node matches from offset_i, or -1 when it does not
    // match there. Records group spans on the way.
    OXASInt32 CheckPattern(const OXAString& text_i, OXAUInt32 offset_i) const;
    OXASInt32 CheckPattern(const char* text_i, OXAUInt32 textLength_i, OXAUInt32 offset_i) const;

    // The item that begins every match when it is a byte, a set or "."
    // repeated without a maximum, first in a stretch without alternatives
    // (lineStart_o: whether the stretch is anchored at a line start); null
    // otherwise.
    const OXARegExpPattern* FindLeadingRun(bool& lineStart_o) const;
    // Whether this single-byte item takes the byte.
    bool TakesByte(char byte_i) const;

    // A byte that every match of this node holds (a single-byte item that
    // must occur at least once, outside any alternation or group): true with
    // it in byte_o; false when no such byte is known.
    bool FindRequiredByte(OXAUInt8& byte_o) const;

    static void SetBits(OXAUInt8 byte_i, OXAUInt8* set_io) { set_io[byte_i >> 3] |= (OXAUInt8)(0x80 >> (byte_i & 7)); }
    static bool CheckBits(OXAUInt8 byte_i, const OXAUInt8* set_i)
    {
        return (set_i[byte_i >> 3] & (0x80 >> (byte_i & 7))) != 0;
    }

private:
    static void MyPatternDisposalProc(OXARegExpPattern*& element_io);

    OXARegExpPattern* AppendSubPattern();
    OXAUInt32 ParseGroup(const OXAString& piece_i);
    OXAUInt32 ParseSet(const OXAString& part_i);
    OXAUInt32 ParseItems(const OXAString& part_i);
    // One repetition: its length, or -1.
    OXASInt32 CheckOnce(const char* text_i, OXAUInt32 textLength_i, OXAUInt32 offset_i) const;

    OXAString mySourceText;
    TOXAArray<OXARegExpPattern*> mySubPatterns;
    RegExpGroupEntry* myGroupTable;
    OXAUInt32* myGroupCount;
    OXAUInt16 myFlags = 0;
    OXAUInt32 myGroupNumber = 0;
    OXAUInt8 myMinimum = 1;
    OXAUInt8 myMaximum = 1; // 0: no limit
    OXAUInt8 mySet[kSetSize] = {};
};

class OXARegExp : private OXAObject
{
public:
    OXARegExp();
    // Stores and compiles; a failure is not reported here (use Compile).
    explicit OXARegExp(const OXAString& expression_i);
    ~OXARegExp() override;
    OXARegExp(const OXARegExp&) = delete;
    OXARegExp& operator=(const OXARegExp&) = delete;

    // Stores the text and clears the group table and count; does not compile.
    // Always true.
    bool SetExpression(const OXAString& expression_i);

    // 0 on success; see the results at the top of this file.
    OXAUInt32 Compile(const OXAString& expression_i);

    // Searches text_i from start_i for the first offset where the expression
    // matches. Never tries a match at the very end of the text, so an empty
    // text, or a start at or past the length, finds nothing.
    bool Execute(const OXAString& text_i, OXAUInt32 start_i);

    // Entry 0; always true.
    bool GetMatch(OXAUInt32& start_o, OXAUInt32& length_o) const;
    // The group at index_i (0 is the first group); false, results unchanged,
    // when there is no such group.
    bool GetGroup(OXAUInt32 index_i, OXAUInt32& start_o, OXAUInt32& length_o) const;
    OXAUInt32 GetGroupCount() const { return myGroupCount; }

private:
    OXAString myExpression;
    RegExpGroupEntry myGroupTable[kOXARegExpMaximumGroupCount + 1];
    OXAUInt32 myGroupCount = 0;
    OXARegExpPattern myTopPattern;
    bool myCompilationFailed = false;
    // A byte every match holds, or -1: a text without it after the start
    // has no match, found without trying each offset. Kept only for
    // expressions without groups, whose failed tries leave nothing behind.
    int myRequiredByte = -1;
    // The leading repeated item (FindLeadingRun) and its stretch's anchor:
    // where the next try after a failed one begins.
    const OXARegExpPattern* myLeadingRun = nullptr;
    bool myLeadingRunAnchored = false;
    OXAUInt32 NextTry(const char* text_i, OXAUInt32 length_i, OXAUInt32 failed_i) const;
};

#endif
