// Latency and rate of the middleware: a notification from the provider's Notify to the receive
// handler being entered (back to back, "flat out", and paced at 1 kHz), and a Get round trip, on
// the views field of the ChargingManagementCore proxy. Each runs over the in-process bus and over
// SOME/IP on loopback (notifications over UDP; Get over UDP and over TCP), the two SOME/IP stacks
// on addresses of their own. Reports p50/p99 per message and messages per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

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

constexpr std::uint16_t kViewsEventIndex = 18;
constexpr std::uint16_t kViewsGetIndex = 23;

// Encodes a one-element views value with the field encoder. The same bytes serve as the Get reply
// and as every notification, so each benchmark moves a payload of one fixed size.
std::vector<std::uint8_t> ViewsPayload() {
  std::vector<cmc::datatypes::DT_views_struct> value(1);
  value[0].type = static_cast<cmc::datatypes::DT_ChargingManagementCore_views_type>(1);
  value[0].content = static_cast<cmc::datatypes::DT_ChargingManagementCore_views_content>(2);
  value[0].visibility = static_cast<cmc::datatypes::DT_ChargingManagementCore_views_visibility>(0);
  return zrt::services::tlv::encode_field_value(value);
}

// The enumerator values are both the benchmark range arguments and the indices into kModeNames, so
// the two must keep the same order.
enum Mode : std::int64_t { kInProcess, kUdp, kTcp };
const char* const kModeNames[] = {"in_process", "someip_udp", "someip_tcp"};

// Both SOME/IP stacks on loopback addresses, an SD port and a group of their own.
ara::com::transport::NetworkOptions NetworkOf(const std::string& unicast, std::uint16_t sdPort, Mode mode) {
  ara::com::ServiceNetwork service;
  // Only the method carrier depends on the mode: kTcp puts Get on TCP, and every other mode puts
  // it on UDP. Events keep the ServiceNetwork default.
  service.methods = mode == kTcp ? ara::com::Carrier::kTcp : ara::com::Carrier::kUdp;
  return bench::LoopbackNetwork(unicast, "239.255.77.1", sdPort,
                                cmc::ChargingManagementCore::DefaultDeployment().interfaceName, service);
}

// A runtime, an offered provider and a proxy of it.
struct Setup {
  explicit Setup(Mode mode = kInProcess) {
    ara::log::SetConsoleEnabled(false);
    ara::com::RuntimeOptions options;
    // Both stacks get this one SD port, found free on loopback at construction, so that their
    // discovery traffic meets. The lambda captures it and the mode by value.
    const auto sdPort = bench::FreeUdpPort("127.0.0.1");
    if (mode != kInProcess) {
      options.makeTransport = [=] {
        return ara::com::transport::CreateNetworkTransport(NetworkOf("127.77.0.1", sdPort, mode));
      };
    }
    runtime = std::make_unique<ara::com::RuntimeComponent>(options);
    if (mode == kInProcess) {
      provider = std::make_unique<ara::com::ServiceProvider>(cmc::ChargingManagementCore::DefaultDeployment(), 1);
    } else {
      provider = std::make_unique<ara::com::ServiceProvider>(
          cmc::ChargingManagementCore::DefaultDeployment(), 1,
          ara::com::transport::CreateNetworkTransport(NetworkOf("127.77.0.2", sdPort, mode)));
    }
    const auto payload = ViewsPayload();
    // Every Get is answered with status 0 and the payload copied into the handler, so a round trip
    // does no work beyond the middleware's.
    provider->SetMethodHandler(provider->Deployment().MethodId(kViewsGetIndex),
                               [payload](const auto&, auto responder) { responder.Reply(0, payload); });
    provider->Offer();
    // Blocks with no timeout until discovery reports an offered instance.
    auto handle = bench::FindFirst<Proxy>();
    proxy = std::make_unique<Proxy>(handle);
  }
  // Torn down proxy first, then provider, then runtime: the proxy before the provider it talks to,
  // and both before the runtime they depend on.
  ~Setup() {
    proxy.reset();
    provider.reset();
    runtime.reset();
  }
  std::unique_ptr<ara::com::RuntimeComponent> runtime;
  std::unique_ptr<ara::com::ServiceProvider> provider;
  std::unique_ptr<Proxy> proxy;
};

void Report(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) {
    return;
  }
  std::sort(micros.begin(), micros.end());
  // Takes index floor(q × n), clamped to the last element. With 5000 samples, p50 is micros[2500]
  // and p99 is micros[4950].
  auto at = [&](double q) { return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  // Counts only the recorded messages, so a run cut short by SkipWithError reports just the ones
  // it took.
  state.SetItemsProcessed(static_cast<std::int64_t>(micros.size()));
}

