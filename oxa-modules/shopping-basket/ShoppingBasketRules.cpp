/*
 * Works out price reductions, shipping charges and taxes for a basket from rules kept in database
 * tables. An evaluation takes its rule from ourRuleCache, reads the table when the cache has none,
 * splits the rule's delimited texts into parallel lists, and uses the first segment whose range or
 * location fits. The cache is kept current by two stamps, a file for the processes of a region and
 * a database record for other servers: the bump functions rewrite them, and SB_PrepareRuleRegion
 * hands their present state to the cache. It therefore has to run before the evaluations, which
 * need the region key it returns. A bad segment does not end an evaluation: the first status is
 * kept while later segments are still tried.
 */
#include "ShoppingBasketRules.h"

#include "OXAFileReplacement.h"
#include "OXAFileSpecification.h"
#include "OXAInterProcessLock.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleSearchValues.h"
#include "OXASBRuleCache.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"
#include "ShoppingBasketDatabases.h"

#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kBlanks[] = " \t\r\n";
constexpr int kPrecision = 38;
constexpr int kRuleScale = 4;

const char kScopeItem[] = "item";
const char kScopeBasket[] = "basket";
const char kScalePercent[] = "percent";
const char kSchemeWeight[] = "weight";
const char kSchemeDollarAmount[] = "dollar amount";
const char kAnyLocation[] = "any location";

// Words in rules are compared without regard to letter case, so "Percent" and "PERCENT" both
// select the percent scale.
bool IsWord(const OXAString& value_i, const char* word_i)
{
    return value_i.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual;
}

// A rule value at scale 4 (more fraction digits rounded half away from
// zero); empty gives null.
OXANumber RuleNumber(const OXAString& text_i)
{
    return OXANumber(kPrecision, kRuleScale, text_i);
}

OXANumber Hundredth()
{
    return OXANumber("0.01");
}

// Digits with at most one point, an optional sign first: what a step must be
// to be counted.
bool IsDecimalText(const OXAString& text_i)
{
    // Digits are counted because a sign or a point alone is no number: "-.5" passes with one
    // digit, while "+", "." and the empty text fail. Blanks are refused too, so " 5" is not a
    // decimal text.
    OXAUInt32 digits = 0;
    bool point = false;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        const char c = text_i[i];
        if ((c == '-' || c == '+') && i == 0)
            continue;
        if (c == '.' && !point)
            point = true;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            return false;
    }
    return digits > 0;
}

// The status an evaluation answers is its first non-zero one, and the page
// shows that first failure's texts.
void Report(OXAModuleInfo* info_i, OXAAPI_Status& status_io, const OXAString& message_i, const char* suggestion_i)
{
    // Once a status is set, later failures change neither it nor the page's texts, so the two stay
    // a matching pair.
    if (status_io != kOXAStatusSuccess)
        return;
    OXAGlueSetErrorInformation(info_i, message_i, suggestion_i);
    status_io = kOXAStatusInvalidValue;
}

// The counterpart of Report for a status that a failed call has already produced: it sets no texts
// and, like Report, never replaces an earlier status.
void Keep(OXAAPI_Status& status_io, OXAAPI_Status status_i)
{
    if (status_io == kOXAStatusSuccess)
        status_io = status_i;
}

OXAString Quoted(const char* kind_i, const OXAString& name_i)
{
    // The name goes through OXAModuleSafeText because the result becomes part of a message shown
    // on the page.
    return OXAString("The ") + kind_i + " rule \"" + OXAModuleSafeText(name_i) + "\"";
}

// The segment count as stored: below zero counts as none; above the ceiling
// the rule is refused.
OXAUInt32 SegmentCount(OXAModuleInfo* info_i, OXAAPI_Status& status_io, const char* kind_i,
                       const OXAString& name_i, OXASInt32 stored_i)
{
    // With 0 the caller's segment loop does not run at all, so a price stays unreduced and
    // shipping keeps just its base charge. Only the case above the ceiling is an error: 1000
    // segments are accepted, 1001 are reported.
    if (stored_i <= 0)
        return 0;
    if (stored_i > kSBMaximumSegmentCount) {
        Report(info_i, status_io,
               Quoted(kind_i, name_i) + " has " + OXAStringUtility::GetStringRepresentation(stored_i) +
                   " segments; a rule has at most " +
                   OXAStringUtility::GetStringRepresentation(kSBMaximumSegmentCount) + ".",
               "Please correct the rule's segment count.");
        return 0;
    }
    // The value lies between 1 and kSBMaximumSegmentCount here, so the change to unsigned cannot
    // wrap.
    return static_cast<OXAUInt32>(stored_i);
}


