// oxaString and oxaInlineString: one text, one of 22 functions.
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXARegExp.h"
#include "OXAStringUtility.h"
#include "ProgrammingTags.h"

#include <cstdint>
#include <string>

namespace {

// Applies one text function, chosen by the mode parameter, to a tag's text. ProcessString gathers
// the text from the body or from the string parameters, RunStringFunction carries out the
// function, and ProcessString then adds quotes if asked and writes the output. Encoding, decoding
// and case changes work directly on the OXAString; the other functions edit a std::string copy
// that is written back on success, so a failure leaves the caller's text as it was. Positions for
// substring, insert and split count from 1. The regular expression function can also store its
// findings in page variables.
const OXAStringID kStringFunctionParameterName("mode", kOXAIgnoreCase);
const OXAStringID kStringStringParameterName("string", kOXAIgnoreCase);
const OXAStringID kStringCaseSensitiveParameterName("caseSensitive", kOXAIgnoreCase);
const OXAStringID kStringQuoteResultParameterName("quoteResult", kOXAIgnoreCase);
const OXAStringID kStringBeginningIndexParameterName("beginningIndex", kOXAIgnoreCase);
const OXAStringID kStringLengthParameterName("length", kOXAIgnoreCase);
const OXAStringID kStringStringToReplaceParameterName("stringToReplace", kOXAIgnoreCase);
const OXAStringID kStringReplacementStringParameterName("replacementString", kOXAIgnoreCase);
const OXAStringID kStringStringToInsertParameterName("stringToInsert", kOXAIgnoreCase);
const OXAStringID kStringIndexParameterName("index", kOXAIgnoreCase);
const OXAStringID kStringStringToPrependParameterName("stringToPrepend", kOXAIgnoreCase);
const OXAStringID kStringStringToAppendParameterName("stringToAppend", kOXAIgnoreCase);
const OXAStringID kStringDelimiterParameterName("delimiter", kOXAIgnoreCase);
const OXAStringID kStringCharacterParameterName("character", kOXAIgnoreCase);
const OXAStringID kStringRegularExpressionParameterName("regularExpression", kOXAIgnoreCase);
const OXAStringID kStringNameParameterName("resultVariableName", kOXAIgnoreCase);

const OXAStringID kStringFunctionURLEncode("urlEncode", kOXAIgnoreCase);
const OXAStringID kStringFunctionURLDecode("urlDecode", kOXAIgnoreCase);
const OXAStringID kStringFunctionHTMLEncode("htmlEncode", kOXAIgnoreCase);
const OXAStringID kStringFunctionHTMLDecode("htmlDecode", kOXAIgnoreCase);
const OXAStringID kStringFunctionToUpper("toUpper", kOXAIgnoreCase);
const OXAStringID kStringFunctionToLower("toLower", kOXAIgnoreCase);
const OXAStringID kStringFunctionSubstring("substring", kOXAIgnoreCase);
const OXAStringID kStringFunctionReplace("replace", kOXAIgnoreCase);
const OXAStringID kStringFunctionInsert("insert", kOXAIgnoreCase);
const OXAStringID kStringFunctionPrepend("prepend", kOXAIgnoreCase);
const OXAStringID kStringFunctionAppend("append", kOXAIgnoreCase);
const OXAStringID kStringFunctionTrimLeft("trimLeft", kOXAIgnoreCase);
const OXAStringID kStringFunctionTrimRight("trimRight", kOXAIgnoreCase);
const OXAStringID kStringFunctionTrim("trim", kOXAIgnoreCase);
const OXAStringID kStringFunctionGetLength("getLength", kOXAIgnoreCase);
const OXAStringID kStringFunctionNoOperation("noOperation", kOXAIgnoreCase);
const OXAStringID kStringFunctionSplit("split", kOXAIgnoreCase);
const OXAStringID kStringFunctionGetWordCount("getWordCount", kOXAIgnoreCase);
const OXAStringID kStringFunctionGetCharacterCount("getCharacterCount", kOXAIgnoreCase);
const OXAStringID kStringFunctionRegularExpression("regularExpression", kOXAIgnoreCase);
const OXAStringID kStringFunctionPadLeft("padLeft", kOXAIgnoreCase);
const OXAStringID kStringFunctionPadRight("padRight", kOXAIgnoreCase);
// Used when the tag has no mode parameter, so such a tag returns its text unchanged.
const OXAStringID& kStringFunctionDefault = kStringFunctionNoOperation;

// A result that can grow without limit stops at the loop tag's cap.
constexpr std::int64_t kStringResultBound = 5120000;

// The set Trim removes when no character parameter is given. CountWords tests for the same four
// bytes on its own, so a change here does not reach it.
const char kWhiteSpace[] = " \t\r\n";

std::string ToStd(const OXAString& text_i)
{
    // The length is passed along with the pointer, so a zero byte inside the text does not cut it
    // short; FromStd does the same in the other direction.
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

OXAString FromStd(const std::string& text_i)
{
    return OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()));
}

