// OXARunProcesses: processes working at once, for tests of what several
// Apache children (or servers) do to one store at the same time.
//
//     for (const int status : OXARunProcesses(6, [&](int child_i) { return Visit(child_i) ? 0 : 1; }))
//         EXPECT_TRUE(OXAExitedWithZero(status));
//
// Each child runs the function with its number (0 to count - 1) and leaves
// with _exit and what the function gave back (1 when it threw), so that no
// test code, destructor or gtest report runs in it. The caller waits for
// every child it started, also when one failed; when a fork fails, the
// children already running are killed and waited for, and the fault is the
// test's. Header only.
#ifndef OXATESTPROCESSES_H
#define OXATESTPROCESSES_H

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Each child's status as waitpid gives it, in child order; -1 for a child
// that was not started or could not be waited for.
inline std::vector<int> OXARunProcesses(int count_i, const std::function<int(int child_i)>& child_i)
{
    std::vector<pid_t> children;
    std::vector<int> statuses(static_cast<std::size_t>(count_i > 0 ? count_i : 0), -1);
    bool started = true;
    for (int child = 0; child < count_i; ++child) {
        const pid_t pid = fork();
        if (pid == 0) {
            int code = 1;
            try {
                code = child_i(child);
            } catch (...) {
            }
            _exit(code);
        }
        if (pid < 0) {
            ADD_FAILURE() << "fork failed for child " << child << " of " << count_i;
            started = false;
            break;
        }
        children.push_back(pid);
    }
    for (std::size_t child = 0; child < children.size(); ++child) {
        if (!started)
            kill(children[child], SIGKILL);
        int status = 0;
        pid_t waited;
        while ((waited = waitpid(children[child], &status, 0)) < 0 && errno == EINTR) {
        }
        if (waited == children[child])
            statuses[child] = status;
        else
            ADD_FAILURE() << "waitpid failed for child " << child;
    }
    return statuses;
}

// Whether the child left with _exit(0).
inline bool OXAExitedWithZero(int status_i)
{
    return status_i != -1 && WIFEXITED(status_i) && WEXITSTATUS(status_i) == 0;
}

// For children that leave with a count (below kOXAChildFailed) or with
// kOXAChildFailed: the counts' sum, or -1 when a child failed or did not
// leave by _exit.
constexpr int kOXAChildFailed = 100;

inline int OXASumOfChildCounts(const std::vector<int>& statuses_i)
{
    int sum = 0;
    for (const int status : statuses_i) {
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) >= kOXAChildFailed)
            return -1;
        sum += WEXITSTATUS(status);
    }
    return sum;
}

// A race for names: processes_i children each add every one of names_i
// names at once; of the attempts on one name, one must add it and the
// others be answered that it is taken. attempt_i tells which of the three
// answers an attempt got; leaving_i runs in each child after its attempts.
// Gives how many attempts added a name, or -1 when one was answered
// otherwise or a child failed.
enum class OXANameAttempt
{
    kAdded,
    kTaken,
    kOtherwise
};

inline int OXACountNamesAdded(int processes_i, int names_i,
                              const std::function<OXANameAttempt(int child_i, int name_i)>& attempt_i,
                              const std::function<void()>& leaving_i = {})
{
    return OXASumOfChildCounts(OXARunProcesses(processes_i, [&](int child) {
        int added = 0;
        for (int name = 0; name < names_i; ++name) {
            const OXANameAttempt answer = attempt_i(child, name);
            if (answer == OXANameAttempt::kOtherwise)
                return kOXAChildFailed;
            if (answer == OXANameAttempt::kAdded)
                ++added;
        }
        if (leaving_i)
            leaving_i();
        return added;
    }));
}

#endif
