/*
 * Lets several services share one inner transport. For hands out a Part per service id, and each
 * Part holds a shared_ptr to the SharedTransport, so the inner transport outlives every Part. The
 * first Part to start starts the inner transport with demultiplexing handlers; these look up the
 * registered part by service id and call its handlers through Deliver. Later Parts only register.
 * A Part's Stop withdraws the offers it made; the shared Stop then waits until no other thread is
 * inside that part's handlers, removes the part, and stops the inner transport when the last part
 * goes. Every other call is forwarded to the inner transport unchanged.
 */
#include "tools/vehicle_sim/shared_transport.h"

#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orik::vehicleSim {

namespace transport = ara::com::transport;

class SharedTransport::Part final : public transport::Transport {
 public:
  Part(std::shared_ptr<SharedTransport> shared, std::uint16_t serviceId)
      : shared_(std::move(shared)), serviceId_(serviceId) {}
  // After an explicit Stop, this second call finds no offers of its own and no registration for
  // the service, unless the service has been registered again.
  ~Part() override { Stop(); }

  void Start(transport::TransportHandlers handlers) override { shared_->Start(serviceId_, std::move(handlers)); }
  // Withdraws this part's offers: the shared endpoint itself may go on for the other parts.
  void Stop() override {
    std::set<std::uint16_t> offered;
    {
      std::lock_guard lock(mutex_);
      // Swapping under the lock empties offered_ and lets the withdrawals below run without the
      // part's mutex held.
      offered.swap(offered_);
    }
    for (const std::uint16_t instanceId : offered) {
      // Offers are withdrawn before the part is unregistered, while the inner transport is still
      // running.
      Inner().StopOfferService(serviceId_, instanceId);
    }
    shared_->Stop(serviceId_);
  }
  std::uint16_t ClientId() const override { return Inner().ClientId(); }
  void Describe(const ara::com::ServiceDeployment& deployment) override { Inner().Describe(deployment); }
  std::vector<std::uint16_t> FindService(std::uint16_t serviceId) override { return Inner().FindService(serviceId); }
  void StopFindService(std::uint16_t serviceId) override { Inner().StopFindService(serviceId); }
  void Subscribe(std::uint16_t serviceId, std::uint16_t instanceId, std::uint16_t eventgroupId) override {
    Inner().Subscribe(serviceId, instanceId, eventgroupId);
  }
  void Unsubscribe(std::uint16_t serviceId, std::uint16_t instanceId, std::uint16_t eventgroupId) override {
    Inner().Unsubscribe(serviceId, instanceId, eventgroupId);
  }
  void OfferService(std::uint16_t serviceId, std::uint16_t instanceId) override {
    Inner().OfferService(serviceId, instanceId);
    std::lock_guard lock(mutex_);
    // Only instances of the part's own service are recorded. An offer made for another service id
    // passes through but is not withdrawn at Stop.
    if (serviceId == serviceId_) {
      offered_.insert(instanceId);
    }
  }
  void StopOfferService(std::uint16_t serviceId, std::uint16_t instanceId) override {
    {
      std::lock_guard lock(mutex_);
      // The record is dropped before the inner call, so a concurrent Stop does not withdraw the
      // same instance again.
      if (serviceId == serviceId_) {
        offered_.erase(instanceId);
      }
    }
    Inner().StopOfferService(serviceId, instanceId);
  }
  void Notify(transport::Message message, std::uint16_t eventgroupId) override {
    Inner().Notify(std::move(message), eventgroupId);
  }
  void NotifySubscriber(transport::Message message, std::uint16_t eventgroupId, std::uint16_t subscriberId) override {
    Inner().NotifySubscriber(std::move(message), eventgroupId, subscriberId);
  }
  void Send(transport::Message message) override { Inner().Send(std::move(message)); }
  void Forget(std::uint16_t serviceId, std::uint16_t instanceId, std::uint16_t sessionId) override {
    Inner().Forget(serviceId, instanceId, sessionId);
  }
  void PostHeartbeat(std::function<void()> answered) override { Inner().PostHeartbeat(std::move(answered)); }

 private:
  // inner_ is owned by the shared object, which this part keeps alive through shared_.
  transport::Transport& Inner() const { return *shared_->inner_; }

  std::shared_ptr<SharedTransport> shared_;
  std::uint16_t serviceId_;
  std::mutex mutex_;
  std::set<std::uint16_t> offered_;
};

SharedTransport::SharedTransport(std::unique_ptr<transport::Transport> inner) : inner_(std::move(inner)) {}

