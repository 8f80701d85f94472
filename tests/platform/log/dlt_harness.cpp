/*
 * Runs the DLT command-line tools as child processes so that tests can work against a real daemon.
 * Child starts a program with a merged environment and its output sent to files, then reaps it by
 * polling waitpid. Eventually is the polling loop that every wait here uses. DltDaemon writes a
 * configuration into its TempDir, picks a free loopback port and starts dlt-daemon; if the daemon
 * ends before it accepts connections, it tries again on a new port. DltReceiver points dlt-receive
 * at the daemon's Port(), so the daemon must have started first, and each Records() call parses
 * the received file again from the start.
 */
#include "dlt_harness.h"

#include <arpa/inet.h>
#include <dlt/dlt_common.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

// The environment of this process, which Child copies before it applies its overrides.
extern char** environ;

namespace orik::logtest {
namespace {

// Eventually sleeps this long between checks, so a condition is checked again about every 10 ms
// until the deadline.
constexpr auto kPollStep = std::chrono::milliseconds(10);
// Limits how long a daemon may take to accept connections and how long DltControl waits for
// dlt-control to end.
constexpr auto kStartTimeout = std::chrono::seconds(30);
// The number of fresh ports Start tries; a failed try usually ends at once, because the daemon
// exits when its bind fails.
constexpr int kPortAttempts = 5;

// A file that cannot be opened yields an empty string, because the stream fails and nothing is
// copied.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A port the kernel just handed out on the IPv6 loopback; free again once the socket closes.
int EphemeralPort() {
  // Binding to port 0 lets the kernel choose the port, and getsockname reads that choice back.
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    // 0 marks failure; StartOn refuses port 0 and does not hand it to the daemon.
    return 0;
  }
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    // The kernel reports the port in network byte order, e.g. 0x1F90 read as host order 8080.
    port = ntohs(address.sin6_port);
  }
  ::close(fd);
  return port;
}

// A completed TCP connect on ::1 counts as the daemon being ready; the connection is closed at
// once.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  address.sin6_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// DLT ids are fixed-size fields without a guaranteed NUL, so at most DLT_ID_SIZE characters are
// taken. A full four-character field gives "ABCD", and a shorter id ends at its NUL.
std::string Id(const char* id) {
  return std::string(id, ::strnlen(id, DLT_ID_SIZE));
}

}  // namespace

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so the buffer must be writable and must end
  // with that suffix.
  std::string pattern = (std::filesystem::temp_directory_path() / "orik-log-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

// The condition is checked before the deadline, so a zero timeout still checks it once, and a
// condition that is already true returns without sleeping.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

Child::Child(const std::vector<std::string>& argv, const Environment& environment,
             const std::filesystem::path& outputDir) {
  // Numbers each Child so that two runs of one program in one directory get separate files, e.g.
  // dlt-control-1.out and then dlt-control-2.out.
  static int counter = 0;
  const std::string stem = std::filesystem::path(argv.at(0)).filename().string() + "-" + std::to_string(++counter);
  stdout_ = outputDir / (stem + ".out");
  stderr_ = outputDir / (stem + ".err");

  // Keying by name lets an override replace the inherited entry instead of adding a second one;
  // entries without '=' are dropped.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) {
      variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  for (const auto& [name, value] : environment) {
    // An empty value removes the variable, so a variable cannot be set to the empty string.
    if (value.empty()) {
      variables.erase(name);
    } else {
      variables[name] = value;
    }
  }
  // envStrings and args own the memory that envp and argp point into, and they must outlive
  // posix_spawnp.
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : variables) {
    envStrings.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (auto& text : envStrings) {
    envp.push_back(text.data());
  }
  envp.push_back(nullptr);
  // A copy, because data() on the strings of the const argv gives const char*, while posix_spawnp
  // takes char*.
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& text : args) {
    argp.push_back(text.data());
  }
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets /dev/null as stdin, and its stdout and stderr truncate the per-child files, so
  // Stdout() and Stderr() show only this run.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // posix_spawnp searches PATH for argp[0] and returns an error number instead of setting errno.
  const int error = ::posix_spawnp(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    // With pid_ at -1, Running() reports false for this object.
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
  }
}

Child::~Child() {
  // A child that has already been reaped is not signalled again.
  if (Running()) {
    Terminate(std::chrono::seconds(5));
  }
}

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
  // The result of Eventually is not needed: Running() sets status_ only when it reaps the child,
  // so nullopt means the timeout came first.
  Eventually([this] { return !Running(); }, timeout);
  return status_;
}

