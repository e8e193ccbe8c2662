// The web mail mailbox files alone: the index records read back byte for
// byte, the search tree the stores build, duplicates, counting, damaged
// indexes, and two writers at once.
#include "EmailClientMailboxFiles.h"

#include "OXAFileSpecification.h"
#include "OXAStringID.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

OXAString Text(const std::string& bytes_i)
{
    return OXAString(bytes_i.data(), static_cast<OXAUInt32>(bytes_i.size()));
}

std::string Message(const std::string& subject_i, const std::string& date_i, const std::string& body_i = "Hi.\r\n")
{
    return "From: Jane <jane@example.test>\r\nSubject: " + subject_i + "\r\nDate: " + date_i + "\r\n\r\n" + body_i +
           ".\r\n";
}

OXAUInt32 Key(const std::string& subject_i, const std::string& date_i)
{
    return OXAStringID(Text(subject_i + date_i), kOXAIgnoreCase).GetID();
}

OXAUInt32 Word(const std::string& bytes_i, size_t at_i)
{
    OXAUInt32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes_i.at(at_i + i));
    return value;
}

// A field as stored: the text cut to the size, zero-filled.
std::string Field(const std::string& text_i, size_t size_i)
{
    std::string field = text_i.substr(0, size_i);
    field.resize(size_i, '\0');
    return field;
}

class MailboxFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { Fresh(); }
    // Two empty files in a folder of their own.
    void Fresh()
    {
        myCase = myFolder / std::to_string(++myCases);
        std::filesystem::create_directory(myCase);
        WriteTestFile(IndexPath(), "");
        WriteTestFile(MailboxPath(), "");
    }
    std::string IndexPath() const { return myCase + "/Inbox.idx"; }
    std::string MailboxPath() const { return myCase + "/Inbox.mbx"; }
    OXAFileSpecification Index() const { return OXAFileSpecification(OXAString(IndexPath().c_str())); }
    OXAFileSpecification Mailbox() const { return OXAFileSpecification(OXAString(MailboxPath().c_str())); }

    EmailClientStoreResult Store(const std::string& message_i)
    {
        return EmailClient_Mail_StoreMessage(Index(), Mailbox(), Text(message_i));
    }
    std::string IndexBytes() const { return ReadTestFile(IndexPath()); }
    std::string MailboxBytes() const { return ReadTestFile(MailboxPath()); }
    std::string Record(size_t n_i) const { return IndexBytes().substr(n_i * 256, 256); }

    OXATemporaryFolder myFolder;
    std::string myCase;
    int myCases = 0;
};

TEST_F(MailboxFilesTest, ARecordHoldsTheKeyCutFieldsAndLittleEndianNumbers)
{
    const std::string longSubject(100, 's');
    const std::string longDate = "Mon, 14 Dec 2026 10:00:00 +0000 (Coordinated)";
    const std::string longFrom = "\"" + std::string(70, 'f') + "\" <f@example.test>";
    const struct
    {
        const char* name;
        std::string message;
        std::string subject, date, from; // the header values
        OXAUInt32 bodyLength;
    } cases[] = {
        {"plain", Message("Hello", "Mon, 14 Dec 2026 10:00:00 +0000"), "Hello", "Mon, 14 Dec 2026 10:00:00 +0000",
         "Jane <jane@example.test>", 4 + 5 + 3},
        // The key covers the whole values; the fields hold their first bytes.
        {"long values", "Subject: " + longSubject + "\r\nDate: " + longDate + "\r\nFrom: " + longFrom + "\r\n\r\nx",
         longSubject, longDate, longFrom, 5},
        // No blank line: all of it is header block.
        {"no body", "Subject: Only\r\nDate: today\r\nFrom: me", "Only", "today", "me", 0},
        // Header names in any case; a folded value keeps its first line;
        // blanks after the colon go.
        {"case and folding", "sUBJECT:   Folded\r\n over two\r\nDATE:\tlater\r\nfrom: you\r\n\r\n", "Folded", "later",
         "you", 4},
        {"no headers", "\r\n\r\nbody", "", "", "", 8},
    };
    for (const auto& c : cases) {
        Fresh();
        ASSERT_EQ(kEmailClientStored, Store("Subject: first\r\nDate: d\r\n\r\n12")) << c.name;
        ASSERT_EQ(kEmailClientStored, Store(c.message)) << c.name;
        const std::string record = Record(1);
        ASSERT_EQ(256u, record.size()) << c.name;
        EXPECT_EQ(Key(c.subject, c.date), Word(record, 0)) << c.name;
        EXPECT_EQ(29u, Word(record, 12)) << c.name; // after the first message
        EXPECT_EQ(c.message.size(), Word(record, 16)) << c.name;
        EXPECT_EQ(std::string(2, '\0'), record.substr(20, 2)) << c.name;
        EXPECT_EQ(c.bodyLength, Word(record, 22)) << c.name;
        EXPECT_EQ(Field(c.date, 32), record.substr(26, 32)) << c.name;
        EXPECT_EQ(std::string(64, '\0'), record.substr(58, 64)) << c.name;
        EXPECT_EQ(Field(c.from, 64), record.substr(122, 64)) << c.name;
        EXPECT_EQ(Field(c.subject, 64), record.substr(186, 64)) << c.name;
        EXPECT_EQ(std::string(6, '\0'), record.substr(250, 6)) << c.name;
        EXPECT_EQ("Subject: first\r\nDate: d\r\n\r\n12" + c.message, MailboxBytes()) << c.name;
        // Byte order: the record's own offset lands in the root's link.
        const std::string root = Record(0);
        const std::string link = Word(record, 0) < Word(root, 0) ? root.substr(4, 4) : root.substr(8, 4);
        EXPECT_EQ(std::string("\x00\x01\x00\x00", 4), link) << c.name;
    }
}

