#pragma once

#include <string>

namespace platform::seam {

// Environment variable of systemd's notify protocol: the datagram socket of the service
// manager that started the process.
inline constexpr const char* kNotifySocketVariable = "NOTIFY_SOCKET";

// Sends one state line ("READY=1", "STATUS=...") to the service manager through libsystemd's
// sd_notify. Without NOTIFY_SOCKET, or with it empty (not started by a service manager), it
// sends nothing. A report that cannot be sent (the socket is gone, or was never there) is lost
// and the process goes on: the first such report logs one Error line that names the socket and
// the cause, and nothing more is logged until a report gets through again (one Info line), so
// that a report made every alive period does not log every period. Never throws for a report
// that cannot be sent; returns false for it (true when sent, or when there is no socket to send
// to), so that a caller may send a report that must arrive once again later.
bool NotifyServiceManager(const std::string& state);

// The process has been asked to stop (its stop signal's handler calls this; reporting the state
// terminating counts too). From then on "WATCHDOG=1" is never sent again, and "STOPPING=1" goes
// out once, with the next report of any kind (an alive report goes as "STOPPING=1" instead),
// before that report, but after "READY=1". systemd 252 re-arms its watchdog on every ping, even
// while it stops the unit, and the pings end with the parts that serve: one ping after the signal
// would let the watchdog end an orderly stop. "STOPPING=1" tells systemd of a stop that it did not
// ask for itself (a signal from elsewhere). Async-signal-safe: it only sets a flag.
void ReportStopRequested() noexcept;

// Forgets a stop request and that "STOPPING=1" was sent, for tests that run several lifecycles
// in one process.
void ForgetStopRequest();

// The last "STATUS=..." line sent, empty before the first; a line that could not be sent does
// not count, so that it is sent again.
std::string LastStatus();

}  // namespace platform::seam
