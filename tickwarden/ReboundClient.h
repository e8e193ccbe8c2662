// ReboundClient: tickwarden's client of the watchdog that keeps the server
// alive. On Linux the watchdog is the service manager's (systemd) for the
// unit that runs Apache, reached through its notification socket: each
// operation is one datagram of "NAME=value" lines, sent from a fresh Unix
// datagram socket, as sd_notify does (no library: it reads NOTIFY_SOCKET,
// and tickwarden runs with an empty environment).
//
//   initialise  "STATUS=OXA keep-alive: waiting"
//   open        "WATCHDOG_USEC=<rearm seconds x 10^6>", "WATCHDOG=1",
//               "STATUS=<name>: armed"; the identifier is always 1
//   rearm       "WATCHDOG_USEC=<seconds x 10^6>", "WATCHDOG=1"
//   close       "WATCHDOG_USEC=0" (the manager stops the unit's watchdog),
//               "STATUS=<name>: off"
//
// Statuses: 0 for success; kNoDaemonAddress before a successful
// Rebound_Initialize; otherwise the errno of the step that failed (ENOENT
// when the socket is missing, ECONNREFUSED when nobody reads it, EAGAIN when
// the manager's queue stayed full for kSendTimeoutSeconds).
//
// The state is process-wide and unlocked: one thread.
#ifndef REBOUNDCLIENT_H
#define REBOUNDCLIENT_H

#include <cstdint>

namespace tickwarden {

constexpr std::int32_t kNoDaemonAddress = -1716;
constexpr std::uint32_t kTimerIdentifier = 1;
// A manager that takes no datagram for this long counts as a failed send.
constexpr int kSendTimeoutSeconds = 5;

} // namespace tickwarden

// Takes socketPath_i as the manager's address when it accepts the waiting
// status: 0 then; 1 otherwise, and later operations answer kNoDaemonAddress
// until a call succeeds.
std::int32_t Rebound_Initialize(const char* socketPath_i);
// Arms the watchdog under the timer name (shown in the unit's status line);
// kTimerIdentifier, or 0 when the datagram was not taken or no manager is known.
std::uint32_t Rebound_OpenTimer(const char* name_i);
// Rearms the watchdog for seconds_i.
std::int32_t Rebound_SetTimer(std::uint32_t timer_i, std::uint32_t seconds_i);
// Stops the watchdog.
std::int32_t Rebound_CloseTimer(std::uint32_t timer_i);

#endif
