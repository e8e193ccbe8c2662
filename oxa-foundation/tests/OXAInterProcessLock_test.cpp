// OXAInterProcessLock: read-change-write of a counter file by several
// processes and by several threads at once loses no step; a lock that cannot
// be had says so and holds nothing.
#include "OXAInterProcessLock.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// One unlocked read-change-write of the number in the file, with a pause
// between read and write that invites a lost update.
void Step(const std::string& counter_i)
{
    long value = 0;
    {
        std::ifstream in(counter_i);
        in >> value;
    }
    std::this_thread::yield();
    usleep(50);
    std::ofstream(counter_i, std::ios::trunc) << value + 1;
}

long Read(const std::string& counter_i)
{
    long value = -1;
    std::ifstream(counter_i) >> value;
    return value;
}

constexpr int kSteps = 200;

TEST(OXAInterProcessLockTest, ProcessesAndThreadsTakeTurns)
{
    OXATemporaryFolder folder;
    const std::string counter = folder / "counter";
    const std::string lockPath = folder / "locks/counter.lock"; // its folder is made
    std::ofstream(counter) << 0;

    // Four processes, each with four threads.
    std::vector<pid_t> children;
    for (int process = 0; process < 4; ++process) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::vector<std::thread> threads;
            bool allHeld = true;
            for (int thread = 0; thread < 4; ++thread)
                threads.emplace_back([&] {
                    for (int step = 0; step < kSteps; ++step) {
                        OXAInterProcessLock lock(OXAString(lockPath.c_str()));
                        if (!lock.IsHeld())
                            allHeld = false;
                        Step(counter);
                    }
                });
            for (std::thread& thread : threads)
                thread.join();
            _exit(allHeld ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(4 * 4 * kSteps, Read(counter));
}

TEST(OXAInterProcessLockTest, ALockThatCannotBeHadHoldsNothing)
{
    OXATemporaryFolder folder;
    std::ofstream(folder / "file") << "x";
    const std::string refused[] = {
        folder / "file/below.lock", // a file where a folder should be
        folder.Path(),              // a folder where the file should be
        "",
    };
    for (const std::string& path : refused) {
        OXAInterProcessLock lock(OXAString(path.c_str()));
        EXPECT_FALSE(lock.IsHeld()) << path;
    }
    // Nothing was left held: another thread takes a good lock at once.
    bool held = false;
    std::thread([&] { held = OXAInterProcessLock(OXAString((folder / "good.lock").c_str())).IsHeld(); }).join();
    EXPECT_TRUE(held);
}

} // namespace
