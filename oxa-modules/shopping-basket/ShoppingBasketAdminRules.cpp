// The rule administration: add a rule, its editor, add and remove a
// segment, save, the deletion question and delete, for price, shipping and
// tax rules alike. The three kinds differ only in the tables below: their
// whole-rule fields, their segment fields (each the values of every segment
// joined by "|"), the words of their menus and the sentence a segment reads
// as.
//
// Every change to a stored rule drops it from this process's rule cache and
// rewrites the region's rule stamp, so every Apache child prices by the new
// rule on its next request. A rule is found by its whole name (letter case
// ignored, "*" a character); names and values reach the page made safe.
#include "ShoppingBasketAdmin.h"

#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleSearchValues.h"
#include "OXASBRuleCache.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"
#include "ShoppingBasketDatabases.h"
#include "ShoppingBasketRules.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Joins the values of one field over all segments, the first segment first: the start values 0 and
// 10 are stored as "0|10". Reading, saving and removing segments all rely on this one character.
const char kDelimiter[] = "|";

// The word lists end with a null pointer, which is where Menu stops. The first word is what the
// menu selects when the stored value matches none, and it equals the "missing" word of the fields
// that use the list.
const char* const kScopes[] = {"item", "basket", nullptr};
const char* const kScales[] = {"dollars", "percent", nullptr};
const char* const kSchemes[] = {"quantity", "dollar amount", "weight", nullptr};

// How a field shows on the editor.
enum FieldInput {
    kMenu,      // a pop-up menu of words; the stored word, else the first
    kSmallText, // a text field of size 5
    kLargeText, // a text field of size 30
    kNextRule,  // the menu of the region's other rules (tax)
};

// One row describes a field for every step at once: Add, Save, Remove Segment and the editor all
// loop over these rows. A new field is therefore added in a table and needs no code, provided that
// its input type exists and the database layout has it.
struct RuleField
{
    const char* field;      // the record's field
    const char* formName;   // after the kind's prefix ("Scope": "oxaSBPriceRule_Scope1")
    FieldInput input;
    const char* const* words; // kMenu
    const char* shownEmpty;   // what a text field shows for an empty value
    const char* missing;      // what Save stores when the post lacks it
    bool addWritesZero;       // Add writes "0" into it
    // Also holds whatever must follow the previous input, since there is no separate text after
    // one: the "%" after a tax rate opens the next field's text.
    const char* before;       // the sentence's text before the input
};

// Everything the shared functions need to know about a kind. The constants below are initialised
// by position, so a new member has to be added to all of them in the same place.
struct RuleKind
{
    // A reference to the shared description of the kind, from which the action codes, the list and
    // the group word are read; KindOf relies on its identity.
    const SBAdminRuleKind& admin;
    const char* kind;       // "price": for messages
    const char* prefix;     // "oxaSBPriceRule_"
    const char* heading;    // "Price Rule "
    const char* question;   // "\" price rule?"
    // Empty for price and tax rules; the editor then leaves out the block above the segments.
    OXAModuleTable<RuleField> wholeFields;
    OXAModuleTable<RuleField> segmentFields;
    // The cache's delete method for this kind, called through a member pointer so that Forget
    // needs no case for each kind.
    bool (OXASBRuleCache::*drop)(const OXAStringID&, const OXAStringID&);
};

// Row order is sentence order. A new segment field without stored words reads: With a scope of
// [item], starting at [0] and ending at [0], decrement the price by [0] [dollars] for every [0]
// units of [quantity]. Reordering rows changes the sentence but not the stored data, which is
// addressed by field name.
const RuleField kPriceSegments[] = {
    {kSBRuleDatabaseField_Scope, "Scope", kMenu, kScopes, "", "item", false, "With a scope of "},
    {kSBRuleDatabaseField_StartValue, "StartValue", kSmallText, nullptr, "0", "0", true, ", starting at "},
    {kSBRuleDatabaseField_EndValue, "EndValue", kSmallText, nullptr, "0", "0", true, " and ending at "},
    {kSBRuleDatabaseField_PriceBreak, "PriceBreak", kSmallText, nullptr, "0", "0", true,
     ", decrement the price by "},
    {kSBRuleDatabaseField_Scale, "Scale", kMenu, kScales, "", "dollars", false, ""},
    {kSBRuleDatabaseField_Step, "Step", kSmallText, nullptr, "0", "0", true, " for every "},
    {kSBRuleDatabaseField_Scheme, "Scheme", kMenu, kSchemes, "", "quantity", false, " units of "},
};

