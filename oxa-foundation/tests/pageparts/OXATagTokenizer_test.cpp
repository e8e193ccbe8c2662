#include "OXABufferStream.h"
#include "OXAStringStream.h"
#include "OXATagTokenizer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef OXATagTokenizer::TokenListEntry Entry;

OXAString Bytes(const std::string& text_i)
{
    return OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()));
}

std::string Text(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

// Pairs closing tags with the plain backward walk of FindAssociatedStartTag,
// as a reference for the pairing that Process does.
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
        if (start == nullptr)
            return;
        closing->typeSpecificData.endTag.associatedStartTagToken = start;
        start->typeSpecificData.startTag.associatedEndTagToken = closing;
        start->token.type |= 0x12;
    }
};

// One token per word: the type in hex, the text in braces, and "@n" for the
// position of its partner. Also checks the links both ways.
std::string Describe(const OXATagTokenizer& tokenizer_i)
{
    std::map<const Entry*, int> positions;
    int position = 0;
    const Entry* previous = nullptr;
    for (const Entry* entry = tokenizer_i.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
    {
        EXPECT_EQ(previous, entry->previousEntry);
        positions[entry] = position++;
        previous = entry;
    }
    EXPECT_EQ(previous, tokenizer_i.GetLastTokenInList());

    std::string description;
    for (const Entry* entry = tokenizer_i.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
    {
        char type[8];
        std::snprintf(type, sizeof type, "%02X", entry->token.type);
        if (!description.empty())
            description += ' ';
        description += std::string(type) + "{" + Text(entry->token.text) + "}";
        const Entry* const partner = entry->typeSpecificData.endTag.associatedStartTagToken;
        if (partner != nullptr)
            description += "@" + std::to_string(positions.at(partner));
    }
    return description;
}

template <class Tokenizer>
std::string DescribeTokens(const std::string& page_i, bool pairHTML_i)
{
    Tokenizer tokenizer{OXAStringStream(Bytes(page_i)), pairHTML_i};
    return Describe(tokenizer);
}

std::string Joined(OXATagTokenizer& tokenizer_i)
{
    OXAString page;
    tokenizer_i.EmptyTokenList(page);
    EXPECT_EQ(nullptr, tokenizer_i.GetFirstTokenInList());
    EXPECT_EQ(nullptr, tokenizer_i.GetLastTokenInList());
    return Text(page);
}

Entry* EntryAt(const OXATagTokenizer& tokenizer_i, int position_i)
{
    Entry* entry = tokenizer_i.GetFirstTokenInList();
    while (position_i-- > 0 && entry != nullptr)
        entry = entry->nextEntry;
    return entry;
}


// Gives its bytes one at a time only, as a network or file stream does: the
// tokenizer cannot scan it in place.
class ByteStream : public OXADataStream
{
public:
    explicit ByteStream(const std::string& bytes_i) : myBytes(bytes_i) {}
    bool GetNextByte(char& byte_o) const override
    {
        if (myOffset >= myBytes.size())
            return false;
        byte_o = myBytes[myOffset++];
        return true;
    }

private:
    const std::string myBytes;
    mutable std::size_t myOffset = 0;
};

// Keeps plain HTML tags inside the text, as the tag processor asks.
class FoldingTokenizer : public OXATagTokenizer
{
public:
    explicit FoldingTokenizer(bool pairHTML_i) : OXATagTokenizer(pairHTML_i) { myFoldPlainHTMLTags = true; }
    FoldingTokenizer(const OXADataStream& stream_i, bool pairHTML_i) : FoldingTokenizer(pairHTML_i)
    {
        Process(stream_i);
    }
};

// The tag tokens a folding tokenizer keeps, with the position of each one's
// partner among them; and checks that its text tokens are neither empty nor
// next to each other.
std::string KeptTags(const OXATagTokenizer& tokenizer_i, bool folded_i)
{
    const auto kept = [folded_i](const Entry* entry_i) {
        const OXAUInt8 type = entry_i->token.type;
        if (!(type & 0x02))
            return false;
        if (folded_i || (type & 0x80))
            return true;
        return type != OXATagTokenizer::kHTMLClosingTagToken && Text(entry_i->token.text).find('{') != std::string::npos;
    };
    std::map<const Entry*, int> positions;
    int position = 0;
    bool previousIsText = false;
    for (const Entry* entry = tokenizer_i.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
    {
        if (kept(entry))
            positions[entry] = position++;
        if (folded_i)
        {
            const bool isText = !(entry->token.type & 0x02);
            EXPECT_FALSE(isText && previousIsText);
            EXPECT_FALSE(entry->token.text.IsEmpty());
            previousIsText = isText;
        }
    }
    std::string description;
    for (const Entry* entry = tokenizer_i.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
    {
        if (!kept(entry))
            continue;
        description += std::to_string(entry->token.type) + "{" + Text(entry->token.text) + "}";
        const Entry* const partner = entry->typeSpecificData.endTag.associatedStartTagToken;
        if (partner != nullptr)
            description += "@" + std::to_string(positions.count(partner) ? positions.at(partner) : -1);
        description += ' ';
    }
    return description;
}

std::string RandomPage(std::mt19937& random_io)
{
    const char* const pieces[] = {"<", "</", "oxa", "OXA", "A", "b", ">", " ", "=", "\"", "x", "<oxaA>", "</oxaA>",
                                  "<oxaB x=\"1\">", "</oxab>", "<OXAb>", "<div>", "</DIV>", "<p>", "</p >", "<!--",
                                  "\t", "{", "{oxaA}", "<a b={oxaA}>"};
    std::string page;
    const int pieceCount = static_cast<int>(random_io() % 40);
    for (int piece = 0; piece < pieceCount; ++piece)
        page += pieces[random_io() % (sizeof pieces / sizeof pieces[0])];
    return page;
}

}  // namespace

TEST(OXATagTokenizer, TokenKinds)
{
    const struct
    {
        std::string page;
        std::string tokens;
    } cases[] = {
        {"", ""},
        {"plain text", "00{plain text}"},
        {"a<b>c", "00{a} 02{<b>} 00{c}"},
        {std::string("a\0b", 3), std::string("00{a\0b}", 7)},
        // "<" then whitespace, "!", another "<" or a high byte is text up to the next "<".
        {"x < y<\tz", "00{x } 00{< y} 00{<\tz}"},
        {"<<oxaGet>", "00{<<oxaGet>}"},
        {"<\x8E>", "00{<\x8E>}"},
        {"<!-- <oxaGet name=x> -->", "00{<!-- } 82{<oxaGet name=x>} 00{ -->}"},
        // Engine tags: "oxa" in any case, then a letter or digit.
        {"<oxaGet>", "82{<oxaGet>}"},
        {"<OXAget>", "82{<OXAget>}"},
        {"<oXa1 a=b>", "82{<oXa1 a=b>}"},
        {"<oxa>", "02{<oxa>}"},
        {"<oxa-x>", "02{<oxa-x>}"},
        {"<ox1>", "02{<ox1>}"},
        {"<2col>", "02{<2col>}"},
        {"<a\n\thref=x>", "02{<a\n\thref=x>}"},
        // Closing tags.
        {"</div>", "22{</div>}"},
        {"</oxaIf>", "A2{</oxaIf>}"},
        {"</OXAIF>", "A2{</OXAIF>}"},
        {"</oxa>", "22{</oxa>}"},
        {"</oxa->", "22{</oxa->}"},
        // Bytes that never end a tag even when they are ">".
        {"<o>text> x", "02{<o>text>} 00{ x}"},
        {"<ox>a>", "02{<ox>a>}"},
        {"</>x>y", "22{</>x>} 00{y}"},
        {"<a =>b>c", "02{<a =>b>} 00{c}"},
        // A quoted value hides ">" only when the quote follows "=" directly.
        {"<a href=\"x>y\">z", "02{<a href=\"x>y\">} 00{z}"},
        {"<oxaSet v=\"1 > 0\" w=2>", "82{<oxaSet v=\"1 > 0\" w=2>}"},
        {"<a href= \"x>y\">", "02{<a href= \"x>} 00{y\">}"},
        {"<a b='x>y'>", "02{<a b='x>} 00{y'>}"},
        // Blanks before "=" and between values; an empty value; a blank right
        // after "<oxa" keeps the name going.
        {"<a b =\"x>y\">z", "02{<a b =\"x>y\">} 00{z}"},
        {"<a b\tc=\"x>y\" \n d=\"\">z", "02{<a b\tc=\"x>y\" \n d=\"\">} 00{z}"},
        {"<oxa x=\"a>b\">", "02{<oxa x=\"a>} 00{b\">}"},
        // A stream that ends inside a tag leaves it as far as it got; a lone
        // "<" at the end starts no tag.
        {"x<", "00{x} 00{<}"},
        {"<", "00{<}"},
        {"x<<", "00{x} 00{<<}"},
        {"<o", "02{<o}"},
        {"</", "22{</}"},
        {"<oxaIf a=\"b", "82{<oxaIf a=\"b}"},
        {"</oxaIf", "A2{</oxaIf}"},
    };
    for (const auto& test : cases)
    {
        EXPECT_EQ(test.tokens, DescribeTokens<OXATagTokenizer>(test.page, false)) << test.page;
        EXPECT_EQ(test.tokens, DescribeTokens<OXATagTokenizer>(test.page, true)) << test.page;
        // A stream read a byte at a time gives the same tokens.
        OXATagTokenizer bytewise(ByteStream(test.page), false);
        EXPECT_EQ(test.tokens, Describe(bytewise)) << test.page;
    }
}

// Between parameters a tag is scanned several bytes at a time: its "=" and
// ">" are found wherever they fall, high bytes and all, and a tag the input
// cuts short runs to the end.
TEST(OXATagTokenizer, MarksAreFoundAtEveryPlaceInALongParameterName)
{
    for (std::size_t length = 0; length < 26; ++length)
    {
        for (const std::string& filler : {std::string(1, 'n'), std::string("\x80"), std::string("\xBD")})
        {
            std::string name;
            for (std::size_t at = 0; at < length; ++at)
                name += filler;
            const std::string quoted = "<oxaA " + name + "=\"v>\" w>";
            EXPECT_EQ("82{" + quoted + "} 00{x}", DescribeTokens<OXATagTokenizer>(quoted + "x", false)) << length;
            const std::string plain = "<a b " + name + ">";
            EXPECT_EQ("02{" + plain + "} 00{=x>}", DescribeTokens<OXATagTokenizer>(plain + "=x>", false)) << length;
            const std::string cut = "<a b " + name;
            EXPECT_EQ("02{" + cut + "}", DescribeTokens<OXATagTokenizer>(cut, false)) << length;
        }
    }
}

// A stream scanned in place, one read a byte at a time, one of caller's
// memory and one partly read already all give the tokens of their bytes.
TEST(OXATagTokenizer, EveryKindOfStreamGivesTheTokensOfItsBytes)
{
    std::mt19937 random(20261214);
    for (int round = 0; round < 2000; ++round)
    {
        const std::string page = RandomPage(random);
        const bool pairHTML = (round & 1) != 0;
        const std::string expected = DescribeTokens<OXATagTokenizer>(page, pairHTML);
        OXATagTokenizer bytewise(ByteStream(page), pairHTML);
        ASSERT_EQ(expected, Describe(bytewise)) << page;
        OXATagTokenizer buffer(OXABufferStream(page.data(), static_cast<OXAUInt32>(page.size())), pairHTML);
        ASSERT_EQ(expected, Describe(buffer)) << page;

        const std::size_t skip = page.empty() ? 0 : random() % page.size();
        const std::string rest = DescribeTokens<OXATagTokenizer>(page.substr(skip), pairHTML);
        OXAStringStream partlyRead(Bytes(page));
        OXABufferStream partlyReadBuffer(page.data(), static_cast<OXAUInt32>(page.size()));
        char byte = 0;
        for (std::size_t read = 0; read < skip; ++read)
        {
            ASSERT_TRUE(partlyRead.GetNextByte(byte));
            ASSERT_TRUE(partlyReadBuffer.GetNextByte(byte));
        }
        OXATagTokenizer fromString(partlyRead, pairHTML);
        OXATagTokenizer fromBuffer(partlyReadBuffer, pairHTML);
        ASSERT_EQ(rest, Describe(fromString)) << page << " from " << skip;
        ASSERT_EQ(rest, Describe(fromBuffer)) << page << " from " << skip;
        // Taken: nothing is left to read.
        EXPECT_FALSE(partlyRead.GetNextByte(byte));
    }
}

TEST(OXATagTokenizer, FoldingKeepsEngineTagsAndHTMLTagsThatMayEmbedOne)
{
    const struct
    {
        bool pairHTML;
        std::string page;
        std::string tokens;
    } cases[] = {
        {false, "", ""},
        {false, "plain text", "00{plain text}"},
        {false, "a<b>c</b>d", "00{a<b>c</b>d}"},
        {false, "<p>x</p><oxaGet name=\"v\"></p>", "00{<p>x</p>} 82{<oxaGet name=\"v\">} 00{</p>}"},
        {false, "x < y<\tz<oxaA>1</oxaA>!", "00{x < y<\tz} 92{<oxaA>}@3 00{1} A2{</oxaA>}@1 00{!}"},
        {false, "<!-- <oxaGet name=x> -->", "00{<!-- } 82{<oxaGet name=x>} 00{ -->}"},
        // An HTML start tag with a "{" may embed an engine tag: it stays a tag.
        {false, "<a href={oxaGet name=\"u\"}>x</a>", "02{<a href={oxaGet name=\"u\"}>} 00{x</a>}"},
        {false, "<a title=\"{\">", "02{<a title=\"{\">}"},
        {false, "</a b={oxaA}>", "00{</a b={oxaA}>}"},
        // Quirks of tag ends hold inside the text as well.
        {false, "<o>te<oxaA>xt> x", "00{<o>te<oxaA>xt> x}"},
        {false, "<a href=\"x><oxaA>\">z", "00{<a href=\"x><oxaA>\">z}"},
        // The end of the input inside a tag.
        {false, "x<div", "00{x<div}"},
        {false, "x<div a={oxaA", "00{x} 02{<div a={oxaA}"},
        {false, "x<", "00{x<}"},
        {false, "<oxaIf a=\"b", "82{<oxaIf a=\"b}"},
        // HTML closing tags that pair keep every HTML tag.
        {true, "<div><oxaA>x</oxaA></DIV>", "12{<div>}@4 92{<oxaA>}@3 00{x} A2{</oxaA>}@1 22{</DIV>}@0"},
    };
    for (const auto& test : cases)
    {
        FoldingTokenizer tokenizer(OXAStringStream(Bytes(test.page)), test.pairHTML);
        EXPECT_EQ(test.tokens, Describe(tokenizer)) << test.page;
        EXPECT_EQ(test.page, Joined(tokenizer));
    }

    // Random pages: the same tags, pairs and text as without folding.
    std::mt19937 random(1214);
    for (int round = 0; round < 3000; ++round)
    {
        const std::string page = RandomPage(random);
        OXATagTokenizer plain(OXAStringStream(Bytes(page)), false);
        FoldingTokenizer folded(OXAStringStream(Bytes(page)), false);
        ASSERT_EQ(KeptTags(plain, false), KeptTags(folded, true)) << page;
        ASSERT_EQ(page, Joined(folded));
    }

    // Retokenizing keeps folding.
    FoldingTokenizer tokenizer(OXAStringStream("<oxaA>"), false);
    Entry* token = tokenizer.GetFirstTokenInList();
    Entry* last = token;
    token->token.text = "<p>x</p><oxaB>";
    tokenizer.Retokenize(token, last);
    EXPECT_EQ("00{<p>x</p>} 82{<oxaB>}", Describe(tokenizer));
}

TEST(OXATagTokenizer, Pairing)
{
    const struct
    {
        bool pairHTML;
        std::string page;
        std::string tokens;
    } cases[] = {
        {false, "<oxaIf a>x</oxaIf>", "92{<oxaIf a>}@2 00{x} A2{</oxaIf>}@0"},
        // Nested pairs of one name match inside out.
        {false, "<oxaIf a><oxaIf b>x</oxaIf></oxaIf>",
         "92{<oxaIf a>}@4 92{<oxaIf b>}@3 00{x} A2{</oxaIf>}@1 A2{</oxaIf>}@0"},
        {false, "<oxaA>1</oxaA><oxaA>2</oxaA>", "92{<oxaA>}@2 00{1} A2{</oxaA>}@0 92{<oxaA>}@5 00{2} A2{</oxaA>}@3"},
        {false, "<oxaIF>x</OXAif>", "92{<oxaIF>}@2 00{x} A2{</OXAif>}@0"},
        {false, "<oxaIf\nv=1>x</oxaIf>", "92{<oxaIf\nv=1>}@2 00{x} A2{</oxaIf>}@0"},
        // A closing tag with a blank before its ">" still names its tag.
        {false, "<oxaIf v=1>x</oxaIf >", "92{<oxaIf v=1>}@2 00{x} A2{</oxaIf >}@0"},
        // A start tag whose name merely begins with the closing tag's name.
        {false, "<oxaIfNot>x</oxaIf>", "82{<oxaIfNot>} 00{x} A2{</oxaIf>}"},
        {false, "<oxaIf>x</oxaIfNot>", "82{<oxaIf>} 00{x} A2{</oxaIfNot>}"},
        {false, "x</oxaEnd>", "00{x} A2{</oxaEnd>}"},
        // A closing tag before its start tag.
        {false, "</oxaA><oxaA>", "A2{</oxaA>} 82{<oxaA>}"},
        // A completed pair hides the unpaired start tags inside it.
        {false, "<oxaA><oxaB><oxaA></oxaB></oxaA>",
         "92{<oxaA>}@4 92{<oxaB>}@3 82{<oxaA>} A2{</oxaB>}@1 A2{</oxaA>}@0"},
        {false, "<oxaA><oxaB></oxaA></oxaB>", "92{<oxaA>}@2 82{<oxaB>} A2{</oxaA>}@0 A2{</oxaB>}"},
        // HTML closing tags pair only when asked to.
        {false, "<div><oxaA>x</oxaA></div>", "02{<div>} 92{<oxaA>}@3 00{x} A2{</oxaA>}@1 22{</div>}"},
        {true, "<div><oxaA>x</oxaA></DIV>", "12{<div>}@4 92{<oxaA>}@3 00{x} A2{</oxaA>}@1 22{</DIV>}@0"},
        {true, "<p><p>x</p>", "02{<p>} 12{<p>}@3 00{x} 22{</p>}@1"},
        {true, "<div><oxaA></div></oxaA>", "12{<div>}@2 82{<oxaA>} 22{</div>}@0 A2{</oxaA>}"},
        {false, "<div><oxaA></div></oxaA>", "02{<div>} 92{<oxaA>}@3 22{</div>} A2{</oxaA>}@1"},
        {true, "<oxa>x</oxa>", "12{<oxa>}@2 00{x} 22{</oxa>}@0"},
        // Closing and start tags of the other kind do not pair.
        {true, "<oxaB>x</b>", "82{<oxaB>} 00{x} 22{</b>}"},
    };
    for (const auto& test : cases)
    {
        EXPECT_EQ(test.tokens, DescribeTokens<OXATagTokenizer>(test.page, test.pairHTML)) << test.page;
        EXPECT_EQ(test.tokens, DescribeTokens<WalkingTokenizer>(test.page, test.pairHTML)) << test.page;
    }
}

// Random pages built from tag fragments: the tokens join back into the page,
// and Process pairs exactly as the backward walk does, also when the page
// arrives in two Process calls.
TEST(OXATagTokenizer, RandomPagesJoinBackAndPairAsTheWalkDoes)
{
    const char* const pieces[] = {"<", "</", "oxa", "OXA", "A", "b", ">", " ", "=", "\"", "x", "<oxaA>", "</oxaA>",
                                  "<oxaB x=\"1\">", "</oxab>", "<OXAb>", "<div>", "</DIV>", "<p>", "</p >", "<!--", "\t"};
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round)
    {
        std::string page;
        const int pieceCount = static_cast<int>(random() % 40);
        for (int piece = 0; piece < pieceCount; ++piece)
            page += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        const bool pairHTML = (round & 1) != 0;
        const std::size_t split = page.empty() ? 0 : random() % page.size();

        OXATagTokenizer whole(OXAStringStream(Bytes(page)), pairHTML);
        WalkingTokenizer walking(OXAStringStream(Bytes(page)), pairHTML);
        ASSERT_EQ(Describe(walking), Describe(whole)) << page;

        OXATagTokenizer inTwo(pairHTML);
        WalkingTokenizer walkingInTwo(pairHTML);
        for (OXATagTokenizer* tokenizer : {&inTwo, static_cast<OXATagTokenizer*>(&walkingInTwo)})
        {
            tokenizer->Process(OXAStringStream(Bytes(page.substr(0, split))));
            tokenizer->Process(OXAStringStream(Bytes(page.substr(split))));
        }
        ASSERT_EQ(Describe(walkingInTwo), Describe(inTwo)) << page << " split at " << split;

        EXPECT_EQ(page, Joined(whole));
        EXPECT_EQ(page, Joined(inTwo));
    }
}

// Many tags open at once (more than a closing tag looks through before the
// index by name is built): pairing still matches the backward walk.
TEST(OXATagTokenizer, ManyOpenTagsPairAsTheWalkDoes)
{
    std::mt19937 random(1214);
    // Names in both letter cases, engine and HTML ones, many more than are
    // looked through, so that closing tags often name one opened long before.
    const char* const prefixes[] = {"oxaT", "OXAt", "d"};
    for (int round = 0; round < 200; ++round)
    {
        // Every name opened twice, then start tags and closing tags mixed.
        std::string page;
        for (int twice = 0; twice < 2; ++twice)
            for (int number = 0; number < 20; ++number)
                page += "<" + std::string(prefixes[(number + twice) % 3]) + std::to_string(number) + ">";
        const int tagCount = 40 + static_cast<int>(random() % 80);
        for (int tag = 0; tag < tagCount; ++tag)
        {
            const std::string name = prefixes[random() % 3] + std::to_string(random() % 20);
            const bool closing = tag >= tagCount / 2 && random() % 2 == 0;
            page += (closing ? "</" : "<") + name + (random() % 2 ? ">" : " x=\"1\">") + "t";
        }
        const bool pairHTML = (round & 1) != 0;
        EXPECT_EQ(DescribeTokens<WalkingTokenizer>(page, pairHTML), DescribeTokens<OXATagTokenizer>(page, pairHTML))
            << page;
    }
}

TEST(OXATagTokenizer, CompletionIsReportedOncePerTagWithItsWholeText)
{
    class RecordingTokenizer : public OXATagTokenizer
    {
    public:
        RecordingTokenizer() : OXATagTokenizer(false) {}
        void LastTokenInListIsComplete() override
        {
            completed.push_back(Text(myLastTokenInList->token.text));
            OXATagTokenizer::LastTokenInListIsComplete();
        }
        std::vector<std::string> completed;
    } tokenizer;
    tokenizer.Process(OXAStringStream("a<b>c<oxaA x=\">\">d</oxaA>< x<"));
    EXPECT_EQ((std::vector<std::string>{"<b>", "<oxaA x=\">\">", "</oxaA>"}), tokenizer.completed);
    EXPECT_EQ("00{a} 02{<b>} 00{c} 92{<oxaA x=\">\">}@5 00{d} A2{</oxaA>}@3 00{< x} 00{<}", Describe(tokenizer));
}

// A subclass may change tokens as they complete; pairing then still follows
// the list as it stands.
TEST(OXATagTokenizer, PairingSeesTokensChangedBySubclasses)
{
    class ConsumingTokenizer : public OXATagTokenizer
    {
    public:
        ConsumingTokenizer() : OXATagTokenizer(false) {}
        void LastTokenInListIsComplete() override
        {
            if (myLastTokenInList->token.text == "<oxaA b>")
                myLastTokenInList->token.type = kConsumedToken;
            OXATagTokenizer::LastTokenInListIsComplete();
        }
    } tokenizer;
    tokenizer.Process(OXAStringStream("</oxaZ><oxaA a><oxaA b></oxaA><oxaC></oxaC>"));
    EXPECT_EQ("A2{</oxaZ>} 92{<oxaA a>}@3 01{<oxaA b>} A2{</oxaA>}@1 92{<oxaC>}@5 A2{</oxaC>}@4",
              Describe(tokenizer));
}

TEST(OXATagTokenizer, AStreamThatThrowsEndsTheInputQuietly)
{
    class FailingStream : public OXADataStream
    {
    public:
        bool GetNextByte(char& byte_o) const override
        {
            if (myOffset == 10)
                throw OXAObject::MemoryAllocationFailure();
            byte_o = "ab<oxaIf x>"[myOffset++];
            return true;
        }
        mutable int myOffset = 0;
    };
    OXATagTokenizer tokenizer(false);
    EXPECT_NO_THROW(tokenizer.Process(FailingStream()));
    EXPECT_EQ("00{ab} 82{<oxaIf x}", Describe(tokenizer));
}

TEST(OXATagTokenizer, ProcessAppendsToTheList)
{
    OXATagTokenizer tokenizer(OXABufferStream("<oxaA>x", 7), false);
    tokenizer.Process(OXAStringStream("y</oxaA>"));
    EXPECT_EQ("92{<oxaA>}@3 00{x} 00{y} A2{</oxaA>}@0", Describe(tokenizer));
    EXPECT_EQ(4u, tokenizer.CountTokens());
    EXPECT_EQ(15u, tokenizer.GetPageLength());
    EXPECT_TRUE(tokenizer.FoundOXATokens());
}

TEST(OXATagTokenizer, LengthsAndEmptying)
{
    OXATagTokenizer tokenizer(OXAStringStream("ab<oxaA>cde</oxaA>"), false);
    Entry* const second = EntryAt(tokenizer, 1);
    Entry* const third = EntryAt(tokenizer, 2);
    EXPECT_EQ(4u, tokenizer.CountTokens());
    EXPECT_EQ(18u, tokenizer.GetPageLength());
    EXPECT_EQ(9u, tokenizer.GetConcatLength(second, third));
    EXPECT_EQ(6u, tokenizer.GetConcatLength(second, second));
    EXPECT_EQ(16u, tokenizer.GetConcatLength(second, nullptr));
    EXPECT_EQ(10u, tokenizer.GetConcatLength(third, second));  // not met: through the end
    EXPECT_EQ(0u, tokenizer.GetConcatLength(nullptr, third));

    OXAString page("old");
    tokenizer.EmptyTokenList(page);
    EXPECT_EQ("ab<oxaA>cde</oxaA>", Text(page));
    EXPECT_EQ(0u, tokenizer.CountTokens());

    OXATagTokenizer empty(OXAStringStream(""), true);
    EXPECT_EQ(nullptr, empty.GetFirstTokenInList());
    EXPECT_EQ("", Joined(empty));
    tokenizer.Process(OXAStringStream("x"));
    tokenizer.EmptyTokenList();
    EXPECT_EQ(0u, tokenizer.GetPageLength());
}

TEST(OXATagTokenizer, ConcatenateTokens)
{
    OXATagTokenizer tokenizer(OXAStringStream("a<b>c<i>d"), false);
    Entry* first = EntryAt(tokenizer, 1);
    tokenizer.ConcatenateTokens(first, EntryAt(tokenizer, 3));
    EXPECT_EQ("00{a} 02{<b>c<i>} 00{d}", Describe(tokenizer));

    // The stop entry right after the first, and the last one.
    Entry* last = EntryAt(tokenizer, 1);
    tokenizer.ConcatenateTokens(last, tokenizer.GetLastTokenInList());
    EXPECT_EQ("00{a} 02{<b>c<i>d}", Describe(tokenizer));
    EXPECT_EQ(last, tokenizer.GetLastTokenInList());

    // Null arguments and a stop entry equal to the first change nothing.
    Entry* none = nullptr;
    tokenizer.ConcatenateTokens(none, last);
    tokenizer.ConcatenateTokens(last, nullptr);
    tokenizer.ConcatenateTokens(last, last);
    EXPECT_EQ("00{a} 02{<b>c<i>d}", Describe(tokenizer));

    // A stop entry that is not met joins through the end.
    tokenizer.Process(OXAStringStream("<p>e"));
    tokenizer.ConcatenateTokens(last, tokenizer.GetFirstTokenInList());
    EXPECT_EQ("00{a} 02{<b>c<i>d<p>e}", Describe(tokenizer));
    EXPECT_EQ(last, tokenizer.GetLastTokenInList());
}

TEST(OXATagTokenizer, RetokenizeSplicesTheTokensOfTheText)
{
    OXATagTokenizer tokenizer(OXAStringStream("<oxaA>1</oxaA>|<oxaX>"), false);
    Entry* token = EntryAt(tokenizer, 3);
    Entry* last = token;
    token->token.text = "x<oxaA>y</oxaA>";
    tokenizer.Retokenize(token, last);
    // The new closing tag pairs inside the new run only.
    EXPECT_EQ("92{<oxaA>}@2 00{1} A2{</oxaA>}@0 00{x} 92{<oxaA>}@6 00{y} A2{</oxaA>}@4 82{<oxaX>}",
              Describe(tokenizer));
    EXPECT_EQ(EntryAt(tokenizer, 3), token);
    EXPECT_EQ(EntryAt(tokenizer, 6), last);

    // At the start of the list, with lastToken_io elsewhere; the replaced
    // start tag's closing tag is left unpaired.
    Entry* first = tokenizer.GetFirstTokenInList();
    Entry* elsewhere = tokenizer.GetLastTokenInList();
    first->token.text = "</oxaX>p";
    tokenizer.Retokenize(first, elsewhere);
    EXPECT_EQ(tokenizer.GetFirstTokenInList(), first);
    EXPECT_EQ(tokenizer.GetLastTokenInList(), elsewhere);
    EXPECT_EQ("A2{</oxaX>} 00{p} 00{1} A2{</oxaA>} 00{x} 92{<oxaA>}@7 00{y} A2{</oxaA>}@5 82{<oxaX>}",
              Describe(tokenizer));

    // At the end of the list: the new closing tag does not pair with the
    // start tag before the run.
    Entry* end = tokenizer.GetLastTokenInList();
    Entry* rangeEnd = end;
    end->token.text = "q</oxaX>";
    tokenizer.Retokenize(end, rangeEnd);
    EXPECT_EQ(EntryAt(tokenizer, 8), end);
    EXPECT_EQ(tokenizer.GetLastTokenInList(), rangeEnd);
    EXPECT_EQ("A2{</oxaX>} 00{p} 00{1} A2{</oxaA>} 00{x} 92{<oxaA>}@7 00{y} A2{</oxaA>}@5 00{q} A2{</oxaX>}",
              Describe(tokenizer));
    EXPECT_EQ("</oxaX>p1</oxaA>x<oxaA>y</oxaA>q</oxaX>", Joined(tokenizer));
}

// Keeps text runs as ranges of its input, as the tag processor does.
class RangeTokenizer : public OXATagTokenizer
{
public:
    using OXATagTokenizer::MakeTextOwned;
    RangeTokenizer(bool pairHTML_i, bool fold_i) : OXATagTokenizer(pairHTML_i)
    {
        myTextsAsRanges = true;
        myFoldPlainHTMLTags = fold_i;
    }
    // The texts read through the accessors, in order.
    std::string ReadTexts() const
    {
        std::string texts;
        for (const Entry* entry = myFirstTokenInList; entry != nullptr; entry = entry->nextEntry)
            texts += "{" + std::string(GetTextBytes(entry), GetTextLength(entry)) + "}";
        return texts;
    }
    // Describe after every run was made a string of its own; ranges_o counts the runs that were ranges.
    std::string DescribeOwned(int& ranges_o)
    {
        for (Entry* entry = myFirstTokenInList; entry != nullptr; entry = entry->nextEntry)
        {
            ranges_o += entry->textRange != nullptr ? 1 : 0;
            MakeTextOwned(entry);
        }
        return Describe(*this);
    }
};

// Joining runs one range of the input while they follow one another, and
// copies from the first that does not on (an owned text, another input). The
// input is long enough to be kept as ranges; the texts left as ranges after
// the join are counted.
TEST(OXATagTokenizer, ConcatenatedRangesThenCopies)
{
    struct Case
    {
        int owned;  // made a text of its own, upper-cased; -1 for none
        int first;
        int stop;   // -1: not met
        const char* texts;
        int ranges;
    };
    const Case cases[] = {
        {-1, 1, 3, "{x}{<b>y<i>}{z}", 3},
        {-1, 0, -1, "{x<b>y<i>z}", 1},
        {3, 1, 4, "{x}{<b>y<I>z}", 1},
        {3, 1, 2, "{x}{<b>y}{<I>}{z}", 3},
        {3, 0, 3, "{x<b>y<I>}{z}", 1},
        {1, 1, -1, "{x}{<B>y<i>z}", 1},
        {2, 0, -1, "{x<b>Y<i>z}", 0},
    };
    const std::string blanks(OXAStringRepresentation::kInlineCapacity, ' ');
    for (const Case& c : cases)
    {
        RangeTokenizer tokenizer(false, false);
        tokenizer.Process(OXAStringStream(Bytes(blanks + "x<b>y<i>z")));
        if (c.owned >= 0)
        {
            Entry* const entry = EntryAt(tokenizer, c.owned);
            RangeTokenizer::MakeTextOwned(entry);
            std::string upper = Text(entry->token.text);
            for (char& byte : upper)
                byte = static_cast<char>(std::toupper(static_cast<unsigned char>(byte)));
            entry->token.text = Bytes(upper);
        }
        Entry* first = EntryAt(tokenizer, c.first);
        // A stop entry that is never met: one of another list.
        OXATagTokenizer other(OXAStringStream("q"), false);
        const Entry* const stop = c.stop >= 0 ? EntryAt(tokenizer, c.stop) : other.GetFirstTokenInList();
        tokenizer.ConcatenateTokens(first, stop);
        EXPECT_EQ("{" + blanks + std::string(c.texts + 1), tokenizer.ReadTexts())
            << c.owned << " " << c.first << " " << c.stop;
        int ranges = 0;
        tokenizer.DescribeOwned(ranges);
        EXPECT_EQ(c.ranges, ranges) << c.owned << " " << c.first << " " << c.stop;
        EXPECT_EQ(tokenizer.GetFirstTokenInList(), EntryAt(tokenizer, 0));
        std::string joined;
        for (const Entry* entry = tokenizer.GetLastTokenInList(); entry != nullptr; entry = entry->previousEntry)
            joined = Text(entry->token.text) + joined;
        EXPECT_EQ(Joined(tokenizer), joined);
    }
}

// The entries a join of ranges frees serve the tokens made next, ahead of the
// block's untaken ones, however many were freed.
TEST(OXATagTokenizer, EntriesFreedByAJoinServeTheNextTokens)
{
    struct Case
    {
        int first;
        int stop;  // -1: through the end
        int replaced;
        const char* text;
        const char* texts;
    };
    const Case cases[] = {
        {1, 5, 2, "<p>1<q>2<r>3", "{0123456789012345678901234567890123}{<b>c<i>d<u>}{<p>}{1}{<q>}{2}{<r>}{3}"},
        {1, 2, 5, "x<p>y", "{0123456789012345678901234567890123}{<b>c}{<i>}{d}{<u>}{x}{<p>}{y}"},
        {0, -1, 0, "x<p>y<q>", "{x}{<p>}{y}{<q>}"},
        {2, 4, 0, "<p>", "{<p>}{<b>}{c<i>d}{<u>}{e}"},
    };
    for (const Case& c : cases)
    {
        RangeTokenizer tokenizer(false, false);
        tokenizer.Process(OXAStringStream(Bytes("0123456789012345678901234567890123<b>c<i>d<u>e")));
        Entry* first = EntryAt(tokenizer, c.first);
        // A stop entry that is never met: one of another list.
        OXATagTokenizer other(OXAStringStream("q"), false);
        tokenizer.ConcatenateTokens(first, c.stop >= 0 ? EntryAt(tokenizer, c.stop) : other.GetFirstTokenInList());
        Entry* replaced = EntryAt(tokenizer, c.replaced);
        Entry* last = tokenizer.GetLastTokenInList();
        RangeTokenizer::MakeTextOwned(replaced);
        replaced->token.text = Bytes(c.text);
        tokenizer.Retokenize(replaced, last);
        EXPECT_EQ(c.texts, tokenizer.ReadTexts()) << c.first << " " << c.stop;
        EXPECT_EQ(last, tokenizer.GetLastTokenInList());
        int ranges = 0;
        tokenizer.DescribeOwned(ranges);
    }
}

// The join that empties the list gives the texts through the entry named
// (all of them when it is null), ranges and owned texts alike, however many
// tokens there are, with the room asked for after them.
TEST(OXATagTokenizer, EmptyingJoinsTheTextsThroughTheLastEntry)
{
    std::string many;
    for (int n = 0; n < 300; ++n)
        many += "<b>" + std::to_string(n % 10);
    // Seven tokens of 40 bytes: text, <b>, text, <i>, text, <u>, z.
    const std::string wide = "0123456789<b>abcdefghij<i>klmnopqrst<u>z";
    std::string huge;
    while (huge.size() <= 64 * 1024)
        huge += "<b>" + std::to_string(huge.size()) + " text past the room guessed";
    struct Case
    {
        std::string page;
        int last;  // -1: null
        std::vector<std::pair<int, std::string>> owned;
        std::string expected;  // empty: every text through the last one, as read before
    };
    const Case cases[] = {
        {"a<b>c<i>d", -1, {}, "a<b>c<i>d"},
        {"a<b>c<i>d", 2, {}, "a<b>c"},
        {"a<b>c<i>d", 0, {{1, "B"}, {3, ""}}, "a"},
        {"a<b>c<i>d", 3, {{1, "B"}, {3, ""}}, "aBc"},
        {"a<b>c<i>d", -1, {{0, ""}, {4, "DD"}}, "<b>c<i>DD"},
        {"", -1, {}, ""},
        {many, -1, {{5, "five"}, {400, ""}, {599, "end"}}, ""},
        {many, 450, {{5, "five"}, {300, "x"}, {451, "past"}}, ""},
        {many, 100, {{5, "five"}, {300, "x"}}, ""},
        // Texts of their own longer than the page's bytes, before, at and
        // past the last entry, or just filling them; a page too long for its
        // bytes to be taken as the room.
        {wide, -1, {{1, std::string(200, 'q')}}, ""},
        {wide, -1, {{0, std::string(41, 'r')}, {6, std::string(90, 's')}}, ""},
        {wide, 6, {{6, std::string(70, 't')}}, ""},
        {wide, 4, {{6, std::string(300, 'u')}}, ""},
        {wide, -1, {{1, "<B>"}, {2, std::string(10, 'v')}}, ""},
        {wide, -1, {{2, std::string(11, 'w')}}, ""},
        {huge, -1, {{1, std::string(100, 'x')}, {2000, ""}}, ""},
    };
    for (const Case& c : cases)
    {
        RangeTokenizer tokenizer(false, false);
        tokenizer.Process(OXAStringStream(Bytes(c.page)));
        for (const auto& [position, text] : c.owned)
        {
            Entry* const entry = EntryAt(tokenizer, position);
            RangeTokenizer::MakeTextOwned(entry);
            entry->token.text = Bytes(text);
        }
        std::string expected;
        const Entry* const last = c.last >= 0 ? EntryAt(tokenizer, c.last) : nullptr;
        for (const Entry* entry = tokenizer.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
        {
            expected += entry->textRange != nullptr ? std::string(entry->textRange, entry->textRangeLength)
                                                    : Text(entry->token.text);
            if (entry == last)
                break;
        }
        if (!c.expected.empty())
        {
            EXPECT_EQ(c.expected, expected);
        }
        OXAString joined("old");
        tokenizer.EmptyTokenListJoining(last, 100, joined);
        EXPECT_EQ(expected, Text(joined)) << c.page.substr(0, 20) << " " << c.last;
        EXPECT_GE(joined.GetCapacity(), joined.GetLength() + 101);
        EXPECT_EQ(nullptr, tokenizer.GetFirstTokenInList());
        EXPECT_EQ(nullptr, tokenizer.GetLastTokenInList());
        // The entries serve the next list.
        tokenizer.Process(OXAStringStream(Bytes(c.page)));
        EXPECT_EQ(c.page, Joined(tokenizer));
    }
}

// Pieces of every length, as ranges of the page and as texts of their own,
// join byte for byte whatever way each length is copied.
TEST(OXATagTokenizer, EmptyingCopiesPiecesOfEveryLength)
{
    // Bytes that differ from their neighbours, so that a byte copied to the
    // wrong place or left out shows.
    const auto run = [](int length_i, int seed_i) {
        std::string text;
        for (int n = 0; n < length_i; ++n)
            text += static_cast<char>('a' + (seed_i * 7 + n * 3) % 26);
        return text;
    };
    std::string page;
    for (int length = 1; length <= 70; ++length)
        page += run(length, length) + "<b>";
    for (const bool ownEvery : {false, true})
    {
        RangeTokenizer tokenizer(false, false);
        tokenizer.Process(OXAStringStream(Bytes(page)));
        std::string expected;
        int position = 0;
        for (Entry* entry = tokenizer.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry, ++position)
        {
            if (ownEvery && position % 3 != 2)
            {
                // Lengths 0 to 69 in another order, some of them as long as
                // an inline text holds and past it.
                RangeTokenizer::MakeTextOwned(entry);
                entry->token.text = Bytes(run((position * 29) % 70, position));
            }
            expected += entry->textRange != nullptr ? std::string(entry->textRange, entry->textRangeLength)
                                                    : Text(entry->token.text);
        }
        OXAString joined;
        tokenizer.EmptyTokenListJoining(nullptr, 0, joined);
        EXPECT_EQ(expected, Text(joined)) << ownEvery;
        EXPECT_EQ(nullptr, tokenizer.GetFirstTokenInList());
    }
}

// Random pages: a list that keeps its text runs as ranges holds the tokens
// and pairs of one that copies them, read either way, and joins back.
TEST(OXATagTokenizer, TextRunsKeptAsRangesReadAsCopiedOnes)
{
    const char* const pieces[] = {"<", "</", "oxa", "A", "b", ">", " ", "=", "\"", "x", "<oxaA>", "</oxaA>",
                                  "<oxaB x=\"1\">", "</oxab>", "<div>", "</DIV>", "<p t={oxaA}>", "text", "\t"};
    std::mt19937 random(20261214);
    int ranges = 0;
    for (int round = 0; round < 2000; ++round)
    {
        std::string page;
        const int pieceCount = static_cast<int>(random() % 30);
        for (int piece = 0; piece < pieceCount; ++piece)
            page += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        const bool pairHTML = (round & 1) != 0;
        const bool fold = (round & 2) != 0;

        std::unique_ptr<OXATagTokenizer> copying(fold ? new FoldingTokenizer(pairHTML) : new OXATagTokenizer(pairHTML));
        copying->Process(OXAStringStream(Bytes(page)));
        std::string copiedTexts;
        for (const Entry* entry = copying->GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
            copiedTexts += "{" + Text(entry->token.text) + "}";

        RangeTokenizer kept(pairHTML, fold);
        kept.Process(OXAStringStream(Bytes(page)));  // the stream and its string are gone after this line
        ASSERT_EQ(copiedTexts, kept.ReadTexts()) << page;
        ASSERT_EQ(Describe(*copying), kept.DescribeOwned(ranges)) << page;

        RangeTokenizer joined(pairHTML, fold);
        joined.Process(OXAStringStream(Bytes(page)));
        EXPECT_EQ(page, Joined(joined));
    }
    EXPECT_GT(ranges, 1000);
}

// Each entry as it lies in memory: type, where its text is (a range's offset
// in source_i, the whole of source_i shared, or a copy) and its partner's
// position. Two lists with equal layouts read the same through every accessor.
std::string Layout(const OXATagTokenizer& tokenizer_i, const OXAString& source_i)
{
    std::map<const Entry*, int> positions;
    int position = 0;
    for (const Entry* entry = tokenizer_i.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
        positions[entry] = position++;
    std::string layout = Describe(tokenizer_i);  // checks the links both ways
    const char* const base = source_i.GetCStringAccess();
    for (const Entry* entry = tokenizer_i.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
    {
        layout += " " + std::to_string(entry->token.type);
        if (entry->textRange != nullptr)
            layout += "[" + std::to_string(entry->textRange - base) + "+" +
                      std::to_string(entry->textRangeLength) + "]";
        else if (entry->token.text.GetCStringAccess() == base)
            layout += "[shared]";
        else
            layout += "[copy " + Text(entry->token.text) + "]";
        const Entry* const partner = entry->typeSpecificData.endTag.associatedStartTagToken;
        if (partner != nullptr)
            layout += "@" + std::to_string(positions.count(partner) ? positions.at(partner) : -1);
    }
    return layout;
}

// Random pages: the list loaded from an image is laid out as the one that
// tokenizing made, in every setting; changing the loaded list (joins,
// retokenizing, emptying) leaves the image as it was, and the image outlives
// both tokenizers.
TEST(OXATagTokenizer, AnImageLoadsAsTheListTokenizingMakes)
{
    const char* const pieces[] = {"<", "</", "oxa", "A", "b", ">", " ", "=", "\"", "x", "<oxaA>", "</oxaA>",
                                  "<oxaB x=\"1\">", "</oxab>", "<div>", "</DIV>", "<p t={oxaA}>", "text", "\t"};
    std::mt19937 random(20261215);
    int loaded = 0;
    for (int round = 0; round < 2000; ++round)
    {
        // Blanks in front make every page long enough to be shared by its
        // copies (a shorter one is copied, and an image is of one string).
        std::string text(OXAStringRepresentation::kInlineCapacity, ' ');
        const int pieceCount = static_cast<int>(random() % 30);
        for (int piece = 0; piece < pieceCount; ++piece)
            text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        const bool pairHTML = (round & 1) != 0;
        const bool fold = (round & 2) != 0;
        const OXAString page = Bytes(text);

        std::shared_ptr<const OXATagTokenizer::ListImage> image;
        std::string made;
        {
            RangeTokenizer maker(pairHTML, fold);
            maker.Process(OXAStringStream(page), image);
            ASSERT_NE(nullptr, image) << text;
            made = Layout(maker, page);
        }
        const std::shared_ptr<const OXATagTokenizer::ListImage> kept = image;
        for (int load = 0; load < 2; ++load)
        {
            RangeTokenizer loader(pairHTML, fold);
            loader.Process(OXAStringStream(page), image);
            ASSERT_EQ(kept, image) << "an image of the very string is loaded, not replaced";
            ASSERT_EQ(made, Layout(loader, page)) << text;
            ++loaded;
            // What the tag processor does to its list.
            Entry* first = loader.GetFirstTokenInList();
            if (first != nullptr && first->nextEntry != nullptr)
            {
                Entry* second = first->nextEntry;
                Entry* last = loader.GetLastTokenInList();
                RangeTokenizer::MakeTextOwned(second);
                second->token.text = Bytes("<oxaC>z</oxaC>");
                loader.Retokenize(second, last);
                loader.ConcatenateTokens(first, loader.GetLastTokenInList());
            }
            Joined(loader);
        }
        EXPECT_EQ(text.size(), kept->GetSource().GetLength());
    }
    EXPECT_EQ(4000, loaded);
}

// A tokenizer takes over the entries the thread's last one left, and an
// emptied list takes its entries again: lists of pages that grow, shrink and
// pass the most that is kept, loaded or tokenized one after another and
// changed as the tag processor changes them, come out as a tokenizer of
// entries of its own makes them (one made while another holds the kept ones).
TEST(OXATagTokenizer, KeptEntriesGiveTheListsNewOnesGive)
{
    const auto pageOf = [](int repeats_i) {
        std::string text(OXAStringRepresentation::kInlineCapacity, ' ');
        for (int repeat = 0; repeat < repeats_i; ++repeat)
            text += (repeat + repeats_i) % 3 == 0   ? "<oxaA x=\"1\">t<p></oxaA>"
                    : (repeat + repeats_i) % 3 == 1 ? "<oxaB>"
                                                    : "u</DIV>";
        return Bytes(text);
    };
    for (const bool pairHTML : {false, true})
        for (const int repeats : {40, 3, 300, 0, 1, 90, 2500, 7, 1200})
        {
            const OXAString page = pageOf(repeats);
            const OXAString other = pageOf(repeats / 2 + 1);
            std::string expected;
            std::string expectedOther;
            std::shared_ptr<const OXATagTokenizer::ListImage> image;
            {
                RangeTokenizer holder(pairHTML, false);
                RangeTokenizer fresh(pairHTML, false);
                fresh.Process(OXAStringStream(page), image);
                expected = Layout(fresh, page);
                fresh.EmptyTokenList();
                fresh.Process(OXAStringStream(other));
                expectedOther = Layout(fresh, other);
            }
            RangeTokenizer kept(pairHTML, false);
            for (int round = 0; round < 2; ++round)
            {
                kept.Process(OXAStringStream(page), image);
                ASSERT_EQ(expected, Layout(kept, page)) << repeats;
                for (const Entry* entry = kept.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
                    ASSERT_EQ(0u, entry->includeDepth);
                Entry* first = kept.GetFirstTokenInList();
                if (first != nullptr && first->nextEntry != nullptr)
                {
                    Entry* second = first->nextEntry;
                    Entry* last = kept.GetLastTokenInList();
                    second->includeDepth = 3;
                    RangeTokenizer::MakeTextOwned(second);
                    second->token.text = Bytes("<oxaC>z</oxaC>v");
                    kept.Retokenize(second, last);
                    kept.ConcatenateTokens(first, second);
                }
                kept.EmptyTokenList();
                kept.Process(OXAStringStream(other));
                ASSERT_EQ(expectedOther, Layout(kept, other)) << repeats;
                for (const Entry* entry = kept.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
                    ASSERT_TRUE(entry->includeDepth == 0 && entry->reading == nullptr);
                kept.EmptyTokenList();
            }
        }
}

// Tokenizers of a thread that ends: one destroyed by the thread's storage
// after the entries the thread keeps went (made before them, given entries
// after) frees its own, and each works as any other until then.
TEST(OXATagTokenizer, ATokenizerDestroyedAfterItsThreadsKeptEntriesFreesItsOwn)
{
    const std::string page = "a<oxaB x=\"1\">c</oxaB><i>d";
    std::string firstJoined;
    std::string lateJoined;
    std::thread([&] {
        thread_local std::unique_ptr<OXATagTokenizer> late;
        {
            OXATagTokenizer first(OXAStringStream(Bytes(page)), false);
            firstJoined = Joined(first);
        }
        late = std::make_unique<OXATagTokenizer>(false);
        late->Process(OXAStringStream(Bytes(page)));
        lateJoined = Joined(*late);
        late->Process(OXAStringStream(Bytes(page)));
    }).join();
    EXPECT_EQ(page, firstJoined);
    EXPECT_EQ(page, lateJoined);
}

// An image is loaded only for the very string it was made of and in the
// settings it was made with; otherwise the stream is tokenized and the image
// replaced. No image comes from a list that cannot be kept as offsets.
TEST(OXATagTokenizer, AnImageIsLoadedOnlyForItsOwnStringAndSettings)
{
    const OXAString page = Bytes("a <div>b</div> <oxaA x=\"1\">c</oxaA> d");
    std::shared_ptr<const OXATagTokenizer::ListImage> image;
    RangeTokenizer(false, true).Process(OXAStringStream(page), image);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(5u, image->GetTokenCount());

    struct Case
    {
        const char* what;
        OXAString source;
        bool pairHTML;
        bool fold;
    };
    const Case cases[] = {
        {"an equal copy", Bytes("a <div>b</div> <oxaA x=\"1\">c</oxaA> d"), false, true},
        {"not folding", page, false, false},
        {"pairing HTML", page, true, true},
    };
    for (const Case& test : cases)
    {
        std::shared_ptr<const OXATagTokenizer::ListImage> slot = image;
        RangeTokenizer tokenizer(test.pairHTML, test.fold);
        tokenizer.Process(OXAStringStream(test.source), slot);
        ASSERT_NE(nullptr, slot) << test.what;
        EXPECT_NE(image, slot) << test.what;
        EXPECT_EQ(test.source.GetCStringAccess(), slot->GetSource().GetCStringAccess()) << test.what;
        RangeTokenizer fresh(test.pairHTML, test.fold);
        fresh.Process(OXAStringStream(test.source));
        EXPECT_EQ(Layout(fresh, test.source), Layout(tokenizer, test.source)) << test.what;
    }

    std::shared_ptr<const OXATagTokenizer::ListImage> slot = image;
    OXATagTokenizer copying(false);
    copying.Process(OXAStringStream(page), slot);
    EXPECT_EQ(nullptr, slot) << "texts copied";
    slot = image;
    RangeTokenizer appending(false, true);
    appending.Process(OXAStringStream(Bytes("x<oxaB>")));
    appending.Process(OXAStringStream(page), slot);
    EXPECT_EQ(nullptr, slot) << "a list that was not empty";
    EXPECT_EQ("{x}{<oxaB>}{a <div>b</div> }{<oxaA x=\"1\">}{c}{</oxaA>}{ d}", appending.ReadTexts());
    slot = image;
    RangeTokenizer byBytes(false, true);
    byBytes.Process(ByteStream("a <oxaA>"), slot);
    EXPECT_EQ(nullptr, slot) << "a stream that holds no string";
    slot = image;
    OXAStringStream started(page);
    char byte = 0;
    started.GetNextByte(byte);
    RangeTokenizer fromTheMiddle(false, true);
    fromTheMiddle.Process(started, slot);
    EXPECT_EQ(nullptr, slot) << "a string read from its middle";
    EXPECT_EQ("{ <div>b</div> }{<oxaA x=\"1\">}{c}{</oxaA>}{ d}", fromTheMiddle.ReadTexts());
}

// Runs kept as ranges of a retokenized text outlive the entry that held it,
// and join into a tag and into the page.
TEST(OXATagTokenizer, RangesOfARetokenizedTextJoin)
{
    RangeTokenizer tokenizer(false, true);
    tokenizer.Process(OXAStringStream(Bytes("a <i>b</i> <oxaX> c")));
    Entry* token = EntryAt(tokenizer, 1);
    Entry* last = tokenizer.GetLastTokenInList();
    RangeTokenizer::MakeTextOwned(token);
    token->token.text = Bytes("1 <b>2</b> <oxaA> 3 </oxaA> 4");
    tokenizer.Retokenize(token, last);
    EXPECT_EQ("{a <i>b</i> }{1 <b>2</b> }{<oxaA>}{ 3 }{</oxaA>}{ 4}{ c}", tokenizer.ReadTexts());

    Entry* start = EntryAt(tokenizer, 2);
    tokenizer.ConcatenateTokens(start, EntryAt(tokenizer, 4));
    EXPECT_EQ("{a <i>b</i> }{1 <b>2</b> }{<oxaA> 3 </oxaA>}{ 4}{ c}", tokenizer.ReadTexts());
    Entry* first = tokenizer.GetFirstTokenInList();
    tokenizer.ConcatenateTokens(first, EntryAt(tokenizer, 1));
    EXPECT_EQ("{a <i>b</i> 1 <b>2</b> }{<oxaA> 3 </oxaA>}{ 4}{ c}", tokenizer.ReadTexts());
    const std::string page = "a <i>b</i> 1 <b>2</b> <oxaA> 3 </oxaA> 4 c";
    EXPECT_EQ(page.size(), tokenizer.GetPageLength());
    EXPECT_EQ(page, Joined(tokenizer));
}

// Text that holds no tag stays in the entry that held it, now a text token;
// any other text gives the tokens it gives alone, paired among themselves.
TEST(OXATagTokenizer, RetokenizeGivesWhatTokenizingTheTextGives)
{
    const char* const texts[] = {
        "plain",
        "a > b {oxaA}",
        "a < b",
        "<",
        "x<",
        "<oxaA>",
        "</oxaA>",
        "1 <oxaA n=\"<b>\">&x;<b>y</b></oxaA>",
        "<oxaA><oxaA></oxaA></oxaA>",
        "<oxaP></oxaP>",
    };
    for (const char* text : texts)
    {
        OXATagTokenizer alone(OXAStringStream(text), false);
        const std::string tokens = Describe(alone);
        const int count = static_cast<int>(alone.CountTokens());
        // The text replaces the paired start tag, the body or the closing tag.
        for (int place = 0; place < 3; ++place)
        {
            OXATagTokenizer tokenizer(OXAStringStream("<oxaP>b</oxaP>"), false);
            Entry* token = EntryAt(tokenizer, place);
            Entry* const replaced = token;
            Entry* last = tokenizer.GetLastTokenInList();
            token->token.text = text;
            tokenizer.Retokenize(token, last);

            // The new tokens' partners counted from the start of the list.
            std::string shifted;
            for (std::size_t at = 0; at < tokens.size(); ++at)
            {
                shifted += tokens[at];
                if (tokens[at] != '@')
                    continue;
                std::size_t digits = 0;
                shifted += std::to_string(std::stoi(tokens.substr(at + 1), &digits) + place);
                at += digits;
            }
            // The partner of a replaced tag is left unpaired.
            const std::string before[] = {"", "92{<oxaP>}@" + std::to_string(count + 1) + " ", "82{<oxaP>} 00{b} "};
            const std::string after[] = {" 00{b} A2{</oxaP>}", " A2{</oxaP>}@0", ""};
            EXPECT_EQ(before[place] + shifted + after[place], Describe(tokenizer)) << text << " at " << place;
            EXPECT_EQ(EntryAt(tokenizer, place), token) << text;
            EXPECT_EQ(tokenizer.GetLastTokenInList(), last) << text;
            if (std::strchr(text, '<') == nullptr)
            {
                EXPECT_EQ(replaced, token) << text;
            }
        }
    }
}

// Folding, text whose tags all fold (no engine tag, nothing that may embed
// one) stays in its entry too, and a text that might hold an engine tag is
// tokenized as alone, whatever case or place its "oxa" has.
TEST(OXATagTokenizer, FoldingRetokenizeGivesWhatTokenizingTheTextGives)
{
    struct Case
    {
        const char* text;
        bool keepsEntry;
    };
    const Case cases[] = {
        {"<li>item 10</li>", true},
        {"a < b <br/> </p>", true},
        {"<li>{x}</li>", false},
        {"<a href=\"{oxaGet}\">x</a>", false},
        {"<p>box ale</p><OXAb>", false},
        {"<p>a</p></oXa1>", false},
        {"<li>1</li><oxaLoop first=\"2\"><li>&i;</li></oxaLoop>", false},
        {"<p>oxa</p>", false},
    };
    for (const Case& c : cases)
    {
        FoldingTokenizer alone(OXAStringStream(c.text), false);
        FoldingTokenizer tokenizer(OXAStringStream("<oxaP>"), false);
        Entry* token = tokenizer.GetFirstTokenInList();
        Entry* const replaced = token;
        Entry* last = token;
        token->token.text = c.text;
        tokenizer.Retokenize(token, last);
        EXPECT_EQ(Describe(alone), Describe(tokenizer)) << c.text;
        if (c.keepsEntry)
        {
            EXPECT_EQ(replaced, token) << c.text;
        }
    }
}

// A folded text keeps its entry only when neither "oxa" nor a "{" is
// anywhere in it: at every place of a long text, in any letter case, a tag is
// still found.
TEST(OXATagTokenizer, FoldingRetokenizeFindsEngineNamesAtEveryPlace)
{
    // Neither "o", "x" nor "a" in it, so that no insert makes a name with it.
    const std::string filler = "<li>the quick red elk jumps by it</li> <p>nine</p>";
    struct Case
    {
        const char* insert;
        bool keepsEntry;
    };
    const Case cases[] = {
        {"<oxaB>", false}, {"<OXAb>", false}, {"</oXa1>", false}, {"oxa", false}, {"xOxAx", false},
        {"ox a", true},    {"oxb", true},     {"o-xa", true},     {"xa", true},   {"OX", true},
        {"{", false},      {"[", true},
    };
    for (const Case& c : cases)
    {
        for (std::size_t at = 0; at <= filler.size(); ++at)
        {
            const std::string text = filler.substr(0, at) + c.insert + filler.substr(at);
            FoldingTokenizer alone(OXAStringStream(Bytes(text)), false);
            FoldingTokenizer tokenizer(OXAStringStream("<oxaP>"), false);
            Entry* token = tokenizer.GetFirstTokenInList();
            Entry* const replaced = token;
            Entry* last = token;
            token->token.text = Bytes(text);
            tokenizer.Retokenize(token, last);
            EXPECT_EQ(Describe(alone), Describe(tokenizer)) << text;
            EXPECT_EQ(c.keepsEntry, replaced == token) << text;
        }
    }
}

// Retokenizing pairs the plain way and tells a subclass of no completion.
TEST(OXATagTokenizer, RetokenizeReportsNoCompletion)
{
    class RecordingTokenizer : public OXATagTokenizer
    {
    public:
        RecordingTokenizer() : OXATagTokenizer(false) {}
        void LastTokenInListIsComplete() override
        {
            ++completions;
            OXATagTokenizer::LastTokenInListIsComplete();
        }
        int completions = 0;
    } tokenizer;
    tokenizer.Process(OXAStringStream("<oxaA>x</oxaA>"));
    EXPECT_EQ(2, tokenizer.completions);
    Entry* token = EntryAt(tokenizer, 1);
    Entry* last = tokenizer.GetLastTokenInList();
    token->token.text = "<oxaB>y</oxaB>";
    tokenizer.Retokenize(token, last);
    EXPECT_EQ(2, tokenizer.completions);
    EXPECT_EQ("92{<oxaA>}@4 92{<oxaB>}@3 00{y} A2{</oxaB>}@1 A2{</oxaA>}@0", Describe(tokenizer));
}

TEST(OXATagTokenizer, RetokenizeOfEmptyTextConsumesTheToken)
{
    OXATagTokenizer tokenizer(OXAStringStream("a<oxaA>b"), false);
    Entry* token = EntryAt(tokenizer, 1);
    Entry* const original = token;
    Entry* last = nullptr;
    token->token.text.Empty();
    tokenizer.Retokenize(token, last);
    EXPECT_EQ(original, token);
    EXPECT_EQ(nullptr, last);
    EXPECT_EQ("00{a} 01{} 00{b}", Describe(tokenizer));
}

TEST(OXATagTokenizer, RetokenizeLeavesNoPartnerPointingAtTheFreedEntry)
{
    OXATagTokenizer tokenizer(OXAStringStream("<oxaA>x</oxaA>"), false);
    Entry* start = tokenizer.GetFirstTokenInList();
    Entry* last = tokenizer.GetLastTokenInList();
    start->token.text = "out";
    tokenizer.Retokenize(start, last);
    EXPECT_EQ("00{out} 00{x} A2{</oxaA>}", Describe(tokenizer));

    tokenizer.Process(OXAStringStream("<oxaB></oxaB>"));
    Entry* closing = tokenizer.GetLastTokenInList();
    closing->token.text = "end";
    tokenizer.Retokenize(closing, last);
    EXPECT_EQ("00{out} 00{x} A2{</oxaA>} 82{<oxaB>} 00{end}", Describe(tokenizer));
}

TEST(OXATagTokenizerDeathTest, InvariantFailures)
{
    OXATagTokenizer tokenizer(OXAStringStream("a</oxaA>"), false);
    EXPECT_DEATH(tokenizer.FindAssociatedStartTag(nullptr),
                 "^\tFILE: \"src/OXATagTokenizer\"\nNULL POINTER ASSERTION: endTag_i\n");
    EXPECT_DEATH(tokenizer.FindAssociatedStartTag(tokenizer.GetFirstTokenInList()), "UNEXPECTED STATE: ");
    Entry* none = nullptr;
    Entry* last = nullptr;
    EXPECT_DEATH(tokenizer.Retokenize(none, last), "NULL POINTER ASSERTION: token_io\n");
    OXATagTokenizer empty(false);
    EXPECT_DEATH(empty.LastTokenInListIsComplete(), "NULL POINTER ASSERTION: myLastTokenInList\n");
}

// A reader that reads every engine start tag but those named "oxaSkip":
// each reading holds the tag's length and one parameter reading.
class ReadingTokenizer : public RangeTokenizer
{
public:
    ReadingTokenizer() : RangeTokenizer(false, true) {}
    int reads = 0;

protected:
    bool ReadStartTag(const char* text_i, OXAUInt32 length_i, StartTagReading& reading_o,
                      std::vector<ParameterReading>& parameters_io) override
    {
        ++reads;
        EXPECT_EQ('\0', text_i[length_i]) << "the text read is NUL-terminated";
        if (std::string(text_i, length_i).find("oxaSkip") != std::string::npos)
        {
            parameters_io.push_back(ParameterReading{1, 2, 3, 4, 5});  // dropped with the refusal
            return false;
        }
        reading_o.end = length_i;
        parameters_io.push_back(ParameterReading{length_i, 0, 0, 0, 7});
        return true;
    }
};

// The readings an image keeps go to the entries of the engine start tags that
// were read, every time the image is loaded; the tags are read once, when the
// image is made. An entry retokenized, or freed and reused, has no reading.
TEST(OXATagTokenizer, EachLoadHandsTheStartTagsTheirReadings)
{
    const OXAString page = Bytes("padding to make a shared page <oxaA x=\"1\">b</oxaA><div>"
                                 "<oxaSkip y=\"2\"></oxaSkip><oxaLongerName>");
    std::shared_ptr<const OXATagTokenizer::ListImage> image;
    ReadingTokenizer maker;
    maker.Process(OXAStringStream(page), image);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(3, maker.reads);
    for (const Entry* entry = maker.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
        EXPECT_EQ(nullptr, entry->reading) << "a list tokenized now has no readings";

    ReadingTokenizer loader;
    for (int load = 0; load < 2; ++load)
    {
        loader.Process(OXAStringStream(page), image);
        std::string read;
        for (const Entry* entry = loader.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
        {
            if (entry->reading == nullptr)
                continue;
            ASSERT_EQ(1u, entry->reading->parameterCount);
            EXPECT_EQ(entry->textRangeLength, entry->reading->parameters[0].nameStart);
            EXPECT_EQ(7u, entry->reading->parameters[0].nameID);
            read += "{" + std::string(entry->textRange, entry->reading->end) + "}";
        }
        EXPECT_EQ("{<oxaA x=\"1\">}{<oxaLongerName>}", read);
        EXPECT_EQ(0, loader.reads);
        if (load == 0)
        {
            Entry* last = loader.GetLastTokenInList();
            RangeTokenizer::MakeTextOwned(last);
            last->token.text = Bytes("plain");
            loader.Retokenize(last, last);
            EXPECT_EQ(nullptr, last->reading) << "retokenized";
        }
        loader.EmptyTokenList();
        loader.Process(OXAStringStream(Bytes("and another string long enough <oxaA x=\"1\">")));
        for (const Entry* entry = loader.GetFirstTokenInList(); entry != nullptr; entry = entry->nextEntry)
            EXPECT_EQ(nullptr, entry->reading) << "an entry used again";
        loader.EmptyTokenList();
    }

    // The readings stay while the list lives, though the caller lets the
    // image go.
    {
        ReadingTokenizer maker2;
        std::shared_ptr<const OXATagTokenizer::ListImage> slot;
        const OXAString other = Bytes("another page, long enough to share, <oxaB z=\"3\">");
        maker2.Process(OXAStringStream(other), slot);
        ReadingTokenizer holder;
        holder.Process(OXAStringStream(other), slot);
        slot.reset();
        const Entry* tag = holder.GetLastTokenInList();
        ASSERT_NE(nullptr, tag->reading);
        EXPECT_EQ(1u, tag->reading->parameterCount);
        EXPECT_EQ(tag->textRangeLength, tag->reading->parameters[0].nameStart);
    }
}
