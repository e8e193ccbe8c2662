/*
 * Drives the tag processing record that a module receives, by putting a tag into a page and
 * running checks from within the call made for that tag. Each page-based test passes its page text
 * and a lambda to Probe, which defines the tag, has the page processed and then insists that the
 * lambda really ran. The checks cover the rules for caller-owned buffers, lookups by name,
 * occurrence, index and ID, typed conversions, the trimmed body and variables by scope. One test
 * needs no page: it works directly on the parameter list to show that shared entries are never
 * written to.
 */
#include "OXAPageTestSupport.h"

#include "OXAModuleAPI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs a check inside a module tag call, where the processing information
// is real.
class OXATagProcessingInfoTest : public ::testing::Test, public PageFixture
{
protected:
    // Defines oxaProbe anew for the given page and has the page processed before it returns, so
    // check_i may capture the caller's locals by reference. The flag guards against a test that
    // passes because its tag was never called: without it, a page that fails to parse would skip
    // the checks silently.
    void Probe(const std::string& page_i, std::function<void(OXATagProcessingInfo&)> check_i)
    {
        bool called = false;
        myTags.Define("oxaProbe", 0, [&](OXATagProcessingInfo& info_i, OXAString&) {
            called = true;
            check_i(info_i);
            return OXAAPI_Status(0);
        });
        Body(page_i);
        EXPECT_TRUE(called) << page_i;
    }

    // Parameter names compare without regard to letter case, so the tests look up "TEXT" or "text"
    // for the same parameter.
    static OXAStringID Name(const char* name_i) { return OXAStringID(name_i, kOXAIgnoreCase); }
};

TEST_F(OXATagProcessingInfoTest, BufferReadsFollowTheSizeRule)
{
    Probe("<oxaProbe text=\"abc\" empty=\"\">", [](OXATagProcessingInfo& info_i) {
        char buffer[8];
        std::memset(buffer, 'z', sizeof buffer);
        // On entry the size is the room in the buffer, terminator included; on success it becomes
        // the length without the terminator. "abc" needs 3 + 1 = 4, so 4 just fits and 3 comes
        // back.
        unsigned int size = 4;
        EXPECT_EQ(info_i.GetTagParameter(Name("TEXT"), 0, buffer, &size), 0u);
        EXPECT_EQ(size, 3u);
        EXPECT_STREQ(buffer, "abc");

        std::memset(buffer, 'z', sizeof buffer);
        // One byte short: the size now reports the room needed, 4, terminator included, and the
        // buffer keeps its old bytes instead of a cut-off value.
        size = 3;
        EXPECT_EQ(info_i.GetTagParameter(Name("text"), 0, buffer, &size), kOXAStatusBufferTooSmall);
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(buffer[0], 'z');

        // The same read with an unsigned long size. An empty value still needs one byte for its
        // terminator, so a size of 1 succeeds and 0 is reported.
        unsigned long longSize = 1;
        EXPECT_EQ(info_i.GetTagParameter(Name("empty"), 0, buffer, &longSize), 0u);
        EXPECT_EQ(longSize, 0u);
        EXPECT_EQ(buffer[0], '\0');

        char name[9];
        // "oxaProbe" has 8 characters and needs 9 bytes. The refused call leaves 9 in size, and
        // the next call passes that on unchanged, which is the ask-then-retry pattern a module can
        // use.
        size = 8;
        EXPECT_EQ(info_i.GetTag(name, &size), kOXAStatusBufferTooSmall);
        EXPECT_EQ(size, 9u);
        EXPECT_EQ(info_i.GetTag(name, &size), 0u);
        EXPECT_STREQ(name, "oxaProbe");
        // The probe has no closing tag, so its body reads as an empty string with success, not as
        // an error.
        size = 8;
        EXPECT_EQ(info_i.GetTagBody(buffer, &size), 0u);
        EXPECT_EQ(size, 0u);
        EXPECT_STREQ(buffer, "");

        // A parameter that is absent gives a status of its own, apart from the one for a null
        // buffer or a null size.
        EXPECT_EQ(info_i.GetTagParameter(Name("missing"), 0, buffer, &size), kOXAStatusNotFound);
        EXPECT_EQ(info_i.GetTag(nullptr, &size), kOXAStatusInvalidPointer);
        EXPECT_EQ(info_i.GetTagBody(buffer, static_cast<unsigned int*>(nullptr)), kOXAStatusInvalidPointer);
    });
}