// These belong to the rule as a whole and are kept as short texts without delimiters. Their form
// names carry no segment number.
const RuleField kShippingWhole[] = {
    {kSBRuleDatabaseField_BaseCharge, "BaseCharge", kSmallText, nullptr, "0", "0", true,
     "\r\nBase shipping charge:  "},
    {kSBRuleDatabaseField_BaseChargeScale, "BaseChargeScale", kMenu, kScales, "", "dollars", false, ""},
};

// Has two charges with a scale each: the base cost (ItemBaseCharge) and the increment per step
// (Charge). Each scale menu directly follows its amount and has no text of its own, so the pair
// must stay together.
const RuleField kShippingSegments[] = {
    {kSBRuleDatabaseField_Scope, "Scope", kMenu, kScopes, "", "item", false, "With a scope of "},
    {kSBRuleDatabaseField_ItemBaseCharge, "ItemBaseCharge", kSmallText, nullptr, "0", "0", true,
     " and a base shipping cost of "},
    {kSBRuleDatabaseField_ItemBaseChargeScale, "ItemBaseChargeScale", kMenu, kScales, "", "dollars", false, ""},
    {kSBRuleDatabaseField_StartValue, "StartValue", kSmallText, nullptr, "0", "0", true, ", starting at "},
    {kSBRuleDatabaseField_EndValue, "EndValue", kSmallText, nullptr, "0", "0", true, " and ending at "},
    {kSBRuleDatabaseField_Charge, "Charge", kSmallText, nullptr, "0", "0", true,
     ", increment the shipping charge by "},
    {kSBRuleDatabaseField_Scale, "Scale", kMenu, kScales, "", "dollars", false, ""},
    {kSBRuleDatabaseField_Step, "Step", kSmallText, nullptr, "0", "0", true, " for every "},
    {kSBRuleDatabaseField_Scheme, "Scheme", kMenu, kSchemes, "", "quantity", false, " units of "},
};

// No field here has zeros written by Add: a fresh tax rule has a segment count of 1 and unset
// fields, and the editor fills in the "0" and "any location" it shows for empty ones. The blank
// next rule ends the chain.
const RuleField kTaxSegments[] = {
    {kSBRuleDatabaseField_Scope, "Scope", kMenu, kScopes, "", "item", false, "With a scope of "},
    {kSBRuleDatabaseField_Percent, "Percent", kSmallText, nullptr, "0", "0", false, "\r\n, apply a tax of "},
    {kSBRuleDatabaseField_Location, "Location", kLargeText, nullptr, "any location", "*", false,
     "\r\n% for customers residing in "},
    {kSBRuleDatabaseField_NextRule, "NextRule", kNextRule, nullptr, "", "", false, "\r\n and continue to rule "},
};

const RuleKind kPriceKind = {kSBAdminPriceRules, "price", "oxaSBPriceRule_", "Price Rule ", "\" price rule?",
                             {}, kPriceSegments, &OXASBRuleCache::DeletePriceRule};
const RuleKind kShippingKind = {kSBAdminShippingRules, "shipping", "oxaSBShippingRule_", "Shipping Rule ",
                                "\" Shipping rule?", kShippingWhole, kShippingSegments,
                                &OXASBRuleCache::DeleteShippingRule};
const RuleKind kTaxKind = {kSBAdminTaxRules, "tax", "oxaSBTaxRule_", "Tax Rule ", "\" tax rule?",
                           {}, kTaxSegments, &OXASBRuleCache::DeleteTaxRule};

// Compares addresses and not contents, so callers must pass the shared kind objects themselves. A
// copy of the shipping or tax kind would be handled as a price rule, which is the fallback.
const RuleKind& KindOf(const SBAdminRuleKind& admin_i)
{
    if (&admin_i == &kSBAdminShippingRules)
        return kShippingKind;
    if (&admin_i == &kSBAdminTaxRules)
        return kTaxKind;
    return kPriceKind;
}

