// OXASBRuleCache: the price, shipping and tax rules this process has read,
// per region, so that evaluating a rule costs a tree walk instead of a
// database search. The module has one, ourRuleCache.
//
// Each region (keyed by its domain name followed by its region path) has
// three plain binary search trees, one per kind of rule, keyed by the rule
// name; keys are ordered by their case-insensitive identifiers and, between
// equal identifiers, by the names themselves ignoring letter case, so two
// names (or regions) with one identifier never share an entry. Greater keys
// lie under a node's first link, smaller ones under its second.
//
// Rules stay true across processes through the rule stamp: a file in the
// region's data folder that every rule change rewrites. A request hands the
// stamp it saw to Refresh, which drops the region's rules when the stamp
// moved since the region's rules were read.
//
// Threads: every operation holds the cache's recursive critical section; a
// Find hands out a copy. A failed allocation throws with the lock released
// and the trees as they were.
#ifndef OXASBRULECACHE_H
#define OXASBRULECACHE_H

#include "OXACriticalSection.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "OXAStringID.h"

#include <ctime>
#include <memory>
#include <sys/types.h>

// The rules as their records hold them: the segment lists unsplit.
struct OXASBPriceRule
{
    OXAString name;
    OXASInt32 segmentCount = 0;
    OXAString scope, startValue, endValue, priceBreak, scale, step, scheme;
};
struct OXASBShippingRule
{
    OXAString name;
    OXAString baseCharge, baseChargeScale;
    OXASInt32 segmentCount = 0;
    OXAString scope, itemBaseCharge, itemBaseChargeScale, startValue, endValue, charge, scale, step, scheme;
};
struct OXASBTaxRule
{
    OXAString name;
    OXASInt32 segmentCount = 0;
    OXAString scope, percent, location, nextRule;
};

// What a request saw of the region's rule stamp (one stat), and of the
// stamp record in the rules' database (which servers sharing that database
// all see).
struct OXASBRuleStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed = {0, 0};
    OXAString shared;

    bool operator==(const OXASBRuleStamp& other_i) const;
};

// One node of a tree: its key, its contents and its links (the children
// owned).
template <class Contents>
struct OXASBCacheNode
{
    OXAStringID key;
    Contents contents;
    std::unique_ptr<OXASBCacheNode> first;  // greater keys
    std::unique_ptr<OXASBCacheNode> second; // smaller keys
    OXASBCacheNode* parent = nullptr;
};

// A plain binary search tree of such nodes with its count.
template <class Contents>
class OXASBCacheTree
{
public:
    typedef OXASBCacheNode<Contents> Node;

    OXASBCacheTree() = default;
    ~OXASBCacheTree() { Clear(); }
    OXASBCacheTree(const OXASBCacheTree&) = delete;
    OXASBCacheTree& operator=(const OXASBCacheTree&) = delete;

    Node* Find(const OXAStringID& key_i) const;
    // Adds a node holding the contents; false, changing nothing, when the
    // key is there already.
    bool Add(const OXAStringID& key_i, Contents contents_i, Node** node_o = nullptr);
    // Removes the key's node: one with two children gives its place to the
    // greatest key of its smaller side. False when the key is not there.
    bool Remove(const OXAStringID& key_i);
    // Frees every node (without deep recursion, whatever the tree's shape).
    void Clear();
    OXAUInt32 Count() const { return myCount; }

private:
    std::unique_ptr<Node>& LinkTo(Node* node_i);

    std::unique_ptr<Node> myRoot;
    OXAUInt32 myCount = 0;
};

class OXASBRuleCache : public OXAObject
{
public:
    OXASBRuleCache() = default;
    ~OXASBRuleCache() override;
    OXASBRuleCache(const OXASBRuleCache&) = delete;
    OXASBRuleCache& operator=(const OXASBRuleCache&) = delete;

    bool FindPriceRule(const OXAStringID& region_i, const OXAStringID& rule_i, OXASBPriceRule& rule_o);
    bool FindShippingRule(const OXAStringID& region_i, const OXAStringID& rule_i, OXASBShippingRule& rule_o);
    bool FindTaxRule(const OXAStringID& region_i, const OXAStringID& rule_i, OXASBTaxRule& rule_o);
    // True when the rule was added; a rule cached under the key stays.
    bool CachePriceRule(const OXAStringID& region_i, const OXAStringID& rule_i, const OXASBPriceRule& rule_v);
    bool CacheShippingRule(const OXAStringID& region_i, const OXAStringID& rule_i, const OXASBShippingRule& rule_v);
    bool CacheTaxRule(const OXAStringID& region_i, const OXAStringID& rule_i, const OXASBTaxRule& rule_v);
    // True when a cached rule was removed.
    bool DeletePriceRule(const OXAStringID& region_i, const OXAStringID& rule_i);
    bool DeleteShippingRule(const OXAStringID& region_i, const OXAStringID& rule_i);
    bool DeleteTaxRule(const OXAStringID& region_i, const OXAStringID& rule_i);

    // Drops the region's rules when the stamp differs from the one its rules
    // were read under, and keeps the new one.
    void Refresh(const OXAStringID& region_i, const OXASBRuleStamp& stamp_i);
    // Frees everything (at 'MTrm').
    void Clear();

    OXAUInt32 GetRegionCount();
    // The three trees' counts of the region (0 for one not seen).
    void GetRuleCounts(const OXAStringID& region_i, OXAUInt32& price_o, OXAUInt32& shipping_o, OXAUInt32& tax_o);

private:
    struct Region
    {
        OXASBRuleStamp stamp;
        bool stamped = false;
        std::unique_ptr<OXASBCacheTree<OXASBPriceRule>> price{new OXASBCacheTree<OXASBPriceRule>};
        std::unique_ptr<OXASBCacheTree<OXASBShippingRule>> shipping{new OXASBCacheTree<OXASBShippingRule>};
        std::unique_ptr<OXASBCacheTree<OXASBTaxRule>> tax{new OXASBCacheTree<OXASBTaxRule>};
    };

    // The region's node, added when the region has none (under the lock).
    Region& FindRegionNode(const OXAStringID& region_i);

    OXACriticalSection mySection;
    OXASBCacheTree<Region> myRegions;
};

extern OXASBRuleCache ourRuleCache;

#endif
