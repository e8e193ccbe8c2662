/*
 * Wraps a recursive pthread mutex, so the thread that holds it may call Enter again; each
 * successful Enter needs its own Leave, and both return the pthread result, 0 on success.
 */
#include "OXACriticalSection.h"

#include "OXADebug.h"

OXACriticalSection::OXACriticalSection()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    int result = pthread_mutex_init(&myMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    // Without its mutex the section would guard nothing.
    OXA_ASSERT_STATE(result == 0);
}

OXACriticalSection::~OXACriticalSection()
{
    pthread_mutex_destroy(&myMutex);
}

int OXACriticalSection::Enter()
{
    return pthread_mutex_lock(&myMutex);
}

int OXACriticalSection::Leave()
{
    return pthread_mutex_unlock(&myMutex);
}
