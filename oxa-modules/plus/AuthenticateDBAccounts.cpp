// The account modes of <oxaAuthenticateDB>: a site's own pages add, query
// and delete members, change a password and mail a forgotten one.
//
//   addUser         username password [emailAddress group startDate endDate
//                   startTime endTime]                     nothing
//   deleteUser      username                               nothing
//   queryUser       username                               "yes" / "no"
//   changePassword  username password newPassword          nothing
//   sendPassword    emailAddress from mailServer message [subject]
//                   an <oxaSendMail> tag that the page then carries out
//
// Required parameters are read in that order, the first missing one ends
// the mode; lengths are checked before any search. User names are found as
// the engine compares them (letter case ignored), never by the search
// language's wildcards.
#include "AuthenticateDB.h"

#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

#include <initializer_list>
#include <utility>

namespace {

const char kDefaultSubject[] = "Forgot your password?";
const char kUsernamePlaceholder[] = "&oxaAuthenticateDBUsername;";
const char kPasswordPlaceholder[] = "&oxaAuthenticateDBPassword;";

// Reads the parameters in order as their exact bytes (a value a visitor
// sent is stored, compared and enciphered as typed); false at the first
// missing one (its error texts set).
bool ReadRequired(OXAModuleInfo* info_i, std::initializer_list<std::pair<const char*, OXAString*>> parameters_i)
{
    for (const auto& parameter : parameters_i) {
        if (!OXAGlueGetRequiredTagParameter(info_i, OXAStringID(parameter.first, kOXAIgnoreCase), 0,
                                            *parameter.second))
            return false;
        OXAInertText::Unmark(*parameter.second);
    }
    return true;
}

OXAString TagText(OXAModuleInfo* info_i, const char* name_i, const char* default_i = "")
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString(default_i));
    OXAInertText::Unmark(value);
    return value;
}

int TagNumber(OXAModuleInfo* info_i, const char* name_i)
{
    int value = 0;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, 0);
    return value;
}

OXAAPI_Status FindByName(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& username_i, bool& found_o)
{
    return OXAModuleFindExactly(info_i, id_i, kAuthDBDatabaseFieldUsername, username_i, kOXAModuleMatchIgnoringCase,
                                found_o);
}

OXAAPI_Status Report(OXAModuleInfo* info_i, OXAAPI_Status status_i, const char* message_i, const char* suggestion_i)
{
    OXAGlueSetErrorInformation(info_i, message_i, suggestion_i);
    return status_i;
}

OXAAPI_Status NameTaken(OXAModuleInfo* info_i)
{
    return Report(info_i, kOXAStatusGeneralError, "Sorry, but that username already exists.",
                  "Please select another username.");
}

// A value written between double quotes of the mail tag: none may end its
// quotes or its line.
bool IsAttributeValue(const OXAString& value_i)
{
    for (OXAUInt32 i = 0; i < value_i.GetLength(); ++i) {
        const char byte = value_i[i];
        if (byte == '"' || byte == '\r' || byte == '\n' || byte == '\0')
            return false;
    }
    return true;
}

// A member's own text put into the page: it runs no tag.
OXAString Inert(const OXAString& text_i)
{
    OXAString text(text_i);
    OXAStringUtility::NeutralizeEngineTags(text);
    return text;
}

} // namespace

OXAAPI_Status AuthDB_RunQuery(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io)
{
    OXAString username;
    if (!ReadRequired(info_i, {{"username", &username}}))
        return kOXAStatusMissingRequiredParameter;
    bool found = false;
    if (const OXAAPI_Status status = FindByName(info_i, id_i, username, found))
        return status;
    output_io = found ? "yes" : "no";
    return kOXAStatusSuccess;
}

OXAAPI_Status AuthDB_RunAdd(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString username;
    OXAString password;
    if (!ReadRequired(info_i, {{"username", &username}, {"password", &password}}))
        return kOXAStatusMissingRequiredParameter;
    if (username.GetLength() > kAuthDBMostNameLength)
        return Report(info_i, kOXAStatusGeneralError, "The specified username is too long.",
                      "Please input a username of 31 characters or less.");
    if (password.GetLength() > kAuthDBMostNameLength)
        return Report(info_i, kOXAStatusGeneralError, "The specified password is too long.",
                      "Please input a password of 31 characters or less.");
    const OXAString emailAddress = TagText(info_i, "emailAddress");
    const OXAString groups = TagText(info_i, "group");
    const int numbers[] = {TagNumber(info_i, "startDate"), TagNumber(info_i, "endDate"),
                           TagNumber(info_i, "startTime"), TagNumber(info_i, "endTime")};
    const char* const numberFields[] = {kAuthDBDatabaseFieldStartDate, kAuthDBDatabaseFieldEndDate,
                                        kAuthDBDatabaseFieldStartTime, kAuthDBDatabaseFieldEndTime};

    // A failed search adds the member; the unique field still refuses a
    // name that is there.
    bool taken = false;
    FindByName(info_i, id_i, username, taken);
    if (taken)
        return NameTaken(info_i);
    OXAString cipher;
    if (!AuthDB_Encrypt(info_i, password, cipher))
        return kOXAStatusGeneralError;
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kAuthDBDatabaseFieldUsername, username);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kAuthDBDatabaseFieldPassword, cipher);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kAuthDBDatabaseFieldEmailAddress, emailAddress);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kAuthDBDatabaseFieldGroups, groups);
    for (size_t i = 0; i < 4 && !status; ++i)
        status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, numberFields[i], numbers[i]);
    // A name another server added since the search is taken as well.
    if (!status)
        status = OXAGlueDBAddRecord(info_i, id_i, kOXADBAddMayLoseOnUnique);
    return status == kOXAStatusValueNotUnique ? NameTaken(info_i) : status;
}

