// The shopping basket module's description: its five tags and four
// actions; the skeleton does registration, dispatch, the per-region switch
// and the checkbox preferences page.
#include "ShoppingBasketModule.h"

#include "OXASBRuleCache.h"
#include "ShoppingBasketCollectUserInfo.h"
#include "ShoppingBasketConfirmOrder.h"
#include "ShoppingBasketPlaceOrder.h"
#include "ShoppingBasketProductList.h"
#include "ShoppingBasketSendOrder.h"

const OXAModuleKeyName kSBEncryptionKey = {"OXA_SB_ENCRYPTION_KEY", "Gm4$zP8&wN1:cY6s"};

const char kSBActionName_Configs[] = "ShoppingBasketConfigs";
const char kSBActionName_BuildConfirmOrderProductList[] = "SBBuildConfirmOrderProductList";
const char kSBActionName_BuildSendOrderProductList[] = "SBBuildSendOrderProductList";
const char kSBActionName_PlaceOrder[] = "SBPlaceOrder";

OXAStringID ourSBAction_Configs(kSBActionName_Configs, kOXAIgnoreCase);
OXAStringID ourSBAction_BuildConfirmOrderProductList(kSBActionName_BuildConfirmOrderProductList, kOXAIgnoreCase);
OXAStringID ourSBAction_BuildSendOrderProductList(kSBActionName_BuildSendOrderProductList, kOXAIgnoreCase);
OXAStringID ourSBAction_PlaceOrder(kSBActionName_PlaceOrder, kOXAIgnoreCase);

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
    {kSBActionName_Configs, ProcessShoppingBasketAction_GetConfigs, &ourSBAction_Configs},
    {kSBActionName_BuildConfirmOrderProductList, ProcessShoppingBasketAction_BuildConfirmOrderProductList, &ourSBAction_BuildConfirmOrderProductList},
    {kSBActionName_BuildSendOrderProductList, ProcessShoppingBasketAction_BuildSendOrderProductList, &ourSBAction_BuildSendOrderProductList},
    {kSBActionName_PlaceOrder, ProcessShoppingBasketAction_PlaceOrder, &ourSBAction_PlaceOrder},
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