bool Child::Running() {
  // After reaping, the pid may belong to another process, so the cached status is used and waitpid
  // is not called again.
  if (status_ || pid_ < 0) {
    return false;
  }
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child runs; every result other than pid_ counts as
  // still running.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

// Sends SIGTERM first; if the child outlives the grace period, it sends SIGKILL and waits without
// a timeout, so the child is reaped before this returns.
void Child::Terminate(std::chrono::milliseconds grace) {
  if (!Running()) {
    return;
  }
  ::kill(pid_, SIGTERM);
  if (!Wait(grace)) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    status_ = status;
  }
}

// Reads the file again on each call, so it sees whatever the child has written so far.
std::string Child::Stdout() const {
  return ReadFile(stdout_);
}
std::string Child::Stderr() const {
  return ReadFile(stderr_);
}

DltDaemon::DltDaemon(When when) {
  // With kLater, only the directory exists until Start().
  if (when == When::kNow) {
    Start();
  }
}

DltDaemon::~DltDaemon() {
  // process_ is declared after dir_, so the daemon is stopped before its directory is removed.
  Stop();
}

bool DltDaemon::Start() {
  for (int attempt = 0; attempt < kPortAttempts && !started_; ++attempt) {
    // Another process may take the port between the probe and the daemon's bind; then the
    // daemon ends at once and the next port is tried.
    started_ = StartOn(EphemeralPort());
  }
  return started_;
}

void DltDaemon::Stop() {
  // Terminate keeps the Child and its status. Clearing started_ lets Start() run the daemon again
  // on a fresh port.
  if (process_) {
    process_->Terminate(std::chrono::seconds(10));
  }
  started_ = false;
}

bool DltDaemon::StartOn(int port) {
  // 0 is the value EphemeralPort returns on failure.
  if (port == 0) {
    return false;
  }
  const auto dir = dir_.Path();
  {
    // The scope closes and flushes the stream before the daemon reads the file.
    std::ofstream config(dir / "dlt.conf");
    // daemon.log, the FIFO directory and the control socket all live in this daemon's own
    // directory, and Diagnostics reads daemon.log.
    config << "ECUId = ORKT\n"
           << "SendContextRegistration = 1\n"
           << "LoggingMode = 2\n"
           << "LoggingLevel = 6\n"
           << "LoggingFilename = " << (dir / "daemon.log").string() << "\n"
           << "PersistanceStoragePath = " << dir.string() << "\n"
           << "ControlSocketPath = " << (dir / "ctrl.sock").string() << "\n"
           << "UDPConnectionSetup = 0\n"
           << "BindAddress = ::1\n";
  }
  // reset destroys any earlier Child, which kills that process if it still runs, before the new
  // one starts.
  process_.reset();
  // -t puts the FIFO in the directory that PipeDir() hands to applications, and -p sets the TCP
  // port.
  process_.emplace(std::vector<std::string>{"dlt-daemon", "-c", (dir / "dlt.conf").string(), "-t", dir.string(), "-p",
                                            std::to_string(port)},
                   Child::Environment{}, dir);
  // port_ is set even when this attempt fails; the next attempt overwrites it.
  port_ = port;
  // Polling stops early when the daemon exits. The final Running() check also turns a daemon that
  // accepted a connection and then died into a failed start.
  return Eventually([&] { return !process_->Running() || Accepts(port); }, kStartTimeout) && process_->Running();
}

std::string DltDaemon::Diagnostics() const {
  // A missing daemon.log adds nothing, because ReadFile returns an empty string.
  return ReadFile(dir_.Path() / "daemon.log") + (process_ ? process_->Stdout() + process_->Stderr() : "");
}

// dir_ is declared before file_, so the directory exists by the time this path is built.
DltReceiver::DltReceiver(const DltDaemon& daemon) : file_(dir_.Path() / "received.dlt") {
  // -o stores the raw DLT messages in file_. The receiver connects to ::1 on the daemon's port,
  // which is only known after Start().
  process_.emplace(
      std::vector<std::string>{"dlt-receive", "-o", file_.string(), "-p", std::to_string(daemon.Port()), "::1"},
      Child::Environment{}, dir_.Path());
}