OXAAPI_Status AuthDB_RunDelete(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString username;
    if (!ReadRequired(info_i, {{"username", &username}}))
        return kOXAStatusMissingRequiredParameter;
    bool found = false;
    if (const OXAAPI_Status status = FindByName(info_i, id_i, username, found))
        return status;
    if (!found)
        return Report(info_i, kOXAStatusNotFound, "The username was not found in the database.",
                      "Please enter a valid username for deletion.");
    return OXAGlueDBDeleteRecord(info_i, id_i, OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kAuthDBDatabaseFieldOXAID));
}

OXAAPI_Status AuthDB_RunChangePassword(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString username;
    OXAString password;
    OXAString newPassword;
    if (!ReadRequired(info_i, {{"username", &username}, {"password", &password}, {"newPassword", &newPassword}}))
        return kOXAStatusMissingRequiredParameter;
    if (newPassword.GetLength() > kAuthDBMostNameLength)
        return Report(info_i, kOXAStatusGeneralError, "The specified new password is too long.",
                      "Please input a new password of 31 characters or less.");
    bool found = false;
    if (const OXAAPI_Status status = FindByName(info_i, id_i, username, found))
        return status;
    if (!found)
        return Report(info_i, kOXAStatusNotFound, "The username and password were not found in the database.",
                      "Please enter a valid username and password.");
    if (!AuthDB_PasswordMatches(info_i, id_i, password))
        return Report(info_i, kOXAStatusNotAuthorized,
                      "You are not authorized to edit this information.  The specified password is invalid.",
                      "Please enter a valid password for the specified username.");
    OXAString cipher;
    if (!AuthDB_Encrypt(info_i, newPassword, cipher))
        return kOXAStatusGeneralError;
    OXAAPI_Status status = OXAGlueDBSetTextFieldValue(info_i, id_i, kAuthDBDatabaseFieldPassword, cipher);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, id_i);
    return status;
}

OXAAPI_Status AuthDB_RunSendPassword(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io)
{
    OXAString emailAddress;
    OXAString from;
    OXAString mailServer;
    if (!ReadRequired(info_i, {{"emailAddress", &emailAddress}, {"from", &from}, {"mailServer", &mailServer}}))
        return kOXAStatusMissingRequiredParameter;
    // The message is the page's text as it stands: what a visitor put into
    // it stays inert.
    OXAString message;
    if (!OXAGlueGetRequiredTagParameter(info_i, OXAStringID("message", kOXAIgnoreCase), 0, message))
        return kOXAStatusMissingRequiredParameter;
    const OXAString subject = TagText(info_i, "subject", kDefaultSubject);
    bool found = false;
    if (const OXAAPI_Status status = OXAModuleFindExactly(info_i, id_i, kAuthDBDatabaseFieldEmailAddress,
                                                          emailAddress, kOXAModuleMatchIgnoringCase, found))
        return status;
    if (!found)
        return Report(info_i, kOXAStatusGeneralError,
                      "Sorry, but that email address does not exist in the authentication database.",
                      "Please input a known email address.");
    const OXAString to = OXAGlueDBGetTextFieldValue(info_i, id_i, kAuthDBDatabaseFieldEmailAddress);
    for (const OXAString* value : std::initializer_list<const OXAString*>{&to, &from, &mailServer, &subject})
        if (!IsAttributeValue(*value))
            return Report(info_i, kOXAStatusGeneralError,
                          "The password could not be sent: an address, the mail server or the subject holds a "
                          "double quote or a line end.",
                          "Please correct the member's email address or the tag's parameters.");
    OXAString password;
    if (!AuthDB_Decrypt(info_i, OXAGlueDBGetTextFieldValue(info_i, id_i, kAuthDBDatabaseFieldPassword), password))
        return Report(info_i, kOXAStatusGeneralError, "The member's password could not be read.",
                      "Please contact the webmaster to report this problem.");
    message.ReplaceAll(kUsernamePlaceholder,
                       Inert(OXAGlueDBGetTextFieldValue(info_i, id_i, kAuthDBDatabaseFieldUsername)), kOXAIgnoreCase);
    message.ReplaceAll(kPasswordPlaceholder, Inert(password), kOXAIgnoreCase);
    output_io = "<oxaSendMail to=\"";
    output_io << Inert(to) << "\" from=\"" << Inert(from) << "\" mailServer=\"" << Inert(mailServer)
              << "\" subject=\"" << Inert(subject) << "\">" << message << "</oxaSendMail>";
    return kOXAStatusSuccess;
}
