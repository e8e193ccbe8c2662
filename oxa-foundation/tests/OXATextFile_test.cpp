/*
 * Runs a text file object against real files in a folder made anew for every test. Plain helpers
 * write the input bytes, the object then reads, writes, appends or cuts, and the result is judged
 * by the returned text, the file position or, once the object is gone, the bytes left on disk.
 * Line ends are the main subject: CR, LF and CR LF are all read, and a written line ends exactly
 * once.
 */
#include "OXATemporaryFolder.h"
#include "OXATextFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(const OXAString& string_i)
{
    // The length is passed along, so that a zero byte inside a line does not cut the text short.
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

class OXATextFileTest : public testing::Test
{
protected:
    // A text file holding bytes_i, open for reading and writing.
    std::unique_ptr<OXATextFile> FileHolding(const std::string& bytes_i)
    {
        WriteTestFile(myPath, bytes_i);
        return OXATextFile::Open(OXAFileSpecification(OXAString(myPath.c_str())), OXAFile::kWritePermission);
    }

    // Every line up to the end of the file, with the position after each.
    static std::vector<std::string> ReadAllLines(OXATextFile& file_i, std::vector<OXAUInt32>* positions_o = nullptr)
    {
        std::vector<std::string> lines;
        // The loop stops by position, not by an empty result, because an empty line also reads as
        // the empty text.
        OXAUInt32 size = file_i.GetSize();
        while (file_i.GetFilePosition() < size) {
            lines.push_back(Text(file_i.ReadLine()));
            if (positions_o)
                positions_o->push_back(file_i.GetFilePosition());
        }
        return lines;
    }

    // Must stay above myPath, whose initializer uses it: members are built in the order of
    // declaration.
    OXATemporaryFolder myFolder;
    std::string myPath = myFolder / "text";
};

typedef std::vector<std::string> Lines;

}  // namespace

TEST_F(OXATextFileTest, ReadLineTakesCRLFAndCRAndLFAlike)
{
    // Only CR followed by LF makes a pair: \n\r is two line ends and gives two empty lines. A line
    // end that closes the file starts no further line.
    struct
    {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"\n\r", {"", ""}},
        {"\r\r", {"", ""}},
        {"\r\n\r\n", {"", ""}},
        {"last\r", {"last"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {std::string("n\0l\n", 4), {std::string("n\0l", 3)}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<OXATextFile> file = FileHolding(c.bytes);
        ASSERT_NE(nullptr, file);
        std::vector<OXAUInt32> positions;
        EXPECT_EQ(c.lines, ReadAllLines(*file, &positions)) << testing::PrintToString(c.bytes);
        EXPECT_EQ(c.bytes.size(), positions.back());
        // At the end: the empty text, and the position stays.
        EXPECT_EQ("", Text(file->ReadLine()));
        EXPECT_EQ(c.bytes.size(), file->GetFilePosition());
    }
}

TEST_F(OXATextFileTest, ALineEndSplitByTheReadBlockCountsOnce)
{
    // The LF of the pair is then the first byte of the next block; if it were not taken with the
    // CR, an empty line would appear before "next". The row with 1024 y bytes puts the whole pair
    // behind the block.
    const std::string first(1023, 'x');  // its CR is byte 1024 of the block
    struct
    {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {first + "\r\nnext", {first, "next"}},
        {first + "\rnext", {first, "next"}},
        {first + "\r", {first}},
        {first + "\r\n", {first}},
        {first + "\n\nnext", {first, "", "next"}},
        {std::string(1024, 'y') + "\r\nnext", {std::string(1024, 'y'), "next"}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<OXATextFile> file = FileHolding(c.bytes);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(c.lines, ReadAllLines(*file)) << c.bytes.size();
    }
}

TEST_F(OXATextFileTest, ALongLineIsReadWhole)
{
    std::string line;
    for (int i = 0; i < 5000; ++i)
        line += static_cast<char>('a' + i % 26);
    std::unique_ptr<OXATextFile> file = FileHolding(line + "\r\nafter");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(line, Text(file->ReadLine()));
    EXPECT_EQ(5002u, file->GetFilePosition());
    EXPECT_EQ("after", Text(file->ReadLine()));
}

TEST_F(OXATextFileTest, WriteLineEndsTheLineExactlyOnce)
{
    // Without the platform flag a line ends in CR LF, with it in LF. Text that already ends so is
    // written unchanged; otherwise line ends at its front are dropped as well, so \r\nabc\n
    // becomes abc\r\n.
    struct
    {
        std::string line;
        bool platform;
        std::string written;
    } cases[] = {
        {"abc", false, "abc\r\n"},
        {"abc\r\n", false, "abc\r\n"},
        {"\r\nabc\n", false, "abc\r\n"},
        {"\n\rabc\r", false, "abc\r\n"},
        {"a\r\nb\r\n", false, "a\r\nb\r\n"},  // already ends so: unchanged
        {"", false, "\r\n"},
        {"abc", true, "abc\n"},
        {"abc\r\n", true, "abc\r\n"},  // ends with LF
        {"\nabc\r", true, "abc\r\n"},
        {"", true, "\n"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<OXATextFile> file = FileHolding("");
        ASSERT_NE(nullptr, file);
        file->WriteLine(OXAString(c.line.data(), c.line.size()), c.platform);
        EXPECT_EQ(c.written.size(), file->GetFilePosition());
        file.reset();
        EXPECT_EQ(c.written, ReadTestFile(myPath)) << testing::PrintToString(c.line) << " " << c.platform;
    }
}

TEST_F(OXATextFileTest, AppendGoesToTheEndWhereverThePositionStood)
{
    std::unique_ptr<OXATextFile> file = FileHolding("one\r\n");
    ASSERT_NE(nullptr, file);
    file->SetFilePosition(1);
    file->AppendLine("two");
    file->SetFilePosition(0);
    EXPECT_EQ(3u, file->Append("3 4"));
    // Write, unlike Append, works at the position: NE replaces bytes 1 and 2, and the position
    // moves on to 3.
    file->SetFilePosition(1);
    EXPECT_EQ(2u, file->Write(OXAString("NE")));
    EXPECT_EQ(3u, file->GetFilePosition());
    file.reset();
    EXPECT_EQ("oNE\r\ntwo\r\n3 4", ReadTestFile(myPath));
}

TEST_F(OXATextFileTest, TruncateCutsWhereThePositionStands)
{
    std::unique_ptr<OXATextFile> file = FileHolding("first\r\nsecond\nthird\r\n");
    ASSERT_NE(nullptr, file);
    file->ReadLine();
    file->ReadLine();
    // The two lines read take 7 bytes each, so the cut falls at byte 14.
    EXPECT_TRUE(file->Truncate());
    file.reset();
    EXPECT_EQ("first\r\nsecond\n", ReadTestFile(myPath));
}

TEST_F(OXATextFileTest, OpenAndCreate)
{
    OXAFileSpecification specification(OXAString(myPath.c_str()));
    // Open does not make a missing file, and Create below refuses one that exists.
    EXPECT_EQ(nullptr, OXATextFile::Open(specification, OXAFile::kReadOnlyPermission));
    EXPECT_TRUE(OXATextFile::Create(specification));
    EXPECT_FALSE(OXATextFile::Create(specification));
    std::unique_ptr<OXATextFile> file = OXATextFile::Open(specification, OXAFile::kReadOnlyPermission);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ("", Text(file->ReadLine()));
    EXPECT_EQ(0u, file->GetFilePosition());
}
