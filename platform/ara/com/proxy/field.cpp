/*
 * SharedEvent is kept once per field address and instance identifier. It registers a notification
 * route with the core, decodes each payload once and pushes the sample to every attached
 * SampleReceiver; the first Attach subscribes the event group and the last Detach unsubscribes it.
 * A SampleReceiver buffers pushed samples, and Update moves them into the cache that Cached reads,
 * following the update policy. A handler, if set, is posted to the receiver's strand once for each
 * batch of pushes that arrives before it runs.
 */
#include "ara/com/proxy/field.h"

#include <iterator>
#include <map>
#include <utility>

namespace ara::com::internal::proxy {

SampleReceiver::SampleReceiver(std::shared_ptr<Strand> strand, std::string_view fieldName)
    : strand_(std::move(strand)), fieldName_(fieldName) {}

// Returns true only for the first Configure since the receiver was unsubscribed. Any
// reconfiguration drops both the buffered and the cached samples.
bool SampleReceiver::Configure(EventCacheUpdatePolicy policy, std::size_t cacheSize) {
  std::lock_guard lock(mutex_);
  const bool first = !subscribed_;
  subscribed_ = true;
  policy_ = policy;
  cacheSize_ = cacheSize;
  received_.clear();
  cache_.clear();
  return first;
}

// Drops unread samples but keeps cache_, so samples already taken stay readable until Cleanup.
// Returns whether it was subscribed.
bool SampleReceiver::Stop() {
  std::lock_guard lock(mutex_);
  const bool was = subscribed_;
  subscribed_ = false;
  received_.clear();
  return was;
}

void SampleReceiver::SetHandler(std::function<void()> handler) {
  // Shared, so RunHandler can call the handler after releasing the lock; an empty function clears
  // it.
  auto shared = handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
  std::lock_guard lock(mutex_);
  handler_ = std::move(shared);
}

void SampleReceiver::Push(const ErasedSample& sample, ArrivalTime arrival) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    if (!subscribed_) {
      return;
    }
    received_.push_back({sample, arrival});
    // Keeps only the newest cacheSize_ samples. With a size of 2, pushing a, b and c leaves b and
    // c; with 0, every sample is dropped at once.
    while (received_.size() > cacheSize_) {
      received_.pop_front();
    }
    // handlerQueued_ merges pushes: all samples that arrive before the posted run starts lead to a
    // single handler call.
    if (handler_ && !handlerQueued_) {
      handlerQueued_ = true;
      post = true;
    }
  }
  if (post) {
    strand_->Post([weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        self->RunHandler();
      }
    });
  }
}

bool SampleReceiver::Update(const std::function<bool(const void* sample)>& keep) {
  // Serializes Updates so two cannot interleave their batches.
  std::lock_guard updating(updateMutex_);
  std::deque<Stamped> fresh;
  {
    std::lock_guard lock(mutex_);
    // Taking received_ out keeps Push unblocked while `keep` runs without mutex_.
    fresh.swap(received_);
  }
  if (keep) {
    std::erase_if(fresh, [&](const Stamped& stamped) { return !keep(stamped.sample.get()); });
  }
  std::lock_guard lock(mutex_);
  // kLastN replaces the cache, so an Update with nothing new leaves it empty. Otherwise samples
  // are appended and only the newest cacheSize_ are kept: cache [a,b] with size 3 plus [c,d] gives
  // [b,c,d].
  if (policy_ == EventCacheUpdatePolicy::kLastN) {
    cache_.clear();
  }
  cache_.insert(cache_.end(), fresh.begin(), fresh.end());
  if (cache_.size() > cacheSize_) {
    cache_.erase(cache_.begin(), cache_.end() - static_cast<std::ptrdiff_t>(cacheSize_));
  }
  // True only if at least one new sample survived the filter.
  return !fresh.empty();
}

template <typename T>
std::vector<T> SampleReceiver::CachedPart(T Stamped::*part) const {
  std::lock_guard lock(mutex_);
  std::vector<T> parts;
  parts.reserve(cache_.size());
  for (const auto& stamped : cache_) {
    parts.push_back(stamped.*part);
  }
  return parts;
}

std::vector<ErasedSample> SampleReceiver::Cached() const {
  return CachedPart(&Stamped::sample);
}

