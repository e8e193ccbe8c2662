/*
 * Collects the ads of one choice into a linked list of weighted ranges, draws one by a random
 * point, and works out from an ad's dates and counts whether it runs and how much it weighs. Add
 * lays each range at the current total, SelectBanner turns random numbers into a point below that
 * total, and SelectAt walks from the head to the range that takes it. The lists share one random
 * generator behind a lock; a list itself has no lock.
 */
#include "OXABannerAdList.h"

#include "OXACriticalSection.h"
#include "OXARandomNumber.h"

#include <string>

namespace {

constexpr int kDecimalPrecision = 38;
constexpr int kDecimalScale = 4;
// A draw of 0 never grows; it is drawn again this many times at most.
constexpr int kMostDraws = 16;
// Factors of one draw; a number of 1 keeps the product where it is.
constexpr int kMostFactors = 64;
constexpr int kWeightPerDailyUnit = 5000;

// The next number of the draw's generator, one per entry of its section.
OXASInt64 NextRandomNumber()
{
    static OXACriticalSection ourCriticalSection;
    static OXARandomNumber ourRandomNumber;
    const OXACriticalSection::Scope hold(ourCriticalSection);
    return ourRandomNumber.GetNextNumber();
}

} // namespace

OXANumber BannerAd_Decimal(OXASInt64 value_i)
{
    const std::string digits = std::to_string(value_i);
    return OXANumber(kDecimalPrecision, kDecimalScale, digits.c_str());
}

OXABannerAdList::OXABannerAdList() : myTotal(BannerAd_Decimal(0)) {}

OXABannerAdList::~OXABannerAdList()
{
    while (myHead) {
        BannerAdNode* next = myHead->myNext;
        delete myHead;
        myHead = next;
    }
}

void OXABannerAdList::Add(const OXAUInt32& id_i, const OXAString& htmlCode_i, const OXANumber& weight_i)
{
    BannerAdNode* node = new BannerAdNode{myTotal, myTotal + weight_i, id_i, htmlCode_i, nullptr};
    if (!myHead) {
        myHead = myTail = myCurrent = node;
    } else {
        myTail->myNext = node;
        myTail = node;
    }
    myTotal = myTotal + weight_i;
    // The extra 1 moves the next range on. Weights 5000 and 2500 give the ends 5000 and 7501 and a
    // total of 7502; as SelectAt compares ends only, 5000.5 falls to the second ad and 7501.2 to
    // none.
    myTotal = myTotal + BannerAd_Decimal(1);
    ++myCount;
}

OXAString OXABannerAdList::SelectAt(const OXANumber& point_i, OXAUInt32& id_io, bool& drawn_o)
{
    drawn_o = false;
    for (myCurrent = myHead; myCurrent; myCurrent = myCurrent->myNext) {
        if (myCurrent->myRangeEnd > point_i) {
            id_io = myCurrent->myID;
            drawn_o = true;
            return myCurrent->myHTMLCode;
        }
    }
    return OXAString();
}

OXAString OXABannerAdList::SelectBanner(OXAUInt32& id_io, bool& drawn_o)
{
    drawn_o = false;
    if (myCount == 0)
        return OXAString();
    for (int draw = 0; draw < kMostDraws; ++draw) {
        OXANumber point = BannerAd_Decimal(NextRandomNumber());
        for (int factor = 0; factor < kMostFactors && !point.IsZero() && myTotal > point; ++factor)
            point = point * BannerAd_Decimal(NextRandomNumber());
        // Only a point that has reached the total goes on to the remainder; a product of 0 costs
        // one draw.
        if (point.IsZero() || myTotal > point)
            continue;
        return SelectAt(point % myTotal, id_io, drawn_o);
    }
    return OXAString();
}

OXAString OXABannerAdList::SelectBanner(OXAUInt32& id_io)
{
    bool drawn = false;
    return SelectBanner(id_io, drawn);
}

BannerAdCourse BannerAd_Course(const BannerAdCourseData& ad_i, OXASInt64 today_i)
{
    if (ad_i.startDate > today_i)
        return kBannerAdNotStarted;
    // With nothing projected and nothing achieved, 0 >= 0 holds, so such an ad has run out.
    if ((ad_i.endDate != 0 && ad_i.endDate < today_i) || ad_i.achieved >= ad_i.projected)
        return kBannerAdRunOut;
    return kBannerAdRunning;
}

OXANumber BannerAd_Weight(const BannerAdCourseData& ad_i, OXASInt64 today_i)
{
    const OXASInt64 days = ad_i.endDate == 0 ? 1 : ad_i.endDate - today_i;
    if (days <= 0)
        return BannerAd_Decimal(0);
    // 600 left over 3 days is 200 a day, a weight of 1000000.
    const OXANumber perDay = BannerAd_Decimal(ad_i.projected - ad_i.achieved) / BannerAd_Decimal(days);
    return perDay * BannerAd_Decimal(kWeightPerDailyUnit);
}