// Runs only after every Part is gone, since each Part holds a shared_ptr to this object.
SharedTransport::~SharedTransport() {
  inner_->Stop();
}

std::unique_ptr<transport::Transport> SharedTransport::For(std::uint16_t serviceId) {
  // shared_from_this needs this object to be owned by a shared_ptr already, as make_shared in main
  // provides.
  return std::make_unique<Part>(shared_from_this(), serviceId);
}

void SharedTransport::Start(std::uint16_t serviceId, transport::TransportHandlers handlers) {
  std::unique_lock lock(mutex_);
  if (stopped_) {
    throw std::logic_error("Transport already stopped");
  }
  // A second Start for the same service id throws, and the first registration stays as it was. A
  // new part begins with no threads inside its handlers.
  if (!parts_.emplace(serviceId, PartState{std::move(handlers), {}}).second) {
    throw std::logic_error("Transport already started for this service");
  }
  // Only the first registration starts the inner transport; the handlers of later parts are
  // reached through the same demultiplexer.
  if (started_) {
    return;
  }
  started_ = true;
  // The inner start runs without the mutex, which Deliver takes on every call from the inner
  // transport.
  lock.unlock();
  transport::TransportHandlers demux;
  demux.onMessage = [this](transport::Message message) {
    const std::uint16_t serviceId = message.serviceId;
    // The lambda runs inside Deliver before it returns, so capturing the message by reference and
    // moving it into the handler is enough.
    Deliver(serviceId, [&message](const transport::TransportHandlers& part) {
      if (part.onMessage) {
        part.onMessage(std::move(message));
      }
    });
  };
  demux.onAvailability = [this](std::uint16_t serviceId, std::uint16_t instanceId, bool offered) {
    Deliver(serviceId, [&](const transport::TransportHandlers& part) {
      if (part.onAvailability) {
        part.onAvailability(serviceId, instanceId, offered);
      }
    });
  };
  demux.onSubscription = [this](std::uint16_t serviceId, std::uint16_t instanceId, std::uint16_t eventgroupId,
                                std::uint16_t clientId, bool subscribed) {
    Deliver(serviceId, [&](const transport::TransportHandlers& part) {
      if (part.onSubscription) {
        part.onSubscription(serviceId, instanceId, eventgroupId, clientId, subscribed);
      }
    });
  };
  inner_->Start(std::move(demux));
}

// Copies the part's handlers and records the calling thread under the lock, then calls without the
// lock, so a handler may call back into the transport. The Leave guard removes the record when the
// call ends, even through an exception, and wakes any Stop that is waiting.
void SharedTransport::Deliver(std::uint16_t serviceId,
                              const std::function<void(const transport::TransportHandlers&)>& call) {
  transport::TransportHandlers handlers;
  {
    std::lock_guard lock(mutex_);
    const auto it = parts_.find(serviceId);
    if (it == parts_.end()) {
      // A message for a service that has no registered part is dropped.
      return;
    }
    handlers = it->second.handlers;
    it->second.callers.insert(std::this_thread::get_id());
  }
  struct Leave {
    SharedTransport& shared;
    std::uint16_t serviceId;
    ~Leave() {
      std::lock_guard lock(shared.mutex_);
      // The part may have been erased during the call, by a Stop on this same thread, so the
      // lookup is repeated.
      if (const auto it = shared.parts_.find(serviceId); it != shared.parts_.end()) {
        it->second.callers.erase(it->second.callers.find(std::this_thread::get_id()));
      }
      shared.idle_.notify_all();
    }
  } leave{*this, serviceId};
  call(handlers);
}

void SharedTransport::Stop(std::uint16_t serviceId) {
  bool last = false;
  {
    std::unique_lock lock(mutex_);
    const auto it = parts_.find(serviceId);
    if (it == parts_.end()) {
      return;
    }
    // Waits until no thread other than this one is inside the part's handlers. The calling thread
    // is allowed, so a handler that stops its own part does not wait for itself.
    idle_.wait(lock, [&] {
      const auto& callers = it->second.callers;
      return callers.empty() || (callers.size() == callers.count(std::this_thread::get_id()));
    });
    parts_.erase(it);
    // Removing the last part stops the inner transport once; stopped_ then makes any later Start
    // throw.
    last = parts_.empty() && !stopped_;
    stopped_ = stopped_ || last;
  }
  if (last) {
    inner_->Stop();
  }
}

}  // namespace orik::vehicleSim
