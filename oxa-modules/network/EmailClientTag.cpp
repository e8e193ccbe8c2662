/*
 * Opens the accounts database for one tag, hands its ID to the function for the requested mode,
 * and wraps what that function writes in a do-not-process element. The mode's status is passed
 * back unchanged.
 */
#include "EmailClientTag.h"

#include "EmailClientAccounts.h"
#include "EmailClientAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

namespace {

// The mode text comes from the tag, so it is encoded before it goes into the HTML message.
OXAAPI_Status ReportInvalidMode(OXAModuleInfo* info_i, const OXAString& mode_i)
{
    OXAString error("The value &quot;");
    error << OXAStringUtility::GetHTMLEncodedString(mode_i) << "&quot; is an invalid oxaEmailClient mode value.";
    OXAString advice("Please set the <b>");
    advice << "mode"
           << "</b> parameter equal to a valid mode value.  Valid modes include &quot;client&quot;, "
           << "&quot;admin&quot;, "
           << "&quot;addUser&quot;, "
           << "&quot;deleteUser&quot;, "
           << "&quot;queryUser&quot;, "
           << " and &quot;changePassword&quot;.  The default mode is &quot;client&quot;.";
    OXAGlueSetErrorInformation(info_i, error, advice);
    return kOXAStatusInvalidMode;
}

// Only the client, admin and query modes receive the output; the other three report through their
// status alone.
OXAAPI_Status RunMode(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io)
{
    OXAString mode;
    OXAGlueGetTagParameter(info_i, OXAStringID("mode", kOXAIgnoreCase), 0, mode, OXAString("client"));
    const auto is = [&mode](const char* word_i) { return mode.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual; };
    if (is("client"))
        return EmailClient_RunClient(info_i, id_i, output_io);
    if (is("admin"))
        return EmailClient_RunAdmin(info_i, id_i, output_io);
    if (is("addUser"))
        return EmailClient_RunAddUser(info_i, id_i);
    if (is("deleteUser"))
        return EmailClient_RunDeleteUser(info_i, id_i);
    if (is("queryUser"))
        return EmailClient_RunQueryUser(info_i, id_i, output_io);
    if (is("changePassword"))
        return EmailClient_RunChangePassword(info_i, id_i);
    return ReportInvalidMode(info_i, mode);
}

} // namespace

OXAAPI_Status ProcessEmailClient(OXAModuleInfo* info_i, OXAString& output_io)
{
    // Assigns and does not append, so anything output_io held before is dropped.
    output_io = "<oxaDoNotProcess>";
    // Declared before the database object because destruction runs in reverse order: the database
    // goes first, while the services still exist.
    DatabaseServices services(info_i);
    OpenedDatabase accounts(info_i);
    if (const OXAAPI_Status status =
            OXAModuleOpenTable(info_i, services, accounts, kEmailClientDatabaseName, kEmailClientAccountsLayout))
        return status;
    // The status is held, not returned directly, so the closing tag is written even when the mode
    // fails.
    const OXAAPI_Status status = RunMode(info_i, accounts.ID(), output_io);
    output_io << "</oxaDoNotProcess>";
    return status;
}
