// The product-list actions and the stock check (ShoppingBasketProductList.h).
#include "ShoppingBasketProductList.h"

#include "OXAHTTPResponse.h"
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleDatabase.h"
#include "OXASessionToken.h"
#include "OXAStringUtility.h"
#include "ShoppingBasketCheckout.h"
#include "ShoppingBasketDatabases.h"
#include "ShoppingBasketDisplay.h"
#include "ShoppingBasketModule.h"
#include "ShoppingBasketPlaceOrder.h"
#include "ShoppingBasketSeal.h"

const char kSBInventoryErrorIdentifier[] = "oxaSBInventoryError";

namespace {

const char kSBPathArgument_Template[] = "template";

constexpr OXAAPI_Status kSBStatusMissingRequiredValue = OXA_FCC("MMRV");

// What both actions read before they touch a table.
struct ListRequest
{
    SBQuery query;
    OXAString token, source, user, password, priceRule, shippingRule, taxRule, location, itemTemplate;
    OXAString doInventory, order; // send order only
    bool sealed = false;
};

OXAAPI_Status ReadRequest(OXAModuleInfo* info_i, bool sendOrder_i, ListRequest& request_o)
{
    SBProductListArguments names;
    names.sendOrder = sendOrder_i;
    request_o.query = SB_Checkout_ProductListQuery(OXAString(), names);
    SB_ReadQuery(info_i, request_o.query);
    const char* action =
        sendOrder_i ? kSBActionName_BuildSendOrderProductList : kSBActionName_BuildConfirmOrderProductList;
    request_o.sealed = SB_IsSealed(info_i, action, request_o.query);
    const auto value = [&](const char* name_i) { return SB_QueryValue(request_o.query, name_i); };
    request_o.token = value("oxaToken");
    request_o.source = value("odbcDataSource");
    request_o.user = value("odbcUsername");
    request_o.password = value("odbcPassword");
    request_o.priceRule = value("priceRule");
    request_o.shippingRule = value("shippingRule");
    request_o.taxRule = value("taxRule");
    // The host keeps no empty argument: an empty location reads as none.
    request_o.location = value("customerLocation");
    if (request_o.location.IsEmpty())
        request_o.location = "NONE";
    request_o.doInventory = value("doInventory");
    request_o.order = value("order");
    // The send-order list takes baskets and stock; naming a data source
    // reaches beyond the region: either needs the checkout's seal.
    if (!request_o.sealed && sendOrder_i)
        return SB_RefuseUnsealed(info_i, action, "check out a basket");
    if (!request_o.sealed && (request_o.source.IsNotEmpty() || request_o.user.IsNotEmpty() ||
                              request_o.password.IsNotEmpty()))
        return SB_RefuseUnsealed(info_i, action, "connect to the data source it names");
    // A token the token maker could not have made names no basket.
    if (!OXAIsSessionToken(request_o.token)) {
        OXAGlueSetErrorInformation(info_i, "The token could not be found.",
                                   "Please verify that all shopping basket page are tokenized.");
        return kOXAStatusNotFound;
    }
    if (!OXAGlueGetPostArgument(info_i, kSBPathArgument_Template, 0, request_o.itemTemplate, OXAString())) {
        OXAGlueSetErrorInformation(info_i, "The required template value is missing.",
                                   "Please verify that a template value was provided.");
        return kSBStatusMissingRequiredValue;
    }
    // The checkout page's own template: its placeholders must form. What it
    // renders goes back as plain text, never through the engine here.
    OXAInertText::Unmark(request_o.itemTemplate);
    return kOXAStatusSuccess;
}

void WithHeaderBlock(const OXAString& body_i, OXAString& output_io)
{
    OXAHTTPResponse response;
    response.SetContentType("text/plain");
    output_io << response.GetResponse(body_i.GetLength()) << body_i;
}

OXAAPI_Status BuildList(OXAModuleInfo* info_i, OXAString& output_io, bool sendOrder_i)
{
    ListRequest request;
    if (const OXAAPI_Status status = ReadRequest(info_i, sendOrder_i, request))
        return status;
    const bool doInventory = request.doInventory.CompareTo("yes", kOXAIgnoreCase) == kOXAEqual;

    const DatabaseServices services(info_i, request.source, request.user, request.password);
    if (services.Status() != kOXAStatusSuccess)
        return OXAModuleReportDatabaseFailure(info_i, kOXAModuleDatabaseNotInitialized);
    OpenedDatabase data(info_i);
    if (const OXAAPI_Status status = OXAModuleOpenTable(info_i, services, data, kSBDatabase_Name, kSBDataLayout))
        return status;

    const auto render = [&](const OXAString& token_i, OXAString& body_o) {
        return SB_RunProcess_RunDisplay(info_i, services, data.ID(), body_o, token_i, request.itemTemplate,
                                        request.priceRule, request.shippingRule, request.taxRule, request.location,
                                        true, sendOrder_i ? kSBVisitorTextInert : kSBVisitorTextAsHTML);
    };
    OXAString body;
    OXAAPI_Status status = kOXAStatusSuccess;
    if (!sendOrder_i) {
        status = render(request.token, body);
    } else if (request.order.IsNotEmpty()) {
        // The list of an order still to be placed: nothing changes here; the
        // totals line ends in the basket's digest, and a shortfall answers
        // the inventory error text.
        OXAString digest;
        status = render(request.token, body);
        if (!status)
            status = SB_BasketDigest(info_i, data.ID(), request.token, digest);
        if (!status)
            body << "," << digest;
        OXAString shortfall;
        if (!status && doInventory)
            status = SB_CheckStock(info_i, data.ID(), request.token, shortfall);
        if (!status && shortfall.IsNotEmpty())
            body = shortfall;
    } else {
        // The list and the order in one step: rendered under the claim, so a
        // basket another checkout holds (or one already checked out)
        // answers as a basket without lines; only a complete list without
        // a shortfall is an order.
        SBOrderBook book(info_i, services, data.ID());
        bool held = false;
        status = book.Status();
        if (!status)
            status = book.Claim(request.token, OXAString(), held);
        if (!status)
            status = render(held ? request.token : OXAString(), body);
        if (held) {
            OXAString shortfall;
            if (status == kOXAStatusSuccess)
                status = book.Place(doInventory, shortfall);
            else
                book.Release();
            if (shortfall.IsNotEmpty())
                body = shortfall;
        }
    }
    // The list leaves the engine as plain text: the exact bytes; the
    // checkout site that reads it keeps it inert there.
    OXAInertText::Unmark(body);
    WithHeaderBlock(body, output_io);
    return status;
}

} // namespace

OXAAPI_Status ProcessShoppingBasketAction_BuildConfirmOrderProductList(OXAModuleInfo* info_i, OXAString& output_io)
{
    return BuildList(info_i, output_io, false);
}

OXAAPI_Status ProcessShoppingBasketAction_BuildSendOrderProductList(OXAModuleInfo* info_i, OXAString& output_io)
{
    return BuildList(info_i, output_io, true);
}
