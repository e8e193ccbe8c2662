/*
 * Drives OXASharedLibrary against real shared objects from the build, checking loading, symbol
 * lookup, unloading and failed opens. The helpers play the host: Send fills a processing info with
 * a HostSide as connection, the module calls back into RecordService, and the test reads what was
 * recorded there. A second group of tests compares the foundation inside a module with the host's
 * or another module's, using the report that ParseReport takes from the module's output. An entry
 * point is code inside the library, so its wrapper has to stay loaded until the last Send through
 * it has returned. Mapping is state of the whole process, so a library left open by one test would
 * upset the IsMapped checks of another.
 */
#include "OXASharedLibrary.h"

#include "OXATemporaryFolder.h"
#include "OXAModuleAPI.h"
#include "OXAServerMemoryFunctions.h"
#include "OXAString.h"
#include "OXAThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

const std::string kModulesFolder = OXA_TEST_MODULES_DIR;
const std::string kTestModule = kModulesFolder + "/oxatest-module.so";
const std::string kNoEntryModule = kModulesFolder + "/oxatest-noentry.so";
const std::string kNotALibrary = kModulesFolder + "/x.so";

OXAFileSpecification FileOf(const std::string& path_i)
{
    return OXAFileSpecification(OXAString(path_i.c_str()));
}

