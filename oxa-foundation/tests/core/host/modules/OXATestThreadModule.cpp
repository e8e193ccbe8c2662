// A tag module whose thread still runs module code at its very end, for the
// module host's tests of module threads.
//
// 'MIni': registers the name "OXA Thread Test Module" and the tag
// <oxaThread>. 'MTag': has the host start a thread ('MTSt') and writes the
// host's answer. The thread appends "thread begins" to the file named by
// OXA_TEST_MODULE_TRACE; when its procedure has finished, the destructor of
// one of its objects sleeps a while and then appends "thread ends": the last
// module code the thread runs. 'MTrm': 0.
#include "OXAModuleAPI.h"
#include "OXAModuleAPIGlue.h"
#include "OXAString.h"
#include "OXAStringUtility.h"
#include "OXATag.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

void Trace(const char* line_i)
{
    const char* path = getenv("OXA_TEST_MODULE_TRACE");
    if (!path)
        return;
    if (FILE* file = fopen(path, "a")) {
        fprintf(file, "%s\n", line_i);
        fclose(file);
    }
}

// Long enough that a host which did not wait would have closed the library
// before the thread gets back.
class LastWords
{
public:
    LastWords() = default;
    LastWords(const LastWords&) = delete;
    LastWords& operator=(const LastWords&) = delete;
    ~LastWords()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Trace("thread ends");
    }
};

void ThreadBody(void*)
{
    LastWords lastWords;
    Trace("thread begins");
}

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    switch (info_i->message_i) {
    case kOXAMessageInitialize:
        if (!OXAGlueRegisterModuleName(info_i, "OXA Thread Test Module"))
            return kOXAStatusOperationFailed;
        return OXAGlueRegisterForTag(info_i, OXATag("oxaThread"), 0) ? kOXAStatusSuccess : kOXAStatusOperationFailed;
    case kOXAMessageProcessTag: {
        const OXAAPI_Status status = OXAGlueStartThread(info_i, ThreadBody, nullptr);
        OXAGlueWriteToServer(info_i, "started=" + OXAStringUtility::GetStringRepresentation(status));
        return kOXAStatusSuccess;
    }
    case kOXAMessageTerminate:
        return kOXAStatusSuccess;
    default:
        return kOXAStatusUnknownFunction;
    }
}
