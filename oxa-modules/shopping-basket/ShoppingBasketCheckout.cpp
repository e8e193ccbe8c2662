// The checkout prologue and the product-list client (ShoppingBasketCheckout.h).
#include "ShoppingBasketCheckout.h"

#include "OXAHTTP.h"
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXASessionToken.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"
#include "ShoppingBasketModule.h"
#include "ShoppingBasketProductList.h"

namespace {

// Runs the opening steps of the checkout tags and all their requests to the basket site.
// SB_Checkout_RunPrologue reads the parameters, fetches the configuration and from it settles the
// form's field names and the session token. SB_Checkout_Ask is the path a request takes: it seals
// the query, sends it, has SB_Checkout_IsAcceptedReply judge the answer and turns a failure into
// error texts and a status. SB_Checkout_GetProductList builds on it to fetch a rendered list,
// which SB_Checkout_SplitProductList parts into lines, totals and digest.
const OXAStringID kCheckoutParameter_Handle("handle", kOXAIgnoreCase);
const OXAStringID kCheckoutParameter_ShoppingBasketURL("shoppingBasketURL", kOXAIgnoreCase);
const OXAStringID kCheckoutParameter_ODBCDataSource("odbcDataSource", kOXAIgnoreCase);
const OXAStringID kCheckoutParameter_ODBCUsername("odbcUsername", kOXAIgnoreCase);

// One name serves for both the cookie and the path argument.
const char kSBIdentifier_Token[] = "oxaToken";
const char kSBAdminTokenStorageMethod_Cookie[] = "Cookie";
const char kSBAdminTokenStorageMethod_Both[] = "Both";
const char kSBAdminCustomerInfoPostArgumentSet_AuthorizeNet[] = "Authorize.Net";

constexpr OXAUInt32 kConnectTimeout = 10 * 1000;
constexpr OXAUInt32 kReplyTimeout = 30 * 1000;

// The names are matched to the struct's members by position alone. Both sets must list their 30
// names in the same order, or a form would post a value under another field's name.
const PostArgumentSetStruct kAuthorizeNetSet = {
    "x_PaymentMethod", "x_Card_Type", "x_Card_Num", "x_Exp_Month", "x_Exp_Year", "x_Card_Name", "x_PO_Number",
    "x_PO_Company", "x_Name", "x_Company", "x_Address", "x_City", "x_State", "x_Province", "x_Zip", "x_Country",
    "x_Phone", "x_Fax", "x_Email", "x_Ship_To_Name", "x_Ship_To_Company", "x_Ship_To_Address", "x_Ship_To_City",
    "x_Ship_To_State", "x_Ship_To_Province", "x_Ship_To_Zip", "x_Ship_To_Country", "x_Ship_To_Phone",
    "x_Ship_To_Fax", "x_Ship_To_Email"};
const PostArgumentSetStruct kAccessPointSet = {
    "PAYMENTMETHOD", "CardType", "CCNUMBER", "EXPMO", "EXPYE", "CCNAME", "PONUMBER", "POCOMPANY", "bNAME",
    "bCOMPANY", "bADDRESS1", "bCITY", "bSTATE", "bPROVINCE", "bZIPCODE", "bCOUNTRY", "bPHONE", "bFAX", "bEMAIL",
    "sNAME", "sCOMPANY", "sADDRESS1", "sCITY", "sSTATE", "sPROVINCE", "sZIPCODE", "sCOUNTRY", "sPHONE", "sFAX",
    "sEMAIL"};

// Works on its own copy, so the caller's text keeps its line breaks.
OXAString WithoutLineBreaks(OXAString text_i)
{
    text_i.ReplaceAll('\r', OXAString());
    text_i.ReplaceAll('\n', OXAString());
    return text_i;
}

OXAString ActionURL(const OXAString& basketURL_i, const OXAStringID& action_i)
{
    OXAString url = WithoutLineBreaks(basketURL_i);
    // Adds the slash only when it is missing: "/basket" and "/basket/" lead to the same action
    // address.
    if (!url.EndsWith('/'))
        url << "/";
    url << action_i.GetString();
    return url;
}

// The token of a cookie or path argument, when it is one.
OXAString Token(const OXAString& text_i)
{
    return OXAIsSessionToken(text_i) ? text_i : OXAString();
}

// The status line of the final reply.
OXAString StatusLine(const OXAString& headers_i)
{
    // Starts at the full length, so headers without a CR LF count as one status line.
    OXAUInt32 end = headers_i.GetLength();
    headers_i.Find("\r\n", 0, headers_i.GetLength(), 0, end);
    return headers_i.GetSubstring(0, end);
}

// The status code of the final reply; empty when there is none.
OXAString StatusCode(const OXAString& headers_i)
{
    // "HTTP/1.1 404 Not Found" splits at the blanks and gives "404", the second word.
    const OXATokenizedString words(StatusLine(headers_i), " ");
    return headers_i.BeginsWith("HTTP/", kOXAIgnoreCase) && words.GetTokenCount() >= 2 ? words[1] : OXAString();
}

// The error texts and the log line of a request that did not get its
// answer: a 404 names the parameter, anything else the basket site.
OXAAPI_Status ReportBasketSite(OXAModuleInfo* info_i, const OXAString& url_i, const OXAString& why_i, bool notFound_i)
{
    // The reason goes to the server's log; the error texts set below do not repeat it.
    OXAGlueAddErrorToServerLog(info_i, OXAGlueGetTagName(info_i) + ": the basket site \"" + url_i +
                                           "\" did not answer: " + why_i + ".");
    if (notFound_i)
        OXAGlueSetErrorInformation(info_i, "The \"shoppingBasketURL\" parameter value is invalid.",
                                   "Please set the \"shoppingBasketURL\" parameter equal to a valid URL.");
    else
        OXAGlueSetErrorInformation(info_i, "The basket site did not answer.",
                                   "Please try again later; the server's log tells why the basket site at the "
                                   "\"shoppingBasketURL\" address did not answer.");
    // Both cases return the same status, so a caller can tell a 404 from other failures only by
    // the error texts.
    return kOXAStatusInvalidParameterValue;
}

} // namespace

