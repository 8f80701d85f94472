/*
 * Checks what the phm and exec clients send to the service manager over the notify socket: each
 * report becomes one datagram, such as READY=1, WATCHDOG=1, STATUS=… or STOPPING=1. A NotifySocket
 * bound by the test collects these datagrams, and the tests wait on it for them. ScopedEnvironment
 * points the platform's environment variables at the test's values, and ReadyParts marks the
 * serving parts ready so that alive reports can become pings. ReportingProcess bundles both with
 * one set of clients. Further tests cover an unreachable socket, which is logged once, failures
 * injected through the call recorder and the grammar of its failure rules, and stop requests,
 * after which STOPPING=1 goes out once and no ping follows.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ara/exec/application_client.h"
#include "ara/log/capture_sink.h"
#include "ara/phm/phm.h"
#include "seam/call_recorder.h"
#include "seam/liveness.h"
#include "seam/service_manager.h"
#include "tests/platform/notify/notify_socket.h"

namespace {

using namespace std::chrono_literals;
using orik::testing::NotifySocket;
using Messages = std::vector<std::string>;

// Upper bound for every wait on a socket or on alive reports; a wait that runs out fails its
// assertion instead of hanging.
constexpr auto kWait = 10s;

// Points NOTIFY_SOCKET (and optionally the alive checkpoint) at the test's values for one test.
class ScopedEnvironment {
 public:
  // Overwrites any value already set; `name` is kept as a pointer, so the string it points to must
  // outlive this object.
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  // Removes the variable on destruction rather than restoring an earlier value, so the next test
  // starts without it.
  ~ScopedEnvironment() { ::unsetenv(name_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
};

// The parts that serve, ready, with I/O threads that answer at once.
class ReadyParts {
 public:
  // Clears the liveness registry first, so that only the two parts below count, then marks each of
  // them ready.
  ReadyParts() {
    platform::seam::ResetLiveness();
    for (auto& part : parts_) {
      part.SetReady(true);
    }
  }

 private:
  // Runs the heartbeat callback on the caller's thread, so every heartbeat is answered before the
  // request returns.
  static void Answer(std::function<void()> answered) { answered(); }
  // The REST server and the middleware, each registered with Answer as its I/O hook.
  platform::seam::LivenessRegistration parts_[2] = {{platform::seam::LivePart::kRestServer, Answer},
                                                    {platform::seam::LivePart::kMiddleware, Answer}};
};

// Matches the status lines the parts report while something they await is still missing; tests
// drop these because when they appear is not fixed.
bool IsNotReady(const std::string& m) {
  return m.starts_with("STATUS=Not ready: ");
}

// Waits up to kWait until the socket has received at least `count` datagrams of any kind.
bool HasAtLeast(const NotifySocket& socket, std::size_t count) {
  return socket.WaitFor([&](const Messages& m) { return m.size() >= count; }, kWait);
}

// The platform clients of one process, reporting to a socket of the test's own, with the parts
// that serve ready.
struct ReportingProcess {
  // Members are built in declaration order, not in the order of this list, so NOTIFY_SOCKET
  // already names `socket` before any client exists; destruction runs in reverse, so the parts go
  // first and the socket goes last.
  explicit ReportingProcess(const std::string& name) : client(name), entity(client), channel(client) {}

  NotifySocket socket;
  ScopedEnvironment notify{platform::seam::kNotifySocketVariable, socket.Path()};
  ara::phm::Phm_client client;
  ara::phm::SupervisionEntity entity;
  ara::phm::HealthChannel channel;
  ara::exec::ApplicationClient exec;
  ReadyParts parts;
};

TEST(PlatformNotify, StatesCheckpointsAndModesReachTheServiceManagerInOrder) {
  ReportingProcess process("ORIK__TANU1_Sys_Adaptive_01");
  // The binding names all seven members in declaration order; adding a member to ReportingProcess
  // means adding a name here and in the other tests that use this binding.
  auto& [socket, notify, client, entity, channel, exec, parts] = process;

  exec.ReportApplicationState(ara::exec::ApplicationState::kRunning);
  entity.CheckpointReached(60071, 60075);  // no heartbeat answered yet: no ping
  entity.CheckpointReached(60071, 60075);
  channel.SetHealthMode(1, 2);
  entity.CheckpointReached(60071, 60072);
  exec.ReportApplicationState(ara::exec::ApplicationState::kTerminating);

  // STOPPING=1 as the last datagram shows that every earlier report has been read.
  ASSERT_TRUE(socket.WaitFor([](const Messages& m) { return !m.empty() && m.back() == "STOPPING=1"; }, kWait));
  // A datagram socket on one host keeps the order of one sender; the parts' own reports say
  // what is still awaited.
  Messages reports = socket.Messages();
  std::erase_if(reports, IsNotReady);
  // Maps each call above to its datagram: Running gives READY=1, the second alive report gives the
  // ping, SetHealthMode(1, 2) and the non-alive checkpoint 60072 give status lines, and
  // Terminating gives STOPPING=1.
  EXPECT_EQ(reports, (Messages{"READY=1", "WATCHDOG=1", "STATUS=Health mode 2 (channel 1)",
                               "STATUS=Checkpoint 60072 reached (supervision 60071)", "STOPPING=1"}));
}

// Sets the variable before the entity is constructed, which is when the entity reads it; 60072
// then becomes the alive checkpoint and 60075 an ordinary one.
TEST(PlatformNotify, TheAliveCheckpointIsPlatformConfiguration) {
  NotifySocket socket;
  ScopedEnvironment notify(platform::seam::kNotifySocketVariable, socket.Path());
  ScopedEnvironment alive(ara::phm::kAliveCheckpointVariable, "60072");
  ara::phm::Phm_client client("x");
  ara::phm::SupervisionEntity entity(client);
  EXPECT_EQ(entity.AliveCheckpoint(), 60072);

  entity.CheckpointReached(60071, 60072);
  entity.CheckpointReached(60071, 60075);
  ASSERT_TRUE(HasAtLeast(socket, 2));
  // The alive report: not ready, as nothing serves here.
  EXPECT_TRUE(IsNotReady(socket.Messages()[0])) << socket.Messages()[0];
  EXPECT_EQ(socket.Messages()[1], "STATUS=Checkpoint 60075 reached (supervision 60071)");
}

class InvalidAliveCheckpoint : public ::testing::TestWithParam<const char*> {};

// Each refused value makes the entity fall back to kDefaultAliveCheckpoint and leaves exactly one
// error record in the PLAT context that names the variable.
TEST_P(InvalidAliveCheckpoint, IsLoggedAndTheDefaultApplies) {
  ara::log::ScopedCapture capture;
  ScopedEnvironment alive(ara::phm::kAliveCheckpointVariable, GetParam());
  ara::phm::Phm_client client("x");
  ara::phm::SupervisionEntity entity(client);
  EXPECT_EQ(entity.AliveCheckpoint(), ara::phm::kDefaultAliveCheckpoint);
  EXPECT_EQ(capture->Count([](const ara::log::Record& r) {
    return r.contextId == "PLAT" && r.level == ara::log::LogLevel::kError &&
           r.text.starts_with("Ignoring ORIK_PHM_ALIVE_CHECKPOINT=");
  }),
            1u);
}

// The values are out of range, negative, partly or wholly non-numeric, or padded with a space;
// names use the index because gtest test names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Values, InvalidAliveCheckpoint, ::testing::Values("65536", "-1", "6007x", "alive", " 60075"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Removes any NOTIFY_SOCKET left in the environment, so each report must find that there is no
// socket and return without throwing.
TEST(PlatformNotify, WithoutANotifySocketNothingIsSentAndNothingFails) {
  ::unsetenv(platform::seam::kNotifySocketVariable);
  ara::phm::Phm_client client("x");
  ara::phm::SupervisionEntity entity(client);
  ara::phm::HealthChannel channel(client);
  ara::exec::ApplicationClient exec;
  EXPECT_NO_THROW(entity.CheckpointReached(60071, 60075));
  EXPECT_NO_THROW(channel.SetHealthMode(1, 1));
  EXPECT_NO_THROW(exec.ReportApplicationState(ara::exec::ApplicationState::kRunning));
}

struct UnreachableCase {
  const char* name;
  // True: the socket exists and READY=1 reaches it before its name is removed; false: the path
  // never existed.
  bool removedWhileRunning;  // otherwise the socket was never there
};

// Lets gtest print the case name instead of the struct's raw bytes.
void PrintTo(const UnreachableCase& c, std::ostream* os) {
  *os << c.name;
}

class UnreachableServiceManager : public ::testing::TestWithParam<UnreachableCase> {};

// Every kind of report, several alive periods' worth, fails to reach the socket: none throws, and
// the log says so once, with the socket and the cause. A report that gets through afterwards
// says so once, which also leaves this process's notify state as the next test expects it.
TEST_P(UnreachableServiceManager, IsLoggedOnceAndNoReportThrowsUntilOneGetsThroughAgain) {
  ara::log::ScopedCapture capture;
  NotifySocket socket;
  // The "-gone" suffix gives a path at which nothing was ever bound, so sends to it fail with "No
  // such file or directory".
  const std::string path = GetParam().removedWhileRunning ? socket.Path() : socket.Path() + "-gone";
  ScopedEnvironment notify(platform::seam::kNotifySocketVariable, path);
  ara::phm::Phm_client client("x");
  ara::phm::SupervisionEntity entity(client);
  ara::phm::HealthChannel channel(client);
  ara::exec::ApplicationClient exec;
  ReadyParts parts;
  // Matches the one error that names the unreachable path and the system's reason, so that only
  // this failure is counted.
  const auto isUnreachable = [&](const ara::log::Record& r) {
    return r.contextId == "PLAT" && r.level == ara::log::LogLevel::kError &&
           r.text.starts_with("Cannot notify the service manager at NOTIFY_SOCKET=\"" + path + "\" of \"") &&
           r.text.find("No such file or directory") != std::string::npos;
  };

  if (GetParam().removedWhileRunning) {
    exec.ReportApplicationState(ara::exec::ApplicationState::kRunning);
    ASSERT_TRUE(socket.WaitFor([](const Messages& m) { return NotifySocket::Count(m, "READY=1") == 1; }, kWait));
    // Unlinks the socket's path, so every later send to it fails the same way as in the
    // never-there case.
    socket.RemoveName();
  }
  EXPECT_NO_THROW(exec.ReportApplicationState(ara::exec::ApplicationState::kRunning));
  for (int period = 0; period < 5; ++period) {
    EXPECT_NO_THROW(entity.CheckpointReached(60071, 60075));
  }
  EXPECT_NO_THROW(channel.SetHealthMode(1, 3));
  EXPECT_NO_THROW(entity.CheckpointReached(60071, 60073));
  EXPECT_NO_THROW(exec.ReportApplicationState(ara::exec::ApplicationState::kTerminating));
  // Eleven failed reports produce one record, and no other record at kWarn or below appears.
  EXPECT_EQ(capture->Count(isUnreachable), 1u);
  EXPECT_EQ(capture->Count([](const ara::log::Record& r) { return r.level <= ara::log::LogLevel::kWarn; }), 1u);

  // Declared after `notify`, so this socket is destroyed before that guard unsets the variable;
  // the setenv below overwrites the value the guard set.
  NotifySocket back;
  ::setenv(platform::seam::kNotifySocketVariable, back.Path().c_str(), 1);
  channel.SetHealthMode(1, 3);
  channel.SetHealthMode(1, 3);
  // The second identical report must still arrive after the first one gets through again.
  ASSERT_TRUE(HasAtLeast(back, 2));
  EXPECT_EQ(capture->Count([](const ara::log::Record& r) {
    return r.contextId == "PLAT" && r.level == ara::log::LogLevel::kInfo && r.text.ends_with("\" is reached again");
  }),
            1u);
  // Reaching the socket again logs once at info level and adds no further unreachable record.
  EXPECT_EQ(capture->Count(isUnreachable), 1u);
}

INSTANTIATE_TEST_SUITE_P(Notify, UnreachableServiceManager,
                         ::testing::Values(UnreachableCase{"SocketNeverThere", false},
                                           UnreachableCase{"SocketRemovedWhileRunning", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The recorder sees failed calls as well, but a failed call sends no datagram.
TEST(PlatformNotify, AFailedCallSendsNothingAndTheRecorderStillSeesIt) {
  NotifySocket socket;
  ScopedEnvironment notify(platform::seam::kNotifySocketVariable, socket.Path());
  platform::seam::ScopedCallRecorder recorder;
  ara::phm::Phm_client client("x");
  ara::phm::SupervisionEntity entity(client);
  ara::phm::HealthChannel channel(client);

  // Fails one CheckpointReached call, and only with arguments (60071, 60072), raising a runtime
  // error whose text is "down".
  recorder->FailNext("SupervisionEntity::CheckpointReached", {60071, 60072}, 1, "down");
  recorder->FailNextNonStandard("HealthChannel::SetHealthMode", 1);
  EXPECT_THROW(channel.SetHealthMode(1, 2), platform::seam::NonStandardError);
  entity.CheckpointReached(60071, 60075);  // other arguments: not failed
  EXPECT_THROW(entity.CheckpointReached(60071, 60072), std::runtime_error);
  entity.CheckpointReached(60071, 60072);  // the rule is used up
  // Two datagrams arrive: the not-ready status from the 60075 report, since no parts are ready
  // here, and the status from the second 60072 call; the two failed calls send nothing.
  ASSERT_TRUE(HasAtLeast(socket, 2));
  EXPECT_TRUE(IsNotReady(socket.Messages()[0])) << socket.Messages()[0];
  EXPECT_EQ(socket.Messages()[1], "STATUS=Checkpoint 60072 reached (supervision 60071)");
  EXPECT_EQ(recorder->Calls().size(), 5u);  // the client's construction and all four reports
}

// ---- The rules of the process-wide test switch ----

struct RuleCase {
  const char* name;
  const char* rules;
  std::string operation;
  std::vector<std::uint64_t> args;
  // kNone: the call passes; kRuntime: it throws std::runtime_error carrying `text`; kOther: it
  // throws NonStandardError.
  enum { kNone, kRuntime, kOther } expected;
  const char* text;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.rules;
}

class FailureRules : public ::testing::TestWithParam<RuleCase> {};

// Builds a call from the operation and its numeric arguments, leaving the other two fields empty,
// and checks it against the parsed rules.
TEST_P(FailureRules, FailTheNamedCallOnce) {
  const RuleCase& c = GetParam();
  platform::seam::FailureInjector injector;
  platform::seam::ParseFailureRules(c.rules, injector);
  const platform::seam::PlatformCall call{c.operation, {}, c.args, {}};
  switch (c.expected) {
    case RuleCase::kNone:
      EXPECT_NO_THROW(injector.Check(call));
      // Returns early: a call that no rule matches has no rule to use up, so the repeat check
      // below is skipped.
      return;
    case RuleCase::kRuntime:
      try {
        injector.Check(call);
        ADD_FAILURE() << "expected a failure";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.text);
      }
      break;
    case RuleCase::kOther:
      EXPECT_THROW(injector.Check(call), platform::seam::NonStandardError);
      break;
  }
  // The same call checked a second time must pass, because a matched entry is used up.
  EXPECT_NO_THROW(injector.Check(call)) << "each entry fails one call";
}

// Rules have the form Op(args)=runtime_error:text or Op(args)=other, with entries separated by
// ';'. Leaving out the parentheses matches any arguments, and the text after runtime_error: is
// kept whole, so "a: b=c" keeps its ':' and '='. Empty entries are skipped: in
// "A=other;;B(7)=runtime_error:t;" only A and B are rules.
INSTANTIATE_TEST_SUITE_P(
    Parse, FailureRules,
    ::testing::Values(RuleCase{"RuntimeWithArgs",
                               "HealthChannel::SetHealthMode(1,1)=runtime_error:phm down",
                               "HealthChannel::SetHealthMode",
                               {1, 1},
                               RuleCase::kRuntime,
                               "phm down"},
                      RuleCase{"OtherWithArgs",
                               "SupervisionEntity::CheckpointReached(60071,60072)=other",
                               "SupervisionEntity::CheckpointReached",
                               {60071, 60072},
                               RuleCase::kOther,
                               ""},
                      RuleCase{"OtherArgsUntouched",
                               "SupervisionEntity::CheckpointReached(60071,60072)=other",
                               "SupervisionEntity::CheckpointReached",
                               {60071, 60075},
                               RuleCase::kNone,
                               ""},
                      RuleCase{"AnyArgs",
                               "ApplicationClient::ReportApplicationState=runtime_error:",
                               "ApplicationClient::ReportApplicationState",
                               {1},
                               RuleCase::kRuntime,
                               ""},
                      RuleCase{
                          "TextWithSeparators", "X(2)=runtime_error:a: b=c", "X", {2}, RuleCase::kRuntime, "a: b=c"},
                      RuleCase{"SecondEntry", "A=other;;B(7)=runtime_error:t;", "B", {7}, RuleCase::kRuntime, "t"}),
    [](const auto& info) { return std::string(info.param.name); });

class MalformedFailureRules : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedFailureRules, AreRefused) {
  platform::seam::FailureInjector injector;
  EXPECT_THROW(platform::seam::ParseFailureRules(GetParam(), injector), std::invalid_argument);
}

// Refused: no '=', no action, an unknown action, an empty name, an unclosed or empty argument
// list, a non-numeric argument, and 99999999999999999999, which exceeds the largest std::uint64_t
// (about 1.8e19).
INSTANTIATE_TEST_SUITE_P(Parse, MalformedFailureRules,
                         ::testing::Values("X", "X=", "X=crash", "=other", "X(1=other", "X(1,)=other", "X(a)=other",
                                           "(1)=other", "X(99999999999999999999)=other"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- A stop that the process was asked for ----

// The entry point's stop signal handler, as far as the platform sees it.
void OnStopSignal(int /*signal*/) {
  // Runs in signal context and only records the stop request; the next report turns it into
  // STOPPING=1.
  platform::seam::ReportStopRequested();
}

