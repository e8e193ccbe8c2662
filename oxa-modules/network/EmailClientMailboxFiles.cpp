#include "EmailClientMailboxFiles.h"

#include "EmailClientMailbox.h"
#include "OXAFile.h"
#include "OXAStringID.h"
#include "OXATokenizedString.h"
#include "POPTag.h"

#include <cstring>
#include <vector>

namespace {

constexpr OXAUInt32 kDateSize = 32;
constexpr OXAUInt32 kFromSize = 64;
constexpr OXAUInt32 kSubjectSize = 64;

typedef unsigned char Record[kEmailClientIndexRecordSize];

void Put32(unsigned char* at_o, OXAUInt32 value_i)
{
    for (int i = 0; i < 4; ++i)
        at_o[i] = static_cast<unsigned char>(value_i >> (8 * i));
}

OXAUInt32 Get32(const unsigned char* at_i)
{
    return OXAUInt32(at_i[0]) | OXAUInt32(at_i[1]) << 8 | OXAUInt32(at_i[2]) << 16 | OXAUInt32(at_i[3]) << 24;
}

// The first size_i bytes at most; the rest of the field stays zero.
void PutText(unsigned char* at_o, OXAUInt32 size_i, const OXAString& text_i)
{
    std::memcpy(at_o, text_i.GetCStringAccess(), text_i.GetLength() < size_i ? text_i.GetLength() : size_i);
}

void BuildRecord(const OXAString& message_i, OXAUInt32 messageOffset_i, Record& record_o)
{
    std::memset(record_o, 0, sizeof record_o);
    OXAUInt32 headerLength = message_i.GetLength();
    message_i.Find("\r\n\r\n", 0, message_i.GetLength(), 0, headerLength);
    const OXATokenizedString lines(message_i.GetSubstring(0, headerLength), "\r\n");
    const OXAString date = EmailClient_Mail_GetHeader(lines, "Date");
    const OXAString from = EmailClient_Mail_GetHeader(lines, "From");
    const OXAString subject = EmailClient_Mail_GetHeader(lines, "Subject");
    Put32(record_o + kEmailClientIndexKey, EmailClient_Mail_GetKey(subject, date));
    Put32(record_o + kEmailClientIndexMessageOffset, messageOffset_i);
    Put32(record_o + kEmailClientIndexMessageLength, message_i.GetLength());
    Put32(record_o + kEmailClientIndexBodyLength, message_i.GetLength() - headerLength);
    PutText(record_o + kEmailClientIndexDate, kDateSize, date);
    PutText(record_o + kEmailClientIndexFrom, kFromSize, from);
    PutText(record_o + kEmailClientIndexSubject, kSubjectSize, subject);
}

bool Read32(OXAFile& file_i, OXAUInt32 offset_i, OXAUInt32& value_o)
{
    unsigned char bytes[4];
    if (file_i.Read(offset_i, 4, bytes) != 4)
        return false;
    value_o = Get32(bytes);
    return true;
}

bool Write32(OXAFile& file_i, OXAUInt32 offset_i, OXAUInt32 value_i)
{
    unsigned char bytes[4];
    Put32(bytes, value_i);
    return file_i.Write(offset_i, 4, bytes) == 4;
}

// The offset of the link that is to adopt a record of the key (0 when the
// index holds no record yet); kEmailClientDuplicate or kEmailClientIndexDamaged
// when there is none to adopt it.
EmailClientStoreResult FindFreeLink(OXAFile& index_i, OXAUInt32 records_i, OXAUInt32 key_i, OXAUInt32& link_o)
{
    link_o = 0;
    if (records_i == 0)
        return kEmailClientStored;
    OXAUInt32 at = 0;
    // Each record is visited once at most on a sound path from the root.
    for (OXAUInt32 visited = 1;; ++visited) {
        OXAUInt32 key = 0, next = 0;
        if (!Read32(index_i, at + kEmailClientIndexKey, key))
            return kEmailClientIndexDamaged;
        if (key == key_i)
            return kEmailClientDuplicate;
        const OXAUInt32 link = at + (key_i < key ? kEmailClientIndexLeft : kEmailClientIndexRight);
        if (!Read32(index_i, link, next))
            return kEmailClientIndexDamaged;
        if (next == 0) {
            link_o = link;
            return kEmailClientStored;
        }
        if (next % kEmailClientIndexRecordSize != 0 || next / kEmailClientIndexRecordSize >= records_i ||
            visited >= records_i)
            return kEmailClientIndexDamaged;
        at = next;
    }
}

} // namespace

OXAUInt32 EmailClient_Mail_GetKey(const OXAString& subject_i, const OXAString& date_i)
{
    return OXAStringID::CalculateID(subject_i + date_i, kOXAIgnoreCase);
}