OXAString Decimal(std::int64_t value_i)
{
    return OXAString(std::to_string(value_i).c_str());
}

// A position or count given as a number: truncated toward zero. A text that
// is no number reads as 0 (valid_o false); a value past the 32-bit range
// stays as it is in 64 bits (inRange_o false), so positions far past the end
// stay past the end instead of wrapping around.
std::int64_t ReadWholeNumber(const OXAString& text_i, bool* valid_o = nullptr, bool* inRange_o = nullptr)
{
    // Blanks around the number are dropped, but just spaces: a tab or line break stays and makes
    // the text invalid. For " -12.9 " the loop sees "12.9" after the sign, collects 12, skips the
    // 9 behind the point, and the result is -12.
    std::string text = ToStd(text_i);
    const std::string::size_type begin = text.find_first_not_of(' ');
    const std::string::size_type end = text.find_last_not_of(' ');
    text = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
    std::string::size_type index = 0;
    bool negative = false;
    if (index < text.size() && (text[index] == '+' || text[index] == '-'))
        negative = text[index++] == '-';
    std::int64_t value = 0;
    bool digits = false;
    bool point = false;
    bool huge = false;
    for (; index < text.size(); ++index) {
        const char byte = text[index];
        if (byte == '.' && !point) {
            point = true;
        } else if (byte >= '0' && byte <= '9') {
            digits = true;
            if (!point) {
                value = value * 10 + (byte - '0');
                // Capping at 10000000000 keeps the next multiplication by ten far inside 64 bits,
                // however many digits follow. The cap lies above the 32-bit range and above the
                // length a text can have here, so a capped position still counts as past the end.
                if (value > INT64_C(10000000000)) {
                    huge = true;
                    value = INT64_C(10000000000);
                }
            }
        } else {
            break;
        }
    }
    // The loop stops at the first byte that does not belong to a number, so reaching the end shows
    // that the whole text was read. "12abc" stops at index 2 and reads as 0, and a lone "." fails
    // for lack of a digit, while ".5" is valid and gives 0.
    const bool valid = digits && index == text.size();
    if (!valid)
        value = 0;
    if (negative)
        value = -value;
    if (valid_o)
        *valid_o = valid;
    // Tested after the sign is applied, because the range is not symmetric: -2147483648 is inside
    // it and 2147483648 is not.
    if (inRange_o)
        *inRange_o = !huge && value >= INT32_MIN && value <= INT32_MAX;
    return value;
}

// A text parameter of a function, escapes resolved. False when it is missing.
bool GetEscapedParameter(OXAModuleInfo* info_i, const OXAStringID& name_i, OXAString& value_o)
{
    if (!OXAGlueGetTagParameter(info_i, name_i, 0, value_o, OXAString()))
        return false;
    OXAStringUtility::UnescapeString(value_o, true);
    return true;
}

// Differs from GetEscapedParameter in that the parameter is mandatory: callers turn false into
// kOXAStatusMissingRequiredParameter, whereas a false from the other one makes them use a default.
bool GetRequiredEscapedParameter(OXAModuleInfo* info_i, const OXAStringID& name_i, OXAString& value_o)
{
    if (!OXAGlueGetRequiredTagParameter(info_i, name_i, 0, value_o))
        return false;
    OXAStringUtility::UnescapeString(value_o, true);
    return true;
}

