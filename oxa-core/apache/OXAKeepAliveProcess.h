// OXAKeepAliveProcess: the keep-alive program that the front end starts when
// it creates its configuration, and stops, alone, at server exit.
//
// The program is started with fork, setsid and exec (no shell, no
// environment, standard input and output on /dev/null, no other inherited
// descriptors), so the identifier kept is the program's own. Stop signals
// only a process that is still the one started: same identifier and same
// start time, so a recycled identifier is never signalled.
//
// Not copyable. One thread at a time (the server's parent process).
#ifndef OXAKEEPALIVEPROCESS_H
#define OXAKEEPALIVEPROCESS_H

#include "OXAString.h"

#include <sys/types.h>

class OXAKeepAliveProcess
{
public:
    OXAKeepAliveProcess() = default;
    OXAKeepAliveProcess(const OXAKeepAliveProcess&) = delete;
    OXAKeepAliveProcess& operator=(const OXAKeepAliveProcess&) = delete;

    // Runs the program at path_i with the one argument argumentZero_i. True
    // once the program runs; false when nothing could be started (a missing
    // or non-executable program included), and then Stop does nothing.
    bool Start(const OXAString& path_i, const char* argumentZero_i);
    // SIGTERM to the started program when it still runs; true when sent.
    // Forgets the program either way.
    bool Stop();

    // The program's process identifier; 0 when none was started.
    pid_t GetProcessID() const { return myProcessID; }

private:
    pid_t myProcessID = 0;
    unsigned long long myStartTime = 0;
};

#endif