OXAString EmailClient_Mail_GetHeader(const OXATokenizedString& headerLines_i, const OXAString& name_i)
{
    return POP_CollectMail_GetHeader(headerLines_i, name_i);
}

EmailClientStoreResult EmailClient_Mail_StoreMessage(const OXAFileSpecification& index_i,
                                                     const OXAFileSpecification& mailbox_i,
                                                     const OXAString& message_i)
{
    // The lock has an open file of its own, so that the data files can be
    // closed and opened again to undo a failed write while it is held; it is
    // declared first so that it is released last, after both data files
    // are written out and closed.
    OXAFile lock(index_i);
    if (!lock.Open(OXAFile::kReadOnlyPermission, true) || !lock.LockOpenFile(OXAFile::kExclusiveLock))
        return kEmailClientStoreFailed;
    OXAFile index(index_i);
    OXAFile mailbox(mailbox_i);
    if (!index.Open(OXAFile::kWritePermission, true) || !mailbox.Open(OXAFile::kWritePermission, true))
        return kEmailClientStoreFailed;

    // A record cut short at the end (a store that was killed) was never
    // linked: the new record takes its place.
    const OXAUInt32 recordAt = index.GetSize() / kEmailClientIndexRecordSize * kEmailClientIndexRecordSize;
    const OXAUInt32 messageAt = mailbox.GetSize();
    // Offsets are 32 bits in the record.
    if (recordAt > 0xFFFFFFFFu - kEmailClientIndexRecordSize || messageAt > 0xFFFFFFFFu - message_i.GetLength())
        return kEmailClientStoreFailed;

    Record record;
    BuildRecord(message_i, messageAt, record);
    OXAUInt32 link = 0;
    const EmailClientStoreResult found =
        FindFreeLink(index, recordAt / kEmailClientIndexRecordSize, Get32(record + kEmailClientIndexKey), link);
    if (found != kEmailClientStored)
        return found;

    // The message first, then its record, then the link that adopts it: a
    // record is reachable only once all it points at is in place. A failure
    // drops what the streams still hold and cuts both files back.
    bool linking = false;
    const auto undo = [&] {
        index.Close();
        mailbox.Close();
        if (index.Open(OXAFile::kWritePermission, true)) {
            if (linking)
                Write32(index, link, 0);
            index.SetSize(recordAt);
        }
        if (mailbox.Open(OXAFile::kWritePermission, true))
            mailbox.SetSize(messageAt);
        return kEmailClientStoreFailed;
    };
    if (mailbox.Write(messageAt, message_i.GetLength(), message_i.GetCStringAccess()) != message_i.GetLength() ||
        !mailbox.Flush())
        return undo();
    if (index.Write(recordAt, sizeof record, record) != sizeof record || !index.Flush())
        return undo();
    if (recordAt != 0) {
        linking = true;
        if (!Write32(index, link, recordAt) || !index.Flush())
            return undo();
    }
    return kEmailClientStored;
}

bool EmailClient_Mail_CountRecords(const OXAFileSpecification& index_i, const OXAFileSpecification& mailbox_i,
                                   OXAUInt32& messages_io, OXAUInt32& unread_io, OXAUInt32& size_io)
{
    OXAFile index(index_i);
    OXAFile mailbox(mailbox_i);
    if (!index.Open(OXAFile::kReadOnlyPermission, true) || !mailbox.Open(OXAFile::kReadOnlyPermission, true) ||
        !index.LockOpenFile(OXAFile::kSharedLock))
        return false;
    const OXAUInt32 records = index.GetSize() / kEmailClientIndexRecordSize;
    std::vector<unsigned char> block(64 * kEmailClientIndexRecordSize);
    bool counted = false;
    for (OXAUInt32 first = 0; first < records; first += 64) {
        const OXAUInt32 count = records - first < 64 ? records - first : 64;
        if (index.Read(first * kEmailClientIndexRecordSize, count * kEmailClientIndexRecordSize, block.data()) !=
            count * kEmailClientIndexRecordSize)
            break;
        for (OXAUInt32 i = 0; i < count; ++i) {
            const unsigned char* flags = block.data() + i * kEmailClientIndexRecordSize + kEmailClientIndexFlags;
            const OXAUInt32 value = OXAUInt32(flags[0]) | OXAUInt32(flags[1]) << 8;
            if (value & kEmailClientFlagDeleted)
                continue;
            ++messages_io;
            if (!(value & kEmailClientFlagRead))
                ++unread_io;
            counted = true;
        }
    }
    if (counted)
        size_io = mailbox.GetSize();
    return true;
}
