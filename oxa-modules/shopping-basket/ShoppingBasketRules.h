// Price, shipping and tax rules: evaluation of one rule (or one tax link)
// against the rule tables the caller opened, through the rule cache
// (OXASBRuleCache.h), and the walk of a tax chain.
//
// Every amount is an OXANumber; rule values are read at scale 4 and each
// product formed from them keeps scale 4; percentages of money are rounded
// to 2 places half away from zero. Each evaluation always writes its result
// and answers its first non-zero status ('MInv' for an undefined rule, a
// segment of the wrong scope, a rule with too many segments or a tax chain
// that comes back to a rule; or a failed search), with that first error's
// texts set for the page.
#ifndef SHOPPINGBASKETRULES_H
#define SHOPPINGBASKETRULES_H

#include "OXAModuleDatabase.h"
#include "OXAModuleSkeleton.h"
#include "OXANumber.h"

// The most segments a rule may have; a rule with more is refused.
constexpr OXASInt32 kSBMaximumSegmentCount = 1000;
// The most links of a tax chain.
constexpr OXAUInt32 kSBMaximumTaxChainLinks = 25;

// A rule table, opened (by the module's rule: built on its first use) only
// when a rule must be read from it: while the cache holds every rule a page
// needs, no rule table is opened. Closed with the object.
class SBRuleTable
{
public:
    SBRuleTable(OXAModuleInfo* info_i, const DatabaseServices& services_i, const char* name_i,
                const OXAModuleTableLayout& layout_i)
        : myInfo(info_i), myServices(services_i), myName(name_i), myLayout(layout_i), myTable(info_i)
    {
    }
    // 0 and the table's ID; otherwise the opening's status (its texts set).
    OXAAPI_Status Open(OXAUInt32& id_o);

private:
    OXAModuleInfo* myInfo;
    const DatabaseServices& myServices;
    const char* myName;
    const OXAModuleTableLayout& myLayout;
    OpenedDatabase myTable;
    bool myTried = false;
    OXAAPI_Status myStatus = kOXAStatusSuccess;
};

// The request's region key for the rule cache (its domain name followed by
// its region path, letter case ignored), after one look at the region's rule
// stamp: when it moved since this process read the region's rules, they are
// dropped. Once per request, before the evaluations.
OXAStringID SB_PrepareRuleRegion(OXAModuleInfo* info_i);
// The same, and a look at the stamp record of the rules' database: another
// server on that database moves it when it changes a rule. A record that
// cannot be read drops the region's rules.
OXAStringID SB_PrepareRuleRegion(OXAModuleInfo* info_i, const DatabaseServices& services_i);
// After any change to a rule table: rewrites the region's rule stamp, so
// that every process reads the region's rules again; false when it could
// not be written (logged).
bool SB_BumpRuleStamp(OXAModuleInfo* info_i);
// After any change to a rule table: rewrites the stamp record in the rules'
// database (the table "__OXADB__SB_Rule_Stamp__"), so that every server on
// that database reads the rules again; false when it could not be written
// (logged).
bool SB_BumpSharedRuleStamp(OXAModuleInfo* info_i, const DatabaseServices& services_i);
// The stamp's file: "Rules.stamp" in the region's data folder "SB".
OXAString SB_RuleStampPath(OXAModuleInfo* info_i);

// Prices one line (basket false: quantity, multiplier, unit price, unit
// weight of the line) or the whole basket (basket true: the sum of quantity
// × multiplier, 1, the price total, the total weight). The result is the
// amount after the rule, never below 0.00.
OXAAPI_Status SB_RunProcess_CalculatePriceTotal(OXAModuleInfo* info_i, SBRuleTable& priceRules_i,
                                                const OXANumber& quantity_i, const OXANumber& multiplier_i,
                                                const OXANumber& price_i, const OXANumber& weight_i,
                                                const OXAString& ruleName_i, const OXAStringID& region_i,
                                                bool basket_i, OXANumber& result_o);
// The shipping charge of a line or of the basket; amount_i is the line total
// after its price rule (or the basket's price total).
OXAAPI_Status SB_RunProcess_CalculateShipping(OXAModuleInfo* info_i, SBRuleTable& shippingRules_i,
                                              const OXANumber& quantity_i, const OXANumber& multiplier_i,
                                              const OXANumber& amount_i, const OXANumber& weight_i,
                                              const OXAString& ruleName_i, const OXAStringID& region_i,
                                              bool basket_i, OXANumber& result_o);
// One link of a tax chain: adds the tax of the first segment whose location
// list matches the customer location to tax_io (the running tax rounded to 2
// places) and replaces ruleName_io by that segment's next rule (empty: the
// chain ends).
OXAAPI_Status SB_RunProcess_CalculateTax(OXAModuleInfo* info_i, SBRuleTable& taxRules_i, OXAString& ruleName_io,
                                         const OXAStringID& region_i, const OXANumber& amount_i,
                                         const OXAString& customerLocation_i, bool basket_i, OXANumber& tax_io);
// A whole chain from ruleName_i: link k is matched against entry k of the
// customer location list (entries separated by ","), at most 25 links; a
// chain that comes back to a rule it applied stops with 'MInv'.
OXAAPI_Status SB_RunProcess_RunTaxChain(OXAModuleInfo* info_i, SBRuleTable& taxRules_i, const OXAString& ruleName_i,
                                        const OXAStringID& region_i, const OXANumber& amount_i,
                                        const OXAString& customerLocations_i, bool basket_i, OXANumber& tax_io);

#endif
