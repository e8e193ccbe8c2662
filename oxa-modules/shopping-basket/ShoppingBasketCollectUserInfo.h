// <oxaCollectUserInfo handle="H" shoppingBasketURL="U">: the checkout
// form's payment, billing and shipping inputs, by the basket's
// customer-information options (gathering method 7012: "Automatic" or empty
// shows every input and marks seven billing labels required, "Selective"
// only the inputs its options name, "Manual" none). Inputs carry the names
// of the basket's post-argument set; posted billing and shipping values
// are shown again, made safe for their attributes.
#ifndef SHOPPINGBASKETCOLLECTUSERINFO_H
#define SHOPPINGBASKETCOLLECTUSERINFO_H

#include "OXASBConfiguration.h"
#include "ShoppingBasketCheckout.h"

OXAAPI_Status ProcessCollectUserInfo(OXAModuleInfo* info_i, OXAString& output_io);

// The three sections (each left out when it has no row).
OXAString CollectUserInfo_BuildDisplay(OXAModuleInfo* info_i, const OXASBConfiguration& configuration_i,
                                       bool allFields_i, const PostArgumentSetStruct& fields_i);
// The pop-ups: an empty first entry, then the list; the entry equal to the
// current value (exactly) carries " SELECTED". Country entries are closed,
// state entries are not.
OXAString CollectUserInfo_BuildDisplay_BuildStatePopup(const OXAString& name_i, const OXAString& value_i);
OXAString CollectUserInfo_BuildDisplay_BuildCountryPopup(const OXAString& name_i, const OXAString& value_i);

#endif
