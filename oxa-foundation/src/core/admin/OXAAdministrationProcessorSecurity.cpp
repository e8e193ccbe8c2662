// The administrator credentials: the server's ('DGSP', 'MGSP') and one
// domain's ('DDSP', 'MDSP'). The forms never show a password.
#include "OXAAdministrationProcessor.h"

#include "OXADomainPreferences.h"
#include "OXAPreferences.h"
#include "OXAStringUtility.h"

namespace {

const char kSavedMessage[] = "The security preferences have been saved.";
const char kInvalidUsernameMessage[] = "<BR><BR>invalid username!";
const char kPasswordMismatchMessage[] = "<BR><BR>passwords don't match!";

// Shared by the three label cells of the form, so the labels stay right-aligned at the same width.
const char kRowLabelCell[] = "<td align=\"right\" valign=\"top\" width=\"40%\">";

} // namespace

// Builds the form for both sides. domainValue_i decides which one: null gives the server form, a
// pointer gives the form for the domain it names, with a different title, a different change
// function code and a hidden field holding the name. The finished HTML is appended to group_io, so
// callers can add a message after it.
void OXAAdministrationProcessor::AppendSecurityForm(OXAString& group_io, const OXAString& username_i,
                                                    const OXAString* domainValue_i) const
{
    group_io << "\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">";
    // The name may come from the request, so it is escaped before it goes into the page.
    if (domainValue_i)
        group_io << "\r\n<tr><td><b><font size=\"+1\">" << OXAStringUtility::GetHTMLAttributeSafeString(*domainValue_i)
                 << "<br>&nbsp;&nbsp;:&nbsp;&nbsp;Security</font></b></td></tr>";
    else
        group_io << "\r\n<tr><td><b><font size=\"+1\">Server Security</font></b></td></tr>";
    group_io << "\r\n<tr><td>"
             << "\r\n<form action=\""
             << GetURLForAdminFunctionCode(domainValue_i ? kDomainSecurityChange : kSecurityChange)
             << "\" method=\"post\">";
    // The hidden field carries the domain name through the POST. On the server side
    // ModifyDomainSecurityPreferences refuses a request without it, and GetSecurityFormDomain
    // reads it before it looks anywhere else. The server form has no such field.
    if (domainValue_i)
        group_io << "<input type=\"hidden\" name=\"" << kDomainManagementPostArgumentName_DomainName << "\" value=\""
                 << OXAStringUtility::GetHTMLAttributeSafeString(*domainValue_i) << "\">";
    // The username stands inside a quoted attribute and is escaped for that reason. The submit
    // button is named after the function argument and has the value "Save", which is the word the
    // two Modify methods compare with before they store anything.
    group_io << "\r\n<table border=\"0\">"
             << "\r\n<tr>"
             << kRowLabelCell << "<b>Administrator Username:</b></td>"
             << "<td align=\"left\" valign=\"top\"><input type=\"text\" name=\"" << kControlName_AdminUsername << "\" "
             << "value=\"" << OXAStringUtility::GetHTMLAttributeSafeString(username_i) << "\" size=\"30\"></td>"
             << "</tr>\r\n<tr>"
             << kRowLabelCell << "<b>Administrator Password:</b></td>"
             << "<td align=\"left\" valign=\"top\"><input type=\"password\" name=\"" << kControlName_AdminPassword1
             << "\" size=\"30\"></td>"
             << "</tr>\r\n<tr>"
             << kRowLabelCell << "<b>Confirm Password:</b></td>"
             << "<td align=\"left\" valign=\"top\"><input type=\"password\" name=\"" << kControlName_AdminPassword2
             << "\" size=\"30\"></td>"
             << "</tr>\r\n<tr>"
             << "<td>&nbsp;</td><td align=\"left\"><input type=\"submit\" name=\""
             << kDomainManagementPostArgumentName_Function << "\" value=\"Save\"></td>"
             << "</tr>"
             << "\r\n</table>"
             << "\r\n</form>"
             << "</td></tr>"
             << "\r\n</table>\r\n</center>";
}

// Reads the three posted fields and checks them. The result is null when the credentials can be
// stored, otherwise a constant message that the caller appends below the form. Both output strings
// may be filled even when a message is returned, so callers must test the result before they use
// them.
const char* OXAAdministrationProcessor::GetPostedCredentials(OXAString& username_o, OXAString& password_o) const
{
    OXAString confirmation;
    GetPostedValue(kControlName_AdminUsername, username_o);
    GetPostedValue(kControlName_AdminPassword1, password_o);
    GetPostedValue(kControlName_AdminPassword2, confirmation);
    // The username is checked first: with an empty username and two different passwords the page
    // reports the username alone.
    if (username_o.IsEmpty())
        return kInvalidUsernameMessage;
    if (password_o != confirmation)
        return kPasswordMismatchMessage;
    return nullptr;
}

