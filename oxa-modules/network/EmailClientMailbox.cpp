/*
 * Keeps each mailbox as a pair of files, an index and the messages, and fills the Inbox from the
 * user's POP account. GetMailboxFileSpecPtrs underlies the rest: it checks the mailbox name, makes
 * the folder and files that are lacking and hands out their specifications, which the add and
 * count actions pass on to the storing and counting code. CheckMail seals clear passwords, logs in
 * and adds each message that arrives complete. The actions read the user from the current accounts
 * record, so sign-in must have come before.
 */
#include "EmailClientMailbox.h"

#include "EmailClientAccounts.h"
#include "EmailClientCipher.h"
#include "EmailClientPersonalities.h"
#include "OXAModuleAPIGlue.h"
#include "OXAFile.h"
#include "OXAFileSpecification.h"
#include "OXAFolderSpecification.h"
#include "OXAObject.h"
#include "OXAPOP3.h"
#include "OXATokenizedString.h"

#include <memory>
#include <vector>

const char kEmailClient_InboxName[] = "Inbox";

namespace {

const char kMailboxesFolderName[] = "Mailboxes";
const char kPOPPasswordsField[] = "POPPasswords";
// The region's POP server for every user (empty: each personality's own).
const char kPOPServerPreference[] = "EmailClient_POPServer";

// Searched from the top, and the row with result 0 matches whatever reaches it, so it must stay
// last.
const struct
{
    OXAUInt32 result; // 0: any other
    const char* error;
    const char* advice;
} kLoginFailures[] = {
    {kPOP3AlreadyConnected, "The client is already connected.", "Please logout and try again."},
    {kPOP3InvalidPassword, "The password was invalid", "Please set the proper POP password in the user options."},
    {kPOP3UnknownUser, "The username was invalid", "Please set the proper POP username in the user options."},
    {0, "The client was unable to connect to the POP server.", "Please try again in a few minutes."},
};

// Sets status_io on failure and nothing resets it, so one failure among several attempts stays in
// the caller's result even when later attempts succeed.
void ReportUnknown(OXAModuleInfo* info_i, const char* error_i, const char* advice_i, OXAAPI_Status& status_io)
{
    OXAGlueSetErrorInformation(info_i, error_i, advice_i);
    status_io = kOXAStatusUnknownError;
}

// The files of the signed-in user's mailbox (both null when refused).
OXAAPI_Status GetUserMailboxFiles(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& mailbox_i,
                                  std::unique_ptr<OXAFileSpecification>& index_o,
                                  std::unique_ptr<OXAFileSpecification>& mailbox_o)
{
    const OXAString user = OXAGlueDBGetTextFieldValue(info_i, id_i, kEmailClientUsernameField);
    OXAFileSpecification* index = nullptr;
    OXAFileSpecification* mailbox = nullptr;
    const OXAAPI_Status status = EmailClient_Mail_GetMailboxFileSpecPtrs(info_i, user, mailbox_i, index, mailbox);
    // Taken over before the status is looked at, because a failing call may still hand out a
    // specification that has to be freed.
    index_o.reset(index);
    mailbox_o.reset(mailbox);
    return status;
}

// Seals the POP passwords an older installation stored in clear, so that no
// page listing the accounts database shows them. Nothing changes when the
// key is unusable.
void SealClearPOPPasswords(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAString stored = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kPOPPasswordsField);
    std::vector<OXAString> items = EmailClient_SplitList(stored);
    bool changed = false;
    for (OXAString& item : items) {
        bool clear = false;
        const OXAString password = EmailClient_OpenPOPPassword(info_i, item, clear);
        OXAString sealed;
        // Passes over items already sealed, empty items and those whose key is unusable; clear_o
        // is false for all three.
        if (!clear)
            continue;
        // Items sealed so far exist just in the local vector, so returning here leaves the stored
        // list unchanged.
        if (!EmailClient_SealPOPPassword(info_i, password, sealed))
            return;
        item = sealed;
        changed = true;
    }
    if (!changed)
        return;
    // Joined again in the same order, empty items included, because an item's position ties it to
    // its personality in the other lists.
    OXAString list;
    for (size_t i = 0; i < items.size(); ++i)
        list << (i > 0 ? kEmailClientListSeparator : "") << items[i];
    if (OXAGlueDBSetLongTextFieldValue(info_i, id_i, kPOPPasswordsField, list) == kOXAStatusSuccess)
        OXAGlueDBUpdateRecord(info_i, id_i);
}

} // namespace

