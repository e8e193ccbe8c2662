#include "OXALoopBodyProcessor.h"

#include "OXAStringStream.h"
#include "OXATagTokenizer.h"

#include <cstring>

namespace {

const char kPlaceholderStart[] = "&oxaLoopIndex";
const char kPlaceholderEnd = ';';

} // namespace

// The body read as tokens, for a placeholder that could run across two.
class OXALoopBodyProcessor::BodyTokens : public OXATagTokenizer
{
public:
    explicit BodyTokens(OXAString const& body_i) : OXATagTokenizer(true) { Process(OXAStringStream(body_i)); }

    const TokenListEntry* First() const { return myFirstTokenInList; }
};

OXALoopBodyProcessor::OXALoopBodyProcessor(OXAString const& body_i, OXAString const& indexName_i)
    : OXALoopBodyProcessor(body_i.GetCStringAccess(), body_i.GetLength(), indexName_i.GetCStringAccess(),
                           indexName_i.GetLength())
{
}

OXALoopBodyProcessor::OXALoopBodyProcessor(char const* body_i, OXAUInt32 bodyLength_i, char const* indexName_i,
                                           OXAUInt32 indexNameLength_i)
    : myBody(body_i), myBodyLength(bodyLength_i)
{
    const OXAUInt32 startLength = sizeof kPlaceholderStart - 1;
    myPlaceholderLength = startLength + indexNameLength_i + 1;
    char* placeholder = myInPlace;
    if (myPlaceholderLength > kInPlacePlaceholder) {
        myLonger.resize(myPlaceholderLength);
        placeholder = &myLonger[0];
    }
    std::memcpy(placeholder, kPlaceholderStart, startLength);
    if (indexNameLength_i)
        std::memcpy(placeholder + startLength, indexName_i, indexNameLength_i);
    placeholder[myPlaceholderLength - 1] = kPlaceholderEnd;
    myPlaceholder = placeholder;
    // A numeric loop reads its body once per step: tokens only where a
    // placeholder could run across two of them.
    if (bodyLength_i && std::memchr(body_i, '<', bodyLength_i) &&
        (std::memchr(placeholder, '<', myPlaceholderLength) || std::memchr(placeholder, '>', myPlaceholderLength)))
        myTokens.reset(new BodyTokens(OXAString(body_i, bodyLength_i)));
}

OXALoopBodyProcessor::~OXALoopBodyProcessor() = default;

void OXALoopBodyProcessor::AppendLoopInstance(OXAString const& indexValue_i, OXAString& output_io) const
{
    AppendLoopInstance(indexValue_i.GetCStringAccess(), indexValue_i.GetLength(), output_io);
}

void OXALoopBodyProcessor::AppendLoopInstance(char const* indexValue_i, OXAUInt32 indexValueLength_i,
                                              OXAString& output_io) const
{
    if (!myTokens) {
        AppendReplaced(myBody, myBodyLength, indexValue_i, indexValueLength_i, output_io);
        return;
    }
    for (const OXATagTokenizer::TokenListEntry* entry = myTokens->First(); entry; entry = entry->nextEntry)
        AppendReplaced(entry->token.text.GetCStringAccess(), entry->token.text.GetLength(), indexValue_i,
                       indexValueLength_i, output_io);
}

// The placeholder begins with "&", which no other byte equals in any letter
// case: each "&" is a candidate, compared through the upper-case table.
void OXALoopBodyProcessor::AppendReplaced(char const* text_i, OXAUInt32 length_i, char const* indexValue_i,
                                          OXAUInt32 indexValueLength_i, OXAString& output_io) const
{
    const OXAUInt8* map = OXAString::ourUppercaseCharacterMap;
    const OXAUInt8* pattern = reinterpret_cast<const OXAUInt8*>(myPlaceholder);
    const OXAUInt32 patternLength = myPlaceholderLength;
    const OXAUInt8* text = reinterpret_cast<const OXAUInt8*>(text_i);
    OXAUInt32 copied = 0;
    OXAUInt32 position = 0;
    while (length_i >= patternLength && position <= length_i - patternLength) {
        const void* hit = std::memchr(text + position, pattern[0], length_i - patternLength - position + 1);
        if (!hit)
            break;
        const OXAUInt32 found = static_cast<OXAUInt32>(static_cast<const OXAUInt8*>(hit) - text);
        OXAUInt32 matched = 1;
        while (matched < patternLength && map[text[found + matched]] == map[pattern[matched]])
            ++matched;
        if (matched < patternLength) {
            position = found + 1;
            continue;
        }
        output_io.Append(text_i + copied, found - copied);
        output_io.Append(indexValue_i, indexValueLength_i);
        copied = found + patternLength;
        position = copied;
    }
    output_io.Append(text_i + copied, length_i - copied);
}