// Finds the domain that the form or the change is about and leaves the name it was looked up by in
// value_o. The display and the change both go through here, so they pick the domain by the same
// rules.
OXADomainPreferences& OXAAdministrationProcessor::GetSecurityFormDomain(OXAString& value_o) const
{
    // Outside server administration the method returns before it reads a posted name or a URL
    // argument, so the request cannot select another domain.
    if (!myServerAdministration) {
        value_o = GetRequestHostName();
        return GetDomainForRequestHost();
    }
    // The posted name comes first, then the URL's "domain" argument, then the default domain's
    // name. A form that was posted back therefore keeps its domain whatever the URL says.
    if (!GetPostedValue(kDomainManagementPostArgumentName_DomainName, value_o)) {
        // Links from the domain pages carry the name encoded once more.
        if (GetURLPathArgument("domain", value_o) && value_o.IsNotEmpty())
            OXAStringUtility::URLDecode(value_o);
        else
            value_o = kAdminDefaultDomainName;
    }
    return GetPreferences().GetDomainPreferences(value_o);
}

void OXAAdministrationProcessor::AddSecurityPreferencesToGroup(OXAString& group_io)
{
    AppendSecurityForm(group_io, GetPreferences().GetAdminUsername(), nullptr);
}

void OXAAdministrationProcessor::AddDomainSecurityPreferencesToGroup(OXAString& group_io)
{
    // GetSecurityFormDomain must run first: it fills value, which the form then uses for its title
    // and hidden field.
    OXAString value;
    OXADomainPreferences& domain = GetSecurityFormDomain(value);
    AppendSecurityForm(group_io, domain.GetDomainAdminUsername(), &value);
}

// Handles the server form's POST. A missing function argument gives an error, any function other
// than "Save" shows the form again, and bad credentials show the form with the reason below it.
// Nothing is changed on these three paths.
void OXAAdministrationProcessor::ModifySecurityPreferences(OXAString& group_io)
{
    OXAString function;
    if (!GetPostedValue(kDomainManagementPostArgumentName_Function, function)) {
        AddErrorToGroup(group_io);
        return;
    }
    if (function != "Save") {
        AddSecurityPreferencesToGroup(group_io);
        return;
    }
    OXAString username;
    OXAString password;
    if (const char* problem = GetPostedCredentials(username, password)) {
        // The form is rebuilt from the stored username, so the rejected entry is not kept in the
        // field.
        AddSecurityPreferencesToGroup(group_io);
        group_io << problem;
        return;
    }
    {
        // Username and password are set and saved under one lock, so that two administrators
        // saving at once cannot leave the name of one with the password of the other. The scope
        // ends before the page text is added.
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        OXAPreferences& preferences = GetPreferences();
        preferences.SetAdminUsername(username);
        preferences.SetAdminPassword(password);
        if (SavePreferences())
            LogChanges("Changed administration security preferences.");
    }
    group_io << kSavedMessage;
}

void OXAAdministrationProcessor::ModifyDomainSecurityPreferences(OXAString& group_io)
{
    OXAString function;
    OXAString value;
    // The domain side always works on the domain of the request's host;
    // the posted name counts only on the server side.
    if (!GetPostedValue(kDomainManagementPostArgumentName_Function, function) ||
        (myServerAdministration && !GetPostedValue(kDomainManagementPostArgumentName_DomainName, value))) {
        AddErrorToGroup(group_io);
        return;
    }
    // The domain is resolved once, and the same reference serves the redisplayed form and the
    // change below.
    OXADomainPreferences& domain = GetSecurityFormDomain(value);
    if (function != "Save") {
        AppendSecurityForm(group_io, domain.GetDomainAdminUsername(), &value);
        return;
    }
    OXAString username;
    OXAString password;
    if (const char* problem = GetPostedCredentials(username, password)) {
        AppendSecurityForm(group_io, domain.GetDomainAdminUsername(), &value);
        group_io << problem;
        return;
    }
    {
        // This is the same lock that the server credentials use, because both changes end in
        // SavePreferences.
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        domain.SetDomainAdminUsername(username);
        domain.SetDomainAdminPassword(password);
        if (SavePreferences()) {
            // The name of the domain changed, which a posted name that
            // names no domain (the default domain then) would misstate.
            OXAString message("Changed security preferences for domain \"");
            message << domain.GetDomainName() << "\".";
            LogChanges(message);
        }
    }
    group_io << kSavedMessage;
}
