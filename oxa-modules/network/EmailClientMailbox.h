// The web mail mailboxes: per user and mailbox NAME, an index file
// (NAME.idx, 256-byte records forming a search tree, no header) and a
// message file (NAME.mbx, the stored messages one after another) in
// "Mailboxes" of the user's data folder (EmailClient_GetAccountFolder: in
// the region's data folder, never in web space); adding and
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
// null, and nothing made or read, when the user or mailbox name is not one
// path segment (empty, ".", "..", holding "/", "\" or NUL) or the region
// has no data folder; 'MUnk' with both null when the user's older folder
// beside the page could not be moved. 'MUnk' with the error texts when the
// folder or a file cannot be made (a file where a folder belongs, say); the
// steps go on, and a pointer is null only when not even its specification
// can be made.
OXAAPI_Status EmailClient_Mail_GetMailboxFileSpecPtrs(OXAModuleInfo* info_i, const OXAString& user_i,
                                                      const OXAString& mailbox_i, OXAFileSpecification*& index_o,
                                                      OXAFileSpecification*& mailbox_o);

// Stores the message in the current record's user's mailbox (see
// EmailClient_Mail_StoreMessage: a message of a stored key is dropped);
// the status of the files' set-up, whatever the store did.
OXAAPI_Status EmailClient_Action_AddMessage(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& mailbox_i,
                                            const OXAString& message_i);

// Adds to messages_io and unread_io, sets size_io (when a record counted);
// the status of the files' set-up.
OXAAPI_Status EmailClient_Action_CountMessages(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& mailbox_i,
                                               OXAUInt32& messages_io, OXAUInt32& unread_io, OXAUInt32& size_io);

// Fetches the active personality's POP3 mailbox (the region preference
// "EmailClient_POPServer" before the personality's server) into "Inbox":
// UIDL, LIST 1, then RETR of every listed message at every check (nothing
// is deleted on the server; the index keeps stored keys out). A refused or
// incomplete retrieval is passed over. 0, also when LIST 1 or UIDL is
// refused (nothing fetched); 'MGen' with the error texts when the login
// fails (the mailbox untouched).
OXAAPI_Status EmailClient_Action_CheckMail(OXAModuleInfo* info_i, OXAUInt32 id_i);

// The value of the first header line that begins with the name (letter
// case ignored), as the POP tag picks it.
OXAString EmailClient_Mail_GetHeader(const OXATokenizedString& headerLines_i, const OXAString& name_i);

#endif