TEST_F(OXATagProcessingInfoTest, RepeatedNamesAndReadsByIndex)
{
    Probe("<oxaProbe a=\"1\" B=\"two\" A=\"3\">", [](OXATagProcessingInfo& info_i) {
        EXPECT_EQ(info_i.GetTagParameterCount(), 3u);
        OXAString value;
        // Occurrences count from 0 among parameters whose names match without regard to case. Here
        // a="1" is occurrence 0 and A="3" is occurrence 1; B is not counted.
        EXPECT_TRUE(info_i.GetTagParameter(Name("A"), 1, value));
        EXPECT_EQ(Str(value), "3");
        // A failed read by occurrence leaves the caller's string alone, whereas the form with a
        // default, used further down, also returns false but writes the default into it.
        value = "kept";
        EXPECT_FALSE(info_i.GetTagParameter(Name("a"), 2, value));
        EXPECT_EQ(Str(value), "kept");
        char buffer[4];
        unsigned int size = sizeof buffer;
        EXPECT_EQ(info_i.GetTagParameter(Name("a"), 2, buffer, &size), kOXAStatusNotFound);
        EXPECT_FALSE(info_i.GetTagParameter(Name("c"), value, OXAString("default")));
        EXPECT_EQ(Str(value), "default");

        // By index: the name fits, the value does not: neither is copied.
        char name[4] = "zz", text[3] = "zz";
        // Index 1 is B="two". The name needs 2 bytes and has 4, the value needs 4 and has 3. Both
        // sizes come back as the room needed, even that of the part that would have fitted.
        unsigned int nameSize = sizeof name, textSize = sizeof text;
        EXPECT_EQ(info_i.GetTagParameter(1u, name, &nameSize, text, &textSize), kOXAStatusBufferTooSmall);
        EXPECT_EQ(nameSize, 2u);
        EXPECT_EQ(textSize, 4u);
        EXPECT_STREQ(name, "zz");
        char wide[4];
        // Both sizes were overwritten by the refused call, so they are set to the real room again
        // before the retry.
        textSize = sizeof wide;
        nameSize = sizeof name;
        EXPECT_EQ(info_i.GetTagParameter(1u, name, &nameSize, wide, &textSize), 0u);
        EXPECT_STREQ(name, "B");
        EXPECT_STREQ(wide, "two");
        EXPECT_EQ(info_i.GetTagParameter(3u, name, &nameSize, wide, &textSize), kOXAStatusNotFound);
        EXPECT_EQ(info_i.GetTagParameter(0u, name, &nameSize, nullptr, &textSize), kOXAStatusInvalidPointer);

        // Reading by index gives the name as the page wrote it, "A", although lookups ignore its
        // case.
        OXAStringID written;
        EXPECT_TRUE(info_i.GetTagParameter(2u, written, value));
        EXPECT_EQ(Str(written.GetString()), "A");
        EXPECT_EQ(Str(value), "3");
    });
}