OXAString Long(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* field_i)
{
    return OXAGlueDBGetLongTextFieldValue(info_i, id_i, field_i);
}

void ReportUndefined(OXAModuleInfo* info_i, OXAAPI_Status& status_io, const char* kind_i, const OXAString& name_i)
{
    Report(info_i, status_io, Quoted(kind_i, name_i) + " is undefined.",
           (OXAString("Please specify existing ") + kind_i + " rule.").GetCStringAccess());
}

// Opens the rule table and finds the rule's record by name: true with the
// table's identifier, or false with the status kept (undefined reported).
bool FindRuleRecord(OXAModuleInfo* info_i, SBRuleTable& table_i, const char* kind_i, const OXAString& name_i,
                    OXAAPI_Status& status_io, OXAUInt32& id_o)
{
    // Opening may fail, the search may fail, or the search may succeed without a match; only the
    // last is reported as an undefined rule. The first two keep the status of the call that
    // failed.
    if (const OXAAPI_Status status = table_i.Open(id_o)) {
        Keep(status_io, status);
        return false;
    }
    bool found = false;
    // The match ignores letter case, as the cache keys of the loaders do. If the two differed, a
    // spelling could hit the cache but miss the table, or the other way round.
    if (const OXAAPI_Status status = OXAModuleFindExactly(info_i, id_o, kSBRuleDatabaseField_Name, name_i,
                                                          kOXAModuleMatchIgnoringCase, found)) {
        Keep(status_io, status);
        return false;
    }
    if (!found) {
        ReportUndefined(info_i, status_io, kind_i, name_i);
        return false;
    }
    return true;
}

// Answers from the cache when it can, so the rule table is opened only on a miss. A rule that is
// not found is not cached, so asking for it again searches the table again. The region key must
// come from SB_PrepareRuleRegion, as the cache files rules under region and name together.
bool LoadPriceRule(OXAModuleInfo* info_i, SBRuleTable& table_i, const OXAString& name_i, const OXAStringID& region_i,
                   OXAAPI_Status& status_io, OXASBPriceRule& rule_o)
{
    const OXAStringID key(name_i, kOXAIgnoreCase);
    if (ourRuleCache.FindPriceRule(region_i, key, rule_o))
        return true;
    OXAUInt32 id_i = 0;
    if (!FindRuleRecord(info_i, table_i, "price", name_i, status_io, id_i))
        return false;
    rule_o.name = name_i;
    // The count is kept as stored and checked by SegmentCount at each evaluation, so a rule with
    // too many segments is reported again when it comes from the cache.
    rule_o.segmentCount = OXAGlueDBGetIntegerFieldValue(info_i, id_i, kSBRuleDatabaseField_SegmentCount);
    rule_o.scope = Long(info_i, id_i, kSBRuleDatabaseField_Scope);
    rule_o.startValue = Long(info_i, id_i, kSBRuleDatabaseField_StartValue);
    rule_o.endValue = Long(info_i, id_i, kSBRuleDatabaseField_EndValue);
    rule_o.priceBreak = Long(info_i, id_i, kSBRuleDatabaseField_PriceBreak);
    rule_o.scale = Long(info_i, id_i, kSBRuleDatabaseField_Scale);
    rule_o.step = Long(info_i, id_i, kSBRuleDatabaseField_Step);
    rule_o.scheme = Long(info_i, id_i, kSBRuleDatabaseField_Scheme);
    // Cached only after every field has been read, so that a later hit gets the complete rule.
    ourRuleCache.CachePriceRule(region_i, key, rule_o);
    return true;
}

