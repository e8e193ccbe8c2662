/*
 * Defines the names of the basket's seven tables and their fields, and the layouts those tables
 * are built from. The name constants feed the field arrays, where each name is paired with a
 * packed word giving its flags, kind and length. Each array then goes into one of the layouts at
 * the end, which other code reaches through the header. The price-rule layout also carries a
 * function that writes the default rules, one record at a time, through a shared helper. Tables
 * that already exist keep the names they were built with, so a changed string here no longer
 * matches their fields.
 */
#include "ShoppingBasketDatabases.h"

#include "OXAModuleAPIGlue.h"
#include "OXANumber.h"

// The header must be included above these definitions. A const object at namespace scope is
// private to its source file in C++ unless an extern declaration came first, and without it other
// files would fail to link.
const char kSBDatabase_Name[] = "__OXADB__SB_Data__";
const char kSBConfigDatabase_Name[] = "__OXADB__SB_Configs__";
const char kSBPriceRuleDatabase_Name[] = "__OXADB__SB_Price_Rules__";
const char kSBShippingRuleDatabase_Name[] = "__OXADB__SB_Ship_Rules__";
const char kSBTaxRuleDatabase_Name[] = "__OXADB__SB_Tax_Rules__";
const char kSBClaimDatabase_Name[] = "__OXADB__SB_Claims__";
const char kSBOrderDatabase_Name[] = "__OXADB__SB_Orders__";

const char kSBDatabaseField_OXAID[] = "OXAIDFIELD";

// The stored name contains a space, so SQL text that spells it out has to delimit it.
const char kSBConfigDatabaseField_Handle[] = "SB Handle";
const char kSBConfigDatabaseField_Name[] = "Name";
const char kSBConfigDatabaseField_Value[] = "Value";

const char kSBDatabaseField_Token[] = "Token";
const char kSBDatabaseField_UniqueID[] = "UniqueID";
const char kSBDatabaseField_Quantity[] = "Quantity";
const char kSBDatabaseField_QuantityMultiplier[] = "QuantityMultiplier";
const char kSBDatabaseField_ProductID[] = "ProductID";
const char kSBDatabaseField_Name[] = "Name";
const char kSBDatabaseField_Description[] = "Description";
const char kSBDatabaseField_Price[] = "Price";
const char kSBDatabaseField_Shipping[] = "Shipping";
// kDataFields repeats these five names as literals, so a change has to be made in both places.
const char* const kSBDatabaseField_Qualifier[5] = {"Qualifier1", "Qualifier2", "Qualifier3", "Qualifier4",
                                                   "Qualifier5"};
const char kSBDatabaseField_TaxRule[] = "TaxRule";
const char kSBDatabaseField_ProductDB[] = "ProductDB";
const char kSBDatabaseField_InventoryFieldName[] = "InventoryFieldName";
const char kSBDatabaseField_ProductIDFieldName[] = "ProductIDFieldName";
const char kSBDatabaseField_Weight[] = "Weight";
const char kSBDatabaseField_PriceRule[] = "PriceRule";
const char kSBDatabaseField_ShippingRule[] = "ShippingRule";

const char kSBClaimDatabaseField_Token[] = "Token";
const char kSBClaimDatabaseField_Made[] = "Made";
const char kSBClaimDatabaseField_Holder[] = "Holder";
const char kSBClaimDatabaseField_Journal[] = "Journal";

const char kSBOrderDatabaseField_Order[] = "OrderID";
const char kSBOrderDatabaseField_State[] = "State";
const char kSBOrderDatabaseField_Made[] = "Made";