OXAString Decimal(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

OXAString Button(OXAUInt32 code_i, const char* label_i)
{
    return OXAModuleSubmitButton(kSBAdminPostArgumentPrefix_Action, code_i, label_i);
}

bool Is(const OXAString& value_i, const char* word_i)
{
    return value_i.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual;
}

// The fallback is for an argument that the post lacks, as when the form was built with fewer
// segments than the record now has.
OXAString Posted(OXAModuleInfo* info_i, const OXAString& name_i, const char* missing_i)
{
    OXAString value;
    OXAGlueGetPostArgument(info_i, name_i, 0, value, OXAString(missing_i));
    return value;
}

// Segment numbers in the form start at 1, and 0 stands for a whole-rule field without a number:
// "oxaSBPriceRule_Scope2" for the second segment, "oxaSBShippingRule_BaseCharge" for the rule. The
// editor and Save both build names here, so they cannot drift apart.
OXAString FormName(const RuleKind& kind_i, const RuleField& field_i, OXAUInt32 segment_i)
{
    OXAString name(kind_i.prefix);
    name << field_i.formName;
    if (segment_i)
        name << Decimal(segment_i);
    return name;
}

// Whole-rule fields are short texts, segment fields long ones.
OXAString Read(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const RuleField& field_i, bool whole_i)
{
    return whole_i ? OXAGlueDBGetTextFieldValue(info_i, tableID_i, field_i.field)
                   : OXAGlueDBGetLongTextFieldValue(info_i, tableID_i, field_i.field);
}

// Sets the value in the current record. The callers go on to OXAGlueDBAddRecord or
// OXAGlueDBUpdateRecord once every field is set, and skip that call when one of the writes fails.
OXAAPI_Status Write(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const RuleField& field_i, bool whole_i,
                    const OXAString& value_i)
{
    return whole_i ? OXAGlueDBSetTextFieldValue(info_i, tableID_i, field_i.field, value_i)
                   : OXAGlueDBSetLongTextFieldValue(info_i, tableID_i, field_i.field, value_i);
}

// The rule the post names, current in the table when found.
struct FoundRule
{
    OXAAPI_Status status = kOXAStatusSuccess;
    bool found = false;
    // Kept signed so that a negative stored count is recognised. Cast to unsigned before the
    // check, -1 would become 4294967295 and the segment loops would run that often.
    OXASInt32 segmentCount = 0;
    // The count lies within what the editor can show and change.
    bool Bounded() const { return segmentCount >= 0 && segmentCount <= kSBMaximumSegmentCount; }
};

FoundRule FindRule(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const OXAString& name_i)
{
    FoundRule rule;
    // An empty name counts as not found without a search, so every action posted without a rule
    // name ends quietly.
    if (name_i.IsEmpty())
        return rule;
    rule.status =
        OXAModuleFindExactly(info_i, tableID_i, kSBRuleDatabaseField_Name, name_i, kOXAModuleMatchIgnoringCase,
                             rule.found);
    if (rule.status == kOXAStatusSuccess && rule.found)
        rule.segmentCount = OXAGlueDBGetIntegerFieldValue(info_i, tableID_i, kSBRuleDatabaseField_SegmentCount);
    return rule;
}

// After a change (whatever it came to): this child forgets the rule, and
// every other one forgets the region's rules on its next request.
void Forget(OXAModuleInfo* info_i, const RuleKind& kind_i, const OXAString& name_i)
{
    const OXAStringID region = SB_PrepareRuleRegion(info_i);
    (ourRuleCache.*kind_i.drop)(region, OXAStringID(name_i, kOXAIgnoreCase));
    SB_BumpRuleStamp(info_i);
}

// What a change tells the page.
struct Outcome
{
    OXAAPI_Status status = kOXAStatusSuccess;
    OXAString message;
};

// Guarantees a failure status even when the caller's status was a success, as when a rule has
// vanished between two searches. Otherwise ManageRules would take the outcome for a completed save
// and leave the editor.
Outcome Failed(OXAAPI_Status status_i, const OXAString& message_i)
{
    return {status_i ? status_i : kOXAStatusGeneralError, message_i};
}

OXAString Refused(const RuleKind& kind_i, const char* what_i)
{
    OXAString message("The ");
    message << kind_i.kind << " rule could not be " << what_i
            << ": the database refused the change. The page shows what is stored.";
    return message;
}

// The text consists of fixed words and numbers, so it can go into the page without being made
// safe. EditRule shows it in the table, and the actions return it as their message.
OXAString OutOfBounds(const RuleKind& kind_i, const FoundRule& rule_i)
{
    OXAString message("This ");
    message << kind_i.kind << " rule has "
            << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(rule_i.segmentCount))
            << " segments; a rule has 0 to "
            << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(kSBMaximumSegmentCount))
            << ", so it cannot be edited here. Correct its segment count in the database.";
    return message;
}

