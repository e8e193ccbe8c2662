/*
 * Runs a module's entry with a copy of the host's record in which the database function is
 * replaced, so that chosen calls fail without reaching the host. Each database call is counted by
 * selector, checked against the fault list, and otherwise passed on to the host function kept in a
 * static. Counts and trace are cleared before the entry runs, and the trace is written after it
 * returns.
 */
#include "OXADatabaseFaultEntry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

OXAAPI_DatabaseSupportFunctionProc ourHostDatabase = nullptr;
std::map<OXAUInt32, int> ourCallCounts;
std::string ourTrace;

// Highest byte first: 0x4D444F70 becomes "MDOp".
std::string Code(OXAUInt32 code_i)
{
    if (code_i == 0)
        return "0";
    const char text[] = {static_cast<char>(code_i >> 24), static_cast<char>(code_i >> 16),
                         static_cast<char>(code_i >> 8), static_cast<char>(code_i), 0};
    return text;
}

// The reverse of Code for four-character texts: shorter text is filled up with blanks, longer text
// is cut after four characters.
OXAUInt32 Word(const std::string& text_i)
{
    OXAUInt32 word = 0;
    for (std::size_t i = 0; i < 4; ++i)
        word = (word << 8) | static_cast<unsigned char>(i < text_i.size() ? text_i[i] : ' ');
    return word;
}

// What the trace shows of a call's arguments.
std::string Argument(OXAUInt32 selector_i, const OXAUInt32* value_i, const void* data2_i)
{
    char text[16] = "";
    if (selector_i == kOXADBAddField && value_i) {
        std::snprintf(text, sizeof text, ":0x%08X", *value_i);
    } else if (selector_i == kOXADBOpenDatabase && value_i) {
        std::snprintf(text, sizeof text, ":%u:", *value_i);
        return text + std::string(data2_i ? static_cast<const char*>(data2_i) : "");
    }
    return text;
}

// The code the fault list gives the call-th call of the selector, or 0.
OXAAPI_Status FaultFor(OXAUInt32 selector_i, int call_i)
{
    const char* faults = std::getenv("OXA_TEST_DATABASE_FAULTS");
    if (!faults)
        return 0;
    const std::string list = faults;
    std::size_t start = 0;
    // The first entry that fits wins. With "MDOp#2=MUnk;MDOp=MDbL" the second open gets 'MUnk' and
    // the others 'MDbL'; in the opposite order the numbered entry would never be reached.
    while (start < list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = entry.find('=');
        if (entry.size() < 4 || equals == std::string::npos || Word(entry.substr(0, 4)) != selector_i)
            continue;
        const std::size_t hash = entry.find('#');
        // A '#' counts only before the '='. In "MDOp#2=MUnk" atoi reads "2=MUnk" and stops at the
        // '=', giving 2.
        if (hash != std::string::npos && hash < equals && std::atoi(entry.c_str() + hash + 1) != call_i)
            continue;
        return Word(entry.substr(equals + 1));
    }
    return 0;
}

OXAAPI_Status FaultyDatabase(void* connID_i, OXAAPI_DatabaseFunction selector_i, OXAUInt32* dbRef_io, void* data1_io,
                             OXAUInt32* data1Size_io, void* data2_io, OXAUInt32* data2Size_io, OXAUInt32* value_io)
{
    // The count is raised before the lookup, so the first call of a selector has number 1.
    const OXAAPI_Status fault = FaultFor(selector_i, ++ourCallCounts[selector_i]);
    const OXAAPI_Status status =
        fault != 0 ? fault
                   : ourHostDatabase(connID_i, selector_i, dbRef_io, data1_io, data1Size_io, data2_io, data2Size_io,
                                     value_io);
    // The caller repeats such a call with a larger buffer; taking the count back gives the repeat
    // the same number, so "#N" counts finished calls.
    if (status == kOXAStatusBufferTooSmall)
        --ourCallCounts[selector_i];
    else
        ourTrace += (ourTrace.empty() ? "" : " ") + Code(selector_i) + Argument(selector_i, value_io, data2_io) + "=" +
                    Code(status);
    return status;
}

void WriteTrace()
{
    const char* path = std::getenv("OXA_TEST_DATABASE_TRACE");
    if (!path || ourTrace.empty())
        return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", ourTrace.c_str());
        std::fclose(file);
    }
}

} // namespace

OXAAPI_Status OXADatabaseFaultEntry(_OXAAPI_ModuleProcessingInfo* info_i,
                                    OXAAPI_Status (*entry_i)(_OXAAPI_ModuleProcessingInfo* info_i))
{
    if (!info_i || !info_i->OXADatabaseSupportFunction)
        return entry_i(info_i);
    // The whole record, with the tag block after it when the host gave one.
    _OXAAPI_ModuleTagProcessingInfo faulty{};
    faulty.info = *info_i;
    // Only a record of this version has the tag block behind it; the cast on a plain record would
    // read past its end.
    if (info_i->version_i == kOXAModuleInterfaceVersionTagBlock)
        faulty.tagBlock_i = reinterpret_cast<const _OXAAPI_ModuleTagProcessingInfo*>(info_i)->tagBlock_i;
    ourHostDatabase = info_i->OXADatabaseSupportFunction;
    faulty.info.OXADatabaseSupportFunction = FaultyDatabase;
    ourCallCounts.clear();
    ourTrace.clear();
    const OXAAPI_Status status = entry_i(&faulty.info);
    WriteTrace();
    return status;
}
