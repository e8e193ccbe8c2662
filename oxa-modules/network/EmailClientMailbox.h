// The web mail mailboxes: per user and mailbox NAME, an index file
// (NAME.idx, 256-byte records forming a search tree, no header) and a
// message file (NAME.mbx, the stored messages one after another) in
// "oxaEmailClient Data/<user>/Mailboxes" beside the page; adding and
// counting messages, and the mail check that fetches the active
// personality's POP3 mailbox into "Inbox".
//
// All functions run during 'MTag' with the accounts database open under the
// ID given and the signed-in user's record current.
#ifndef EMAILCLIENTMAILBOX_H
#define EMAILCLIENTMAILBOX_H

#include "EmailClientMailboxFiles.h"
#include "OXAModuleSkeleton.h"

class OXAFileSpecification;
class OXATokenizedString;

extern const char kEmailClient_InboxName[]; // "Inbox"

// The index and message files of the user's mailbox, made (with their
// folders) when missing; the caller owns and deletes both. 'MNAu' with both
// null when the region refuses the folder or a name is not one path segment.
OXAAPI_Status EmailClient_Mail_GetMailboxFileSpecPtrs(OXAModuleInfo* info_i, const OXAString& user_i,
                                                      const OXAString& mailbox_i, OXAFileSpecification*& index_o,
                                                      OXAFileSpecification*& mailbox_o);

OXAAPI_Status EmailClient_Action_AddMessage(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& mailbox_i,
                                            const OXAString& message_i);

// Adds to messages_io and unread_io, sets size_io (when a record counted).
OXAAPI_Status EmailClient_Action_CountMessages(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& mailbox_i,
                                               OXAUInt32& messages_io, OXAUInt32& unread_io, OXAUInt32& size_io);

// 0, or 'MGen' with the error texts when the POP3 login fails.
OXAAPI_Status EmailClient_Action_CheckMail(OXAModuleInfo* info_i, OXAUInt32 id_i);

OXAString EmailClient_Mail_GetHeader(const OXATokenizedString& headerLines_i, const OXAString& name_i);

#endif