Outcome AddRule(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const RuleKind& kind_i, const OXAString& name_i)
{
    const FoundRule rule = FindRule(info_i, tableID_i, name_i);
    if (rule.status)
        return Failed(rule.status, Refused(kind_i, "added"));
    // An empty or already used name adds nothing and reports nothing; the list that follows shows
    // the existing rule. Since names match with case ignored, "Summer" cannot be added beside
    // "summer".
    if (name_i.IsEmpty() || rule.found)
        return {};
    // The fields are set on the new record first and OXAGlueDBAddRecord stores it last, so a
    // failure in between skips the storing. Each step is guarded by the status of those before it.
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, tableID_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, tableID_i, kSBRuleDatabaseField_Name, name_i);
    // A rule starts with one segment, so one "0" without a delimiter is the complete joined text
    // of a numeric field.
    if (!status)
        status = OXAGlueDBSetIntegerFieldValue(info_i, tableID_i, kSBRuleDatabaseField_SegmentCount, 1);
    for (const RuleField& field : kind_i.wholeFields)
        if (!status && field.addWritesZero)
            status = Write(info_i, tableID_i, field, true, "0");
    // Menu fields are left unset; the editor then shows their first word, and the first save
    // stores it.
    for (const RuleField& field : kind_i.segmentFields)
        if (!status && field.addWritesZero)
            status = Write(info_i, tableID_i, field, false, "0");
    if (!status)
        status = OXAGlueDBAddRecord(info_i, tableID_i);
    if (status)
        return Failed(status, Refused(kind_i, "added"));
    return {};
}

// Whether the next rules of a tax rule lead back to it: a walk over the
// stored rules' next rules, each rule visited once.
OXAAPI_Status LeadsBack(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const OXAString& name_i,
                        const std::vector<OXAString>& next_i, bool& cycle_o)
{
    // Lowercases its own copy, so that the set treats names as equal under the same case rule as
    // the search.
    const auto key = [](OXAString name_i) {
        name_i.ConvertToLowercase();
        return std::string(name_i.GetCStringAccess(), name_i.GetLength());
    };
    cycle_o = false;
    std::set<std::string> seen;
    std::vector<OXAString> pending = next_i;
    while (!pending.empty()) {
        const OXAString name = pending.back();
        pending.pop_back();
        // Segments without a next rule give empty names; they end their branch of the chain.
        if (name.IsEmpty())
            continue;
        // Tested before the lookup, so a rule naming itself is caught on the first step and its
        // stored, outdated next rules are never followed.
        if (name.CompareTo(name_i, kOXAIgnoreCase) == kOXAEqual) {
            cycle_o = true;
            return kOXAStatusSuccess;
        }
        // Ends the walk when other rules form a loop that does not include this one: B to C and
        // back to B stops at the second B, and the result is no cycle through name_i.
        if (!seen.insert(key(name)).second)
            continue;
        bool found = false;
        if (const OXAAPI_Status status = OXAModuleFindExactly(info_i, tableID_i, kSBRuleDatabaseField_Name, name,
                                                              kOXAModuleMatchIgnoringCase, found))
            return status;
        // A next rule that is no longer in the table leads nowhere, so the chain ends there and
        // the save is not refused for it.
        if (!found)
            continue;
        const OXATokenizedString next(
            OXAGlueDBGetLongTextFieldValue(info_i, tableID_i, kSBRuleDatabaseField_NextRule), kDelimiter);
        // Every segment can name its own next rule, so all tokens are followed and not just the
        // first.
        for (OXAUInt32 i = 0; i < next.GetTokenCount(); ++i)
            pending.push_back(next[i]);
    }
    return kOXAStatusSuccess;
}

Outcome SaveRule(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const RuleKind& kind_i, const OXAString& name_i)
{
    FoundRule rule = FindRule(info_i, tableID_i, name_i);
    if (rule.status)
        return Failed(rule.status, Refused(kind_i, "saved"));
    if (!rule.found)
        return {};
    if (!rule.Bounded())
        return Failed(kOXAStatusInvalidValue, OutOfBounds(kind_i, rule));
    // The record's own count decides how many segments are read; the count posted by the form is
    // not consulted. The cast is sound because Bounded has excluded negative values.
    const OXAUInt32 count = static_cast<OXAUInt32>(rule.segmentCount);
    // One joined text for each segment field, in table order. With a count of 0 the loop below
    // does not run, and each field is stored as an empty text.
    std::vector<OXAString> values(kind_i.segmentFields.count);
    std::vector<OXAString> nextRules;
    for (OXAUInt32 segment = 1; segment <= count; ++segment) {
        std::size_t index = 0;
        for (const RuleField& field : kind_i.segmentFields) {
            const OXAString value = Posted(info_i, FormName(kind_i, field, segment), field.missing);
            // The delimiter goes in front of every value but the first, even when a value is
            // empty. Two segments without a next rule give "|", which keeps later values in their
            // position.
            if (segment > 1)
                values[index] << kDelimiter;
            values[index] << value;
            if (field.input == kNextRule)
                nextRules.push_back(value);
            ++index;
        }
    }
    // Only the tax kind has a next-rule field, so price and shipping rules skip the walk and keep
    // the record found above. The check comes before any write, so a refused chain leaves the
    // stored rule as it was.
    if (!nextRules.empty()) {
        bool cycle = false;
        if (const OXAAPI_Status status = LeadsBack(info_i, tableID_i, name_i, nextRules, cycle))
            return Failed(status, Refused(kind_i, "saved"));
        if (cycle)
            return Failed(kOXAStatusInvalidValue,
                          "The tax rule was not saved: its next rules lead back to it, and a tax chain applies each "
                          "rule once. Choose next rules that end the chain.");
        // The walk moved the table's cursor: find the rule again.
        rule = FindRule(info_i, tableID_i, name_i);
        if (rule.status || !rule.found)
            return Failed(rule.status, Refused(kind_i, "saved"));
    }
    OXAAPI_Status status = kOXAStatusSuccess;
    // The posted whole-rule values are read as they are written; having one value each, they need
    // no joining.
    for (const RuleField& field : kind_i.wholeFields)
        if (!status)
            status = Write(info_i, tableID_i, field, true, Posted(info_i, FormName(kind_i, field, 0), field.missing));
    std::size_t index = 0;
    // values was filled in the same table order, which is what makes the running index fit. It
    // stops advancing after a failure, but then nothing more is written either.
    for (const RuleField& field : kind_i.segmentFields)
        if (!status)
            status = Write(info_i, tableID_i, field, false, values[index++]);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, tableID_i);
    // Comes after the update: a child that reloaded the rule before the record was written would
    // keep the old one under the new stamp.
    Forget(info_i, kind_i, name_i);
    if (status)
        return Failed(status, Refused(kind_i, "saved"));
    return {};
}

