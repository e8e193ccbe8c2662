// oxaIncludeFile and oxaModifyFile with its two writers.
#include "FileIOTags.h"
#include "OXAFile.h"
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleFiles.h"
#include "OXAStringUtility.h"
#include "OXATextFile.h"

#include <unistd.h>

namespace {

// Puts a file's text into a page, and writes or appends a tag's body to a file. Both handlers
// fetch their parameters and have the location confined to the region before they touch the disk.
// The include path hands back the bytes joined with the marks kept for that file; the modify path
// completes the body, checks the name and picks a writer by mode. The writers report failure
// through Fail, which records the texts and returns the status.
const OXAStringID kIncludeFileFileLocationParameterName("fileLocation", kOXAIgnoreCase);
const OXAStringID kIncludeFileVerifyFileExistenceParameterName("verifyFileExistence", kOXAIgnoreCase);
const OXAStringID kModifyFileFunctionParameterName("mode", kOXAIgnoreCase);
const OXAStringID kModifyFileFunctionWrite("write", kOXAIgnoreCase);
const OXAStringID kModifyFileFunctionAppend("append", kOXAIgnoreCase);
const OXAStringID kModifyFileFileLocationParameterName("fileLocation", kOXAIgnoreCase);
const OXAStringID kModifyFileAppendCRLFParameterName("appendCRLF", kOXAIgnoreCase);

// Size of the stack buffer a file is read through. A longer file takes more reads, not more stack:
// 12305 bytes come as three full blocks and one of 17.
constexpr OXAUInt32 kIncludeBlockSize = 4096;

const char kCheckLocation[] = "Make sure the location is correct and try again.";

OXAAPI_Status Fail(OXAModuleInfo* info_i, OXAAPI_Status status_i, const char* error_i, const char* suggestion_i)
{
    OXAGlueSetErrorInformation(info_i, error_i, suggestion_i);
    return status_i;
}

// Shared by both writers, so a failed replacement and a failed creation before an append read
// alike. An empty location ends here too.
OXAAPI_Status CouldNotBeCreated(OXAModuleInfo* info_i)
{
    return Fail(info_i, kOXAStatusUnknownError, "The file could not be created due to an unknown error.",
                kCheckLocation);
}

} // namespace

OXAAPI_Status ProcessIncludeFile(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString location;
    if (!OXAGlueGetRequiredTagParameter(info_i, kIncludeFileFileLocationParameterName, 0, location))
        return kOXAStatusMissingRequiredParameter;
    bool verifyExistence = true;
    OXAGlueGetTagParameter(info_i, kIncludeFileVerifyFileExistenceParameterName, 0, verifyExistence, true);
    if (!OXAModuleConfineLocation(info_i, location))
        return kOXAStatusNotAuthorized;

    std::unique_ptr<OXAFile> file =
        OXAFile::Open(OXAFileSpecification(location), OXAFile::kReadOnlyPermission, true);
    // With verifyFileExistence off, a file that does not open gives success and no output. A
    // refused location has already returned above, so the parameter cannot silence that error.
    if (!file) {
        if (!verifyExistence)
            return kOXAStatusSuccess;
        OXAString error("The file specified in the &quot;");
        error << kIncludeFileFileLocationParameterName.GetString() << "&quot; could not be opened.";
        OXAGlueSetErrorInformation(info_i, error, "Make sure that the file exists.");
        return kOXAStatusInvalidParameterValue;
    }
    // Taken once, the size ends the loop: another block is read only while the position is below
    // it. An empty file, whose first read gives 0, leaves text empty and the tag still succeeds.
    const OXAUInt32 size = file->GetSize();
    OXAString text;
    char block[kIncludeBlockSize];
    for (OXAUInt32 read = file->Read(0, kIncludeBlockSize, block); read != 0;
         read = file->GetFilePosition() < size ? file->Read(kIncludeBlockSize, block) : 0)
        text.Append(block, read);
    // What a request wrote into the file stays text.
    const OXAString marks = OXAInertText::LoadFileMarks(file->GetFileSpecification().GetOperatingSystemPathname());
    output_io.Append(marks.IsEmpty() ? text : OXAInertText::JoinMarks(text, marks));
    return kOXAStatusSuccess;
}