// Whether the process still has the library mapped, without loading it.
bool IsMapped(const std::string& path_i)
{
    void* handle = dlopen(path_i.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // Left open, this probe would itself keep the library mapped, and a later check after Unload
    // would still find it.
    if (handle)
        dlclose(handle); // RTLD_NOLOAD counted a reference too
    return handle != nullptr;
}

// A copy of a module under a path of the test's own, so that it can be
// unloaded, replaced and loaded again without touching the build's files.
std::string CopyOf(const std::string& source_i, const OXATemporaryFolder& folder_i, const std::string& name_i)
{
    std::string target = folder_i / name_i;
    std::filesystem::copy_file(source_i, target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

// Replaces the file by a new one (a new inode: a library in use stays intact).
void ReplaceWithText(const std::string& path_i)
{
    // The new file lies beside the old one because a rename works only within one file system.
    std::string fresh = path_i + ".new";
    WriteTestFile(fresh, "no longer a library\n");
    std::filesystem::rename(fresh, path_i);
}

// The host's half of one call: records what the module sends back.
struct HostSide
{
    std::string myRegisteredName;
    // Grows with each write, so a reply sent in several pieces arrives whole; the registered name
    // is simply overwritten.
    std::string myOutput;
};

OXAAPI_Status RecordService(void* connID, OXAAPI_ServerFunction selector, void* data1, OXAUInt32* data1Size, void*,
                            OXAUInt32*, OXAUInt32*)
{
    HostSide* host = static_cast<HostSide*>(connID);
    // ModuleStatusComesBackUnchanged passes a null connection on purpose to get this status.
    if (!host)
        return kOXAStatusInvalidPointer;
    if (selector == kOXAServerRegisterModuleName) {
        // The name is read up to its terminating zero, while output below is taken by its byte
        // count and needs no terminator.
        host->myRegisteredName = static_cast<const char*>(data1);
        return kOXAStatusSuccess;
    }
    if (selector == kOXAServerWriteToServer) {
        host->myOutput.append(static_cast<const char*>(data1), *data1Size);
        return kOXAStatusSuccess;
    }
    return kOXAStatusUnknownFunction;
}

// Gives the module a callable database pointer that refuses every request.
OXAAPI_Status NoDatabase(void*, OXAAPI_DatabaseFunction, OXAUInt32*, void*, OXAUInt32*, void*, OXAUInt32*, OXAUInt32*)
{
    return kOXAStatusUnknownFunction;
}

OXAAPI_Status Send(OXAAPI_ProcessOXARequestProc entryPoint_i, OXAAPI_Message message_i, HostSide& host_io)
{
    // The initializers go by position and must follow the order of the struct's members. Both info
    // and host_io need to live only until the entry point returns.
    _OXAAPI_ModuleProcessingInfo info = {kOXAModuleInterfaceVersion, &host_io, message_i, &RecordService,
                                         &NoDatabase, &OXAServerAllocateMemoryProc, &OXAServerDeallocateMemoryProc};
    return entryPoint_i(&info);
}

// What the test module reports about its own foundation on 'MTag'.
struct FoundationReport
{
    // These defaults mark a report that could not be parsed: tests assert that the address is not
    // null, and -1 never equals the expected count of 1.
    const void* myEmptyStringStorage = nullptr;
    long myThreadCount = -1;
};

FoundationReport ParseReport(const std::string& output_i)
{
    FoundationReport report;
    size_t threads = output_i.find(";threads=");
    // Searching backwards from position 0 can match only there, which makes this a prefix test.
    // Once it holds, ";threads=" cannot start before position 6, so the subtraction below does not
    // wrap.
    if (output_i.rfind("empty=", 0) != 0 || threads == std::string::npos)
        return report;
    // For "empty=7f10;threads=1", threads is 10: the 4 characters from position 6 give 7f10, read
    // as hexadecimal, and the count starts at 10 + 9 = 19.
    report.myEmptyStringStorage =
        reinterpret_cast<const void*>(strtoull(output_i.substr(6, threads - 6).c_str(), nullptr, 16));
    report.myThreadCount = strtol(output_i.c_str() + threads + 9, nullptr, 10);
    return report;
}

FoundationReport AskAboutFoundation(OXAAPI_ProcessOXARequestProc entryPoint_i)
{
    HostSide host;
    // EXPECT rather than ASSERT, since a fatal assertion can only return from a void function.
    EXPECT_EQ(Send(entryPoint_i, kOXAMessageProcessTag, host), kOXAStatusSuccess);
    return ParseReport(host.myOutput);
}

FoundationReport AskModuleAboutItsFoundation(const std::string& path_i)
{
    // The wrapper closes the module on return, so the address in the report may only be compared,
    // never followed.
    OXASharedLibrary library(FileOf(path_i));
    OXAAPI_ProcessOXARequestProc entryPoint = library.Load();
    EXPECT_NE(entryPoint, nullptr);
    return entryPoint ? AskAboutFoundation(entryPoint) : FoundationReport();
}

TEST(OXASharedLibraryTest, LoadsAModuleAndFindsOnlyItsEntryPoint)
{
    OXASharedLibrary library(FileOf(kTestModule));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetSymbolAddress("ProcessOXARequest"), nullptr); // nothing open yet

    OXAAPI_ProcessOXARequestProc entryPoint = library.Load();
    ASSERT_NE(entryPoint, nullptr);
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.GetEntryPoint(), entryPoint);
    EXPECT_EQ(library.GetSymbolAddress("ProcessOXARequest"), reinterpret_cast<void*>(entryPoint));
    EXPECT_EQ(library.GetSymbolAddress("NoSuchSymbol"), nullptr);
    // The module's foundation is hidden inside it.
    EXPECT_EQ(library.GetSymbolAddress("_ZN9OXAThread14GetThreadCountEv"), nullptr);

    HostSide host;
    EXPECT_EQ(Send(entryPoint, kOXAMessageInitialize, host), kOXAStatusSuccess);
    EXPECT_EQ(host.myRegisteredName, "OXA Test Module");
    EXPECT_EQ(Send(entryPoint, kOXAMessageGetPreferences, host), kOXAStatusUnknownFunction);
    EXPECT_EQ(Send(entryPoint, kOXAMessageTerminate, host), kOXAStatusSuccess);

    // The local entryPoint dangles from here on, which is why the terminate message goes out
    // first.
    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetEntryPoint(), nullptr);
    EXPECT_EQ(library.GetSymbolAddress("ProcessOXARequest"), nullptr);
}

