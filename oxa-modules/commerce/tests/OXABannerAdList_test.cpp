// The weighted draw of the random banner choice, in process: the ranges of
// the candidates, the draw with the random numbers fed through the
// generator's seam (the multiplication, the remainder on decimals, a draw of
// 0), its spread over thousands of draws, and the weights and run-out rules
// that place an ad in it.
#include "OXABannerAdList.h"
#include "OXARandomNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <string>

namespace {

// The numbers the generator gives next (0 to 2^31 - 1), four bytes each;
// empty, it gives a fixed sequence of its own.
std::deque<OXAUInt32> ourNumbers;
OXAUInt32 ourState = 2463534242u;

void FeedBytes(void* bytes_o, OXAUInt32 count_i)
{
    unsigned char* bytes = static_cast<unsigned char*>(bytes_o);
    for (OXAUInt32 at = 0; at < count_i; at += 4) {
        OXAUInt32 number;
        if (!ourNumbers.empty()) {
            number = ourNumbers.front();
            ourNumbers.pop_front();
        } else {
            ourState ^= ourState << 13;
            ourState ^= ourState >> 17;
            ourState ^= ourState << 5;
            number = ourState;
        }
        for (OXAUInt32 i = 0; i < 4 && at + i < count_i; ++i)
            bytes[at + i] = static_cast<unsigned char>(number >> (24 - 8 * i));
    }
}

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

OXANumber Decimal(const char* text_i)
{
    return OXANumber(38, 4, text_i);
}

class OXABannerAdListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ourNumbers.clear();
        OXARandomNumber::SetByteSourceForTesting(FeedBytes);
    }
    void TearDown() override { OXARandomNumber::SetByteSourceForTesting(nullptr); }

    // "A", "B", "C" ... with the given weights, IDs 1, 2, 3 ...
    void Fill(OXABannerAdList& list_io, std::initializer_list<const char*> weights_i)
    {
        OXAUInt32 id = 1;
        for (const char* weight : weights_i) {
            list_io.Add(id, OXAString(std::string(1, static_cast<char>('A' + id - 1)).c_str()), Decimal(weight));
            ++id;
        }
    }
    // The HTML code drawn and its ID ("-" when none; the ID is then 99, as
    // given).
    static std::string Drawn(OXABannerAdList& list_i)
    {
        OXAUInt32 id = 99;
        bool drawn = false;
        const std::string html = Text(list_i.SelectBanner(id, drawn));
        return drawn ? html + std::to_string(id) : "-" + std::to_string(id);
    }
};

TEST_F(OXABannerAdListTest, EachLaterNodeIsItsWeightPlusOneWideAndTheLastUnitIsNobodys)
{
    OXABannerAdList list;
    Fill(list, {"10", "20", "0", "2.5"});
    // A [0, 10), B [10, 31), C [31, 32), D [32, 35.5), nobody [35.5, 36.5).
    EXPECT_EQ("36.5", Text(list.GetTotal().GetStringRepresentation()));
    EXPECT_EQ(4u, list.GetCount());
    const struct
    {
        const char* point;
        const char* drawn;
    } cases[] = {
        {"0", "A1"},  {"9.9999", "A1"},  {"10", "B2"},      {"30.9999", "B2"}, {"31", "C3"},
        {"31.9999", "C3"}, {"32", "D4"}, {"35.4999", "D4"}, {"35.5", "-"},     {"36.4999", "-"},
    };
    for (const auto& c : cases) {
        OXAUInt32 id = 99;
        bool drawn = false;
        const std::string html = Text(list.SelectAt(Decimal(c.point), id, drawn));
        EXPECT_EQ(c.drawn, drawn ? html + std::to_string(id) : std::string("-")) << c.point;
        if (!drawn) {
            EXPECT_EQ(99u, id) << c.point;
        }
    }
}

TEST_F(OXABannerAdListTest, ADrawMultipliesUpToTheTotalThenTakesTheDecimalRemainder)
{
    OXABannerAdList list;
    Fill(list, {"2.5"});
    // One candidate of weight w: the total is w + 1, the last unit draws
    // nothing.
    const struct
    {
        std::deque<OXAUInt32> numbers;
        const char* drawn;
    } table[] = {
        {{7}, "A1"},          // 7 mod 3.5 = 0
        {{6}, "-99"},         // 6 mod 3.5 = 2.5: the last unit
        {{1, 4}, "A1"},       // 1 x 4 mod 3.5 = 0.5
        {{1, 3, 2}, "-99"},   // 1 x 3 x 2 mod 3.5 = 2.5
        {{2147483647}, "A1"}, // mod 3.5 = 1
        {{0, 7}, "A1"},       // a draw of 0 is drawn again
        {{3, 0, 9}, "A1"},    // so is one that a factor of 0 brings to 0: 9 mod 3.5 = 2
    };
    for (const auto& c : table) {
        ourNumbers = c.numbers;
        EXPECT_EQ(c.drawn, Drawn(list)) << c.numbers.front() << " (" << c.numbers.size() << " numbers)";
        EXPECT_TRUE(ourNumbers.empty());
    }
}

