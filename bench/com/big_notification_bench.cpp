// Memory and responsiveness of a consumer that receives the largest notification SOME/IP over TCP
// can carry: 16 MB of chargingProcessInformation holding 4 million empty elements, as a peer
// could send it, three times in a row, then a valid one-element value. The provider runs in a
// child process of its own, so that only the consumer's memory is measured. Prints the rise of
// the consumer's peak resident set (VmHWM) over its resident set before the first message, that
// rise against the message size, and the longest the middleware's I/O thread took to answer a
// heartbeat meanwhile. Run it inside its own network namespace (it binds 127.77.0.x addresses):
// unshare -n sh -c 'ip link set lo up && big_notification_bench'

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>

#include "ara/com/internal/runtime_core.h"
#include "ara/com/provider.h"
#include "ara/com/runtime.h"
#include "ara/com/transport/network_transport.h"
#include "ara/log/logging.h"
#include "loopback_pair.h"
#include "service_types/chargingmanagementcore/proxy/chargingmanagementcore_proxy.h"

namespace {

namespace cmc = zrt::services::chargingmanagementcore;
using Clock = std::chrono::steady_clock;
using Proxy = cmc::proxy::ChargingManagementCoreProxy;

constexpr std::size_t kProcessInformationEventIndex = 6;
constexpr int kBigMessages = 3;
// The largest SOME/IP message over TCP is 16 MiB including the 8 header bytes its length counts.
constexpr std::size_t kPayloadBytes = 16U * 1024U * 1024U - 8U;

// A field value of empty elements filling the payload: 4 bytes each after the array length.
std::vector<std::uint8_t> EmptyElements(std::size_t payloadBytes) {
  const std::size_t arrayBytes = (payloadBytes - 4) / 4 * 4;
  std::vector<std::uint8_t> payload(4 + arrayBytes, 0);
  for (int i = 0; i < 4; ++i) {
    payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(arrayBytes >> (24 - 8 * i));
  }
  return payload;
}

std::vector<std::uint8_t> OneElement() {
  std::vector<cmc::datatypes::DT_chargingProcessInformation_struct> value(1);
  value[0].evseid = std::string("DE*ABC*E123");
  return zrt::services::tlv::encode_field_value(value);
}

long StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) {
      return std::stol(line.substr(key.size() + 1));
    }
  }
  return -1;
}

ara::com::transport::NetworkOptions NetworkOf(const std::string& unicast, std::uint16_t sdPort) {
  ara::com::ServiceNetwork service;
  service.events = ara::com::Carrier::kTcp;
  return bench::LoopbackNetwork(unicast, "239.255.77.2", sdPort,
                                cmc::ChargingManagementCore::DefaultDeployment().interfaceName, service);
}

// The vehicle: offers, waits for the subscription, sends, and stays until the consumer is done.
int RunProvider(std::uint16_t sdPort, int doneFd) {
  ara::log::SetConsoleEnabled(false);
  ara::com::ServiceProvider provider(cmc::ChargingManagementCore::DefaultDeployment(), 1,
                                     ara::com::transport::CreateNetworkTransport(NetworkOf("127.77.0.2", sdPort)));
  provider.Offer();
  const auto eventId = provider.Deployment().Event(kProcessInformationEventIndex).eventId;
  const auto eventgroupId = provider.Deployment().Event(kProcessInformationEventIndex).eventgroupId;
  if (!provider.WaitFor([&](const auto& r) { return r.subscribers.contains(eventgroupId); },
                        std::chrono::seconds(20))) {
    std::fprintf(stderr, "no subscriber\n");
    return 1;
  }
  const auto big = EmptyElements(kPayloadBytes);
  for (int i = 0; i < kBigMessages; ++i) {
    provider.Notify(eventId, big);
  }
  provider.Notify(eventId, OneElement());
  char byte = 0;
  [[maybe_unused]] const auto ignored = ::read(doneFd, &byte, 1);
  return 0;
}

}  // namespace

int main() {
  const std::uint16_t sdPort = bench::FreeUdpPort("127.77.0.1");
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    return 1;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[1]);
    ::_exit(RunProvider(sdPort, pipeFds[0]));
  }
  ::close(pipeFds[0]);

  ara::log::SetConsoleEnabled(false);
  ara::com::RuntimeOptions options;
  options.makeTransport = [=] { return ara::com::transport::CreateNetworkTransport(NetworkOf("127.77.0.1", sdPort)); };
  auto runtime = std::make_unique<ara::com::RuntimeComponent>(options);
  auto handle = bench::FindFirst<Proxy>();
  auto proxy = std::make_unique<Proxy>(handle);

  std::promise<void> sentinel;
  std::atomic<int> samples{0};
  auto& field = proxy->chargingProcessInformation;
  field.SetReceiveHandler([&] {
    field.Update();
    for (const auto& sample : field.GetCachedSamples()) {
      ++samples;
      if (sample->size() == 1) {
        sentinel.set_value();
      }
    }
    field.Cleanup();
  });

  // The liveness check's question, asked every 10 ms: how long until the I/O thread answers.
  const auto core = ara::com::internal::RuntimeCore::Current();
  std::atomic<bool> stop{false};
  std::atomic<long long> longestMicros{0};
  std::thread heartbeat([&] {
    while (!stop) {
      auto answered = std::make_shared<std::promise<void>>();
      const auto asked = Clock::now();
      core->PostHeartbeat([answered] { answered->set_value(); });
      answered->get_future().wait();
      const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count();
      longestMicros = std::max<long long>(longestMicros, micros);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  const long before = StatusKiB("VmRSS");
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";  // the peak (VmHWM) starts again from the resident set now
  }
  const auto started = Clock::now();
  field.Subscribe(ara::com::EventCacheUpdatePolicy::kNewestN, 1);
  const bool done = sentinel.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  const auto seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const long peak = StatusKiB("VmHWM");
  stop = true;
  heartbeat.join();
  [[maybe_unused]] const auto ignored = ::write(pipeFds[1], "x", 1);
  ::close(pipeFds[1]);
  int status = 0;
  ::waitpid(child, &status, 0);

  const double messageMiB = static_cast<double>(kPayloadBytes) / (1024.0 * 1024.0);
  const double riseMiB = static_cast<double>(peak - before) / 1024.0;
  std::printf("messages: %d x %.1f MiB of %zu empty elements, then one valid value: %s in %.2f s\n", kBigMessages,
              messageMiB, (kPayloadBytes - 4) / 4, done ? "sentinel received" : "SENTINEL NOT RECEIVED", seconds);
  std::printf("samples received: %d\n", samples.load());
  std::printf("resident before: %ld KiB, peak: %ld KiB, rise: %.1f MiB = %.2f x the message\n", before, peak, riseMiB,
              riseMiB / messageMiB);
  std::printf("longest heartbeat answer of the I/O thread: %.1f ms\n", static_cast<double>(longestMicros) / 1000.0);
  return done ? 0 : 1;
}
