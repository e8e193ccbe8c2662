/*
 * Starts small threads that record what they saw in a Report, then checks the record once the
 * thread object has destroyed itself. A test keeps the Report, hands it to a TestThread together
 * with a body, calls Start and waits for the destructor's signal; after Start the test must not
 * count on the object still being there. Further tests cover running on a host's thread, the
 * shared thread count, the recursive lock and the process-wide emergency log.
 */
#include "OXAThread.h"

#include "OXAFolderSpecification.h"
#include "OXALogFile.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a test thread reports back: how often its body ran, what it saw, and
// that its destructor ran (the test waits for that).
struct Report
{
    std::mutex myMutex;
    std::condition_variable myChanged;
    int myRunCount = 0;
    bool myDestroyed = false;
    bool myDetached = false;
    bool myIdentifierMatched = false;
    bool myReleased = false; // lets a body that waits go on

    void WaitUntilDestroyed()
    {
        std::unique_lock<std::mutex> lock(myMutex);
        // The condition is tested under the lock before the wait begins, so a thread that ended
        // earlier is not missed, and a spurious wake-up does not end the wait.
        myChanged.wait(lock, [this] { return myDestroyed; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myReleased = true;
        myChanged.notify_all();
    }
};

class TestThread : public OXAThread
{
public:
    // Keeps only a reference to the report, which must therefore outlive the thread.
    TestThread(Report& report_i, std::function<void()> body_i, bool waitForRelease_i = false)
        : OXAThread(24576), myReport(report_i), myBody(std::move(body_i)), myWaitForRelease(waitForRelease_i)
    {
    }
    ~TestThread() override
    {
        // Signals while holding the lock: the waiter cannot return, and so end the report's life,
        // until notify_all is done. This runs before the base class destructor, so the flag marks
        // the start of the destruction.
        std::lock_guard<std::mutex> lock(myReport.myMutex);
        myReport.myDestroyed = true;
        myReport.myChanged.notify_all();
    }

protected:
    void Run() override
    {
        {
            std::unique_lock<std::mutex> lock(myReport.myMutex);
            ++myReport.myRunCount;
            pthread_attr_t attributes;
            // Starts as joinable, so that if the attributes cannot be read the detached check
            // fails instead of passing by default.
            int state = PTHREAD_CREATE_JOINABLE;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                pthread_attr_getdetachstate(&attributes, &state);
                pthread_attr_destroy(&attributes);
            }
            myReport.myDetached = state == PTHREAD_CREATE_DETACHED;
            myReport.myIdentifierMatched = pthread_equal(GetID(), pthread_self()) != 0;
            if (myWaitForRelease)
                myReport.myChanged.wait(lock, [this] { return myReport.myReleased; });
        }
        // Called after the block above has given up the lock, since the body may take its time or
        // throw.
        myBody();
    }

private:
    Report& myReport;
    std::function<void()> myBody;
    bool myWaitForRelease;
};

// Shares no base with the standard exceptions, so a handler for those does not catch it.
struct CustomError
{
};

} // namespace

TEST(OXAThread, RunsDetachedAndDeletesItself)
{
    Report report;
    OXAThread* thread = new TestThread(report, [] {});
    ASSERT_EQ(0, thread->Start());
    report.WaitUntilDestroyed();
    EXPECT_EQ(1, report.myRunCount);
    EXPECT_TRUE(report.myDetached);
    EXPECT_TRUE(report.myIdentifierMatched);
}

