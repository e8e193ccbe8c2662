/*
 * Stores CGI variables in two places: those with a slot in a fixed array, with a bit mask telling
 * which are set, and the others in a list made on first use. Slots can also be left to a filler
 * that runs once they are needed: copying from the set, counting, or setting a waiting slot
 * triggers it, while Clear() drops it. A block of HTTP headers can be split into the few variables
 * known here.
 */
#include "OXACGIEnvironmentVariables.h"

#include <string>

namespace {

struct HTTPVariableNameAndCode
{
    const char* prefix;
    OXACGIEnvironmentVariables::Variable code;
};

// Matched after "HTTP_" has been cut off. The colon belongs to the prefix: without it
// "ACCEPT_LANGUAGE:" would be taken for "ACCEPT:".
const HTTPVariableNameAndCode kHTTPVariableNameAndCode[] = {
    {"ACCEPT:", OXACGIEnvironmentVariables::kHTTPAccept},
    {"USER_AGENT:", OXACGIEnvironmentVariables::kHTTPUserAgent},
    {"REFERER:", OXACGIEnvironmentVariables::kHTTPReferer},
};

const char kHTTPPrefix[] = "HTTP_";
constexpr OXAUInt32 kHTTPPrefixLength = sizeof kHTTPPrefix - 1;

// True when a header line starts at offset_i: "HTTP_" at the start of the
// block or right after a line end. A value that merely contains "http_"
// (a referer path, say) is not cut there.
bool HeaderLineStartsAt(const OXAString& block_i, OXAUInt32 offset_i)
{
    if (offset_i > 0) {
        const char before = block_i[offset_i - 1];
        if (before != '\r' && before != '\n')
            return false;
    }
    OXAUInt32 found;
    // The search window is just as long as the prefix, so a hit can only lie at offset_i itself.
    return block_i.Find(kHTTPPrefix, offset_i, kHTTPPrefixLength, kOXAIgnoreCase, found);
}

}  // namespace

OXACGIEnvironmentVariables::OXACGIEnvironmentVariables()
{
    // A new set thus already holds one variable; Clear() removes it too and does not put it back.
    Set(kGatewayInterface, "CGI/1.1");
}

OXACGIEnvironmentVariables::OXACGIEnvironmentVariables(const OXACGIEnvironmentVariables& other_i)
    : OXAObject(other_i)
{
    // The source is filled first, so the copy holds plain values and depends on neither the filler
    // nor its context. The mask is read afterwards, as filling adds bits to it.
    if (other_i.myLaterSlots)
        other_i.FillNow();
    mySlotsSet = other_i.mySlotsSet;
    if (other_i.myOthers)
        myOthers = std::make_unique<OtherVariables>(*other_i.myOthers);
    for (OXAUInt32 slot = 0; slot < kSlotCount; ++slot)
        mySlots[slot] = other_i.mySlots[slot];
}

OXACGIEnvironmentVariables::~OXACGIEnvironmentVariables() = default;

OXACGIEnvironmentVariables& OXACGIEnvironmentVariables::operator=(const OXACGIEnvironmentVariables& other_i)
{
    if (this == &other_i)
        return *this;
    if (other_i.myLaterSlots)
        other_i.FillNow();
    // Slots still waiting in the target are given up; otherwise its old filler could later run
    // over the values just assigned.
    myLaterSlots = 0;
    for (OXAUInt32 slot = 0; slot < kSlotCount; ++slot)
        mySlots[slot] = other_i.mySlots[slot];
    mySlotsSet = other_i.mySlotsSet;
    if (other_i.myOthers)
        myOthers = std::make_unique<OtherVariables>(*other_i.myOthers);
    else
        myOthers.reset();
    return *this;
}

