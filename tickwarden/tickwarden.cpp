// tickwarden: keeps the service manager's watchdog of Apache's unit armed
// while the preferences switch the keep-alive on (KeepAlive). mod_oxa starts
// it with argv[0] = the path it executes, no other argument and an empty
// environment, and stops it with SIGTERM. It prints nothing: it exits 0
// after a termination signal and 1 after a failure of the manager, closing
// an open timer first either way.
#include "KeepAlive.h"
#include "ReboundClient.h"
#include "TickWardenSettings.h"

#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>
#include <sys/select.h>
#include <unistd.h>

using namespace tickwarden;

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT};

volatile std::sig_atomic_t ourTerminationSignal = 0;

void termHandler(int signal_i)
{
    ourTerminationSignal = signal_i;
}

// Installs termHandler for the termination signals, in that order, and holds
// them back outside the sleeps, so that the timer is closed by the main line
// and never in the middle of a send. The mask to sleep with.
sigset_t InstallTermHandler()
{
    sigset_t termination;
    sigemptyset(&termination);
    for (const int signal : kTerminationSignals)
        sigaddset(&termination, signal);
    struct sigaction action = {};
    action.sa_handler = termHandler;
    action.sa_mask = termination;
    for (const int signal : kTerminationSignals)
        sigaction(signal, &action, nullptr);
    sigset_t sleeping;
    sigprocmask(SIG_BLOCK, &termination, &sleeping);
    for (const int signal : kTerminationSignals)
        sigdelset(&sleeping, signal);
    return sleeping;
}

[[noreturn]] void Finish(int status_i, std::uint32_t timer_i)
{
    if (timer_i != 0)
        Rebound_CloseTimer(timer_i);
    _exit(status_i);
}

[[noreturn]] void err(std::uint32_t timer_i)
{
    Finish(1, timer_i);
}

// Sleeps for the seconds with the termination signals let through; one of
// them ends the program (timer closed, status 0).
void Sleep(unsigned seconds_i, const sigset_t& sleeping_i, std::uint32_t timer_i)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += seconds_i;
    for (;;) {
        if (ourTerminationSignal != 0)
            Finish(0, timer_i);
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec left = {deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            left.tv_nsec += 1000000000L;
            --left.tv_sec;
        }
        if (left.tv_sec < 0)
            return;
        pselect(0, nullptr, nullptr, nullptr, &left, &sleeping_i);
    }
}

} // namespace

int main(int argumentCount_i, char** arguments_i)
{
    const std::string supportFolder = SupportFolderOf(argumentCount_i > 0 ? arguments_i[0] : nullptr);
    const sigset_t sleeping = InstallTermHandler();

    const std::string socketPath = NotifySocketPath(supportFolder, kNotifySocket);
    while (Rebound_Initialize(socketPath.c_str()) != 0)
        Sleep(kSearchSeconds, sleeping, 0);

    KeepAlive keepAlive(supportFolder + "/" + kPreferencesFileName);
    if (!keepAlive.Start())
        err(keepAlive.GetTimer());
    for (;;) {
        if (!keepAlive.Pass())
            err(keepAlive.GetTimer());
        Sleep(kPassSeconds, sleeping, keepAlive.GetTimer());
    }
}
