// A small tag module for the module host's tests.
//
// 'MIni': registers the name "OXA Test Module" ('MRMN') and answers what the
// host answered. 'MTag': writes ('MWtS') where its own copy of a foundation
// static lives and what its own thread count reads while it counts one
// thread, as "empty=<address>;threads=<count>", through a block from the
// host's allocator. 'MTrm': 0. Anything else: 'MUnF'.
#include "OXAModuleAPI.h"
#include "OXAString.h"
#include "OXAStringUtility.h"
#include "OXAThread.h"

#include <cstdio>
#include <cstring>

namespace {

OXAAPI_Status RegisterName(_OXAAPI_ModuleProcessingInfo* info_i)
{
    char name[] = "OXA Test Module";
    OXAUInt32 nameSize = sizeof(name);
    return info_i->OXAServerSupportFunction(info_i->connID_i, kOXAServerRegisterModuleName, name, &nameSize,
                                            nullptr, nullptr, nullptr);
}

OXAAPI_Status ReportFoundation(_OXAAPI_ModuleProcessingInfo* info_i)
{
    // The empty string's storage is made once per copy of the foundation.
    char address[32];
    snprintf(address, sizeof(address), "%p", static_cast<const void*>(OXAString().GetCStringAccess()));
    OXAString report("empty=");
    report += address;
    OXAThread::Inc();
    report += ";threads=";
    report += OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(OXAThread::GetThreadCount()), 10, 1);
    OXAThread::Dec();

    OXAUInt32 size = report.GetLength();
    void* block = info_i->OXAServerAllocateMemory(size);
    memcpy(block, report.GetCStringAccess(), size);
    OXAAPI_Status status = info_i->OXAServerSupportFunction(info_i->connID_i, kOXAServerWriteToServer, block, &size,
                                                            nullptr, nullptr, nullptr);
    info_i->OXAServerDeallocateMemory(block);
    return status;
}

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    switch (info_i->message_i) {
    case kOXAMessageInitialize:
        return RegisterName(info_i);
    case kOXAMessageProcessTag:
        return ReportFoundation(info_i);
    case kOXAMessageTerminate:
        return kOXAStatusSuccess;
    default:
        return kOXAStatusUnknownFunction;
    }
}
