// What the outgoing-mail tests share: a small host that answers the services
// a sending thread uses (the main log's path, starting the thread, server log
// notes) from any thread, scripted SMTP peers, a waiting helper with a bound,
// and a temporary folder.
#ifndef OXAMAILTESTHOST_H
#define OXAMAILTESTHOST_H

#include "OXAFakeModuleHost.h"
#include "OXAModuleAPI.h"
#include "OXAModuleAPIGlue.h"
#include "OXANetworkingStream.h"
#include "OXAScriptedServer.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace oxamailtest {

// The record a sending thread copies; its services are answered here, and
// are safe from any thread.
class MailTestHost
{
public:
    explicit MailTestHost(const std::string& logBase_i) : myLogBase(logBase_i)
    {
        std::memset(&myInfo, 0, sizeof myInfo);
        myInfo.version_i = kOXAModuleInterfaceVersion;
        myInfo.connID_i = this;
        myInfo.message_i = kOXAMessageProcessTag;
        myInfo.OXAServerSupportFunction = &Dispatch;
    }

    _OXAAPI_ModuleProcessingInfo* Info() { return &myInfo; }

    // What the log-path service answers: the rotation letter and the mask.
    void SetLog(const std::string& letter_i, OXAUInt32 eventFlags_i)
    {
        myLogLetter = letter_i;
        myEventFlags = eventFlags_i;
    }
    // The services called so far, as their four characters, in order.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(myMutex);
        return myCalls;
    }
    int ThreadCount() const { return myThreadCount; }
    std::vector<std::string> Notes()
    {
        std::lock_guard<std::mutex> lock(myMutex);
        return myNotes;
    }

    // Waits until every sending thread has ended; false when the bound
    // passes first.
    bool WaitForThreads(std::chrono::milliseconds bound_i = std::chrono::milliseconds(60000))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound_i;
        while (myThreadCount != 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    static OXAAPI_Status Dispatch(void* connID, OXAAPI_ServerFunction selector, void* data1, OXAUInt32* data1Size,
                                  void* data2, OXAUInt32* data2Size, OXAUInt32* value)
    {
        MailTestHost* host = static_cast<MailTestHost*>(connID);
        {
            std::lock_guard<std::mutex> lock(host->myMutex);
            host->myCalls.push_back(OXAFakeHostCode(selector));
        }
        if (selector == kOXAServerStartThread) {
            // Counted, as by the real host, until the procedure has returned.
            _OXAAPI_ThreadStart start;
            std::memcpy(&start, data1, sizeof start);
            ++host->myThreadCount;
            std::thread([host, start] {
                start.proc(start.data);
                --host->myThreadCount;
            }).detach();
            return kOXAStatusSuccess;
        }
        if (selector == kOXAServerGetLogFilePath) {
            if (value != nullptr)
                *value = host->myEventFlags;
            return OXAFakeHostAnswer(data2, data2Size, host->myLogLetter + host->myLogBase);
        }
        if (selector == kOXAServerWriteToLog) {
            std::lock_guard<std::mutex> lock(host->myMutex);
            host->myNotes.push_back(OXAFakeHostReadText(data1, data1Size));
            return kOXAStatusSuccess;
        }
        return kOXAStatusUnknownFunction;
    }

    std::string myLogBase;
    std::string myLogLetter = "N";
    OXAUInt32 myEventFlags = 0xFF;
    std::vector<std::string> myCalls;
    _OXAAPI_ModuleProcessingInfo myInfo;
    std::atomic<int> myThreadCount{0};
    std::mutex myMutex;
    std::vector<std::string> myNotes;
};

// A folder of its own under the system's temporary folder, removed at the end.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/oxa-mail-XXXXXX";
        myPath = mkdtemp(pattern);
    }
    ~TemporaryFolder() { std::system(("rm -rf '" + myPath + "'").c_str()); }
    const std::string& Path() const { return myPath; }

private:
    std::string myPath;
};

inline std::string ReadFile(const std::string& path_i)
{
    std::ifstream in(path_i, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void WriteFile(const std::string& path_i, const std::string& content_i)
{
    std::ofstream(path_i, std::ios::binary) << content_i;
}

// The name this machine gives in HELO.
inline std::string MachineName()
{
    OXAString name;
    if (!OXANetworkingStream::GetDomainName(name))
        OXANetworkingStream::GetHostName(name);
    return name.GetCStringAccess();
}

// One step of a scripted mail server: what to await from the client, then
// what to answer. kDrop closes the connection instead of answering; kSilent
// answers nothing until the client closes.
struct SMTPStep
{
    enum Await { kNothing, kLine, kMessageEnd };
    Await await;
    std::string reply;
};
const char kDrop[] = "<drop>";
const char kSilent[] = "<silent>";

// Runs the steps on one connection.
inline void RunSMTPSteps(oxatest::ScriptedPeer& peer_i, const std::vector<SMTPStep>& steps_i)
{
    size_t lines = 0;
    for (const SMTPStep& step : steps_i) {
        if (step.await == SMTPStep::kLine) {
            ++lines;
            for (;;) {
                const std::string& received = peer_i.GetReceived();
                size_t count = 0;
                for (size_t at = received.find("\r\n"); at != std::string::npos; at = received.find("\r\n", at + 2))
                    ++count;
                if (count >= lines)
                    break;
                if (!peer_i.ReadCount(received.size() + 1))
                    return;
            }
        } else if (step.await == SMTPStep::kMessageEnd) {
            if (!peer_i.ReadUntil("\r\n.\r\n"))
                return;
            // The text's lines count too, for the steps after it.
            const std::string& received = peer_i.GetReceived();
            lines = 0;
            for (size_t at = received.find("\r\n"); at != std::string::npos; at = received.find("\r\n", at + 2))
                ++lines;
        }
        if (step.reply == kDrop)
            return;
        if (step.reply == kSilent) {
            peer_i.WaitForClose();
            return;
        }
        peer_i.Send(step.reply);
    }
    peer_i.WaitForClose();
}

// A server that takes a whole message and accepts it.
inline std::vector<SMTPStep> AcceptingSteps(int recipientCount_i)
{
    std::vector<SMTPStep> steps = {{SMTPStep::kNothing, "220 ready\r\n"},
                                   {SMTPStep::kLine, "250 hello\r\n"},
                                   {SMTPStep::kLine, "250 sender ok\r\n"}};
    for (int index = 0; index < recipientCount_i; ++index)
        steps.push_back({SMTPStep::kLine, "250 recipient ok\r\n"});
    steps.push_back({SMTPStep::kLine, "354 go on\r\n"});
    steps.push_back({SMTPStep::kMessageEnd, "250 queued\r\n"});
    steps.push_back({SMTPStep::kLine, "221 bye\r\n"});
    return steps;
}

} // namespace oxamailtest

#endif