Outcome AddSegment(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const RuleKind& kind_i, const OXAString& name_i)
{
    const FoundRule rule = FindRule(info_i, tableID_i, name_i);
    if (rule.status)
        return Failed(rule.status, Refused(kind_i, "changed"));
    if (!rule.found)
        return {};
    if (!rule.Bounded())
        return Failed(kOXAStatusInvalidValue, OutOfBounds(kind_i, rule));
    // Tested before the increase, so the count can reach kSBMaximumSegmentCount but not pass it,
    // and the editor can still show the result.
    if (rule.segmentCount >= kSBMaximumSegmentCount) {
        OXAString message("A rule has at most ");
        message << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(kSBMaximumSegmentCount))
                << " segments.";
        return Failed(kOXAStatusInvalidValue, message);
    }
    // Raises the count alone. The joined texts stay one value short until the next save writes
    // them anew, and RemoveSegment allows for that state. Field values posted along with the
    // button are not stored.
    OXAAPI_Status status =
        OXAGlueDBSetIntegerFieldValue(info_i, tableID_i, kSBRuleDatabaseField_SegmentCount, rule.segmentCount + 1);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, tableID_i);
    Forget(info_i, kind_i, name_i);
    if (status)
        return Failed(status, Refused(kind_i, "changed"));
    return {};
}

// The number of "|" in a text.
OXAUInt32 Delimiters(const OXAString& text_i)
{
    OXAUInt32 count = 0;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i)
        if (text_i[i] == kDelimiter[0])
            ++count;
    return count;
}

// Removes the last segment by cutting one value off the end of each joined text and lowering the
// count by one. All of it is one record update, so texts and count change together.
Outcome RemoveSegment(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const RuleKind& kind_i, const OXAString& name_i)
{
    const FoundRule rule = FindRule(info_i, tableID_i, name_i);
    if (rule.status)
        return Failed(rule.status, Refused(kind_i, "changed"));
    if (!rule.found)
        return {};
    if (!rule.Bounded())
        return Failed(kOXAStatusInvalidValue, OutOfBounds(kind_i, rule));
    // A rule keeps its last segment; the editor offers the button just for counts above 1, and a
    // post that comes anyway changes nothing.
    if (rule.segmentCount <= 1)
        return {};
    const OXAUInt32 count = static_cast<OXAUInt32>(rule.segmentCount);
    OXAAPI_Status status = kOXAStatusSuccess;
    for (const RuleField& field : kind_i.segmentFields) {
        OXAString value = Read(info_i, tableID_i, field, false);
        // A field short of the count (a segment added and not yet saved)
        // has no value of the last segment: an earlier one's stays.
        if (status || Delimiters(value) + 1 < count)
            continue;
        // Looks for the last delimiter from the end. For "5|10|20" with a count of 3 the scan
        // stops at last = 5, right after the second "|", and the first 4 characters, "5|10",
        // remain. With "5|10" and the same count the check above skips the field: 1 + 1 is less
        // than 3.
        OXAUInt32 last = value.GetLength();
        while (last > 0 && value[last - 1] != kDelimiter[0])
            --last;
        // Without a delimiter there is no earlier value to keep, so the text is left alone.
        if (last == 0)
            continue;
        value = value.GetSubstring(0, last - 1);
        status = Write(info_i, tableID_i, field, false, value);
    }
    if (!status)
        status = OXAGlueDBSetIntegerFieldValue(info_i, tableID_i, kSBRuleDatabaseField_SegmentCount,
                                               rule.segmentCount - 1);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, tableID_i);
    Forget(info_i, kind_i, name_i);
    if (status)
        return Failed(status, Refused(kind_i, "changed"));
    return {};
}

