// OXATestDatabaseTrace: the test's side of a module built with the fault
// entry (OXADatabaseFaultEntry.h): pointing the trace at a file, setting the
// faults around a page, and reading the trace back. Mixed into a fixture:
//
//     class MemberFaultsTest : public OXAModuleTest, protected OXATestDatabaseTrace
//     {
//     protected:
//         void SetUp() override
//         {
//             StartTrace(myHost.Folder() + "/trace");
//             OXAModuleTest::SetUp();
//         }
//         void TearDown() override { EndTrace(); }
//     };
//
// Header only.
#ifndef OXATESTDATABASETRACE_H
#define OXATESTDATABASETRACE_H

#include "OXAModuleTestHost.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

class OXATestDatabaseTrace
{
protected:
    // The entry traces into file_i from now on, and fails nothing.
    void StartTrace(const std::string& file_i)
    {
        myTrace = file_i;
        setenv("OXA_TEST_DATABASE_TRACE", myTrace.c_str(), 1);
        ClearFaults();
    }
    // Neither a trace nor faults any more.
    static void EndTrace()
    {
        ClearFaults();
        unsetenv("OXA_TEST_DATABASE_TRACE");
    }

    // The services fail as faults_i says (empty: none) until ClearFaults.
    static void SetFaults(const std::string& faults_i) { setenv("OXA_TEST_DATABASE_FAULTS", faults_i.c_str(), 1); }
    static void ClearFaults() { unsetenv("OXA_TEST_DATABASE_FAULTS"); }
    // The page of source_i with the faults in place; none afterwards.
    static OXAModuleTestPage RunPageWithFaults(OXAModuleTestHost& host_i, const std::string& faults_i,
                                               const std::string& source_i)
    {
        SetFaults(faults_i);
        const OXAModuleTestPage page = host_i.RunPage(source_i);
        ClearFaults();
        return page;
    }

    // The trace's lines, one a message.
    std::vector<std::string> TraceLines() const
    {
        std::vector<std::string> lines;
        std::ifstream trace(myTrace);
        for (std::string line; std::getline(trace, line);)
            lines.push_back(line);
        return lines;
    }
    std::string LastTrace() const
    {
        const std::vector<std::string> lines = TraceLines();
        return lines.empty() ? std::string() : lines.back();
    }

    // How often part_i stands in text_i (overlaps counted).
    static std::size_t Count(const std::string& text_i, const std::string& part_i)
    {
        std::size_t count = 0;
        for (std::size_t at = text_i.find(part_i); at != std::string::npos; at = text_i.find(part_i, at + 1))
            ++count;
        return count;
    }

    std::string myTrace;
};

#endif