// False means that the parameter is missing, not that it is malformed. A text that is no number
// gives 0, which as a position lies before the first one: substring and split then return an empty
// text, and insert appends.
bool GetRequiredNumber(OXAModuleInfo* info_i, const OXAStringID& name_i, std::int64_t& value_o)
{
    OXAString text;
    if (!OXAGlueGetRequiredTagParameter(info_i, name_i, 0, text))
        return false;
    value_o = ReadWholeNumber(text);
    return true;
}

// The offsets of pattern_i in text_i from left to right, never overlapping
// (letter case ignored unless caseSensitive_i), each passed to found_i;
// stops when found_i answers false. An empty pattern is never found.
template <class Visitor>
void ForEachOccurrence(const std::string& text_i, const std::string& pattern_i, bool caseSensitive_i, Visitor found_i)
{
    // Needed for the loop below to end: find reports an empty pattern at the position where it
    // starts, and adding a size of 0 would not move on.
    if (pattern_i.empty())
        return;
    std::string text = text_i;
    std::string pattern = pattern_i;
    // Both sides are lowercased in copies, but the offsets passed to found_i are applied by the
    // callers to the original text. This depends on the conversion keeping the byte positions, so
    // it must not be replaced by one that changes lengths.
    if (!caseSensitive_i) {
        text = ToStd(FromStd(text_i).ConvertToLowercase());
        pattern = ToStd(FromStd(pattern_i).ConvertToLowercase());
    }
    // The next search starts behind the whole match, which is what prevents overlaps: "aa" in
    // "aaa" is found at 0, the search resumes at 2 and finds nothing more.
    for (std::string::size_type at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + pattern.size())) {
        if (!found_i(at))
            return;
    }
}

// Records the error and returns the status to hand on. Replace and Pad call it before they build
// their result, so an oversized text is not allocated first.
OXAAPI_Status RefuseLongResult(OXAModuleInfo* info_i, const char* mode_i)
{
    OXAGlueSetErrorInformation(
        info_i,
        OXAString("The result of the &quot;") + mode_i + "&quot; string function would be longer than "
            + Decimal(kStringResultBound) + " bytes.",
        "Make sure that the string function cannot return more than 5 megabytes of data.");
    return kOXAStatusInvalidParameterValue;
}

// Works in two passes over the unchanged text: the first counts the occurrences so that the final
// length is known and can be checked, the second copies the pieces between them. Both passes must
// use the same pattern and case setting, or the computed length would not match the result.
OXAAPI_Status Replace(OXAModuleInfo* info_i, std::string& text_io, bool caseSensitive_i)
{
    OXAString target, replacement;
    if (!GetRequiredEscapedParameter(info_i, kStringStringToReplaceParameterName, target)
        || !GetRequiredEscapedParameter(info_i, kStringReplacementStringParameterName, replacement))
        return kOXAStatusMissingRequiredParameter;
    const std::string pattern = ToStd(target);
    const std::string insert = ToStd(replacement);
    std::int64_t count = 0;
    ForEachOccurrence(text_io, pattern, caseSensitive_i, [&count](std::string::size_type) {
        ++count;
        return true;
    });
    // Replacing "a" by "bb" in "aaa" gives 3 + 3 * (2 - 1) = 6. The sizes are cast to signed first
    // because the difference is negative when the replacement is shorter.
    const std::int64_t length = static_cast<std::int64_t>(text_io.size())
                                + count * (static_cast<std::int64_t>(insert.size())
                                           - static_cast<std::int64_t>(pattern.size()));
    // The second condition lets a text that is already over the bound through, as long as the
    // replacement does not make it longer.
    if (length > kStringResultBound && length > static_cast<std::int64_t>(text_io.size()))
        return RefuseLongResult(info_i, "replace");
    if (count == 0)
        return kOXAStatusSuccess;
    std::string result;
    result.reserve(static_cast<std::string::size_type>(length));
    std::string::size_type copied = 0;
    // copied marks the end of the last replaced occurrence in the original text. The bytes from
    // there up to the next match are kept in their original letter case, even when the search
    // ignored case; the tail behind the last match is added after the loop.
    ForEachOccurrence(text_io, pattern, caseSensitive_i, [&](std::string::size_type at) {
        result.append(text_io, copied, at - copied);
        result.append(insert);
        copied = at + pattern.size();
        return true;
    });
    result.append(text_io, copied, std::string::npos);
    text_io.swap(result);
    return kOXAStatusSuccess;
}

