#include "OXAInertText.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace {

std::string Bytes(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

OXAString Text(const std::string& bytes_i)
{
    return OXAString(bytes_i.data(), static_cast<OXAUInt32>(bytes_i.size()));
}

// Every byte value but the marks (a visitor's are read as what they stand
// for), and the syntax bytes side by side.
std::string EveryByte()
{
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte)
        if (!OXAInertText::IsMark(static_cast<char>(byte)))
            bytes += static_cast<char>(byte);
    return bytes + "<oxaX a=\"{oxaY}\">&oxaZ;'*'\x01\x0E";
}

}  // namespace

TEST(OXAInertText, MarkedTextHoldsNoSyntaxByte)
{
    const OXAString marked = OXAInertText::Marked(Text(EveryByte()));
    for (const char syntax : {'<', '{', '&', '"', '\'', '*', '\x01'})
        EXPECT_FALSE(Bytes(marked).find(syntax) != std::string::npos) << int(syntax);
    EXPECT_TRUE(OXAInertText::HasMarks(marked));
    EXPECT_FALSE(OXAInertText::HasMarks(OXAString("plain text, <b> not marked")));
}

TEST(OXAInertText, UnmarkGivesTheExactBytes)
{
    for (const std::string& text : {EveryByte(), std::string("plain"), std::string(), std::string("a\x0E" "b\x0E")}) {
        EXPECT_EQ(text, Bytes(OXAInertText::Unmarked(OXAInertText::Marked(Text(text)))));
        // A tag may mark what holds request text already: nothing changes.
        const OXAString marked = OXAInertText::Marked(Text(text));
        EXPECT_EQ(Bytes(marked), Bytes(OXAInertText::Marked(marked)));
    }
    // A visitor's mark byte is read as what it stands for, never as syntax.
    EXPECT_EQ("<{", Bytes(OXAInertText::Unmarked(OXAInertText::Marked("\x02\x03"))));
    EXPECT_EQ(std::string::npos, Bytes(OXAInertText::Marked("\x0E<")).find('<'));
}

TEST(OXAInertText, AMarkIsFoundWhereverItStands)
{
    // Bytes next to the marks' range on both sides, and high ones, around
    // one mark or escape at each place of a text longer than the blocks
    // scanned at once.
    const std::string around("\x00\x01\x09\x0D\x0F\x10 a<\x7F\x80\xFE\xFF", 13);
    std::string plain;
    while (plain.size() < 150)
        plain += around;
    EXPECT_FALSE(OXAInertText::HasMarks(plain.data(), static_cast<OXAUInt32>(plain.size())));
    for (const char mark : {OXAInertText::kMarkedLess, OXAInertText::kMarkedDelimiter, OXAInertText::kEscape}) {
        for (std::size_t at = 0; at < plain.size(); ++at) {
            std::string text = plain;
            text[at] = mark;
            EXPECT_TRUE(OXAInertText::HasMarks(text.data(), static_cast<OXAUInt32>(text.size()))) << at;
            // Only the bytes before it: no mark.
            EXPECT_FALSE(OXAInertText::HasMarks(text.data(), static_cast<OXAUInt32>(at))) << at;
            OXAString page = Text(text);
            OXAInertText::UnmarkForPage(page);
            std::string expected = plain;
            if (mark == OXAInertText::kEscape)
                expected.erase(at, 1);
            else
                expected[at] = OXAInertText::GetMarkedByte(mark);
            EXPECT_EQ(expected, Bytes(page)) << at << " " << int(mark);
        }
    }
}

