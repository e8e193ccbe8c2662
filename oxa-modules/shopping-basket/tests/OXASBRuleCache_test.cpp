// The rule cache: unbalanced trees per region and kind of rule, keyed by
// case-insensitive identifiers and, between equal identifiers, by the
// names; removal of a node with two children; copies handed out; the stamp
// that drops a region's rules; and many threads at once.
#include "OXASBRuleCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives OXASBRuleCache through its cache, find, delete, count and refresh calls, with a new cache
// in each test so that nothing carries over. Key builds the case-ignoring identifiers used for
// rules and regions alike, and Rule builds price rules whose priceBreak tells one stored version
// from another. Most checks look a rule up again after some other change, since damage to a tree
// or a mix-up of entries shows only then. The last test lets eight threads work on one cache and
// compares their own tally with the cache's counts.
OXAStringID Key(const std::string& name_i)
{
    return OXAStringID(OXAString(name_i.c_str()), kOXAIgnoreCase);
}

// Two rules under one name can be told apart by break_i, which the tests read back as priceBreak.
OXASBPriceRule Rule(const std::string& name_i, const char* break_i = "1")
{
    OXASBPriceRule rule;
    rule.name = name_i.c_str();
    rule.segmentCount = 1;
    rule.priceBreak = break_i;
    return rule;
}

const OXAStringID kRegion = Key("www.example.test/");

TEST(OXASBRuleCacheTest, EveryRemovalKeepsEveryOtherRuleFindable)
{
    // Keys arriving in a shuffled order give nodes with none, one and two
    // children, the root among them.
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("rule" + std::to_string(i));
    // The fixed seed gives the same order on each run with the same standard library, so a failure
    // can be repeated.
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    for (const std::string& doomed : names) {
        // Each round builds the tree anew in the same order, so its shape stays the same and each
        // of the 40 nodes is the removed one once.
        OXASBRuleCache cache;
        for (const std::string& name : names)
            ASSERT_TRUE(cache.CachePriceRule(kRegion, Key(name), Rule(name)));
        ASSERT_TRUE(cache.DeletePriceRule(kRegion, Key(doomed)));
        // A second removal finds nothing and must say so.
        EXPECT_FALSE(cache.DeletePriceRule(kRegion, Key(doomed)));
        OXAUInt32 price = 0, shipping = 0, tax = 0;
        cache.GetRuleCounts(kRegion, price, shipping, tax);
        // 39 of the 40 rules remain.
        EXPECT_EQ(names.size() - 1, price);
        for (const std::string& name : names) {
            OXASBPriceRule found;
            // A removal that lost a subtree would show here as a missing name, even if the count
            // were still right.
            EXPECT_EQ(name != doomed, cache.FindPriceRule(kRegion, Key(name), found)) << doomed << " " << name;
            if (name != doomed) {
                EXPECT_STREQ(name.c_str(), found.name.GetCStringAccess());
            }
        }
    }
    // The only rule of a tree, removed, leaves it empty.
    OXASBRuleCache cache;
    cache.CacheTaxRule(kRegion, Key("only"), OXASBTaxRule());
    // The capitals find the rule stored as "only", since the keys ignore case.
    EXPECT_TRUE(cache.DeleteTaxRule(kRegion, Key("ONLY")));
    OXASBTaxRule found;
    EXPECT_FALSE(cache.FindTaxRule(kRegion, Key("only"), found));
}

TEST(OXASBRuleCacheTest, ACachedRuleStaysUntilDeletedAndFindHandsOutACopy)
{
    OXASBRuleCache cache;
    EXPECT_TRUE(cache.CachePriceRule(kRegion, Key("Sale"), Rule("Sale", "1")));
    // The key is taken already, so the call answers false and the rule with priceBreak "1" stays.
    EXPECT_FALSE(cache.CachePriceRule(kRegion, Key("SALE"), Rule("SALE", "2")));
    OXASBPriceRule found;
    ASSERT_TRUE(cache.FindPriceRule(kRegion, Key("sale"), found));
    EXPECT_STREQ("1", found.priceBreak.GetCStringAccess());
    // Changing the result must not reach the cache; the next find has to bring "1" back.
    found.priceBreak = "changed";
    ASSERT_TRUE(cache.FindPriceRule(kRegion, Key("Sale"), found));
    EXPECT_STREQ("1", found.priceBreak.GetCStringAccess());
    // The kinds and the regions are apart.
    OXASBShippingRule shipping;
    EXPECT_FALSE(cache.FindShippingRule(kRegion, Key("Sale"), shipping));
    // A region whose name merely begins with the other's is a region of its own.
    EXPECT_FALSE(cache.FindPriceRule(Key("www.example.test/shop/"), Key("Sale"), found));
    EXPECT_TRUE(cache.DeletePriceRule(kRegion, Key("Sale")));
    // After the deletion the key is free again, so the same name can now take the value "2".
    EXPECT_TRUE(cache.CachePriceRule(kRegion, Key("Sale"), Rule("Sale", "2")));
    ASSERT_TRUE(cache.FindPriceRule(kRegion, Key("Sale"), found));
    EXPECT_STREQ("2", found.priceBreak.GetCStringAccess());
}

