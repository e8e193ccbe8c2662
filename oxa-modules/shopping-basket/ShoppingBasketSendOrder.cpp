// oxaSendOrder: the checkout's last step (see ShoppingBasketSendOrder.h).
#include "ShoppingBasketSendOrder.h"

#include "OXAFile.h"
#include "OXAFileSpecification.h"
#include "OXAFolderSpecification.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleFiles.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"
#include "OXATokenizedString.h"
#include "ShoppingBasketProductList.h"

#include <unistd.h>

namespace {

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
// The second pass's own parameters (written by the first pass).
const OXAStringID kSendOrderParameter_SealedOrder("sealedOrder", kOXAIgnoreCase);
const OXAStringID kSendOrderParameter_OrderFile("orderFile", kOXAIgnoreCase);

const char kSendOrder_BeginTemplateDelimiter[] = "<!-- Begin Template -->";
const char kSendOrder_EndTemplateDelimiter[] = "<!-- End Template -->";
const char kSendOrder_DefaultSubject[] = "SB Order";
const char kSBIdentifier_Token[] = "oxaToken";
const char kSBInventoryErrorProductIDPrefix[] = "productID";
const char kSBInventoryErrorQuantityPrefix[] = "quantity";
const char kSBInventoryErrorInventoryPrefix[] = "inventory";
const char kSBPaymentMethod_CreditCard[] = "Credit Card";
const char kSBPaymentMethod_PurchaseOrder[] = "Purchase Order";
const char kSBAdminCustomerInfoGatheringMethod_Manual[] = "Manual";
const char kSBTextFileNamingScheme_Token[] = "Token";
const char kSBDefaultOrderFolder[] = "Orders";
const char kSendOrder_NotEnciphered[] = "The order could not be enciphered, so it was not sent.";
const char kSendOrder_NotFiled[] = "The order could not be filed.";
const char kArmourBegin[] = "-----BEGIN PGP MESSAGE-----";
const char kArmourEnd[] = "-----END PGP MESSAGE-----";
// Subtotal, shipping total, tax, total: the order of the totals line.
const char* const kTotalsPlaceholders[4] = {"&oxaSBSubtotal;", "&oxaSBShippingTotal;", "&oxaSBTax;",
                                            "&oxaSBTotal;"};

constexpr unsigned int kOrderFolderMode = 0700;
constexpr unsigned int kOrderFileMode = 0600;

bool Is(const OXAString& value_i, const char* word_i)
{
    return value_i.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual;
}

OXAString Number(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

OXAString Parameter(OXAModuleInfo* info_i, const OXAStringID& name_i)
{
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
    for (unsigned int index = 0;
         OXAGlueGetTagParameter(info_i, name_i, index, value, OXAString()) && value.IsNotEmpty(); ++index)
        values.push_back(value);
    return values;
}

OXAAPI_Status ReadMailParameters(OXAModuleInfo* info_i, MailParameters& mail_o)
{
    mail_o.to = Parameter(info_i, kSendOrderParameter_To);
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
    passphrase.TrimRight(" \t\r\n", kOXAToEnd);
    return passphrase;
}

// The first "<" + each quote of the template's tag, as the marking of the
// basket site's answer left them.
OXAString Marked(const char* text_i)
{
    OXAString marked = text_i;
    OXAStringUtility::NeutralizeEngineTags(marked);
    return marked;
}

// One armoured message and nothing else: what oxaPGP gives.
bool IsArmour(const OXAString& text_i)
{
    if (!text_i.BeginsWith(kArmourBegin) || !text_i.EndsWith(kArmourEnd))
        return false;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        const char byte = text_i[i];
        const bool line = byte == '\r' || byte == '\n';
        if (!line && (byte < ' ' || byte > '~' || byte == '<' || byte == '"' || byte == '&' || byte == '{'))
            return false;
    }
    return true;
}

// The filing pass around the message; its leading line break stays on the
// page.
OXAString FilingMarkup(const OXAString& baseName_i, const OXAString& message_i)
{
    return "\r\n<oxaSendOrder orderFile=\"" + baseName_i + "\">\r\n" + message_i + "\r\n</oxaSendOrder>";
}

OXAAPI_Status RefuseOrderFile(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The order file location is not allowed.",
                               "Please set the order folder to a path inside the page's folder.");
    return kOXAStatusNotAuthorized;
}