// The queries built here pass their values through this function, so a value such as "a", CR LF,
// "b" is sent as "ab".
SBQueryArgument SB_Checkout_Argument(const char* name_i, const OXAString& value_i, bool optional_i)
{
    return {name_i, WithoutLineBreaks(OXAInertText::Unmarked(value_i)), optional_i};
}

// The password argument is sent empty, here as in the other two queries of the checkout.
SBQuery SB_Checkout_ConfigsQuery(const SBCheckoutParameters& parameters_i)
{
    return {SB_Checkout_Argument("handle", parameters_i.handle),
            SB_Checkout_Argument("odbcDataSource", parameters_i.odbcDataSource),
            SB_Checkout_Argument("odbcUsername", parameters_i.odbcUsername),
            SB_Checkout_Argument("odbcPassword", OXAString())};
}

// Gives the address with its query in plain text. SB_Checkout_Ask does not use it: it sends the
// same query sealed.
OXAString SB_Checkout_ConfigsURL(const SBCheckoutParameters& parameters_i)
{
    return ActionURL(parameters_i.shoppingBasketURL, ourSBAction_Configs) + "?" +
           SB_QueryText(SB_Checkout_ConfigsQuery(parameters_i));
}

// Any setting other than "Authorize.Net", an empty one included, selects the second set. Letter
// case does not matter.
void SB_Checkout_LoadPostArgumentSet(const OXASBConfiguration& configuration_i, PostArgumentSetStruct& fields_o)
{
    fields_o = configuration_i.Get(kSBConfig_PostArgumentSet)
                           .CompareTo(kSBAdminCustomerInfoPostArgumentSet_AuthorizeNet, kOXAIgnoreCase) == kOXAEqual
                   ? kAuthorizeNetSet
                   : kAccessPointSet;
}