// Works like LoadPriceRule. The base charge and its scale are single values for the whole rule,
// while the long texts from scope to scheme hold one entry per segment.
bool LoadShippingRule(OXAModuleInfo* info_i, SBRuleTable& table_i, const OXAString& name_i, const OXAStringID& region_i,
                      OXAAPI_Status& status_io, OXASBShippingRule& rule_o)
{
    const OXAStringID key(name_i, kOXAIgnoreCase);
    if (ourRuleCache.FindShippingRule(region_i, key, rule_o))
        return true;
    OXAUInt32 id_i = 0;
    if (!FindRuleRecord(info_i, table_i, "shipping", name_i, status_io, id_i))
        return false;
    rule_o.name = name_i;
    rule_o.baseCharge = OXAGlueDBGetTextFieldValue(info_i, id_i, kSBRuleDatabaseField_BaseCharge);
    rule_o.baseChargeScale = OXAGlueDBGetTextFieldValue(info_i, id_i, kSBRuleDatabaseField_BaseChargeScale);
    rule_o.segmentCount = OXAGlueDBGetIntegerFieldValue(info_i, id_i, kSBRuleDatabaseField_SegmentCount);
    rule_o.scope = Long(info_i, id_i, kSBRuleDatabaseField_Scope);
    rule_o.itemBaseCharge = Long(info_i, id_i, kSBRuleDatabaseField_ItemBaseCharge);
    rule_o.itemBaseChargeScale = Long(info_i, id_i, kSBRuleDatabaseField_ItemBaseChargeScale);
    rule_o.startValue = Long(info_i, id_i, kSBRuleDatabaseField_StartValue);
    rule_o.endValue = Long(info_i, id_i, kSBRuleDatabaseField_EndValue);
    rule_o.charge = Long(info_i, id_i, kSBRuleDatabaseField_Charge);
    rule_o.scale = Long(info_i, id_i, kSBRuleDatabaseField_Scale);
    rule_o.step = Long(info_i, id_i, kSBRuleDatabaseField_Step);
    rule_o.scheme = Long(info_i, id_i, kSBRuleDatabaseField_Scheme);
    ourRuleCache.CacheShippingRule(region_i, key, rule_o);
    return true;
}

// Works like LoadPriceRule. The next rule is stored per segment, so the way a chain goes on
// depends on which segment matched the customer's location.
bool LoadTaxRule(OXAModuleInfo* info_i, SBRuleTable& table_i, const OXAString& name_i, const OXAStringID& region_i,
                 OXAAPI_Status& status_io, OXASBTaxRule& rule_o)
{
    const OXAStringID key(name_i, kOXAIgnoreCase);
    if (ourRuleCache.FindTaxRule(region_i, key, rule_o))
        return true;
    OXAUInt32 id_i = 0;
    if (!FindRuleRecord(info_i, table_i, "tax", name_i, status_io, id_i))
        return false;
    rule_o.name = name_i;
    rule_o.segmentCount = OXAGlueDBGetIntegerFieldValue(info_i, id_i, kSBRuleDatabaseField_SegmentCount);
    rule_o.scope = Long(info_i, id_i, kSBRuleDatabaseField_Scope);
    rule_o.percent = Long(info_i, id_i, kSBRuleDatabaseField_Percent);
    rule_o.location = Long(info_i, id_i, kSBRuleDatabaseField_Location);
    rule_o.nextRule = Long(info_i, id_i, kSBRuleDatabaseField_NextRule);
    ourRuleCache.CacheTaxRule(region_i, key, rule_o);
    return true;
}

// Whether the segment applies to the measure: start <= measure, and end >=
// measure or end = 0 (no upper bound). Both are read afresh at scale 8; an
// empty start lies below every measure, an empty end is no open end.
bool Applies(const OXAString& start_i, const OXAString& end_i, const OXANumber& measure_i)
{
    const OXANumber start(start_i);
    const OXANumber end(end_i);
    // Both bounds are inclusive, so with segments 1 to 10 and 10 to 20 a measure of 10 fits both;
    // the callers settle this by stopping at the first. With start 10 and end 0, a measure of 25
    // applies.
    return start <= measure_i && (end >= measure_i || end == 0);
}

// How many steps the segment takes: start, start + step, ... while at most
// the measure (and the end, when it is not 0), counted by division instead
// of one loop turn per step. A step that is empty, not a number, zero or
// negative takes one.
OXANumber StepCount(const OXANumber& start_i, const OXANumber& end_i, const OXANumber& measure_i,
                    const OXAString& step_i)
{
    // The limit is the smaller of the measure and a given end: a measure of 25 with end 20 counts
    // up to 20, and with end 0 up to 25.
    OXANumber limit = measure_i;
    if (end_i.IsNotNull() && end_i != 0 && end_i < limit)
        limit = end_i;
    // Applies compares the unrounded texts, but the start given here has been rounded to scale 4
    // and can end up just above the limit. No step is taken then, rather than a negative count.
    if (start_i > limit)
        return OXANumber(0);
    // Without a usable step the segment is flat: its amount counts once, however far the measure
    // lies above the start.
    if (!IsDecimalText(step_i))
        return OXANumber(1);
    const OXANumber step = RuleNumber(step_i);
    // Tested after rounding, because a step such as 0.00001 is positive as text but 0.0000 at
    // scale 4. This also keeps the division below from dividing by zero.
    if (!(step > 0))
        return OXANumber(1);
    // The start itself is the first step, hence the 1 added after the division. Start 10, step 5
    // and limit 24 give 14 / 5 = 2 without remainder, plus 1 = 3 steps, at 10, 15 and 20; a limit
    // of 25 gives 4.
    OXANumber count = limit;
    count -= start_i;
    count.DivideNoRemainder(step);
    count += OXANumber(1);
    return count;
}

