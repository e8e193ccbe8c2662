// The shopping basket module's description: its five tags and three
// actions; the skeleton does registration, dispatch, the per-region switch
// and the checkbox preferences page.
#include "ShoppingBasketModule.h"

#include "OXASBRuleCache.h"
#include "ShoppingBasketCollectUserInfo.h"
#include "ShoppingBasketConfirmOrder.h"
#include "ShoppingBasketProductList.h"
#include "ShoppingBasketSendOrder.h"

const OXAModuleKeyName kSBEncryptionKey = {"OXA_SB_ENCRYPTION_KEY", "Gm4$zP8&wN1:cY6s"};

OXAStringID ourSBAction_Configs("ShoppingBasketConfigs", kOXAIgnoreCase);
OXAStringID ourSBAction_BuildConfirmOrderProductList("SBBuildConfirmOrderProductList", kOXAIgnoreCase);
OXAStringID ourSBAction_BuildSendOrderProductList("SBBuildSendOrderProductList", kOXAIgnoreCase);

namespace {

constexpr OXAUInt32 kBodyUnprocessed = kOXATagOptionUnprocessedBody | kOXATagOptionRequireClosingTag;

const OXAModuleTag kShoppingBasketTagList[] = {
    // name                 options                          handler
    {"oxaBuyMe", kOXATagOptionProhibitClosingTag, ProcessBuyMe},
    {"oxaCollectUserInfo", kOXATagOptionProhibitClosingTag, ProcessCollectUserInfo},
    {"oxaConfirmOrder", kBodyUnprocessed, ProcessConfirmOrder},
    {"oxaSendOrder", kOXATagOptionRequireClosingTag, ProcessSendOrder},
    {"oxaShoppingBasket", kBodyUnprocessed, ProcessShoppingBasket},
};

const OXAModuleAction kShoppingBasketActions[] = {
    {"ShoppingBasketConfigs", ProcessShoppingBasketAction_GetConfigs, &ourSBAction_Configs},
    {"SBBuildConfirmOrderProductList", ProcessShoppingBasketAction_BuildConfirmOrderProductList, &ourSBAction_BuildConfirmOrderProductList},
    {"SBBuildSendOrderProductList", ProcessShoppingBasketAction_BuildSendOrderProductList, &ourSBAction_BuildSendOrderProductList},
};

// The rules this process read go with the module.
void Terminate(OXAModuleInfo*)
{
    ourRuleCache.Clear();
}

} // namespace

const OXAModuleDescription kShoppingBasketModule = {
    "Shopping Basket Module",             // kOXAShoppingBasketModuleName
    "3.2.1",                              // version
    "The OXA Developers",                 // author
    "http://versiontracker.oxa.example/", // version-tracker address
    "shopping-basket/ShoppingBasketModule",
    kOXAModuleUsesDatabase,
    kShoppingBasketTagList,
    kShoppingBasketActions,
    kOXAModuleUnmatchedActionSucceeds, // another action name: 0, nothing written
    kOXAModuleRegionSwitch,            // a region preference "<tag>" = "no" switches it off
    {kOXAModuleCheckboxPage},
    {nullptr, Terminate},
    nullptr,                           // no developer ID
    kOXAModuleServiceCalls,
    kOXAModuleSingleSteps,
    kOXAModuleTagEntries,              // the host calls a tag's row at once
};
