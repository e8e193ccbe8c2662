// oxaSendOrder: the checkout's last step (see ShoppingBasketSendOrder.h).
#include "ShoppingBasketSendOrder.h"

#include "OXAModuleAPIGlue.h"
#include "OXARandomNumber.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"
#include "OXATokenizedString.h"
#include "ShoppingBasketDisplay.h"
#include "ShoppingBasketModule.h"
#include "ShoppingBasketOrderFiles.h"
#include "ShoppingBasketPlaceOrder.h"
#include "ShoppingBasketProductList.h"

namespace {

// Turns a basket into an order through up to three passes of the same tag, with ProcessSendOrder
// choosing the pass by the parameters given. The first pass fetches the product list from the
// basket site, builds the message and writes the tags of the later passes. The filing pass,
// written when the order is filed or enciphered, files and mails the finished text; the placing
// pass has the basket site take the stock and empty the basket. The passes share a step text and a
// failure text, kept in page variables named by the order's identifier. Filing has to come before
// placing, which stops when filing failed.
const OXAStringID kSendOrderParameter_To("to", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_From("from", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_MailServer("mailServer", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_Subject("subject", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_ReplyTo("replyTo", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_CC("cc", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_BCC("bcc", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_AttachmentData("attachmentData", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_AttachmentFileLocation("attachmentFileLocation", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_PriceRule("priceRule", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_ShippingRule("shippingRule", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_TaxRule("taxRule", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_CustomerLocation("customerLocation", kOXAIgnoreCase);
// The later passes' own parameters (written by the first pass).
const OXAStringID kSendOrderParameter_SealedOrder("sealedOrder", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_OrderFile("orderFile", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_PrepareOrder("prepareOrder", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_PlaceOrder("placeOrder", kOXAIgnoreCase);

// Page variables of one order, named with its identifier appended: its
// steps' arguments for the placing pass, and why it was not filed or sent.
const char kOrderStepVariable[] = "oxaSBOrder";
const char kOrderFailureVariable[] = "oxaSBOrderFailure";

const char kSendOrder_BeginTemplateDelimiter[] = "<!-- Begin Template -->";
const char kSendOrder_EndTemplateDelimiter[] = "<!-- End Template -->";
const char kSendOrder_DefaultSubject[] = "SB Order";
// Serves both as the name of the cookie that is cleared and as the name of the token argument in
// the inventory error URL.
const char kSBIdentifier_Token[] = "oxaToken";
// A line number counted from 1 is appended to these three, as in productID1, quantity1 and
// inventory1.
const char kSBInventoryErrorProductIDPrefix[] = "productID";
const char kSBInventoryErrorQuantityPrefix[] = "quantity";
const char kSBInventoryErrorInventoryPrefix[] = "inventory";
const char kSBPaymentMethod_CreditCard[] = "Credit Card";
const char kSBPaymentMethod_PurchaseOrder[] = "Purchase Order";
const char kSBAdminCustomerInfoGatheringMethod_Manual[] = "Manual";
const char kSBTextFileNamingScheme_Token[] = "Token";
const char kSBDefaultOrderFolder[] = "Orders";
// This text and the next are left in the failure variable by the filing pass and become the error
// the placing pass reports.
const char kSendOrder_NotEnciphered[] = "The order could not be enciphered, so it was not sent.";
const char kSendOrder_NotFiled[] = "The order could not be filed, so it was not placed.";
const char kArmourBegin[] = "-----BEGIN PGP MESSAGE-----";
const char kArmourEnd[] = "-----END PGP MESSAGE-----";
// Subtotal, shipping total, tax, total: the order of the totals line.
const char* const kTotalsPlaceholders[4] = {"&oxaSBSubtotal;", "&oxaSBShippingTotal;", "&oxaSBTax;",
                                            "&oxaSBTotal;"};

bool Is(const OXAString& value_i, const char* word_i)
{
    // Compares the whole word without regard to case, so "YES" counts as "yes" and an empty
    // setting does not.
    return value_i.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual;
}

OXAString Number(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

// Random bytes from the system, as upper-case hex digits.
OXAString NewRandomHex(OXAUInt32 count_i)
{
    // The buffer bounds count_i at 32. The callers ask for 16 and 10 bytes, which become 32 and 20
    // hex digits.
    char bytes[32];
    OXARandomNumber::GetRandomBytes(bytes, count_i);
    return OXAStringUtility::GetHexCodesFromString(OXAString(bytes, count_i));
}

OXAString Parameter(OXAModuleInfo* info_i, const OXAStringID& name_i)
{
    // An absent parameter and an empty one both come back empty. Where the difference matters, as
    // for replyTo and orderFile, the glue function is called directly for its result.
    OXAString value;
    OXAGlueGetTagParameter(info_i, name_i, 0, value, OXAString());
    return value;
}

// A quote would end the attribute it is written into and let the rest of
// the value write markup of its own.
OXAAPI_Status RefuseQuote(OXAModuleInfo* info_i, const OXAString& what_i)
{
    OXAGlueSetErrorInformation(info_i, "The " + what_i + " holds a double quote.",
                               "Please remove the double quote from the " + what_i + ".");
    return kOXAStatusInvalidParameterValue;
}

// The mail a pass is to send. An empty "to" means no mail, and the other fields are then left
// unread. hasReplyTo is kept apart because a replyTo that is given but empty is still written out.
struct MailParameters
{
    OXAString to, from, mailServer, subject, replyTo;
    bool hasReplyTo = false;
    std::vector<OXAString> cc, bcc, attachmentData, attachmentFileLocation;
};

// Occurrences up to the first absent or empty one.
std::vector<OXAString> Repeated(OXAModuleInfo* info_i, const OXAStringID& name_i)
{
    std::vector<OXAString> values;
    OXAString value;
    // A gap ends the list: cc="a", cc="", cc="b" yields only "a".
    for (unsigned int index = 0;
         OXAGlueGetTagParameter(info_i, name_i, index, value, OXAString()) && value.IsNotEmpty(); ++index)
        values.push_back(value);
    return values;
}

// Runs in the first pass and again in the filing pass, which receives the values as attributes
// written by MailAttributes. The same checks therefore apply to both.
OXAAPI_Status ReadMailParameters(OXAModuleInfo* info_i, MailParameters& mail_o)
{
    mail_o.to = Parameter(info_i, kSendOrderParameter_To);
    // Without a recipient the order is still placed, so "from" and "mailServer" are not demanded.
    // Callers test mail.to before they write any mail.
    if (mail_o.to.IsEmpty())
        return kOXAStatusSuccess;
    if (!OXAGlueGetRequiredTagParameter(info_i, kSendOrderParameter_From, 0, mail_o.from) ||
        !OXAGlueGetRequiredTagParameter(info_i, kSendOrderParameter_MailServer, 0, mail_o.mailServer))
        return kOXAStatusMissingRequiredParameter;
    mail_o.hasReplyTo = OXAGlueGetTagParameter(info_i, kSendOrderParameter_ReplyTo, 0, mail_o.replyTo, OXAString());
    OXAGlueGetTagParameter(info_i, kSendOrderParameter_Subject, 0, mail_o.subject,
                           OXAString(kSendOrder_DefaultSubject));
    mail_o.cc = Repeated(info_i, kSendOrderParameter_CC);
    mail_o.bcc = Repeated(info_i, kSendOrderParameter_BCC);
    mail_o.attachmentData = Repeated(info_i, kSendOrderParameter_AttachmentData);
    mail_o.attachmentFileLocation = Repeated(info_i, kSendOrderParameter_AttachmentFileLocation);

    // These five and the four lists below are all the values MailAttributes writes between quotes.
    // A new mail parameter has to be added here as well as there.
    const std::pair<const char*, const OXAString*> singles[] = {{"to", &mail_o.to},
                                                                {"from", &mail_o.from},
                                                                {"mailServer", &mail_o.mailServer},
                                                                {"subject", &mail_o.subject},
                                                                {"replyTo", &mail_o.replyTo}};
    for (const auto& single : singles)
        if (single.second->Contains("\""))
            return RefuseQuote(info_i, OXAString("\"") + single.first + "\" parameter value");
    const std::pair<const char*, const std::vector<OXAString>*> lists[] = {
        {"cc", &mail_o.cc},
        {"bcc", &mail_o.bcc},
        {"attachmentData", &mail_o.attachmentData},
        {"attachmentFileLocation", &mail_o.attachmentFileLocation}};
    for (const auto& list : lists)
        for (const OXAString& value : *list.second)
            if (value.Contains("\""))
                return RefuseQuote(info_i, OXAString("\"") + list.first + "\" parameter value");
    return kOXAStatusSuccess;
}

// " to=\"...\" from=..." in the mail tag's order.
OXAString MailAttributes(const MailParameters& mail_i)
{
    // Each attribute starts with a space, so the result can follow a tag name directly. Values go
    // in unescaped, which relies on ReadMailParameters having refused double quotes.
    OXAString attributes;
    attributes << " to=\"" << mail_i.to << "\" from=\"" << mail_i.from << "\" mailServer=\"" << mail_i.mailServer
               << "\" subject=\"" << mail_i.subject << "\"";
    if (mail_i.hasReplyTo)
        attributes << " replyTo=\"" << mail_i.replyTo << "\"";
    const std::pair<const char*, const std::vector<OXAString>*> lists[] = {
        {" cc=\"", &mail_i.cc},
        {" bcc=\"", &mail_i.bcc},
        {" attachmentData=\"", &mail_i.attachmentData},
        {" attachmentFileLocation=\"", &mail_i.attachmentFileLocation}};
    for (const auto& list : lists)
        for (const OXAString& value : *list.second)
            attributes << list.first << value << "\"";
    return attributes;
}

OXAString MailMarkup(const MailParameters& mail_i, const OXAString& message_i)
{
    return "<oxaSendMail" + MailAttributes(mail_i) + ">\r\n" + message_i + "\r\n</oxaSendMail>";
}

OXAString Passphrase(const OXASBConfiguration& configuration_i)
{
    OXAString passphrase = configuration_i.Get(kSBConfig_PGPPassphrase);
    // Only the end is trimmed: "secret \r\n" becomes "secret", while leading blanks stay part of
    // the passphrase. One made up of blanks alone becomes empty, which CheckOrderOptions refuses
    // when the order is to be enciphered.
    passphrase.TrimRight(" \t\r\n", kOXAToEnd);
    return passphrase;
}

// The first "<" + each quote of the template's tag, as the marking of the
// basket site's answer left them.
OXAString Marked(const char* text_i)
{
    OXAString marked = text_i;
    // The pattern to search for is made by the marking function itself instead of being spelled
    // out, so the search keeps matching if the marked form changes.
    OXAStringUtility::NeutralizeEngineTags(marked);
    return marked;
}

// One armoured message and nothing else: what oxaPGP gives.
bool IsArmour(const OXAString& text_i)
{
    // Text around the message makes this fail, so the caller has to trim blanks and line breaks
    // first.
    if (!text_i.BeginsWith(kArmourBegin) || !text_i.EndsWith(kArmourEnd))
        return false;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        const char byte = text_i[i];
        const bool line = byte == '\r' || byte == '\n';
        // Printable ASCII and line breaks pass, except four characters that could begin or end
        // markup; the base64 alphabet of an armoured message has none of them. Bytes above 127
        // fail whether char is signed (below the blank) or unsigned (above "~").
        if (!line && (byte < ' ' || byte > '~' || byte == '<' || byte == '"' || byte == '&' || byte == '{'))
            return false;
    }
    return true;
}

OXAAPI_Status RefuseOrderFile(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The order file location is not allowed.",
                               "Please set the order folder to a path inside the page's folder.");
    return kOXAStatusNotAuthorized;
}

OXAAPI_Status RefuseStep(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The order could not be read.",
                               "Please let the first oxaSendOrder pass write the order's later passes.");
    return kOXAStatusInvalidParameterValue;
}

SBPendingOrder Pending(const SendOrderStep& step_i)
{
    // The braces fill the record by position, so the order of these values matters. They are the
    // fields SettleOrder needs to ask about this order from a later checkout's page.
    return {step_i.place.order, step_i.basketURL, step_i.place.odbcDataSource, step_i.place.odbcUsername,
            step_i.place.token};
}

// The filing pass: <oxaSendOrder prepareOrder="steps" orderFile="base"
// to=...>message</oxaSendOrder>, or with sealedOrder="yes" around the
// oxaPGP tag. Its body has been processed (the qualifier lines, oxaPGP):
// the basket files those bytes itself, with the line end a file tag adds
// (an order is filed also where no file tag runs), then writes the mail
// markup with them: only a filed order is mailed. An order to be
// enciphered is filed and mailed only as one armoured message; whatever
// else stands there (nothing when oxaPGP is switched off, the tag itself
// when its module does not run) is neither, and the main log says why. A
// failure writes nothing here (not an error page: it would show this tag
// and its clear order): the placing pass says it.
OXAAPI_Status SendOrder_RunPrepare(OXAModuleInfo* info_i, OXAString& output_io)
{
    MailParameters mail;
    if (const OXAAPI_Status status = ReadMailParameters(info_i, mail))
        return status;
    OXAString baseName;
    // Presence counts here, not content: orderFile="" makes file true and is then refused, because
    // an empty path is not a confined one.
    const bool file = OXAGlueGetTagParameter(info_i, kSendOrderParameter_OrderFile, 0, baseName, OXAString());
    if (file && !SendOrder_IsConfinedFolder(baseName))
        return RefuseOrderFile(info_i);
    SendOrderStep step;
    if (!SendOrder_ReadStep(Parameter(info_i, kSendOrderParameter_PrepareOrder), step))
        return RefuseStep(info_i);
    // The body comes without the line breaks that frame it; the order's own
    // text ends in one.
    OXAString text = OXAGlueGetTagBody(info_i) + "\r\n";
    const bool sealed = Is(Parameter(info_i, kSendOrderParameter_SealedOrder), "yes");
    if (sealed) {
        // IsArmour wants the markers at the very start and end, so the line end added above goes
        // again. The filed copy gets it back below.
        text.Trim(" \t\r\n", kOXAToEnd);
        if (!IsArmour(text)) {
            OXAGlueAddErrorToServerLog(info_i, "oxaSendOrder: the order was not enciphered (is oxaPGP switched "
                                               "off or its module not loaded here?), so it was neither mailed nor "
                                               "filed.");
            // Success is returned on purpose, so that the page goes on to the placing tag, which
            // finds this text under the order's identifier and fails with it.
            OXAGlueSetPageVariable(info_i, kOrderFailureVariable + step.place.order, kSendOrder_NotEnciphered);
            return kOXAStatusSuccess;
        }
    }
    // The file is written before any mail markup, so a filing failure also means no mail. Without
    // an orderFile parameter the call is skipped and the order is only mailed.
    if (file && !SB_PrepareOrderFile(info_i, Pending(step), baseName, sealed ? text + "\r\n" : text)) {
        OXAGlueSetPageVariable(info_i, kOrderFailureVariable + step.place.order, kSendOrder_NotFiled);
        return kOXAStatusSuccess;
    }
    if (mail.to.IsNotEmpty())
        output_io << MailMarkup(mail, text);
    // Where the file tag stood, its line break.
    if (file)
        output_io << "\r\n";
    return kOXAStatusSuccess;
}

// The checks that need no answer from the basket site: a failure leaves
// the basket as it is.
OXAAPI_Status CheckOrderOptions(OXAModuleInfo* info_i, const OXASBConfiguration& configuration_i)
{
    // Each group of checks applies only while its option is "yes", so an unusable value of a
    // switched-off option does not stop an order.
    if (Is(configuration_i.Get(kSBConfig_EncryptOrder), "yes")) {
        const OXAString passphrase = Passphrase(configuration_i);
        if (passphrase.IsEmpty()) {
            OXAGlueSetErrorInformation(info_i, "The order is to be enciphered, but the basket has no usable "
                                               "passphrase.",
                                       "Please set the PGP passphrase on the basket's order processing options.");
            return kOXAStatusInvalidValue;
        }
        // The passphrase is written into an attribute of the oxaPGP tag.
        if (passphrase.Contains("\""))
            return RefuseQuote(info_i, "PGP passphrase");
    }
    if (Is(configuration_i.Get(kSBConfig_WriteOrderFile), "yes")) {
        const OXAString& folder = configuration_i.Get(kSBConfig_OrderFileFolder);
        // An empty folder passes because SendOrder_OrderBaseName puts the default folder in its
        // place.
        if (folder.IsNotEmpty() && !SendOrder_IsConfinedFolder(folder)) {
            OXAGlueSetErrorInformation(info_i, "The order folder must be a relative path without \".\" or \"..\".",
                                       "Please set the order folder to a path inside the page's folder.");
            return kOXAStatusNotAuthorized;
        }
    }
    // The URL ends up in the url attribute of the oxaRedirect tag, and only when inventory is on.
    if (Is(configuration_i.Get(kSBConfig_Inventory), "yes") &&
        configuration_i.Get(kSBConfig_InventoryRedirectURL).Contains("\""))
        return RefuseQuote(info_i, "inventory error URL");
    return kOXAStatusSuccess;
}

// A shortfall with nowhere to send the visitor: the tag fails, naming the
// products; the basket site has left basket and stock as they were.
OXAAPI_Status ReportShortfall(OXAModuleInfo* info_i, const OXAString& productList_i)
{
    OXAString products;
    const OXATokenizedString lines(productList_i, "\r\n");
    for (OXAUInt32 i = 0; i < lines.GetTokenCount(); ++i) {
        const OXATokenizedString fields(lines[i], "\t");
        // Field 1 names the product, so a line without a second field has nothing to report and is
        // passed over.
        if (fields.GetTokenCount() < 2)
            continue;
        // The names go into an error text, so they are HTML-encoded here.
        products << (products.IsEmpty() ? "" : ", ") << OXAStringUtility::GetHTMLEncodedString(fields[1]);
    }
    OXAGlueSetErrorInformation(info_i, "There is not enough stock for these products: " + products + ".",
                               "Please lower the quantities in your basket and send the order again.");
    return kOXAStatusOperationFailed;
}

// The first pass. Parameters and options are checked before the basket site is asked for anything,
// and the later passes are written only once there is a basket with lines and no shortfall.
// Placing itself is left to the last tag written.
OXAAPI_Status SendOrder_BuildSendMail(OXAModuleInfo* info_i, const SBCheckoutParameters& parameters_i,
                                      const OXAString& token_i, const OXASBConfiguration& configuration_i,
                                      const PostArgumentSetStruct& fields_i, OXAString& output_io)
{
    MailParameters mail;
    if (const OXAAPI_Status status = ReadMailParameters(info_i, mail))
        return status;
    if (const OXAAPI_Status status = CheckOrderOptions(info_i, configuration_i))
        return status;
    const SendOrderBody body = SendOrder_ReadBody(OXAGlueGetTagBody(info_i));

    SBProductListArguments arguments;
    arguments.odbcDataSource = parameters_i.odbcDataSource;
    arguments.odbcUsername = parameters_i.odbcUsername;
    arguments.priceRule = Parameter(info_i, kSendOrderParameter_PriceRule);
    arguments.shippingRule = Parameter(info_i, kSendOrderParameter_ShippingRule);
    arguments.taxRule = Parameter(info_i, kSendOrderParameter_TaxRule);
    arguments.customerLocation = Parameter(info_i, kSendOrderParameter_CustomerLocation);
    arguments.sendOrder = true;
    arguments.doInventory = configuration_i.Get(kSBConfig_Inventory);
    // This identifier ties the passes together: it names the page variables, goes into the order's
    // pending record and is the value of the placeOrder parameter.
    arguments.order = NewRandomHex(16);
    OXAString itemTemplate = body.itemTemplate;
    OXAString answer;
    if (const OXAAPI_Status status = SB_Checkout_GetProductList(info_i, parameters_i.shoppingBasketURL, token_i,
                                                                arguments, itemTemplate, answer))
        return status;
    // Only the default template brings qualifier tags of its own that have to work again. The
    // answer to a page's own template stays marked.
    if (body.defaultMessage)
        SendOrder_RestoreQualifierTags(answer);

    OXAString productList;
    OXAString totals[4];
    OXAString digest;
    // The inventory check below looks at the very start of productList, so the page's own text is
    // put in front only when the split reports success.
    if (SB_Checkout_SplitProductList(answer, productList, totals, &digest) && body.lead.IsNotEmpty())
        productList = body.lead + productList + body.trail;

    if (Is(configuration_i.Get(kSBConfig_Inventory), "yes")) {
        OXAString query;
        if (SendOrder_InventoryErrorCheck(productList, token_i, query)) {
            const OXAString& url = configuration_i.Get(kSBConfig_InventoryRedirectURL);
            // Without a URL the tag itself reports the shortfall; with one, the visitor is sent
            // there with the products in the query.
            if (url.IsEmpty())
                return ReportShortfall(info_i, productList);
            // The cookie is emptied, but the token still travels in the query of the redirect.
            OXAGlueSetHTTPResponseHeader(info_i, "Set-Cookie", OXAString(kSBIdentifier_Token) + "=; path=/; ");
            // The redirect is assigned as the whole output, and no filing or placing tag is
            // written beside it.
            output_io = "<oxaRedirect url=\"" + url + query + "\">";
            return kOXAStatusSuccess;
        }
    }
    // The basket site names no basket without lines.
    if (digest.IsEmpty()) {
        OXAGlueSetErrorInformation(info_i, "The basket is empty, so the order was not placed.",
                                   "Please put the products into the basket before sending the order.");
        return kOXAStatusNotFound;
    }

    OXAString message =
        SendOrder_BuildSendMail_BuildMessage(info_i, productList, configuration_i, fields_i, body.defaultMessage);
    // The totals are filled in after the message is complete, so the placeholders work in the
    // default message as well as in a page's own text.
    for (int i = 0; i < 4; ++i)
        message.ReplaceAll(kTotalsPlaceholders[i], totals[i], kOXAIgnoreCase);

    // The later passes: the order filed (and mailed), then placed.
    SendOrderStep step;
    step.basketURL = parameters_i.shoppingBasketURL;
    step.place.token = token_i;
    step.place.odbcDataSource = parameters_i.odbcDataSource;
    step.place.odbcUsername = parameters_i.odbcUsername;
    step.place.doInventory = arguments.doInventory;
    step.place.order = arguments.order;
    // The digest goes back to the basket site with the placing request, to say which basket
    // content this order was written for.
    step.place.basket = digest;
    step.file = Is(configuration_i.Get(kSBConfig_WriteOrderFile), "yes");
    const OXAString stepText = SendOrder_StepText(step);
    // The filing tag carries the step text as an attribute, while the placing tag carries only the
    // identifier and looks the text up here.
    OXAGlueSetPageVariable(info_i, kOrderStepVariable + step.place.order, stepText);
    // Ten random bytes give the 20 hex digits at the end of a file name that is built from the
    // time.
    const OXAString fileAttribute =
        step.file ? " orderFile=\"" + SendOrder_OrderBaseName(configuration_i, token_i, OXATimestamp(),
                                                              NewRandomHex(10)) + "\""
                  : OXAString();
    const bool sealed = Is(configuration_i.Get(kSBConfig_EncryptOrder), "yes");
    // Left empty without a recipient, so the filing pass finds no "to" and sends no mail.
    const OXAString mailAttributes = mail.to.IsEmpty() ? OXAString() : MailAttributes(mail);
    // An order to be enciphered takes this path even when no file is wanted, because the filing
    // pass is where the enciphered result is checked. Plain text is framed by line breaks, which
    // the tag's body comes without. With neither option on, the mail tag is written directly.
    if (sealed || step.file)
        // Filed, then mailed, by the filing pass: only what it filed is sent.
        output_io << "<oxaSendOrder prepareOrder=\"" << stepText << "\"" << (sealed ? " sealedOrder=\"yes\"" : "")
                  << mailAttributes << fileAttribute << ">" << (sealed ? "" : "\r\n") << message
                  << (sealed ? "" : "\r\n") << "</oxaSendOrder>";
    else if (mail.to.IsNotEmpty())
        output_io << MailMarkup(mail, message);
    // Written last and also when there is neither mail nor file, since this pass is what takes the
    // stock and empties the basket.
    output_io << "<oxaSendOrder placeOrder=\"" << step.place.order << "\"></oxaSendOrder>";
    return kOXAStatusSuccess;
}

// The placing pass's failure: the page says the order was not placed.
OXAAPI_Status NotPlaced(OXAModuleInfo* info_i, const OXAString& why_i)
{
    OXAGlueSetErrorInformation(info_i, why_i,
                               "Your basket and the stock are as they were: please send the order again.");
    return kOXAStatusOperationFailed;
}

// One step of the order on the basket site: 0 with its answer, or the
// failure's status (its texts set, logged).
OXAAPI_Status AskBasketSite(OXAModuleInfo* info_i, const OXAString& basketURL_i, const SBPlaceArguments& arguments_i,
                            OXAString& answer_o)
{
    // Placing and settling are the same action and differ only in the settle flag of the
    // arguments.
    return SB_Checkout_Ask(info_i, basketURL_i, ourSBAction_PlaceOrder, kSBActionName_PlaceOrder,
                           SB_Checkout_PlaceQuery(arguments_i), nullptr, kSBReplyPlaceOrder, answer_o);
}

// What the basket site says became of an order of a checkout that stopped.
OXAString SettleOrder(OXAModuleInfo* info_i, const SBPendingOrder& order_i)
{
    // Used by SB_RecoverOrderFiles as its callback. The inventory setting and the basket digest
    // are not part of the record, so they stay unset in this request.
    SBPlaceArguments arguments;
    arguments.token = order_i.token;
    arguments.odbcDataSource = order_i.odbcDataSource;
    arguments.odbcUsername = order_i.odbcUsername;
    arguments.order = order_i.order;
    arguments.settle = true;
    OXAString answer;
    // A nonzero status is a failure. The empty result then tells the caller that nothing was
    // learned about the order.
    if (AskBasketSite(info_i, order_i.basketURL, arguments, answer))
        return OXAString();
    // Only the first line, the state, is handed back; the reason after it is dropped.
    return OXATokenizedString(answer, "\r\n")[0];
}

// The placing pass: <oxaSendOrder placeOrder="order"></oxaSendOrder>, after
// the filing and the mail. The basket site places the order (takes the
// stock, empties the basket); placed, the order file stays and the token
// cookie is cleared. Otherwise the file goes and the tag fails saying why,
// basket and stock as they were. An answer that was lost is asked for
// again; without one the order's record stays for the next checkout to
// settle. Records of checkouts that stopped are settled first.
OXAAPI_Status SendOrder_RunPlace(OXAModuleInfo* info_i)
{
    const OXAString order = Parameter(info_i, kSendOrderParameter_PlaceOrder);
    OXAString stepText;
    OXAGlueGetPageVariable(info_i, kOrderStepVariable + order, stepText, OXAString());
    SendOrderStep step;
    // An unknown identifier finds no variable, and its empty text does not read as a step. The
    // comparison makes sure the step found is the one of this very order.
    if (!SendOrder_ReadStep(stepText, step) || step.place.order != order)
        return RefuseStep(info_i);
    SB_RecoverOrderFiles(info_i, SettleOrder);
    OXAString failure;
    OXAGlueGetPageVariable(info_i, kOrderFailureVariable + order, failure, OXAString());
    // Catches a filing pass that left no failure text but no pending record either, for example
    // one that was refused or did not run. The basket site has not been asked to place anything at
    // this point.
    if (failure.IsEmpty() && step.file && !SB_HasPendingOrder(info_i, order))
        failure = kSendOrder_NotFiled;
    if (failure.IsNotEmpty())
        return NotPlaced(info_i, failure);

    OXAString answer;
    // A failed request leaves open whether the order was placed, so the site is asked once more
    // with settle set. If that answer arrives, it is read below like a first one; otherwise the
    // first failure is returned and the file and its record are left alone.
    if (const OXAAPI_Status status = AskBasketSite(info_i, step.basketURL, step.place, answer)) {
        SBPlaceArguments settle = step.place;
        settle.settle = true;
        if (AskBasketSite(info_i, step.basketURL, settle, answer))
            return status;
    }
    // Starting from the full length makes an answer without a line break all state and no reason.
    // With "X\r\nbusy" the break is at 1, so the state is "X" and the reason starts at 3, past
    // both characters.
    OXAUInt32 end = answer.GetLength();
    answer.Find("\r\n", 0, answer.GetLength(), 0, end);
    const OXAString state = answer.GetSubstring(0, end);
    const OXAString reason = end < answer.GetLength() ? answer.GetSubstring(end + 2, kOXAToEnd) : OXAString();
    if (state == kSBOrderPlaced) {
        // The last argument tells whether the order was placed: true here keeps the file, false
        // further down removes it.
        if (step.file)
            SB_FinishOrderFile(info_i, order, true);
        OXAGlueSetHTTPResponseHeader(info_i, "Set-Cookie", OXAString(kSBIdentifier_Token) + "=; path=/; ");
        return kOXAStatusSuccess;
    }
    // Neither placed nor abandoned means the outcome is still open, so the order file is not
    // finished either way.
    if (state != kSBOrderAbandoned) {
        OXAGlueAddErrorToServerLog(info_i, "oxaSendOrder: the basket site is still placing an order whose answer "
                                           "did not come; the next checkout settles it.");
        return NotPlaced(info_i, "The basket site did not answer in time, so the order was not placed.");
    }
    if (step.file)
        SB_FinishOrderFile(info_i, order, false);
    // A shortfall found while placing comes in the same line format as one found while listing, so
    // the same report reads it. The redirect URL is not used in this pass.
    if (reason.BeginsWith(kSBInventoryErrorIdentifier, kOXAIgnoreCase))
        return ReportShortfall(info_i, reason);
    // Any reason other than these two, an empty one included, is reported as an interruption.
    return NotPlaced(info_i, reason == "busy"      ? "The basket is being checked out elsewhere, so the order was "
                                                     "not placed."
                             : reason == "changed" ? "The basket changed while the order was sent, so the order "
                                                     "was not placed."
                                                   : "The checkout was interrupted, so the order was not placed.");
}

} // namespace

// Splits the tag's body into the text before the item template, the template and the text after
// it. An empty body selects the default template and the default message.
SendOrderBody SendOrder_ReadBody(const OXAString& body_i)
{
    SendOrderBody body;
    if (body_i.IsEmpty()) {
        body.itemTemplate = SendOrder_GetDefaultTemplate();
        body.defaultMessage = true;
        return body;
    }
    // Set first because of the early return below: a body without an end delimiter is sent as it
    // stands, with an empty item template.
    body.lead = body_i;
    const OXAUInt32 length = body_i.GetLength();
    OXAUInt32 end = 0;
    if (!body_i.Find(kSendOrder_EndTemplateDelimiter, 0, length, kOXAIgnoreCase, end))
        return body;
    // The sizeof of the array counts the terminating NUL, hence the minus one.
    const OXAUInt32 endLength = sizeof(kSendOrder_EndTemplateDelimiter) - 1;
    body.trail = body_i.GetSubstring(end + endLength, kOXAToEnd);
    OXAUInt32 begin = 0;
    if (!body_i.Find(kSendOrder_BeginTemplateDelimiter, 0, length, kOXAIgnoreCase, begin))
        return body;
    const OXAUInt32 afterBegin = begin + sizeof(kSendOrder_BeginTemplateDelimiter) - 1;
    // "Hi", begin delimiter, "X", end delimiter, "Bye" has begin 2 and a 23-character delimiter,
    // so afterBegin is 25, end is 26 and the template is "X". With the delimiters in reverse
    // order, the template runs from the begin delimiter to the end of the body.
    body.itemTemplate =
        begin < end ? body_i.GetSubstring(afterBegin, end - afterBegin) : body_i.GetSubstring(afterBegin, kOXAToEnd);
    body.lead = body_i.GetSubstring(0, begin);
    return body;
}

OXAString SendOrder_GetDefaultTemplate()
{
    OXAString text = "\r\n       Quantity:  &oxaDBFieldQuantity;"
                     "\r\n     Product ID:  &oxaDBFieldProductID;"
                     "\r\n           Name:  &oxaDBFieldName;";
    // Each qualifier is wrapped in a tag, so that its line appears only when the value is not
    // empty. SendOrder_RestoreQualifierTags looks for exactly this wording, so a change to the
    // text or to the count of five has to be made in both.
    for (OXAUInt32 k = 1; k <= 5; ++k) {
        const OXAString placeholder = "&oxaDBFieldQualifier" + Number(k) + ";";
        text << "<oxaInlineIf lhs=\"" << placeholder << "\" relationship=\"isNotEmpty\" then=\"\r\n    Qualifier "
             << Number(k) << ":  " << placeholder << "\">";
    }
    text << "\r\n    Total Price:  $&oxaSBItemPriceTotal;\r\n ";
    return text;
}

// Turns the default template's own qualifier tags back into working tags after the answer's
// marking, and leaves other marked text as it is. A tag is recognised by its full shape: the
// opening, a value, the fixed middle with its number, the same value again and the closing. For
// the value "red", "red" has to stand on both sides of the middle.
void SendOrder_RestoreQualifierTags(OXAString& productList_io)
{
    const OXAString opening = Marked("<oxaInlineIf lhs=\"");
    const OXAString closing = Marked("\">");
    OXAUInt32 from = 0;
    OXAUInt32 at = 0;
    // Each turn starts behind the tag just restored, or one character after an opening that
    // matched nothing, so the loop moves forward and ends.
    while (from < productList_io.GetLength() &&
           productList_io.Find(opening, from, productList_io.GetLength() - from, 0, at)) {
        const OXAUInt32 lhs = at + opening.GetLength();
        OXAUInt32 restoredEnd = 0;
        // Zero in restoredEnd means nothing restored yet. It cannot be a real end, because a
        // restored tag is never empty.
        for (OXAUInt32 k = 1; k <= 5 && restoredEnd == 0; ++k) {
            const OXAString plainMiddle = "\" relationship=\"isNotEmpty\" then=\"\r\n    Qualifier " + Number(k) + ":  ";
            const OXAString middle = Marked(plainMiddle.GetCStringAccess());
            OXAUInt32 search = lhs;
            OXAUInt32 found = 0;
            // The value may itself contain the text of the middle, so the first hit need not be
            // the right one. The search goes on until the text before a hit also follows it.
            while (restoredEnd == 0 && search <= productList_io.GetLength() &&
                   productList_io.Find(middle, search, productList_io.GetLength() - search, 0, found)) {
                const OXAString value = productList_io.GetSubstring(lhs, found - lhs);
                const OXAUInt32 then = found + middle.GetLength();
                if (productList_io.GetSubstring(then, value.GetLength() + closing.GetLength()) == value + closing) {
                    const OXAUInt32 end = then + value.GetLength() + closing.GetLength();
                    // Only the fixed parts are written in plain form; the value is copied as it
                    // came, with its marking. Both copies have to stay the same as in the answer.
                    const OXAString tag = "<oxaInlineIf lhs=\"" + value + plainMiddle + value + "\">";
                    productList_io.ReplaceSubstring(at, end - at, tag);
                    // Measured with the new tag's length, because the replacement moves everything
                    // behind it.
                    restoredEnd = at + tag.GetLength();
                }
                search = found + 1;
            }
        }
        from = restoredEnd != 0 ? restoredEnd : at + 1;
    }
}

bool SendOrder_InventoryErrorCheck(const OXAString& productList_i, const OXAString& token_i, OXAString& query_io)
{
    // Anything that does not begin with the identifier is a normal product list; false is returned
    // and the query stays untouched.
    if (!productList_i.BeginsWith(kSBInventoryErrorIdentifier, kOXAIgnoreCase))
        return false;
    query_io << "?" << kSBIdentifier_Token << "=" << token_i;
    const OXATokenizedString lines(productList_i, "\r\n");
    for (OXAUInt32 i = 0; i < lines.GetTokenCount(); ++i) {
        const OXATokenizedString fields(lines[i], "\t");
        // A short line yields empty values instead of an access past its last field.
        const auto field = [&](OXAUInt32 index_i) {
            return index_i < fields.GetTokenCount() ? fields[index_i] : OXAString();
        };
        // Numbers start at 1: a second line with the fields 1 to 3 "A7", "3" and "1" adds
        // "&productID2=A7&quantity2=3&inventory2=1".
        const OXAString number = Number(i + 1);
        query_io << "&" << kSBInventoryErrorProductIDPrefix << number << "=" << field(1) << "&"
                 << kSBInventoryErrorQuantityPrefix << number << "=" << field(2) << "&"
                 << kSBInventoryErrorInventoryPrefix << number << "=" << field(3);
    }
    return true;
}

// Builds the plain text order from the posted customer fields, in blocks for payment, billing and
// shipping, followed by the products. A block without any posted field is left out together with
// its heading.
OXAString SendOrder_BuildSendMail_BuildDefaultMessage(OXAModuleInfo* info_i, const PostArgumentSetStruct& fields_i,
                                                      const OXAString& productList_i)
{
    const auto posted = [&](const OXAString& name_i, OXAString& value_o) {
        // False only for a field that was not posted. One posted empty still gets its label, with
        // nothing behind it.
        if (!OXAGlueGetPostArgument(info_i, name_i, 0, value_o, OXAString()))
            return false;
        // The customer's text is never read as markup on its way out, and
        // keeps to its own line of the message.
        value_o = SB_FoldLineBreaks(value_o);
        OXAStringUtility::NeutralizeEngineTags(value_o);
        return true;
    };
    // The label brings the line break in front of it, so a missing field leaves no blank line.
    const auto line = [&](OXAString& block_io, const char* label_i, const OXAString& name_i) {
        OXAString value;
        if (posted(name_i, value))
            block_io << label_i << value;
    };

    OXAString payment;
    OXAString method;
    // Without a posted method no payment details are written. A method other than the two below is
    // shown by its name alone.
    if (posted(fields_i.PaymentMethod, method)) {
        payment << "\r\n Payment Method:  " << method;
        if (Is(method, kSBPaymentMethod_CreditCard)) {
            line(payment, "\r\n           Type:  ", fields_i.PaymentCCType);
            line(payment, "\r\n         Number:  ", fields_i.PaymentCCNumber);
            OXAString month;
            OXAString year;
            // The expiry is one line made from two fields, so it appears only when both were
            // posted: month 7 and year 2031 give "7/2031".
            if (posted(fields_i.PaymentCCExpMonth, month) && posted(fields_i.PaymentCCExpYear, year))
                payment << "\r\nExpiration Date:  " << month << "/" << year;
            line(payment, "\r\n           Name:  ", fields_i.PaymentCCName);
        } else if (Is(method, kSBPaymentMethod_PurchaseOrder)) {
            line(payment, "\r\n         Number:  ", fields_i.PaymentPONumber);
            line(payment, "\r\n        Company:  ", fields_i.PaymentPOCompany);
        }
    }
    // One index runs through the labels and both field lists, so all three have to keep the same
    // order and length.
    const char* const labels[11] = {"\r\n           Name:  ", "\r\n        Company:  ", "\r\n        Address:  ",
                                    "\r\n           City:  ", "\r\n          State:  ", "\r\n       Province:  ",
                                    "\r\n       Zip Code:  ", "\r\n        Country:  ", "\r\n          Phone:  ",
                                    "\r\n            Fax:  ", "\r\n          Email:  "};
    const OXAString* const billing[11] = {&fields_i.BillingName,    &fields_i.BillingCompany, &fields_i.BillingAddress,
                                          &fields_i.BillingCity,    &fields_i.BillingState,   &fields_i.BillingProvince,
                                          &fields_i.BillingZipCode, &fields_i.BillingCountry, &fields_i.BillingPhone,
                                          &fields_i.BillingFax,     &fields_i.BillingEmail};
    const OXAString* const shipping[11] = {
        &fields_i.ShippingName,    &fields_i.ShippingCompany, &fields_i.ShippingAddress, &fields_i.ShippingCity,
        &fields_i.ShippingState,   &fields_i.ShippingProvince, &fields_i.ShippingZipCode, &fields_i.ShippingCountry,
        &fields_i.ShippingPhone,   &fields_i.ShippingFax,      &fields_i.ShippingEmail};
    OXAString billingBlock;
    OXAString shippingBlock;
    for (int i = 0; i < 11; ++i) {
        line(billingBlock, labels[i], *billing[i]);
        line(shippingBlock, labels[i], *shipping[i]);
    }

    OXAString message;
    if (payment.IsNotEmpty())
        message << "Payment Information\r\n-------------------" << payment;
    if (billingBlock.IsNotEmpty())
        message << (payment.IsNotEmpty() ? "\r\n" : "") << "\r\nBilling Information\r\n-------------------"
                << billingBlock;
    if (shippingBlock.IsNotEmpty())
        message << (billingBlock.IsNotEmpty() ? "\r\n" : "") << "\r\nShipping Information\r\n--------------------"
                << shippingBlock;
    // The four total placeholders are left in the text; SendOrder_BuildSendMail fills them in once
    // the message is returned.
    message << "\r\n\r\nProduct Information\r\n--------------------" << productList_i
            << "\r\n       Subtotal:  $&oxaSBSubtotal;\r\n            Tax:  $&oxaSBTax;"
               "\r\n       Shipping:  $&oxaSBShippingTotal;\r\n          Total:  $&oxaSBTotal;\r\n";
    return message;
}

OXAString SendOrder_BuildSendMail_BuildMessage(OXAModuleInfo* info_i, const OXAString& productList_i,
                                               const OXASBConfiguration& configuration_i,
                                               const PostArgumentSetStruct& fields_i, bool defaultMessage_i)
{
    const OXAString passphrase = Passphrase(configuration_i);
    // In the first pass CheckOrderOptions has already refused an enciphered order without a
    // passphrase, so such an order does not come through here in clear.
    const bool encrypt = Is(configuration_i.Get(kSBConfig_EncryptOrder), "yes") && passphrase.IsNotEmpty();
    OXAString message;
    // Its errors are not suppressed: a failure stops the page before any
    // tag could send or file the order.
    if (encrypt)
        message << "<oxaPGP passphrase=\"" << passphrase << "\">";
    // A page's own body already surrounds the product list at this point, so the list is the whole
    // message.
    message << (defaultMessage_i ? SendOrder_BuildSendMail_BuildDefaultMessage(info_i, fields_i, productList_i)
                                 : productList_i);
    if (encrypt)
        message << "</oxaPGP>";
    return message;
}

// Gives the path of the order file as folder, "/" and name. The filing pass checks the result
// again with SendOrder_IsConfinedFolder.
OXAString SendOrder_OrderBaseName(const OXASBConfiguration& configuration_i, const OXAString& token_i,
                                  const OXATimestamp& now_i, const OXAString& random_i)
{
    const OXAString& folder = configuration_i.Get(kSBConfig_OrderFileFolder);
    OXAString name = (folder.IsEmpty() ? OXAString(kSBDefaultOrderFolder) : folder) + "/";
    // Under this scheme the name is the token alone; the time and the random digits are not used.
    if (Is(configuration_i.Get(kSBConfig_OrderFileNaming), kSBTextFileNamingScheme_Token))
        return name + token_i;
    // Padding keeps the time at six digits, so 9:05:07 becomes "090507". Month and day are
    // separated by dashes and stay unpadded.
    const auto twoDigits = [](OXAUInt32 value_i) { return (value_i < 10 ? "0" : "") + Number(value_i); };
    name << Number(now_i.GetMonth()) << "-" << Number(now_i.GetDay()) << "-" << Number(now_i.GetYear()) << " "
         << twoDigits(now_i.GetHour()) << twoDigits(now_i.GetMinute()) << twoDigits(now_i.GetSecond()) << " "
         << random_i;
    return name;
}

// Packs what the later passes need into one text of eight fields joined by dots.
// SendOrder_ReadStep takes them back by position, so both lists have to change together.
OXAString SendOrder_StepText(const SendOrderStep& step_i)
{
    const OXAString fields[] = {step_i.place.order,         step_i.basketURL,          step_i.place.token,
                                step_i.place.odbcDataSource, step_i.place.odbcUsername, step_i.place.doInventory,
                                step_i.place.basket,         step_i.file ? "yes" : ""};
    OXAString text;
    // Hex digits hold neither a dot nor a quote, so a value cannot break the separation or the
    // attribute the text is written into: "A.B" becomes "412E42".
    for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i)
        text << (i == 0 ? "" : ".") << OXAStringUtility::GetHexCodesFromString(fields[i]);
    return text;
}

bool SendOrder_ReadStep(const OXAString& text_i, SendOrderStep& step_o)
{
    const OXATokenizedString fields(text_i, ".");
    // Empty fields have to count as well: a step without a file ends in a bare dot. A text with
    // another number of fields is refused before step_o is touched.
    if (fields.GetTokenCount() != 8)
        return false;
    OXAString* const values[] = {&step_o.place.order,         &step_o.basketURL,          &step_o.place.token,
                                 &step_o.place.odbcDataSource, &step_o.place.odbcUsername, &step_o.place.doInventory,
                                 &step_o.place.basket};
    for (OXAUInt32 i = 0; i < 7; ++i)
        *values[i] = OXAStringUtility::GetStringFromHexCodes(fields[i]);
    // The last field is only tested for content and not decoded, since it is either empty or the
    // hex form of "yes".
    step_o.file = fields[7].IsNotEmpty();
    // A step without an identifier could not be matched to its page variables or its record.
    return step_o.place.order.IsNotEmpty();
}

// Accepts only a relative path with plain segments. It is applied to the configured folder in the
// first pass and to the whole base name in the filing pass, where the value arrives as a tag
// parameter.
bool SendOrder_IsConfinedFolder(const OXAString& folder_i)
{
    // The quote is refused because the path is written into the orderFile attribute. With the
    // backslash gone too, "/" is the only separator the split below has to know.
    if (folder_i.IsEmpty() || folder_i.BeginsWith("/") || folder_i.Contains("\"") || folder_i.Contains("\\") ||
        OXAStringUtility::IsRunnableOrHiddenPath(folder_i))
        return false;
    const OXATokenizedString segments(folder_i, "/");
    for (OXAUInt32 i = 0; i < segments.GetTokenCount(); ++i)
        if (segments[i].IsEmpty() || segments[i] == "." || segments[i] == "..")
            return false;
    return true;
}

// The entry of the tag. The passes it writes for itself come back through here and are told apart
// by their parameters; a tag with none of those is the page's own and starts the first pass.
OXAAPI_Status ProcessSendOrder(OXAModuleInfo* info_i, OXAString& output_io)
{
    const auto given = [&](const OXAStringID& name_i) {
        OXAString value;
        // Asks whether the parameter is there, not whether it has content. An empty placeOrder
        // therefore still goes to the placing pass, which refuses it, instead of starting a new
        // order.
        return OXAGlueGetTagParameter(info_i, name_i, 0, value, OXAString());
    };
    if (given(kSendOrderParameter_PlaceOrder))
        return SendOrder_RunPlace(info_i);
    // One of the three is enough. A tag with only sealedOrder or orderFile has no step text, so
    // the filing pass refuses it.
    if (given(kSendOrderParameter_PrepareOrder) || given(kSendOrderParameter_SealedOrder) ||
        given(kSendOrderParameter_OrderFile))
        return SendOrder_RunPrepare(info_i, output_io);

    SBCheckoutParameters parameters;
    OXASBConfiguration configuration;
    PostArgumentSetStruct fields;
    OXAString token;
    if (const OXAAPI_Status status =
            SB_Checkout_RunPrologue(info_i, kSBCheckoutSendOrder, parameters, configuration, fields, token))
        return status;
    // With the manual method the required customer fields are not checked here.
    if (!Is(configuration.Get(kSBConfig_CustomerInfoMethod), kSBAdminCustomerInfoGatheringMethod_Manual))
        if (const OXAAPI_Status status =
                SB_Checkout_VerifyRequiredInfo(info_i, configuration, fields, kSBRequiredInfoPostedOrPath))
            return status;
    // Collected separately, so that a failure leaves output_io as it was, without half an order's
    // tags.
    OXAString output;
    if (const OXAAPI_Status status =
            SendOrder_BuildSendMail(info_i, parameters, token, configuration, fields, output))
        return status;
    output_io << output;
    return kOXAStatusSuccess;
}