TEST(OXASharedLibraryTest, ModuleStatusComesBackUnchanged)
{
    // The module answers 'MIni' with what the host answered to its registration.
    OXASharedLibrary library(FileOf(kTestModule));
    OXAAPI_ProcessOXARequestProc entryPoint = library.Load();
    ASSERT_NE(entryPoint, nullptr);
    // Built by hand because Send takes a HostSide reference and cannot pass a null connection.
    _OXAAPI_ModuleProcessingInfo info = {kOXAModuleInterfaceVersion, nullptr, kOXAMessageInitialize, &RecordService,
                                         &NoDatabase, &OXAServerAllocateMemoryProc, &OXAServerDeallocateMemoryProc};
    EXPECT_EQ(entryPoint(&info), kOXAStatusInvalidPointer);
}

TEST(OXASharedLibraryTest, ModuleKeepsItsOwnFoundation)
{
    // Raises the host's count to 1, so that a count shared with the module would show as 2 in the
    // report.
    OXAThread::Inc();
    FoundationReport report = AskModuleAboutItsFoundation(kTestModule);
    OXAThread::Dec();

    ASSERT_NE(report.myEmptyStringStorage, nullptr);
    EXPECT_NE(report.myEmptyStringStorage, static_cast<const void*>(OXAString().GetCStringAccess()));
    // Its thread count is its own: the host's thread is not in it, nor its one in the host's.
    EXPECT_EQ(report.myThreadCount, 1);
    EXPECT_EQ(OXAThread::GetThreadCount(), 0);
}

TEST(OXASharedLibraryTest, TwoModulesDoNotShareAFoundation)
{
    OXATemporaryFolder folder;
    OXASharedLibrary first(FileOf(kTestModule));
    // The loader recognises a file it already has open, so loading the same path twice would give
    // one library with one set of data. The copy is a different file and gets its own.
    OXASharedLibrary second(FileOf(CopyOf(kTestModule, folder, "second.so")));
    OXAAPI_ProcessOXARequestProc firstEntryPoint = first.Load();
    OXAAPI_ProcessOXARequestProc secondEntryPoint = second.Load();
    ASSERT_NE(firstEntryPoint, nullptr);
    ASSERT_NE(secondEntryPoint, nullptr);
    EXPECT_NE(firstEntryPoint, secondEntryPoint);

    // Both libraries stay loaded while they are asked; loaded one after the other, they could land
    // at the same address and look shared.
    FoundationReport firstReport = AskAboutFoundation(firstEntryPoint);
    FoundationReport secondReport = AskAboutFoundation(secondEntryPoint);
    ASSERT_NE(firstReport.myEmptyStringStorage, nullptr);
    EXPECT_NE(firstReport.myEmptyStringStorage, secondReport.myEmptyStringStorage);
}