// The caller owns both pointers and must free them whatever the status. A pointer may be set
// although its file could not be created; it is null when the name or account folder was refused
// or its specification could not be built.
OXAAPI_Status EmailClient_Mail_GetMailboxFileSpecPtrs(OXAModuleInfo* info_i, const OXAString& user_i,
                                                      const OXAString& mailbox_i, OXAFileSpecification*& index_o,
                                                      OXAFileSpecification*& mailbox_o)
{
    index_o = nullptr;
    mailbox_o = nullptr;
    // Names from the URL and the accounts stay inside the user's folder.
    if (!EmailClient_IsOnePathSegment(mailbox_i))
        return kOXAStatusNotAuthorized;
    OXAString path;
    if (const OXAAPI_Status status = EmailClient_GetAccountFolder(info_i, user_i, path))
        return status;
    path << "/" << kMailboxesFolderName;

    // A file where a folder should be (or the reverse) makes the
    // specifications throw: that is an item that cannot be created.
    OXAAPI_Status status = kOXAStatusSuccess;
    bool folderMade = false;
    try {
        const OXAFolderSpecification folder(path);
        // The second IsAFolder accepts a folder that another request made between the first test
        // and Create.
        folderMade = folder.IsAFolder() || folder.Create() || folder.IsAFolder();
    } catch (const OXAException&) {
    }
    // Does not return: the files are still tried, and status keeps the error.
    if (!folderMade)
        ReportUnknown(info_i, "The folder could not be created due to an unknown error.",
                      "Make sure the item location is correct and try again.", status);

    std::unique_ptr<OXAFileSpecification> files[2];
    const char* const extensions[2] = {".idx", ".mbx"};
    for (int i = 0; i < 2; ++i) {
        OXAString filePath(path);
        // Mailbox "Inbox" gives Inbox.idx and Inbox.mbx in the user's Mailboxes folder.
        filePath << "/" << mailbox_i << extensions[i];
        try {
            files[i].reset(new OXAFileSpecification(filePath));
            // Tested again after a failed Create, as for the folder. Success skips the report
            // below; a failure or an exception falls through to it.
            if (files[i]->IsAFile() || OXAFile::Create(*files[i]) || files[i]->IsAFile())
                continue;
        } catch (const OXAException&) {
        }
        ReportUnknown(info_i, "The file could not be created due to an unknown error.",
                      "Make sure the location is correct and try again.", status);
    }
    index_o = files[0].release();
    mailbox_o = files[1].release();
    return status;
}

OXAAPI_Status EmailClient_Action_AddMessage(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& mailbox_i,
                                            const OXAString& message_i)
{
    std::unique_ptr<OXAFileSpecification> index, mailbox;
    const OXAAPI_Status status = GetUserMailboxFiles(info_i, id_i, mailbox_i, index, mailbox);
    // A duplicate, a damaged index or a file that cannot be written leaves
    // both files as they were; the status tells of the set-up only.
    if (index && mailbox)
        EmailClient_Mail_StoreMessage(*index, *mailbox, message_i);
    return status;
}

