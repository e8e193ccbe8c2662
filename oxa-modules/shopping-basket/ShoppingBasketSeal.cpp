// The seal of the checkout's requests (ShoppingBasketSeal.h).
#include "ShoppingBasketSeal.h"

#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleKeys.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"
#include "ShoppingBasketModule.h"

#include <ctime>

// Makes the keyed seal a checkout puts at the end of a request, and checks it where the request
// arrives. On the way out, SB_SealQuery writes the arguments as a query and appends what
// SB_SealWithKey returns. On arrival, SB_ReadQuery fills an argument list from the request and has
// to run before SB_IsSealed, which works the code out again over those values. Both ends therefore
// need the same arguments in the same order.
const char kSBSealArgument[] = "oxaSeal";
const char kSBSealLabel[] = "SBCheckoutRequest";

namespace {

OXAString Number(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

OXAUInt32 Now()
{
    return static_cast<OXAUInt32>(std::time(nullptr));
}

OXAString Argument(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    OXAGlueGetPathArgument(info_i, name_i, 0, value, OXAString());
    // The bytes as sent: the host marks request text for the engine.
    OXAInertText::Unmark(value);
    return value;
}

// Why a seal does not hold, or empty when it does.
OXAString SealFault(OXAModuleInfo* info_i, const char* action_i, const SBQuery& query_i, const OXAString& seal_i)
{
    OXAUInt32 dot = 0;
    // The time takes one to ten digits, as many as 4294967295, the largest 32-bit number, has. A
    // dot at index 0 means there is no time at all.
    if (!seal_i.Find('.', 0, seal_i.GetLength(), 0, dot) || dot == 0 || dot > 10)
        return "it is not a seal";
    const OXAString time = seal_i.GetSubstring(0, dot);
    for (OXAUInt32 i = 0; i < time.GetLength(); ++i)
        if (!OXAStringUtility::IsDigit(time[i]))
            return "it is not a seal";
    // Ten digits can exceed 32 bits and unsigned differences would wrap, so the window is worked
    // out in doubles.
    const double sealed = OXAStringUtility::GetNumericalRepresentation(time);
    const double now = static_cast<double>(Now());
    // Both limits are inclusive: with the clock at 1000, times from 700 to 1300 pass, while 699
    // and 1301 are refused.
    if (sealed + kSBSealLifetime < now || sealed > now + kSBSealLifetime)
        return "it was made " + Number(static_cast<OXAUInt32>(sealed < now ? now - sealed : sealed - now)) +
               " seconds " + (sealed < now ? "ago" : "ahead") + " (are the servers' clocks apart?)";
    OXAString key;
    if (!OXAModuleGetKey(info_i, kSBEncryptionKey, key))
        return "the module key is unusable";
    const OXAUInt32 at = static_cast<OXAUInt32>(sealed);
    // The text is built again from the values received, so a change to the action, the time or a
    // value gives another code.
    if (!OXAModuleTextCheckMatchesWithKey(key, kSBSealLabel, SB_SealText(action_i, at, query_i),
                                          seal_i.GetSubstring(dot + 1, kOXAToEnd)))
        return "it was made under another key or for other values";
    return OXAString();
}

} // namespace

OXAString SB_QueryText(const SBQuery& query_i)
{
    OXAString text;
    for (const SBQueryArgument& argument : query_i) {
        // Leaving the argument out does not disturb the seal: SB_SealText still counts it as "0:",
        // which is also what the receiver gets for an absent argument.
        if (argument.optional && argument.value.IsEmpty())
            continue;
        if (text.IsNotEmpty())
            text << "&";
        text << argument.name << "=" << OXAStringUtility::GetURLEncodedString(argument.value, true);
    }
    text.ReplaceAll('\r', OXAString());
    text.ReplaceAll('\n', OXAString());
    return text;
}

OXAString SB_SealText(const char* action_i, OXAUInt32 time_i, const SBQuery& query_i)
{
    OXAString text;
    text << action_i << "\n" << Number(time_i) << "\n";
    // The byte count fixes where each value ends: "ab", "c" gives "2:ab", "1:c", while "a", "bc"
    // gives "1:a", "2:bc". Names are not in the text, so only the order tells the values apart.
    for (const SBQueryArgument& argument : query_i)
        text << Number(argument.value.GetLength()) << ":" << argument.value << "\n";
    return text;
}

OXAString SB_SealWithKey(const OXAString& key_i, const char* action_i, OXAUInt32 time_i, const SBQuery& query_i)
{
    // The time stands in clear before the dot as well as inside the sealed text, because the
    // receiver needs it to rebuild that text.
    return Number(time_i) + "." + OXAModuleTextCheckWithKey(key_i, kSBSealLabel, SB_SealText(action_i, time_i, query_i));
}

bool SB_SealQuery(OXAModuleInfo* info_i, const char* action_i, const SBQuery& query_i, OXAString& text_o)
{
    text_o.Empty();
    OXAString key;
    if (!OXAModuleGetKey(info_i, kSBEncryptionKey, key))
        return false;
    text_o = SB_QueryText(query_i) + "&" + kSBSealArgument + "=" + SB_SealWithKey(key, action_i, Now(), query_i);
    return true;
}

void SB_ReadQuery(OXAModuleInfo* info_i, SBQuery& query_io)
{
    for (SBQueryArgument& argument : query_io)
        argument.value = Argument(info_i, argument.name);
}

OXAString SB_QueryValue(const SBQuery& query_i, const char* name_i)
{
    // The first match wins if a name occurs twice. The OXAString around the name makes this a
    // comparison of text, not of pointers.
    for (const SBQueryArgument& argument : query_i)
        if (OXAString(argument.name) == name_i)
            return argument.value;
    return OXAString();
}

bool SB_IsSealed(OXAModuleInfo* info_i, const char* action_i, const SBQuery& query_i)
{
    const OXAString seal = Argument(info_i, kSBSealArgument);
    if (seal.IsEmpty())
        return false;
    const OXAString fault = SealFault(info_i, action_i, query_i, seal);
    if (fault.IsEmpty())
        return true;
    OXAGlueAddErrorToServerLog(info_i, OXAString("The shopping basket refused the seal of a \"") + action_i +
                                           "\" request from " +
                                           OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_ADDR") + ": " + fault +
                                           ".");
    return false;
}

OXAAPI_Status SB_RefuseUnsealed(OXAModuleInfo* info_i, const char* action_i, const char* what_i)
{
    // The caller's what_i completes the phrase "that would ...", so it has to begin with a verb.
    OXAGlueAddErrorToServerLog(info_i, OXAString("The shopping basket refused a \"") + action_i + "\" request from " +
                                           OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_ADDR") + " that would " +
                                           what_i + ": it carries no valid seal of a checkout holding the module key.");
    OXAGlueSetErrorInformation(info_i, "The request is not sealed by a checkout of this shop.",
                               "Please send it through the checkout tags of a site that holds the module key.");
    return kOXAStatusNotAuthorized;
}
