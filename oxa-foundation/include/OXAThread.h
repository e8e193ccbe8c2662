// OXAThread: base of the system's own threads (the e-mail module's sending
// thread). A thread runs Run with every exception swallowed, and then deletes
// its own object.
//
// Two ways to start one: Start makes a detached thread of the caller's own;
// a module instead hands RunHosted and the object to the host
// (OXAGlueStartThread), whose thread calls it and keeps the module loaded
// until it has returned, destructor included. A module thread started with
// Start may still run module code after it told the host it ended.
//
// Ownership: make the object with new; after a successful start the creator
// neither touches nor deletes it (its destructor runs on the thread itself).
// When the start fails nothing runs and the object stays the creator's.
//
// Process-wide state: a recursive lock for thread bodies, a live-thread count
// (the host's copy counts the threads it runs for modules and those the
// modules count through the thread-count services; the core waits on it at
// shutdown), and an emergency log, a copy of the
// core's main log that writes every kind of event without rotation.
//
// Thread safety: Start is called by the creator only; Inc, Dec and the count
// are atomic; the thread lock is made exactly once however many threads
// construct objects at the same moment. SetEmergencyLog is meant for start-up
// (the first call wins, also when two race).
#ifndef OXATHREAD_H
#define OXATHREAD_H

#include "OXAObject.h"
#include "OXATypes.h"

#include <pthread.h>

class OXALogFile;

class OXAThread : public OXAObject
{
public:
    // The value is not used (the e-mail module passes 24576).
    explicit OXAThread(OXAUInt32 unused_i = 0);
    OXAThread(const OXAThread&) = delete;
    OXAThread& operator=(const OXAThread&) = delete;
    ~OXAThread() override;

    // Starts the thread: 0 on success, the creation's error number when it
    // failed, and 1 (starting nothing) when the object was started before.
    OXASInt32 Start();
    // The identifier stored by Start (valid in Run).
    pthread_t GetID() const { return myThreadID; }

    // The thread procedure: detaches, runs the object's Run, swallows what
    // it throws, deletes the object. Null does nothing.
    static void* MainEntrypoint(void* thread_i);
    // The same for a thread the host started and owns (no detach); GetID
    // then gives the host's thread.
    static void RunHosted(void* thread_i);

    // The process-wide recursive thread lock.
    static void EnterCriticalSection();
    static void ExitCriticalSection();

    // The live-thread count.
    static void Inc();
    static void Dec();
    static OXASInt32 GetThreadCount();

    // Keeps a copy of the log on the first call (kept until the process
    // ends); later calls change nothing.
    static void SetEmergencyLog(const OXALogFile& log_i);
    // The emergency log, or null before SetEmergencyLog. Safe to use from
    // any thread.
    static OXALogFile* GetEmergencyLog();

protected:
    // The thread's body.
    virtual void Run() = 0;

private:
    static void RunAndDelete(OXAThread* thread_i);

    pthread_t myThreadID{};
    OXAUInt32 myStarted = 0;
    // Held by Start until the identifier is stored, so that the thread
    // cannot delete the object while Start still writes to it.
    pthread_mutex_t myStartGate;
};

#endif
