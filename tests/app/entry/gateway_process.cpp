/*
 * Runs the gateway as a child process for tests, with a filtered environment and its own DLT
 * folder. Two reader threads append the child's standard output and standard error to buffers, and
 * a reaper thread records the exit status. Each shared member is guarded by mutex_, and every
 * change notifies changed_, so waits re-check their condition. Log queries re-parse the whole
 * standard-error buffer on each call. The destructor kills a child not yet reaped, joins all three
 * threads and removes the DLT folder.
 */
#include "tests/app/entry/gateway_process.h"

#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

// The test's own environment, copied into the child's after filtering.
extern char** environ;

namespace orik::testing {
namespace {

// Variables the gateway (or its platform) reads; a test names its own.
constexpr const char* kGatewayVariables[] = {
    "NOTIFY_SOCKET", "RUBO_SERVER_CONFIG",          "ORIK_COM_DEPLOYMENT",       "ORIK_COM_TRANSPORT",
    "WATCHDOG_USEC", "ORIK_PLATFORM_TEST_FAILURES", "ORIK_PHM_ALIVE_CHECKPOINT", "WATCHDOG_PID",
    "LISTEN_FDS"};

// Matching on "NAME=" keeps longer names with the same start; "WATCHDOG_USEC=5" is dropped,
// "WATCHDOG_USEC_X=5" kept.
bool IsGatewayVariable(const std::string& entry) {
  for (const char* name : kGatewayVariables) {
    const std::string prefix = std::string(name) + "=";
    if (entry.starts_with(prefix)) {
      return true;
    }
  }
  return false;
}

// For calls such as posix_spawn that return an error number instead of setting errno.
void Check(int error, const char* what) {
  if (error != 0) {
    throw std::system_error(error, std::generic_category(), what);
  }
}

}  // namespace

std::optional<LogLine> ParseLogLine(const std::string& line) {
  std::istringstream in(line);
  std::string date;
  std::string time;
  LogLine parsed;
  // Five whitespace-separated tokens are required; a line with only four gives nullopt.
  if (!(in >> date >> time >> parsed.appId >> parsed.contextId >> parsed.level)) {
    return std::nullopt;
  }
  // One separating space is dropped; the rest of the line, inner spaces included, becomes the
  // text.
  if (in.peek() == ' ') {
    in.get();
  }
  std::getline(in, parsed.text);
  return parsed;
}

GatewayProcess::GatewayProcess(const std::string& executable, const Environment& environment,
                               std::vector<std::string> launcher) {
  std::string dltDir = "/tmp/orik-dlt-XXXXXX";
  // mkdtemp replaces the XXXXXX in the string's own buffer.
  if (mkdtemp(dltDir.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  dltDir_ = dltDir;
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!IsGatewayVariable(*entry)) {
      entries.emplace_back(*entry);
    }
  }
  // The log is read from standard error; remote logging goes to a daemon folder of this
  // process alone, where no daemon listens.
  std::map<std::string, std::string> variables{{"ORIK_LOG_CONSOLE", "1"}, {"DLT_PIPE_DIR", dltDir_}};
  // A test's pair overrides a default or an earlier pair with the same name, ORIK_LOG_CONSOLE and
  // DLT_PIPE_DIR included.
  for (const auto& [name, value] : environment) {
    variables[name] = value;
  }
  // A test that brings no deployment of its own has no vehicle either: the in-process bus keeps
  // gateways started at once by parallel tests from competing for the default discovery port.
  if (!variables.contains("ORIK_COM_DEPLOYMENT")) {
    variables.emplace("ORIK_COM_TRANSPORT", "local");
  }
  for (const auto& [name, value] : variables) {
    entries.push_back(name + "=" + value);
  }
  int out[2];
  int err[2];
  // O_CLOEXEC keeps these ends out of programs exec'd later, where an open write end would delay
  // the readers' end of file.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    std::filesystem::remove_all(dltDir_);
    throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(out[0]);
    ::close(out[1]);
    std::filesystem::remove_all(dltDir_);
    throw std::system_error(error, std::generic_category(), "pipe2");
  }
  launcher.push_back(executable);
  // The parent closes its write ends at once so that end of file comes when the child closes its
  // own.
  const int spawned = SpawnChild(pid_, std::move(launcher), std::move(entries), -1, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  // Cleanup comes before Check, which then throws with the spawn error.
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    std::filesystem::remove_all(dltDir_);
    Check(spawned, "posix_spawn");
  }

