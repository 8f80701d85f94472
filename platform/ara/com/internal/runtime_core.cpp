/*
 * Tracks the consumer side of the binding under one mutex: which instances of watched services are
 * offered, running find-service searches, calls waiting for their answers, notification routes and
 * counted event-group subscriptions. Start installs the transport handlers. OnAvailability updates
 * the offered instances, fails calls to an instance that went away and posts fresh lists to
 * matching searches. OnMessage hands notifications to every matching route and completes the call
 * waiting on a response's session. Callbacks and sinks are taken out of the maps under the lock
 * and run or released after it. Shutdown stops the transport and the pool before it fails what
 * still waits.
 */
#include "ara/com/internal/runtime_core.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "ara/com/exceptions.h"
#include "ara/com/internal/trace.h"
#include "ara/log/logging.h"

namespace ara::com::internal {

namespace {

// Guards `current`; Current and SetCurrent take it for their whole check-and-use.
std::mutex currentMutex;
// A weak pointer, so the registry never keeps a core alive: once its last owner lets go, Current
// throws and SetCurrent accepts a new core.
std::weak_ptr<RuntimeCore> current;

// "*" yields no filter, so the search matches any instance. Anything else must be a whole decimal
// number from 0 to 65534: "12" gives 12, while "12a" (parse stops early), "" and "65535" (too
// large) throw.
std::optional<std::uint16_t> ParseInstance(const InstanceIdentifier& instance) {
  const std::string_view text = instance.ToString();
  if (text == "*") {
    return std::nullopt;
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > 0xFFFE) {
    throw std::invalid_argument("Instance identifier \"" + std::string(text) +
                                "\" is neither \"*\" nor an instance id from 0 to 65534");
  }
  return static_cast<std::uint16_t>(value);
}

// Ties a waiting call to its owner: destroying the ticket forgets the call. The weak core makes a
// ticket that outlives the core do nothing, and the call id keeps it from forgetting a later call
// that reuses the session.
class PendingCallTicket final : public CallTicket {
 public:
  PendingCallTicket(std::weak_ptr<RuntimeCore> core, std::uint16_t session, std::uint64_t id)
      : core_(std::move(core)), session_(session), id_(id) {}
  ~PendingCallTicket() override {
    if (auto core = core_.lock()) {
      core->Forget(session_, id_);
    }
  }
  PendingCallTicket(const PendingCallTicket&) = delete;
  PendingCallTicket& operator=(const PendingCallTicket&) = delete;

 private:
  std::weak_ptr<RuntimeCore> core_;
  std::uint16_t session_;
  std::uint64_t id_;
};

}  // namespace

// ---- Search ----

Search::Search(std::shared_ptr<RuntimeCore> core, std::uint16_t serviceId, std::optional<std::uint16_t> instanceFilter,
               Handler handler)
    : core_(std::move(core)),
      serviceId_(serviceId),
      filter_(instanceFilter),
      handler_(std::move(handler)),
      strand_(core_->MakeStrand()) {}

// Stop unregisters the search and waits for a handler running on another thread, so the handler
// never runs on a destroyed object.
Search::~Search() {
  Stop();
}

// Posting to the strand makes lists reach the handler one at a time, in the order delivered. The
// weak capture keeps a queued list from holding the search alive; a list whose search is gone or
// stopped before it runs is dropped.
void Search::Deliver(InstanceList list) {
  strand_->Post([weak = weak_from_this(), list = std::move(list)]() mutable {
    auto self = weak.lock();
    if (!self) {
      return;
    }
    {
      std::lock_guard lock(self->mutex_);
      if (self->stopped_) {
        return;
      }
      // running_ and runner_ let Stop wait for this handler, or see that it is being called from
      // inside it.
      self->running_ = true;
      self->runner_ = std::this_thread::get_id();
    }
    // A throwing handler is logged here, so the exception never leaves the strand task.
    try {
      self->handler_(std::move(list));
    } catch (const std::exception& e) {
      Trace().LogError() << "Exception in find-service handler: " << e.what();
    } catch (...) {
      Trace().LogError() << "Unknown exception in find-service handler";
    }
    {
      std::lock_guard lock(self->mutex_);
      self->running_ = false;
      self->runner_ = std::thread::id{};
    }
    // Wakes a Stop waiting on another thread, after running_ is cleared under the lock.
    self->idle_.notify_all();
  });
}

// stopped_ is set first, so any list that runs afterwards is dropped at Deliver's check. A second
// Stop returns at once without waiting.
void Search::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) {
      return;
    }
    stopped_ = true;
  }
  // Runs after the search's own lock is released, so this path never holds the search lock while
  // taking the core's.
  core_->RemoveSearch(this);
  std::unique_lock lock(mutex_);
  // Called from inside the handler: waiting would wait for itself, so it returns while the handler
  // finishes.
  if (running_ && runner_ == std::this_thread::get_id()) {
    return;
  }
  idle_.wait(lock, [&] { return !running_; });
}