// The filing pass: <oxaSendOrder orderFile="base">message</oxaSendOrder>.
// Its body has been processed (the qualifier lines, oxaPGP), and the
// basket files those bytes itself, with the line end a file tag adds: an
// order is filed also where no file tag runs.
OXAAPI_Status SendOrder_RunFiling(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString baseName;
    OXAGlueGetTagParameter(info_i, kSendOrderParameter_OrderFile, 0, baseName, OXAString());
    if (!SendOrder_IsConfinedFolder(baseName))
        return RefuseOrderFile(info_i);
    if (!SendOrder_FileOrder(info_i, baseName, OXAGlueGetTagBody(info_i) + "\r\n"))
        output_io << kSendOrder_NotFiled;
    return kOXAStatusSuccess;
}

// The second pass: <oxaSendOrder sealedOrder="yes" to=... orderFile="base">
// around the oxaPGP tag. Its body has been processed: only an armoured
// message is mailed and filed. Whatever else stands there (nothing when
// oxaPGP is switched off, the tag itself when its module does not run)
// sends nothing: the page says so and the main log says why.
OXAAPI_Status SendOrder_RunSealed(OXAModuleInfo* info_i, OXAString& output_io)
{
    MailParameters mail;
    if (const OXAAPI_Status status = ReadMailParameters(info_i, mail))
        return status;
    OXAString baseName;
    const bool file = OXAGlueGetTagParameter(info_i, kSendOrderParameter_OrderFile, 0, baseName, OXAString());
    if (file && !SendOrder_IsConfinedFolder(baseName))
        return RefuseOrderFile(info_i);
    OXAString armour = OXAGlueGetTagBody(info_i);
    armour.Trim(" \t\r\n", kOXAToEnd);
    if (!IsArmour(armour)) {
        // Not an error page: it would show this tag, passphrase and clear
        // order included.
        OXAGlueAddErrorToServerLog(info_i, "oxaSendOrder: the order was not enciphered (is oxaPGP switched off "
                                           "or its module not loaded here?), so it was neither mailed nor filed.");
        output_io << kSendOrder_NotEnciphered;
        return kOXAStatusSuccess;
    }
    if (mail.to.IsNotEmpty())
        output_io << MailMarkup(mail, armour);
    if (file) {
        // Where the file tag stood, its line break.
        output_io << "\r\n";
        if (!SendOrder_FileOrder(info_i, baseName, armour + "\r\n"))
            output_io << kSendOrder_NotFiled;
    }
    return kOXAStatusSuccess;
}

