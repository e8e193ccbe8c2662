#include "OXAThread.h"

#include "OXACriticalSection.h"
#include "OXALogFile.h"

#include <atomic>
#include <new>

namespace {

std::atomic<OXASInt32> ourThreadCount{0};
std::atomic<OXALogFile*> ourEmergencyLog{nullptr};

// Made once, on first use, however many threads get there at the same moment;
// never destroyed, since detached threads may still use it while the
// process ends. It lives in static storage, not on the heap, so that
// unloading a module's copy of the foundation loses nothing.
OXACriticalSection& ThreadLock()
{
    alignas(OXACriticalSection) static unsigned char ourThreadLockStorage[sizeof(OXACriticalSection)];
    static OXACriticalSection* const ourThreadLock = new (ourThreadLockStorage) OXACriticalSection;
    return *ourThreadLock;
}

} // namespace

OXAThread::OXAThread(OXAUInt32 /*unused_i*/)
{
    ThreadLock();
    pthread_mutex_init(&myStartGate, nullptr);
}

OXAThread::~OXAThread()
{
    pthread_mutex_destroy(&myStartGate);
}

OXASInt32 OXAThread::Start()
{
    if (myStarted != 0)
        return 1;
    myStarted = 1;
    pthread_mutex_lock(&myStartGate);
    int result = pthread_create(&myThreadID, nullptr, MainEntrypoint, this);
    // After this the object may be gone at any moment.
    pthread_mutex_unlock(&myStartGate);
    return result;
}

void* OXAThread::MainEntrypoint(void* thread_i)
{
    pthread_detach(pthread_self());
    OXAThread* thread = static_cast<OXAThread*>(thread_i);
    if (!thread)
        return nullptr;
    pthread_mutex_lock(&thread->myStartGate);
    pthread_mutex_unlock(&thread->myStartGate);
    RunAndDelete(thread);
    return nullptr;
}

void OXAThread::RunHosted(void* thread_i)
{
    OXAThread* thread = static_cast<OXAThread*>(thread_i);
    if (!thread)
        return;
    thread->myThreadID = pthread_self();
    RunAndDelete(thread);
}

void OXAThread::RunAndDelete(OXAThread* thread_i)
{
    try {
        thread_i->Run();
    } catch (...) {
        // A thread has nobody to report to; its object is still deleted.
    }
    delete thread_i;
}

void OXAThread::EnterCriticalSection()
{
    ThreadLock().Enter();
}

void OXAThread::ExitCriticalSection()
{
    ThreadLock().Leave();
}

void OXAThread::Inc()
{
    ourThreadCount.fetch_add(1);
}

void OXAThread::Dec()
{
    ourThreadCount.fetch_sub(1);
}

OXASInt32 OXAThread::GetThreadCount()
{
    return ourThreadCount.load();
}

void OXAThread::SetEmergencyLog(const OXALogFile& log_i)
{
    if (ourEmergencyLog.load())
        return;
    OXALogFile* copy = new OXALogFile(log_i);
    OXALogFile* expected = nullptr;
    if (!ourEmergencyLog.compare_exchange_strong(expected, copy))
        delete copy;
}

OXALogFile* OXAThread::GetEmergencyLog()
{
    return ourEmergencyLog.load();
}
