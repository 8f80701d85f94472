// vehicle_sim: a simulated vehicle offering both vehicle services, driven by a scenario file and
// by JSON commands on standard input; reports every event as a JSON line on standard output.

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "ara/com/transport/network_transport.h"
#include "tools/vehicle_sim/line_reader.h"
#include "tools/vehicle_sim/shared_transport.h"
#include "tools/vehicle_sim/simulator.h"

namespace {

std::string Usage() {
  return "usage: vehicle_sim [--scenario FILE]\n"
         "       vehicle_sim --help\n"
         "  Offers ChargingManagementCore and RouteBasedEnergyContents over SOME/IP, configured like the\n"
         "  gateway by the file that ORIK_COM_DEPLOYMENT names (\"network\": unicast address, SD group and\n"
         "  port, timings). Commands come on standard input, one JSON object a line; events go to\n"
         "  standard output, one JSON object a line.\n"
         "\n"
         "options:\n"
         "  --scenario FILE  initial field values, answer modes and a timeline of commands (JSON)\n"
         "  -h, --help       this text\n"
         "\n"
         "commands (left-out keys: 0, false or none; tools/vehicle_sim/README.md has the details):\n"
         "  {\"command\": \"notify\", \"field\": F, \"value\": [ELEMENT, ...]}\n"
         "  {\"command\": \"answer\", \"field\": F, \"method\": \"Get\" | \"Set\", \"delay_ms\": MS,\n"
         "   \"return_code\": N, \"never\": true | false,\n"
         "   \"notify\": \"before\" | \"after\", \"with\": [ELEMENT, ...]}      (notify, with: Set only)\n"
         "  {\"command\": \"offer\", \"service\": S}                          (no service: both)\n"
         "  {\"command\": \"stop_offer\", \"service\": S}                     (no service: both)\n"
         "  {\"command\": \"quit\"}\n"
         "  A line of more than " +
         std::to_string(orik::vehicleSim::kMaxCommandLine) + " bytes is refused.\n";
}

}  // namespace

// Reads the options, routes SIGINT and SIGTERM to a descriptor, loads the scenario and the
// deployments, and builds one shared network transport. It then polls for a signal, a quit or
// command bytes until the first two arrive. Exit codes: 0 for help or a normal end, 2 for bad
// arguments, a bad scenario or bad deployments, and 1 for a failing system call, transport or run.
int main(int argc, char** argv) {
  using namespace orik::vehicleSim;
  std::string scenarioPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A "--scenario" with no file after it falls through to the usage error. When the option is
    // given more than once, the last file wins.
    if (arg == "--scenario" && i + 1 < argc) {
      scenarioPath = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      std::cout << Usage();
      return 0;
    } else {
      std::cerr << Usage();
      return 2;
    }
  }

  // SIGINT and SIGTERM end the simulator in order; they are read from a descriptor below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // With the signals blocked, they stay pending for signalfd and do not end the process at once.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts, so all inherit it
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  const int quitFd = eventfd(0, EFD_CLOEXEC);
  // errno belongs to whichever of the two calls failed last.
  if (signalFd < 0 || quitFd < 0) {
    std::cerr << "vehicle_sim: " << std::strerror(errno) << "\n";
    return 1;
  }

  std::mutex outputMutex;
  VehicleSimulator::Options options;
  try {
    if (!scenarioPath.empty()) {
      options.scenario = LoadScenario(scenarioPath);
    }
    // The deployments come from the environment, even without a scenario.
    options.deployments = ara::com::DeploymentOverrides::FromEnvironment();
  } catch (const std::exception& e) {
    std::cerr << "vehicle_sim: " << e.what() << "\n";
    return 2;
  }
  options.timers = std::make_shared<ThreadTimers>();
  // Both services on one SOME/IP endpoint, configured by the same file as the gateway's.
  std::shared_ptr<SharedTransport> network;
  try {
    // A single network transport is shared by both services; each service gets a Part of it
    // through For.
    network =
        std::make_shared<SharedTransport>(ara::com::transport::CreateNetworkTransport({options.deployments.Network()}));
  } catch (const std::exception& e) {
    std::cerr << "vehicle_sim: " << e.what() << "\n";
    return 1;
  }
  options.makeTransport = [network](const ara::com::ServiceDeployment& deployment) {
    return network->For(deployment.serviceId);
  };
  // Events come from the input thread, the timer threads and the receiving threads; the mutex
  // keeps each line whole. std::endl flushes, so a reader on a pipe sees each line at once.
  options.events = [&outputMutex](const nlohmann::json& event) {
    std::lock_guard lock(outputMutex);
    std::cout << EventLine(event) << std::endl;  // a reader sees every event as it happens
  };
  // Adds one to the eventfd counter, which makes the quit descriptor readable and wakes the poll
  // below. It may run on any thread that executes the quit command.
  options.onQuit = [quitFd] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(quitFd, &one, sizeof one);
  };

  int status = 0;
  try {
    // The simulator lives inside the try, so it is destroyed before the descriptors are closed.
    VehicleSimulator simulator(std::move(options));
    simulator.Start();
    LineReader input(
        kMaxCommandLine, [&simulator](std::string_view line) { simulator.HandleLine(line); },
        [&simulator] { simulator.RefuseOverlongLine(kMaxCommandLine); });
    bool inputOpen = true;
    for (bool running = true; running;) {
      // Once input has ended, the descriptor -1 makes poll ignore that entry, and the loop waits
      // for a signal or a quit only.
      pollfd fds[3] = {{signalFd, POLLIN, 0}, {quitFd, POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
      if (poll(fds, 3, -1) < 0) {
        if (errno == EINTR) {
          continue;
        }
        throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
      }
      // Any event on the signal or quit descriptor ends the loop, even when stdin has bytes
      // waiting.
      if ((fds[0].revents | fds[1].revents) != 0) {
        running = false;
        continue;
      }
      if (fds[2].revents != 0) {
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        // End of file and a read error are treated alike: the input is closed, and any timeline
        // keeps running until a signal or a quit.
        if (n <= 0) {
          inputOpen = false;  // no more commands; the scenario goes on
          // Hands over a last line that has no newline.
          input.Finish();
          continue;
        }
        // The chunk is passed as a view into the buffer. LineReader copies only the start of a
        // line that the chunk does not finish.
        input.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "vehicle_sim: " << e.what() << "\n";
    status = 1;
  }
  close(signalFd);
  close(quitFd);
  return status;
}
