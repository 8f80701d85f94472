/*
 * Exercises the proxy side of TestService's fields against the fixture's provider. It covers
 * method-call futures decided by the provider's return codes, calls to an instance not offered,
 * and answers that come late or never. It also covers malformed notifications kept from handlers
 * with rate-limited error lines, the NewestN and LastN cache policies, and one decoding shared by
 * proxies of one instance. Receive handlers must never overlap themselves, have their exceptions
 * logged, and be waited for when their proxy is destroyed, also with a single worker. FieldTest
 * connects a proxy in SetUp; Outcome and Flatten turn results into strings and number lists that
 * compare directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "com_fixture.h"

namespace comtest {
namespace {

using ara::com::EventCacheUpdatePolicy;
using ara::log::LogLevel;

// What a future ended in: the value, or the text of its exception.
template <typename T>
std::string Outcome(ara::com::Future<T>& future) {
  // Waits at most kTimeout. A value becomes "value" and its numbers, e.g. {5, 6} gives "value 5 6"
  // and an empty one "value"; an exception becomes its what() text. Every outcome can then be
  // compared as one string.
  if (future.wait_for(kTimeout) != std::future_status::ready) {
    return "not ready";
  }
  try {
    const auto value = future.get();
    std::string text = "value";
    for (auto v : value) {
      text += " " + std::to_string(v);
    }
    return text;
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Concatenates the numbers of each sample in the order given, e.g. samples {1} and {2, 3} give {1,
// 2, 3}.
std::vector<std::uint32_t> Flatten(const std::vector<ara::com::SamplePtr<Value>>& samples) {
  std::vector<std::uint32_t> all;
  for (const auto& s : samples) {
    all.insert(all.end(), s->begin(), s->end());
  }
  return all;
}

class FieldTest : public ComFixture {
 protected:
  void SetUp() override {
    ComFixture::SetUp();
    // Every FieldTest starts with the fixture's provider and one proxy already connected to it.
    proxy = Connect();
  }
};

// Declared after the locals a test's handlers use: ends the proxy, and with it every run of its
// handlers, before those locals go. A handler may run once more after the test saw what it
// waited for (a run that finds its sample already taken by the one before), and it must not
// find them gone.
class ProxyEndsFirst {
 public:
  explicit ProxyEndsFirst(std::unique_ptr<TestProxy>& proxy) : proxy_(proxy) {}
  ProxyEndsFirst(const ProxyEndsFirst&) = delete;
  ProxyEndsFirst& operator=(const ProxyEndsFirst&) = delete;
  // Also runs when a test has already reset the proxy itself; reset then has nothing to do.
  ~ProxyEndsFirst() { proxy_.reset(); }

 private:
  // A reference to the test's pointer, not a copy, so whatever object it holds at the end is the
  // one destroyed.
  std::unique_ptr<TestProxy>& proxy_;
};

TEST_F(FieldTest, ReplyReturnCodesDecideTheFutureOutcome) {
  struct Case {
    std::uint8_t returnCode;
    std::vector<std::uint8_t> payload;
    std::string expected;
  };
  // Payload bytes decode as 4-byte numbers, {0, 0, 0, 5} being 5, so eight bytes give two values
  // and three bytes cannot decode. Return code 0 gives a value, 255 the not-available exception, 1
  // and 7 a transport exception naming the code, and 0x42 an application error.
  const std::vector<Case> cases = {
      {0, {0, 0, 0, 5, 0, 0, 0, 6}, "value 5 6"},
      {0, {}, "value"},
      {255, {}, "Service not available exception"},
      {1, {}, "Transport exception: answered with return code 0x01 (E_NOT_OK)"},
      {7, {0, 0, 0, 5}, "Transport exception: answered with return code 0x07 (E_WRONG_PROTOCOL_VERSION)"},
      {0x42, {}, "application error"},  // the method's hook names its own error
      {0, {1, 2, 3}, "Transport exception: the answer does not decode: Read beyond the end of the data buffer"},
  };
  for (const auto& c : cases) {
    // The handler reads c by reference; this holds because Outcome waits for this iteration's
    // answer before c moves on.
    provider->SetMethodHandler(kAlphaGet,
                               [&](const auto&, auto responder) { responder.Reply(c.returnCode, c.payload); });
    auto future = proxy->alpha.Get();
    EXPECT_EQ(Outcome(future), c.expected) << "return code " << int{c.returnCode};
  }
  // The undecodable answer is also logged as an error under the ACOM context.
  EXPECT_TRUE(capture->Contains("ACOM", LogLevel::kError,
                                "Method_call_deserializer_exception: Read beyond the end of the data buffer"));
}

// The search with "*" reports an empty handle list once the instance is withdrawn. After that,
// calls throw at the call site rather than through a future, and the provider's unchanged request
// count shows nothing was sent.
TEST_F(FieldTest, CallsOnAnInstanceNotOfferedThrowAtOnceAndSendNothing) {
  const auto before = provider->Requests().size();
  Watched<bool> gone;
  auto search = TestProxy::StartFindService(
      [&](auto handles) {
        if (handles.empty()) {
          gone.Change([](bool& g) { g = true; });
        }
      },
      ara::com::InstanceIdentifier("*"));
  provider->StopOffer();
  ASSERT_TRUE(gone.WaitFor([](bool g) { return g; }));
  EXPECT_THROW(proxy->alpha.Get(), ara::com::ServiceNotAvailableException);
  EXPECT_THROW(proxy->alpha.Set({1}), ara::com::ServiceNotAvailableException);
  try {
    proxy->beta.Get();
    ADD_FAILURE() << "no exception";
  } catch (const ara::com::ServiceNotAvailableException& e) {
    EXPECT_STREQ(e.what(), "Service not available exception");
  }
  EXPECT_EQ(provider->Requests().size(), before);
}

// The handler hands its responder out without answering, so the call stays pending until StopOffer
// fails it; the reply afterwards must change nothing.
TEST_F(FieldTest, ACallPendingWhenTheInstanceGoesAwayFails) {
  std::promise<ara::com::ServiceProvider::Responder> kept;
  provider->SetMethodHandler(kAlphaGet, [&](const auto&, auto responder) { kept.set_value(responder); });
  auto future = proxy->alpha.Get();
  auto responder = kept.get_future().get();
  provider->StopOffer();
  EXPECT_EQ(Outcome(future), "Service not available exception");
  responder.Reply(0, {});  // a late answer to a finished call is dropped
}

// The first future is destroyed before its answer comes. The second call getting 2 shows the late
// answer carrying 1 was not taken for it.
TEST_F(FieldTest, ALateAnswerToADroppedFutureIsHarmless) {
  std::optional<ara::com::ServiceProvider::Responder> kept;
  Watched<bool> asked;
  provider->SetMethodHandler(kAlphaGet, [&](const auto&, auto responder) {
    kept = responder;
    asked.Change([](bool& a) { a = true; });
  });
  { auto dropped = proxy->alpha.Get(); }
  ASSERT_TRUE(asked.WaitFor([](bool a) { return a; }));
  kept->Reply(0, {0, 0, 0, 1});
  provider->SetMethodHandler(kAlphaGet, [](const auto&, auto responder) { responder.Reply(0, {0, 0, 0, 2}); });
  auto future = proxy->alpha.Get();
  EXPECT_EQ(Outcome(future), "value 2");
}

TEST_F(FieldTest, CallsWhoseFuturesAreDroppedNeverPileUp) {
  ExpectAbandonedCallsNeverPileUp(*proxy, *provider, capture, "dropped: no call waits for it");
}

TEST_F(FieldTest, AnAnswerCanComeLaterFromAnotherThread) {
  std::promise<ara::com::ServiceProvider::Responder> kept;
  provider->SetMethodHandler(kAlphaGet, [&](const auto&, auto responder) { kept.set_value(responder); });
  auto future = proxy->alpha.Get();
  // Joined only after Outcome has the answer, which this thread's Reply provides.
  std::thread later([&] { kept.get_future().get().Reply(0, {0, 0, 0, 9}); });
  EXPECT_EQ(Outcome(future), "value 9");
  later.join();
}

// Every value the alpha handler receives, in order.
void CollectAlpha(TestProxy& p, Watched<std::vector<std::uint32_t>>& seen) {
  // The handler keeps p and seen by reference, so both must outlive every run; tests declare
  // ProxyEndsFirst after them for that. Values are copied out before Cleanup releases the samples.
  p.alpha.SetReceiveHandler([&p, &seen] {
    p.alpha.Update();
    const auto values = Flatten(p.alpha.GetCachedSamples());
    p.alpha.Cleanup();
    seen.Change([&](auto& s) { s.insert(s.end(), values.begin(), values.end()); });
  });
}

// The 3-byte notification cannot decode and comes first. seen must end up holding only 4, and the
// decoding error shows in the log instead.
TEST_F(FieldTest, AMalformedNotificationNeverReachesTheHandler) {
  Watched<std::vector<std::uint32_t>> seen;
  CollectAlpha(*proxy, seen);
  const ProxyEndsFirst ends(proxy);
  SubscribeAlpha(*proxy, 5);
  provider->Notify(kAlphaEvent, {1, 2, 3});
  NotifyAlpha({4});
  ASSERT_TRUE(seen.WaitFor([](const auto& s) { return !s.empty(); }));
  Sync(*proxy);
  EXPECT_EQ(seen.Get(), (std::vector<std::uint32_t>{4}));
  EXPECT_TRUE(capture->Contains("ACOM", LogLevel::kError,
                                "Event_deserialize_exception: Read beyond the end of the data buffer"));
}

// A clock that moves only when the test moves it.
std::atomic<std::int64_t> manualMillis{0};
// Counts manualMillis from the steady clock's epoch. SetTraceClock makes the trace's rate limit
// read it, so time passes only by what the test adds.
std::chrono::steady_clock::time_point ManualNow() {
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(manualMillis.load()));
}

TEST_F(FieldTest, UndecodableNotificationsMakeALineASecondThatCountsTheOthers) {
  manualMillis = 1'000'000;
  ara::com::internal::SetTraceClock(&ManualNow);
  Watched<std::vector<std::uint32_t>> seen;
  CollectAlpha(*proxy, seen);
  const ProxyEndsFirst ends(proxy);
  SubscribeAlpha(*proxy, 5);
  const auto lines = [&] {
    std::vector<std::string> found;
    for (const auto& text : capture->Texts("ACOM")) {
      if (text.starts_with("Event_deserialize_exception")) {
        found.push_back(text);
      }
    }
    return found;
  };
  const std::string first = "Event_deserialize_exception: Read beyond the end of the data buffer";
  constexpr int kBroken = 32'750;
  // Every one of these fails to decode; the first makes a line at once and the loop's other 32749
  // are only counted.
  for (int i = 0; i < kBroken; ++i) {
    provider->Notify(kAlphaEvent, {1, 2, 3});
  }
  NotifyAlpha({4});
  Sync(*proxy);
  ASSERT_TRUE(seen.WaitFor([](const auto& s) { return !s.empty(); }));
  EXPECT_EQ(seen.Get(), (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(lines(), std::vector<std::string>{first});
  EXPECT_TRUE(capture->Contains("ACOM", LogLevel::kError, first));

  struct Step {
    std::int64_t advanceMillis;
    std::size_t lines;
    std::string last;
  };
  // After 999 ms the new failure is counted too, 32750 in all, and no line is added. One ms more
  // reaches a second since the first line, so a line comes with that count. A further 1000 ms
  // makes a third line without a count, since nothing was dropped after the second.
  for (const auto& step :
       {Step{999, 1, first}, Step{1, 2, first + " (32750 more dropped since the last line)"}, Step{1000, 3, first}}) {
    manualMillis += step.advanceMillis;
    provider->Notify(kAlphaEvent, {1, 2, 3});
    Sync(*proxy);
    const auto now = lines();
    ASSERT_EQ(now.size(), step.lines) << "after " << step.advanceMillis << " ms more";
    EXPECT_EQ(now.back(), step.last);
  }
  ara::com::internal::SetTraceClock(nullptr);
}

// The handler throws when its newest sample is 1. The error must be logged with the field's name
// and the message, and the next notification must still run the handler.
TEST_F(FieldTest, ExceptionsFromAHandlerAreTracedAndTheQueueGoesOn) {
  Watched<int> runs;
  const ProxyEndsFirst ends(proxy);
  proxy->alpha.SetReceiveHandler([&] {
    proxy->alpha.Update();
    const auto samples = proxy->alpha.GetCachedSamples();
    proxy->alpha.Cleanup();
    runs.Change([](int& r) { ++r; });
    if (!samples.empty() && samples.back()->front() == 1) {
      throw std::runtime_error("relay failed");
    }
  });
  SubscribeAlpha(*proxy, 1);
  NotifyAlpha({1});
  ASSERT_TRUE(runs.WaitFor([](int r) { return r >= 1; }));
  NotifyAlpha({2});
  ASSERT_TRUE(runs.WaitFor([](int r) { return r >= 2; }));
  EXPECT_TRUE(capture->Contains("ACOM", LogLevel::kError, "Exception in receive handler of alpha: relay failed"));
}

// StopOffer and Offer again make the middleware subscribe eventgroup 1 a second time, and that
// subscription resends the value 1. seen therefore ends as 1, 1, 2.
TEST_F(FieldTest, SubscriptionsSurviveTheServiceGoingAwayAndComingBack) {
  Watched<std::vector<std::uint32_t>> seen;
  CollectAlpha(*proxy, seen);
  const ProxyEndsFirst ends(proxy);
  SubscribeAlpha(*proxy, 3);
  NotifyAlpha({1});
  ASSERT_TRUE(seen.WaitFor([](const auto& s) { return s.size() == 1; }));

  provider->StopOffer();
  provider->Offer();
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return r.subscribers.contains(1); }, kTimeout));
  EXPECT_EQ(provider->SubscribeCounts().at(1), 2);  // renewed by the middleware, not by the user
  NotifyAlpha({2});
  // The renewed subscription brings the field's value again, as a new one does.
  ASSERT_TRUE(seen.WaitFor([](const auto& s) { return s.size() == 3; }));
  EXPECT_EQ(seen.Get(), (std::vector<std::uint32_t>{1, 1, 2}));
}

TEST_F(FieldTest, CacheKeepsTheNewestSamplesUpToItsSize) {
  struct Case {
    std::size_t cacheSize;
    bool cleanupBetween;
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> second;
  };
  // 15 samples, Update, then 2 more and Update again.
  const std::vector<Case> cases = {
      {1, true, {15}, {17}},
      {1, false, {15}, {17}},
      {11, true, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {16, 17}},
      {11, false, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
  };
  // Each case subscribes anew, sends 15 values, then 2 more. With size 11, the first Update holds
  // 5 to 15. With Cleanup in between, the second Update holds only 16 and 17. Without it, the kept
  // 5 to 15 plus 16 and 17 are cut to the newest 11, which is 7 to 17.
  for (const auto& c : cases) {
    SCOPED_TRACE("cache " + std::to_string(c.cacheSize) + (c.cleanupBetween ? " with" : " without") + " Cleanup");
    proxy->alpha.Subscribe(EventCacheUpdatePolicy::kNewestN, c.cacheSize);  // again: a fresh cache
    ASSERT_TRUE(provider->WaitFor([](const auto& r) { return r.subscribers.contains(1); }, kTimeout));
    for (std::uint32_t v = 1; v <= 15; ++v) {
      NotifyAlpha({v});
    }
    Sync(*proxy);
    EXPECT_TRUE(proxy->alpha.Update());
    EXPECT_EQ(Flatten(proxy->alpha.GetCachedSamples()), c.first);
    if (c.cleanupBetween) {
      proxy->alpha.Cleanup();
    }
    NotifyAlpha({16});
    NotifyAlpha({17});
    Sync(*proxy);
    proxy->alpha.Update();
    EXPECT_EQ(Flatten(proxy->alpha.GetCachedSamples()), c.second);
    EXPECT_FALSE(proxy->alpha.Update());  // nothing new
  }
}

// The filter passes only even numbers, so of 1 to 6 the cache holds 2, 4 and 6, and Update reports
// that it took something.
TEST_F(FieldTest, UpdateTakesOnlyWhatTheFilterAccepts) {
  SubscribeAlpha(*proxy, 10);
  for (std::uint32_t v = 1; v <= 6; ++v) {
    NotifyAlpha({v});
  }
  Sync(*proxy);
  EXPECT_TRUE(proxy->alpha.Update([](const Value& v) { return v.front() % 2 == 0; }));
  EXPECT_EQ(Flatten(proxy->alpha.GetCachedSamples()), (std::vector<std::uint32_t>{2, 4, 6}));
}

// With LastN and size 3, the second Update replaces the cache with what came after the first, so 1
// and 2 are gone and only 3 remains.
TEST_F(FieldTest, LastNPolicyHoldsOnlyTheSamplesSinceTheLastUpdate) {
  SubscribeAlpha(*proxy, 3, EventCacheUpdatePolicy::kLastN);
  NotifyAlpha({1});
  NotifyAlpha({2});
  Sync(*proxy);
  proxy->alpha.Update();
  NotifyAlpha({3});
  Sync(*proxy);
  proxy->alpha.Update();
  EXPECT_EQ(Flatten(proxy->alpha.GetCachedSamples()), (std::vector<std::uint32_t>{3}));
}

// Samples copied out of the cache keep their value after Cleanup has emptied it.
TEST_F(FieldTest, CachedSamplesStayValidAfterCleanup) {
  SubscribeAlpha(*proxy, 1);
  NotifyAlpha({8});
  Sync(*proxy);
  proxy->alpha.Update();
  const auto samples = proxy->alpha.GetCachedSamples();
  proxy->alpha.Cleanup();
  EXPECT_TRUE(proxy->alpha.GetCachedSamples().empty());
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(*samples[0], (Value{8}));
}

// Cache size 0 and a policy value outside the enumeration are both refused with
// std::invalid_argument.
TEST_F(FieldTest, BadSubscriptionsAreRefused) {
  EXPECT_THROW(proxy->alpha.Subscribe(EventCacheUpdatePolicy::kNewestN, 0), std::invalid_argument);
  EXPECT_THROW(proxy->alpha.Subscribe(static_cast<EventCacheUpdatePolicy>(7), 1), std::invalid_argument);
}

// Both proxies subscribe, yet the provider sees one subscription and both caches hold the same
// decoded object. Destroying the second proxy leaves eventgroup 1 subscribed for the first, which
// then still receives 4.
TEST_F(FieldTest, ProxiesOfOneInstanceShareTheEvent) {
  auto second = Connect();
  SubscribeAlpha(*proxy, 1);
  second->alpha.Subscribe(EventCacheUpdatePolicy::kNewestN, 1);
  NotifyAlpha({3});
  Sync(*proxy);
  Sync(*second);
  proxy->alpha.Update();
  second->alpha.Update();
  const auto a = proxy->alpha.GetCachedSamples();
  const auto b = second->alpha.GetCachedSamples();
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].get(), b[0].get());  // decoded once, for both
  EXPECT_EQ(provider->SubscribeCounts().at(1), 1);

  second.reset();  // the first proxy keeps its share and its subscription
  EXPECT_EQ(provider->SubscribedEventgroups(), std::vector<std::uint16_t>{1});
  NotifyAlpha({4});
  Sync(*proxy);
  proxy->alpha.Update();
  EXPECT_EQ(Flatten(proxy->alpha.GetCachedSamples()), (std::vector<std::uint32_t>{4}));
}

// alpha's handler counts the runs inside it and blocks on release during its first run. Values 2
// and 3 arrive meanwhile and must wait while beta's handler runs. After release a second alpha run
// follows, then 36 more values fill the queue. proxy.reset waits for them, after which no overlap
// may have been seen and no run may still be inside.
TEST_F(FieldTest, OneFieldsHandlerNeverOverlapsItselfWhileOthersRun) {
  Gate release;
  Watched<int> alphaRuns;
  Watched<int> betaRuns;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  const ProxyEndsFirst ends(proxy);
  TestProxy* raw = proxy.get();  // `proxy` is empty while its object is being destroyed
  raw->alpha.SetReceiveHandler([&] {
    if (++inside > 1) {
      ++overlaps;
    }
    alphaRuns.Change([](int& r) { ++r; });
    release.Wait();
    raw->alpha.Update();
    raw->alpha.Cleanup();
    --inside;
  });
  raw->beta.SetReceiveHandler([&] {
    raw->beta.Update();
    betaRuns.Change([](int& r) { ++r; });
  });
  SubscribeAlpha(*proxy, 2);
  proxy->beta.Subscribe(EventCacheUpdatePolicy::kNewestN, 1);
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return r.subscribers.contains(2); }, kTimeout));

  NotifyAlpha({1});
  ASSERT_TRUE(alphaRuns.WaitFor([](int r) { return r == 1; }));
  NotifyAlpha({2});
  NotifyAlpha({3});
  // beta runs while alpha's handler is blocked: different fields are not serialised.
  provider->Notify(kBetaEvent, NumberCodec::Encode({9}));
  ASSERT_TRUE(betaRuns.WaitFor([](int r) { return r == 1; }));
  EXPECT_EQ(alphaRuns.Get(), 1);
  release.Open();
  ASSERT_TRUE(alphaRuns.WaitFor([](int r) { return r == 2; }));
  for (std::uint32_t v = 4; v < 40; ++v) {
    NotifyAlpha({v});
  }
  Sync(*proxy);
  proxy.reset();  // waits for queued handler runs
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(inside.load(), 0);
}

// The handler blocks inside its run, and another thread then destroys the proxy. order records
// which finished first: the handler must get 1 and the destroyer 2, so reset returned only after
// the run ended.
TEST_F(FieldTest, DestroyingAProxyWaitsForARunningHandler) {
  Gate entered;
  Gate release;
  std::atomic<int> order{0};
  std::atomic<int> handlerDone{0};
  std::atomic<int> proxyGone{0};
  const ProxyEndsFirst ends(proxy);
  TestProxy* raw = proxy.get();  // `proxy` is empty while its object is being destroyed
  raw->alpha.SetReceiveHandler([&] {
    entered.Open();
    release.Wait();
    raw->alpha.Update();  // the field is still whole while its destructor waits
    raw->alpha.Cleanup();
    handlerDone = ++order;
  });
  SubscribeAlpha(*proxy, 1);
  NotifyAlpha({1});
  ASSERT_TRUE(entered.Wait());
  auto destroyer = std::async(std::launch::async, [&] {
    proxy.reset();
    proxyGone = ++order;
  });
  // The destructor unsubscribes first; once the provider has seen that, it is waiting.
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return !r.subscribers.contains(1); }, kTimeout));
  release.Open();
  destroyer.get();
  EXPECT_EQ(handlerDone.load(), 1);
  EXPECT_EQ(proxyGone.load(), 2);
}

// The handler destroys the proxy that runs it. reset must return inside the handler, which done
// shows, and the provider must then see eventgroup 1 unsubscribed.
TEST_F(FieldTest, AHandlerMayDestroyItsOwnProxy) {
  Watched<bool> done;
  proxy->alpha.SetReceiveHandler([&] {
    proxy.reset();
    done.Change([](bool& d) { d = true; });
  });
  SubscribeAlpha(*proxy, 1);
  NotifyAlpha({1});
  ASSERT_TRUE(done.WaitFor([](bool d) { return d; }));
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return !r.subscribers.contains(1); }, kTimeout));
}

// The FieldTest setup with the fixture's Threads() giving 1, for the rules that must hold with a
// single worker.
class SingleThreadFieldTest : public FieldTest {
 protected:
  std::size_t Threads() const override { return 1; }
};

// beta's handler occupies the only worker and waits up to kTimeout for alpha.Set. The provider
// echoes the payload, so the answer must arrive without a free worker and give "value 5", not
// "timeout".
TEST_F(SingleThreadFieldTest, AHandlerWaitingForAnAnswerGetsItWithTheOnlyWorkerBusy) {
  provider->SetMethodHandler(kAlphaSet,
                             [](const auto& request, auto responder) { responder.Reply(0, request.payload); });
  Watched<std::string> outcome;
  const ProxyEndsFirst ends(proxy);
  proxy->beta.SetReceiveHandler([&] {
    proxy->beta.Update();
    auto future = proxy->alpha.Set({5});
    const auto status = future.wait_for(kTimeout);
    outcome.Change([&](std::string& o) { o = status == std::future_status::ready ? Outcome(future) : "timeout"; });
  });
  proxy->beta.Subscribe(EventCacheUpdatePolicy::kNewestN, 1);
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return r.subscribers.contains(2); }, kTimeout));
  provider->Notify(kBetaEvent, NumberCodec::Encode({1}));
  ASSERT_TRUE(outcome.WaitFor([](const std::string& o) { return !o.empty(); }));
  EXPECT_EQ(outcome.Get(), "value 5");
}

// beta's handler waits until alpha's notification has been delivered and synced, then destroys the
// proxy while holding the only worker. done being set shows the destruction did not wait for a
// worker that could not come.
TEST_F(SingleThreadFieldTest, DestructionFromAnotherFieldsHandlerDoesNotNeedASecondWorker) {
  Watched<bool> done;
  Gate alphaQueued;
  proxy->alpha.SetReceiveHandler([&] {});
  proxy->beta.SetReceiveHandler([&] {
    alphaQueued.Wait();
    proxy.reset();  // alpha's queued run cannot get the only worker: it runs here
    done.Change([](bool& d) { d = true; });
  });
  SubscribeAlpha(*proxy, 1);
  proxy->beta.Subscribe(EventCacheUpdatePolicy::kNewestN, 1);
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return r.subscribers.contains(2); }, kTimeout));
  provider->Notify(kBetaEvent, NumberCodec::Encode({1}));
  NotifyAlpha({1});
  Sync(*proxy);
  alphaQueued.Open();
  ASSERT_TRUE(done.WaitFor([](bool d) { return d; }));
}

}  // namespace
}  // namespace comtest
