/*
 * Runs an executable as a child with piped stdin, stdout and stderr, and treats each stdout line
 * as a JSON event. The constructor builds the environment and argv, spawns the child, then starts
 * three threads: two readers that append lines under mutex_ and notify changed_, and a reaper that
 * records exitStatus_. The Wait methods block on changed_ with a predicate and a timeout. Write
 * and Signal refuse once stdin is closed or an exit is recorded. The destructor kills a live
 * child, closes stdin and joins all three threads.
 */
#include "tests/e2e/sim_process.h"

#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace orik::e2e {

namespace {

// Passes each line to onLine without its newline and delivers any unterminated tail at end of
// stream, so chunks "a\nb" then "c" yield "a", then "bc".
void ReadLines(int fd, const std::function<void(std::string)>& onLine) {
  std::string pending;
  orik::testing::ReadToEnd(fd, [&](std::string_view chunk) {
    pending.append(chunk);
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      onLine(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  });
  if (!pending.empty()) {
    onLine(pending);
  }
}

}  // namespace

SimProcess::SimProcess(const std::string& executable, const std::vector<std::string>& arguments,
                       const Environment& environment) {
  std::vector<std::string> entries;
  // Inherited variables whose names are set in environment are dropped, as is ORIK_COM_DEPLOYMENT,
  // so each given name appears once with its given value.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const auto& [name, value] : environment) {
      replaced = replaced || std::string(*entry).starts_with(name + "=");
    }
    if (!replaced && !std::string(*entry).starts_with("ORIK_COM_DEPLOYMENT=")) {
      entries.emplace_back(*entry);
    }
  }
  for (const auto& [name, value] : environment) {
    entries.push_back(name + "=" + value);
  }
  std::vector<std::string> args{executable};
  args.insert(args.end(), arguments.begin(), arguments.end());

  int in[2];
  int out[2];
  int err[2];
  // The first pipe2 failure throws with errno.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  // The parent closes the child's ends right away, so the readers can reach end of stream once the
  // child's copies close.
  const int spawned = orik::testing::SpawnChild(pid_, std::move(args), std::move(entries), in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  stdin_ = in[1];
  // spawned is an error number to report, not a value read from errno.
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    throw std::system_error(spawned, std::generic_category(), "posix_spawn " + executable);
  }
  stdoutReader_ = std::thread([this, fd = out[0]] {
    ReadLines(fd, [this](std::string line) {
      // Parsing does not throw; a bad line becomes an "unreadable" event, so every stdout line
      // adds exactly one event and indices line up with stdout_.
      nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
      if (event.is_discarded()) {
        event = {{"event", "unreadable"}, {"line", line}};
      }
      std::lock_guard lock(mutex_);
      stdout_ += line + "\n";
      events_.push_back(std::move(event));
      changed_.notify_all();
    });
    std::lock_guard lock(mutex_);
    // Lets WaitForEventWhere stop waiting once no further events can arrive.
    stdoutClosed_ = true;
    changed_.notify_all();
  });
  stderrReader_ = std::thread([this, fd = err[0]] {
    ReadLines(fd, [this](std::string line) {
      std::lock_guard lock(mutex_);
      stderr_ += line + "\n";
      changed_.notify_all();
    });
    std::lock_guard lock(mutex_);
    stderrClosed_ = true;
    changed_.notify_all();
  });
  reaper_ = std::thread([this] {
    orik::testing::WaitAndReap(pid_, mutex_, [this](int status) {
      // Once set, Write and Signal refuse and the destructor sends no SIGKILL.
      exitStatus_ = status;
      changed_.notify_all();
    });
  });
}

SimProcess::~SimProcess() {
  {
    std::lock_guard lock(mutex_);
    // The check is done under mutex_, so it sees whether the reaper has already recorded an exit.
    if (!exitStatus_) {
      ::kill(pid_, SIGKILL);
    }
    if (stdin_ >= 0) {
      ::close(stdin_);
      stdin_ = -1;
    }
  }
  reaper_.join();
  stdoutReader_.join();
  stderrReader_.join();
}

bool SimProcess::Send(const nlohmann::json& command) {
  return Write(command.dump() + "\n");
}

bool SimProcess::Write(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (stdin_ < 0 || exitStatus_) {
    return false;
  }
  // Retries on EINTR and continues after short writes; an error or a zero-byte write returns
  // false.
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::write(stdin_, bytes.data() + sent, bytes.size() - sent);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void SimProcess::CloseInput() {
  std::lock_guard lock(mutex_);
  if (stdin_ >= 0) {
    ::close(stdin_);
    stdin_ = -1;
  }
}

bool SimProcess::Signal(int signal) const {
  std::lock_guard lock(mutex_);
  return !exitStatus_ && ::kill(pid_, signal) == 0;
}

std::vector<nlohmann::json> SimProcess::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::string SimProcess::Stdout() const {
  std::lock_guard lock(mutex_);
  return stdout_;
}

std::string SimProcess::Stderr() const {
  std::lock_guard lock(mutex_);
  return stderr_;
}

std::size_t SimProcess::EventCount() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

// Every key in subset must be present with an equal value; extra keys in event are ignored, and an
// empty subset matches any event. For example, {"event":"ready"} matches {"event":"ready","id":3}.
bool SimProcess::Matches(const nlohmann::json& event, const nlohmann::json& subset) {
  for (const auto& [key, value] : subset.items()) {
    if (!event.contains(key) || event[key] != value) {
      return false;
    }
  }
  return true;
}

std::optional<nlohmann::json> SimProcess::WaitForEvent(const nlohmann::json& subset, std::chrono::milliseconds timeout,
                                                       std::size_t from) const {
  const auto index =
      WaitForEventWhere([&](const nlohmann::json& event) { return Matches(event, subset); }, timeout, from);
  if (!index) {
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);  // events are only ever added
  return events_[*index];
}

std::optional<std::size_t> SimProcess::WaitForEventWhere(const std::function<bool(const nlohmann::json&)>& predicate,
                                                         std::chrono::milliseconds timeout, std::size_t from) const {
  std::unique_lock lock(mutex_);
  std::optional<std::size_t> found;
  // Rescans from index from on each wakeup. The wait ends on a match, on stdout closing or on
  // timeout; in the last two cases found stays empty.
  changed_.wait_for(lock, timeout, [&] {
    for (std::size_t i = from; i < events_.size(); ++i) {
      if (predicate(events_[i])) {
        found = i;
        return true;
      }
    }
    return stdoutClosed_;
  });
  return found;
}

bool SimProcess::WaitForStderr(std::string_view text, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The search is repeated after the wait so that text already present when stderr closed still
  // returns true.
  changed_.wait_for(lock, timeout, [&] { return stderrClosed_ || stderr_.find(text) != std::string::npos; });
  return stderr_.find(text) != std::string::npos;
}

std::optional<int> SimProcess::WaitForExit(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // wait_for returns the predicate's value, so false here means the timeout passed with no exit
  // recorded.
  if (!changed_.wait_for(lock, timeout, [&] { return exitStatus_.has_value(); })) {
    return std::nullopt;
  }
  return exitStatus_;
}

}  // namespace orik::e2e
