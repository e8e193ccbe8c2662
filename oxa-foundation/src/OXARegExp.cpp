/*
 * Compiles a regular expression into a tree of patterns and searches text with it byte by byte.
 * Compile expands class names and escapes into plain sets, puts marker bytes around groups and
 * sets, and lets the tree split the text at those markers down to leaves that each match one byte.
 * Execute tries the tree at successive offsets and skips offsets that cannot succeed. All nodes
 * share the group table and counter of the OXARegExp, where matching leaves its results. Matching
 * is greedy and never backtracks, and the skipping in NextTry depends on that.
 */
#include "OXARegExp.h"

#include "OXADebug.h"
#include "OXATokenizedString.h"

#include <cstring>

namespace {

// Markers inserted into the working text while compiling.
constexpr char kSetMarker = 1;
// The text is split at group markers first and at set markers later, so a set inside a group stays
// with its group until the group's content is parsed.
constexpr char kGroupMarker = 2;

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;

struct Rewrite
{
    const char* name;
    const char* text;
    OXAUInt32 textLength; // the texts may hold a NUL byte
};

// sizeof counts past an embedded NUL, where strlen would stop, and the 1 taken off is the closing
// NUL. It works on string literals only, not on pointers.
#define OXA_REWRITE(name_i, text_i) {name_i, text_i, sizeof(text_i) - 1}

// Applied in this order, each over the whole working text. The byte escapes
// come last so that they also act inside the sets brought in before them.
const Rewrite kRewrites[] = {
    OXA_REWRITE("[:alpha:]", "[A-Za-z]"),
    OXA_REWRITE("[:alnum:]", "[0-9A-Za-z]"),
    OXA_REWRITE("[:digit:]", "[0-9]"),
    OXA_REWRITE("[:lower:]", "[a-z]"),
    OXA_REWRITE("[:upper:]", "[A-Z]"),
    OXA_REWRITE("[:blank:]", "[ \\t]"),
    OXA_REWRITE("[:cntrl:]", "[\0-\x1F\x7F]"),
    OXA_REWRITE("[:graph:]", "[!-~]"),
    OXA_REWRITE("[:print:]", "[ -~]"),
    OXA_REWRITE("[:punct:]", "[!-/:-@[-`{-~]"),
    OXA_REWRITE("[:space:]", "[ \\t\\n\\v\\f\\r]"),
    OXA_REWRITE("[:xdigit:]", "[0-9A-Fa-f]"),
    OXA_REWRITE("\\c", "[A-Za-z]"),
    OXA_REWRITE("\\C", "[^A-Za-z]"),
    OXA_REWRITE("\\d", "[0-9]"),
    OXA_REWRITE("\\D", "[^0-9]"),
    OXA_REWRITE("\\s", "[ \\f\\t\\v]"),
    OXA_REWRITE("\\S", "[^ \\f\\t\\v]"),
    OXA_REWRITE("\\w", "[A-Za-z0-9_]"),
    OXA_REWRITE("\\W", "[^A-Za-z0-9_]"),
    OXA_REWRITE("\\f", "\f"),
    OXA_REWRITE("\\n", "\n"),
    OXA_REWRITE("\\r", "\r"),
    OXA_REWRITE("\\t", "\t"),
    OXA_REWRITE("\\v", "\v"),
};

#undef OXA_REWRITE

// Shared by "." and both anchors, so a carriage return or a line feed alone ends a line for all of
// them.
bool IsLineBreak(char byte_i)
{
    return byte_i == kCarriageReturn || byte_i == kLineFeed;
}

bool IsOneOf(char byte_i, const char* set_i)
{
    // strchr also finds the terminating NUL, so without the first test a zero byte would count as
    // a member of every set.
    return byte_i != 0 && std::strchr(set_i, byte_i) != nullptr;
}

// Ends a group or set unit whose closing byte stands at position_i: the unit
// also takes one of quantifierBytes_i right after it, or a whole brace block,
// and the marker goes after that. Gives false when a "{" has no "}" after it;
// else position_o is the offset after the marker.
bool CloseUnit(OXAString& text_io, OXAUInt32 position_i, const char* quantifierBytes_i, char marker_i,
               OXAUInt32& position_o)
{
    OXAUInt32 end = position_i + 1;
    if (end < text_io.GetLength()) {
        const char next = text_io[end];
        if (IsOneOf(next, quantifierBytes_i)) {
            ++end;
        } else if (next == '{') {
            OXAUInt32 closing;
            if (!text_io.Find('}', end, kOXAToEnd, 0, closing))
                return false;
            end = closing + 1;
        }
    }
    // With # as the marker, "#[ab]{2}c" has its "]" at 4 and its "}" at 7; the marker goes in at 8
    // and scanning resumes at 9, on the "c".
    text_io.Insert(marker_i, end);
    position_o = end + 1;
    return true;
}

// Puts a marker 2 around each group unit (with a "^" right before it and the
// quantifier or "$" right after it) and a marker 1 around each set (with its
// quantifier). 0, or the failing position counted from 1.
OXAUInt32 BracketGroupsAndSets(OXAString& text_io)
{
    // Failing positions count in the working text, with its expansions and markers, not in the
    // caller's expression: "((a)" gives 3, because a marker already stands before the first
    // parenthesis.
    bool setIsOpen = false;
    bool groupIsOpen = false;
    OXAUInt32 setStart = 0;
    OXAUInt32 position = 0;
    while (position < text_io.GetLength()) {
        const char byte = text_io[position];
        // Parentheses inside a set are plain members, hence the test for an open set. Groups
        // cannot nest: a second "(" before the ")" is an error.
        if (!setIsOpen && byte == '(') {
            if (groupIsOpen)
                return position + 1;
            const OXAUInt32 unitStart = position > 0 && text_io[position - 1] == '^' ? position - 1 : position;
            text_io.Insert(kGroupMarker, unitStart);
            groupIsOpen = true;
            // One step for the inserted marker and one for the "(" itself. This holds with a
            // leading "^" too, since an insertion before it shifts the "(" by one as well.
            position += 2;
        } else if (!setIsOpen && byte == ')' && groupIsOpen) {
            if (!CloseUnit(text_io, position, "*+?$", kGroupMarker, position))
                return text_io.GetLength() + 1;
            groupIsOpen = false;
        } else if (!setIsOpen && byte == '[') {
            text_io.Insert(kSetMarker, position);
            setIsOpen = true;
            // The "[" has moved one place on because of the marker. A "]" directly after it is
            // taken as a member, so "[]a]" is a set of "]" and "a".
            setStart = position + 1;
            position += 2;
        } else if (setIsOpen && byte == ']' && position != setStart + 1) {
            if (!CloseUnit(text_io, position, "*+?", kSetMarker, position))
                return text_io.GetLength() + 1;
            setIsOpen = false;
        } else {
            ++position;
        }
    }
    if (setIsOpen || groupIsOpen)
        return text_io.GetLength() + 1;
    return 0;
}

bool FindLast(const OXAString& text_i, char byte_i, OXAUInt32& found_o)
{
    // The decrement happens inside the test, so the body sees length - 1 down to 0 and an empty
    // text skips the loop without wrapping.
    for (OXAUInt32 position = text_i.GetLength(); position-- > 0;) {
        if (text_i[position] == byte_i) {
            found_o = position;
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// OXARegExpPattern

OXARegExpPattern::OXARegExpPattern(RegExpGroupEntry* groupTable_i, OXAUInt32* groupCount_i)
    : mySubPatterns(MyPatternDisposalProc), myGroupTable(groupTable_i), myGroupCount(groupCount_i)
{
    // AppendSubPattern passes the same two pointers to every child, so group numbers run on
    // through the whole tree. Both must outlive the tree.
    OXA_ASSERT_POINTER(groupTable_i);
    OXA_ASSERT_POINTER(groupCount_i);
}

OXARegExpPattern::~OXARegExpPattern() = default;

// Given to mySubPatterns as its disposal procedure, which is how a node's children are freed.
// Clearing the slot makes a repeated call end in the warning instead of a second delete.
void OXARegExpPattern::MyPatternDisposalProc(OXARegExpPattern*& element_io)
{
    if (element_io == nullptr) {
        OXA_STATE_WARNING("element_io == NULL");
        return;
    }
    delete element_io;
    element_io = nullptr;
}

OXARegExpPattern* OXARegExpPattern::AppendSubPattern()
{
    OXARegExpPattern* subPattern = new OXARegExpPattern(myGroupTable, myGroupCount);
    // The array owns it from here on, even when the append itself fails.
    try {
        mySubPatterns.Append(subPattern);
    } catch (...) {
        delete subPattern;
        throw;
    }
    return subPattern;
}

// Makes one child for each stretch between group markers: "a(b)c" gives "a", "(b)" and "c". A "|"
// therefore reaches only as far as its own stretch, so "x(a)b|c" means x, then the group, then b
// or c.
OXAUInt32 OXARegExpPattern::SetPattern(const OXAString& markedText_i)
{
    mySourceText = markedText_i;
    OXATokenizedString units(markedText_i, OXAString(kGroupMarker));
    for (OXAUInt32 i = 0; i < units.GetTokenCount(); ++i) {
        const OXAString unit = units[i];
        // A marker at the very start or end of the text, or two in a row, leaves an empty unit
        // that stands for nothing.
        if (unit.IsEmpty())
            continue;
        const OXAUInt32 result = AppendSubPattern()->ParsePattern(unit);
        if (result != 0)
            return result;
    }
    return 0;
}

// Parses a unit, one side of an alternation or the content of a group, calling itself for the
// smaller pieces. The anchors come off before the split at "|", so in "^a|b$" both apply to either
// alternative.
OXAUInt32 OXARegExpPattern::ParsePattern(const OXAString& piece_i)
{
    mySourceText = piece_i;
    OXAString piece(piece_i);
    if (piece.BeginsWith('^')) {
        myFlags |= kLineStartAnchor;
        piece.RemoveSubstring(0, 1);
    }
    // In "(a)+$" the group unit ends after the "+", so the "$" arrives here as a piece of its own
    // and becomes an anchored leaf that takes no byte.
    if (piece.EndsWith('$')) {
        myFlags |= kLineEndAnchor;
        piece.RemoveSubstring(piece.GetLength() - 1, 1);
    }

    if (piece.IsEmpty()) {
        // A leaf with an empty set: it never takes a byte, so only an anchored
        // one (which may repeat zero times) matches, and only the empty text.
        if (myFlags & (kLineStartAnchor | kLineEndAnchor))
            myMinimum = 0;
        return 0;
    }

    if (piece.BeginsWith('('))
        return ParseGroup(piece);

    // Groups had to be dealt with before this split, or "(a|b)" would be cut into "(a" and "b)".
    // Only two alternatives are supported; "a|b|c" is refused.
    OXATokenizedString alternatives(piece, OXAString('|'));
    if (alternatives.GetTokenCount() > 2)
        return kOXARegExpPieceError;
    if (alternatives.GetTokenCount() == 2) {
        myFlags |= kAlternation;
        for (OXAUInt32 i = 0; i < 2; ++i) {
            const OXAUInt32 result = AppendSubPattern()->ParsePattern(alternatives[i]);
            if (result != 0)
                return result;
        }
        return 0;
    }

    // Sets come out as parts of their own, together with their quantifier: "x[ab]+y" gives "x",
    // "[ab]+" and "y".
    OXATokenizedString parts(piece, OXAString(kSetMarker));
    for (OXAUInt32 i = 0; i < parts.GetTokenCount(); ++i) {
        const OXAString part = parts[i];
        if (part.IsEmpty())
            continue;
        const OXAUInt32 result = part.BeginsWith('[') ? ParseSet(part) : ParseItems(part);
        if (result != 0)
            return result;
    }
    return 0;
}

OXAUInt32 OXARegExpPattern::ParseGroup(const OXAString& piece_i)
{
    OXAUInt32 closing;
    // The last ")" is the closing one, because an earlier one can be a member of a set, as in
    // "([)])".
    if (!FindLast(piece_i, ')', closing))
        return kOXARegExpPieceError;
    // The table has room for the match and nine groups.
    if (*myGroupCount >= kOXARegExpMaximumGroupCount)
        return kOXARegExpPieceError;
    // Numbers start at 1, since entry 0 of the table holds the whole match. As groups do not nest,
    // they follow the order of the opening parentheses.
    myGroupNumber = ++*myGroupCount;
    myFlags |= kGroup;

    // In "(ab){2}" the ")" is at 3 of 7 bytes, leaving 3 for the quantifier, and ParseExtension
    // has to consume exactly those 3.
    const OXAUInt32 quantifierLength = piece_i.GetLength() - closing - 1;
    if (quantifierLength > 0 &&
        ParseExtension(piece_i, closing + 1, myFlags, myMinimum, myMaximum) != quantifierLength)
        return kOXARegExpPieceError;
    return AppendSubPattern()->ParsePattern(piece_i.GetSubstring(1, closing - 1));
}

OXAUInt32 OXARegExpPattern::ParseSet(const OXAString& part_i)
{
    OXAUInt32 closing;
    // A "]" at offset 0 would make closing - 1 below wrap around.
    if (!FindLast(part_i, ']', closing) || closing == 0)
        return kOXARegExpPieceError;
    OXARegExpPattern* leaf = AppendSubPattern();
    leaf->mySourceText = part_i;

    // Whatever stands after the "]" must be exactly one quantifier.
    const OXAUInt32 quantifierLength = part_i.GetLength() - closing - 1;
    if (quantifierLength > 0 &&
        ParseExtension(part_i, closing + 1, leaf->myFlags, leaf->myMinimum, leaf->myMaximum) != quantifierLength)
        return kOXARegExpPieceError;

    OXAString members = part_i.GetSubstring(1, closing - 1);
    // The bits hold the members as listed; the flag makes CheckOnce turn the answer round.
    if (members.BeginsWith('^')) {
        leaf->myFlags |= kNegatedSet;
        members.RemoveSubstring(0, 1);
    }
    const OXAUInt32 count = members.GetLength();
    for (OXAUInt32 i = 0; i < count; ++i) {
        const OXAUInt8 member = (OXAUInt8)members[i];
        // A "-" is a range only between two members; at either end it stands for itself. For "a-c"
        // the "a" was set one step earlier, the range sets a, b and c, and the extra step below
        // passes over the "c".
        if (member == '-' && i != 0 && i != count - 1) {
            const OXAUInt8 first = (OXAUInt8)members[i - 1];
            const OXAUInt8 last = (OXAUInt8)members[i + 1];
            // The counter is wider than a byte because a byte counter could never exceed a last
            // value of 255, and the loop would not end.
            for (OXAUInt32 value = first; value <= last; ++value)
                SetBits((OXAUInt8)value, leaf->mySet);
            ++i;
        } else {
            SetBits(member, leaf->mySet);
        }
    }
    return 0;
}

// Gives each byte or escaped byte a leaf of its own, so a quantifier binds to the last byte only:
// "ab+" is one a followed by one or more b.
OXAUInt32 OXARegExpPattern::ParseItems(const OXAString& part_i)
{
    const OXAUInt32 length = part_i.GetLength();
    OXAUInt32 position = 0;
    while (position < length) {
        const char byte = part_i[position];
        // These bytes have a meaning elsewhere in the syntax, so meeting one bare here, such as a
        // quantifier with nothing before it, is an error.
        if (IsOneOf(byte, "()*+,?[]{}"))
            return kOXARegExpPieceError;
        OXARegExpPattern* leaf = AppendSubPattern();
        if (byte == '\\') {
            if (position + 1 >= length || !IsOneOf(part_i[position + 1], "$()*+.?[\\]^{}"))
                return kOXARegExpPieceError;
            SetBits((OXAUInt8)part_i[position + 1], leaf->mySet);
            leaf->mySourceText = part_i.GetSubstring(position, 2);
            position += 2;
        } else {
            // A "^" or "$" that is still present at this point was not taken as an anchor and
            // matches as an ordinary byte.
            if (byte == '.')
                leaf->myFlags |= kAnyByte;
            else
                SetBits((OXAUInt8)byte, leaf->mySet);
            leaf->mySourceText = OXAString(byte);
            position += 1;
        }
        const OXAUInt32 taken = ParseExtension(part_i, position, leaf->myFlags, leaf->myMinimum, leaf->myMaximum);
        if (taken == kOXARegExpPieceError)
            return kOXARegExpPieceError;
        position += taken;
    }
    return 0;
}

// Reads one quantifier at position_i and gives the number of bytes it takes, 0 when none stands
// there, or the piece error. The bounds are written only when a quantifier was read, so otherwise
// the caller's values stay.
OXAUInt32 OXARegExpPattern::ParseExtension(const OXAString& text_i, OXAUInt32 position_i, OXAUInt16& flags_io,
                                           OXAUInt8& minimum_o, OXAUInt8& maximum_o)
{
    const OXAUInt32 length = text_i.GetLength();
    if (position_i >= length)
        return 0;
    switch (text_i[position_i]) {
    case '+':
        flags_io |= kOneOrMore;
        minimum_o = 1;
        maximum_o = 0;
        return 1;
    case '*':
        flags_io |= kZeroOrMore;
        minimum_o = 0;
        maximum_o = 0;
        return 1;
    // The maximum of 0 does not mean endless here: CheckPattern does not count this flag as
    // repeating and stops after one try.
    case '?':
        flags_io |= kZeroOrOne;
        minimum_o = 0;
        maximum_o = 0;
        return 1;
    case '{':
        break;
    default:
        return 0;
    }

    // "{3}" gives 3 and 3, "{3,}" gives 3 and 0 for no upper limit, "{3,5}" gives 3 and 5, and
    // "{,5}" gives 0 and 5.
    OXAUInt32 minimum = 0;
    OXAUInt32 maximum = 0;
    bool commaSeen = false;
    OXAUInt32 position = position_i + 1;
    if (position < length && text_i[position] == '}')
        return kOXARegExpPieceError;
    for (;; ++position) {
        if (position >= length)
            return kOXARegExpPieceError;
        const char byte = text_i[position];
        if (byte == '}')
            break;
        if (byte == ',') {
            commaSeen = true;
            maximum = 0;
        } else if (byte >= '0' && byte <= '9') {
            // Cutting at every digit gives the same as cutting at the end,
            // and cannot overflow.
            OXAUInt32& number = commaSeen ? maximum : minimum;
            number = number * 10 + (OXAUInt32)(byte - '0');
            // Each bound is stored in one byte, so "{300}" acts as "{255}".
            if (number > 255)
                number = 255;
            if (!commaSeen)
                maximum = minimum;
        } else {
            return kOXARegExpPieceError;
        }
    }
    // The test for a nonzero maximum lets "{3,}" through, where 0 stands for no limit.
    if (maximum != 0 && minimum > maximum)
        return kOXARegExpPieceError;
    flags_io |= kBraceRepetition;
    minimum_o = (OXAUInt8)minimum;
    maximum_o = (OXAUInt8)maximum;
    // Counts both braces: for "{2,5}" the loop stops 4 bytes after position_i, and the result is
    // 5.
    return position - position_i + 1;
}

OXASInt32 OXARegExpPattern::CheckPattern(const OXAString& text_i, OXAUInt32 offset_i) const
{
    return CheckPattern(text_i.GetCStringAccess(), text_i.GetLength(), offset_i);
}

// Matches one repetition at offset_i, leaving quantifier, anchors and group entry of this node to
// CheckPattern. Gives the length taken, or -1. A node without children is a leaf that tests one
// byte.
OXASInt32 OXARegExpPattern::CheckOnce(const char* text_i, OXAUInt32 textLength_i, OXAUInt32 offset_i) const
{
    const OXAUInt32 subPatternCount = mySubPatterns.GetElementCount();
    if (subPatternCount == 0) {
        // Even "." and a negated set need a byte to take, so no leaf matches at the end of the
        // text.
        if (offset_i >= textLength_i)
            return -1;
        const char byte = text_i[offset_i];
        bool matches;
        if (myFlags & kAnyByte)
            matches = !IsLineBreak(byte);
        else
            matches = CheckBits((OXAUInt8)byte, mySet) != ((myFlags & kNegatedSet) != 0);
        return matches ? 1 : -1;
    }

    if (myFlags & kAlternation) {
        OXA_ASSERT_STATE(subPatternCount == 2);
        // The first alternative that matches wins, even if the second would take more: "a|ab"
        // takes one byte of "ab".
        const OXASInt32 length = mySubPatterns[0]->CheckPattern(text_i, textLength_i, offset_i);
        return length >= 0 ? length : mySubPatterns[1]->CheckPattern(text_i, textLength_i, offset_i);
    }

    // Each child starts where the one before it stopped, and none gives bytes back: "a*ab" fails
    // on "aaab", because "a*" has already taken all three a.
    OXAUInt32 position = offset_i;
    for (OXAUInt32 i = 0; i < subPatternCount; ++i) {
        const OXASInt32 length = mySubPatterns[i]->CheckPattern(text_i, textLength_i, position);
        if (length < 0)
            return -1;
        position += (OXAUInt32)length;
    }
    return (OXASInt32)(position - offset_i);
}

// Repeats CheckOnce as often as the quantifier allows, then checks the minimum and the end anchor.
// Gives the length or -1; 0 is a success, so callers must test for a negative value. "a{2,3}" on
// "aaaa" stops at a count of 3 and gives 3.
OXASInt32 OXARegExpPattern::CheckPattern(const char* text_i, OXAUInt32 textLength_i, OXAUInt32 offset_i) const
{
    // Tested before matching rather than after: an anchored expression then
    // costs nothing at the offsets where no line starts.
    if ((myFlags & kLineStartAnchor) && offset_i != 0 && !IsLineBreak(text_i[offset_i - 1]))
        return -1;
    const bool repeats = (myFlags & (kOneOrMore | kZeroOrMore | kBraceRepetition)) != 0;
    OXAUInt32 position = offset_i;
    OXAUInt32 count = 0;
    for (;;) {
        const OXASInt32 length = CheckOnce(text_i, textLength_i, position);
        if (length < 0)
            break;
        ++count;
        position += (OXAUInt32)length;
        if (length == 0 && repeats) {
            // Every further repetition would match the same empty text here,
            // up to any maximum: take the minimum as met and stop instead of
            // repeating without end.
            if (count < myMinimum)
                count = myMinimum;
            break;
        }
        if ((myMaximum != 0 && count >= myMaximum) || !repeats)
            break;
    }
    if (count < myMinimum)
        return -1;

    // Comparing with the length first keeps the byte after the text from being read.
    if ((myFlags & kLineEndAnchor) && position != textLength_i && !IsLineBreak(text_i[position]))
        return -1;

    const OXAUInt32 length = position - offset_i;
    // The entry spans all repetitions: "(ab)+" on "abab" records start 0 and length 4. It is
    // written as soon as the group matches, even if a later part makes the whole try fail.
    if (myFlags & kGroup) {
        OXA_ASSERT_STATE(myGroupNumber > 0 && myGroupNumber <= kOXARegExpMaximumGroupCount);
        myGroupTable[myGroupNumber].myStart = offset_i;
        myGroupTable[myGroupNumber].myLength = length;
    }
    return (OXASInt32)length;
}

// Finds the leaf that opens the expression if it repeats without an upper limit, as "a+" does in
// "a+b"; otherwise gives null and leaves lineStart_o alone. The leaf still belongs to the tree.
const OXARegExpPattern* OXARegExpPattern::FindLeadingRun(bool& lineStart_o) const
{
    if (mySubPatterns.GetElementCount() == 0)
        return nullptr;
    const OXARegExpPattern* stretch = mySubPatterns[0];
    if ((stretch->myFlags & (kAlternation | kGroup)) || stretch->mySubPatterns.GetElementCount() == 0)
        return nullptr;
    const OXARegExpPattern* leaf = stretch->mySubPatterns[0];
    const bool repeats = (leaf->myFlags & (kOneOrMore | kZeroOrMore | kBraceRepetition)) != 0;
    // A limited run must not qualify: "a{1,2}b" on "aaab" fails at 0 after taking two bytes but
    // matches at 1, an offset NextTry would skip.
    if (leaf->mySubPatterns.GetElementCount() != 0 || !repeats || leaf->myMaximum != 0)
        return nullptr;
    lineStart_o = (stretch->myFlags & kLineStartAnchor) != 0;
    return leaf;
}

// Meant for a leaf. Going through CheckOnce leaves the quantifier out, so the answer concerns this
// single byte.
bool OXARegExpPattern::TakesByte(char byte_i) const
{
    return CheckOnce(&byte_i, 1, 0) == 1;
}

// Looks for a byte that every match must contain. Parts that may be absent or replaced by an
// alternative prove nothing, so they give false; in a sequence one child with such a byte is
// enough. "[0-9]+x" gives x.
bool OXARegExpPattern::FindRequiredByte(OXAUInt8& byte_o) const
{
    if (myMinimum == 0 || (myFlags & (kAlternation | kGroup | kZeroOrMore | kZeroOrOne)))
        return false;
    const OXAUInt32 subPatternCount = mySubPatterns.GetElementCount();
    if (subPatternCount == 0) {
        if (myFlags & (kAnyByte | kNegatedSet))
            return false;
        int found = -1;
        for (int value = 0; value < 256; ++value) {
            if (!CheckBits((OXAUInt8)value, mySet))
                continue;
            if (found >= 0)
                return false; // a set of several bytes
            found = value;
        }
        if (found < 0)
            return false;
        byte_o = (OXAUInt8)found;
        return true;
    }
    for (OXAUInt32 i = 0; i < subPatternCount; ++i) {
        if (mySubPatterns[i]->FindRequiredByte(byte_o))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// OXARegExp

OXARegExp::OXARegExp() : myTopPattern(myGroupTable, &myGroupCount) {}

OXARegExp::OXARegExp(const OXAString& expression_i) : myExpression(expression_i), myTopPattern(myGroupTable, &myGroupCount)
{
    Compile(expression_i);
}

OXARegExp::~OXARegExp() = default;

bool OXARegExp::SetExpression(const OXAString& expression_i)
{
    myExpression = expression_i;
    for (RegExpGroupEntry& entry : myGroupTable)
        entry = RegExpGroupEntry();
    myGroupCount = 0;
    return true;
}

OXAUInt32 OXARegExp::Compile(const OXAString& expression_i)
{
    OXAString workingText(expression_i);
    // The expansions bring in new "[" sets, so they have to be finished before the markers are
    // placed.
    for (const Rewrite& rewrite : kRewrites)
        workingText.ReplaceAll(rewrite.name, OXAString(rewrite.text, rewrite.textLength));

    OXAUInt32 result = BracketGroupsAndSets(workingText);
    if (result == 0)
        result = myTopPattern.SetPattern(workingText);
    // A partly built tree could match what the expression does not say.
    if (result != 0)
        myCompilationFailed = true;
    OXAUInt8 required = 0;
    // -1 means no such byte, which leaves 0 usable as a real value. Expressions with groups do
    // without this shortcut, since even failing tries write group entries and Execute would skip
    // those tries.
    myRequiredByte = result == 0 && myGroupCount == 0 && myTopPattern.FindRequiredByte(required) ? required : -1;
    myLeadingRun = result == 0 ? myTopPattern.FindLeadingRun(myLeadingRunAnchored) : nullptr;
    return result;
}

bool OXARegExp::Execute(const OXAString& text_i, OXAUInt32 start_i)
{
    const OXAUInt32 length = text_i.GetLength();
    // At least one byte must remain from start_i on, so an empty text gives no match; this also
    // keeps the subtraction below from wrapping.
    if (myCompilationFailed || start_i >= length)
        return false;
    const char* text = text_i.GetCStringAccess();
    if (myRequiredByte >= 0 && !std::memchr(text + start_i, myRequiredByte, length - start_i))
        return false;
    for (OXAUInt32 offset = start_i; offset < length;) {
        // The whole text is passed, not a tail of it, so "^" at start_i looks at the byte before
        // it and does not take start_i for a line start.
        const OXASInt32 matched = myTopPattern.CheckPattern(text, length, offset);
        if (matched >= 0) {
            myGroupTable[0].myStart = offset;
            myGroupTable[0].myLength = (OXAUInt32)matched;
            return true;
        }
        offset = NextTry(text, length, offset);
    }
    return false;
}

// Gives the next offset worth trying, always beyond failed_i, so the search ends. For "a+b" on
// "aaac" the try at 0 fails at the "c" and the next one is at 3.
OXAUInt32 OXARegExp::NextTry(const char* text_i, OXAUInt32 length_i, OXAUInt32 failed_i) const
{
    // A try that began in a run of the leading item's bytes (and passed its
    // line-start anchor) took the run to its end and failed after it: a try
    // from later in the run ends the run at the same place and meets the same
    // text after it, so it fails as well (and writes the same groups). Without
    // this, every offset of a long run would take the rest of the run again.
    const bool tried = !myLeadingRunAnchored || failed_i == 0 || IsLineBreak(text_i[failed_i - 1]);
    if (myLeadingRun == nullptr || !tried || !myLeadingRun->TakesByte(text_i[failed_i]))
        return failed_i + 1;
    OXAUInt32 end = failed_i + 1;
    while (end < length_i && myLeadingRun->TakesByte(text_i[end]))
        ++end;
    return end;
}

// Reads entry 0, which Execute writes only on a match, so the values mean something only after
// Execute gave true.
bool OXARegExp::GetMatch(OXAUInt32& start_o, OXAUInt32& length_o) const
{
    start_o = myGroupTable[0].myStart;
    length_o = myGroupTable[0].myLength;
    return true;
}

bool OXARegExp::GetGroup(OXAUInt32 index_i, OXAUInt32& start_o, OXAUInt32& length_o) const
{
    // Compared this way round so that index_i + 1 cannot wrap to 0.
    if (index_i >= myGroupCount || index_i >= kOXARegExpMaximumGroupCount)
        return false;
    // index_i counts from 0 while entry 0 is the whole match, so index 0 reads entry 1, the first
    // group.
    start_o = myGroupTable[index_i + 1].myStart;
    length_o = myGroupTable[index_i + 1].myLength;
    return true;
}
