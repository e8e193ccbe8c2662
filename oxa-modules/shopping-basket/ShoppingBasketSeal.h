// The seal of the requests a checkout sends to the basket site.
//
// The basket site's actions that change a basket or the stock, or that reach
// a data source other than the region's own, act only for a caller holding
// the module key OXA_SB_ENCRYPTION_KEY (kSBEncryptionKey): the checkout tags
// seal the query of every request they send, under the installation's own
// key on one server, or the same key setting on the basket site and its
// checkout sites.
//
// The seal is the query's last argument "oxaSeal": the time of sealing in
// seconds since 1970, ".", and the 40 lowercase hex digits of the HMAC-SHA1,
// under the key, of kSBSealLabel, a NUL byte and the sealed text:
//
//     action "\n" time "\n"   then for each argument of the action, in its
//     order: the byte count of the value in decimal, ":", the value, "\n"
//
// The action is the registered name without ".oxamodule"; a value is the
// argument's text as sent (URL-decoded; empty when absent). A seal made more
// than kSBSealLifetime seconds before or after the basket site's clock is
// refused, so a request overheard on the way does not act again later.
//
// No state; any thread during 'MTag' or 'MAct'.
#ifndef SHOPPINGBASKETSEAL_H
#define SHOPPINGBASKETSEAL_H

#include "OXAModuleSkeleton.h"

#include <vector>

extern const char kSBSealArgument[]; // "oxaSeal"
extern const char kSBSealLabel[];    // "SBCheckoutRequest"
constexpr OXAUInt32 kSBSealLifetime = 300;

// One argument of a request to the basket site; an optional one is left
// out of the query text when empty (it reads as empty all the same).
struct SBQueryArgument
{
    const char* name;
    OXAString value;
    bool optional = false;
};
using SBQuery = std::vector<SBQueryArgument>;

// "name=value&..." in the query's order, every value URL-encoded (the path
// flag: "/", ":" and "~" too), CR and LF dropped.
// (A checkout's values hold no CR or LF: SB_Checkout_Argument.)
OXAString SB_QueryText(const SBQuery& query_i);

// The text the seal's MAC covers (above).
OXAString SB_SealText(const char* action_i, OXAUInt32 time_i, const SBQuery& query_i);
// The seal's value under the key given as its bytes (tests, tools).
OXAString SB_SealWithKey(const OXAString& key_i, const char* action_i, OXAUInt32 time_i, const SBQuery& query_i);

// The query text with "&oxaSeal=" and the seal at its end, sealed now:
// true, or false (the key is unusable, logged) with text_o emptied.
bool SB_SealQuery(OXAModuleInfo* info_i, const char* action_i, const SBQuery& query_i, OXAString& text_o);

// Fills each argument's value from the request (the text as sent, empty
// when absent).
void SB_ReadQuery(OXAModuleInfo* info_i, SBQuery& query_io);
// The value of the named argument; empty when the query has none.
OXAString SB_QueryValue(const SBQuery& query_i, const char* name_i);

// Whether the request carries a seal that opens over these values. A
// request without a seal is not sealed; one whose seal is refused (another
// key or values, too old or too far ahead) is logged with the reason.
bool SB_IsSealed(OXAModuleInfo* info_i, const char* action_i, const SBQuery& query_i);

// Refuses a request that needed a seal: the error texts, a line in the main
// log naming the action, what it was asked to do and the client's address;
// 'MNAu'. The action writes nothing.
OXAAPI_Status SB_RefuseUnsealed(OXAModuleInfo* info_i, const char* action_i, const char* what_i);

#endif
