/*
 * Reads and writes lines of text on top of the byte-level calls of OXAFile. ReadLine takes blocks
 * that may run past the line end and then sets the file position to the start of the next line, so
 * reads and writes share that one position. The append methods move it to the end of the file
 * before they write.
 */
#include "OXATextFile.h"

namespace {

const OXAUInt32 kLineReadBlockSize = 1024;
const char kCarriageReturn = '\r';
const char kLineFeed = '\n';

}  // namespace

OXATextFile::OXATextFile(const OXAFileSpecification& specification_i) : OXAFile(specification_i)
{
}

OXATextFile::~OXATextFile() = default;

std::unique_ptr<OXATextFile> OXATextFile::Open(const OXAFileSpecification& specification_i,
                                               AccessPermission permission_i)
{
    return OpenNew<OXATextFile>(specification_i, permission_i, false);
}

OXAString OXATextFile::ReadLine()
{
    const OXAUInt32 lineStart = GetFilePosition();
    OXAUInt32 used = 0;
    OXAString line;
    line.Reserve(128);
    char block[kLineReadBlockSize];
    for (;;) {
        OXAUInt32 count = Read(kLineReadBlockSize, block);
        // At the end of the file the text gathered so far is returned, so an empty result can mean
        // an empty line or no more data.
        if (count == 0)
            break;
        OXAUInt32 end = 0;
        while (end < count && block[end] != kCarriageReturn && block[end] != kLineFeed)
            ++end;
        line.Append(block, end);
        used += end;
        if (end == count)
            continue;
        // Count the line end too: for "ab\r\ncd" used goes from 2 to 3 and, with the line feed, to
        // 4, so the next call starts at "cd".
        ++used;
        if (block[end] == kCarriageReturn) {
            // A CR LF pair may be split by the end of the block.
            char next = 0;
            if (end + 1 < count)
                next = block[end + 1];
            else if (Read(1, &next) != 1)
                next = 0;
            if (next == kLineFeed)
                ++used;
        }
        break;
    }
    // The bytes read past the line end are read again by the next call.
    SetFilePosition(lineStart + used);
    return line;
}

void OXATextFile::WriteLine(const OXAString& line_i, bool platformLineEnd_i)
{
    const char* lineEnd = platformLineEnd_i ? OXAFileSystemItem::kPlatformLineEnding : "\r\n";
    OXAString line = line_i;
    if (!line.EndsWith(lineEnd)) {
        line.Trim(lineEnd, kOXAToEnd);
        line.Append(lineEnd);
    }
    Write(line);
}

void OXATextFile::AppendLine(const OXAString& line_i)
{
    SetFilePosition(GetSize());
    WriteLine(line_i, false);
}

OXAUInt32 OXATextFile::Write(const OXAString& text_i)
{
    return OXAFile::Write(text_i.GetLength(), text_i.GetCStringAccess());
}

OXAUInt32 OXATextFile::Append(const OXAString& text_i)
{
    SetFilePosition(GetSize());
    return Write(text_i);
}