// The order of the checks decides which error a page sees: mode present, location present,
// location in the region, name allowed, and the mode's value last. An unknown mode with a refused
// location therefore answers Not Authorized.
OXAAPI_Status ProcessModifyFile(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXAStringID mode;
    if (!OXAGlueGetRequiredTagParameter(info_i, kModifyFileFunctionParameterName, 0, mode))
        return kOXAStatusMissingRequiredParameter;
    bool appendCRLF = true;
    OXAGlueGetTagParameter(info_i, kModifyFileAppendCRLFParameterName, 0, appendCRLF, true);
    OXAString body = OXAGlueGetTagBody(info_i);
    if (appendCRLF)
        body << "\r\n";
    OXAString location;
    if (!OXAGlueGetRequiredTagParameter(info_i, kModifyFileFileLocationParameterName, 0, location))
        return kOXAStatusMissingRequiredParameter;
    // An empty location names no file: the writers then fail to make it.
    if (location.IsNotEmpty() && !OXAModuleConfineLocation(info_i, location))
        return kOXAStatusNotAuthorized;
    if (OXAModuleRefusesFileName(info_i, location))
        return kOXAStatusNotAuthorized;

    OXAFileSpecification file(location);
    if (mode == kModifyFileFunctionWrite)
        return WriteToFile(info_i, file, body, appendCRLF);
    if (mode == kModifyFileFunctionAppend)
        return AppendToFile(info_i, file, body, appendCRLF);
    // The mode is shown as written, encoded: it may come from the request.
    OXAString error("The value \"");
    error << OXAStringUtility::GetHTMLEncodedString(mode.GetString()) << "\" is an invalid mode value.";
    OXAString suggestion("Please set the \"");
    suggestion << kModifyFileFunctionParameterName.GetString() << "\" parameter equal to a valid mode value.";
    OXAGlueSetErrorInformation(info_i, error, suggestion);
    return kOXAStatusInvalidParameterValue;
}

OXAAPI_Status WriteToFile(OXAModuleInfo* info_i, OXAFileSpecification& file_i, const OXAString& marked_i,
                          const bool& /*appendCRLF_i: already in text_i*/)
{
    // Asked before the replacement, so the locked-file text is given for a file that was already
    // there; a new one that cannot be made gets the general creation error.
    const bool existed = file_i.Exists();
    const OXAModuleFileReplacement written = OXAModuleReplaceFile(file_i, marked_i, kFileIOFileMode, kFileIOFolderMode);
    if (written == kOXAModuleFileReplaced)
        return kOXAStatusSuccess;
    if (written == kOXAModuleFileNotMade && existed && file_i.IsReadOnly())
        return Fail(info_i, kOXAStatusGeneralError,
                    "The existing file could not be deleted because it is locked (read-only).",
                    "Unlock the file and try again.");
    return CouldNotBeCreated(info_i);
}

// Changes the file in place, so whatever the undo needs (old size, old marks, whether the file was
// made here) is gathered before the first byte is added.
OXAAPI_Status AppendToFile(OXAModuleInfo* info_i, const OXAFileSpecification& file_i, const OXAString& marked_i,
                           const bool& /*appendCRLF_i: already in text_i*/)
{
    OXAString text_i, addedMarks;
    OXAInertText::SplitMarks(marked_i, text_i, addedMarks);
    bool created = false;
    if (!file_i.Exists()) {
        if (!OXATextFile::Create(file_i, kFileIOFileMode, kFileIOFolderMode))
            return CouldNotBeCreated(info_i);
        created = true;
    }
    std::unique_ptr<OXATextFile> file = OXATextFile::Open(file_i, OXAFile::kWritePermission);
    if (!file) {
        if (file_i.IsReadOnly())
            return Fail(info_i, kOXAStatusGeneralError, "The file could not be appended because it is locked (read-only).",
                        "Unlock the file and try again.");
        return Fail(info_i, kOXAStatusUnknownError, "The file could not be opened due to an unknown error.",
                    kCheckLocation);
    }
    // Used twice: as the offset handed to AppendMarks and as the length to cut back to. For a file
    // holding "top" it is 3.
    const OXAUInt32 oldSize = file->GetSize();
    const OXAString path = file_i.GetOperatingSystemPathname();
    // The marks of the appended bytes follow those of the file's own.
    const OXAString oldMarks = OXAInertText::LoadFileMarks(path);
    OXAString marks(oldMarks);
    OXAInertText::AppendMarks(marks, addedMarks, oldSize);
    // The chain stops at the first failure, so new marks are stored only once the bytes are
    // written and flushed. Text without marks skips the store.
    const bool appended = file->Append(text_i) == text_i.GetLength() && file->Flush() && !file->HasWriteFailed() &&
                          (addedMarks.IsEmpty() || OXAInertText::StoreFileMarks(path, marks));
    // Kept out of the chain above so that it runs after a failed append as well. Its result
    // counts, because a write error can surface as late as the close.
    const bool closed = file->Close();
    file.reset();
    if (appended && closed)
        return kOXAStatusSuccess;
    // Part of the text must not stay: the file goes back to what it was.
    OXAInertText::StoreFileMarks(path, oldMarks);
    if (created)
        unlink(path.GetCStringAccess());
    else if (truncate(path.GetCStringAccess(), oldSize) != 0) {
        // Nothing more to try; the failure is reported all the same.
    }
    return Fail(info_i, kOXAStatusUnknownError, "The file could not be appended due to an unknown error.",
                kCheckLocation);
}