// The measure of a segment by its scheme.
OXANumber Measure(const OXAString& scheme_i, bool basket_i, const OXANumber& quantity_i,
                  const OXANumber& multiplier_i, const OXANumber& weight_i, const OXANumber& dollars_i,
                  bool dollarsIncludeQuantity_i)
{
    if (IsWord(scheme_i, kSchemeWeight)) {
        // For the basket the weight is already the total. For a line it is the weight of one unit
        // and must be multiplied up: quantity 2, multiplier 3 and weight 1.5 measure 9.
        if (basket_i)
            return weight_i;
        OXANumber measure = quantity_i;
        measure *= multiplier_i;
        measure *= weight_i;
        return measure;
    }
    if (IsWord(scheme_i, kSchemeDollarAmount)) {
        // Price rules pass the unit price of a line, which is multiplied up here. Shipping rules
        // pass the line total, and multiplying that again would count the quantity twice.
        if (basket_i || dollarsIncludeQuantity_i)
            return dollars_i;
        OXANumber measure = quantity_i;
        measure *= multiplier_i;
        measure *= dollars_i;
        return measure;
    }
    // Any other scheme, an empty or misspelt one included, measures by quantity. The multiplier is
    // left out here, unlike in the two schemes above.
    return quantity_i;
}

// Percent of an amount: percent × 0.01 × each factor in turn (each product
// at the percent's scale), rounded to 2 places.
OXANumber PercentOf(OXANumber percent_i, std::initializer_list<const OXANumber*> factors_i)
{
    // The percent is the left operand throughout, so its scale governs each product: 7.5 percent
    // becomes 0.0750, times 19.99 is about 1.499, rounded to 1.50. At scale 4 only two fraction
    // digits of the percent survive this first product.
    percent_i *= Hundredth();
    for (const OXANumber* factor : factors_i)
        percent_i *= *factor;
    percent_i.Round(2);
    return percent_i;
}

OXANumber Times(const OXANumber& amount_i, const OXANumber& count_i)
{
    OXANumber product = amount_i;
    product *= count_i;
    return product;
}

// One tax link, reporting into the chain's status.
void TaxLink(OXAModuleInfo* info_i, SBRuleTable& table_i, OXAString& ruleName_io, const OXAStringID& region_i,
             const OXANumber& amount_i, const OXAString& customerLocation_i, bool basket_i, OXANumber& tax_io,
             OXAAPI_Status& status_io)
{
    // The name is copied and the caller's emptied before anything can fail. An undefined rule, a
    // failed search or a location without a match thus ends the chain, instead of running the same
    // rule again.
    const OXAString name = ruleName_io;
    ruleName_io.Empty();
    OXASBTaxRule rule;
    if (!LoadTaxRule(info_i, table_i, name, region_i, status_io, rule))
        return;
    const OXAUInt32 count = SegmentCount(info_i, status_io, "tax", name, rule.segmentCount);
    const OXATokenizedString scopes(rule.scope, kSBRuleDatabase_Delimiter);
    const OXATokenizedString percents(rule.percent, kSBRuleDatabase_Delimiter);
    const OXATokenizedString locations(rule.location, kSBRuleDatabase_Delimiter);
    const OXATokenizedString nextRules(rule.nextRule, kSBRuleDatabase_Delimiter);
    // The customer's location and the entries of the rule are trimmed in the same way, so that
    // blanks treated on one side do not spoil the comparison with the other.
    OXAString customer = customerLocation_i;
    customer.Trim(kBlanks, kOXAToEnd);
    for (OXAUInt32 i = 0; i < count; ++i) {
        // A segment of the wrong scope is reported but only skipped: a later segment can still add
        // its tax, and the caller then gets both that tax and the error status.
        if (!IsWord(scopes[i], basket_i ? kScopeBasket : kScopeItem)) {
            Report(info_i, status_io, Quoted("tax", name) + " contains an invalid scope.",
                   "Please specify item scoped tax rules for individual products and basket scoped tax rules for "
                   "the entire basket.");
            continue;
        }
        // Two separators are at work: kSBRuleDatabase_Delimiter parts the segments, and a comma
        // parts the places within one segment. One matching place is enough.
        const OXATokenizedString entries(locations[i], ",");
        for (OXAUInt32 j = 0; j < entries.GetTokenCount(); ++j) {
            OXAString entry = entries[j];
            entry.Trim(kBlanks, kOXAToEnd);
            // An empty entry names no place, so it matches nobody.
            const bool matches = entry.IsNotEmpty() && (IsWord(entry, customer.GetCStringAccess()) ||
                                                        IsWord(entry, kAnyLocation) || entry == "*");
            if (!matches)
                continue;
            const OXANumber percent = RuleNumber(percents[i]);
            // The share is not rounded by itself; the running tax is rounded after the addition.
            // 8.25 percent of 100.00 becomes 0.0825, then 8.25, and raises a tax of 1.00 to 9.25.
            OXANumber share = percent;
            share *= Hundredth();
            share *= amount_i;
            tax_io += share;
            tax_io.Round(2);
            // The first matching segment alone is taxed and names the next link. An empty next
            // rule leaves the name empty, which ends the chain.
            ruleName_io = nextRules[i];
            return;
        }
    }
}

} // namespace

