#include "OXAKeepAliveProcess.h"

#include "OXAEnvironment.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In the forked child: only async-signal-safe calls until exec.
[[noreturn]] void RunProgram(const char* path_i, const char* argumentZero_i, int reportPipe_i)
{
    setsid();
    // A daemon: it keeps nothing of the terminal or pipes that started it.
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        if (devNull > STDERR_FILENO)
            close(devNull);
    }
    const long highest = sysconf(_SC_OPEN_MAX);
    for (int descriptor = STDERR_FILENO + 1; descriptor < (highest > 0 ? highest : 1024); ++descriptor)
        if (descriptor != reportPipe_i)
            close(descriptor);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    char* const arguments[] = {const_cast<char*>(argumentZero_i), nullptr};
    char* const environment[] = {nullptr};
    execve(path_i, arguments, environment);
    // The report pipe closes on exec; reaching here, tell the parent why.
    const int error = errno;
    ssize_t written = write(reportPipe_i, &error, sizeof error);
    (void)written;
    _exit(127);
}

} // namespace

bool OXAKeepAliveProcess::Start(const OXAString& path_i, const char* argumentZero_i)
{
    myProcessID = 0;
    myStartTime = 0;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0)
        RunProgram(path_i.GetCStringAccess(), argumentZero_i, report[1]);
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return false;
    }
    // The start time is readable while the child is ours, even as a zombie.
    const unsigned long long startTime = OXAEnvironment::GetProcessStartTime(child);
    int error = 0;
    ssize_t got;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got != 0) {
        // exec failed: the child has exited or is about to.
        waitpid(child, nullptr, 0);
        return false;
    }
    myProcessID = child;
    myStartTime = startTime;
    return true;
}

bool OXAKeepAliveProcess::Stop()
{
    const pid_t processID = myProcessID;
    const unsigned long long startTime = myStartTime;
    myProcessID = 0;
    myStartTime = 0;
    if (processID <= 0 || startTime == 0 || OXAEnvironment::GetProcessStartTime(processID) != startTime)
        return false;
    return kill(processID, SIGTERM) == 0;
}
