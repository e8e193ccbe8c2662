#include "KeepAlive.h"

#include "ManagerSocket.h"
#include "ReboundClient.h"
#include "TickWardenSettings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace tickwarden;

namespace {

using Strings = std::vector<std::string>;

const std::string kOpen = "WATCHDOG_USEC=120000000\nWATCHDOG=1\nSTATUS=OXA Apache PK: armed";
const std::string kRearm = "WATCHDOG_USEC=120000000\nWATCHDOG=1";
const std::string kClose = "WATCHDOG_USEC=0\nSTATUS=OXA Apache PK: off";
const std::string kOn = "<OXA2>\n\tPowerKey=\"yes\"\n</OXA2>\n";
const std::string kOff = "<OXA2>\n\tPowerKey=\"no\"\n</OXA2>\n";

TEST(KeepAlive, SupportFolderComesFromArgumentZero)
{
    const struct
    {
        const char* argument;
        std::string folder;
    } cases[] = {
        {"/etc/oxa/OXA-Files/tickwarden", "/etc/oxa/OXA-Files"},
        // The installed program is a link elsewhere: the path is taken as given.
        {"/tmp/site/oxa/OXA-Files/tickwarden", "/tmp/site/oxa/OXA-Files"},
        {"OXA-Files/tickwarden", "OXA-Files"},
        {"/tickwarden", "/"},
        {"tickwarden", kDefaultSupportFolder},
        {"", kDefaultSupportFolder},
        {nullptr, kDefaultSupportFolder},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.argument ? test.argument : "(none)");
        EXPECT_EQ(SupportFolderOf(test.argument), test.folder);
    }
}

TEST(KeepAlive, RelativeSocketLiesInTheSupportFolder)
{
    EXPECT_EQ(NotifySocketPath("/etc/oxa/OXA-Files", "/run/systemd/notify"), "/run/systemd/notify");
    EXPECT_EQ(NotifySocketPath("/etc/oxa/OXA-Files", "tickwarden-notify"), "/etc/oxa/OXA-Files/tickwarden-notify");
}

class KeepAliveTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(Rebound_Initialize(myManager.Path().c_str()), 0); myManager.Take(); }
    void TearDown() override { unlink(Preferences().c_str()); }

    std::string Preferences() const { return myManager.Folder() + "/OXA-Preferences"; }
    void Write(const std::string& text_i, time_t modified_i)
    {
        std::ofstream(Preferences(), std::ios::binary | std::ios::trunc) << text_i;
        SetModified(modified_i);
    }
    void SetModified(time_t modified_i)
    {
        const timespec times[2] = {{modified_i, 0}, {modified_i, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Preferences().c_str(), times, 0), 0);
    }

    ManagerSocket myManager;
};

