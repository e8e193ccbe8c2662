// Test support for the module host: a console core in a temporary
// installation folder whose Modules folder receives copies of the test
// modules (real .so files built by tests/core/host/modules), a fixed log clock,
// and readers for the main log, the display and standard error.
#ifndef OXAMODULEHOSTTESTSUPPORT_H
#define OXAMODULEHOSTTESTSUPPORT_H

#include "OXATemporaryFolder.h"
#include "ConsoleOXACore.h"
#include "OXADomainPreferences.h"
#include "OXAModuleManager.h"
#include "OXAModuleProxy.h"
#include "OXARegionPreferences.h"
#include "OXATimestamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

// Sets an environment variable for as long as it lives (the test modules
// read theirs: OXA_TEST_MODULE_ALPHA, OXA_TEST_MODULE_TRACE, ...).
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name_i, const std::string& value_i) : myName(name_i)
    {
        setenv(name_i, value_i.c_str(), 1);
    }
    ~ScopedEnvironment() { unsetenv(myName); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* myName;
};

class OXAModuleHostTest : public ::testing::Test
{
protected:
    static OXATimestamp FixedClock() { return OXATimestamp(2000, 1, 5, 13, 5, 9); }

    void SetUp() override
    {
        OXALogFile::SetClockProc(FixedClock);
        std::filesystem::create_directories(Logs());
        std::filesystem::create_directories(Modules());
    }

    void TearDown() override
    {
        myCore.reset();
        OXALogFile::SetClockProc(nullptr);
    }

    std::string Files() const { return myInstallation / "OXA-Files"; }
    std::string Logs() const { return Files() + "/oxa-logs"; }
    std::string Modules() const { return Files() + "/Modules"; }

    // A copy of a built test module (or of "x.so") in the Modules folder,
    // under its own name or the one given.
    std::string Install(const std::string& builtName_i, const std::string& installedName_i = std::string())
    {
        const std::string target = Modules() + "/" + (installedName_i.empty() ? builtName_i : installedName_i);
        std::filesystem::copy_file(std::string(OXA_TEST_MODULES_DIR) + "/" + builtName_i, target,
                                   std::filesystem::copy_options::overwrite_existing);
        return target;
    }

    // The core, made on first use, logging every kind of event.
    ConsoleOXACore& Core()
    {
        if (!myCore) {
            myCore = std::make_unique<ConsoleOXACore>(OXAFileSpecification((myInstallation / "runtime").c_str()),
                                                      OXAFolderSpecification(Logs().c_str()), myClient, myDisplay);
            myCore->GetLogFile().SetEventFlags(OXALogFile::kAllEvents);
        }
        return *myCore;
    }
    OXAModuleManager& Manager() { return Core().myModuleManager; }
    OXAModuleManagerPreferences& SwitchPreferences() { return Core().myPreferences.GetModuleManagerPreferences(); }

    // The proxy of an installed module file; null when not acknowledged.
    OXAModuleProxy* Proxy(const std::string& installedName_i)
    {
        OXAModuleProxy* proxy = nullptr;
        Manager().IsModuleAcknowledged(OXAFileSpecification((Modules() + "/" + installedName_i).c_str()), proxy);
        return proxy;
    }

    // A domain "example" and its region of that path (made when missing).
    OXADomainPreferences& Domain()
    {
        OXAPreferences& preferences = Core().myPreferences;
        preferences.AddDomain("example", "", "");
        return preferences.GetDomainPreferences("example");
    }
    OXARegionPreferences& Region(const char* path_i = "/")
    {
        Domain().AddRegion(path_i);
        return Domain().GetRegionPathPreferences(path_i);
    }

    std::string MainLog()
    {
        Core().GetLogFile().Flush();
        return ReadTestFile(Logs() + "/OXA.2000.01.M.log");
    }
    static std::string LogLine(const std::string& kind_i, const std::string& message_i)
    {
        return "Wednesday, January 5, 2000\t13:05:09\t" + kind_i + ":\t" + message_i + "\r\n";
    }

    // The host's own copy of the foundation keeps the empty string here.
    static std::string HostEmptyStringAddress()
    {
        char address[32];
        snprintf(address, sizeof(address), "%p", static_cast<const void*>(OXAString().GetCStringAccess()));
        return address;
    }

    // What the test modules traced so far ("Alpha MIni 1" lines), with the
    // trace switched on for the fixture's life.
    std::string Trace() const { return ReadTestFile(myInstallation / "trace"); }

    OXATemporaryFolder myInstallation;
    ScopedEnvironment myTrace{"OXA_TEST_MODULE_TRACE", myInstallation / "trace"};
    std::ostringstream myClient;
    std::ostringstream myDisplay;
    std::unique_ptr<ConsoleOXACore> myCore;
};

#endif