// Three messages of keys a < b < c, added in each order: the first is the
// root, each later one hangs from the link where the walk from the root
// ends.
TEST_F(MailboxFilesTest, TheTreeIsWalkedFromTheRootAndAFreeLinkAdoptsTheNewRecord)
{
    std::vector<std::pair<OXAUInt32, std::string>> keyed;
    for (const char* subject : {"one", "two", "three"})
        keyed.emplace_back(Key(subject, "d"), Message(subject, "d"));
    std::sort(keyed.begin(), keyed.end());
    const struct
    {
        const char* order; // of a, b, c
        // Expected links of the records in file order: left, right.
        std::vector<std::pair<OXAUInt32, OXAUInt32>> links;
    } cases[] = {
        {"bac", {{256, 512}, {0, 0}, {0, 0}}},
        {"bca", {{512, 256}, {0, 0}, {0, 0}}},
        {"abc", {{0, 256}, {0, 512}, {0, 0}}},
        {"acb", {{0, 256}, {512, 0}, {0, 0}}},
        {"cba", {{256, 0}, {512, 0}, {0, 0}}},
        {"cab", {{256, 0}, {0, 512}, {0, 0}}},
    };
    for (const auto& c : cases) {
        Fresh();
        std::string stored;
        for (const char* letter = c.order; *letter; ++letter) {
            const std::string& message = keyed[*letter - 'a'].second;
            ASSERT_EQ(kEmailClientStored, Store(message)) << c.order;
            stored += message;
        }
        ASSERT_EQ(768u, IndexBytes().size()) << c.order;
        EXPECT_EQ(stored, MailboxBytes()) << c.order;
        OXAUInt32 offset = 0;
        for (size_t n = 0; n < 3; ++n) {
            const std::string record = Record(n);
            EXPECT_EQ(c.links[n].first, Word(record, 4)) << c.order << " record " << n;
            EXPECT_EQ(c.links[n].second, Word(record, 8)) << c.order << " record " << n;
            EXPECT_EQ(keyed[c.order[n] - 'a'].first, Word(record, 0)) << c.order << " record " << n;
            EXPECT_EQ(offset, Word(record, 12)) << c.order << " record " << n;
            offset += Word(record, 16);
        }
    }
}

// Same Subject and Date in any letter case: neither file changes, whether
// the match is the root or deeper in the tree.
TEST_F(MailboxFilesTest, AnEqualKeyStoresNothing)
{
    ASSERT_EQ(kEmailClientStored, Store(Message("Hello", "Mon, 14 Dec 2026")));
    ASSERT_EQ(kEmailClientStored, Store(Message("Other", "Mon, 14 Dec 2026")));
    const std::string index = IndexBytes(), mailbox = MailboxBytes();
    const std::string duplicates[] = {
        Message("Hello", "Mon, 14 Dec 2026"),
        Message("HELLO", "mon, 14 dec 2026", "another body\r\n"),
        Message("other", "MON, 14 DEC 2026"),
        // Where Subject ends and Date begins does not count.
        Message("Hell", "oMon, 14 Dec 2026"),
    };
    for (const std::string& message : duplicates) {
        EXPECT_EQ(kEmailClientDuplicate, Store(message)) << message;
        EXPECT_EQ(index, IndexBytes()) << message;
        EXPECT_EQ(mailbox, MailboxBytes()) << message;
    }
}

