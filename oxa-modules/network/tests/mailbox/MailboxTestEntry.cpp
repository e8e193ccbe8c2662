// A tag module for the mailbox tests (oxatest-webmail-mailbox): the network
// module's web mail sources behind an entry of its own, so that the tests
// run the mailbox operations through the real host (the region check, the
// region's SQLite accounts database, the module's preferences) as the
// client pages do. Two tags:
//
//   <oxaEmailClient ...>   the web mail tag itself (accounts are added with it)
//   <oxaMailboxTest operation="files|add|count|check" username="..." [mailbox="Inbox"]>
//
// "files" locates the mailbox of the user name as given; the others first
// make the account of that name the current record, then add the posted
// field "message", count, or check mail. The page variables "status"
// (the code's four characters, "0" for success), "index" and "mailbox"
// (the paths, "null" for none) and "count" ("messages unread size", from
// 0 0 0) tell what happened; a failed operation's status is the tag's too,
// so that its error texts show.
#include "EmailClientAccounts.h"
#include "EmailClientMailbox.h"
#include "EmailClientTag.h"
#include "OXAFileSpecification.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

#include <memory>

namespace {

OXAString Parameter(OXAModuleInfo* info_i, const char* name_i, const char* default_i = "")
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString(default_i));
    return value;
}

OXAString Code(OXAAPI_Status status_i)
{
    if (status_i == kOXAStatusSuccess)
        return "0";
    const char text[] = {static_cast<char>(status_i >> 24), static_cast<char>(status_i >> 16),
                         static_cast<char>(status_i >> 8), static_cast<char>(status_i), 0};
    return text;
}

OXAString Path(const OXAFileSpecification* file_i)
{
    return file_i ? file_i->GetOperatingSystemPathname() : OXAString("null");
}

OXAAPI_Status RunOperation(OXAModuleInfo* info_i, const OXAString& operation_i, OXAUInt32 id_i)
{
    const OXAString mailbox = Parameter(info_i, "mailbox", kEmailClient_InboxName);
    bool found = false;
    if (const OXAAPI_Status status = EmailClient_FindAccount(info_i, id_i, Parameter(info_i, "username"), found))
        return status;
    if (!found)
        return kOXAStatusNotFound;
    if (operation_i == "add") {
        OXAString message;
        OXAGlueGetPostArgument(info_i, "message", 0, message, OXAString());
        return EmailClient_Action_AddMessage(info_i, id_i, mailbox, message);
    }
    if (operation_i == "count") {
        OXAUInt32 messages = 0, unread = 0, size = 0;
        const OXAAPI_Status status = EmailClient_Action_CountMessages(info_i, id_i, mailbox, messages, unread, size);
        OXAString count;
        count << OXAStringUtility::GetStringRepresentation(messages) << " "
              << OXAStringUtility::GetStringRepresentation(unread) << " "
              << OXAStringUtility::GetStringRepresentation(size);
        OXAGlueSetPageVariable(info_i, "count", count);
        return status;
    }
    if (operation_i == "check")
        return EmailClient_Action_CheckMail(info_i, id_i);
    return kOXAStatusInvalidParameterValue;
}

OXAAPI_Status ProcessMailboxTest(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    const OXAString operation = Parameter(info_i, "operation");
    OXAAPI_Status status = kOXAStatusSuccess;
    if (operation == "files") {
        OXAFileSpecification* index = nullptr;
        OXAFileSpecification* mailbox = nullptr;
        status = EmailClient_Mail_GetMailboxFileSpecPtrs(info_i, Parameter(info_i, "username"),
                                                         Parameter(info_i, "mailbox", kEmailClient_InboxName), index,
                                                         mailbox);
        OXAGlueSetPageVariable(info_i, "index", Path(index));
        OXAGlueSetPageVariable(info_i, "mailbox", Path(mailbox));
        delete index;
        delete mailbox;
    } else if (OXAGlueDBInitialize(info_i, OXAString(), OXAString(), OXAString()) != kOXAStatusSuccess) {
        status = kOXAStatusGeneralError;
    } else {
        unsigned int id = 0;
        status = OXAGlueDBOpenDatabase(info_i, kEmailClientDatabaseName, 2, id);
        if (status == kOXAStatusSuccess) {
            status = RunOperation(info_i, operation, id);
            OXAGlueDBCloseDatabase(info_i, id);
        }
        OXAGlueDBTerminate(info_i);
    }
    OXAGlueSetPageVariable(info_i, "status", Code(status));
    return status;
}

const OXAModuleTag kTags[] = {
    // name              options                            handler
    {"oxaEmailClient", kOXATagOptionProhibitClosingTag, ProcessEmailClient},
    {"oxaMailboxTest", kOXATagOptionProhibitClosingTag, ProcessMailboxTest},
};

const OXAModuleDescription kMailboxTestModule = {
    "Mailbox Test Module",
    "1.0",
    "The OXA Developers",
    "http://versiontracker.oxa.example/",
    "network/tests/mailbox/MailboxTestEntry",
    kOXAModuleUsesDatabase,
    kTags,
    {}, // no actions
    kOXAModuleUnmatchedActionSucceeds,
    kOXAModuleRegionSwitch,
    {kOXAModuleCheckboxPage},
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kMailboxTestModule, info_i);
}
