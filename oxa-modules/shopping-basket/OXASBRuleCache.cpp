/*
 * Keeps price, shipping and tax rules in memory, grouped by region, so that a rule can be found
 * again by its key. Regions are nodes of one binary tree, and each region holds three further
 * trees, one per kind of rule. A region also carries a stamp; refreshing it with a different stamp
 * empties its three trees, so a refresh has to come before the lookups that depend on it. One
 * critical section guards everything, and rules are copied in and out under it, so callers hold no
 * pointer into the trees.
 */
#include "OXASBRuleCache.h"

#include <utility>
#include <vector>

OXASBRuleCache ourRuleCache;

namespace {

// The identifiers first; between equal identifiers the names, letter case
// ignored.
int CompareKeys(const OXAStringID& left_i, const OXAStringID& right_i)
{
    // The identifiers are compared, not subtracted, so large values cannot overflow into the wrong
    // sign.
    if (left_i.GetID() != right_i.GetID())
        return left_i.GetID() < right_i.GetID() ? -1 : 1;
    // Under one identifier, "Books" and "BOOKS" are the same key.
    const OXAUInt32 order = left_i.GetString().CompareTo(right_i.GetString(), kOXAIgnoreCase);
    return order == kOXAEqual ? 0 : order == kOXALess ? -1 : 1;
}

} // namespace

bool OXASBRuleStamp::operator==(const OXASBRuleStamp& other_i) const
{
    // Both parts of the time are compared, so two changes within one second can still differ.
    // Device and inode can tell a replaced file from the old one even when the times agree.
    return exists == other_i.exists && device == other_i.device && inode == other_i.inode &&
           changed.tv_sec == other_i.changed.tv_sec && changed.tv_nsec == other_i.changed.tv_nsec &&
           shared.CompareTo(other_i.shared) == kOXAEqual;
}

template <class Contents>
typename OXASBCacheTree<Contents>::Node* OXASBCacheTree<Contents>::Find(const OXAStringID& key_i) const
{
    Node* node = myRoot.get();
    while (node) {
        const int order = CompareKeys(key_i, node->key);
        if (order == 0)
            return node;
        // Greater keys lie behind the first link and smaller ones behind the second: below a node
        // with identifier 5, 9 is on the first side and 3 on the second. Adding and removing rely
        // on the same direction.
        node = order > 0 ? node->first.get() : node->second.get();
    }
    return nullptr;
}

template <class Contents>
bool OXASBCacheTree<Contents>::Add(const OXAStringID& key_i, Contents contents_i, Node** node_o)
{
    Node* parent = nullptr;
    // Points at the owning link, not at a node, so an empty tree and a free place under a parent
    // are filled by the same assignment.
    std::unique_ptr<Node>* link = &myRoot;
    while (*link) {
        const int order = CompareKeys(key_i, (*link)->key);
        if (order == 0) {
            // An equal key keeps its old contents and the new ones are dropped. The caller still
            // gets the existing node.
            if (node_o)
                *node_o = link->get();
            return false;
        }
        parent = link->get();
        link = order > 0 ? &parent->first : &parent->second;
    }
    // Made whole before it is linked: a failed allocation changes nothing.
    std::unique_ptr<Node> node(new Node);
    node->key = key_i;
    node->contents = std::move(contents_i);
    // The back link does not own; removal uses it to find the link that owns a node. The tree is
    // not rebalanced, so keys added in sorted order form one long chain.
    node->parent = parent;
    *link = std::move(node);
    ++myCount;
    if (node_o)
        *node_o = link->get();
    return true;
}

template <class Contents>
std::unique_ptr<typename OXASBCacheTree<Contents>::Node>& OXASBCacheTree<Contents>::LinkTo(Node* node_i)
{
    // Returns the link that owns the node, so the caller can replace the node there. The node must
    // be in this tree: one that is not its parent's first child is taken to be the second.
    Node* parent = node_i->parent;
    if (!parent)
        return myRoot;
    return parent->first.get() == node_i ? parent->first : parent->second;
}