// ---- RuntimeCore ----

RuntimeCore::RuntimeCore(RuntimeSettings settings)
    : traceMessages_(settings.traceMessages),
      deployment_(std::move(settings.deployment)),
      pool_(settings.threads),
      transport_(std::move(settings.transport)) {}

RuntimeCore::~RuntimeCore() {
  Shutdown();
}

std::shared_ptr<RuntimeCore> RuntimeCore::Current() {
  std::lock_guard lock(currentMutex);
  auto core = current.lock();
  if (!core) {
    throw std::logic_error("The ara::com runtime has not been created");
  }
  return core;
}

// Refuses a second core while one is still alive; a null core clears the registry.
void RuntimeCore::SetCurrent(std::shared_ptr<RuntimeCore> core) {
  std::lock_guard lock(currentMutex);
  if (core && current.lock()) {
    throw std::logic_error("An ara::com runtime exists already");
  }
  current = core;
}

// The handlers capture a raw `this`; they stay valid because Shutdown, which the destructor also
// runs, stops the transport before the core goes away.
void RuntimeCore::Start() {
  transport::TransportHandlers handlers;
  handlers.onMessage = [this](transport::Message message) { OnMessage(std::move(message)); };
  handlers.onAvailability = [this](std::uint16_t service, std::uint16_t instance, bool offered) {
    OnAvailability(service, instance, offered);
  };
  transport_->Start(std::move(handlers));
  std::lock_guard lock(mutex_);
  started_ = true;
}

// The order matters. Stopping the transport ends incoming handler calls, and stopping the pool
// ends strand work. Only then are pending calls taken out and failed. Clearing `offered` makes
// IsOffered false and Call throw, and shutdown_ makes later watch, subscribe and forget calls skip
// the transport.
void RuntimeCore::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (shutdown_) {
      return;
    }
    shutdown_ = true;
  }
  // After Stop no transport handler runs, so the state below changes only through callers.
  transport_->Stop();
  pool_.Stop();
  std::map<std::uint16_t, PendingCall> pending;
  {
    std::lock_guard lock(mutex_);
    pending.swap(pending_);
    for (auto& [id, service] : services_) {
      service.offered.clear();
    }
  }
  // Each callback gets nullptr and runs with the lock free, so it may call back into the core.
  for (auto& [session, call] : pending) {
    call.callback(nullptr);
  }
}

ServiceDeployment RuntimeCore::Resolve(const ServiceDeployment& defaults,
                                       ServiceInterfaceDescription description) const {
  return deployment_.Apply(defaults, description);
}

std::shared_ptr<Strand> RuntimeCore::MakeStrand() const {
  return std::make_shared<Strand>(pool_);
}

bool RuntimeCore::IsOffered(std::uint16_t serviceId, std::uint16_t instanceId) const {
  std::lock_guard lock(mutex_);
  auto it = services_.find(serviceId);
  return it != services_.end() && it->second.offered.contains(instanceId);
}

// The identifier is the decimal instance id (7 becomes "7"), which ParseInstance accepts back.
std::shared_ptr<const ServiceInstanceInfo> RuntimeCore::MakeInfoLocked(const ServiceState& state,
                                                                       std::uint16_t serviceId,
                                                                       std::uint16_t instanceId) const {
  return std::make_shared<const ServiceInstanceInfo>(
      ServiceInstanceInfo{state.interfaceName, serviceId, instanceId, InstanceIdentifier(std::to_string(instanceId))});
}