// The length parameter is the number of copies to add, not the final width: padLeft of "7" with
// length 3 and the default space gives three spaces and then the 7. Without the parameter one copy
// is added; a negative number or a text that is no number adds none.
OXAAPI_Status Pad(OXAModuleInfo* info_i, std::string& text_io, bool left_i)
{
    OXAString character(" ");
    OXAString given;
    if (GetEscapedParameter(info_i, kStringCharacterParameterName, given))
        character = given;
    OXAString lengthText;
    std::int64_t count = 1;
    if (OXAGlueGetTagParameter(info_i, kStringLengthParameterName, 0, lengthText, OXAString())) {
        bool inRange = true;
        count = ReadWholeNumber(lengthText, nullptr, &inRange);
        // The range is checked before the multiplication below. With a count of at most 2147483647
        // and a unit size that fits in 32 bits, the product stays within 64 bits.
        if (!inRange) {
            OXAGlueSetErrorInformation(
                info_i, "The &quot;length&quot; parameter must be a whole number between -2147483648 and 2147483647.",
                "Make sure that the &quot;length&quot; parameter is a smaller number.");
            return kOXAStatusInvalidParameterValue;
        }
        if (count < 0)
            count = 0;
    }
    const std::string unit = ToStd(character);
    const std::int64_t added = count * static_cast<std::int64_t>(unit.size());
    // With nothing to add, a text that is already over the bound passes unchanged.
    if (static_cast<std::int64_t>(text_io.size()) + added > kStringResultBound && added > 0)
        return RefuseLongResult(info_i, left_i ? "padLeft" : "padRight");
    std::string padding;
    padding.reserve(static_cast<std::string::size_type>(added));
    // A single byte is filled in one step. A longer unit is repeated, and an empty one must skip
    // the loop, which could otherwise run two billion times without adding a byte.
    if (unit.size() == 1)
        padding.assign(static_cast<std::string::size_type>(count), unit[0]);
    else
        for (std::int64_t copy = 0; copy < count && !unit.empty(); ++copy)
            padding += unit;
    text_io = left_i ? padding + text_io : text_io + padding;
    return kOXAStatusSuccess;
}

OXAAPI_Status Trim(OXAModuleInfo* info_i, std::string& text_io, bool left_i, bool right_i)
{
    OXAString character;
    // The character parameter is a set of bytes, not a prefix or suffix: with "xy", both "xyabcx"
    // and "yxabcy" trim to "abc". The order of the bytes has no effect.
    const std::string set = GetEscapedParameter(info_i, kStringCharacterParameterName, character)
                                ? ToStd(character)
                                : std::string(kWhiteSpace);
    if (set.empty())
        return kOXAStatusSuccess;
    std::string::size_type begin = 0;
    std::string::size_type end = text_io.size();
    // Comparing begin with end in both loops keeps them from crossing when the whole text consists
    // of bytes to remove; the substring is then empty.
    while (left_i && begin < end && set.find(text_io[begin]) != std::string::npos)
        ++begin;
    while (right_i && end > begin && set.find(text_io[end - 1]) != std::string::npos)
        --end;
    text_io = text_io.substr(begin, end - begin);
    return kOXAStatusSuccess;
}

