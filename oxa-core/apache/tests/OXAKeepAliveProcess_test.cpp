/*
 * Runs real child processes to check that OXAKeepAliveProcess stops the program it started and no
 * other. A shell script in a temporary folder of each test plays the program and leaves notes in
 * files there. The script runs alongside the test, so WaitForLine polls for those notes instead of
 * reading them once.
 */
#include "OXAEnvironment.h"
#include "OXAKeepAliveProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class OXAKeepAliveProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An array rather than a pointer to a literal, because mkdtemp writes the final name over
        // the X's.
        char pattern[] = "/tmp/oxa-keepalive-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        myFolder = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + myFolder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // A stand-in that notes its pid in "started" and "TERM" in "terminated".
    std::string WriteStandIn(const char* body_i)
    {
        const std::string path = myFolder + "/tickwarden";
        // The temporary stream closes the file at the end of this statement, so the script is
        // complete before it is run. The script finds its folder from $0, which works from any
        // working directory.
        std::ofstream(path) << "#!/bin/sh\ndir=$(dirname \"$0\")\necho $$ >> \"$dir/started\"\n" << body_i;
        chmod(path.c_str(), 0755);
        return path;
    }

    // The file's text once it holds a line; empty after about ten seconds.
    std::string WaitForLine(const std::string& name_i)
    {
        for (int round = 0; round < 1000; ++round) {
            std::ifstream file(myFolder + "/" + name_i);
            std::stringstream text;
            text << file.rdbuf();
            // The shell creates the file before echo writes to it, so existence alone would not
            // mean that the note is there.
            if (text.str().find('\n') != std::string::npos)
                return text.str();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }

    std::string myFolder;
};

// A shell runs a trap only after its foreground command has ended. With sleep in the background,
// the signal interrupts wait and the trap runs at once.
constexpr char kWaitsForTerm[] = "trap 'echo TERM >> \"$dir/terminated\"; exit 0' TERM\n"
                                 "while :; do sleep 1 & wait $!; done\n";

TEST_F(OXAKeepAliveProcessTest, StopsExactlyTheProgramItStarted)
{
    OXAKeepAliveProcess keepAlive;
    ASSERT_TRUE(keepAlive.Start(WriteStandIn(kWaitsForTerm).c_str(), "tickwarden"));
    const std::string started = WaitForLine("started");
    EXPECT_EQ(started, std::to_string(keepAlive.GetProcessID()) + "\n");

    // A second child of the same parent, which a Stop that signalled more than its own program
    // could hit.
    const pid_t bystander = fork();
    if (bystander == 0) {
        pause();
        _exit(0);
    }

    EXPECT_TRUE(keepAlive.Stop());
    EXPECT_EQ(WaitForLine("terminated"), "TERM\n");
    EXPECT_EQ(keepAlive.GetProcessID(), 0);
    EXPECT_FALSE(keepAlive.Stop());

    int status = 0;
    // With WNOHANG, 0 means that the child is still running; had a signal ended it, its pid would
    // be returned.
    EXPECT_EQ(waitpid(bystander, &status, WNOHANG), 0) << "the bystander was signalled";
    kill(bystander, SIGKILL);
    waitpid(bystander, &status, 0);
}

TEST_F(OXAKeepAliveProcessTest, MissingProgramStartsNothing)
{
    OXAKeepAliveProcess keepAlive;
    EXPECT_FALSE(keepAlive.Start((myFolder + "/tickwarden").c_str(), "tickwarden"));
    EXPECT_EQ(keepAlive.GetProcessID(), 0);
    EXPECT_FALSE(keepAlive.Stop());

    // This file exists but lacks execute permission, a different failure from the missing path
    // above.
    const std::string notExecutable = myFolder + "/plain";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    EXPECT_FALSE(keepAlive.Start(notExecutable.c_str(), "tickwarden"));
    EXPECT_EQ(keepAlive.GetProcessID(), 0);
}

TEST_F(OXAKeepAliveProcessTest, ProgramThatEndedIsNotSignalled)
{
    OXAKeepAliveProcess keepAlive;
    ASSERT_TRUE(keepAlive.Start(WriteStandIn("exit 0\n").c_str(), "tickwarden"));
    int status = 0;
    // Reaping the child frees its pid, which the system may then give to another process, so Stop
    // must not signal it.
    ASSERT_EQ(waitpid(keepAlive.GetProcessID(), &status, 0), keepAlive.GetProcessID());
    EXPECT_FALSE(keepAlive.Stop());
}

TEST_F(OXAKeepAliveProcessTest, StartTimeOfMissingProcessIsZero)
{
    EXPECT_NE(OXAEnvironment::GetProcessStartTime(getpid()), 0u);
    EXPECT_EQ(OXAEnvironment::GetProcessStartTime(-5), 0u);
}

} // namespace