TEST(OXAInertText, ThePageShowsMarkedTextAsTyped)
{
    struct {
        const char *typed, *page;
    } cases[] = {
        {"<oxaIf x>", "&lt;oxaIf x>"},
        {"</OXAIF>", "&lt;/OXAIF>"},
        {"<b>bold</b> <ox", "<b>bold</b> <ox"},
        {"<a href={oxaGetX}>", "<a href=&#123;oxaGetX}>"},
        {"{OXA {ox", "&#123;OXA {ox"},
        {"Smith & Sons 'quoted' \"too\" 2*3", "Smith & Sons 'quoted' \"too\" 2*3"},
        {"a\x01" "b", "a\x01" "b"},
    };
    for (const auto& c : cases) {
        OXAString page = OXAInertText::Marked(c.typed);
        OXAInertText::UnmarkForPage(page);
        EXPECT_EQ(c.page, Bytes(page)) << c.typed;
    }
    // A "<" that only joined text makes into "<oxa" is written as an entity too.
    OXAString joined = OXAInertText::Marked("<") + OXAString("oxaDate>");
    OXAInertText::UnmarkForPage(joined);
    EXPECT_EQ("&lt;oxaDate>", Bytes(joined));
}

TEST(OXAInertText, MarksStoredBesideTheExactBytes)
{
    const OXAString author("<oxaDate> by ");
    for (const std::string& visitor : {EveryByte(), std::string("no syntax"), std::string("<"), std::string("\x0E")}) {
        const OXAString marked = author + OXAInertText::Marked(Text(visitor));
        OXAString exact, marks;
        OXAInertText::SplitMarks(marked, exact, marks);
        EXPECT_EQ(Bytes(author) + visitor, Bytes(exact));
        EXPECT_EQ(Bytes(marked), Bytes(OXAInertText::JoinMarks(exact, marks)));
    }
    OXAString exact, marks;
    OXAInertText::SplitMarks(author, exact, marks);
    EXPECT_EQ("", Bytes(marks));

    // A damaged list marks what it can and no more.
    struct {
        const char *marks, *joined;
    } damaged[] = {
        {"0,4", "\x02" "a<b"},
        {"0,x,2", "\x02" "a<b"},
        {"2,0", "<a" "\x02" "b"},
        {"9", "<a<b"},
        {"1", "<a<b"},
        {"99999999999999999999", "<a<b"},
    };
    for (const auto& d : damaged)
        EXPECT_EQ(d.joined, Bytes(OXAInertText::JoinMarks("<a<b", d.marks))) << d.marks;
}

TEST(OXAInertText, MarksOfAppendedBytesFollowTheFirst)
{
    OXAString marks("0,3");
    OXAInertText::AppendMarks(marks, "1,2", 10);
    EXPECT_EQ("0,3,11,12", Bytes(marks));
    OXAString none;
    OXAInertText::AppendMarks(none, "0", 4);
    EXPECT_EQ("4", Bytes(none));
    // A file marked whole stays whole, and makes the whole marked.
    OXAString all(OXAInertText::kAllMarked);
    OXAInertText::AppendMarks(all, "0", 4);
    EXPECT_EQ("*", Bytes(all));
    OXAString some("1");
    OXAInertText::AppendMarks(some, OXAInertText::kAllMarked, 4);
    EXPECT_EQ("*", Bytes(some));
    EXPECT_EQ(Bytes(OXAInertText::Marked("<a{b")), Bytes(OXAInertText::JoinMarks("<a{b", OXAInertText::kAllMarked)));
}

TEST(OXAInertText, FileMarksLiveBesideTheBytes)
{
    char path[] = "/tmp/oxa-inert-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    EXPECT_EQ("", Bytes(OXAInertText::LoadFileMarks(path)));
    ASSERT_TRUE(OXAInertText::StoreFileMarks(path, "0,5"));
    EXPECT_EQ("0,5", Bytes(OXAInertText::LoadFileMarks(path)));
    EXPECT_TRUE(OXAInertText::StoreFileMarks(path, OXAString()));
    EXPECT_EQ("", Bytes(OXAInertText::LoadFileMarks(path)));
    EXPECT_TRUE(OXAInertText::StoreFileMarks(path, OXAString())) << "none to remove";
    unlink(path);
    EXPECT_FALSE(OXAInertText::StoreFileMarks(path, "1"));
}