TEST(OXASBRuleCacheTest, NamesAndRegionsSharingAnIdentifierKeepTheirOwnEntries)
{
    // Two names with one identifier (a CRC-32), found by a search over
    // "r0", "r1", ...
    const std::string first = "r17957068";
    const std::string second = "r20620006";
    // The rest of the test means nothing unless the identifiers really collide, so it stops here
    // if they do not.
    ASSERT_EQ(Key(first).GetID(), Key(second).GetID());
    OXASBRuleCache cache;
    EXPECT_TRUE(cache.CachePriceRule(kRegion, Key(first), Rule(first, "1")));
    OXASBPriceRule found;
    // Only the first name is stored. A lookup by identifier alone would wrongly hand out its rule.
    EXPECT_FALSE(cache.FindPriceRule(kRegion, Key(second), found));
    EXPECT_TRUE(cache.CachePriceRule(kRegion, Key(second), Rule(second, "2")));
    ASSERT_TRUE(cache.FindPriceRule(kRegion, Key(second), found));
    EXPECT_STREQ("2", found.priceBreak.GetCStringAccess());
    ASSERT_TRUE(cache.FindPriceRule(kRegion, Key(first), found));
    EXPECT_STREQ("1", found.priceBreak.GetCStringAccess());

    // The same names as regions.
    EXPECT_TRUE(cache.CachePriceRule(Key(first), Key("x"), Rule("x", "3")));
    // The rule "x" was stored under the first region only, and an equal identifier must not open
    // it to the second.
    EXPECT_FALSE(cache.FindPriceRule(Key(second), Key("x"), found));
}

TEST(OXASBRuleCacheTest, AMovedStampDropsTheRegionsRules)
{
    OXASBRuleCache cache;
    OXASBRuleStamp stamp;
    // The region is given its stamp before rules are cached, so that the later calls have
    // something to compare with.
    cache.Refresh(kRegion, stamp);
    cache.CachePriceRule(kRegion, Key("a"), Rule("a"));
    cache.CacheTaxRule(kRegion, Key("t"), OXASBTaxRule());
    const OXAStringID other = Key("www.example.test/other/");
    cache.Refresh(other, stamp);
    cache.CachePriceRule(other, Key("a"), Rule("a"));

    // An equal stamp keeps the rules.
    cache.Refresh(kRegion, stamp);
    OXASBPriceRule found;
    EXPECT_TRUE(cache.FindPriceRule(kRegion, Key("a"), found));
    stamp.exists = true;
    stamp.inode = 12;
    cache.Refresh(kRegion, stamp);
    EXPECT_FALSE(cache.FindPriceRule(kRegion, Key("a"), found));
    OXASBTaxRule tax;
    EXPECT_FALSE(cache.FindTaxRule(kRegion, Key("t"), tax));
    // The other region was not refreshed with the new stamp, so its rules stay.
    EXPECT_TRUE(cache.FindPriceRule(other, Key("a"), found));
    // Only the nanoseconds differ now, with the inode still 12, and that alone must drop the rule
    // cached again below.
    stamp.changed.tv_nsec = 1;
    cache.CachePriceRule(kRegion, Key("a"), Rule("a"));
    cache.Refresh(kRegion, stamp);
    EXPECT_FALSE(cache.FindPriceRule(kRegion, Key("a"), found));
}

TEST(OXASBRuleCacheTest, ThreadsTogetherKeepTheCountsTrue)
{
    OXASBRuleCache cache;
    std::atomic<int> cached{0};
    std::atomic<int> deleted{0};
    std::vector<std::thread> threads;
    // Eight threads make 24000 calls on 3 regions of 64 names, 192 keys in all, so they often meet
    // on the same rule.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own generator, seeded by its number: its sequence repeats from
            // run to run, though the interleaving does not.
            std::mt19937 random(t);
            for (int i = 0; i < 3000; ++i) {
                const std::string name = "rule" + std::to_string(random() % 64);
                const OXAStringID region = Key("region" + std::to_string(random() % 3));
                OXASBPriceRule found;
                switch (random() % 3) {
                case 0:
                    // Only a call that really stored a rule counts, and likewise for deletions, or
                    // the sum at the end would not hold.
                    cached += cache.CachePriceRule(region, Key(name), Rule(name)) ? 1 : 0;
                    break;
                case 1:
                    deleted += cache.DeletePriceRule(region, Key(name)) ? 1 : 0;
                    break;
                default:
                    if (cache.FindPriceRule(region, Key(name), found)) {
                        // The copy can be read here even if another thread deletes the rule
                        // meanwhile.
                        EXPECT_STREQ(name.c_str(), found.name.GetCStringAccess());
                    }
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    OXAUInt32 total = 0;
    for (int r = 0; r < 3; ++r) {
        OXAUInt32 price = 0, shipping = 0, tax = 0;
        cache.GetRuleCounts(Key("region" + std::to_string(r)), price, shipping, tax);
        total += price;
    }
    // Each success of caching adds one rule and each success of deleting takes one away, so the
    // difference is what the three regions still hold.
    EXPECT_EQ(static_cast<OXAUInt32>(cached - deleted), total);
    EXPECT_EQ(3u, cache.GetRegionCount());
}

} // namespace
