// The two files of one web mail mailbox, located already: the index (256-byte
// records forming a search tree by key, no header, record n at 256 * n, the
// root at 0, a link of 0 meaning none) and the message file (the stored
// messages one after another). Record layout, little-endian and unaligned:
//
//     0  4  key: OXAStringID of Subject followed by Date, letter case ignored
//     4  4  left link (smaller keys)        8  4  right link (larger keys)
//    12  4  message offset                 16  4  message length
//    20  2  flags (1 read, 8 deleted)      22  4  body length (message less
//                                                 the text before "\r\n\r\n")
//    26 32  Date    58 64 reserved    122 64 From    186 64 Subject
//   250  6  reserved
//
// The texts are cut to their field and zero-filled. One writer per mailbox:
// a store holds an exclusive lock on the index file for its whole run, a
// count a shared one (OXAFile::LockOpenFile), so that two requests of one
// user, in two processes or two threads, never write over each other. A
// reader of the index of its own takes the shared lock too.
//
// No glue: these run anywhere (the unit tests call them directly).
#ifndef EMAILCLIENTMAILBOXFILES_H
#define EMAILCLIENTMAILBOXFILES_H

#include "OXAString.h"

class OXAFileSpecification;

// Index record layout (little-endian, unaligned).
constexpr OXAUInt32 kEmailClientIndexRecordSize = 256;
constexpr OXAUInt16 kEmailClientFlagRead = 1;
constexpr OXAUInt16 kEmailClientFlagDeleted = 8;

enum EmailClientIndexField : OXAUInt32 {
    kEmailClientIndexKey = 0,
    kEmailClientIndexLeft = 4,
    kEmailClientIndexRight = 8,
    kEmailClientIndexMessageOffset = 12,
    kEmailClientIndexMessageLength = 16,
    kEmailClientIndexFlags = 20,
    kEmailClientIndexBodyLength = 22,
    kEmailClientIndexDate = 26,     // 32 bytes
    kEmailClientIndexFrom = 122,    // 64 bytes
    kEmailClientIndexSubject = 186, // 64 bytes
};

// What a store did.
enum EmailClientStoreResult {
    kEmailClientStored,
    kEmailClientDuplicate,      // a record of that key exists: nothing written
    kEmailClientStoreFailed,    // a file would not open, lock or take the bytes;
                                // both files are as they were
    kEmailClientIndexDamaged,   // a link leads outside the index or round in a
                                // circle: nothing written
};

// The key of a message with these header values.
OXAUInt32 EmailClient_Mail_GetKey(const OXAString& subject_i, const OXAString& date_i);

// Stores the message (its record in the tree, its bytes at the end of the
// message file); both files must exist.
EmailClientStoreResult EmailClient_Mail_StoreMessage(const OXAFileSpecification& index_i,
                                                     const OXAFileSpecification& mailbox_i,
                                                     const OXAString& message_i);

// Adds the records not marked deleted to messages_io and those also not
// marked read to unread_io; sets size_io to the message file's size when a
// record counted. False, with nothing changed, when a file would not open.
bool EmailClient_Mail_CountRecords(const OXAFileSpecification& index_i, const OXAFileSpecification& mailbox_i,
                                   OXAUInt32& messages_io, OXAUInt32& unread_io, OXAUInt32& size_io);

#endif
