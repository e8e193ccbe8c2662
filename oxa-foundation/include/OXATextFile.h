// A file read and written as lines of text.
//
// Every operation works at, and moves, the position inherited from OXAFile.
// Lines are read with any of CR LF, CR and LF as their end; they are written
// with CR LF, or with the platform line end (LF) when asked. Bytes are never
// converted: text and binary modes read and write the same bytes here.
//
// Ownership and threads as OXAFile.
#ifndef OXATEXTFILE_H
#define OXATEXTFILE_H

#include "OXAFile.h"
#include "OXAString.h"

class OXATextFile : public OXAFile
{
public:
    explicit OXATextFile(const OXAFileSpecification& specification_i);
    ~OXATextFile() override;

    using OXAFile::Open;
    // A new text file object opened with permission_i, or null.
    static std::unique_ptr<OXATextFile> Open(const OXAFileSpecification& specification_i,
                                             AccessPermission permission_i);
    static bool Create(const OXAFileSpecification& specification_i, unsigned int mode_i = kDefaultFileMode,
                       unsigned int folderMode_i = kDefaultFolderMode)
    {
        return OXAFile::Create(specification_i, mode_i, folderMode_i);
    }

    // The next line without its end; the position moves just past the end.
    // The empty text both for an empty line and at the end of the file:
    // compare the position with the size to tell them apart. Lines have no
    // length limit; 0 bytes are ordinary bytes.
    OXAString ReadLine();
    // Writes the line followed by CR LF (platformLineEnd_i: LF). A line that
    // already ends so is written unchanged; otherwise every byte of the line
    // end is first removed from both of its ends. A short write shows in
    // HasWriteFailed.
    void WriteLine(const OXAString& line_i, bool platformLineEnd_i);
    // WriteLine with CR LF at the end of the file, wherever the position stood.
    void AppendLine(const OXAString& line_i);
    // Cuts the file where the position stands.
    bool Truncate() { return SetSize(GetFilePosition()); }

    using OXAFile::Write;
    // The text's bytes at the position; answers the count written.
    OXAUInt32 Write(const OXAString& text_i);
    // The text's bytes at the end of the file.
    OXAUInt32 Append(const OXAString& text_i);
};

#endif
