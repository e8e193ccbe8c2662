// The shopping probe: a test module built from the basket's own sources
// behind the shared database fault entry, whose tags drive pieces the real
// module reaches only through later steps, against the real host:
//
//   <oxaSBProbeTables [handle="H"]>   opens the five basket tables by the
//        module's rule and writes each one's field count ("5 tables: 22 4 15
//        19 12"); with a handle, then the options that basket's rows load
//        ("7000=H;7001=Cookie;")
//   <oxaSBProbeBuyFields>             opens every posted buy field: its
//        values joined by "|", or "refused", "malformed", one line each
//   <oxaSBProbeRule kind="price|shipping|tax|chain" rule="R" [quantity=
//        multiplier= price= weight= amount= location= basket="yes"]>
//        one evaluation on the region's rule tables: writes the result
//        with at least two fraction digits (also into the page variable
//        "result") and answers the evaluation's status
//   <oxaSBProbeBumpRules>             rewrites the region's rule stamp
//   <oxaSBProbeBasket ...>...</oxaSBProbeBasket>  the basket tag itself,
//        for the trace of what a request asks of the database
//   SBProbeConfigs.oxamodule          the configuration export (the real
//        module registers it as "ShoppingBasketConfigs")
//   <oxaSBProbeStockTable name="T">   builds a product table T with the
//        fields ID (text) and IntStock, UIntStock, FloatStock, NumberStock
//        and TextStock, one of each stock kind
//   SBProbeConfirmList.oxamodule, SBProbeSendList.oxamodule  the two
//        product-list actions
#include "OXADatabaseFaultEntry.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleDatabase.h"
#include "OXASBConfiguration.h"
#include "OXAStringUtility.h"
#include "ShoppingBasketBuyField.h"
#include "ShoppingBasketDatabases.h"
#include "ShoppingBasketModule.h"
#include "ShoppingBasketProductList.h"
#include "ShoppingBasketRules.h"

namespace {

OXAStringID ourProbeConfigs("SBProbeConfigs", kOXAIgnoreCase);
OXAStringID ourProbeConfirmList("SBProbeConfirmList", kOXAIgnoreCase);
OXAStringID ourProbeSendList("SBProbeSendList", kOXAIgnoreCase);

constexpr OXAUInt32 Field(OXAUInt32 kind_i, OXAUInt32 length_i)
{
    return (kind_i << 16) | length_i;
}

const OXAModuleField kStockFields[] = {
    {"ID", Field(6, 50)},          {"IntStock", Field(2, 0)},    {"UIntStock", Field(3, 0)},
    {"FloatStock", Field(4, 0)},   {"NumberStock", Field(5, 4)}, {"TextStock", Field(6, 50)},
};
const OXAModuleTableLayout kStockLayout = {kStockFields, nullptr, true};

OXAAPI_Status ProcessStockTable(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, OXAStringID("name", kOXAIgnoreCase), 0, name))
        return kOXAStatusMissingRequiredParameter;
    const DatabaseServices services(info_i);
    OpenedDatabase table(info_i);
    if (const OXAAPI_Status status = OXAModuleOpenTable(info_i, services, table, name, kStockLayout))
        return status;
    output_io << OXAStringUtility::GetStringRepresentation(OXAGlueDBGetFieldCount(info_i, table.ID())) << " fields";
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessTables(OXAModuleInfo* info_i, OXAString& output_io)
{
    const struct
    {
        const char* name;
        const OXAModuleTableLayout& layout;
    } tables[] = {
        {kSBDatabase_Name, kSBDataLayout},
        {kSBConfigDatabase_Name, kSBConfigLayout},
        {kSBPriceRuleDatabase_Name, kSBPriceRuleLayout},
        {kSBShippingRuleDatabase_Name, kSBShippingRuleLayout},
        {kSBTaxRuleDatabase_Name, kSBTaxRuleLayout},
    };
    const DatabaseServices services(info_i);
    output_io << "5 tables:";
    for (const auto& table : tables) {
        OpenedDatabase database(info_i);
        if (const OXAAPI_Status status = OXAModuleOpenTable(info_i, services, database, table.name, table.layout))
            return status;
        output_io << " " << OXAStringUtility::GetStringRepresentation(OXAGlueDBGetFieldCount(info_i, database.ID()));
    }
    OXAString handle;
    if (!OXAGlueGetTagParameter(info_i, OXAStringID("handle", kOXAIgnoreCase), 0, handle, OXAString()))
        return kOXAStatusSuccess;
    OXASBConfiguration configuration;
    if (const OXAAPI_Status status = SB_LoadConfigs_ProcessMode(info_i, services, handle, configuration))
        return status;
    output_io << " ";
    for (OXAUInt32 id = kSBConfigFirstID; id <= kSBConfigLastID; ++id)
        if (configuration.Get(id).IsNotEmpty())
            output_io << OXAStringUtility::GetStringRepresentation(id) << "=" << configuration.Get(id) << ";";
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessBuyFields(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString name;
    OXAString value;
    for (OXAUInt32 index = 0; OXAGlueGetPostArgumentByIndex(info_i, index, name, value); ++index) {
        if (!name.BeginsWith(kBuyMePrefix, 0))
            continue;
        SBBuyField field;
        switch (SB_OpenBuyField(info_i, name.GetSubstring(9, kOXAToEnd), field)) {
        case kSBBuyFieldRead:
            for (OXAUInt32 i = 0; i < kSBBuyValueCount; ++i)
                output_io << (i ? "|" : "") << field.values[i];
            break;
        case kSBBuyFieldRefused:
            output_io << "refused";
            break;
        case kSBBuyFieldMalformed:
            output_io << "malformed";
            break;
        case kSBBuyFieldNoKey:
            output_io << "no key";
            break;
        }
        output_io << "=" << value << "\n";
    }
    return kOXAStatusSuccess;
}

OXAString Parameter(OXAModuleInfo* info_i, const char* name_i, const char* default_i = "")
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString(default_i));
    return value;
}