// One set of names serves the three rule tables, and each layout takes the part it needs. Name,
// SegmentCount and Scope are in all three, StartValue is in the price and shipping rules only, and
// Percent only in the tax rules.
const char kSBRuleDatabaseField_Name[] = "Name";
const char kSBRuleDatabaseField_SegmentCount[] = "SegmentCount";
const char kSBRuleDatabaseField_Scope[] = "Scope";
const char kSBRuleDatabaseField_StartValue[] = "StartValue";
const char kSBRuleDatabaseField_EndValue[] = "EndValue";
const char kSBRuleDatabaseField_PriceBreak[] = "PriceBreak";
const char kSBRuleDatabaseField_Scale[] = "Scale";
const char kSBRuleDatabaseField_Step[] = "Step";
const char kSBRuleDatabaseField_Scheme[] = "Scheme";
const char kSBRuleDatabaseField_BaseCharge[] = "BaseCharge";
const char kSBRuleDatabaseField_BaseChargeScale[] = "BaseChargeScale";
const char kSBRuleDatabaseField_ItemBaseCharge[] = "ItemBaseCharge";
const char kSBRuleDatabaseField_ItemBaseChargeScale[] = "ItemBaseChargeScale";
const char kSBRuleDatabaseField_Charge[] = "Charge";
const char kSBRuleDatabaseField_Percent[] = "Percent";
const char kSBRuleDatabaseField_Location[] = "Location";
const char kSBRuleDatabaseField_NextRule[] = "NextRule";
// Since it separates the values of a list field, a single value must not contain it. A rule with
// two segments would hold a Scope such as "item|item".
const char kSBRuleDatabase_Delimiter[] = "|";

