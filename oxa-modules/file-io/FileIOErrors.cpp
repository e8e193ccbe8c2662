// The exception texts of the file I/O module's handlers.
#include "FileIOTags.h"
#include "OXAModuleAPIGlue.h"

OXAAPI_Status FileIOThrownException(OXAModuleInfo* info_i)
{
    try {
        OXAGlueSetErrorInformation(info_i, "An unexpected error occurred due to a thrown exception.",
                                   "Contact the system administrator and report the problem.");
    } catch (...) {
        // Out of memory even for the texts: the status alone says it.
    }
    return kOXAStatusUnknownError;
}
