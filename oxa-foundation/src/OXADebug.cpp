/*
 * Turns failed checks into a report on standard error and, where asked, ends the process. A caller
 * with a source path has it shortened to a unit path first, then joins the route of callers that
 * already hold one.
 */
#include "OXADebug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* OXAUnitPathOfSourceFile(const char* sourceFile_i, char* buffer_o, unsigned int bufferSize_i)
{
    // With no room even for a terminator, nothing is written and a constant comes back instead of
    // the buffer.
    if (bufferSize_i == 0)
        return "";
    const char* name = sourceFile_i ? sourceFile_i : "";
    const char* slash = std::strrchr(name, '/');
    if (slash)
        name = slash + 1;
    const char* dot = std::strrchr(name, '.');
    size_t nameLength = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    // For example "a/OXAFile.cpp" becomes "src/OXAFile", and "a/OXAFile.h" becomes
    // "oxa-foundation/include/OXAFile".
    bool isHeader = dot && (std::strcmp(dot, ".h") == 0 || std::strcmp(dot, ".hpp") == 0);
    std::snprintf(buffer_o, bufferSize_i, "%s%.*s", isHeader ? "oxa-foundation/include/" : "src/",
                  static_cast<int>(nameLength), name);
    return buffer_o;
}

void OXAReportInvariant(const char* sourceFile_i, const char* kind_i, const char* text_i, bool fatal_i)
{
    char unitPath[512];
    OXAUnitPathOfSourceFile(sourceFile_i, unitPath, sizeof unitPath);
    OXAReportInvariantInUnit(unitPath, kind_i, text_i, fatal_i);
}

void OXAReportInvariantInUnit(const char* unitPath_i, const char* kind_i, const char* text_i, bool fatal_i)
{
    // One write, so that reports of two threads do not interleave.
    char report[2048];
    // Text beyond 2047 bytes is cut off, which can cost the final newline.
    std::snprintf(report, sizeof report, "\tFILE: \"%s\"\n%s%s\n", unitPath_i ? unitPath_i : "", kind_i ? kind_i : "",
                  text_i ? text_i : "");
    std::fputs(report, stderr);
    std::fflush(stderr);
    if (fatal_i)
        std::abort();
}
