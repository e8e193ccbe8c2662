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
//   SBProbeConfigs.oxamodule          the configuration export (the real
//        module registers it as "ShoppingBasketConfigs")
#include "OXADatabaseFaultEntry.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleDatabase.h"
#include "OXASBConfiguration.h"
#include "OXAStringUtility.h"
#include "ShoppingBasketBuyField.h"
#include "ShoppingBasketDatabases.h"
#include "ShoppingBasketModule.h"

namespace {

OXAStringID ourProbeConfigs("SBProbeConfigs", kOXAIgnoreCase);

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

const OXAModuleTag kTags[] = {
    {"oxaSBProbeTables", kOXATagOptionProhibitClosingTag, ProcessTables},
    {"oxaSBProbeBuyFields", kOXATagOptionProhibitClosingTag, ProcessBuyFields},
};

const OXAModuleAction kActions[] = {
    {"SBProbeConfigs", ProcessShoppingBasketAction_GetConfigs, &ourProbeConfigs},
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