OXAAPI_Status SBRuleTable::Open(OXAUInt32& id_o)
{
    // The table is opened at most once per object, and a failure is remembered as well: later
    // calls answer the same status without another attempt.
    if (!myTried) {
        myTried = true;
        myStatus = OXAModuleOpenTable(myInfo, myServices, myTable, myName, myLayout);
    }
    id_o = myTable.ID();
    return myStatus;
}

OXAString SB_RuleStampPath(OXAModuleInfo* info_i)
{
    const OXAString folder = OXAGlueGetRegionDataFolderPath(info_i, "SB");
    // An empty path means that the region has no folder for the stamp. PrepareRuleRegion then
    // looks at no file, and SB_BumpRuleStamp counts it as a failure.
    if (folder.IsEmpty())
        return folder;
    return folder + (folder.EndsWith('/') ? "" : "/") + "Rules.stamp";
}

namespace {

const char kRuleStampDatabase_Name[] = "__OXADB__SB_Rule_Stamp__";
const char kRuleStampField[] = "Stamp";
const OXAModuleField kRuleStampFields[] = {{kRuleStampField, 0x00060040}}; // text of 64
const OXAModuleTableLayout kRuleStampLayout = {kRuleStampFields, nullptr, true};

// A text no other bump makes: the process, the moment.
OXAString NewStampText()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The nanoseconds are written without leading zeros, so this is a text to tell stamps apart
    // and not a decimal time: 5 nanoseconds past second 1700000000 reads "1700000000.5".
    return OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(getpid())) + " " +
           OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(now.tv_sec)) + "." +
           OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(now.tv_nsec));
}

// The stamp record (the first one made) current in the opened stamp table;
// found_o false when there is none. False when the table cannot be read.
bool ReadSharedStamp(OXAModuleInfo* info_i, const DatabaseServices& services_i, OpenedDatabase& table_io,
                     bool& found_o)
{
    found_o = false;
    // The order by OXAIDFIELD matters when two servers have each found no record and both added
    // one: every reader and writer then still settles on the same first record.
    if (OXAModuleOpenTable(info_i, services_i, table_io, kRuleStampDatabase_Name, kRuleStampLayout) !=
            kOXAStatusSuccess ||
        OXAGlueDBExecuteSearch(info_i, table_io.ID(), "ORDER BY OXAIDFIELD") != kOXAStatusSuccess)
        return false;
    found_o = OXAGlueDBMoveFirstRecord(info_i, table_io.ID()) == kOXAStatusSuccess;
    return true;
}

