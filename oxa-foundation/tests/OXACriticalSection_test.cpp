/*
 * Checks that a critical section can be entered again by the thread that holds it, keeps other
 * threads out until the last leave, and is left when a Scope ends. A Contender is the second
 * thread: it tries to enter, and its flags tell the test how far it got. The section must be free
 * before a Contender is joined, or the join would wait for ever.
 */
#include "OXACriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Starts a thread that enters the section, records that it got in, and leaves.
struct Contender
{
    explicit Contender(OXACriticalSection& section_i)
        : myThread([this, &section_i] {
              myStarted = true;
              section_i.Enter();
              myEntered = true;
              section_i.Leave();
          })
    {
        // Waits until the thread runs, so the checks that follow are not met by a thread not yet
        // begun. The flag is set before Enter, so a held section cannot block this wait.
        while (!myStarted)
            std::this_thread::yield();
    }
    // Destroying a thread that is still joinable ends the program, so the destructor joins it.
    // Finish may have been called before.
    ~Contender() { Finish(); }
    void Finish()
    {
        if (myThread.joinable())
            myThread.join();
    }

    std::atomic<bool> myStarted{false};
    std::atomic<bool> myEntered{false};
    // Declared last: the thread starts while the members are being set up, and it uses both flags
    // at once.
    std::thread myThread;
};

} // namespace

TEST(OXACriticalSection, NestedEntryNeedsAsManyLeaves)
{
    OXACriticalSection section;
    EXPECT_EQ(0, section.Enter());
    EXPECT_EQ(0, section.Enter()); // a plain mutex would deadlock here

    Contender other(section);
    EXPECT_EQ(0, section.Leave());
    // Gives the other thread many chances to get in wrongly before the check.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(other.myEntered) << "one Leave released a section entered twice";

    EXPECT_EQ(0, section.Leave());
    other.Finish();
    EXPECT_TRUE(other.myEntered);
}

TEST(OXACriticalSection, WaitingThreadProceedsAfterLeave)
{
    OXACriticalSection section;
    section.Enter();
    Contender other(section);
    EXPECT_FALSE(other.myEntered);
    section.Leave();
    other.Finish();
    EXPECT_TRUE(other.myEntered);

    // Free again for this thread.
    EXPECT_EQ(0, section.Enter());
    EXPECT_EQ(0, section.Leave());
}

TEST(OXACriticalSection, SerialisesThreads)
{
    OXACriticalSection section;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 100000; ++i) {
            OXACriticalSection::Scope scope(section);
            OXACriticalSection::Scope nested(section);
            // An ordinary long: without exclusion the two threads would lose additions and miss 2
            // * 100000.
            ++counter;
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    EXPECT_EQ(200000, counter);
}

TEST(OXACriticalSection, ScopeLeavesWhenAnExceptionPasses)
{
    OXACriticalSection section;
    try {
        OXACriticalSection::Scope scope(section);
        throw 1;
    } catch (int) {
    }
    // It takes another thread to notice a missed leave, since this one could enter again anyway.
    Contender other(section);
    other.Finish();
    EXPECT_TRUE(other.myEntered);
}
