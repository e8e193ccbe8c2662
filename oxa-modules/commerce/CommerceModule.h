// The commerce tag module: its constants and the handlers its entry routes
// tags to.
//
//   <oxaCreditCard cardNumber="...">   "Yes" or "No" (CreditCard.cpp)
//   <oxaCreditBank mode="...">          credit accounts in groups and their
//                                       administration (CreditBank.h)
//   <oxaBannerAd> and the "BannerAd" action: banner ads with their
//                                       click-through links (BannerAd.h)
#ifndef COMMERCEMODULE_H
#define COMMERCEMODULE_H

#include "OXAModuleSkeleton.h"

extern const char kOXACommerceModuleName[];
extern const char kOXATagBannerAd[];
extern const char kOXATagCreditBank[];
extern const char kOXATagCreditCard[];
// The banner ad action; after 'MIni' the name the host registered it under.
extern OXAStringID ourBannerAdAction;
// The module's description, which its entry hands every message to.
extern const OXAModuleDescription kCommerceModule;

OXAAPI_Status ProcessCreditCard(OXAModuleInfo* info_i, OXAString& output_io);
// "Yes" when the number, cut of blanks, tabs, CRs and LFs at its ends, has
// 13 to 16 digits and passes the mod-10 check with a sum that is not 0;
// otherwise "No".
OXAString CreditCard_ValidateNumber(const OXAString& number_i);

OXAAPI_Status ProcessCreditBank(OXAModuleInfo* info_i, OXAString& output_io);

#endif