// Takes the token from where the configuration says it is kept. It checks the token's form only;
// whether the basket knows the token is not asked here.
OXAAPI_Status SB_Checkout_VerifyToken(OXAModuleInfo* info_i, SBCheckoutTag tag_i,
                                      const OXASBConfiguration& configuration_i, OXAString& token_o)
{
    const OXAString& method = configuration_i.Get(kSBConfig_TokenStorageMethod);
    // A lambda, so that the path is read only by the methods that use it; the cookie method never
    // looks there.
    const auto pathToken = [&] {
        OXAString argument;
        OXAGlueGetPathArgument(info_i, kSBIdentifier_Token, 0, argument, OXAString());
        return Token(argument);
    };
    if (method.CompareTo(kSBAdminTokenStorageMethod_Cookie, kOXAIgnoreCase) == kOXAEqual) {
        token_o = Token(OXAGlueGetCookie(info_i, kSBIdentifier_Token));
    } else if (method.CompareTo(kSBAdminTokenStorageMethod_Both, kOXAIgnoreCase) == kOXAEqual) {
        // With both places in use the path wins and the cookie is the fallback.
        token_o = pathToken();
        const OXAString cookie = OXAGlueGetCookie(info_i, kSBIdentifier_Token);
        // The cookie is set only when the path gave a token and the request brought no cookie at
        // all. A cookie with other content, even one that is no token, is left as it is.
        if (token_o.IsEmpty())
            token_o = Token(cookie);
        else if (cookie.IsEmpty())
            OXAGlueSetHTTPResponseHeader(info_i, "Set-Cookie",
                                         OXAString(kSBIdentifier_Token) + "=" + token_o +
                                             (tag_i == kSBCheckoutCollectUserInfo ? "; path=/;" : "; path=/; "));
    } else {
        // Any other setting, an empty one included, means the path alone.
        token_o = pathToken();
    }
    // Token() has already emptied whatever is not a session token, so a text that is left has
    // passed that check.
    if (token_o.IsNotEmpty())
        return kOXAStatusSuccess;
    OXAGlueSetErrorInformation(info_i, "The page is missing an oxaToken.",
                               "Please verify that the link to the current page contains an oxaToken value.");
    return kOXAStatusNotFound;
}

// The order matters: the parameters are needed to ask for the configuration, and the configuration
// decides both the field names and where the token is looked for. On a failure the later outputs
// are not filled.
OXAAPI_Status SB_Checkout_RunPrologue(OXAModuleInfo* info_i, SBCheckoutTag tag_i, SBCheckoutParameters& parameters_o,
                                      OXASBConfiguration& configuration_o, PostArgumentSetStruct& fields_o,
                                      OXAString& token_o)
{
    // The two optional parameters fall back to empty text; the two after them are required and end
    // the prologue before a request is made.
    OXAGlueGetTagParameter(info_i, kCheckoutParameter_ODBCDataSource, 0, parameters_o.odbcDataSource, OXAString());
    OXAGlueGetTagParameter(info_i, kCheckoutParameter_ODBCUsername, 0, parameters_o.odbcUsername, OXAString());
    if (!OXAGlueGetRequiredTagParameter(info_i, kCheckoutParameter_Handle, 0, parameters_o.handle) ||
        !OXAGlueGetRequiredTagParameter(info_i, kCheckoutParameter_ShoppingBasketURL, 0,
                                        parameters_o.shoppingBasketURL))
        return kOXAStatusMissingRequiredParameter;

    OXAString body;
    // The status is tested as a number, which relies on success being 0.
    if (const OXAAPI_Status status =
            SB_Checkout_Ask(info_i, parameters_o.shoppingBasketURL, ourSBAction_Configs, kSBActionName_Configs,
                            SB_Checkout_ConfigsQuery(parameters_o), nullptr, kSBReplyConfiguration, body))
        return status;
    configuration_o.LoadConfigs(info_i, body);
    SB_Checkout_LoadPostArgumentSet(configuration_o, fields_o);
    return SB_Checkout_VerifyToken(info_i, tag_i, configuration_o, token_o);
}

SBQuery SB_Checkout_ProductListQuery(const OXAString& token_i, const SBProductListArguments& arguments_i)
{
    SBQuery query = {SB_Checkout_Argument("oxaToken", token_i),
                     SB_Checkout_Argument("odbcDataSource", arguments_i.odbcDataSource),
                     SB_Checkout_Argument("odbcUsername", arguments_i.odbcUsername),
                     SB_Checkout_Argument("odbcPassword", OXAString())};
    // The inventory setting and the order belong to the send-order list only; the confirm list is
    // asked for without them.
    if (arguments_i.sendOrder)
        query.push_back(SB_Checkout_Argument("doInventory", arguments_i.doInventory));
    query.push_back(SB_Checkout_Argument("priceRule", arguments_i.priceRule));
    query.push_back(SB_Checkout_Argument("shippingRule", arguments_i.shippingRule));
    query.push_back(SB_Checkout_Argument("taxRule", arguments_i.taxRule));
    query.push_back(SB_Checkout_Argument("customerLocation", arguments_i.customerLocation));
    // The order is the one argument flagged optional here.
    if (arguments_i.sendOrder)
        query.push_back(SB_Checkout_Argument("order", arguments_i.order, true));
    return query;
}

