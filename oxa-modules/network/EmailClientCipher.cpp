#include "EmailClientCipher.h"

#include "OXAModuleAPIGlue.h"

const OXAModuleKeyName kEmailClientKey = {"OXA_EMAIL_CLIENT_ENCRYPTION_KEY", "Hv5wQz2nRb8xTe6m"};

bool EmailClient_Encrypt(OXAModuleInfo* info_i, const OXAString& text_i, OXAString& cipher_o)
{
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

OXAAPI_Status EmailClient_ReportUnusableKey(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The web mail key is not usable, so passwords cannot be stored.",
                               "Set OXA_EMAIL_CLIENT_ENCRYPTION_KEY to 1 to 16 printable ASCII characters, or leave "
                               "it unset.");
    return kOXAStatusGeneralError;
}