TEST_F(OXATagProcessingInfoTest, ManyParametersKeepTheirOrderAndOccurrences)
{
    // More parameters than the record holds in place, one name repeated on
    // both sides of that boundary.
    std::string tag = "<oxaProbe";
    std::vector<std::pair<std::string, std::string>> written;
    for (int i = 0; i < 12; ++i) {
        // Indexes 2, 8 and 11 share one name, written in capitals at 8; the others are p0, p1, p3
        // and so on. The name must come back as written while all three count as occurrences of
        // one parameter.
        const std::string name = (i == 2 || i == 8 || i == 11) ? (i == 8 ? "DUP" : "dup") : "p" + std::to_string(i);
        written.emplace_back(name, "value " + std::to_string(i));
        tag += " " + name + "=\"value " + std::to_string(i) + "\"";
    }
    Probe(tag + ">", [&](OXATagProcessingInfo& info_i) {
        ASSERT_EQ(info_i.GetTagParameterCount(), written.size());
        for (unsigned int i = 0; i < written.size(); ++i) {
            OXAStringID name;
            OXAString value;
            ASSERT_TRUE(info_i.GetTagParameter(i, name, value)) << i;
            EXPECT_EQ(Str(name.GetString()), written[i].first);
            EXPECT_EQ(Str(value), written[i].second);
            // The longest name here has 3 characters and the longest value, "value 11", has 8, so
            // with their terminators both fit, and this loop tests order rather than the size
            // rule.
            char nameBuffer[8], valueBuffer[16];
            unsigned long nameSize = sizeof nameBuffer, valueSize = sizeof valueBuffer;
            ASSERT_EQ(info_i.GetTagParameter(i, nameBuffer, &nameSize, valueBuffer, &valueSize), 0u) << i;
            EXPECT_EQ(nameBuffer, written[i].first);
            EXPECT_EQ(valueBuffer, written[i].second);
        }
        const char* occurrences[] = {"value 2", "value 8", "value 11"};
        for (unsigned int occurrence = 0; occurrence < 3; ++occurrence) {
            OXAString value;
            EXPECT_TRUE(info_i.GetTagParameter(Name("Dup"), occurrence, value)) << occurrence;
            EXPECT_EQ(Str(value), occurrences[occurrence]);
            char buffer[16];
            unsigned int size = sizeof buffer;
            // The ID is calculated from yet another spelling, "dUP", so it has to match whatever
            // case the page used.
            EXPECT_EQ(info_i.GetTagParameterByID(OXAStringID::CalculateID("dUP", 3, kOXAIgnoreCase), occurrence,
                                                 buffer, &size),
                      0u);
            EXPECT_STREQ(buffer, occurrences[occurrence]);
        }
        OXAString value;
        EXPECT_FALSE(info_i.GetTagParameter(Name("dup"), 3, value));
        EXPECT_TRUE(info_i.GetTagParameter(Name("P10"), value));
        EXPECT_EQ(Str(value), "value 10");
        char buffer[4];
        unsigned int size = sizeof buffer;
        // The names stop at p11, so p12 is not found; p9 exists, so there it is the null buffer
        // that is reported.
        EXPECT_EQ(info_i.GetTagParameterByID(OXAStringID::CalculateID("p12", 3, kOXAIgnoreCase), 0, buffer, &size),
                  kOXAStatusNotFound);
        EXPECT_EQ(info_i.GetTagParameterByID(OXAStringID::CalculateID("p9", 2, kOXAIgnoreCase), 0, nullptr, &size),
                  kOXAStatusInvalidPointer);
    });
}

// A list that takes entries kept elsewhere (a cached page's) reads them in
// place; an Add after that works on a copy, never on the kept entries, which
// the next request's tags read again.
TEST(OXATagProcessingInfoParameterList, AnAddAfterSharingLeavesTheSharedEntriesAlone)
{
    using List = OXATagProcessingInfo::ParameterList;
    std::vector<List::Entry> kept;
    // Entries get the IDs 100, 101 and so on, with value offsets from 10 up, so each can be told
    // from its neighbours after a copy.
    for (OXAUInt32 i = 0; i < List::kInPlaceParameters; ++i)
        kept.push_back(List::Entry{100 + i, i, 1, 10 + i, 2});
    const std::vector<List::Entry> original = kept;
    // Sharing 2 entries leaves room in place for the added one; sharing kInPlaceParameters entries
    // does not, so the copy must also grow past the in-place room.
    for (const OXAUInt32 shared : {OXAUInt32(2), List::kInPlaceParameters}) {
        List list;
        list.Share(kept.data(), shared);
        EXPECT_EQ(list.GetEntries(), kept.data());
        ASSERT_NE(list.Find(101, 0), nullptr);
        // ID 101 is already that of the entry at index 1, so the added one becomes its occurrence
        // 1 and stands last, at index shared.
        list.Add(101, OXATagParameterInfo(40, 3, 50, 4));
        ASSERT_EQ(list.GetEntryCount(), shared + 1);
        EXPECT_NE(list.GetEntries(), kept.data());
        for (OXAUInt32 i = 0; i < shared; ++i)
            EXPECT_EQ(list.At(i)->valueOffset, 10 + i) << shared << " " << i;
        EXPECT_EQ(list.Find(101, 1)->nameOffset, 40u) << shared;
        EXPECT_EQ(list.At(shared)->valueLength, 4u) << shared;
        EXPECT_EQ(list.At(shared + 1), nullptr) << shared;
        EXPECT_EQ(0, std::memcmp(kept.data(), original.data(), kept.size() * sizeof(List::Entry))) << shared;
    }
}