OXAAPI_Status Split(OXAModuleInfo* info_i, std::string& text_io, bool caseSensitive_i)
{
    std::int64_t index = 0;
    OXAString delimiterText;
    if (!GetRequiredNumber(info_i, kStringIndexParameterName, index)
        || !GetRequiredEscapedParameter(info_i, kStringDelimiterParameterName, delimiterText))
        return kOXAStatusMissingRequiredParameter;
    const std::string delimiter = ToStd(delimiterText);
    // No piece has a number below 1, and without a delimiter there is nothing to split at, so
    // these cases give an empty result rather than an error.
    if (text_io.empty() || delimiter.empty() || index <= 0) {
        text_io.clear();
        return kOXAStatusSuccess;
    }
    // Piece number `index` lies between the (index-1)th and the index-th delimiter.
    std::int64_t piece = 1;
    std::string::size_type begin = 0;
    std::string::size_type end = std::string::npos;
    // For "a,b,c" and index 2, the comma at 1 ends piece 1 and moves begin to 2; the comma at 3
    // then finds piece equal to index, sets end to 3 and stops the search, giving "b". The visitor
    // returns false there so that later delimiters cannot move begin on.
    ForEachOccurrence(text_io, delimiter, caseSensitive_i, [&](std::string::size_type at) {
        if (piece == index) {
            end = at;
            return false;
        }
        ++piece;
        begin = at + delimiter.size();
        return true;
    });
    // The text ran out of delimiters before the wanted piece began: index 4 in "a,b,c" stops at
    // piece 3 and gives an empty text.
    if (piece < index) {
        text_io.clear();
        return kOXAStatusSuccess;
    }
    // An end still at npos means that the last piece was asked for, which runs to the end of the
    // text. If the text ends with a delimiter, begin equals its size, which substr accepts and
    // answers with an empty string.
    text_io = end == std::string::npos ? text_io.substr(begin) : text_io.substr(begin, end - begin);
    return kOXAStatusSuccess;
}

OXAAPI_Status CountCharacters(OXAModuleInfo* info_i, std::string& text_io, bool caseSensitive_i)
{
    OXAString character;
    std::int64_t count = 0;
    // A given character may be several bytes long and is counted as a whole without overlaps, so
    // "aa" occurs twice in "aaaa"; an empty one gives 0. Without the parameter the bytes other
    // than line breaks are counted, spaces and tabs included.
    if (GetEscapedParameter(info_i, kStringCharacterParameterName, character)) {
        ForEachOccurrence(text_io, ToStd(character), caseSensitive_i, [&count](std::string::size_type) {
            ++count;
            return true;
        });
    } else {
        for (char byte : text_io)
            if (byte != '\r' && byte != '\n')
                ++count;
    }
    text_io = std::to_string(count);
    return kOXAStatusSuccess;
}

void CountWords(std::string& text_io)
{
    std::int64_t count = 0;
    bool inWord = false;
    for (char byte : text_io) {
        const bool blank = byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
        // A word is counted at its first byte, on the change from blank to non-blank, so runs of
        // blanks and blanks at either end add nothing: " a  b " gives 2.
        if (!blank && !inWord)
            ++count;
        inWord = !blank;
    }
    text_io = std::to_string(count);
}

void SetVariable(OXAModuleInfo* info_i, const OXAString& name_i, const std::string& value_i)
{
    OXAGlueSetPageVariable(info_i, name_i, FromStd(value_i)); // a refusal is ignored
}

// Without a result variable the matched text replaces the input. With one, the match and its
// groups go into page variables and the tag's text becomes empty. When nothing matches, the text
// is emptied too and no variable is set, so values from an earlier match stay in place.
OXAAPI_Status MatchExpression(OXAModuleInfo* info_i, std::string& text_io)
{
    OXAString expression;
    // Read without UnescapeString, unlike the other text parameters, so this function leaves the
    // backslashes of the expression for the expression compiler.
    if (!OXAGlueGetRequiredTagParameter(info_i, kStringRegularExpressionParameterName, 0, expression))
        return kOXAStatusMissingRequiredParameter;
    OXAString variable;
    OXAGlueGetTagParameter(info_i, kStringNameParameterName, 0, variable, OXAString());
    unsigned int beginning = 0;
    OXAGlueGetTagParameter(info_i, kStringBeginningIndexParameterName, 0, beginning, 0u);
    OXARegExp regularExpression;
    if (regularExpression.Compile(expression) != 0) {
        OXAGlueSetErrorInformation(info_i, "The compilation of the regular expression failed.",
                                   "Carefully check the syntax of the regular expression for misplaced symbols.");
        return kOXAStatusOperationFailed;
    }
    const OXAString text = FromStd(text_io);
    if (!regularExpression.Execute(text, beginning)) {
        text_io.clear();
        return kOXAStatusSuccess;
    }
    OXAUInt32 start = 0, length = 0;
    regularExpression.GetMatch(start, length);
    // substr throws when the start lies beyond the end, hence the test. The match is copied out
    // here because the group loop below reuses start and length.
    const std::string match = start <= text_io.size() ? text_io.substr(start, length) : std::string();
    if (variable.IsEmpty()) {
        text_io = match;
        return kOXAStatusSuccess;
    }
    SetVariable(info_i, variable, match);
    // Stored positions count from 1, like those substring takes: for variable "v" and a match of 2
    // bytes at offset 3, v_0_index is 4 and v_0_length is 2. Widening before the addition keeps
    // the largest 32-bit offset from wrapping to 0.
    SetVariable(info_i, variable + "_0_index", std::to_string(std::int64_t(start) + 1));
    SetVariable(info_i, variable + "_0_length", std::to_string(length));
    // Variable names number the groups from 1 while GetGroup counts from 0, hence group - 1. The
    // first group goes to v_1, v_1_index and v_1_length; a group that cannot be fetched ends the
    // loop, so the ones behind it are not set.
    for (OXAUInt32 group = 1; group <= regularExpression.GetGroupCount(); ++group) {
        if (!regularExpression.GetGroup(group - 1, start, length))
            break;
        const OXAString name = variable + "_" + Decimal(group);
        const std::string bytes = start <= text_io.size() ? text_io.substr(start, length) : std::string();
        SetVariable(info_i, name, bytes);
        SetVariable(info_i, name + "_index", std::to_string(std::int64_t(start) + 1));
        SetVariable(info_i, name + "_length", std::to_string(length));
    }
    text_io.clear();
    return kOXAStatusSuccess;
}

} // namespace