// Builds the full current list, not a change, of the instances the search's filter matches, in
// ascending instance id because `offered` is an ordered map.
InstanceList RuntimeCore::ListLocked(const ServiceState& state, const Search& search) const {
  InstanceList list;
  for (const auto& [instanceId, info] : state.offered) {
    if (search.Matches(instanceId)) {
      list.push_back(info);
    }
  }
  return list;
}

std::shared_ptr<Search> RuntimeCore::StartFind(const ServiceDeployment& deployment, const InstanceIdentifier& instance,
                                               Search::Handler handler) {
  // Parsed before anything is locked or registered, so a bad identifier throws with no state
  // changed.
  const auto filter = ParseInstance(instance);
  // Declared before the lock: if the shut-down check throws, the search is destroyed after the
  // lock is released, and its Stop can take the lock.
  auto search = std::make_shared<Search>(shared_from_this(), deployment.serviceId, filter, std::move(handler));
  // Transport calls are made under the lock: the transport never calls back synchronously, and
  // the instances it knows now must land before any change it reports later.
  std::lock_guard lock(mutex_);
  if (shutdown_) {
    throw std::logic_error("The ara::com runtime has been shut down");
  }
  // Registration and the first list happen under the same lock, so no availability change can fall
  // between the snapshot and the search joining `searches`.
  auto& state = WatchLocked(deployment);
  // The raw pointer is the key RemoveSearch compares, since an expired weak_ptr cannot be
  // compared. The weak_ptr keeps the core from owning the search.
  state.searches.emplace_back(search.get(), search);
  search->Deliver(ListLocked(state, *search));
  return search;
}

// Unwatches only when the search was actually registered, so each StartFind is balanced by exactly
// one Unwatch.
void RuntimeCore::RemoveSearch(const Search* search) {
  std::lock_guard lock(mutex_);
  auto it = services_.find(search->serviceId_);
  if (it == services_.end()) {
    return;
  }
  auto& state = it->second;
  const auto before = state.searches.size();
  std::erase_if(state.searches, [&](const auto& entry) { return entry.first == search; });
  if (before != state.searches.size()) {
    UnwatchLocked(search->serviceId_);
  }
}

void RuntimeCore::Watch(const ServiceDeployment& deployment) {
  std::lock_guard lock(mutex_);
  WatchLocked(deployment);
}

void RuntimeCore::Unwatch(std::uint16_t serviceId) {
  std::lock_guard lock(mutex_);
  UnwatchLocked(serviceId);
}

// Creates the service entry if needed. Only the first watcher describes the deployment and seeds
// `offered` from FindService; later watchers only raise the count. For example, 0 becomes 1 with
// transport calls, and 1 becomes 2 without. After shutdown the count still moves, but the
// transport is left alone.
RuntimeCore::ServiceState& RuntimeCore::WatchLocked(const ServiceDeployment& deployment) {
  auto& state = services_[deployment.serviceId];
  state.interfaceName = deployment.interfaceName;
  if (state.watchers == 0 && !shutdown_) {
    transport_->Describe(deployment);
  }
  if (state.watchers++ == 0 && !shutdown_) {
    for (const auto instanceId : transport_->FindService(deployment.serviceId)) {
      state.offered[instanceId] = MakeInfoLocked(state, deployment.serviceId, instanceId);
    }
  }
  return state;
}

// An unknown service or a zero count is ignored, so an extra Unwatch cannot drive the count
// negative. The last watcher clears `offered` and ends the transport's search, but the entry stays
// in `services_`.
void RuntimeCore::UnwatchLocked(std::uint16_t serviceId) {
  auto it = services_.find(serviceId);
  if (it == services_.end() || it->second.watchers == 0) {
    return;
  }
  if (--it->second.watchers == 0) {
    it->second.offered.clear();
    if (!shutdown_) {
      transport_->StopFindService(serviceId);
    }
  }
}