bool OXACGIEnvironmentVariables::Set(Variable variable_i, const OXAString& value_i)
{
    const OXAUInt32 slot = SlotOf(variable_i);
    if (slot != kNoSlot) {
        // Set after the filler, never undone by it.
        if (myLaterSlots & (1u << slot))
            FillNow();
        mySlots[slot] = value_i;
        // An empty value counts as set too. With one bit for each slot, slot numbers must stay
        // below the width of the mask.
        mySlotsSet |= 1u << slot;
        return true;
    }
    if (!myOthers)
        myOthers = std::make_unique<OtherVariables>();
    // An existing entry is replaced, which keeps each variable in the list once and the count
    // right.
    for (auto& other : *myOthers) {
        if (other.first == variable_i) {
            other.second = value_i;
            return true;
        }
    }
    myOthers->emplace_back(variable_i, value_i);
    return true;
}

const OXAString& OXACGIEnvironmentVariables::GetOther(Variable variable_i) const
{
    if (myOthers) {
        for (const auto& other : *myOthers) {
            if (other.first == variable_i)
                return other.second;
        }
    }
    // A reference is returned, so a miss needs an object that outlives the call. The caller cannot
    // tell a miss from an empty value.
    static const OXAString empty;
    return empty;
}

// Replaces an earlier filler without running it. With any bit set, filler_i must not be null, and
// the context must stay valid until the filler has run or the bits are dropped.
void OXACGIEnvironmentVariables::FillLater(OXAUInt32 slotBits_i, Filler filler_i, const void* context_i)
{
    myLaterSlots = slotBits_i;
    myFiller = filler_i;
    myFillerContext = context_i;
}

void OXACGIEnvironmentVariables::FillNow() const
{
    // Only a set that is itself const never waits (nothing fills it later):
    // this one may be changed.
    OXACGIEnvironmentVariables& self = const_cast<OXACGIEnvironmentVariables&>(*this);
    // Cleared before the call: the filler stores its values through Set(), which would otherwise
    // find the bit still waiting and start the filler again.
    self.myLaterSlots = 0;
    myFiller(myFillerContext, self);
}

OXAUInt32 OXACGIEnvironmentVariables::GetVariableCount() const
{
    if (myLaterSlots)
        FillNow();
    return static_cast<OXAUInt32>(__builtin_popcount(mySlotsSet)) +
           (myOthers ? static_cast<OXAUInt32>(myOthers->size()) : 0u);
}

void OXACGIEnvironmentVariables::Clear()
{
    myLaterSlots = 0;
    for (OXAUInt32 slot = 0; slot < kSlotCount; ++slot)
        mySlots[slot].Empty();
    mySlotsSet = 0;
    myOthers.reset();
}

// Each header start closes the piece before it, and the extra round at offset == length closes the
// last. In "HTTP_ACCEPT:a\nHTTP_REFERER:b" the first start sets lineStart to 5 and the second, at
// 14, cuts out "ACCEPT:a" with its line end. Headers without a row in the table are skipped.
void OXACGIEnvironmentVariables::ParseAndSetAllHTTP(const OXAString& allHTTP_i)
{
    const OXAUInt32 length = allHTTP_i.GetLength();
    // Stands for "no header seen yet", so text before the first header is ignored.
    OXAUInt32 lineStart = kOXAToEnd;
    for (OXAUInt32 offset = 0; offset <= length; ++offset) {
        const bool atEnd = offset == length;
        if (!atEnd && !HeaderLineStartsAt(allHTTP_i, offset))
            continue;
        if (lineStart != kOXAToEnd) {
            OXAString piece = allHTTP_i.GetSubstring(lineStart, offset - lineStart);
            for (const HTTPVariableNameAndCode& row : kHTTPVariableNameAndCode) {
                if (piece.BeginsWith(row.prefix, kOXAIgnoreCase)) {
                    piece.TrimLeft(static_cast<OXAUInt32>(std::char_traits<char>::length(row.prefix)));
                    piece.TrimLeft(" \t\r\n", kOXAToEnd);
                    Set(row.code, piece);
                    break;
                }
            }
        }
        if (atEnd)
            break;
        lineStart = offset + kHTTPPrefixLength;
        // The loop's own increment then lands on the first byte after "HTTP_". If the block ends
        // there, the next round is the closing one, with an empty piece.
        offset = lineStart - 1;
    }
}
