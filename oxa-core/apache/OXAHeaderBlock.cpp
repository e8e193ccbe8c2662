/*
 * Splits a response at its first empty line and turns the lines above it into calls on a Sink. The
 * const Apply does the work: it normalizes a copy of the block, collects the lines and gives them
 * in order to ApplyLine, which drops or routes each one. The other Apply runs it first and then
 * cuts the block off the text. Two flags held by the const Apply carry from line to line whether a
 * type or status has come.
 */
#include "OXAHeaderBlock.h"

#include "OXAStringUtility.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr char kBlockEnd[] = "\r\n\r\n";
constexpr char kLineBlanks[] = " \t\r\n";

void ApplyLine(OXAString line_i, OXAHeaderBlock::Sink& sink_io, bool& typeSeen_io, bool& statusSeen_io)
{
    line_i.Trim(kLineBlanks, kOXAToEnd);
    OXAUInt32 colon = 0;
    if (!line_i.Find(':', 0, kOXAToEnd, 0, colon) || colon == 0)
        return;
    // CR LF pairs became LF before the split, so a CR found here stood alone within the line.
    OXAUInt32 unused = 0;
    if (line_i.Find('\r', 0, kOXAToEnd, 0, unused) || line_i.Find('\0', 0, kOXAToEnd, 0, unused))
        return;
    const OXAString name = line_i.GetSubstring(0, colon);
    if (!OXAStringUtility::IsHTTPToken(name))
        return;
    const OXAString value = line_i.GetSubstring(colon + 1, kOXAToEnd);
    if (name.CompareTo("Content-Type", kOXAIgnoreCase) == kOXAEqual) {
        if (!typeSeen_io)
            sink_io.SetContentType(value);
        typeSeen_io = true;
    } else if (name.CompareTo("Status", kOXAIgnoreCase) == kOXAEqual) {
        if (!statusSeen_io)
            sink_io.SetStatus(OXAHeaderBlock::GetStatusCode(value));
        // Set even when the value was unusable: after "Status: abc", which gives 500, a later
        // "Status: 200" is ignored.
        statusSeen_io = true;
    } else {
        sink_io.SetHeader(name, value);
    }
}

} // namespace

OXAHeaderBlock::Sink::~Sink() = default;

bool OXAHeaderBlock::Apply(OXAString& response_io, Sink& sink_io)
{
    OXAUInt32 bodyStart = 0;
    if (!Apply(static_cast<const OXAString&>(response_io), sink_io, bodyStart))
        return false;
    response_io.RemoveSubstring(0, bodyStart);
    return true;
}

bool OXAHeaderBlock::Apply(const OXAString& response_i, Sink& sink_io, OXAUInt32& bodyStart_o)
{
    bodyStart_o = 0;
    OXAUInt32 end = 0;
    if (!response_i.Find(kBlockEnd, 0, kOXAToEnd, 0, end))
        return false;
    // sizeof counts the closing NUL, hence the -1: with the marker at 20, the body starts at 24.
    bodyStart_o = end + sizeof(kBlockEnd) - 1;

    OXAString block = response_i.GetSubstring(0, end);

    block.ReplaceAll("\r\n", "\n");
    block.ReplaceAll(": ", ":");

    std::vector<OXAString> lines;
    OXAUInt32 lineStart = 0;
    OXAUInt32 lineFeed = 0;
    while (block.Find('\n', lineStart, kOXAToEnd, 0, lineFeed)) {
        lines.push_back(block.GetSubstring(lineStart, lineFeed - lineStart));
        lineStart = lineFeed + 1;
    }
    // The last line has no line feed, because the block was cut before the end marker.
    lines.push_back(block.GetSubstring(lineStart, kOXAToEnd));
    // In order, so that repeated headers (several cookies) keep the order
    // the page gave them; of "Content-Type" and "Status" the first stays.
    bool typeSeen = false;
    bool statusSeen = false;
    for (const OXAString& line : lines)
        ApplyLine(line, sink_io, typeSeen, statusSeen);
    return true;
}

int OXAHeaderBlock::GetStatusCode(const OXAString& value_i)
{
    char* end = nullptr;
    const long status = std::strtol(value_i.GetCStringAccess(), &end, 10);
    // No digits leave end at the start. "404 Not Found" gives 404; "abc", "99" and "600" give the
    // replacement, as does an overflowing number, which strtol clamps.
    if (end == value_i.GetCStringAccess() || status < 100 || status > 599)
        return kInvalidStatusReplacement;
    return static_cast<int>(status);
}