// Ignores unwatched services and reports that change nothing, such as a second offer of an
// instance already offered.
void RuntimeCore::OnAvailability(std::uint16_t serviceId, std::uint16_t instanceId, bool offered) {
  std::vector<PendingCall> failed;
  {
    std::lock_guard lock(mutex_);
    auto it = services_.find(serviceId);
    if (it == services_.end() || it->second.watchers == 0) {
      return;
    }
    auto& state = it->second;
    if (offered == state.offered.contains(instanceId)) {
      return;
    }
    if (offered) {
      state.offered[instanceId] = MakeInfoLocked(state, serviceId, instanceId);
    } else {
      state.offered.erase(instanceId);
      // Every call waiting on the withdrawn instance leaves `pending_` here and is failed once the
      // lock is released.
      for (auto call = pending_.begin(); call != pending_.end();) {
        if (call->second.serviceId == serviceId && call->second.instanceId == instanceId) {
          failed.push_back(std::move(call->second));
          call = pending_.erase(call);
        } else {
          ++call;
        }
      }
    }
    Trace().LogInfo() << "Service " << state.interfaceName << " instance " << instanceId
                      << (offered ? " offered" : " no longer offered");
    // Each search whose filter matches gets the whole new list. A search already being destroyed
    // fails the lock and is skipped.
    for (const auto& [raw, weak] : state.searches) {
      if (auto search = weak.lock(); search && search->Matches(instanceId)) {
        search->Deliver(ListLocked(state, *search));
      }
    }
  }
  // A call to an instance that went away is never answered.
  for (auto& call : failed) {
    call.callback(nullptr);
  }
}

// Everything about the call is recorded under the lock. The message is traced and sent after the
// lock is released, and the returned ticket forgets the call when destroyed.
std::unique_ptr<CallTicket> RuntimeCore::Call(std::uint16_t serviceId, std::uint16_t instanceId, std::uint16_t methodId,
                                              std::vector<std::uint8_t> payload, ReplyCallback callback) {
  transport::Message message;
  std::unique_ptr<CallTicket> ticket;
  {
    std::lock_guard lock(mutex_);
    auto it = services_.find(serviceId);
    if (shutdown_ || it == services_.end() || !it->second.offered.contains(instanceId)) {
      throw ServiceNotAvailableException();
    }
    // Session 0 is never used, so 65535 waiting calls occupy every other value. Without this check
    // the search below would never end.
    if (pending_.size() >= 0xFFFF) {
      throw TransportException();  // every session id is waiting for an answer
    }
    // Starts at the next session, wraps at 16 bits, and skips 0 and sessions still waiting.
    // Example: with nextSession_ 65535 and 65535 busy, it tries 0 (skipped), then takes 1, and
    // nextSession_ becomes 2.
    std::uint16_t session = nextSession_;
    while (session == 0 || pending_.contains(session)) {
      ++session;
    }
    nextSession_ = static_cast<std::uint16_t>(session + 1);
    // Unique per call over 64 bits, unlike the session, which wraps and is reused.
    const std::uint64_t id = nextCallId_++;
    pending_.emplace(session, PendingCall{serviceId, instanceId, methodId, std::move(callback), id});
    ticket = std::make_unique<PendingCallTicket>(weak_from_this(), session, id);
    message.serviceId = serviceId;
    message.instanceId = instanceId;
    message.methodId = methodId;
    message.clientId = transport_->ClientId();
    message.sessionId = session;
    message.type = transport::MessageType::kRequest;
    message.payload = std::move(payload);
  }
  TraceMessage("sent", message);
  transport_->Send(std::move(message));
  return ticket;
}

// The id check means a ticket of an answered call never cancels a newer call that got the same
// session.
void RuntimeCore::Forget(std::uint16_t session, std::uint64_t callId) {
  ReplyCallback callback;  // declared before the lock: released after it
  std::lock_guard lock(mutex_);
  auto it = pending_.find(session);
  if (it == pending_.end() || it->second.id != callId) {
    return;  // answered, failed or forgotten already
  }
  // Moved into `callback`, so whatever it captured is destroyed with the lock free.
  callback = std::move(it->second.callback);
  // Under the lock, so that the transport hears of it before a later call reuses the session.
  if (!shutdown_) {
    transport_->Forget(it->second.serviceId, it->second.instanceId, session);
  }
  pending_.erase(it);
}

