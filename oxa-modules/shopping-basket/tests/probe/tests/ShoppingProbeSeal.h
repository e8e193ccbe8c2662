// The checkout's seal for the probe's tests, which ask the send-order list
// themselves: the module runs with the key kProbeSealKey (set before it
// loads), and SealedSendQuery seals a query as the checkout tags do.
#ifndef SHOPPINGPROBESEAL_H
#define SHOPPINGPROBESEAL_H

#include "ShoppingBasketCheckout.h"
#include "ShoppingBasketModule.h"
#include "ShoppingBasketSeal.h"

#include <cstdlib>
#include <ctime>
#include <string>

inline const char kProbeSealKey[] = "Probe-Seal-Key-1";

inline void UseProbeSealKey()
{
    setenv(kSBEncryptionKey.setting, kProbeSealKey, 1);
}

// The query ("name=value&...", values as sent) with its seal at the end.
inline std::string SealedSendQuery(const std::string& query_i)
{
    SBProductListArguments send;
    send.sendOrder = true;
    SBQuery query = SB_Checkout_ProductListQuery(OXAString(), send);
    for (std::size_t start = 0; start < query_i.size();) {
        std::size_t end = query_i.find('&', start);
        if (end == std::string::npos)
            end = query_i.size();
        const std::string pair = query_i.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        for (SBQueryArgument& argument : query)
            if (equals != std::string::npos && pair.compare(0, equals, argument.name) == 0 &&
                std::char_traits<char>::length(argument.name) == equals)
                argument.value = OXAString(pair.substr(equals + 1).c_str());
        start = end + 1;
    }
    const OXAString seal = SB_SealWithKey(kProbeSealKey, kSBActionName_BuildSendOrderProductList,
                                          static_cast<OXAUInt32>(std::time(nullptr)), query);
    return query_i + "&" + kSBSealArgument + "=" + std::string(seal.GetCStringAccess(), seal.GetLength());
}

#endif
