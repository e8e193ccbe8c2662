/*
 * Builds the form rows for the web mail administrator's name and password, and stores what those
 * rows post back. A save encrypts and writes both typed passwords without comparing them. The next
 * build of the page decrypts the stored pair and compares it, so a typing slip appears there as a
 * notice and not as a failed save. Both directions use the same field and key constants.
 */
#include "EmailClientPreferences.h"

#include "EmailClientCipher.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

namespace {

const char kUsernameKey[] = "EmailClient_AdminUsername";
const char kPasswordKey[] = "EmailClient_AdminPassword";
const char kVerificationKey[] = "EmailClient_AdminPasswordVerification";

const char kUsernameField[] = "AdminUsername_oxaEmailClient";
const char kPasswordField[] = "AdminPassword_oxaEmailClient";
const char kVerificationField[] = "AdminPasswordVerification_oxaEmailClient";

const char kMismatchNotice[] = "* The passwords did not match.  Please reenter the passwords. *";

OXAString Preference(OXAModuleInfo* info_i, const char* key_i)
{
    OXAString value;
    OXAGlueGetPreference(info_i, key_i, value, OXAString());
    return value;
}

OXAString Posted(OXAModuleInfo* info_i, const char* field_i)
{
    OXAString value;
    OXAGlueGetPostArgument(info_i, field_i, 0, value, OXAString());
    return value;
}

// One row: the label, and an input of that type and name holding the value.
void AppendInputRow(OXAString& html_io, const char* label_i, const char* type_i, const char* name_i,
                    const OXAString& value_i)
{
    // The value goes into the attribute as given, so the caller must encode it first, as the
    // username row does.
    html_io << "\r\n<tr><td align=\"right\">" << label_i << "</td><td align=\"left\"><input type=\"" << type_i
            << "\" name=\"" << name_i << "\" value=\"" << value_i << "\" size=\"30\" maxlength=\"31\"></td></tr>";
}

} // namespace

OXAString EmailClient_GetPreferencesHTML(OXAModuleInfo* info_i)
{
    OXAString html("\r\n<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">");
    // The comparison is made on the decrypted texts, not on the stored ciphers.
    const OXAString password = EmailClient_Decrypt(info_i, Preference(info_i, kPasswordKey));
    if (password != EmailClient_Decrypt(info_i, Preference(info_i, kVerificationKey)))
        html << "\r\n<tr><td colspan=\"2\" align=\"center\"><font color=\"#ff0000\">" << kMismatchNotice
             << "</font></td></tr>"
             << "\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>";
    AppendInputRow(html, "Email Client Admin Username:", "text", kUsernameField,
                   OXAStringUtility::GetHTMLEncodedString(Preference(info_i, kUsernameKey)));
    // Both password rows are sent blank, and the save reads two blanks as "not changed" while a
    // name is posted.
    AppendInputRow(html, "Email Client Admin Password:", "password", kPasswordField, OXAString());
    AppendInputRow(html, "Verify Admin Password:", "password", kVerificationField, OXAString());
    html << "\r\n</table>";
    return html;
}

void EmailClient_SetPreferences(OXAModuleInfo* info_i)
{
    const OXAString username = Posted(info_i, kUsernameField);
    const OXAString password = Posted(info_i, kPasswordField);
    const OXAString verification = Posted(info_i, kVerificationField);
    // The name is written before the password branches, so it changes even when the stored
    // passwords are kept.
    OXAGlueSetPreference(info_i, kUsernameKey, username);
    // One filled field is enough to go on: "abc" with a blank verification replaces both stored
    // values.
    if (password.IsEmpty() && verification.IsEmpty()) {
        // The page never shows the stored passwords: saving any other
        // preference must not blank them under a name that stays.
        if (username.IsNotEmpty())
            return;
        OXAGlueSetPreference(info_i, kPasswordKey, OXAString());
        OXAGlueSetPreference(info_i, kVerificationKey, OXAString());
        return;
    }
    // An unusable key (logged) keeps the stored passwords.
    OXAString passwordCipher, verificationCipher;
    // Both ciphers are made before either is written; otherwise a failure on the second would
    // leave a new password beside an old verification.
    if (!EmailClient_Encrypt(info_i, password, passwordCipher) ||
        !EmailClient_Encrypt(info_i, verification, verificationCipher))
        return;
    OXAGlueSetPreference(info_i, kPasswordKey, passwordCipher);
    OXAGlueSetPreference(info_i, kVerificationKey, verificationCipher);
}
