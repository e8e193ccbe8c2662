// Threads a module has the host run ('MTSt'), with a real test module whose
// thread runs module code until its very end (a destructor that sleeps, then
// traces "thread ends"): the host counts the thread until that code is done,
// and no way of closing the module takes the library away before it.
#include "ConsoleWebPageProcessor.h"
#include "OXAModuleHostTestSupport.h"
#include "OXAThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

const char kThreadTrace[] = "thread begins\nthread ends\n";

class OXAModuleThreadsTest : public OXAModuleHostTest
{
protected:
    void SetUp() override
    {
        OXAModuleHostTest::SetUp();
        std::filesystem::create_directories(DocumentRoot());
    }

    std::string DocumentRoot() const { return myInstallation / "htdocs"; }
    std::string ModuleFile() const { return Modules() + "/oxatest-threads.so"; }

    OXAModuleProxy& StartModule()
    {
        Install("oxatest-threads.so");
        OXAModuleProxy* proxy = Manager().AcknowledgeModule(OXAFileSpecification(ModuleFile().c_str()));
        EXPECT_TRUE(proxy->IsEnabled());
        return *proxy;
    }

    // The body of a page holding <oxaThread>: what 'MTSt' answered.
    std::string RunThreadTag()
    {
        WriteTestFile(DocumentRoot() + "/page.oxa", "<oxaThread>");
        std::unique_ptr<ConsoleWebPageProcessor> page = ConsoleWebPageProcessor::Load(
            Core(), OXAFolderSpecification(DocumentRoot().c_str()), "example.test", "/page.oxa");
        const std::string stream = page->GetProcessedStream().GetCStringAccess();
        return stream.substr(stream.find("\r\n\r\n") + 4);
    }

    // Whether the module's library is still in the process.
    bool ModuleIsMapped() const
    {
        void* handle = dlopen(ModuleFile().c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }
};

TEST_F(OXAModuleThreadsTest, TheThreadCountFallsOnlyAfterTheThreadsLastModuleCode)
{
    OXAModuleProxy& proxy = StartModule();
    const OXASInt32 before = OXAThread::GetThreadCount();
    EXPECT_EQ("started=0", RunThreadTag());
    // What the core's shutdown waits on: a host may close the module as soon
    // as it falls.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (OXAThread::GetThreadCount() != before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(kThreadTrace, Trace());
    EXPECT_EQ(0u, proxy.GetThreadCount());
}

TEST_F(OXAModuleThreadsTest, EveryWayOfClosingTheModuleWaitsForItsThreads)
{
    const struct
    {
        const char* name;
        std::function<void(OXAModuleProxy&)> close;
    } cases[] = {
        {"unloading", [this](OXAModuleProxy& proxy_i) { EXPECT_TRUE(Manager().UnloadModule(&proxy_i)); }},
        {"ignoring", [this](OXAModuleProxy& proxy_i) {
             OXAModuleProxy* proxy = &proxy_i;
             Manager().IgnoreModule(proxy);
         }},
        {"ending the core", [this](OXAModuleProxy&) { myCore.reset(); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(myInstallation / "trace");
        OXAModuleProxy& proxy = StartModule();
        EXPECT_EQ("started=0", RunThreadTag());
        row.close(proxy);
        EXPECT_EQ(kThreadTrace, Trace());
        EXPECT_FALSE(ModuleIsMapped());
    }
}

} // namespace
