// The shopping basket module (oxamodule-shopping): the buy button that
// writes a product into a form field, the basket that keeps each visitor's
// lines under a session token, and the actions that serve a basket's
// configuration to checkout pages on other servers.
//
// Everything a visitor hands back that the module trusts (the buy field)
// carries the MAC of the module key OXA_SB_ENCRYPTION_KEY (OXAModuleKeys.h);
// the key also enciphers the stored order passphrase and seals the
// checkout's requests to the basket site.
//
// The handlers run on the caller's thread with no state of their own; each
// request reads its configuration afresh.
#ifndef SHOPPINGBASKETMODULE_H
#define SHOPPINGBASKETMODULE_H

#include "OXAModuleKeys.h"
#include "OXAModuleSkeleton.h"

extern const OXAModuleDescription kShoppingBasketModule;

// The module key. Stored text (the order passphrase) enciphered by an older
// installation under the published value is still read; a buy field never.
extern const OXAModuleKeyName kSBEncryptionKey;

// The action names, as registered and as sealed (ShoppingBasketSeal.h).
extern const char kSBActionName_Configs[];                       // "ShoppingBasketConfigs"
extern const char kSBActionName_BuildConfirmOrderProductList[];  // "SBBuildConfirmOrderProductList"
extern const char kSBActionName_BuildSendOrderProductList[];     // "SBBuildSendOrderProductList"
extern const char kSBActionName_PlaceOrder[];                    // "SBPlaceOrder"

// The same, replaced at 'MIni' by the names the host registered
// ("ShoppingBasketConfigs.oxamodule").
extern OXAStringID ourSBAction_Configs;
extern OXAStringID ourSBAction_BuildConfirmOrderProductList;
extern OXAStringID ourSBAction_BuildSendOrderProductList;
extern OXAStringID ourSBAction_PlaceOrder;

// <oxaBuyMe productID="..." ...>: one form input whose name carries the
// product, enciphered and checked (ShoppingBasketBuyField.h).
OXAAPI_Status ProcessBuyMe(OXAModuleInfo* info_i, OXAString& output_io);
// <oxaShoppingBasket handle="H">item template</oxaShoppingBasket>: the
// visitor's basket (ShoppingBasketDisplay.h); with mode="admin" the basket
// administration (ShoppingBasketAdmin.h).
OXAAPI_Status ProcessShoppingBasket(OXAModuleInfo* info_i, OXAString& output_io);
// ShoppingBasketConfigs.oxamodule?handle=H: the basket's options as text,
// each followed by a TAB (OXASBConfiguration.h).
OXAAPI_Status ProcessShoppingBasketAction_GetConfigs(OXAModuleInfo* info_i, OXAString& output_io);

#endif