OXAAPI_Status ProcessRule(OXAModuleInfo* info_i, OXAString& output_io)
{
    const DatabaseServices services(info_i);
    SBRuleTable priceRules(info_i, services, kSBPriceRuleDatabase_Name, kSBPriceRuleLayout);
    SBRuleTable shippingRules(info_i, services, kSBShippingRuleDatabase_Name, kSBShippingRuleLayout);
    SBRuleTable taxRules(info_i, services, kSBTaxRuleDatabase_Name, kSBTaxRuleLayout);
    const OXAStringID region = SB_PrepareRuleRegion(info_i);
    const OXAString kind = Parameter(info_i, "kind");
    OXAString rule = Parameter(info_i, "rule");
    const OXANumber quantity(Parameter(info_i, "quantity", "1"));
    const OXANumber multiplier(Parameter(info_i, "multiplier", "1"));
    const OXANumber price(38, 4, Parameter(info_i, "price", "0"));
    const OXANumber weight(Parameter(info_i, "weight", "0"));
    const OXANumber amount(38, 4, Parameter(info_i, "amount", "0"));
    const bool basket = Parameter(info_i, "basket").CompareTo("yes", kOXAIgnoreCase) == kOXAEqual;
    OXANumber result;
    OXAAPI_Status status = kOXAStatusSuccess;
    if (kind == "price") {
        status = SB_RunProcess_CalculatePriceTotal(info_i, priceRules, quantity, multiplier, price, weight, rule,
                                                   region, basket, result);
    } else if (kind == "shipping") {
        status = SB_RunProcess_CalculateShipping(info_i, shippingRules, quantity, multiplier, amount, weight, rule,
                                                 region, basket, result);
    } else if (kind == "tax") {
        result = OXANumber(0);
        status = SB_RunProcess_CalculateTax(info_i, taxRules, rule, region, amount, Parameter(info_i, "location"),
                                            basket, result);
        output_io << "next=" << rule << " ";
    } else {
        result = OXANumber(0);
        status = SB_RunProcess_RunTaxChain(info_i, taxRules, rule, region, amount, Parameter(info_i, "location"),
                                           basket, result);
    }
    const OXAString text = result.GetStringRepresentation(2, false);
    OXAGlueSetPageVariable(info_i, "result", text);
    output_io << text;
    return status;
}

OXAAPI_Status ProcessBumpRules(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io << (SB_BumpRuleStamp(info_i) ? "bumped" : "failed");
    return kOXAStatusSuccess;
}

const OXAModuleTag kTags[] = {
    {"oxaSBProbeRule", kOXATagOptionProhibitClosingTag, ProcessRule},
    {"oxaSBProbeBumpRules", kOXATagOptionProhibitClosingTag, ProcessBumpRules},
    {"oxaSBProbeBasket", kOXATagOptionUnprocessedBody | kOXATagOptionRequireClosingTag, ProcessShoppingBasket},
    {"oxaSBProbeTables", kOXATagOptionProhibitClosingTag, ProcessTables},
    {"oxaSBProbeBuyFields", kOXATagOptionProhibitClosingTag, ProcessBuyFields},
    {"oxaSBProbeStockTable", kOXATagOptionProhibitClosingTag, ProcessStockTable},
};

const OXAModuleAction kActions[] = {
    {"SBProbeConfigs", ProcessShoppingBasketAction_GetConfigs, &ourProbeConfigs},
    {"SBProbeConfirmList", ProcessShoppingBasketAction_BuildConfirmOrderProductList, &ourProbeConfirmList},
    {"SBProbeSendList", ProcessShoppingBasketAction_BuildSendOrderProductList, &ourProbeSendList},
};

const OXAModuleDescription kShoppingProbe = {
    "Shopping Probe",
    "1.0",
    "The OXA Developers",
    nullptr,
    "shopping-basket/tests/probe/ShoppingProbeModule",
    kOXAModuleUsesDatabase,
    kTags,
    kActions,
    kOXAModuleUnmatchedActionIsUnknown,
    kOXAModuleNoRegionSwitch,
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXADatabaseFaultEntry(info_i, [](_OXAAPI_ModuleProcessingInfo* wrapped_i) {
        return OXAModuleProcessRequest(kShoppingProbe, wrapped_i);
    });
}