std::vector<ArrivalTime> SampleReceiver::CachedArrivals() const {
  return CachedPart(&Stamped::arrival);
}

void SampleReceiver::Cleanup() {
  std::lock_guard lock(mutex_);
  cache_.clear();
}

void SampleReceiver::RunHandler() {
  std::shared_ptr<const std::function<void()>> handler;
  {
    std::lock_guard lock(mutex_);
    // Cleared before the handler runs, so a push during the handler posts another run.
    handlerQueued_ = false;
    handler = handler_;
  }
  if (!handler) {
    return;
  }
  try {
    (*handler)();
  } catch (const std::exception& e) {
    TraceReceiveHandlerException(fieldName_, &e);
  } catch (...) {
    TraceReceiveHandlerException(fieldName_, nullptr);
  }
}

// Reuses the live event only if it was made for the same core and service id. Otherwise a new one
// replaces the entry. Register runs after the shared_ptr exists because weak_from_this needs an
// owner, which the constructor does not yet have.
std::shared_ptr<SharedEvent> SharedEvent::Acquire(const void* field, std::uint16_t eventIndex, Decoder decode,
                                                  const InstanceIdentifier& instance, const ProxyPort& port) {
  static std::mutex tableMutex;
  static std::map<std::pair<const void*, std::string>, std::weak_ptr<SharedEvent>> table;
  std::lock_guard lock(tableMutex);
  auto& entry = table[{field, std::string(instance.ToString())}];
  auto event = entry.lock();
  if (!event || event->core_ != port.Core() || event->serviceId_ != port.Instance().serviceId) {
    event = std::shared_ptr<SharedEvent>(new SharedEvent(port, eventIndex, decode));
    event->Register();
    entry = event;
  }
  return event;
}

SharedEvent::SharedEvent(const ProxyPort& port, std::uint16_t eventIndex, Decoder decode)
    : core_(port.Core()),
      serviceId_(port.Instance().serviceId),
      instanceId_(port.Instance().instanceId),
      eventId_(port.Deployment().Event(eventIndex).eventId),
      eventgroupId_(port.Deployment().Event(eventIndex).eventgroupId),
      decode_(decode) {}

// Its route leaves the core with it, so no notification reaches a destroyed event.
SharedEvent::~SharedEvent() {
  core_->RemoveRoute(route_);
}

// The core is called after the event's lock is released; the core itself counts the subscription.
void SharedEvent::Attach(std::shared_ptr<SampleReceiver> receiver) {
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    first = receivers_.empty();
    receivers_.push_back(std::move(receiver));
  }
  if (first) {
    core_->Subscribe(serviceId_, instanceId_, eventgroupId_);
  }
}

void SharedEvent::Detach(const SampleReceiver* receiver) {
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    const auto before = receivers_.size();
    std::erase_if(receivers_, [&](const auto& r) { return r.get() == receiver; });
    // Unsubscribes only when the receiver was found and none remain, so detaching an unknown
    // receiver does nothing.
    last = before != receivers_.size() && receivers_.empty();
  }
  if (last) {
    core_->Unsubscribe(serviceId_, instanceId_, eventgroupId_);
  }
}

void SharedEvent::Register() {
  route_ = core_->AddRoute(serviceId_, instanceId_, eventId_,
                           [weak = weak_from_this()](const std::vector<std::uint8_t>& payload, ArrivalTime arrival) {
                             if (auto self = weak.lock()) {
                               self->Deliver(payload, arrival);
                             }
                           });
}

// Receivers are copied, so Push runs without the event's lock. Decoding is skipped when nobody
// listens, and a payload that fails to decode is traced and dropped. One decoded sample is shared
// by all receivers.
void SharedEvent::Deliver(const std::vector<std::uint8_t>& payload, ArrivalTime arrival) {
  std::vector<std::shared_ptr<SampleReceiver>> receivers;
  {
    std::lock_guard lock(mutex_);
    receivers = receivers_;
  }
  if (receivers.empty()) {
    return;
  }
  ErasedSample sample;
  try {
    sample = decode_(payload);
  } catch (const std::exception& e) {
    TraceEventDecodeFailure(e);
    return;
  }
  for (const auto& receiver : receivers) {
    receiver->Push(sample, arrival);
  }
}

}  // namespace ara::com::internal::proxy
