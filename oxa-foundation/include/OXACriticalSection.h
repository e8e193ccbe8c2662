// OXACriticalSection: the system's one kind of lock, a recursive mutex.
//
// A thread that holds the section may enter it again; every Enter needs one
// Leave. Shared state of the core and the modules (log queues, registries,
// protected containers, process-wide generators and caches) is guarded by one.
// A section is created before the threads that share it start and destroyed
// after they stop using it; it is never copied.
#ifndef OXACRITICALSECTION_H
#define OXACRITICALSECTION_H

#include "OXAObject.h"

#include <pthread.h>

class OXACriticalSection : public OXAObject
{
public:
    OXACriticalSection();
    ~OXACriticalSection() override;

    OXACriticalSection(const OXACriticalSection&) = delete;
    OXACriticalSection& operator=(const OXACriticalSection&) = delete;

    // Both give the POSIX call's result (0 on success); callers may ignore it.
    int Enter();
    int Leave();

    // Holds the section for one scope, so that an exception passing through
    // a locked operation still leaves it.
    class Scope
    {
    public:
        explicit Scope(OXACriticalSection& section_i) : mySection(section_i) { mySection.Enter(); }
        ~Scope() { mySection.Leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        OXACriticalSection& mySection;
    };

private:
    pthread_mutex_t myMutex;
};

#endif