// range(0): the mode; range(1): microseconds between notifications (0: the next one as soon as the
// last has been handled).
void BM_NotificationToHandler(benchmark::State& state) {
  const auto mode = static_cast<Mode>(state.range(0));
  const std::chrono::microseconds period(state.range(1));
  // Any nonzero period gets the "1 kHz" label; the registered runs use 1000 µs.
  state.SetLabel(std::string(kModeNames[mode]) + (period.count() == 0 ? " flat out" : " 1 kHz"));
  Setup setup(mode);
  std::mutex mutex;
  std::condition_variable entered;
  // The handler writes these under the mutex. The loop reads them only after the wait returns with
  // the lock held.
  Clock::time_point enteredAt;
  bool done = false;
  auto& views = setup.proxy->views;
  // The time is stamped on entry, before locking and before Update, so decoding the sample stays
  // outside the measured latency.
  views.SetReceiveHandler([&] {
    const auto now = Clock::now();
    {
      std::lock_guard lock(mutex);
      enteredAt = now;
      done = true;
    }
    entered.notify_one();
    views.Update();
    benchmark::DoNotOptimize(views.GetCachedSamples());
    views.Cleanup();
  });
  views.Subscribe(ara::com::EventCacheUpdatePolicy::kNewestN, 1);
  // If no subscriber shows up within 20 s, the first 5 s wait below fails and skips the run.
  setup.provider->WaitFor([](const auto& r) { return !r.subscribers.empty(); }, std::chrono::seconds(20));
  const auto eventId = setup.provider->Deployment().Event(kViewsEventIndex).eventId;
  const auto payload = ViewsPayload();
  std::vector<double> micros;
  // Advancing next by exactly one period from this start means a late wake-up shortens the
  // following sleep rather than shifting every later send.
  auto next = Clock::now();
  for (auto _ : state) {
    if (period.count() > 0) {
      next += period;
      std::this_thread::sleep_until(next);
    }
    std::unique_lock lock(mutex);
    // done is cleared before Notify so that the previous handler call cannot satisfy this wait.
    // The lock is released so the handler is not held up while the notification is sent.
    done = false;
    lock.unlock();
    const auto sent = Clock::now();
    setup.provider->Notify(eventId, payload);
    lock.lock();
    // If the handler is not entered within 5 s, the run ends with an error instead of hanging.
    if (!entered.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) {
      state.SkipWithError("a notification was lost");
      break;
    }
    // With manual time, each iteration counts only the Notify-to-handler interval, not the pacing
    // sleep or the wait after the handler.
    const std::chrono::duration<double> elapsed = enteredAt - sent;
    state.SetIterationTime(elapsed.count());
    micros.push_back(elapsed.count() * 1e6);
  }
  Report(state, micros);
}
// Both pacings run in-process and over UDP; notification latency is not measured over TCP here.
BENCHMARK(BM_NotificationToHandler)
    ->UseManualTime()
    ->Iterations(5000)
    ->Args({kInProcess, 0})
    ->Args({kInProcess, 1000})
    ->Args({kUdp, 0})
    ->Args({kUdp, 1000});

void BM_GetRoundTrip(benchmark::State& state) {
  const auto mode = static_cast<Mode>(state.range(0));
  state.SetLabel(kModeNames[mode]);
  Setup setup(mode);
  std::vector<double> micros;
  for (auto _ : state) {
    const auto sent = Clock::now();
    auto future = setup.proxy->views.Get();
    // get() blocks until the reply arrives, so each iteration is one complete round trip and
    // requests never overlap.
    benchmark::DoNotOptimize(future.get());
    const std::chrono::duration<double> elapsed = Clock::now() - sent;
    state.SetIterationTime(elapsed.count());
    micros.push_back(elapsed.count() * 1e6);
  }
  Report(state, micros);
}
BENCHMARK(BM_GetRoundTrip)->UseManualTime()->Iterations(5000)->Arg(kInProcess)->Arg(kUdp)->Arg(kTcp);

// Back-to-back notifications: how many the proxy side decodes and hands to the handler per second.
void BM_NotificationRate(benchmark::State& state) {
  // The default Setup uses the in-process bus only.
  Setup setup;
  constexpr std::size_t kBurst = 256;
  std::atomic<std::size_t> taken{0};
  auto& views = setup.proxy->views;
  views.SetReceiveHandler([&] {
    views.Update();
    taken += views.GetCachedSamples().size();
    views.Cleanup();
  });
  // A cache depth of kBurst lets one handler call take up to a whole burst of queued samples, so
  // taken can catch up with sentTotal.
  views.Subscribe(ara::com::EventCacheUpdatePolicy::kNewestN, kBurst);
  setup.provider->WaitFor([](const auto& r) { return !r.subscribers.empty(); }, std::chrono::seconds(20));
  const auto eventId = setup.provider->Deployment().Event(kViewsEventIndex).eventId;
  const auto payload = ViewsPayload();
  std::size_t sentTotal = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < kBurst; ++i) {
      setup.provider->Notify(eventId, payload);
    }
    sentTotal += kBurst;
    // Spins until the handler has counted every sample sent so far, which means every iteration
    // ends with all of its burst delivered.
    while (taken.load() < sentTotal) {
      std::this_thread::yield();
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  // Items are notifications sent, each of which had been handled by the end of its iteration.
  state.SetItemsProcessed(static_cast<std::int64_t>(sentTotal));
}
BENCHMARK(BM_NotificationRate)->UseManualTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