  // A reader marks its stream closed only after end of file; EndedLocked needs both streams closed
  // and the exit status.
  stdoutReader_ = std::thread([this, fd = out[0]] {
    ReadInto(fd, stdout_);
    std::lock_guard lock(mutex_);
    stdoutClosed_ = true;
    changed_.notify_all();
  });
  stderrReader_ = std::thread([this, fd = err[0]] {
    ReadInto(fd, stderr_);
    std::lock_guard lock(mutex_);
    stderrClosed_ = true;
    changed_.notify_all();
  });
  reaper_ = std::thread([this] {
    WaitAndReap(pid_, mutex_, [this](int status) {
      exitStatus_ = status;
      changed_.notify_all();
    });
  });
}

GatewayProcess::~GatewayProcess() {
  {
    std::lock_guard lock(mutex_);
    if (!exitStatus_) {
      // Not reaped yet, so the pid still names our child.
      ::kill(pid_, SIGKILL);
    }
  }
  // The threads capture `this`, so they must end before any member is destroyed; after the kill,
  // the pipes close and the readers return.
  reaper_.join();
  stdoutReader_.join();
  stderrReader_.join();
  // DLT leaves a FIFO of its own there when it finds no daemon.
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(dltDir_, ignored);
}

void GatewayProcess::ReadInto(int fd, std::string& buffer) {
  ReadToEnd(fd, [&](std::string_view chunk) {
    std::lock_guard lock(mutex_);
    buffer.append(chunk);
    changed_.notify_all();
  });
}

bool GatewayProcess::Signal(int signal) const {
  std::lock_guard lock(mutex_);
  // Once reaped the pid may name another process, so no signal is sent then.
  return !exitStatus_ && ::kill(pid_, signal) == 0;
}

std::string GatewayProcess::ThreadStates() const {
  std::lock_guard lock(mutex_);
  if (exitStatus_) {
    return "(ended)\n";
  }
  std::string states;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  // If the task folder is gone, the error code is set and the loop yields nothing, giving an empty
  // string.
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const auto read = [&](const char* name) {
      std::ifstream in(task.path() / name);
      std::string text;
      std::getline(in, text);
      return text;
    };
    states += task.path().filename().string() + " " + read("comm") + " wchan=" + read("wchan") +
              " syscall=" + read("syscall").substr(0, read("syscall").find(' ')) + "\n";
  }
  return states;
}

std::string GatewayProcess::Stdout() const {
  std::lock_guard lock(mutex_);
  return stdout_;
}

std::string GatewayProcess::Stderr() const {
  std::lock_guard lock(mutex_);
  return stderr_;
}

namespace {
// Only lines ended by '\n' count; for "a\nb" only "a" is parsed, and "b" is parsed once its
// newline arrives.
std::vector<LogLine> ParseLines(const std::string& text) {
  std::vector<LogLine> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    if (auto line = ParseLogLine(text.substr(start, end - start))) {
      lines.push_back(std::move(*line));
    }
    start = end + 1;
  }
  return lines;
}
}  // namespace

std::vector<LogLine> GatewayProcess::Logs() const {
  return ParseLines(Stderr());
}

bool GatewayProcess::WaitForLog(const std::function<bool(const LogLine&)>& predicate,
                                std::chrono::milliseconds timeout) const {
  return WaitForLogLine(predicate, timeout).has_value();
}

std::optional<std::size_t> GatewayProcess::WaitForLogLine(const std::function<bool(const LogLine&)>& predicate,
                                                          std::chrono::milliseconds timeout, std::size_t from) const {
  std::unique_lock lock(mutex_);
  std::optional<std::size_t> found;
  // Lines are checked before EndedLocked, so a line written just before exit is still found.
  changed_.wait_for(lock, timeout, [&] {
    const auto lines = ParseLines(stderr_);
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (predicate(lines[i])) {
        found = i;
        return true;
      }
    }
    return EndedLocked();
  });
  return found;
}

std::optional<int> GatewayProcess::WaitForExit(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Reports the status only once both pipes are also closed, so all output is in the buffers by
  // then.
  if (!changed_.wait_for(lock, timeout, [&] { return EndedLocked(); })) {
    return std::nullopt;
  }
  return exitStatus_;
}

}  // namespace orik::testing