template <class Contents>
bool OXASBCacheTree<Contents>::Remove(const OXAStringID& key_i)
{
    Node* doomed = Find(key_i);
    if (!doomed)
        return false;
    // With two children, the greatest key of the smaller side takes its
    // place: from the second link, first links to the end.
    Node* unlinked = doomed;
    // With 8 above 9 and 4, and 6 on the first side of 4, the search goes to 4 and then 6. That
    // node has no first child, so it has at most one child and is easy to take out.
    if (doomed->first && doomed->second) {
        unlinked = doomed->second.get();
        while (unlinked->first)
            unlinked = unlinked->first.get();
    }
    // Take the unlinked node out: its only child takes its place.
    std::unique_ptr<Node>& unlinkedLink = LinkTo(unlinked);
    std::unique_ptr<Node> child = unlinked->first ? std::move(unlinked->first) : std::move(unlinked->second);
    if (child)
        child->parent = unlinked->parent;
    // Ownership is taken before the link is overwritten; assigning the child directly would
    // destroy a node that may still be needed as the replacement.
    std::unique_ptr<Node> taken = std::move(unlinkedLink);
    unlinkedLink = std::move(child);

    if (unlinked != doomed) {
        // It takes the deleted node's place, links and parent.
        std::unique_ptr<Node>& doomedLink = LinkTo(doomed);
        // The links are moved only now, after the replacement has left its old place. If it was
        // the deleted node's own second child, that link already holds the replacement's former
        // child, so the node cannot come to own itself.
        taken->first = std::move(doomed->first);
        taken->second = std::move(doomed->second);
        if (taken->first)
            taken->first->parent = taken.get();
        if (taken->second)
            taken->second->parent = taken.get();
        taken->parent = doomed->parent;
        // The old node is held until the replacement is linked. Its children have been moved away
        // by then, so destroying it takes nothing else along.
        std::unique_ptr<Node> gone = std::move(doomedLink);
        doomedLink = std::move(taken);
        gone.reset();
    }
    --myCount;
    return true;
}

template <class Contents>
void OXASBCacheTree<Contents>::Clear()
{
    // Nodes are released from a list instead of through nested destructors, whose depth would grow
    // with the tree and could exhaust the stack on a long chain.
    std::vector<std::unique_ptr<Node>> pending;
    if (myRoot)
        pending.push_back(std::move(myRoot));
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        // Both children must leave the node before it is destroyed at the end of this pass.
        if (node->first)
            pending.push_back(std::move(node->first));
        if (node->second)
            pending.push_back(std::move(node->second));
    }
    myCount = 0;
}

// The member bodies are in this file alone, so the trees that other files use have to be
// instantiated here.
template class OXASBCacheTree<OXASBPriceRule>;
template class OXASBCacheTree<OXASBShippingRule>;
template class OXASBCacheTree<OXASBTaxRule>;

OXASBRuleCache::~OXASBRuleCache() = default;

// An unknown region is created on the spot, so even a failed lookup or deletion adds one. The
// scope here ends on return, so callers take the section first and hold it while they use the
// reference; the section must therefore let the same thread enter twice.
OXASBRuleCache::Region& OXASBRuleCache::FindRegionNode(const OXAStringID& region_i)
{
    const OXACriticalSection::Scope hold(mySection);
    OXASBCacheTree<Region>::Node* node = myRegions.Find(region_i);
    if (!node)
        myRegions.Add(region_i, Region(), &node);
    return node->contents;
}

bool OXASBRuleCache::FindPriceRule(const OXAStringID& region_i, const OXAStringID& rule_i, OXASBPriceRule& rule_o)
{
    const OXACriticalSection::Scope hold(mySection);
    const auto* node = FindRegionNode(region_i).price->Find(rule_i);
    // Copied while the section is held, since another thread could delete the node afterwards. On
    // a miss the caller's rule is left as it was.
    if (node)
        rule_o = node->contents;
    return node != nullptr;
}

