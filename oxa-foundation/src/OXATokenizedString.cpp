/*
 * Splits a string at a separator by keeping the whole source and the offset at which each token
 * starts; a token is cut out only when asked for. Tokenize sets the source, the separator and the
 * offsets together, and GetToken needs all three to agree.
 */
#include "OXATokenizedString.h"

OXATokenizedString::OXATokenizedString() = default;

OXATokenizedString::OXATokenizedString(const OXAString& source_i, const OXAString& separator_i,
                                       OXAUInt32 options_i)
{
    Tokenize(source_i, separator_i, options_i);
}

OXATokenizedString::OXATokenizedString(const OXATokenizedString& other_i)
    : OXAObject(other_i), mySource(other_i.mySource), mySeparator(other_i.mySeparator),
      myTokenOffsets(other_i.myTokenOffsets)
{
}

OXATokenizedString& OXATokenizedString::operator=(const OXATokenizedString& other_i)
{
    mySource = other_i.mySource;
    mySeparator = other_i.mySeparator;
    myTokenOffsets = other_i.myTokenOffsets;
    return *this;
}

OXATokenizedString::~OXATokenizedString() = default;

void OXATokenizedString::Tokenize(const OXAString& source_i, const OXAString& separator_i, OXAUInt32 options_i)
{
    // Offsets left from an earlier text would no longer match the source.
    Empty();
    if (source_i.IsEmpty() || separator_i.IsEmpty())
        return;
    mySource = source_i;
    mySeparator = separator_i;
    const OXAUInt32 separatorLength = mySeparator.GetLength();
    const OXAUInt32 searchOptions = options_i & kOXAIgnoreCase;
    OXAUInt32 position = 0;
    for (;;) {
        // The start is stored before the search, so empty tokens count. "a,,b" split at "," stores
        // 0, 2 and 3, and "a," stores 0 and 2, with an empty last token.
        myTokenOffsets.Append(position);
        OXAUInt32 found;
        if (position >= mySource.GetLength() ||
            !mySource.Find(mySeparator, position, kOXAToEnd, searchOptions, found))
            break;
        position = found + separatorLength;
    }
}

OXAString OXATokenizedString::GetToken(OXAUInt32 index_i) const
{
    const OXAUInt32 count = myTokenOffsets.GetElementCount();
    // An index out of range gives the same empty string as an empty token.
    if (index_i >= count)
        return OXAString();
    if (count == 1)
        return mySource;
    const OXAUInt32 start = myTokenOffsets[index_i];
    if (index_i == count - 1)
        return mySource.GetSubstring(start, kOXAToEnd);
    // A token ends where the separator before the next token begins: in "a,,b" token 0 ends at 2 -
    // 1 = 1.
    const OXAUInt32 end = myTokenOffsets[index_i + 1] - mySeparator.GetLength();
    return mySource.GetSubstring(start, end - start);
}

void OXATokenizedString::Empty()
{
    mySource.Empty();
    mySeparator.Empty();
    myTokenOffsets.Empty();
}