// Does not check the segment count, so a rule that cannot be edited because of its count can still
// be deleted. The record's ID is read from the record that FindRule made current.
Outcome DeleteRule(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const RuleKind& kind_i, const OXAString& name_i)
{
    const FoundRule rule = FindRule(info_i, tableID_i, name_i);
    if (rule.status)
        return Failed(rule.status, Refused(kind_i, "deleted"));
    if (!rule.found)
        return {};
    const OXAAPI_Status status = OXAGlueDBDeleteRecord(
        info_i, tableID_i, OXAGlueDBGetUIntegerFieldValue(info_i, tableID_i, kSBDatabaseField_OXAID));
    Forget(info_i, kind_i, name_i);
    if (status)
        return Failed(status, Refused(kind_i, "deleted"));
    return {};
}

// The first word is preselected and replaced by a match, so exactly one option is marked even for
// an empty or unknown stored value. The list must hold at least one word. Words and names come
// from the tables above and need no escaping.
OXAString Menu(const OXAString& name_i, const char* const* words_i, const OXAString& stored_i)
{
    const char* const* selected = words_i;
    for (const char* const* word = words_i; *word; ++word)
        if (Is(stored_i, *word))
            selected = word;
    OXAString menu("\r\n<select name=\"");
    menu << name_i << "\">";
    for (const char* const* word = words_i; *word; ++word)
        menu << "\r\n<option value=\"" << *word << (word == selected ? "\" selected>" : "\">") << *word;
    menu << "\r\n</select>";
    return menu;
}

// Knows two sizes: 30 for the large field, and 5 for any other size passed. An empty stored value
// is replaced by the text the table gives for it, so a numeric field never appears blank.
OXAString TextField(const OXAString& name_i, const OXAString& stored_i, const char* shownEmpty_i, int size_i)
{
    OXAString field(size_i == 30 ? "\r\n<input type=\"text\" size=\"30\" name=\"" : "<input type=\"text\" size=\"5\" name=\"");
    field << name_i << "\" value=\"" << OXAModuleSafeText(stored_i.IsEmpty() ? OXAString(shownEmpty_i) : stored_i)
          << "\">";
    return field;
}

// The choices of a next-rule menu: every other rule of the table.
std::vector<OXAString> OtherRules(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const OXAString& name_i)
{
    std::vector<OXAString> names;
    OXAGlueDBClearSearchResults(info_i, tableID_i);
    if (OXAGlueDBExecuteSearch(info_i, tableID_i, OXAString()) != kOXAStatusSuccess)
        return names;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, tableID_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, tableID_i)) {
        const OXAString name = OXAGlueDBGetTextFieldValue(info_i, tableID_i, kSBRuleDatabaseField_Name);
        if (name.CompareTo(name_i, kOXAIgnoreCase) != kOXAEqual)
            names.push_back(name);
    }
    return names;
}

// The blank option stands first and is what the browser shows when no rule matches the stored
// name, be it empty or the name of a rule no longer there. Rule names are free text and are made
// safe both as value and as label.
OXAString NextRuleMenu(const OXAString& formName_i, const std::vector<OXAString>& rules_i, const OXAString& stored_i)
{
    OXAString menu("\r\n<select name=\"");
    menu << formName_i << "\">\r\n<option value=\"\">";
    bool marked = false;
    for (const OXAString& rule : rules_i) {
        // Marks the first match only: names are compared with case ignored, so two records that
        // differ in case alone would otherwise both be selected.
        const bool selected = !marked && rule.CompareTo(stored_i, kOXAIgnoreCase) == kOXAEqual;
        marked = marked || selected;
        menu << "\r\n<option value=\"" << OXAModuleSafeText(rule) << "\"" << (selected ? " selected" : "") << ">"
             << OXAModuleSafeText(rule);
    }
    menu << "\r\n</select>";
    return menu;
}