namespace {

// Descriptor words: flags in bits 24-31 (2 indexed, 4 unique), kind in bits
// 16-23, length in bits 0-15.
constexpr OXAUInt32 Descriptor(OXAUInt32 flags_i, OXAUInt32 kind_i, OXAUInt32 length_i)
{
    // For example, flags 6, kind 6 and length 50 give 0x06060032. Nothing is masked, so a length
    // above 65535 would spill into the kind bits.
    return (flags_i << 24) | (kind_i << 16) | length_i;
}
constexpr OXAUInt32 kIndexed = 2;
// Both flags together: 2 for indexed plus 4 for unique.
constexpr OXAUInt32 kIndexedUnique = 6;
constexpr OXAUInt32 kInteger = Descriptor(0, 2, 0);
constexpr OXAUInt32 kNumber = Descriptor(0, 5, 4);
constexpr OXAUInt32 kText250 = Descriptor(0, 6, 250);
constexpr OXAUInt32 kLongText = Descriptor(0, 7, 0);
// Unique within its own table, so a price rule and a tax rule may share a name but two price rules
// may not.
constexpr OXAUInt32 kRuleName = Descriptor(kIndexedUnique, 6, 50);

// Token is indexed but not unique, because every line of a basket is a record with the same token.
// Its length of 25 equals that of the token in kClaimFields, and the two should change together so
// that a token fits both tables.
const OXAModuleField kDataFields[] = {
    {kSBDatabaseField_Token, Descriptor(kIndexed, 6, 25)},
    {kSBDatabaseField_UniqueID, Descriptor(kIndexed, 6, 25)},
    {kSBDatabaseField_Quantity, kNumber},
    {kSBDatabaseField_QuantityMultiplier, kNumber},
    {kSBDatabaseField_ProductID, Descriptor(kIndexed, 6, 25)},
    {kSBDatabaseField_Name, kText250},
    {kSBDatabaseField_Description, kText250},
    {kSBDatabaseField_Price, kNumber},
    {kSBDatabaseField_Shipping, kNumber},
    {"Qualifier1", kText250},
    {"Qualifier2", kText250},
    {"Qualifier3", kText250},
    {"Qualifier4", kText250},
    {"Qualifier5", kText250},
    {kSBDatabaseField_TaxRule, kText250},
    {kSBDatabaseField_ProductDB, kText250},
    {kSBDatabaseField_InventoryFieldName, kText250},
    {kSBDatabaseField_ProductIDFieldName, kText250},
    {kSBDatabaseField_Weight, kNumber},
    {kSBDatabaseField_PriceRule, kText250},
    {kSBDatabaseField_ShippingRule, kText250},
};

// One record per basket being checked out: its token (unique, so that one
// checkout of two makes it), when it was made, in seconds, the process that
// holds it and the journal of what it changed.
const OXAModuleField kClaimFields[] = {
    {kSBClaimDatabaseField_Token, Descriptor(kIndexedUnique, 6, 25)},
    {kSBClaimDatabaseField_Made, Descriptor(0, 3, 0)},
    {kSBClaimDatabaseField_Holder, Descriptor(0, 6, 250)},
    {kSBClaimDatabaseField_Journal, kLongText},
};

// One record per order a checkout site placed or gave up: its identifier
// (unique), its state and when it was made.
const OXAModuleField kOrderFields[] = {
    {kSBOrderDatabaseField_Order, Descriptor(kIndexedUnique, 6, 40)},
    {kSBOrderDatabaseField_State, Descriptor(0, 6, 20)},
    {kSBOrderDatabaseField_Made, Descriptor(kIndexed, 3, 0)},
};

// One record holds one option of one basket. Handle and Name are each indexed without the unique
// flag, as a handle recurs for each of its options and an option for each handle. Name is of the
// integer kind here, unlike the text Name of the other tables.
const OXAModuleField kConfigFields[] = {
    {kSBConfigDatabaseField_Handle, Descriptor(kIndexed, 6, 50)},
    {kSBConfigDatabaseField_Name, Descriptor(kIndexed, 2, 0)},
    {kSBConfigDatabaseField_Value, kText250},
};

// The per-segment fields are long text because their content grows with the number of segments,
// while SegmentCount is a plain integer.
const OXAModuleField kPriceRuleFields[] = {
    {kSBRuleDatabaseField_Name, kRuleName},
    {kSBRuleDatabaseField_SegmentCount, kInteger},
    {kSBRuleDatabaseField_Scope, kLongText},
    {kSBRuleDatabaseField_StartValue, kLongText},
    {kSBRuleDatabaseField_EndValue, kLongText},
    {kSBRuleDatabaseField_PriceBreak, kLongText},
    {kSBRuleDatabaseField_Scale, kLongText},
    {kSBRuleDatabaseField_Step, kLongText},
    {kSBRuleDatabaseField_Scheme, kLongText},
    {"SpareField1", kLongText},
    {"SpareField2", kLongText},
    {"SpareField3", kLongText},
    {"SpareField4", kLongText},
    {"SpareField5", kLongText},
};

// BaseCharge and BaseChargeScale are ordinary text and stand once per rule. ItemBaseCharge and
// ItemBaseChargeScale are their long-text counterparts, with a value for each segment.
const OXAModuleField kShippingRuleFields[] = {
    {kSBRuleDatabaseField_Name, kRuleName},
    {kSBRuleDatabaseField_BaseCharge, kText250},
    {kSBRuleDatabaseField_BaseChargeScale, kText250},
    {kSBRuleDatabaseField_SegmentCount, kInteger},
    {kSBRuleDatabaseField_Scope, kLongText},
    {kSBRuleDatabaseField_ItemBaseCharge, kLongText},
    {kSBRuleDatabaseField_ItemBaseChargeScale, kLongText},
    {kSBRuleDatabaseField_StartValue, kLongText},
    {kSBRuleDatabaseField_EndValue, kLongText},
    {kSBRuleDatabaseField_Charge, kLongText},
    {kSBRuleDatabaseField_Scale, kLongText},
    {kSBRuleDatabaseField_Step, kLongText},
    {kSBRuleDatabaseField_Scheme, kLongText},
    {"SpareField1", kLongText},
    {"SpareField2", kLongText},
    {"SpareField3", kLongText},
    {"SpareField4", kLongText},
    {"SpareField5", kLongText},
};

// Carries no start, end or step fields: a segment here is described by its scope, percent,
// location and next rule.
const OXAModuleField kTaxRuleFields[] = {
    {kSBRuleDatabaseField_Name, kRuleName},
    {kSBRuleDatabaseField_SegmentCount, kInteger},
    {kSBRuleDatabaseField_Scope, kLongText},
    {kSBRuleDatabaseField_Percent, kLongText},
    {kSBRuleDatabaseField_Location, kLongText},
    {kSBRuleDatabaseField_NextRule, kLongText},
    {"SpareField1", kLongText},
    {"SpareField2", kLongText},
    {"SpareField3", kLongText},
    {"SpareField4", kLongText},
    {"SpareField5", kLongText},
};

// One default rule: one item segment, a percent break on the quantity,
// open at the top (end 0).
OXAAPI_Status AddDefaultPriceRule(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* name_i, const char* start_i,
                                  const OXAString& priceBreak_i, const char* step_i)
{
    // Gathers the long-text fields so that one loop can set them. With a segment count of 1 each
    // holds a single value and no delimiter. Scope, end, scale and scheme are the same for every
    // default rule; only the start, the break and the step come from the caller.
    const struct
    {
        const char* field;
        OXAString value;
    } values[] = {
        {kSBRuleDatabaseField_Scope, "item"},        {kSBRuleDatabaseField_StartValue, start_i},
        {kSBRuleDatabaseField_EndValue, "0"},        {kSBRuleDatabaseField_PriceBreak, priceBreak_i},
        {kSBRuleDatabaseField_Scale, "percent"},     {kSBRuleDatabaseField_Step, step_i},
        {kSBRuleDatabaseField_Scheme, "quantity"},
    };
    // The record is created, filled and only then added. Each step runs only while the status is
    // still success, so the first failure skips the rest, the final add included, and is what the
    // caller gets. A partly filled record is never added.
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kSBRuleDatabaseField_Name, name_i);
    // Name and SegmentCount are set apart from the loop because they are not long text and go
    // through the setters for their own kinds.
    if (!status)
        status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, kSBRuleDatabaseField_SegmentCount, 1);
    for (const auto& value : values)
        if (!status)
            status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, value.field, value.value);
    if (!status)
        status = OXAGlueDBAddRecord(info_i, id_i);
    return status;
}