OXAStringID PrepareRuleRegion(OXAModuleInfo* info_i, const DatabaseServices* services_i)
{
    // The key ignores letter case, so spellings of a domain or region path that differ only in
    // case share one set of cached rules.
    const OXAStringID region(OXAGlueGetAdminDomainName(info_i) + OXAGlueGetAdminRegionPath(info_i), kOXAIgnoreCase);
    OXASBRuleStamp stamp;
    // Without services the database is not touched and only the stamp file is looked at.
    if (services_i) {
        OpenedDatabase table(info_i);
        bool found = false;
        // An unreadable record gets a fresh text each time, so it does not look like the stamp of
        // an earlier request and the rules are not taken as current. A table without a record is
        // no failure and leaves the shared part as it was created.
        if (!ReadSharedStamp(info_i, *services_i, table, found))
            stamp.shared = "unread " + NewStampText();
        else if (found)
            stamp.shared = OXAGlueDBGetTextFieldValue(info_i, table.ID(), kRuleStampField);
    }
    const OXAString path = SB_RuleStampPath(info_i);
    struct stat status;
    // A missing file, or one that stat cannot reach, leaves exists and the file's other values as
    // they were created. Device, inode and change time together show a replacement without the
    // file being read.
    if (path.IsNotEmpty() && stat(path.GetCStringAccess(), &status) == 0) {
        stamp.exists = true;
        stamp.device = status.st_dev;
        stamp.inode = status.st_ino;
        stamp.changed = status.st_ctim;
    }
    // Called once, after both parts of the stamp are filled in, so that the cache judges them
    // together.
    ourRuleCache.Refresh(region, stamp);
    return region;
}

} // namespace

OXAStringID SB_PrepareRuleRegion(OXAModuleInfo* info_i)
{
    return PrepareRuleRegion(info_i, nullptr);
}

OXAStringID SB_PrepareRuleRegion(OXAModuleInfo* info_i, const DatabaseServices& services_i)
{
    return PrepareRuleRegion(info_i, &services_i);
}

bool SB_BumpRuleStamp(OXAModuleInfo* info_i)
{
    const OXAString path = SB_RuleStampPath(info_i);
    bool written = false;
    if (path.IsNotEmpty()) {
        // The lock is taken on a file of its own because each save replaces the stamp file; a lock
        // on the stamp itself would stay with the old file and not hold off the next writer.
        OXAInterProcessLock lock(path + ".lock");
        // A new file each time: its identity and change time move.
        written = lock.IsHeld() && OXAFileReplacement::Save(OXAFileSpecification(path), NewStampText() + "\n");
    }
    // Reached for an empty path, a lock that was not obtained or a failed save. The rule change
    // itself stands, so the failure is logged and answered but nothing is undone.
    if (!written)
        OXAGlueAddErrorToServerLog(info_i, "The shopping basket's rule stamp could not be written: other processes "
                                           "may use the old rules until they end.");
    return written;
}

bool SB_BumpSharedRuleStamp(OXAModuleInfo* info_i, const DatabaseServices& services_i)
{
    OpenedDatabase table(info_i);
    bool found = false;
    bool written = ReadSharedStamp(info_i, services_i, table, found);
    if (written) {
        // An existing record is already current after ReadSharedStamp and is updated; otherwise a
        // new one is created and added. The text must be set between these two ends, and each step
        // runs only if the one before succeeded.
        OXAAPI_Status status = found ? kOXAStatusSuccess : OXAGlueDBCreateRecord(info_i, table.ID());
        if (!status)
            status = OXAGlueDBSetTextFieldValue(info_i, table.ID(), kRuleStampField, NewStampText());
        if (!status)
            status = found ? OXAGlueDBUpdateRecord(info_i, table.ID()) : OXAGlueDBAddRecord(info_i, table.ID());
        written = status == kOXAStatusSuccess;
    }
    if (!written)
        OXAGlueAddErrorToServerLog(info_i, "The shopping basket's rule stamp record could not be written: other "
                                           "servers may use the old rules.");
    return written;
}