// The checks that need no answer from the basket site: a failure leaves
// the basket as it is.
OXAAPI_Status CheckOrderOptions(OXAModuleInfo* info_i, const OXASBConfiguration& configuration_i)
{
    if (Is(configuration_i.Get(kSBConfig_EncryptOrder), "yes")) {
        const OXAString passphrase = Passphrase(configuration_i);
        if (passphrase.IsEmpty()) {
            OXAGlueSetErrorInformation(info_i, "The order is to be enciphered, but the basket has no usable "
                                               "passphrase.",
                                       "Please set the PGP passphrase on the basket's order processing options.");
            return kOXAStatusInvalidValue;
        }
        if (passphrase.Contains("\""))
            return RefuseQuote(info_i, "PGP passphrase");
    }
    if (Is(configuration_i.Get(kSBConfig_WriteOrderFile), "yes")) {
        const OXAString& folder = configuration_i.Get(kSBConfig_OrderFileFolder);
        if (folder.IsNotEmpty() && !SendOrder_IsConfinedFolder(folder)) {
            OXAGlueSetErrorInformation(info_i, "The order folder must be a relative path without \".\" or \"..\".",
                                       "Please set the order folder to a path inside the page's folder.");
            return kOXAStatusNotAuthorized;
        }
    }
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
        if (fields.GetTokenCount() < 2)
            continue;
        products << (products.IsEmpty() ? "" : ", ") << OXAStringUtility::GetHTMLEncodedString(fields[1]);
    }
    OXAGlueSetErrorInformation(info_i, "There is not enough stock for these products: " + products + ".",
                               "Please lower the quantities in your basket and send the order again.");
    return kOXAStatusOperationFailed;
}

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
    OXAString itemTemplate = body.itemTemplate;
    OXAString answer;
    if (const OXAAPI_Status status = SB_Checkout_GetProductList(info_i, parameters_i.shoppingBasketURL, token_i,
                                                                arguments, itemTemplate, answer))
        return status;
    if (body.defaultMessage)
        SendOrder_RestoreQualifierTags(answer);

    OXAString productList;
    OXAString totals[4];
    if (SB_Checkout_SplitProductList(answer, productList, totals) && body.lead.IsNotEmpty())
        productList = body.lead + productList + body.trail;

    if (Is(configuration_i.Get(kSBConfig_Inventory), "yes")) {
        OXAString query;
        if (SendOrder_InventoryErrorCheck(productList, token_i, query)) {
            const OXAString& url = configuration_i.Get(kSBConfig_InventoryRedirectURL);
            if (url.IsEmpty())
                return ReportShortfall(info_i, productList);
            output_io = "<oxaRedirect url=\"" + url + query + "\">";
            return kOXAStatusSuccess;
        }
    }
    if (productList.IsEmpty())
        return kOXAStatusSuccess;

    OXAString message =
        SendOrder_BuildSendMail_BuildMessage(info_i, productList, configuration_i, fields_i, body.defaultMessage);
    for (int i = 0; i < 4; ++i)
        message.ReplaceAll(kTotalsPlaceholders[i], totals[i], kOXAIgnoreCase);

    const bool file = Is(configuration_i.Get(kSBConfig_WriteOrderFile), "yes");
    const OXAString baseName = file ? SendOrder_OrderBaseName(configuration_i, token_i, OXATimestamp()) : OXAString();
    if (Is(configuration_i.Get(kSBConfig_EncryptOrder), "yes")) {
        // Mail and file only from the armour that oxaPGP made.
        output_io << "<oxaSendOrder sealedOrder=\"yes\"" << (mail.to.IsEmpty() ? OXAString() : MailAttributes(mail));
        if (file)
            output_io << " orderFile=\"" << baseName << "\"";
        output_io << ">" << message << "</oxaSendOrder>";
        return kOXAStatusSuccess;
    }
    if (mail.to.IsNotEmpty())
        output_io << MailMarkup(mail, message);
    if (file)
        output_io << FilingMarkup(baseName, message);
    return kOXAStatusSuccess;
}

} // namespace

SendOrderBody SendOrder_ReadBody(const OXAString& body_i)
{
    SendOrderBody body;
    if (body_i.IsEmpty()) {
        body.itemTemplate = SendOrder_GetDefaultTemplate();
        body.defaultMessage = true;
        return body;
    }
    body.lead = body_i;
    const OXAUInt32 length = body_i.GetLength();
    OXAUInt32 end = 0;
    if (!body_i.Find(kSendOrder_EndTemplateDelimiter, 0, length, kOXAIgnoreCase, end))
        return body;
    const OXAUInt32 endLength = sizeof(kSendOrder_EndTemplateDelimiter) - 1;
    body.trail = body_i.GetSubstring(end + endLength, kOXAToEnd);
    OXAUInt32 begin = 0;
    if (!body_i.Find(kSendOrder_BeginTemplateDelimiter, 0, length, kOXAIgnoreCase, begin))
        return body;
    const OXAUInt32 afterBegin = begin + sizeof(kSendOrder_BeginTemplateDelimiter) - 1;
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
    for (OXAUInt32 k = 1; k <= 5; ++k) {
        const OXAString placeholder = "&oxaDBFieldQualifier" + Number(k) + ";";
        text << "<oxaInlineIf lhs=\"" << placeholder << "\" relationship=\"isNotEmpty\" then=\"\r\n    Qualifier "
             << Number(k) << ":  " << placeholder << "\">";
    }
    text << "\r\n    Total Price:  $&oxaSBItemPriceTotal;\r\n ";
    return text;
}

