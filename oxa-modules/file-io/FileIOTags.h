// The file I/O module's handlers and the pieces they share. Every location a
// page names goes through OXAModuleConfineLocation before anything touches
// it, and every name the module writes or creates through
// OXAModuleRefusesFileName (OXAModuleFiles.h); what the module creates gets
// kFileIOFileMode or kFileIOFolderMode.
//
// Handlers run on the request's thread and keep nothing between calls; each
// one, wrapped by FileIOGuarded in the module's table, turns whatever is
// thrown inside into 'MUnk' with the unexpected-error texts.
#ifndef FILEIOTAGS_H
#define FILEIOTAGS_H

#include "OXAFileSpecification.h"
#include "OXAModuleFiles.h"
#include "OXAModuleSkeleton.h"
#include "OXAString.h"

// Files and folders the module makes are its owner's alone (the web
// server's user, which serves them).
constexpr OXAUInt32 kFileIOFileMode = 0600;
constexpr OXAUInt32 kFileIOFolderMode = 0700;

// Tags (FileIOInclude.cpp, FileIOFileSystem.cpp).
OXAAPI_Status ProcessIncludeFile(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status ProcessModifyFile(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status ProcessGetFileInfo(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status ProcessFileSystem(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status ProcessListFolder(OXAModuleInfo* info_i, OXAString& output_io);

// The writers of oxaModifyFile. WriteToFile puts text_i in place of the
// file's contents through a temporary file renamed over it, so a failure
// leaves the old file as it was; AppendToFile adds text_i at the end and, when
// not every byte was written, cuts the file back to what it held (removes it
// when it made it). Both record the error texts and answer 'MGen' or 'MUnk'
// on failure. text_i already holds the CR LF that appendCRLF_i asked for.
OXAAPI_Status WriteToFile(OXAModuleInfo* info_i, OXAFileSpecification& file_i, const OXAString& text_i,
                          const bool& appendCRLF_i);
OXAAPI_Status AppendToFile(OXAModuleInfo* info_i, const OXAFileSpecification& file_i, const OXAString& text_i,
                           const bool& appendCRLF_i);

// Records the unexpected-error texts and answers 'MUnk'.
OXAAPI_Status FileIOThrownException(OXAModuleInfo* info_i);

template <OXAModuleHandler handler>
OXAAPI_Status FileIOGuarded(OXAModuleInfo* info_i, OXAString& output_io)
{
    try {
        return handler(info_i, output_io);
    } catch (...) {
        return FileIOThrownException(info_i);
    }
}

#endif