OXAAPI_Status SB_RunProcess_CalculatePriceTotal(OXAModuleInfo* info_i, SBRuleTable& priceRules_i,
                                                const OXANumber& quantity_i, const OXANumber& multiplier_i,
                                                const OXANumber& price_i, const OXANumber& weight_i,
                                                const OXAString& ruleName_i, const OXAStringID& region_i,
                                                bool basket_i, OXANumber& result_o)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    // The amount before any rule is written first, so an undefined rule or one without a fitting
    // segment still leaves a usable result: price 10.00, quantity 2 and multiplier 1 give 20.00. A
    // basket's price is already a total and is not multiplied.
    result_o = price_i;
    if (!basket_i) {
        result_o *= quantity_i;
        result_o *= multiplier_i;
    }
    OXASBPriceRule rule;
    if (!LoadPriceRule(info_i, priceRules_i, ruleName_i, region_i, status, rule))
        return status;
    const OXAUInt32 count = SegmentCount(info_i, status, "price", ruleName_i, rule.segmentCount);
    const OXATokenizedString scopes(rule.scope, kSBRuleDatabase_Delimiter);
    const OXATokenizedString starts(rule.startValue, kSBRuleDatabase_Delimiter);
    const OXATokenizedString ends(rule.endValue, kSBRuleDatabase_Delimiter);
    const OXATokenizedString breaks(rule.priceBreak, kSBRuleDatabase_Delimiter);
    const OXATokenizedString scales(rule.scale, kSBRuleDatabase_Delimiter);
    const OXATokenizedString steps(rule.step, kSBRuleDatabase_Delimiter);
    const OXATokenizedString schemes(rule.scheme, kSBRuleDatabase_Delimiter);
    for (OXAUInt32 i = 0; i < count; ++i) {
        if (!IsWord(scopes[i], basket_i ? kScopeBasket : kScopeItem)) {
            Report(info_i, status, Quoted("price", ruleName_i) + " contains an invalid scope.",
                   "Please specify item scoped price rules for individual products and basket scoped price rules "
                   "for the entire basket.");
            continue;
        }
        // The false tells Measure that price_i is the price of one unit, so a line's dollar amount
        // still has to be multiplied by quantity and multiplier.
        const OXANumber measure = Measure(schemes[i], basket_i, quantity_i, multiplier_i, weight_i, price_i, false);
        if (!Applies(starts[i], ends[i], measure))
            continue;
        const OXANumber start = RuleNumber(starts[i]);
        const OXANumber end = RuleNumber(ends[i]);
        const OXANumber steps_count = StepCount(start, end, measure, steps[i]);
        // On any scale but percent this is a fixed amount taken off per step: 0.50 with 3 steps
        // lowers the result by 1.50.
        OXANumber perStep = RuleNumber(breaks[i]);
        if (IsWord(scales[i], kScalePercent)) {
            const bool stepCounts = IsDecimalText(steps[i]);
            const OXANumber step = stepCounts ? RuleNumber(steps[i]) : OXANumber();
            // This has to name the same schemes as Measure, where everything but weight and dollar
            // amount is measured by quantity.
            const bool quantityScheme =
                !IsWord(schemes[i], kSchemeWeight) && !IsWord(schemes[i], kSchemeDollarAmount);
            // With start 2, step 2 and 10 percent, 5 units at 10.00 take 2 steps of 2.00 each,
            // 4.00 in all, as each step covers just its own 2 units. In the other cases each step
            // takes the percentage of the whole basket or line, so 3 steps of 10 percent take off
            // 30 percent.
            if (basket_i)
                perStep = PercentOf(perStep, {&price_i});
            else if (quantityScheme && stepCounts && step > 0)
                // Each step takes the percentage of the units it steps over.
                perStep = PercentOf(perStep, {&step, &multiplier_i, &price_i});
            else
                perStep = PercentOf(perStep, {&quantity_i, &multiplier_i, &price_i});
        }
        result_o -= Times(perStep, steps_count);
        // Segments do not add up: the first one that applies decides, so their order in the rule
        // matters where ranges overlap.
        break;
    }
    // A price rule never takes an amount below zero.
    if (result_o < 0)
        result_o = OXANumber(result_o.GetLength(), result_o.GetScale(), "0");
    // The status can be an error although the result was reduced, for instance when a segment of
    // the wrong scope came before the one that applied.
    return status;
}