TEST_F(OXABannerAdListTest, DrawsOfZeroOrOfOnesForeverEndWithNothingDrawn)
{
    OXABannerAdList list;
    Fill(list, {"100"});
    for (const OXAUInt32 number : {0u, 1u}) {
        ourNumbers.assign(100000, number);
        EXPECT_EQ("-99", Drawn(list)) << number;
    }
    OXABannerAdList empty;
    ourNumbers = {5};
    EXPECT_EQ("-99", Drawn(empty));
    EXPECT_EQ(1u, ourNumbers.size());
}

TEST_F(OXABannerAdListTest, ThousandsOfDrawsFollowTheWeights)
{
    OXABannerAdList list;
    Fill(list, {"1000", "3000", "0", "6000"});
    const int draws = 8000;
    std::map<std::string, int> counts;
    for (int i = 0; i < draws; ++i)
        ++counts[Drawn(list)];
    // Shares of the total 10004: A 1000, B 3001, C 1, D 6001, nobody 1.
    const struct
    {
        const char* drawn;
        double share;
    } expected[] = {{"A1", 1000.0 / 10004}, {"B2", 3001.0 / 10004}, {"D4", 6001.0 / 10004}};
    for (const auto& e : expected)
        EXPECT_NEAR(e.share, counts[e.drawn] / double(draws), 0.02) << e.drawn;
    EXPECT_LE(counts["C3"] + counts["-99"], 10);
}

TEST_F(OXABannerAdListTest, TheWeightIsTheDailyRemainderToFourDigitsTimes5000)
{
    const OXASInt64 today = 2461000;
    const struct
    {
        OXASInt64 projected, achieved, endDate;
        const char* weight;
    } cases[] = {
        {100, 0, today + 3, "166666.5"},    // 33.3333 x 5000
        {2, 0, today + 3, "3333.5"},        // 0.6667 x 5000
        {1, 0, today + 8, "625"},           // 0.125 x 5000
        {1, 0, today + 30000, "0"},         // 0.00003 rounds to 0
        {3, 0, today + 20000, "1"},         // 0.00015 rounds to 0.0002
        {100, 40, 0, "300000"},             // no end: as with one day left
        {100, 0, today, "0"},               // the last day
    };
    for (const auto& c : cases) {
        BannerAdCourseData ad;
        ad.projected = c.projected;
        ad.achieved = c.achieved;
        ad.endDate = c.endDate;
        EXPECT_EQ(c.weight, Text(BannerAd_Weight(ad, today).GetStringRepresentation()))
            << c.projected << " " << c.endDate - today;
    }
}

TEST_F(OXABannerAdListTest, AnAdRunsBetweenItsDatesUntilItsCountIsReached)
{
    const OXASInt64 today = 2461000;
    const struct
    {
        const char* name;
        OXASInt64 startDate, endDate, projected, achieved;
        BannerAdCourse course;
    } cases[] = {
        {"running", today - 5, today + 5, 10, 9, kBannerAdRunning},
        {"no dates", 0, 0, 10, 0, kBannerAdRunning},
        {"first and last day", today, today, 10, 0, kBannerAdRunning},
        {"not started", today + 1, today + 5, 10, 0, kBannerAdNotStarted},
        {"not started, no end", today + 1, 0, 10, 0, kBannerAdNotStarted},
        {"ended", 0, today - 1, 10, 0, kBannerAdRunOut},
        {"count reached", 0, 0, 10, 10, kBannerAdRunOut},
        {"count passed", 0, today + 5, 10, 11, kBannerAdRunOut},
        {"nothing bought", 0, 0, 0, 0, kBannerAdRunOut},
    };
    for (const auto& c : cases) {
        BannerAdCourseData ad;
        ad.startDate = c.startDate;
        ad.endDate = c.endDate;
        ad.projected = c.projected;
        ad.achieved = c.achieved;
        EXPECT_EQ(c.course, BannerAd_Course(ad, today)) << c.name;
    }
}

} // namespace