TEST_F(MailboxFilesTest, CountingSkipsDeletedRecordsAndCountsUnreadOnes)
{
    OXAUInt32 messages = 5, unread = 7, size = 99;
    // An empty mailbox counts nothing and leaves the size as it was.
    EXPECT_TRUE(EmailClient_Mail_CountRecords(Index(), Mailbox(), messages, unread, size));
    EXPECT_EQ(5u, messages);
    EXPECT_EQ(7u, unread);
    EXPECT_EQ(99u, size);

    const OXAUInt16 flags[] = {0, 8, 1, 9, 0x0100, 2};
    for (size_t n = 0; n < 6; ++n)
        ASSERT_EQ(kEmailClientStored, Store(Message("m" + std::to_string(n), "d")));
    std::string index = IndexBytes();
    for (size_t n = 0; n < 6; ++n) {
        index[n * 256 + 20] = static_cast<char>(flags[n] & 0xFF);
        index[n * 256 + 21] = static_cast<char>(flags[n] >> 8);
    }
    WriteTestFile(IndexPath(), index);
    EXPECT_TRUE(EmailClient_Mail_CountRecords(Index(), Mailbox(), messages, unread, size));
    EXPECT_EQ(5u + 4u, messages); // all but 8 and 9
    EXPECT_EQ(7u + 3u, unread);   // 0, 0x0100 and 2
    EXPECT_EQ(MailboxBytes().size(), size);

    // Only deleted records: the size is left alone.
    for (size_t n = 0; n < 6; ++n)
        index[n * 256 + 20] = 8;
    WriteTestFile(IndexPath(), index);
    messages = unread = 0;
    size = 1;
    EXPECT_TRUE(EmailClient_Mail_CountRecords(Index(), Mailbox(), messages, unread, size));
    EXPECT_EQ(0u, messages + unread);
    EXPECT_EQ(1u, size);
}

TEST_F(MailboxFilesTest, MissingFilesStoreAndCountNothing)
{
    for (const bool indexMissing : {true, false}) {
        Fresh();
        const std::string path = indexMissing ? IndexPath() : MailboxPath();
        ASSERT_EQ(0, std::remove(path.c_str()));
        EXPECT_EQ(kEmailClientStoreFailed, Store(Message("a", "b"))) << path;
        OXAUInt32 messages = 0, unread = 0, size = 0;
        EXPECT_FALSE(EmailClient_Mail_CountRecords(Index(), Mailbox(), messages, unread, size)) << path;
        const std::string other = indexMissing ? MailboxPath() : IndexPath();
        EXPECT_EQ("", ReadTestFile(other)) << path;
    }
}

// A link that leads outside the index, off a record's start or round in a
// circle stops the walk: nothing is written. (Both links of the root are
// set, so that the walk meets them whatever the new key.)
TEST_F(MailboxFilesTest, ADamagedIndexTakesNothing)
{
    ASSERT_EQ(kEmailClientStored, Store(Message("a", "d")));
    ASSERT_EQ(kEmailClientStored, Store(Message("b", "d")));
    const std::string sound = IndexBytes();
    const std::string mailbox = MailboxBytes();
    const auto setWord = [](std::string& bytes_io, size_t at_i, OXAUInt32 value_i) {
        for (int i = 0; i < 4; ++i)
            bytes_io[at_i + i] = static_cast<char>(value_i >> (8 * i));
    };
    const struct
    {
        const char* name;
        OXAUInt32 rootLinks, recordLinks;
    } cases[] = {
        {"past the end", 512, 0},
        {"far past the end", 0xFFFFFF00u, 0},
        {"not a record start", 300, 0},
        {"a circle", 256, 256},
    };
    for (const auto& c : cases) {
        std::string damaged = sound;
        setWord(damaged, 4, c.rootLinks);
        setWord(damaged, 8, c.rootLinks);
        setWord(damaged, 256 + 4, c.recordLinks);
        setWord(damaged, 256 + 8, c.recordLinks);
        WriteTestFile(IndexPath(), damaged);
        EXPECT_EQ(kEmailClientIndexDamaged, Store(Message("c", "d"))) << c.name;
        EXPECT_EQ(damaged, IndexBytes()) << c.name;
        EXPECT_EQ(mailbox, MailboxBytes()) << c.name;
    }
}

