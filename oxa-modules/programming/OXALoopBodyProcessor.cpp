#include "OXALoopBodyProcessor.h"

#include "OXAStringStream.h"
#include "OXATagTokenizer.h"

#include <cstring>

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

namespace {

// Where an instance goes: the end of a string, or room already made.
struct AppendedOutput
{
    OXAString& text;
    void Put(char const* bytes_i, OXAUInt32 length_i) { text.Append(bytes_i, length_i); }
};

struct WrittenOutput
{
    char* at;
    void Put(char const* bytes_i, OXAUInt32 length_i)
    {
        std::memcpy(at, bytes_i, length_i);
        at += length_i;
    }
};

// The text with every placeholder replaced by the value. The placeholder
// begins with "&", which no other byte equals in any letter case: each "&"
// is a candidate, compared through the upper-case table unless its bytes
// are the placeholder's.
template <class Output>
void PutReplaced(char const* pattern_i, OXAUInt32 patternLength_i, char const* text_i, OXAUInt32 length_i,
                 char const* value_i, OXAUInt32 valueLength_i, Output& output_io)
{
    const OXAUInt8* map = OXAString::ourUppercaseCharacterMap;
    const OXAUInt8* pattern = reinterpret_cast<const OXAUInt8*>(pattern_i);
    const OXAUInt8* text = reinterpret_cast<const OXAUInt8*>(text_i);
    OXAUInt32 copied = 0;
    OXAUInt32 position = 0;
    while (length_i >= patternLength_i && position <= length_i - patternLength_i) {
        const void* hit = std::memchr(text + position, pattern[0], length_i - patternLength_i - position + 1);
        if (!hit)
            break;
        const OXAUInt32 found = static_cast<OXAUInt32>(static_cast<const OXAUInt8*>(hit) - text);
        // Mostly written as the placeholder is: the bytes as they are first.
        OXAUInt32 matched = std::memcmp(text + found, pattern, patternLength_i) == 0 ? patternLength_i : 1;
        while (matched < patternLength_i && map[text[found + matched]] == map[pattern[matched]])
            ++matched;
        if (matched < patternLength_i) {
            position = found + 1;
            continue;
        }
        output_io.Put(text_i + copied, found - copied);
        output_io.Put(value_i, valueLength_i);
        copied = found + patternLength_i;
        position = copied;
    }
    output_io.Put(text_i + copied, length_i - copied);
}

} // namespace

template <class Output>
void OXALoopBodyProcessor::MakeInstance(char const* indexValue_i, OXAUInt32 indexValueLength_i,
                                        Output& output_io) const
{
    if (!myTokens) {
        PutReplaced(myPlaceholder, myPlaceholderLength, myBody, myBodyLength, indexValue_i, indexValueLength_i,
                    output_io);
        return;
    }
    for (const OXATagTokenizer::TokenListEntry* entry = myTokens->First(); entry; entry = entry->nextEntry)
        PutReplaced(myPlaceholder, myPlaceholderLength, entry->token.text.GetCStringAccess(),
                    entry->token.text.GetLength(), indexValue_i, indexValueLength_i, output_io);
}

void OXALoopBodyProcessor::AppendLoopInstance(char const* indexValue_i, OXAUInt32 indexValueLength_i,
                                              OXAString& output_io) const
{
    AppendedOutput output{output_io};
    MakeInstance(indexValue_i, indexValueLength_i, output);
}

unsigned long long OXALoopBodyProcessor::GetInstanceBound(OXAUInt32 indexValueLength_i) const
{
    // Each placeholder takes at least its own length of the body.
    if (indexValueLength_i <= myPlaceholderLength)
        return myBodyLength;
    return myBodyLength + static_cast<unsigned long long>(myBodyLength / myPlaceholderLength) *
                              (indexValueLength_i - myPlaceholderLength);
}

char* OXALoopBodyProcessor::WriteLoopInstance(char const* indexValue_i, OXAUInt32 indexValueLength_i,
                                              char* instance_o) const
{
    WrittenOutput output{instance_o};
    MakeInstance(indexValue_i, indexValueLength_i, output);
    return output.at;
}