DltReceiver::~DltReceiver() {
  // Stops the receiver before dir_, and the file in it, are removed.
  if (process_) {
    process_->Terminate(std::chrono::seconds(10));
  }
}

// The daemon logs under its own app id DLTD when a client connects, and seeing that line in the
// file shows that the path from daemon to receiver to file works.
bool DltReceiver::WaitConnected(std::chrono::milliseconds timeout) {
  return WaitFor(
      [](const DltRecord& r) { return r.appId == "DLTD" && r.text.find("New client connection") != std::string::npos; },
      timeout);
}

std::vector<DltRecord> DltReceiver::Records() const {
  std::vector<DltRecord> records;
  // Before dlt-receive has created the file, the result is empty and not an error.
  if (!std::filesystem::exists(file_)) {
    return records;
  }
  DltFile file;
  // The 0 arguments turn off verbose output of the DLT file functions.
  dlt_file_init(&file, 0);
  // The file struct is freed on this early return as well.
  if (dlt_file_open(&file, file_.c_str(), 0) < DLT_RETURN_OK) {
    dlt_file_free(&file, 0);
    return records;
  }
  // A message the receiver is still writing ends the reading; the next call sees it whole.
  while (dlt_file_read(&file, 0) >= DLT_RETURN_OK) {
  }
  // Buffer for the ASCII rendering; the call gets its size, so the rendering is limited to it.
  std::vector<char> text(70000);
  // file.counter is the number of messages that the reads above indexed.
  for (int32_t i = 0; i < file.counter; ++i) {
    if (dlt_file_message(&file, i, 0) < DLT_RETURN_OK) {
      break;
    }
    DltMessage& message = file.msg;
    // Only messages with an extended header carry an app id, a context id and a type, so all
    // others are skipped.
    if (!DLT_IS_HTYP_UEH(message.standardheader->htyp)) {
      continue;
    }
    DltRecord record;
    record.appId = Id(message.extendedheader->apid);
    record.contextId = Id(message.extendedheader->ctid);
    // The message type and the level are packed together in the msin byte.
    record.messageType = DLT_GET_MSIN_MSTP(message.extendedheader->msin);
    record.level = DLT_GET_MSIN_MTIN(message.extendedheader->msin);
    // The reset keeps a rendering that writes nothing from showing the previous message's text.
    text[0] = '\0';
    dlt_message_payload(&message, text.data(), text.size(), DLT_OUTPUT_ASCII, 0);
    record.text = text.data();
    // Keeps the bytes as they arrived, so tests can compare control characters exactly.
    if (message.databuffer != nullptr && message.datasize > 0) {
      record.payload.assign(reinterpret_cast<const char*>(message.databuffer),
                            static_cast<std::size_t>(message.datasize));
    }
    records.push_back(std::move(record));
  }
  // Freed on the normal path too, after all messages have been copied out.
  dlt_file_free(&file, 0);
  return records;
}

std::vector<DltRecord> DltReceiver::LogRecords(const std::string& appId) const {
  std::vector<DltRecord> logs;
  // The temporary returned by Records() lives for the whole loop, so its elements can be moved
  // out.
  for (auto& record : Records()) {
    if (record.appId == appId && record.messageType == DLT_TYPE_LOG) {
      logs.push_back(std::move(record));
    }
  }
  return logs;
}

// Each poll parses the whole file again, so a poll takes longer as the file grows.
bool DltReceiver::WaitFor(const std::function<bool(const DltRecord&)>& predicate, std::chrono::milliseconds timeout) {
  return Eventually(
      [&] {
        for (const auto& record : Records()) {
          if (predicate(record)) {
            return true;
          }
        }
        return false;
      },
      timeout);
}

bool DltControl(const DltDaemon& daemon, const std::vector<std::string>& options, std::string* output) {
  // A directory of its own for dlt-control's output files, removed on return.
  TempDir dir;
  std::vector<std::string> argv{"dlt-control", "-p", std::to_string(daemon.Port())};
  argv.insert(argv.end(), options.begin(), options.end());
  // The host goes last, after all options.
  argv.emplace_back("::1");
  Child control(argv, Child::Environment{}, dir.Path());
  const auto status = control.Wait(kStartTimeout);
  if (output != nullptr) {
    *output = control.Stdout() + control.Stderr();
  }
  // Also false when dlt-control did not end within kStartTimeout, in which case the Child
  // destructor kills it, or when a signal ended it.
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

}  // namespace orik::logtest