TEST(OXAThread, ExceptionsEndTheThreadQuietly)
{
    struct {
        const char* name;
        std::function<void()> body;
    } cases[] = {
        {"standard exception", [] { throw std::runtime_error("lost"); }},
        {"system exception", [] { throw OXAObject::MemoryAllocationFailure(); }},
        {"any value", [] { throw CustomError(); }},
        {"a number", [] { throw 42; }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Report report;
        OXAThread* thread = new TestThread(report, c.body);
        ASSERT_EQ(0, thread->Start());
        report.WaitUntilDestroyed();
        EXPECT_EQ(1, report.myRunCount);
    }
}

TEST(OXAThread, StartsOnlyOnce)
{
    Report report;
    OXAThread* thread = new TestThread(report, [] {}, true);
    ASSERT_EQ(0, thread->Start());
    // The body waits for the release, so the object is still there.
    EXPECT_EQ(1, thread->Start());
    EXPECT_EQ(1, thread->Start());
    report.Release();
    report.WaitUntilDestroyed();
    EXPECT_EQ(1, report.myRunCount);
}

TEST(OXAThread, NullObjectDoesNothing)
{
    EXPECT_EQ(nullptr, OXAThread::MainEntrypoint(nullptr));
    OXAThread::RunHosted(nullptr);
}

// The host's thread calls it: the object is run and gone, whatever it threw,
// before RunHosted returns to the host, and the thread is left as it was.
TEST(OXAThread, RunHostedRunsAndDeletesTheObjectBeforeItReturns)
{
    Report report;
    // No wait on the report is needed: join returns only after RunHosted has, so a missing
    // deletion would show as myDestroyed still false. The host's thread is joinable, hence the
    // last check.
    std::thread host([&report] { OXAThread::RunHosted(new TestThread(report, [] { throw 1; })); });
    host.join();
    EXPECT_EQ(1, report.myRunCount);
    EXPECT_TRUE(report.myDestroyed);
    EXPECT_TRUE(report.myIdentifierMatched);
    EXPECT_FALSE(report.myDetached);
}

TEST(OXAThread, ManyThreadsAtOnce)
{
    const int kThreads = 32;
    // Sized once, because a Report holds a mutex and cannot be moved, and because the threads keep
    // references to the elements.
    std::vector<Report> reports(kThreads);
    for (Report& report : reports)
        ASSERT_EQ(0, (new TestThread(report, [] { throw 1; }))->Start());
    for (Report& report : reports) {
        report.WaitUntilDestroyed();
        EXPECT_EQ(1, report.myRunCount);
    }
}

TEST(OXAThread, CountIsAtomic)
{
    // The count is measured against its value at the start, which need not be zero.
    const OXASInt32 start = OXAThread::GetThreadCount();
    const int kThreads = 8;
    const int kSteps = 100000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kSteps; ++i)
                OXAThread::Inc();
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(start + kThreads * kSteps, OXAThread::GetThreadCount());

    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kSteps; ++i) {
                // Three calls that take off one in sum, so 8 threads of 100000 steps undo the
                // 800000 added above.
                OXAThread::Dec();
                OXAThread::Inc();
                OXAThread::Dec();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(start, OXAThread::GetThreadCount());

    OXAThread::Inc();
    OXAThread::Inc();
    OXAThread::Dec();
    EXPECT_EQ(start + 1, OXAThread::GetThreadCount());
    OXAThread::Dec();
}

TEST(OXAThread, ThreadLockIsRecursiveAndExcludesOthers)
{
    int shared = 0;
    OXAThread::EnterCriticalSection();
    OXAThread::EnterCriticalSection();
    // Blocks on entry until the main thread has left as often as it entered, so it cannot write 2
    // between the two exits.
    std::thread other([&shared] {
        OXAThread::EnterCriticalSection();
        shared = 2; // only after the main thread has left twice
        OXAThread::ExitCriticalSection();
    });
    shared = 1;
    OXAThread::ExitCriticalSection();
    EXPECT_EQ(1, shared); // still held once
    OXAThread::ExitCriticalSection();
    other.join();
    EXPECT_EQ(2, shared);
}

// The emergency log is made once per process, so this is the only test that
// sets it.
TEST(OXAThread, EmergencyLogKeepsTheFirstCopy)
{
    OXATemporaryFolder temporary;
    const std::string& folder = temporary.Path();

    EXPECT_EQ(nullptr, OXAThread::GetEmergencyLog());
    const OXAUInt32 monthly = OXALogFile::kMonthlyRotation;
    {
        // Both logs end with this block, so the emergency log checked below has to be an object of
        // its own. It keeps the base path of main but has event flags 255 and no rotation, though
        // main rotates monthly.
        OXALogFile main("OXA", OXAFolderSpecification(OXAString(folder.c_str())), monthly, 28);
        OXAThread::SetEmergencyLog(main);
        OXALogFile other(OXAString((folder + "/Other").c_str()));
        OXAThread::SetEmergencyLog(other);
    }
    OXALogFile* log = OXAThread::GetEmergencyLog();
    ASSERT_NE(nullptr, log);
    EXPECT_EQ(OXAString((folder + "/OXA").c_str()), log->GetBase());
    EXPECT_EQ(255, log->GetEventFlags());
    EXPECT_EQ(OXALogFile::kNoRotation, log->GetLogFileRotation());

    // A thread body writes a note to it, which the main log would filter out.
    Report report;
    ASSERT_EQ(0, (new TestThread(report, [] { OXAThread::GetEmergencyLog()->AddNote("from a thread"); }))->Start());
    report.WaitUntilDestroyed();
    // Without rotation the file name is the base with .log added.
    const std::string bytes = ReadTestFile(folder + "/OXA.log");
    EXPECT_NE(std::string::npos, bytes.find("\tNOTE:\tfrom a thread\r\n")) << bytes;
    EXPECT_EQ(log, OXAThread::GetEmergencyLog());
}