// Picks the control for a field; the other rules matter to the next-rule menu alone and may be
// empty for the rest. The line breaks in front of some small fields are white space in the markup
// and have no part in the posted values.
OXAString Input(const RuleKind& kind_i, const RuleField& field_i, OXAUInt32 segment_i, const OXAString& stored_i,
                const std::vector<OXAString>& otherRules_i)
{
    const OXAString name = FormName(kind_i, field_i, segment_i);
    switch (field_i.input) {
    case kMenu:
        return Menu(name, field_i.words, stored_i);
    case kSmallText:
        return (segment_i == 0 || &kind_i == &kTaxKind ? OXAString("\r\n") : OXAString()) +
               TextField(name, stored_i, field_i.shownEmpty, 5);
    case kLargeText:
        return TextField(name, stored_i, field_i.shownEmpty, 30);
    case kNextRule:
        return NextRuleMenu(name, otherRules_i, stored_i);
    }
    return OXAString();
}

const char kSpacerRow[] = "\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>";
const char kRuleRow[] = "\r\n<tr><td colspan=\"2\"><hr></td></tr>";

// Shows the stored state, never the posted one, so after a refused save the fields hold what the
// database has. A rule that is missing or out of bounds still gets its heading and buttons,
// without fields.
OXAString EditRule(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const RuleKind& kind_i, const OXAString& name_i,
                   const OXASBConfiguration& configuration_i)
{
    OXAString page("<center><form method=\"post\">");
    page << "\r\n<table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" width=\"528\">"
         << "\r\n<tr><th bgcolor=\"#999999\" colspan=\"2\">" << kind_i.heading << "\"" << OXAModuleSafeText(name_i)
         << "\"</th></tr>";
    // A failed search shows the rule as absent.
    const FoundRule rule = FindRule(info_i, tableID_i, name_i);
    // Stays 1 unless a valid rule is found. That also keeps the Remove Segment button away from
    // pages that show no segments.
    OXAUInt32 count = 1;
    if (rule.status == kOXAStatusSuccess && rule.found && !rule.Bounded()) {
        page << "\r\n<tr><td colspan=\"2\" align=\"center\"><b>" << OutOfBounds(kind_i, rule) << "</b></td></tr>";
    } else if (rule.status == kOXAStatusSuccess && rule.found) {
        count = static_cast<OXAUInt32>(rule.segmentCount);
        std::vector<OXAString> whole;
        // All fields, whole and segment, are copied out before OtherRules runs, because its search
        // moves the cursor away from this record.
        for (const RuleField& field : kind_i.wholeFields)
            whole.push_back(Read(info_i, tableID_i, field, true));
        std::vector<OXATokenizedString> segments;
        bool nextRules = false;
        for (const RuleField& field : kind_i.segmentFields) {
            segments.emplace_back(Read(info_i, tableID_i, field, false), kDelimiter);
            nextRules = nextRules || field.input == kNextRule;
        }
        // The extra search is made only for a kind that has a next-rule field, which is the tax
        // kind.
        const std::vector<OXAString> others = nextRules ? OtherRules(info_i, tableID_i, name_i)
                                                        : std::vector<OXAString>();
        page << kSpacerRow;
        if (kind_i.wholeFields.count) {
            page << "\r\n<tr><td align=\"center\" colspan=\"2\">";
            std::size_t index = 0;
            for (const RuleField& field : kind_i.wholeFields)
                page << field.before << Input(kind_i, field, 0, whole[index++], others);
            page << "\r\n</td></tr>" << kRuleRow;
        }
        // Segments count from 1 in form names and from 0 in the split texts, hence segment - 1
        // below. With the start values "0|10", segment 2 shows token 1, the "10". A count of 0
        // writes no segment at all.
        for (OXAUInt32 segment = 1; segment <= count; ++segment) {
            if (segment > 1)
                page << kRuleRow;
            page << "\r\n<tr><td colspan=\"2\" valign=\"center\">";
            std::size_t index = 0;
            for (const RuleField& field : kind_i.segmentFields)
                page << field.before << Input(kind_i, field, segment, segments[index++][segment - 1], others);
            page << ".\r\n</td></tr>";
        }
        page << kSpacerRow;
    }
    const SBAdminRuleKind& admin = kind_i.admin;
    page << "\r\n<tr><td align=\"center\" colspan=\"2\" bgcolor=\"#cccccc\"><table><tr>"
         << "\r\n<td bgcolor=\"#cccccc\">" << Button(admin.addSegmentCode, "Add Segment") << "</td>";
    // With a single segment there is nothing that RemoveSegment would take away, so the button is
    // left out.
    if (count > 1 && rule.found && rule.Bounded())
        page << "\r\n<td bgcolor=\"#cccccc\">" << Button(admin.removeSegmentCode, "Remove Segment") << "</td>";
    page << "\r\n<td bgcolor=\"#cccccc\">" << Button(admin.saveCode, "Save") << "</td>"
         << "\r\n<td bgcolor=\"#cccccc\">" << Button(admin.listCode, "Cancel") << "</td>"
         << "\r\n</tr></table></td></tr>\r\n</table>\r\n</center>"
         << OXAModuleHiddenField(kSBAdminPostArgument_Handle, configuration_i.Get(kSBConfig_Handle))
         << OXAModuleHiddenField(kSBAdminPostArgument_RuleName, name_i)
         << OXAModuleHiddenField(OXAString(kind_i.prefix) + "SegmentCount", Decimal(count))
         << OXAModuleHiddenField(kSBAdminPostArgument_Options, admin.groupWord) << "</form>";
    return page;
}

