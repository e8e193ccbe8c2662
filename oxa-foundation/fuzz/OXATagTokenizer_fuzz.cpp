// The tag tokenizer on any bytes: the tokens join back to the input, every
// tag token holds "<" and at least one more byte, pairing agrees with the
// plain backward walk, and a token retokenized in place keeps the list whole.
#include "OXAFuzzSupport.h"

#include "OXAStringStream.h"
#include "OXATagTokenizer.h"

#include <map>
#include <vector>

namespace {

typedef OXATagTokenizer::TokenListEntry Entry;

bool IsTag(OXAUInt8 type_i)
{
    return (type_i & 0x02) != 0;
}

// Pairs closing tags with FindAssociatedStartTag alone, as the reference.
class WalkingTokenizer : public OXATagTokenizer
{
public:
    using OXATagTokenizer::OXATagTokenizer;

    void LastTokenInListIsComplete() override
    {
        Entry* const closing = myLastTokenInList;
        const OXAUInt8 type = closing->token.type;
        if (type != kOXAClosingTagToken && !(type == kHTMLClosingTagToken && myPairHTMLClosingTags))
            return;
        Entry* const start = FindAssociatedStartTag(closing);
        if (!start)
            return;
        closing->typeSpecificData.endTag.associatedStartTagToken = start;
        start->typeSpecificData.startTag.associatedEndTagToken = closing;
        start->token.type |= 0x12;
    }
};

// Types and partners by position; checks the links and the token texts.
std::vector<std::pair<int, int>> Shape(const OXATagTokenizer& tokenizer_i)
{
    std::map<const Entry*, int> positions;
    const Entry* previous = nullptr;
    int position = 0;
    for (const Entry* entry = tokenizer_i.GetFirstTokenInList(); entry; entry = entry->nextEntry) {
        OXA_FUZZ_CHECK(entry->previousEntry == previous);
        OXA_FUZZ_CHECK(entry->token.text.IsNotEmpty());
        if (IsTag(entry->token.type)) {
            OXA_FUZZ_CHECK(entry->token.text[0] == '<');
            OXA_FUZZ_CHECK(entry->token.text.GetLength() >= 2);
        }
        positions[entry] = position++;
        previous = entry;
    }
    OXA_FUZZ_CHECK(tokenizer_i.GetLastTokenInList() == previous);

    std::vector<std::pair<int, int>> shape;
    for (const Entry* entry = tokenizer_i.GetFirstTokenInList(); entry; entry = entry->nextEntry) {
        const Entry* partner = entry->typeSpecificData.endTag.associatedStartTagToken;
        if (partner) {
            OXA_FUZZ_CHECK(partner->typeSpecificData.endTag.associatedStartTagToken == entry);
        }
        shape.emplace_back(entry->token.type, partner ? positions.at(partner) : -1);
    }
    return shape;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_i, std::size_t size_i)
{
    OXAFuzzInput input(data_i, size_i);
    const OXAUInt8 choice = input.TakeByte();
    const bool pairHTML = (choice & 1) != 0;
    const OXAString page = input.TakeRest();

    OXATagTokenizer tokenizer(OXAStringStream(page), pairHTML);
    WalkingTokenizer reference(OXAStringStream(page), pairHTML);
    OXA_FUZZ_CHECK(Shape(tokenizer) == Shape(reference));
    OXA_FUZZ_CHECK(tokenizer.GetPageLength() == page.GetLength());

    // The tag processor retokenizes a tag's output in place: replace one
    // token's text by a piece of the page and retokenize it.
    Entry* token = tokenizer.GetFirstTokenInList();
    if (token && page.GetLength() > 0) {
        for (OXAUInt32 skip = choice >> 1; skip > 0 && token->nextEntry; --skip)
            token = token->nextEntry;
        Entry* last = tokenizer.GetLastTokenInList();
        const OXAString replacement = page.GetSubstring((choice * 7u) % page.GetLength(), kOXAToEnd);
        OXAString expected;
        for (const Entry* entry = tokenizer.GetFirstTokenInList(); entry; entry = entry->nextEntry)
            expected.Append(entry == token ? replacement : entry->token.text);
        token->token.text = replacement;
        tokenizer.Retokenize(token, last);
        OXA_FUZZ_CHECK(last == tokenizer.GetLastTokenInList());
        Shape(tokenizer);
        OXAString joined;
        tokenizer.EmptyTokenList(joined);
        OXA_FUZZ_CHECK(OXAFuzzSame(joined, expected));
    }

    OXAString joined;
    reference.EmptyTokenList(joined);
    OXA_FUZZ_CHECK(OXAFuzzSame(joined, page));
    return 0;
}