bool OXASBRuleCache::FindShippingRule(const OXAStringID& region_i, const OXAStringID& rule_i,
                                      OXASBShippingRule& rule_o)
{
    const OXACriticalSection::Scope hold(mySection);
    // Each kind has its own tree, so a shipping rule may share its key with a price or tax rule.
    const auto* node = FindRegionNode(region_i).shipping->Find(rule_i);
    if (node)
        rule_o = node->contents;
    return node != nullptr;
}

bool OXASBRuleCache::FindTaxRule(const OXAStringID& region_i, const OXAStringID& rule_i, OXASBTaxRule& rule_o)
{
    const OXACriticalSection::Scope hold(mySection);
    const auto* node = FindRegionNode(region_i).tax->Find(rule_i);
    if (node)
        rule_o = node->contents;
    return node != nullptr;
}

bool OXASBRuleCache::CachePriceRule(const OXAStringID& region_i, const OXAStringID& rule_i,
                                    const OXASBPriceRule& rule_v)
{
    const OXACriticalSection::Scope hold(mySection);
    // A rule already cached under this key is not replaced and the answer is false; it must be
    // deleted first for a new one to go in.
    return FindRegionNode(region_i).price->Add(rule_i, rule_v);
}

bool OXASBRuleCache::CacheShippingRule(const OXAStringID& region_i, const OXAStringID& rule_i,
                                       const OXASBShippingRule& rule_v)
{
    const OXACriticalSection::Scope hold(mySection);
    return FindRegionNode(region_i).shipping->Add(rule_i, rule_v);
}

bool OXASBRuleCache::CacheTaxRule(const OXAStringID& region_i, const OXAStringID& rule_i, const OXASBTaxRule& rule_v)
{
    const OXACriticalSection::Scope hold(mySection);
    return FindRegionNode(region_i).tax->Add(rule_i, rule_v);
}

bool OXASBRuleCache::DeletePriceRule(const OXAStringID& region_i, const OXAStringID& rule_i)
{
    const OXACriticalSection::Scope hold(mySection);
    // False means that the region held no such rule.
    return FindRegionNode(region_i).price->Remove(rule_i);
}

bool OXASBRuleCache::DeleteShippingRule(const OXAStringID& region_i, const OXAStringID& rule_i)
{
    const OXACriticalSection::Scope hold(mySection);
    return FindRegionNode(region_i).shipping->Remove(rule_i);
}

bool OXASBRuleCache::DeleteTaxRule(const OXAStringID& region_i, const OXAStringID& rule_i)
{
    const OXACriticalSection::Scope hold(mySection);
    return FindRegionNode(region_i).tax->Remove(rule_i);
}

void OXASBRuleCache::Refresh(const OXAStringID& region_i, const OXASBRuleStamp& stamp_i)
{
    const OXACriticalSection::Scope hold(mySection);
    Region& region = FindRegionNode(region_i);
    // Without a stamp there is nothing to compare, so the first refresh of a region also drops
    // rules cached before it.
    if (region.stamped && region.stamp == stamp_i)
        return;
    region.price->Clear();
    region.shipping->Clear();
    region.tax->Clear();
    region.stamp = stamp_i;
    region.stamped = true;
}

void OXASBRuleCache::Clear()
{
    const OXACriticalSection::Scope hold(mySection);
    // The stamps go together with their regions.
    myRegions.Clear();
}

OXAUInt32 OXASBRuleCache::GetRegionCount()
{
    const OXACriticalSection::Scope hold(mySection);
    // Counts regions created by a mere lookup as well.
    return myRegions.Count();
}

void OXASBRuleCache::GetRuleCounts(const OXAStringID& region_i, OXAUInt32& price_o, OXAUInt32& shipping_o,
                                   OXAUInt32& tax_o)
{
    const OXACriticalSection::Scope hold(mySection);
    // Searches the tree directly, so asking for the counts does not create the region; an unknown
    // one gives three zeros.
    const auto* node = myRegions.Find(region_i);
    price_o = node ? node->contents.price->Count() : 0;
    shipping_o = node ? node->contents.shipping->Count() : 0;
    tax_o = node ? node->contents.tax->Count() : 0;
}