// Needs no table, since it repeats the posted name without looking it up. A rule that has gone by
// the time Yes is pressed is simply not found by DeleteRule.
OXAString ConfirmDeletion(const RuleKind& kind_i, const OXAString& handle_i, const OXAString& name_i)
{
    OXAString page("<center>");
    page << "\r\n<table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" width=\"528\">"
         << "\r\n<tr>\r\n<td colspan=\"2\" align=\"center\">Are you sure you want to delete the \""
         << OXAModuleSafeText(name_i) << kind_i.question << "</td>\r\n</tr>\r\n<form method=\"post\">\r\n<tr>"
         << "\r\n<td width=\"50%\" align=\"center\">" << Button(kind_i.admin.deleteCode, "Yes") << "</td>"
         << "\r\n<td width=\"50%\" align=\"center\">" << Button(kind_i.admin.listCode, "No")
         << OXAModuleHiddenField(kSBAdminPostArgument_Handle, handle_i)
         << OXAModuleHiddenField(kSBAdminPostArgument_RuleName, name_i) << "</td>\r\n</tr>"
         << "\r\n</form></table></center>";
    return page;
}

} // namespace

// Runs one action and then shows either the editor or the rule list. A refused change is not an
// error of the request: its message is put above the page and the result is still success. Just a
// table that cannot be opened returns its status, with nothing added to the output.
OXAAPI_Status SB_RunAdmin_ManageRules(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                      const SBAdminRuleKind& admin_i, OXAUInt32 action_i,
                                      const OXASBConfiguration& configuration_i, const OXAString& handle_i,
                                      OXAString& output_io)
{
    const RuleKind& kind = KindOf(admin_i);
    OXAString name;
    OXAGlueGetPostArgument(info_i, kSBAdminPostArgument_RuleName, 0, name, OXAString());
    // Answered before the table is opened, as the question reads nothing from it. Without a rule
    // name the action falls through and ends at the list.
    if (action_i == admin_i.confirmDeletionCode && name.IsNotEmpty()) {
        output_io << ConfirmDeletion(kind, handle_i, name);
        return kOXAStatusSuccess;
    }

    OpenedDatabase rules(info_i);
    if (const OXAAPI_Status status = OXAModuleOpenTable(info_i, services_i, rules, admin_i.tableName, *admin_i.layout))
        return status;
    const OXAUInt32 id = rules.ID();
    Outcome outcome;
    // Edit goes straight to the editor and changes nothing. The two segment actions always return
    // to it, so that the new number of segments can be seen and filled in.
    bool editor = action_i == admin_i.editCode;
    if (action_i == admin_i.addCode) {
        outcome = AddRule(info_i, id, kind, name);
    } else if (action_i == admin_i.saveCode) {
        outcome = SaveRule(info_i, id, kind, name);
        // A save that did not happen shows the editor again.
        editor = outcome.status != kOXAStatusSuccess;
    } else if (action_i == admin_i.addSegmentCode) {
        outcome = AddSegment(info_i, id, kind, name);
        editor = true;
    } else if (action_i == admin_i.removeSegmentCode) {
        outcome = RemoveSegment(info_i, id, kind, name);
        editor = true;
    } else if (action_i == admin_i.deleteCode) {
        outcome = DeleteRule(info_i, id, kind, name);
    }
    // Servers sharing the rules' database follow its stamp record.
    if (action_i == admin_i.saveCode || action_i == admin_i.addSegmentCode || action_i == admin_i.removeSegmentCode
        || action_i == admin_i.deleteCode)
        SB_BumpSharedRuleStamp(info_i, services_i);
    if (outcome.message.IsNotEmpty())
        output_io << SB_RunAdmin_FailureNote(outcome.message.GetCStringAccess());
    if (editor)
        output_io << EditRule(info_i, id, kind, name, configuration_i);
    else
        output_io << SB_RunAdmin_ManageOptions_EditRuleList(info_i, admin_i, true, id, configuration_i);
    return kOXAStatusSuccess;
}
