/*
 * Checks the client's wire text and status codes against a real Unix datagram socket that
 * ManagerSocket binds in a temporary folder. Each test calls the Rebound functions directly, then
 * compares their results, and in the first test also the datagrams that Take drains. The client's
 * address is process-wide, so it outlives a test, and each test first calls Rebound_Initialize to
 * set or clear it.
 */
#include "ReboundClient.h"

#include "ManagerSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

using namespace tickwarden;

namespace {

using Strings = std::vector<std::string>;

TEST(ReboundClient, EachOperationSendsItsDatagram)
{
    ManagerSocket manager;
    struct Case
    {
        const char* name;
        // Wide enough for both the signed statuses and the unsigned identifier, so one table can
        // hold every operation.
        std::function<std::int64_t()> operation;
        std::int64_t result;
        const char* datagram;
    };
    // In order: the close names the timer that the open armed.
    const Case cases[] = {
        {"initialise", [&] { return Rebound_Initialize(manager.Path().c_str()); }, 0,
         "STATUS=OXA keep-alive: waiting"},
        {"open", [] { return Rebound_OpenTimer("OXA Apache PK"); }, kTimerIdentifier,
         "WATCHDOG_USEC=120000000\nWATCHDOG=1\nSTATUS=OXA Apache PK: armed"},
        {"rearm 120 s", [] { return Rebound_SetTimer(kTimerIdentifier, 120); }, 0, "WATCHDOG_USEC=120000000\nWATCHDOG=1"},
        {"rearm 15 s", [] { return Rebound_SetTimer(kTimerIdentifier, 15); }, 0, "WATCHDOG_USEC=15000000\nWATCHDOG=1"},
        {"close", [] { return Rebound_CloseTimer(kTimerIdentifier); }, 0, "WATCHDOG_USEC=0\nSTATUS=OXA Apache PK: off"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.operation(), test.result);
        // Comparing with a one-element list also proves that exactly one datagram was sent. Take
        // empties the queue, so the next case starts from nothing.
        EXPECT_EQ(manager.Take(), Strings{test.datagram});
    }
}

// What a manager that is missing, refuses or takes the datagrams gives each
// operation, once the client was initialised and before.
TEST(ReboundClient, StatusesFollowTheManager)
{
    struct Case
    {
        const char* name;
        std::function<void(ManagerSocket&)> change;
        // Expected from rearm and close; the open reports any failure as 0, so its errno is not
        // visible.
        std::int32_t status;
    };
    const Case cases[] = {
        {"socket missing", [](ManagerSocket& manager) { manager.Remove(); }, ENOENT},
        {"send refused", [](ManagerSocket& manager) { manager.Close(); }, ECONNREFUSED},
        {"taken", [](ManagerSocket&) {}, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ManagerSocket manager;
        // Must succeed before the change, or the operations would answer kNoDaemonAddress instead
        // of the errno of the send.
        ASSERT_EQ(Rebound_Initialize(manager.Path().c_str()), 0);
        test.change(manager);
        EXPECT_EQ(Rebound_OpenTimer("OXA Apache PK"), test.status == 0 ? kTimerIdentifier : 0);
        EXPECT_EQ(Rebound_SetTimer(kTimerIdentifier, 120), test.status);
        EXPECT_EQ(Rebound_CloseTimer(kTimerIdentifier), test.status);

        // Not found at initialisation: no address, until a later one succeeds.
        EXPECT_EQ(Rebound_Initialize(manager.Path().c_str()), test.status == 0 ? 0 : 1);
        if (test.status != 0) {
            EXPECT_EQ(Rebound_OpenTimer("OXA Apache PK"), 0u);
            EXPECT_EQ(Rebound_SetTimer(kTimerIdentifier, 120), kNoDaemonAddress);
            EXPECT_EQ(Rebound_CloseTimer(kTimerIdentifier), kNoDaemonAddress);
        }
    }
}

TEST(ReboundClient, NoManagerBeforeInitialisation)
{
    EXPECT_EQ(Rebound_Initialize(""), 1);
    // 200 characters cannot fit in sun_path, which holds 108 bytes on Linux.
    EXPECT_EQ(Rebound_Initialize(std::string(200, 'x').c_str()), 1);
    EXPECT_EQ(Rebound_OpenTimer("OXA Apache PK"), 0u);
    EXPECT_EQ(Rebound_SetTimer(kTimerIdentifier, 120), kNoDaemonAddress);
    EXPECT_EQ(Rebound_CloseTimer(kTimerIdentifier), kNoDaemonAddress);
}

// A manager that stops reading fills its queue; a send then fails after its
// bound instead of holding the keep-alive forever.
TEST(ReboundClient, SendToAFullQueueFailsAfterItsBound)
{
    ManagerSocket manager;
    ASSERT_EQ(Rebound_Initialize(manager.Path().c_str()), 0);
    std::int32_t status = 0;
    // Nothing calls Take here, so each successful send leaves one more datagram queued. The count
    // only ends the loop if the queue never fills; the failing send waits about
    // kSendTimeoutSeconds.
    for (int sent = 0; sent < 10000 && status == 0; ++sent)
        status = Rebound_SetTimer(kTimerIdentifier, 120);
    EXPECT_EQ(status, EAGAIN);
}

} // namespace