TEST(OXASharedLibraryTest, GlobalFoundationSymbolsDoNotReachAModule)
{
    // As under Apache: something loaded earlier with global symbols offers a
    // foundation function under its real name.
    void* interposer = dlopen(OXA_TEST_INTERPOSER, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(interposer, nullptr) << dlerror();
    // Makes sure the symbol really is visible to the whole process; otherwise the test could pass
    // without any interposition to resist.
    ASSERT_NE(dlsym(RTLD_DEFAULT, "_ZN9OXAThread14GetThreadCountEv"), nullptr);

    OXATemporaryFolder folder; // a fresh copy: loaded after the interposer
    FoundationReport report = AskModuleAboutItsFoundation(CopyOf(kTestModule, folder, "late.so"));
    EXPECT_EQ(report.myThreadCount, 1);
    dlclose(interposer);
}

TEST(OXASharedLibraryTest, LibraryWithoutEntryPointStaysOpenUntilUnload)
{
    OXASharedLibrary library(FileOf(kNoEntryModule));
    testing::internal::CaptureStderr();
    EXPECT_EQ(library.Load(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A null from Load has two meanings, no open file or no entry point, and IsLoaded tells them
    // apart.
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_TRUE(IsMapped(kNoEntryModule));

    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(IsMapped(kNoEntryModule));
}

TEST(OXASharedLibraryTest, LoadingTwiceHoldsOneReference)
{
    OXASharedLibrary library(FileOf(kNoEntryModule));
    EXPECT_EQ(library.Load(), nullptr);
    EXPECT_EQ(library.Load(), nullptr);
    // One Unload has to be enough: a second reference taken by the second Load would keep the
    // library mapped. Without an entry point, a wrapper that judged by a null entry point whether
    // it was open would fail here.
    library.Unload();
    EXPECT_FALSE(IsMapped(kNoEntryModule));
}

TEST(OXASharedLibraryTest, DestructorClosesAnOpenLibrary)
{
    {
        OXASharedLibrary library(FileOf(kNoEntryModule));
        library.Load();
        // Without this check the last one would also pass if the library had never been loaded.
        ASSERT_TRUE(IsMapped(kNoEntryModule));
    }
    EXPECT_FALSE(IsMapped(kNoEntryModule));
}

TEST(OXASharedLibraryTest, FileThatDoesNotOpenIsReportedOnStandardError)
{
    OXATemporaryFolder folder;
    const std::string missing = folder / "missing.so";
    for (const std::string& path : {kNotALibrary, missing}) {
        SCOPED_TRACE(path);
        OXASharedLibrary library(FileOf(path));
        testing::internal::CaptureStderr();
        EXPECT_EQ(library.Load(), nullptr);
        std::string reported = testing::internal::GetCapturedStderr();
        // Only the start is compared; the rest of the loader's message is left open.
        std::string expectedStart = "dlopen failed " + path + " errno " + path; // the loader's text names the file
        EXPECT_EQ(reported.rfind(expectedStart, 0), 0u) << reported;
        EXPECT_EQ(reported.back(), '\n');
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_NO_THROW(library.Unload());
    }
}

TEST(OXASharedLibraryTest, NameWithoutFolderIsNotLookedUpInTheLibraryPath)
{
    // The loader would find the system's own library by this bare name.
    OXASharedLibrary library(FileOf("libm.so.6"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(library.Load(), nullptr);
    std::string reported = testing::internal::GetCapturedStderr();
    // A name without a slash makes dlopen search the library path; the leading "./" ties it to the
    // working directory, which must hold no such file.
    EXPECT_EQ(reported.rfind("dlopen failed ./libm.so.6 errno ", 0), 0u) << reported;
    EXPECT_FALSE(library.IsLoaded());
}

TEST(OXASharedLibraryTest, FailedLoadAfterUnloadNeverGivesTheEarlierEntryPoint)
{
    OXATemporaryFolder folder;
    const std::string path = CopyOf(kTestModule, folder, "replaced.so");
    OXASharedLibrary library(FileOf(path));
    ASSERT_NE(library.Load(), nullptr);
    library.Unload();
    // The same path now names a text file, so the second Load fails in a wrapper that once held a
    // valid entry point.
    ReplaceWithText(path);

    testing::internal::CaptureStderr();
    EXPECT_EQ(library.Load(), nullptr);
    // The text is dropped, but the call is needed to end the capture and restore standard error.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(library.GetEntryPoint(), nullptr);
    EXPECT_FALSE(library.IsLoaded());
}

TEST(OXASharedLibraryTest, UnloadOnAClosedWrapperDoesNothing)
{
    OXASharedLibrary library(FileOf(kTestModule));
    // Covers both closed states: never loaded here, already unloaded at the end.
    EXPECT_NO_THROW(library.Unload());
    ASSERT_NE(library.Load(), nullptr);
    library.Unload();
    EXPECT_NO_THROW(library.Unload());
}

TEST(OXASharedLibraryTest, ExceptionTexts)
{
    const OXAException& load = OXASharedLibrary::LoadFailure();
    const OXAException& unload = OXASharedLibrary::UnloadFailure();
    EXPECT_STREQ(load.GetStringRepresentation(), "Shared Library Load Failure");
    EXPECT_STREQ(unload.GetStringRepresentation(), "Shared Library UnLoad Failure");
}

} // namespace
