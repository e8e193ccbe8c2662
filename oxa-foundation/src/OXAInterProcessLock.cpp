#include "OXAInterProcessLock.h"

#include "OXACriticalSection.h"
#include "OXAFileSpecification.h"

#include <exception>

namespace {

// Built on first use (so never before the binary's other statics), gone
// with the binary.
OXACriticalSection& ProcessSection()
{
    static OXACriticalSection section;
    return section;
}

} // namespace

OXAInterProcessLock::OXAInterProcessLock(const OXAString& lockFilePath_i)
{
    ProcessSection().Enter();
    try {
        const OXAFileSpecification specification(lockFilePath_i);
        OXAFile::Create(specification); // false when it exists already
        myFile = OXAFile::Open(specification, OXAFile::kReadWritePermission, true);
        myHeld = myFile && myFile->Lock();
    } catch (const OXAException&) {
        myHeld = false; // a folder where the file should be
    } catch (const std::exception&) {
        myHeld = false;
    }
    if (!myHeld) {
        myFile.reset();
        ProcessSection().Leave();
    }
}

OXAInterProcessLock::~OXAInterProcessLock()
{
    if (!myHeld)
        return;
    myFile->UnLock();
    myFile.reset();
    ProcessSection().Leave();
}
