// The weighted draw of one random banner choice, and the rules that give an
// ad its place in it.
//
// OXABannerAdList holds the candidates of one choice, each with a range of
// draws: the first node covers [0, weight), every later node
// [previous end + 1, previous end + 1 + weight), so it is its weight plus 1
// wide, and the last unit of the total belongs to no node. A draw takes a
// random number, multiplies it by further ones while the total is greater,
// and takes the remainder on the total (decimals of scale 4).
//
// A draw of 0 (or one that stays below the total after many factors) is
// drawn again, a bounded number of times; then the choice shows nothing.
// Every random number is taken inside the draw's critical section, one per
// entry. The list is built and used on the stack of one choice, one thread.
#ifndef OXABANNERADLIST_H
#define OXABANNERADLIST_H

#include "OXANumber.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "OXATypes.h"

class OXABannerAdList : public OXAObject
{
public:
    OXABannerAdList();
    ~OXABannerAdList() override;
    OXABannerAdList(const OXABannerAdList&) = delete;
    OXABannerAdList& operator=(const OXABannerAdList&) = delete;

    // Appends the ad after the others; its weight is a decimal of scale 4
    // (a weight without value adds as 0).
    void Add(const OXAUInt32& id_i, const OXAString& htmlCode_i, const OXANumber& weight_i);
    // Draws one ad: its HTML code, with its ID through id_io and drawn_o
    // true; an empty text with id_io untouched and drawn_o false when the
    // list is empty or the draw falls in no range.
    OXAString SelectBanner(OXAUInt32& id_io, bool& drawn_o);
    OXAString SelectBanner(OXAUInt32& id_io);
    // The ad whose range holds the point (the walk after a draw).
    OXAString SelectAt(const OXANumber& point_i, OXAUInt32& id_io, bool& drawn_o);

    OXAUInt32 GetCount() const { return myCount; }
    const OXANumber& GetTotal() const { return myTotal; }

private:
    struct BannerAdNode
    {
        OXANumber myRangeStart;
        OXANumber myRangeEnd;
        OXAUInt32 myID;
        OXAString myHTMLCode;
        BannerAdNode* myNext;
    };

    OXANumber myTotal;
    OXAUInt32 myCount = 0;
    BannerAdNode* myHead = nullptr;
    BannerAdNode* myTail = nullptr;
    BannerAdNode* myCurrent = nullptr;
};

// A decimal of precision 38 and scale 4, the draw's numbers.
OXANumber BannerAd_Decimal(OXASInt64 value_i);

// What a choice reads of an ad to judge its course: its dates as day
// numbers (0: not given) and the pair of counts its sales method measures
// it by (clicks for "CT" in any letter case, else impressions).
struct BannerAdCourseData
{
    OXASInt64 startDate = 0;
    OXASInt64 endDate = 0;
    OXASInt64 projected = 0;
    OXASInt64 achieved = 0;
};

enum BannerAdCourse {
    kBannerAdRunning,
    kBannerAdNotStarted, // left out of this choice, still active
    kBannerAdRunOut,     // past its End Date (0: none), or its count reached
};
BannerAdCourse BannerAd_Course(const BannerAdCourseData& ad_i, OXASInt64 today_i);

// A running ad's weight: (projected - achieved) / (End Date - today),
// rounded to 4 fraction digits, times 5000. An End Date of 0 divides by one
// day; on the last day the weight is 0.
OXANumber BannerAd_Weight(const BannerAdCourseData& ad_i, OXASInt64 today_i);

#endif