void SendOrder_RestoreQualifierTags(OXAString& productList_io)
{
    const OXAString opening = Marked("<oxaInlineIf lhs=\"");
    const OXAString closing = Marked("\">");
    OXAUInt32 from = 0;
    OXAUInt32 at = 0;
    while (from < productList_io.GetLength() &&
           productList_io.Find(opening, from, productList_io.GetLength() - from, 0, at)) {
        const OXAUInt32 lhs = at + opening.GetLength();
        OXAUInt32 restoredEnd = 0;
        for (OXAUInt32 k = 1; k <= 5 && restoredEnd == 0; ++k) {
            const OXAString plainMiddle = "\" relationship=\"isNotEmpty\" then=\"\r\n    Qualifier " + Number(k) + ":  ";
            const OXAString middle = Marked(plainMiddle.GetCStringAccess());
            OXAUInt32 search = lhs;
            OXAUInt32 found = 0;
            while (restoredEnd == 0 && search <= productList_io.GetLength() &&
                   productList_io.Find(middle, search, productList_io.GetLength() - search, 0, found)) {
                const OXAString value = productList_io.GetSubstring(lhs, found - lhs);
                const OXAUInt32 then = found + middle.GetLength();
                if (productList_io.GetSubstring(then, value.GetLength() + closing.GetLength()) == value + closing) {
                    const OXAUInt32 end = then + value.GetLength() + closing.GetLength();
                    const OXAString tag = "<oxaInlineIf lhs=\"" + value + plainMiddle + value + "\">";
                    productList_io.ReplaceSubstring(at, end - at, tag);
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
    if (!productList_i.BeginsWith(kSBInventoryErrorIdentifier, kOXAIgnoreCase))
        return false;
    query_io << "?" << kSBIdentifier_Token << "=" << token_i;
    const OXATokenizedString lines(productList_i, "\r\n");
    for (OXAUInt32 i = 0; i < lines.GetTokenCount(); ++i) {
        const OXATokenizedString fields(lines[i], "\t");
        const auto field = [&](OXAUInt32 index_i) {
            return index_i < fields.GetTokenCount() ? fields[index_i] : OXAString();
        };
        const OXAString number = Number(i + 1);
        query_io << "&" << kSBInventoryErrorProductIDPrefix << number << "=" << field(1) << "&"
                 << kSBInventoryErrorQuantityPrefix << number << "=" << field(2) << "&"
                 << kSBInventoryErrorInventoryPrefix << number << "=" << field(3);
    }
    return true;
}

OXAString SendOrder_BuildSendMail_BuildDefaultMessage(OXAModuleInfo* info_i, const PostArgumentSetStruct& fields_i,
                                                      const OXAString& productList_i)
{
    const auto posted = [&](const OXAString& name_i, OXAString& value_o) {
        if (!OXAGlueGetPostArgument(info_i, name_i, 0, value_o, OXAString()))
            return false;
        // The customer's text is never read as markup on its way out.
        OXAStringUtility::NeutralizeEngineTags(value_o);
        return true;
    };
    const auto line = [&](OXAString& block_io, const char* label_i, const OXAString& name_i) {
        OXAString value;
        if (posted(name_i, value))
            block_io << label_i << value;
    };

    OXAString payment;
    OXAString method;
    if (posted(fields_i.PaymentMethod, method)) {
        payment << "\r\n Payment Method:  " << method;
        if (Is(method, kSBPaymentMethod_CreditCard)) {
            line(payment, "\r\n           Type:  ", fields_i.PaymentCCType);
            line(payment, "\r\n         Number:  ", fields_i.PaymentCCNumber);
            OXAString month;
            OXAString year;
            if (posted(fields_i.PaymentCCExpMonth, month) && posted(fields_i.PaymentCCExpYear, year))
                payment << "\r\nExpiration Date:  " << month << "/" << year;
            line(payment, "\r\n           Name:  ", fields_i.PaymentCCName);
        } else if (Is(method, kSBPaymentMethod_PurchaseOrder)) {
            line(payment, "\r\n         Number:  ", fields_i.PaymentPONumber);
            line(payment, "\r\n        Company:  ", fields_i.PaymentPOCompany);
        }
    }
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
    const bool encrypt = Is(configuration_i.Get(kSBConfig_EncryptOrder), "yes") && passphrase.IsNotEmpty();
    OXAString message;
    // Its errors are not suppressed: a failure stops the page before any
    // tag could send or file the order.
    if (encrypt)
        message << "<oxaPGP passphrase=\"" << passphrase << "\">";
    message << (defaultMessage_i ? SendOrder_BuildSendMail_BuildDefaultMessage(info_i, fields_i, productList_i)
                                 : productList_i);
    if (encrypt)
        message << "</oxaPGP>";
    return message;
}

OXAString SendOrder_OrderBaseName(const OXASBConfiguration& configuration_i, const OXAString& token_i,
                                  const OXATimestamp& now_i)
{
    const OXAString& folder = configuration_i.Get(kSBConfig_OrderFileFolder);
    OXAString name = (folder.IsEmpty() ? OXAString(kSBDefaultOrderFolder) : folder) + "/";
    if (Is(configuration_i.Get(kSBConfig_OrderFileNaming), kSBTextFileNamingScheme_Token))
        return name + token_i;
    name << Number(now_i.GetMonth()) << "-" << Number(now_i.GetDay()) << "-" << Number(now_i.GetYear()) << " "
         << Number(now_i.GetHour()) << Number(now_i.GetMinute()) << Number(now_i.GetSecond());
    return name;
}

bool SendOrder_IsConfinedFolder(const OXAString& folder_i)
{
    if (folder_i.IsEmpty() || folder_i.BeginsWith("/") || folder_i.Contains("\"") || folder_i.Contains("\\") ||
        OXAStringUtility::IsRunnableOrHiddenPath(folder_i))
        return false;
    const OXATokenizedString segments(folder_i, "/");
    for (OXAUInt32 i = 0; i < segments.GetTokenCount(); ++i)
        if (segments[i].IsEmpty() || segments[i] == "." || segments[i] == "..")
            return false;
    return true;
}

bool SendOrder_FileOrder(OXAModuleInfo* info_i, const OXAString& baseName_i, const OXAString& text_i)
{
    const OXAString pageFolder = OXAGlueGetURLParentFolderPath(info_i);
    OXAUInt32 slash = 0;
    baseName_i.Find('/', baseName_i.GetLength(), baseName_i.GetLength(), kOXASearchBackward, slash);
    const OXAString folderPath = pageFolder + baseName_i.GetSubstring(0, slash);
    try {
        const OXAFolderSpecification folder(folderPath);
        if (!folder.Exists())
            folder.Create(kOrderFolderMode);
        for (OXAUInt32 n = 0;; ++n) {
            const OXAString name = baseName_i + (n == 0 ? OXAString() : "." + Number(n)) + ".txt";
            try {
                const OXAFileSpecification candidate(pageFolder + name);
                if (OXAFile::Create(candidate, kOrderFileMode, kOrderFolderMode)) {
                    if (OXAModuleReplaceFile(candidate, text_i, kOrderFileMode, kOrderFolderMode) ==
                        kOXAModuleFileReplaced)
                        return true;
                    // An empty file would pass for a filed order.
                    unlink(candidate.GetOperatingSystemPathname().GetCStringAccess());
                    OXAGlueAddErrorToServerLog(info_i, "oxaSendOrder: the order file \"" + name +
                                                           "\" could not be written; the order was not filed.");
                    return false;
                }
                if (!candidate.Exists())
                    break;
            } catch (const OXAFileSystemItem::IsNotAFile&) {
                // A folder of that name: the next one.
            }
        }
    } catch (const OXAException&) {
        // A file where the folder should be: nothing is filed.
    }
    OXAGlueAddErrorToServerLog(info_i, "oxaSendOrder: no order file could be made in \"" + folderPath +
                                           "\"; the order was not filed.");
    return false;
}

OXAAPI_Status ProcessSendOrder(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString sealed;
    if (OXAGlueGetTagParameter(info_i, kSendOrderParameter_SealedOrder, 0, sealed, OXAString()))
        return SendOrder_RunSealed(info_i, output_io);
    OXAString orderFile;
    if (OXAGlueGetTagParameter(info_i, kSendOrderParameter_OrderFile, 0, orderFile, OXAString()))
        return SendOrder_RunFiling(info_i, output_io);

    SBCheckoutParameters parameters;
    OXASBConfiguration configuration;
    PostArgumentSetStruct fields;
    OXAString token;
    if (const OXAAPI_Status status =
            SB_Checkout_RunPrologue(info_i, kSBCheckoutSendOrder, parameters, configuration, fields, token))
        return status;
    if (!Is(configuration.Get(kSBConfig_CustomerInfoMethod), kSBAdminCustomerInfoGatheringMethod_Manual))
        if (const OXAAPI_Status status =
                SB_Checkout_VerifyRequiredInfo(info_i, configuration, fields, kSBRequiredInfoPostedOrPath))
            return status;
    OXAString output;
    if (const OXAAPI_Status status =
            SendOrder_BuildSendMail(info_i, parameters, token, configuration, fields, output))
        return status;
    OXAGlueSetHTTPResponseHeader(info_i, "Set-Cookie", OXAString(kSBIdentifier_Token) + "=; path=/; ");
    output_io << output;
    return kOXAStatusSuccess;
}