TEST_F(OXATagProcessingInfoTest, BodyAndEmbeddedValuesInTheTagText)
{
    myTags.DefineOutput("oxaQuote", "say \"hi\"");
    Probe("<oxaProbe v={oxaQuote}> \r\n body \t</oxaProbe>", [](OXATagProcessingInfo& info_i) {
        // Embedded output is put into the tag text between \x01 characters instead of quotes, so
        // the quotes inside say "hi" do not end the value.
        EXPECT_EQ(Str(info_i.GetTagText()), "<oxaProbe v=\x01say \"hi\"\x01> \r\n body \t</oxaProbe>");
        char buffer[16];
        unsigned int size = sizeof buffer;
        // The tag text keeps the blanks and line end around the body, but the body itself is read
        // without them.
        EXPECT_EQ(info_i.GetTagBody(buffer, &size), 0u);
        EXPECT_STREQ(buffer, "body");
        OXAString value;
        EXPECT_TRUE(info_i.GetTagParameter(Name("v"), value));
        EXPECT_EQ(Str(value), "say \"hi\"");
    });
}

TEST_F(OXATagProcessingInfoTest, TypedReadsConvertTheValueText)
{
    Probe("<oxaProbe flag=\"Yes\" off=\"no\" n=\"12.5\" id=\"Name\">", [](OXATagProcessingInfo& info_i) {
        bool flag = false;
        EXPECT_TRUE(info_i.GetTagParameter(Name("flag"), 0, flag));
        EXPECT_TRUE(flag);
        // With a default, the value found wins: "no" gives false although the default is true. For
        // the missing name the default is written and the call returns false.
        EXPECT_TRUE(info_i.GetTagParameter(Name("off"), flag, true));
        EXPECT_FALSE(flag);
        EXPECT_FALSE(info_i.GetTagParameter(Name("none"), flag, true));
        EXPECT_TRUE(flag);
        OXANumber number;
        EXPECT_TRUE(info_i.GetTagParameter(Name("n"), 0, number));
        EXPECT_EQ(Str(number.GetStringRepresentation()), "12.5");
        OXAStringID id;
        EXPECT_TRUE(info_i.GetTagParameter(Name("id"), 0, id));
        EXPECT_EQ(id, OXAStringID("NAME", kOXAIgnoreCase));
    });
}

TEST_F(OXATagProcessingInfoTest, VariablesByScope)
{
    Probe("<oxaProbe>", [](OXATagProcessingInfo& info_i) {
        const OXATagProcessingInfo::VariableScope site = OXA_FCC("Site");
        EXPECT_TRUE(info_i.SetVariable(OXATagProcessingInfo::kPageScope, "Total", "5"));
        EXPECT_EQ(info_i.GetVariableCount(OXATagProcessingInfo::kPageScope), 1);
        OXAString name, value;
        EXPECT_TRUE(info_i.GetVariable(OXATagProcessingInfo::kPageScope, 0, name, value));
        EXPECT_EQ(Str(name) + "=" + Str(value), "Total=5");
        EXPECT_TRUE(info_i.GetVariable(OXATagProcessingInfo::kPageScope, "TOTAL", value));
        EXPECT_EQ(Str(value), "5");
        // Written by a tag: never protected.
        EXPECT_TRUE(info_i.SetVariable(OXATagProcessingInfo::kPageScope, "total", "6"));

        EXPECT_EQ(info_i.GetVariableCount(site), 0);
        EXPECT_FALSE(info_i.SetVariable(site, "Total", "1"));
        // A failed variable read empties the string, unlike a failed parameter read by occurrence,
        // which keeps it. The "x" is set first so that the clearing shows.
        value = "x";
        EXPECT_FALSE(info_i.GetVariable(site, "Total", value));
        EXPECT_EQ(Str(value), "");
        value = "x";
        EXPECT_FALSE(info_i.GetVariable(site, 0, name, value));
        EXPECT_EQ(Str(value), "");
    });
}

} // namespace