// Plain-text counterpart of the request made by SB_Checkout_GetProductList, with the same choice
// of action. The item template is not part of it, since that travels as a post argument.
OXAString SB_Checkout_ProductListURL(const OXAString& basketURL_i, const OXAString& token_i,
                                     const SBProductListArguments& arguments_i)
{
    return ActionURL(basketURL_i, arguments_i.sendOrder ? ourSBAction_BuildSendOrderProductList
                                                        : ourSBAction_BuildConfirmOrderProductList) +
           "?" + SB_QueryText(SB_Checkout_ProductListQuery(token_i, arguments_i));
}

// Serves both steps of placing an order; the "step" argument alone tells them apart, "settle" or
// "place". Unlike in the product-list query, the order is not flagged optional.
SBQuery SB_Checkout_PlaceQuery(const SBPlaceArguments& arguments_i)
{
    return {SB_Checkout_Argument("oxaToken", arguments_i.token),
            SB_Checkout_Argument("odbcDataSource", arguments_i.odbcDataSource),
            SB_Checkout_Argument("odbcUsername", arguments_i.odbcUsername),
            SB_Checkout_Argument("odbcPassword", OXAString()),
            SB_Checkout_Argument("doInventory", arguments_i.doInventory),
            SB_Checkout_Argument("order", arguments_i.order),
            SB_Checkout_Argument("basket", arguments_i.basket),
            SB_Checkout_Argument("step", arguments_i.settle ? "settle" : "place")};
}

// sealedAction_i is the name the query is sealed under and must belong to action_i, which picks
// the address. Callers pass the two as a pair.
OXAAPI_Status SB_Checkout_Ask(OXAModuleInfo* info_i, const OXAString& basketURL_i, const OXAStringID& action_i,
                              const char* sealedAction_i, const SBQuery& query_i, const OXAString* itemTemplate_i,
                              SBReplyKind kind_i, OXAString& body_o)
{
    // Kept apart from the query so that the error reports log the address without it.
    const OXAString url = ActionURL(basketURL_i, action_i);
    OXAString query;
    // Nothing has been sent yet when sealing fails, so the basket site sees no request.
    if (!SB_SealQuery(info_i, sealedAction_i, query_i, query)) {
        OXAGlueSetErrorInformation(info_i, "The checkout could not seal its request to the basket site.",
                                   "Please see the server's log: the module key is unusable.");
        return kOXAStatusGeneralError;
    }
    OXAHTTP client;
    client.SetURL(url + "?" + query);
    client.SetConnectTimeout(kConnectTimeout);
    client.SetReplyTimeout(kReplyTimeout);
    // Only a list request brings a template and becomes a POST. The sealed query stays in the
    // address in either case.
    if (itemTemplate_i) {
        client.SetMethod(OXAHTTP::kPOSTMethod);
        client.AddPostArgument("template", *itemTemplate_i);
    }
    // No answer came at all, so there is no status code to judge and the parameter is not blamed.
    if (!client.Process(true))
        return ReportBasketSite(info_i, url, client.GetFailureReason(), false);
    const OXAString headers = client.GetResponseHeaders();
    body_o = client.GetResponseData();
    if (SB_Checkout_IsAcceptedReply(headers, body_o, kind_i))
        return kOXAStatusSuccess;
    const OXAString code = StatusCode(headers);
    // Empties the refused reply's text, so that a caller who overlooks the status does not show an
    // error page as a product list.
    body_o.Empty();
    // A 200 that was refused means the content was wrong: for example a list without its blank
    // line, or an empty answer to placing an order.
    if (code == "200")
        return ReportBasketSite(info_i, url, "its answer is not what the checkout asked for", false);
    // Only a 404 blames the shoppingBasketURL parameter; a 500, say, is reported as a site that
    // did not answer, with its status line in the log.
    return ReportBasketSite(info_i, url,
                            code.IsEmpty() ? OXAString("no HTTP reply") : "status \"" + StatusLine(headers) + "\"",
                            code == "404");
}