// Installs OnStopSignal for one signal, for one test.
class ScopedStopSignal {
 public:
  explicit ScopedStopSignal(int signal) : signal_(signal) {
    // Value-initialised, so sa_flags is 0 and no flags such as SA_RESTART are set.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_, &action, &previous_);
  }
  // Puts back the disposition saved in the constructor, so SIGUSR1 behaves as before once the test
  // ends.
  ~ScopedStopSignal() { ::sigaction(signal_, &previous_, nullptr); }
  ScopedStopSignal(const ScopedStopSignal&) = delete;
  ScopedStopSignal& operator=(const ScopedStopSignal&) = delete;

 private:
  int signal_;
  struct sigaction previous_ {};
};

std::ptrdiff_t IndexOf(const Messages& messages, const std::string& message) {
  const auto it = std::find(messages.begin(), messages.end(), message);
  // Returns -1 for a missing message, so an ordering check that involves a missing message fails.
  return it == messages.end() ? -1 : it - messages.begin();
}

// An alive thread as the entry point runs one, with a period of the test's own.
class AliveThread {
 public:
  AliveThread(ara::phm::SupervisionEntity& entity, std::chrono::milliseconds period)
      : thread_([this, &entity, period] {
          while (!end_.load()) {
            // Each pass makes one alive report on checkpoint 60075, counts it under the mutex and
            // wakes waiters.
            entity.CheckpointReached(60071, 60075);
            {
              std::lock_guard lock(mutex_);
              ++reports_;
            }
            changed_.notify_all();
            std::this_thread::sleep_for(period);
          }
        }) {}
  ~AliveThread() {
    // The thread sees the flag after at most one more report and one period of sleep, so the join
    // waits about one period.
    end_.store(true);
    thread_.join();
  }
  AliveThread(const AliveThread&) = delete;
  AliveThread& operator=(const AliveThread&) = delete;