// The six default rules, in order. A rule that cannot be written is left
// out; the others are still written and the build succeeds.
OXAAPI_Status SeedPriceRules(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    // 33 / 2 as the number type writes it.
    OXANumber half("33");
    // Gives 16.5, the break that buyOneGetAnotherAt33PercentOff uses below.
    half /= OXANumber("2");
    // The break is the discount on one item spread over the whole group, and start and step are
    // both the group's size. One free item in two is 100 / 2 = 50 percent, one in three is
    // 33.333333333333 and one in four is 25. A quarter off the second of two is 25 / 2 = 12.5. The
    // value for one in three stops at twelve decimals, so three items at 10 give a discount a hair
    // under 10 before rounding.
    const struct
    {
        const char* name;
        const char* start;
        OXAString priceBreak;
        const char* step;
    } rules[] = {
        {"buyOneGetOneFree", "2", "50", "2"},
        {"buyTwoGetOneFree", "3", "33.333333333333", "3"},
        {"buyThreeGetOneFree", "4", "25", "4"},
        {"buyOneGetAnotherAt25PercentOff", "2", "12.5", "2"},
        {"buyOneGetAnotherAt33PercentOff", "2", half.GetStringRepresentation(), "2"},
        {"buyOneGetAnotherAt50PercentOff", "2", "25", "2"},
    };
    for (const auto& rule : rules)
        AddDefaultPriceRule(info_i, id_i, rule.name, rule.start, rule.priceBreak, rule.step);
    return kOXAStatusSuccess;
}

} // namespace

// The second member is the function that fills a newly built table; nullptr leaves the table
// without records.
const OXAModuleTableLayout kSBDataLayout = {kDataFields, nullptr, true};
const OXAModuleTableLayout kSBConfigLayout = {kConfigFields, nullptr, true};
// The only layout with a seeding function, so it is the only table that does not start empty.
const OXAModuleTableLayout kSBPriceRuleLayout = {kPriceRuleFields, SeedPriceRules, true};
const OXAModuleTableLayout kSBShippingRuleLayout = {kShippingRuleFields, nullptr, true};
const OXAModuleTableLayout kSBTaxRuleLayout = {kTaxRuleFields, nullptr, true};
const OXAModuleTableLayout kSBClaimLayout = {kClaimFields, nullptr, true};
const OXAModuleTableLayout kSBOrderLayout = {kOrderFields, nullptr, true};