OXAAPI_Status RunStringFunction(OXAModuleInfo* info_i, OXAStringID const& mode_i, OXAString& text_io,
                                bool caseSensitive_i)
{
    const OXAStringID& mode = mode_i;
    // Functions that the foundation provides work on the text itself.
    if (mode == kStringFunctionURLEncode) {
        // Encodes each mark as the byte it stands for where that byte needs
        // it; a visitor's "'" and "*" stay marked.
        OXAStringUtility::URLEncode(text_io, false);
        return kOXAStatusSuccess;
    }
    if (mode == kStringFunctionURLDecode || mode == kStringFunctionHTMLDecode) {
        OXAInertText::Unmark(text_io);
        if (mode == kStringFunctionURLDecode)
            OXAStringUtility::URLDecode(text_io);
        else
            OXAStringUtility::HTMLDecode(text_io);
        // Decoding can rebuild an engine tag (or the parameter delimiter)
        // that a tag writing request data had neutralized.
        OXAStringUtility::NeutralizeEngineTags(text_io);
        return kOXAStatusSuccess;
    }
    if (mode == kStringFunctionHTMLEncode) {
        text_io = OXAStringUtility::GetHTMLEncodedString(text_io);
        return kOXAStatusSuccess;
    }
    if (mode == kStringFunctionToUpper) {
        text_io.ConvertToUppercase();
        return kOXAStatusSuccess;
    }
    if (mode == kStringFunctionToLower) {
        text_io.ConvertToLowercase();
        return kOXAStatusSuccess;
    }

    // From here on the functions edit this copy. The early returns for missing parameters leave
    // text_io untouched, as does a failed status at the end.
    std::string text = ToStd(text_io);
    const std::int64_t size = static_cast<std::int64_t>(text.size());
    OXAAPI_Status status = kOXAStatusSuccess;
    if (mode == kStringFunctionSubstring) {
        std::int64_t beginning = 0, length = 0;
        if (!GetRequiredNumber(info_i, kStringBeginningIndexParameterName, beginning)
            || !GetRequiredNumber(info_i, kStringLengthParameterName, length))
            return kOXAStatusMissingRequiredParameter;
        // For "hello" with beginning 2 and length 3, start is 1 and the result is "ell". A start
        // outside the text gives an empty result and has to be caught here, since substr would
        // throw for one past the end. A negative length takes the rest of the text, and one that
        // is too long is cut off by substr.
        const std::int64_t start = beginning - 1;
        if (start < 0 || start >= size)
            text.clear();
        else
            text = length < 0 ? text.substr(static_cast<std::string::size_type>(start))
                              : text.substr(static_cast<std::string::size_type>(start),
                                            static_cast<std::string::size_type>(length));
    } else if (mode == kStringFunctionReplace) {
        status = Replace(info_i, text, caseSensitive_i);
    } else if (mode == kStringFunctionInsert) {
        OXAString insert;
        std::int64_t index = 0;
        if (!GetRequiredEscapedParameter(info_i, kStringStringToInsertParameterName, insert)
            || !GetRequiredNumber(info_i, kStringIndexParameterName, index))
            return kOXAStatusMissingRequiredParameter;
        // An offset equal to the size is allowed and inserts at the end. Positions outside the
        // text append as well: "b" into "ac" gives "abc" at index 2 and "acb" at index 0.
        const std::int64_t offset = index - 1;
        if (offset < 0 || offset > size)
            text += ToStd(insert);
        else
            text.insert(static_cast<std::string::size_type>(offset), ToStd(insert));
    } else if (mode == kStringFunctionPrepend || mode == kStringFunctionAppend) {
        const bool prepend = mode == kStringFunctionPrepend;
        OXAString piece;
        if (!GetRequiredEscapedParameter(
                info_i, prepend ? kStringStringToPrependParameterName : kStringStringToAppendParameterName, piece))
            return kOXAStatusMissingRequiredParameter;
        text = prepend ? ToStd(piece) + text : text + ToStd(piece);
    } else if (mode == kStringFunctionTrimLeft || mode == kStringFunctionTrimRight || mode == kStringFunctionTrim) {
        // Each flag is switched off just by the mode that names the opposite side, so plain trim
        // leaves both on.
        status = Trim(info_i, text, mode != kStringFunctionTrimRight, mode != kStringFunctionTrimLeft);
    } else if (mode == kStringFunctionGetLength) {
        // Counts bytes, line breaks included, whereas getCharacterCount without a character leaves
        // line breaks out.
        text = std::to_string(size);
    } else if (mode == kStringFunctionSplit) {
        status = Split(info_i, text, caseSensitive_i);
    } else if (mode == kStringFunctionGetWordCount) {
        CountWords(text);
    } else if (mode == kStringFunctionGetCharacterCount) {
        status = CountCharacters(info_i, text, caseSensitive_i);
    } else if (mode == kStringFunctionRegularExpression) {
        status = MatchExpression(info_i, text);
    } else if (mode == kStringFunctionPadLeft || mode == kStringFunctionPadRight) {
        status = Pad(info_i, text, mode == kStringFunctionPadLeft);
    } else {
        return kOXAStatusSuccess; // noOperation and any other word
    }
    if (status == kOXAStatusSuccess)
        text_io = FromStd(text);
    return status;
}