TEST_F(KeepAliveTest, ParseConfigSearchesThePlainBytes)
{
    const struct
    {
        const char* name;
        std::string text;
        bool on;
    } cases[] = {
        {"global switch on", kOn, true},
        {"global switch off", kOff, false},
        {"inside another value", "<OXA2>\n\tPHPINIExample=\"PowerKey=\"yes\"\"\n</OXA2>\n", true},
        {"bare text", "PowerKey=\"yes\"", true},
        {"letter case", "powerkey=\"yes\" PowerKey=\"Yes\"", false},
        {"other quotes", "PowerKey='yes' PowerKey=yes", false},
        {"blank before the value", "PowerKey= \"yes\"", false},
        {"empty", "", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Write(test.text, 1000);
        EXPECT_EQ(ParseConfig(Preferences()), test.on);
    }
    unlink(Preferences().c_str());
    EXPECT_FALSE(ParseConfig(Preferences()));
    // A folder opens but does not read.
    EXPECT_FALSE(ParseConfig(myManager.Folder()));
}

TEST_F(KeepAliveTest, OffAtStartSendsNothing)
{
    Write(kOff, 1000);
    KeepAlive keepAlive(Preferences());
    ASSERT_TRUE(keepAlive.Start());
    ASSERT_TRUE(keepAlive.Pass());
    ASSERT_TRUE(keepAlive.Pass());
    EXPECT_EQ(myManager.Take(), Strings{});
    EXPECT_EQ(keepAlive.GetTimer(), 0u);
}

TEST_F(KeepAliveTest, OnAtStartArmsThenRearmsEveryPass)
{
    Write(kOn, 1000);
    KeepAlive keepAlive(Preferences());
    ASSERT_TRUE(keepAlive.Start());
    EXPECT_EQ(myManager.Take(), Strings{kOpen});
    EXPECT_EQ(keepAlive.GetTimer(), kTimerIdentifier);
    ASSERT_TRUE(keepAlive.Pass());
    ASSERT_TRUE(keepAlive.Pass());
    EXPECT_EQ(myManager.Take(), (Strings{kRearm, kRearm}));
}

// The saved status starts at zero: the first pass reads the file again, even
// when it changed without a new modification time.
TEST_F(KeepAliveTest, FirstPassReadsTheFileAgain)
{
    Write(kOff, 1000);
    KeepAlive keepAlive(Preferences());
    ASSERT_TRUE(keepAlive.Start());
    Write(kOn, 1000);
    ASSERT_TRUE(keepAlive.Pass());
    EXPECT_EQ(myManager.Take(), (Strings{kOpen, kRearm}));
}

TEST_F(KeepAliveTest, SwitchFollowsTheFileByItsModificationTime)
{
    Write(kOff, 1000);
    KeepAlive keepAlive(Preferences());
    ASSERT_TRUE(keepAlive.Start());
    ASSERT_TRUE(keepAlive.Pass());

    // Turned on: armed and rearmed in the same pass.
    Write(kOn, 2000);
    ASSERT_TRUE(keepAlive.Pass());
    EXPECT_EQ(myManager.Take(), (Strings{kOpen, kRearm}));

    // A new time without a change of the switch: the rearm only.
    SetModified(3000);
    ASSERT_TRUE(keepAlive.Pass());
    EXPECT_EQ(myManager.Take(), Strings{kRearm});

    // A changed file under the time already seen is not read.
    Write(kOff, 3000);
    ASSERT_TRUE(keepAlive.Pass());
    EXPECT_EQ(myManager.Take(), Strings{kRearm});

    // A file whose status cannot be taken changes nothing.
    unlink(Preferences().c_str());
    ASSERT_TRUE(keepAlive.Pass());
    EXPECT_EQ(myManager.Take(), Strings{kRearm});
    EXPECT_EQ(keepAlive.GetTimer(), kTimerIdentifier);

    // Turned off: closed, and no rearm.
    Write(kOff, 4000);
    ASSERT_TRUE(keepAlive.Pass());
    ASSERT_TRUE(keepAlive.Pass());
    EXPECT_EQ(myManager.Take(), Strings{kClose});
    EXPECT_EQ(keepAlive.GetTimer(), 0u);
}

TEST_F(KeepAliveTest, ManagerFailures)
{
    // Gone at start: the open fails, nothing is open.
    {
        Write(kOn, 1000);
        KeepAlive keepAlive(Preferences());
        myManager.Remove();
        EXPECT_FALSE(keepAlive.Start());
        EXPECT_EQ(keepAlive.GetTimer(), 0u);
    }
    // Gone while armed: the rearm fails, the timer stays to be closed.
    {
        myManager.Bind();
        ASSERT_EQ(Rebound_Initialize(myManager.Path().c_str()), 0);
        KeepAlive keepAlive(Preferences());
        ASSERT_TRUE(keepAlive.Start());
        myManager.Remove();
        EXPECT_FALSE(keepAlive.Pass());
        EXPECT_EQ(keepAlive.GetTimer(), kTimerIdentifier);
    }
    // Gone when the switch goes off: the close fails, and the identifier is
    // still set, so that the failure exit tries the close once more.
    {
        myManager.Bind();
        ASSERT_EQ(Rebound_Initialize(myManager.Path().c_str()), 0);
        Write(kOn, 1000);
        KeepAlive keepAlive(Preferences());
        ASSERT_TRUE(keepAlive.Start());
        ASSERT_TRUE(keepAlive.Pass());
        myManager.Remove();
        Write(kOff, 2000);
        EXPECT_FALSE(keepAlive.Pass());
        EXPECT_EQ(keepAlive.GetTimer(), kTimerIdentifier);
    }
    // Turned on while the manager is gone: the open fails.
    {
        myManager.Bind();
        ASSERT_EQ(Rebound_Initialize(myManager.Path().c_str()), 0);
        Write(kOff, 1000);
        KeepAlive keepAlive(Preferences());
        ASSERT_TRUE(keepAlive.Start());
        ASSERT_TRUE(keepAlive.Pass());
        myManager.Remove();
        Write(kOn, 2000);
        EXPECT_FALSE(keepAlive.Pass());
        EXPECT_EQ(keepAlive.GetTimer(), 0u);
    }
}

} // namespace