OXAAPI_Status SB_RunProcess_CalculateShipping(OXAModuleInfo* info_i, SBRuleTable& shippingRules_i,
                                              const OXANumber& quantity_i, const OXANumber& multiplier_i,
                                              const OXANumber& amount_i, const OXANumber& weight_i,
                                              const OXAString& ruleName_i, const OXAStringID& region_i,
                                              bool basket_i, OXANumber& result_o)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    // Unlike a price, shipping has no amount to fall back on: when the rule cannot be loaded, the
    // caller gets a default number and the status.
    result_o = OXANumber();
    OXASBShippingRule rule;
    if (!LoadShippingRule(info_i, shippingRules_i, ruleName_i, region_i, status, rule))
        return status;
    // The base charge is due once, even if no segment applies. On the percent scale it is a share
    // of the amount: 5 percent of 40.00 is 2.00.
    result_o = OXANumber(rule.baseCharge);
    if (IsWord(rule.baseChargeScale, kScalePercent)) {
        result_o *= Hundredth();
        result_o *= amount_i;
    }
    result_o.Round(2);

    const OXAUInt32 count = SegmentCount(info_i, status, "shipping", ruleName_i, rule.segmentCount);
    const OXATokenizedString scopes(rule.scope, kSBRuleDatabase_Delimiter);
    const OXATokenizedString itemBases(rule.itemBaseCharge, kSBRuleDatabase_Delimiter);
    const OXATokenizedString itemBaseScales(rule.itemBaseChargeScale, kSBRuleDatabase_Delimiter);
    const OXATokenizedString starts(rule.startValue, kSBRuleDatabase_Delimiter);
    const OXATokenizedString ends(rule.endValue, kSBRuleDatabase_Delimiter);
    const OXATokenizedString charges(rule.charge, kSBRuleDatabase_Delimiter);
    const OXATokenizedString scales(rule.scale, kSBRuleDatabase_Delimiter);
    const OXATokenizedString steps(rule.step, kSBRuleDatabase_Delimiter);
    const OXATokenizedString schemes(rule.scheme, kSBRuleDatabase_Delimiter);
    for (OXAUInt32 i = 0; i < count; ++i) {
        if (!IsWord(scopes[i], basket_i ? kScopeBasket : kScopeItem)) {
            Report(info_i, status, Quoted("shipping", ruleName_i) + " contains an invalid scope.",
                   "Please specify item scoped shipping rules for individual products and basket scoped shipping "
                   "rules for the entire basket.");
            continue;
        }
        // The true tells Measure that amount_i already contains the quantity.
        const OXANumber measure = Measure(schemes[i], basket_i, quantity_i, multiplier_i, weight_i, amount_i, true);
        if (!Applies(starts[i], ends[i], measure))
            continue;
        OXANumber itemBase = RuleNumber(itemBases[i]);
        if (IsWord(itemBaseScales[i], kScalePercent))
            itemBase = PercentOf(itemBase, {&amount_i});
        OXANumber charge = RuleNumber(charges[i]);
        if (IsWord(scales[i], kScalePercent))
            charge = PercentOf(charge, {&amount_i});
        const OXANumber start = RuleNumber(starts[i]);
        const OXANumber end = RuleNumber(ends[i]);
        // The charge counts per step, the item base once. Base charge 5.00, charge 1.50 with 3
        // steps and item base 2.00 make 5.00 + 4.50 + 2.00 = 11.50. A percent charge is a share of
        // the whole amount at each step.
        result_o += Times(charge, StepCount(start, end, measure, steps[i]));
        result_o += itemBase;
        break;
    }
    return status;
}

OXAAPI_Status SB_RunProcess_CalculateTax(OXAModuleInfo* info_i, SBRuleTable& taxRules_i, OXAString& ruleName_io,
                                         const OXAStringID& region_i, const OXANumber& amount_i,
                                         const OXAString& customerLocation_i, bool basket_i, OXANumber& tax_io)
{
    // The status starts afresh with each call, so a caller that walks a chain by this function
    // must keep the first error itself; SB_RunProcess_RunTaxChain does so with one status for all
    // links.
    OXAAPI_Status status = kOXAStatusSuccess;
    TaxLink(info_i, taxRules_i, ruleName_io, region_i, amount_i, customerLocation_i, basket_i, tax_io, status);
    return status;
}

OXAAPI_Status SB_RunProcess_RunTaxChain(OXAModuleInfo* info_i, SBRuleTable& taxRules_i, const OXAString& ruleName_i,
                                        const OXAStringID& region_i, const OXANumber& amount_i,
                                        const OXAString& customerLocations_i, bool basket_i, OXANumber& tax_io)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    const OXATokenizedString locations(customerLocations_i, ",");
    std::set<std::string> applied;
    OXAString name = ruleName_i;
    // TaxLink puts the next rule into name, or leaves it empty, which ends the walk. Reaching the
    // ceiling of links also ends it, without a status of its own.
    for (OXAUInt32 link = 0; name.IsNotEmpty() && link < kSBMaximumTaxChainLinks; ++link) {
        // Names are remembered in lower case because rules are found without regard to case. In a
        // chain A, B, a, the third link counts as A again and is reported; the taxes of A and B
        // stay in tax_io.
        OXAString lower = name;
        lower.ConvertToLowercase();
        if (!applied.insert(std::string(lower.GetCStringAccess(), lower.GetLength())).second) {
            Report(info_i, status,
                   Quoted("tax", name) + " comes back in the chain that began with the tax rule \"" +
                       OXAModuleSafeText(ruleName_i) + "\": a chain applies each rule once.",
                   "Please check the next rules of the tax rules in this chain.");
            break;
        }
        // Each link is charged on the same amount_i and not on the amount plus earlier tax: links
        // of 5 and 2 percent on 100.00 add 5.00 and 2.00.
        TaxLink(info_i, taxRules_i, name, region_i, amount_i, locations[link], basket_i, tax_io, status);
    }
    return status;
}