// Stamps the arrival once, so notification sinks and a waiting caller see the moment of receipt.
void RuntimeCore::OnMessage(transport::Message message) {
  message.arrival = std::chrono::steady_clock::now();
  TraceMessage("received", message);
  if (message.type == transport::MessageType::kNotification) {
    // Sinks are copied as shared pointers, so a RemoveRoute that runs meanwhile cannot destroy a
    // sink while it runs.
    std::vector<std::shared_ptr<NotificationSink>> sinks;
    {
      std::lock_guard lock(mutex_);
      const RouteKey key{message.serviceId, message.instanceId, message.methodId};
      // A linear scan over all routes; every route with the same service, instance and event gets
      // the payload.
      for (const auto& [token, route] : routes_) {
        if (route.key == key) {
          sinks.push_back(route.sink);
        }
      }
    }
    for (const auto& sink : sinks) {
      (*sink)(message.payload, message.arrival);
    }
    return;
  }
  if (message.type != transport::MessageType::kResponse && message.type != transport::MessageType::kError) {
    return;  // a consumer takes no requests
  }
  ReplyCallback callback;
  {
    std::lock_guard lock(mutex_);
    // A response or error counts only if service, instance and method also match the call waiting
    // on that session. Both types complete the call, and the callback reads which one it got.
    auto it = pending_.find(message.sessionId);
    if (it == pending_.end() || it->second.serviceId != message.serviceId ||
        it->second.instanceId != message.instanceId || it->second.methodId != message.methodId) {
      // Late (its call was forgotten or failed) or stray: nobody waits for it.
      if (strayAnswerTrace_.Allow(message.arrival)) {
        Trace().LogInfo() << "Answer of service " << message.serviceId << " method " << message.methodId << " session "
                          << message.sessionId << " dropped: no call waits for it"
                          << transport::HeldBackNote(strayAnswerTrace_.TakeHeldBack());
      }
      return;
    }
    callback = std::move(it->second.callback);
    pending_.erase(it);
  }
  // Completed here, on the receiving thread, so that an answer never waits for a pool worker.
  callback(&message);
}

// Tokens only grow over 64 bits, so a removed token is not handed out again.
std::uint64_t RuntimeCore::AddRoute(std::uint16_t serviceId, std::uint16_t instanceId, std::uint16_t eventId,
                                    NotificationSink sink) {
  std::lock_guard lock(mutex_);
  const auto token = nextRoute_++;
  routes_.emplace(token, Route{{serviceId, instanceId, eventId}, std::make_shared<NotificationSink>(std::move(sink))});
  return token;
}

// An unknown token is ignored. A copy of the sink that OnMessage is running still finishes; this
// does not wait for it.
void RuntimeCore::RemoveRoute(std::uint64_t token) {
  std::shared_ptr<NotificationSink> sink;
  std::lock_guard lock(mutex_);
  if (auto it = routes_.find(token); it != routes_.end()) {
    sink = std::move(it->second.sink);  // `sink` is declared before the lock: released after it
    routes_.erase(it);
  }
}

// Counted per service, instance and event group. Two Subscribes tell the transport once; the first
// Unsubscribe only lowers the count to 1, and the second erases the entry and tells the transport.
// After shutdown the counts are still kept.
void RuntimeCore::Subscribe(std::uint16_t serviceId, std::uint16_t instanceId, std::uint16_t eventgroupId) {
  std::lock_guard lock(mutex_);
  if (++subscriptions_[{serviceId, instanceId, eventgroupId}] == 1 && !shutdown_) {
    transport_->Subscribe(serviceId, instanceId, eventgroupId);
  }
}

// Unsubscribing a key never subscribed is ignored.
void RuntimeCore::Unsubscribe(std::uint16_t serviceId, std::uint16_t instanceId, std::uint16_t eventgroupId) {
  std::lock_guard lock(mutex_);
  auto it = subscriptions_.find({serviceId, instanceId, eventgroupId});
  if (it == subscriptions_.end() || --it->second > 0) {
    return;
  }
  subscriptions_.erase(it);
  if (!shutdown_) {
    transport_->Unsubscribe(serviceId, instanceId, eventgroupId);
  }
}

// Logs only when enabled, and only header fields and the payload's size, never its bytes.
void RuntimeCore::TraceMessage(const char* direction, const transport::Message& message) const {
  if (!traceMessages_) {
    return;
  }
  Trace().LogDebug() << "Message " << direction << ": service " << message.serviceId << " instance "
                     << message.instanceId << " method/event " << message.methodId << " client " << message.clientId
                     << " session " << message.sessionId << " type " << static_cast<unsigned>(message.type)
                     << " return code " << static_cast<unsigned>(message.returnCode) << " payload "
                     << message.payload.size() << " bytes";
}

}  // namespace ara::com::internal
