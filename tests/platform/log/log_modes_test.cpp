/*
 * Tests the process-wide ara::log setup: file mode and its line format, escaping of control
 * characters in console and file lines, rejection of invalid modes without losing the setup
 * already in place, and the short ids used for remote logging. The fixture turns the console off
 * and creates a fresh temporary directory for each test. Afterwards it returns logging to
 * console-only, because the configuration is global and would otherwise carry into later tests. A
 * ScopedCapture member records what the loggers emit, so tests check the sink side alongside what
 * reaches the disk or stderr.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "ara/log/capture_sink.h"
#include "ara/log/logging.h"
#include "ara/log/remote_ids.h"

namespace {

using ara::log::LogLevel;
using ara::log::LogMode;

// A file that cannot be opened reads as empty, so a find on it fails instead of throwing.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class LogModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The console stays off unless a test turns it on itself, as LogLineEscapeTest does.
    ara::log::SetConsoleEnabled(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "orik-log-XXXXXX").string();
    // A failed ASSERT in SetUp stops the test before its body runs.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Console-only mode with no directory also closes any file a test opened, before the directory
    // is removed.
    ara::log::InitLogging("TEST", "tests", LogLevel::kInfo, LogMode::kConsole, "");
    ara::log::SetConsoleEnabled(true);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  // Collects every record that reaches the logging sinks while the fixture lives.
  ara::log::ScopedCapture capture_;
};

TEST_F(LogModesTest, FileModeAppendsFullIdsToTheApplicationsFileInTheDirectory) {
  // The same directory with and without a trailing slash must lead to one ORIK.log, and the second
  // InitLogging appends to it, so the line is expected twice.
  for (const auto& directory : {dir_.string(), dir_.string() + "/"}) {
    ara::log::InitLogging("ORIK", "ORIK Application", LogLevel::kInfo, LogMode::kFile | LogMode::kConsole, directory);
    auto& logger = ara::log::CreateLogger("ORIK_MAIN", "main");
    logger.LogInfo() << "ORIK version "
                     << "1.10.10"
                     << " has started!";
    // Debug lies below the Info level and must not reach the file.
    logger.LogDebug() << "below the level";
  }
  const std::string file = ReadFile(dir_ / "ORIK.log");
  // The match starts at the space after the variable start of the line. It expects the app id, the
  // full context id (not its four-character remote form), the level name and the text.
  const std::string line = " ORIK ORIK_MAIN INFO ORIK version 1.10.10 has started!\n";
  const auto first = file.find(line);
  ASSERT_NE(first, std::string::npos) << file;
  // Searching from first + 1 finds the second copy that the second round appended.
  EXPECT_NE(file.find(line, first + 1), std::string::npos) << "a second InitLogging appends: " << file;
  EXPECT_EQ(file.find("below the level"), std::string::npos);

  // Leaving file mode closes the file: later records stay out of it.
  ara::log::InitLogging("ORIK", "ORIK Application", LogLevel::kInfo, LogMode::kConsole, "");
  // The logger is fetched again by its id after the reinitialisation.
  ara::log::CreateLogger("ORIK_MAIN", "main").LogInfo() << "after file mode";
  EXPECT_EQ(ReadFile(dir_ / "ORIK.log").find("after file mode"), std::string::npos);
  // The capture still gets the record, so only the file was left out.
  EXPECT_TRUE(capture_->Contains("ORIK_MAIN", LogLevel::kInfo, "after file mode"));
}

// text is what is logged; line is how the same text must look after escaping.
struct EscapeCase {
  const char* name;
  std::string text;
  const char* line;  // as the text appears in a console or file line
};

// gtest prints this name in failure messages instead of the struct's bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.name;
}

class LogLineEscapeTest : public LogModesTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(LogLineEscapeTest, ATextStaysOnItsOwnLineWhileSinksGetItAsItIs) {
  ara::log::InitLogging("ORIK", "ORIK Application", LogLevel::kInfo, LogMode::kFile | LogMode::kConsole, dir_.string());
  // The console writes to stderr, which CaptureStderr collects for this one record.
  ara::log::SetConsoleEnabled(true);
  ::testing::internal::CaptureStderr();
  ara::log::CreateLogger("ORIK", "mediator").LogInfo() << "evseid " << GetParam().text << " end";
  const std::string console = ::testing::internal::GetCapturedStderr();
  // The expected end of the line, after the variable prefix.
  const std::string expected = std::string(" ORIK ORIK INFO evseid ") + GetParam().line + " end\n";
  for (const auto& [where, written] : {std::pair{"file", ReadFile(dir_ / "ORIK.log")}, std::pair{"console", console}}) {
    // Exactly one newline shows that characters inside the text did not split the record.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << where << ": " << written;
    ASSERT_GE(written.size(), expected.size()) << where;
    // Compares only the tail, because the prefix before the app id varies.
    EXPECT_EQ(written.substr(written.size() - expected.size()), expected) << where;
  }
  // Sinks get the text unescaped, as it was logged.
  EXPECT_TRUE(capture_->Contains("ORIK", LogLevel::kInfo, "evseid " + GetParam().text + " end"));
}

// ForgedRecord puts a newline and text shaped like a whole record inside one text, and both must
// stay on one line. ESC, DEL and NUL appear as upper-case \xHH, a backslash is doubled so an
// escaped \n stays different from a literal one, and UTF-8 bytes pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogLineEscapeTest,
    ::testing::Values(EscapeCase{"Plain", "DE*ABC*E123", "DE*ABC*E123"},
                      EscapeCase{"ForgedRecord", "x\n2026-01-01 12:00:00.000 ORIK ORIK ERROR forged",
                                 "x\\n2026-01-01 12:00:00.000 ORIK ORIK ERROR forged"},
                      EscapeCase{"CarriageReturnAndTab", "a\rb\tc", "a\\rb\\tc"},
                      EscapeCase{"OtherControls", std::string("a\x1b[2Jb\x7f", 7) + std::string(1, '\0') + "c",
                                 "a\\x1B[2Jb\\x7F\\x00c"},
                      EscapeCase{"Backslash", "C:\\n", "C:\\\\n"},
                      EscapeCase{"Utf8", "Ladestation \xc3\xa4", "Ladestation \xc3\xa4"}),
    [](const auto& info) { return std::string(info.param.name); });

// mode is the raw bit value cast to LogMode; message is a part the exception text must contain.
struct BadMode {
  const char* name;
  unsigned mode;
  bool withDirectory;
  const char* message;
};

void PrintTo(const BadMode& c, std::ostream* os) {
  *os << c.name;
}

class LogModesBadModeTest : public LogModesTest, public ::testing::WithParamInterface<BadMode> {};

TEST_P(LogModesBadModeTest, FailsWithAClearMessageAndKeepsTheConfiguration) {
  // A known setup (app ORIK, level Error, console only) that the rejected call must leave in
  // place.
  ara::log::InitLogging("ORIK", "ORIK Application", LogLevel::kError, LogMode::kConsole, "");
  const auto& bad = GetParam();
  try {
    // Verbose level, so the Info record below would pass if the bad call had taken effect.
    ara::log::InitLogging("BAD", "bad", LogLevel::kVerbose, static_cast<LogMode>(bad.mode),
                          bad.withDirectory ? dir_.string() : "");
    FAIL() << "InitLogging accepted mode " << bad.mode;
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos) << error.what();
  }
  auto& logger = ara::log::CreateLogger("KEEP", "kept configuration");
  logger.LogInfo() << "below the kept level";
  logger.LogError() << "kept";
  // Only the Error record passes, which shows the level stayed at Error.
  EXPECT_EQ(capture_->Texts("KEEP"), std::vector<std::string>{"kept"});
  // The latest record still carries ORIK, so the app id did not change to BAD.
  EXPECT_EQ(capture_->Records().back().appId, "ORIK");
  // An empty directory shows that a rejected file mode opened no file.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// 18 is 2 | 16, and only 0x10 is reported as unknown, so 2 is a known bit. Without a directory,
// modes 2 and 2 | 4 both fail on the file part.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogModesBadModeTest,
    ::testing::Values(BadMode{"NoBits", 0, true, "log mode 0 selects no output"},
                      BadMode{"UnknownBit", 8, true, "log mode 8 has unknown bits 0x8"},
                      BadMode{"UnknownBitBesideFile", 2 | 16, true, "log mode 18 has unknown bits 0x10"},
                      BadMode{"FileWithoutDirectory", 2, false, "file mode needs the directory"},
                      BadMode{"FileAndConsoleWithoutDirectory", 2 | 4, false, "file mode needs the directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// The directory does not exist, so opening the log file in it fails.
TEST_F(LogModesTest, AFileThatCannotBeOpenedFailsNamingIt) {
  const auto missing = dir_ / "missing";
  try {
    ara::log::InitLogging("ORIK", "ORIK Application", LogLevel::kInfo, LogMode::kFile, missing.string());
    FAIL() << "InitLogging accepted a directory that does not exist";
  } catch (const std::runtime_error& error) {
    // The message names the full file path, including ORIK.log.
    EXPECT_NE(std::string(error.what()).find((missing / "ORIK.log").string()), std::string::npos) << error.what();
  }
}

struct IdCase {
  const char* contextId;
  const char* remoteId;
};

void PrintTo(const IdCase& c, std::ostream* os) {
  *os << c.contextId;
}

class RemoteContextIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(RemoteContextIdTest, MapsToAtMostFourCharacters) {
  EXPECT_EQ(ara::log::RemoteContextId(GetParam().contextId), GetParam().remoteId);
}

// ORIK_MAIN becomes MAIN, the part after the underscore. Other longer ids keep their first four
// characters (PXWRP becomes PXWR), and ids of four or fewer characters, such as AB, stay as they
// are.
INSTANTIATE_TEST_SUITE_P(Contexts, RemoteContextIdTest,
                         ::testing::Values(IdCase{"ORIK_MAIN", "MAIN"}, IdCase{"ORIK", "ORIK"}, IdCase{"PXWRP", "PXWR"},
                                           IdCase{"RBEWRP", "RBEW"}, IdCase{"RBECL", "RBEC"}, IdCase{"DSNC", "DSNC"},
                                           IdCase{"RUBO", "RUBO"}, IdCase{"REST", "REST"}, IdCase{"ACOM", "ACOM"},
                                           IdCase{"PLAT", "PLAT"}, IdCase{"DFLT", "DFLT"}, IdCase{"AB", "AB"}),
                         [](const auto& info) { return std::string(info.param.contextId); });

TEST(RemoteIdTest, ApplicationIdKeepsItsFirstFourCharacters) {
  EXPECT_EQ(ara::log::RemoteApplicationId("ORIK"), "ORIK");
  // Extra characters after the fourth are dropped.
  EXPECT_EQ(ara::log::RemoteApplicationId("ORIKGW"), "ORIK");
}

TEST(RemoteIdTest, NothingGoesRemoteOutsideRemoteMode) {
  ara::log::InitLogging("TEST", "tests", LogLevel::kVerbose, LogMode::kConsole, "");
  ara::log::CreateLogger("ORIK_MAIN", "main");
  // Even at Verbose level a created context has kOff as its remote level outside remote mode, and
  // so does an unknown one.
  EXPECT_EQ(ara::log::RemoteLevel("ORIK_MAIN"), LogLevel::kOff);
  EXPECT_EQ(ara::log::RemoteLevel("never created"), LogLevel::kOff);
  // Returns to Info so that later tests start from the usual level.
  ara::log::InitLogging("TEST", "tests", LogLevel::kInfo, LogMode::kConsole, "");
}

}  // namespace