// A write that fails half-way (a full disk) leaves both files as they were.
TEST_F(MailboxFilesTest, AFailedWriteLeavesBothFilesAsTheyWere)
{
    ASSERT_EQ(kEmailClientStored, Store(Message("a", "d")));
    const std::string index = IndexBytes(), mailbox = MailboxBytes();
    const struct
    {
        const char* name;
        size_t limit;
    } cases[] = {
        {"message cut short", mailbox.size() + 10},
        // The message fits, its record does not.
        {"record cut short", 300},
    };
    for (const auto& c : cases) {
        {
            FileSizeLimit full(c.limit);
            EXPECT_EQ(kEmailClientStoreFailed, Store(Message("b", "d", std::string(100, 'x')))) << c.name;
        }
        EXPECT_EQ(index, IndexBytes()) << c.name;
        EXPECT_EQ(mailbox, MailboxBytes()) << c.name;
    }
    EXPECT_EQ(kEmailClientStored, Store(Message("b", "d")));
}

// A record cut short at the end of the index (a store that was killed) was
// never linked: the next record takes its place.
TEST_F(MailboxFilesTest, ARecordCutShortAtTheEndIsReplaced)
{
    ASSERT_EQ(kEmailClientStored, Store(Message("a", "d")));
    WriteTestFile(IndexPath(), IndexBytes() + std::string(100, 'x'));
    ASSERT_EQ(kEmailClientStored, Store(Message("b", "d")));
    const std::string index = IndexBytes();
    ASSERT_EQ(512u, index.size());
    EXPECT_EQ(Key("b", "d"), Word(index, 256));
    EXPECT_EQ(256u, Word(index, 4) + Word(index, 8));
}

// Two writers at once (threads, each with its own open files, as two
// requests): every record points at one whole message of its own, the
// messages fill the message file without gaps or overlaps, and the tree
// from the root reaches every record once.
TEST_F(MailboxFilesTest, TwoWritersAtOnceLeaveEveryRecordOnAWholeMessage)
{
    constexpr int kPerWriter = 40;
    std::vector<std::string> messages[2];
    for (int writer = 0; writer < 2; ++writer)
        for (int i = 0; i < kPerWriter; ++i)
            messages[writer].push_back(
                Message("w" + std::to_string(writer) + " m" + std::to_string(i), "Mon, 14 Dec 2026",
                        std::string(static_cast<size_t>(50 + 37 * i + 11 * writer), char('a' + writer)) + "\r\n"));
    std::vector<EmailClientStoreResult> results[2];
    {
        std::vector<std::thread> writers;
        for (int writer = 0; writer < 2; ++writer)
            writers.emplace_back([this, writer, &messages, &results] {
                for (const std::string& message : messages[writer])
                    results[writer].push_back(Store(message));
            });
        for (std::thread& thread : writers)
            thread.join();
    }
    for (const auto& list : results)
        for (EmailClientStoreResult result : list)
            EXPECT_EQ(kEmailClientStored, result);

    const std::string index = IndexBytes(), mailbox = MailboxBytes();
    ASSERT_EQ(2u * kPerWriter * 256, index.size());
    std::set<std::string> expected(messages[0].begin(), messages[0].end());
    expected.insert(messages[1].begin(), messages[1].end());
    std::set<std::string> found;
    std::vector<std::pair<OXAUInt32, OXAUInt32>> spans;
    for (size_t at = 0; at < index.size(); at += 256) {
        const OXAUInt32 offset = Word(index, at + 12), length = Word(index, at + 16);
        ASSERT_LE(size_t(offset) + length, mailbox.size()) << "record at " << at;
        const std::string message = mailbox.substr(offset, length);
        EXPECT_EQ(1u, expected.count(message)) << "record at " << at;
        found.insert(message);
        // The record describes the message it points at.
        const size_t subject = message.find("Subject: ") + 9;
        const std::string value = message.substr(subject, message.find("\r\n", subject) - subject);
        EXPECT_EQ(Field(value, 64), index.substr(at + 186, 64)) << "record at " << at;
        spans.emplace_back(offset, length);
    }
    EXPECT_EQ(expected, found);
    std::sort(spans.begin(), spans.end());
    OXAUInt32 end = 0;
    for (const auto& span : spans) {
        EXPECT_EQ(end, span.first);
        end = span.first + span.second;
    }
    EXPECT_EQ(mailbox.size(), end);

    // Every record hangs in the tree exactly once.
    std::vector<int> reached(index.size() / 256, 0);
    std::vector<OXAUInt32> pending = {0};
    while (!pending.empty()) {
        const OXAUInt32 at = pending.back();
        pending.pop_back();
        ASSERT_LT(at / 256, reached.size());
        if (++reached[at / 256] > 1)
            break;
        for (size_t link : {4, 8})
            if (const OXAUInt32 next = Word(index, at + link))
                pending.push_back(next);
    }
    EXPECT_EQ(std::vector<int>(reached.size(), 1), reached);
}

} // namespace