OXAAPI_Status EmailClient_Action_CountMessages(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& mailbox_i,
                                               OXAUInt32& messages_io, OXAUInt32& unread_io, OXAUInt32& size_io)
{
    std::unique_ptr<OXAFileSpecification> index, mailbox;
    const OXAAPI_Status status = GetUserMailboxFiles(info_i, id_i, mailbox_i, index, mailbox);
    // Without both files the three counts keep the values the caller gave them, so the caller has
    // to set them beforehand.
    if (index && mailbox)
        EmailClient_Mail_CountRecords(*index, *mailbox, messages_io, unread_io, size_io);
    return status;
}

OXAAPI_Status EmailClient_Action_CheckMail(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAUInt32 personality = static_cast<OXAUInt32>(OXAGlueDBGetIntegerFieldValue(info_i, id_i, "ActivePersonality"));
    const auto item = [&](const char* field_i) {
        return EmailClient_Personalities_GetPersonalityValue(OXAGlueDBGetLongTextFieldValue(info_i, id_i, field_i),
                                                             personality);
    };
    OXAString server;
    OXAGlueGetPreference(info_i, kPOPServerPreference, server, OXAString());
    // The region's server wins; the personality's own is read when the region sets none.
    if (server.IsEmpty())
        server = item("POPServers");

    // Done before the password is read, so the item opened next is the one now stored.
    SealClearPOPPasswords(info_i, id_i);
    bool clear = false;
    // Whether the item was clear does not matter here, as the password returned is usable either
    // way.
    const OXAString password = EmailClient_OpenPOPPassword(info_i, item(kPOPPasswordsField), clear);
    OXAPOP3 client(server, item("POPUsernames"), password);
    const OXAUInt32 result = client.Connect();
    if (result != kPOP3Succeeded) {
        for (const auto& failure : kLoginFailures) {
            if (failure.result == result || failure.result == 0) {
                OXAGlueSetErrorInformation(info_i, failure.error, failure.advice);
                break;
            }
        }
        return kOXAStatusGeneralError;
    }

    const OXAString list = client.SendPOPCommand("UIDL\r\n");
    // An empty account answers this with an error.
    const OXAString first = client.SendPOPCommand("LIST 1\r\n");
    // Both replies must be positive: the second one keeps an empty account from going into the
    // loop.
    if (OXAPOP3::IsPositive(list) && OXAPOP3::IsPositive(first)) {
        const OXATokenizedString lines(list, "\r\n");
        for (OXAUInt32 i = 0; i < lines.GetTokenCount(); ++i) {
            const OXAString line = lines.GetToken(i);
            // Leaves out the status line and the closing dot, so that what remains are lines of a
            // message number and its unique ID.
            if (line.IsEmpty() || line.BeginsWith("+OK", kOXAIgnoreCase) || line.BeginsWith('.'))
                continue;
            // Starts as the whole length, meant for a line without a blank. For "2 a1b2" the blank
            // is at 1, so the command is "RETR 2".
            OXAUInt32 blank = line.GetLength();
            line.Find(' ', 0, line.GetLength(), 0, blank);
            const OXAString reply = client.SendPOPCommand("RETR " + line.GetSubstring(0, blank) + "\r\n");
            // A refused retrieval, or one cut short, is passed over: a part
            // stored now would keep the whole message out for good.
            if (!OXAPOP3::IsCompleteRetrieval(reply))
                continue;
            // The message starts after the reply's status line: in "+OK 120 octets" the line end
            // is found at 14, so the text begins at 16, past the two line-end characters.
            OXAUInt32 statusEnd = 0;
            reply.Find("\r\n", 0, reply.GetLength(), 0, statusEnd);
            // No delete command is sent, so the messages stay on the server and later checks fetch
            // them again; the duplicate rule of the store keeps one copy. The status is dropped so
            // that one failed message does not stop the others.
            EmailClient_Action_AddMessage(info_i, id_i, kEmailClient_InboxName, reply.GetSubstring(statusEnd + 2, kOXAToEnd));
        }
    }
    client.Disconnect();
    return kOXAStatusSuccess;
}