  std::size_t Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }
  // Waits until `count` reports have been made in all; false on timeout.
  bool WaitForReports(std::size_t count) const {
    std::unique_lock lock(mutex_);
    // Returns the predicate's result, so this is false only if kWait ends with fewer than `count`
    // reports.
    return changed_.wait_for(lock, kWait, [&] { return reports_ >= count; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::size_t reports_ = 0;
  std::atomic<bool> end_{false};
  std::thread thread_;
};

// systemd re-arms its watchdog on every ping, also while it stops the unit, so a ping after the
// stop signal lets the watchdog end the stop once the pings end. The stop here outlasts a
// watchdog interval of four alive periods three times over, with the parts that serve still
// answering their heartbeats, and a signal from outside (systemd did not ask for this stop).
TEST(PlatformNotify, AStopSignalSaysStoppingWithinASecondAndNoPingFollowsItForALongStop) {
  constexpr auto kAlivePeriod = 20ms;
  constexpr std::size_t kWatchdogPeriods = 4;
  ReportingProcess process("ORIK__TANU1_Sys_Adaptive_01");
  auto& [socket, notify, client, entity, channel, exec, parts] = process;
  ScopedStopSignal handler(SIGUSR1);
  exec.ReportApplicationState(ara::exec::ApplicationState::kRunning);
  {
    AliveThread alive(entity, kAlivePeriod);
    // Three pings show that the heartbeats are answered and pinging has begun before the stop.
    ASSERT_TRUE(socket.WaitFor([](const Messages& m) { return NotifySocket::Count(m, "WATCHDOG=1") >= 3; }, kWait));

    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);
    ASSERT_TRUE(socket.WaitFor([](const Messages& m) { return IndexOf(m, "STOPPING=1") >= 0; }, kWait));
    // STOPPING=1 must come from the alive thread's next report, well within a second of the
    // signal.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 1s);

    // Twelve more reports, at least 240 ms at 20 ms each, cover three 80 ms watchdog intervals
    // after the stop; the target is computed from the count before the wait begins.
    ASSERT_TRUE(alive.WaitForReports(alive.Reports() + 3 * kWatchdogPeriods));
    channel.SetHealthMode(1, 3);
    entity.CheckpointReached(60071, 60073);
    // Another twelve alive reports, made after the health mode and checkpoint reports, must also
    // send no ping.
    ASSERT_TRUE(alive.WaitForReports(alive.Reports() + 3 * kWatchdogPeriods));
  }
  // Runs after the alive thread has joined, so these last two reports follow every alive report.
  exec.ReportApplicationState(ara::exec::ApplicationState::kTerminating);
  entity.CheckpointReached(60071, 60074);
  ASSERT_TRUE(socket.ReadEverythingSentSoFar(kWait));

  const Messages messages = socket.Messages();
  const auto stopping = IndexOf(messages, "STOPPING=1");
  EXPECT_EQ(NotifySocket::Count(messages, "STOPPING=1"), 1u) << "the terminating report finds it sent";
  // Only the part of the list that starts at STOPPING=1 is searched, so pings sent before the
  // signal are allowed.
  EXPECT_EQ(NotifySocket::Count(Messages(messages.begin() + stopping, messages.end()), "WATCHDOG=1"), 0u);
  EXPECT_LT(stopping, IndexOf(messages, "STATUS=Health mode 3 (channel 1)"));
}

// Whatever report comes first after the stop request carries "STOPPING=1": before it, or after
// "READY=1" (a stop while systemd still waits for the start would count as a failed start), and
// an alive report goes as "STOPPING=1" alone.
struct StopCase {
  const char* name;
  // Makes the first report after the stop request through whichever client the case uses.
  std::function<void(ara::phm::SupervisionEntity&, ara::phm::HealthChannel&, ara::exec::ApplicationClient&)> report;
  // The datagrams expected, with not-ready statuses and the trailing marker removed.
  Messages expected;
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class StopRequests : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRequests, GoOutOnceWithTheNextReportAndNoPingFollows) {
  ReportingProcess process("x");
  auto& [socket, notify, client, entity, channel, exec, parts] = process;

  // Requests the stop before any report, so the case's report is the first to see it.
  platform::seam::ReportStopRequested();
  GetParam().report(entity, channel, exec);
  // Three alive reports after the case's report, each of which must send nothing further.
  for (int period = 0; period < 3; ++period) {
    entity.CheckpointReached(60071, 60075);
  }
  exec.ReportApplicationState(ara::exec::ApplicationState::kTerminating);
  ASSERT_TRUE(socket.ReadEverythingSentSoFar(kWait));
  Messages reports = socket.Messages();
  reports.pop_back();  // the marker
  std::erase_if(reports, IsNotReady);
  EXPECT_EQ(reports, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Notify, StopRequests,
    ::testing::Values(
        StopCase{
            "AliveReport", [](auto& entity, auto&, auto&) { entity.CheckpointReached(60071, 60075); }, {"STOPPING=1"}},
        StopCase{"HealthMode",
                 [](auto&, auto& channel, auto&) { channel.SetHealthMode(1, 3); },
                 {"STOPPING=1", "STATUS=Health mode 3 (channel 1)"}},
        StopCase{"Running",
                 [](auto&, auto&, auto& exec) { exec.ReportApplicationState(ara::exec::ApplicationState::kRunning); },
                 {"READY=1", "STOPPING=1"}},
        StopCase{
            "Terminating",
            [](auto&, auto&, auto& exec) { exec.ReportApplicationState(ara::exec::ApplicationState::kTerminating); },
            {"STOPPING=1"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
