// <oxaPOP username="..." password="..." mailServer="host[:port]"
// databaseName="..." [resultVariableName="oxaPOP"]
// [attachmentFolderLocation="Attachments"] [deleteMessagesOnServer="false"]
// [maximumAttachmentSize="3072"] [odbcDataSource= odbcUsername= odbcPassword=]>
//
// Collects the new messages of one POP3 mailbox into a database of the
// region, one record per message, and saves the attachments of multipart
// messages into a folder of the region. A message is new when its UIDL
// unique ID is not yet in the database, so each message is stored once.
// The tag writes nothing into the page; it sets the page variable
// resultVariableName + "_ResultCount" to the number of messages it stored.
//
// The server loses nothing that was not stored: a message is counted, and
// with deleteMessagesOnServer deleted, only when its retrieval was complete
// (positive, ended by the "." line, holding a header/body split) and its
// record was written. A failed retrieval or record write removes the record
// just added, so the next run tries the message again.
//
// Attachments never become pages, markup or server files: they are saved
// first into a private folder in the region's data folder (outside web
// space), then moved into the attachment folder under a free, safe name
// (POP_GetSafeAttachmentName). Their names go into "AttachmentFileNames",
// joined by ",".
//
// Message data is stored as received (hostile input: the tags that show
// records neutralise engine tags when they write values out). Limits: see
// OXAPOP3.h for the replies; the stored body is at most 51200 characters.
#ifndef POPTAG_H
#define POPTAG_H

#include "OXAModuleSkeleton.h"
#include "OXATokenizedString.h"

OXAAPI_Status ProcessPOP(OXAModuleInfo* info_i, OXAString& output_io);

// The POP3 exchange and the records; count_o is the number of messages
// stored. The attachment folder is the mapped file-system path.
OXAAPI_Status POP_CollectMail(OXAModuleInfo* info_i, OXAUInt32& count_o, OXAUInt32 databaseID_i,
                              const OXAString& username_i, const OXAString& password_i,
                              const OXAString& server_i, const OXAString& attachmentFolder_i);

// The value of the first header line that begins with the name (letter case
// ignored): the text after its first ":", leading blanks and line ends
// removed; empty when no line matches or the matching line holds no ":".
OXAString POP_CollectMail_GetHeader(const OXATokenizedString& headerLines_i, const OXAString& name_i);

// The name an attachment is saved under: its last extension is kept only
// when it is one of a list of inert kinds (images, text, documents,
// archives, sound and video: "txt", "pdf", "png", ...; any letter case);
// every other "." (a leading one, inner ones, the last before any other
// extension) becomes "_", and a name without a kept extension gets ".bin"
// ("xss.html" is saved as "xss_html.bin", "x.php.jpg" as "x_php.jpg").
OXAString POP_GetSafeAttachmentName(const OXAString& name_i);

#endif