OXAAPI_Status ProcessString(OXAModuleInfo* info_i, OXAString& output_io, bool const& inline_i)
{
    OXAStringID mode;
    OXAGlueGetTagParameter(info_i, kStringFunctionParameterName, 0, mode, kStringFunctionDefault);
    OXAString text;
    if (inline_i) {
        if (!OXAGlueGetRequiredTagParameter(info_i, kStringStringParameterName, 0, text))
            return kOXAStatusMissingRequiredParameter;
        OXAString more;
        // The string parameter may be repeated: the first one is required, and the following ones
        // are appended in order until an index is missing. string="a" string="b" is handled as
        // "ab".
        for (unsigned int index = 1;
             OXAGlueGetTagParameter(info_i, kStringStringParameterName, index, more, OXAString()); ++index)
            text += more;
    } else {
        text = OXAGlueGetTagBody(info_i);
    }
    bool caseSensitive = false;
    OXAGlueGetTagParameter(info_i, kStringCaseSensitiveParameterName, 0, caseSensitive, false);
    const OXAAPI_Status status = RunStringFunction(info_i, mode, text, caseSensitive);
    if (status != kOXAStatusSuccess)
        return status;
    bool quote = false;
    OXAGlueGetTagParameter(info_i, kStringQuoteResultParameterName, 0, quote, false);
    // The quotes are added after the function has run, so they are not encoded, trimmed or counted
    // in the length by it.
    if (quote) {
        text.Prepend('"');
        text.Append('"');
    }
    output_io = text;
    return kOXAStatusSuccess;
}