// Judges a reply by its status first and then by the least its kind must contain.
bool SB_Checkout_IsAcceptedReply(const OXAString& headers_i, const OXAString& body_i, SBReplyKind kind_i)
{
    if (StatusCode(headers_i) != "200")
        return false;
    // Any body will do for the configuration, even an empty one.
    if (kind_i == kSBReplyConfiguration)
        return true;
    if (kind_i == kSBReplyPlaceOrder)
        return body_i.IsNotEmpty();
    // Must come before the blank-line test, since an inventory error is accepted without totals.
    // The caller therefore gets success for it and has to look for the identifier itself.
    if (kind_i == kSBReplySendList && body_i.BeginsWith(kSBInventoryErrorIdentifier, kOXAIgnoreCase))
        return true;
    // A list must hold the blank line at which SB_Checkout_SplitProductList parts the lines from
    // the totals.
    return body_i.Contains("\r\n\r\n");
}

OXAAPI_Status SB_Checkout_GetProductList(OXAModuleInfo* info_i, const OXAString& basketURL_i,
                                         const OXAString& token_i, const SBProductListArguments& arguments_i,
                                         OXAString& itemTemplate_io, OXAString& body_o)
{
    // The order message keeps its template's line layout.
    if (!arguments_i.sendOrder) {
        // Changes the caller's own template, not a copy: for the confirm list it comes back
        // without line breaks and tabs.
        itemTemplate_io.ReplaceAll('\r', OXAString());
        itemTemplate_io.ReplaceAll('\n', OXAString());
        itemTemplate_io.ReplaceAll('\t', OXAString());
    }
    if (const OXAAPI_Status status = SB_Checkout_Ask(
            info_i, basketURL_i,
            arguments_i.sendOrder ? ourSBAction_BuildSendOrderProductList : ourSBAction_BuildConfirmOrderProductList,
            arguments_i.sendOrder ? kSBActionName_BuildSendOrderProductList : kSBActionName_BuildConfirmOrderProductList,
            SB_Checkout_ProductListQuery(token_i, arguments_i), &itemTemplate_io,
            arguments_i.sendOrder ? kSBReplySendList : kSBReplyConfirmList, body_o))
        return status;
    // Rendered from the basket's stored lines: it never runs here.
    OXAStringUtility::NeutralizeEngineTags(body_o);
    return kOXAStatusSuccess;
}

// Expects the lines, a blank line, then four totals and a digest separated by commas.
bool SB_Checkout_SplitProductList(const OXAString& body_i, OXAString& lines_o, OXAString (&totals_o)[4],
                                  OXAString* digest_o)
{
    // Cleared first, so that a body without totals, or with fewer than four, leaves empty texts
    // and not those of an earlier call.
    for (OXAString& total : totals_o)
        total.Empty();
    if (digest_o)
        digest_o->Empty();
    OXAUInt32 at = 0;
    // Searches from the end because the lines may hold blank lines of their own. With "A", blank
    // line, "B", blank line, "1,2,3,4,ab", the lines keep "A" and "B", the totals are 1 to 4 and
    // the digest is "ab". A body under 4 characters cannot hold the separator.
    if (body_i.GetLength() < 4 ||
        !body_i.Find("\r\n\r\n", body_i.GetLength(), body_i.GetLength(), kOXASearchBackward, at)) {
        // Without a separator the whole body is handed over as lines, and the result tells that
        // there are no totals.
        lines_o = body_i;
        return false;
    }
    lines_o = body_i.GetSubstring(0, at);
    // Skips the separator's own 4 characters, CR LF twice.
    const OXATokenizedString totals(body_i.GetSubstring(at + 4, kOXAToEnd), ",");
    // Stops at the tokens present: "5,6" fills the first two totals. The digest is the fifth
    // token, after the four totals.
    for (OXAUInt32 i = 0; i < 4 && i < totals.GetTokenCount(); ++i)
        totals_o[i] = totals[i];
    if (digest_o)
        *digest_o = totals[4];
    return true;
}
