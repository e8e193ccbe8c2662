/*
 * Seals and opens the texts that web mail stores, using the module's shared seal calls. Two key
 * names read the same setting; the POP one has null in place of the published value, so a failed
 * open there can mean clear text. The sealing functions report an unusable key by false, and
 * ReportUnusableKey turns that into the error page's texts.
 */
#include "EmailClientCipher.h"

#include "OXAModuleAPIGlue.h"

const OXAModuleKeyName kEmailClientKey = {"OXA_EMAIL_CLIENT_ENCRYPTION_KEY", "Hv5wQz2nRb8xTe6m"};

bool EmailClient_Encrypt(OXAModuleInfo* info_i, const OXAString& text_i, OXAString& cipher_o)
{
    // Emptied first, because the empty text skips the seal and would otherwise leave the caller's
    // old value.
    cipher_o.Empty();
    return text_i.IsEmpty() || OXAModuleSeal(info_i, kEmailClientKey, text_i, cipher_o);
}

OXAString EmailClient_Decrypt(OXAModuleInfo* info_i, const OXAString& text_i)
{
    OXAString plain;
    if (text_i.IsNotEmpty())
        OXAModuleOpenStoredText(info_i, kEmailClientKey, text_i, plain);
    return plain;
}

namespace {

// POP passwords were never enciphered under the published value: what does
// not open under the key is clear text.
const OXAModuleKeyName kPOPPasswordKey = {kEmailClientKey.setting, nullptr};

} // namespace

bool EmailClient_SealPOPPassword(OXAModuleInfo* info_i, const OXAString& password_i, OXAString& item_o)
{
    item_o.Empty();
    return password_i.IsEmpty() || OXAModuleSeal(info_i, kPOPPasswordKey, password_i, item_o);
}

OXAString EmailClient_OpenPOPPassword(OXAModuleInfo* info_i, const OXAString& item_i, bool& clear_o)
{
    clear_o = false;
    OXAString password;
    if (item_i.IsEmpty())
        return password;
    // Any other result gives the empty text with clear_o false, so a caller that reseals clear
    // items leaves this one as it is.
    switch (OXAModuleOpenStoredText(info_i, kPOPPasswordKey, item_i, password)) {
    case kOXAModuleTextOpened:
        return password;
    case kOXAModuleTextNone:
        clear_o = true;
        return item_i;
    default:
        return OXAString();
    }
}

OXAAPI_Status EmailClient_ReportUnusableKey(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The web mail key is not usable, so passwords cannot be stored.",
                               "Set OXA_EMAIL_CLIENT_ENCRYPTION_KEY to 1 to 16 printable ASCII characters, or leave "
                               "it unset.");
    return kOXAStatusGeneralError;
}
