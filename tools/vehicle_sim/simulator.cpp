/*
 * Runs the simulated vehicle. The constructor builds one ServiceProvider per service over an
 * ObservingTransport, sets a Get handler for each field and a Set handler where the field has one,
 * and writes the scenario's values into the providers, which hold the field values. Start offers
 * the services if the scenario says so and schedules the timeline on the timers. HandleLine parses
 * commands from standard input, and Execute applies them. OnRequest reports each request and
 * answers it at once or after a delay, in the mode set by the scenario or by the latest answer
 * command. mutex_ guards answers_, stopping_ and quit_, and it keeps each change of a field's
 * value together with its notification. Every outcome goes out as an event through Emit.
 */
#include "tools/vehicle_sim/simulator.h"

#include <exception>
#include <string>
#include <vector>

#include "service_types/chargingmanagementcore/proxy/chargingmanagementcore_common.h"
#include "service_types/routebasedenergycontents/proxy/routebasedenergycontents_common.h"
#include "service_types/tlv/errors.h"

namespace orik::vehicleSim {

namespace transport = ara::com::transport;
namespace tlv = zrt::services::tlv;

namespace {

// Passes everything through and tells the simulator about subscriptions as well, which the
// provider keeps to itself.
class ObservingTransport final : public transport::Transport {
 public:
  using Observer = std::function<void(std::uint16_t eventgroupId, bool subscribed)>;
  ObservingTransport(std::unique_ptr<transport::Transport> inner, std::uint16_t serviceId, Observer observer)
      : inner_(std::move(inner)), serviceId_(serviceId), observer_(std::move(observer)) {}

  // The provider's own subscription handler runs first. The observer hears only of subscriptions
  // to this service at kInstanceId.
  void Start(transport::TransportHandlers handlers) override {
    auto provider = std::move(handlers.onSubscription);
    handlers.onSubscription = [this, provider](std::uint16_t serviceId, std::uint16_t instanceId,
                                               std::uint16_t eventgroupId, std::uint16_t clientId, bool subscribed) {
      if (provider) {
        provider(serviceId, instanceId, eventgroupId, clientId, subscribed);
      }
      if (serviceId == serviceId_ && instanceId == kInstanceId) {
        observer_(eventgroupId, subscribed);
      }
    };
    inner_->Start(std::move(handlers));
  }
  void Stop() override { inner_->Stop(); }
  std::uint16_t ClientId() const override { return inner_->ClientId(); }
  void Describe(const ara::com::ServiceDeployment& deployment) override { inner_->Describe(deployment); }
  std::vector<std::uint16_t> FindService(std::uint16_t serviceId) override { return inner_->FindService(serviceId); }
  void StopFindService(std::uint16_t serviceId) override { inner_->StopFindService(serviceId); }
  void Subscribe(std::uint16_t serviceId, std::uint16_t instanceId, std::uint16_t eventgroupId) override {
    inner_->Subscribe(serviceId, instanceId, eventgroupId);
  }
  void Unsubscribe(std::uint16_t serviceId, std::uint16_t instanceId, std::uint16_t eventgroupId) override {
    inner_->Unsubscribe(serviceId, instanceId, eventgroupId);
  }
  void OfferService(std::uint16_t serviceId, std::uint16_t instanceId) override {
    inner_->OfferService(serviceId, instanceId);
  }
  void StopOfferService(std::uint16_t serviceId, std::uint16_t instanceId) override {
    inner_->StopOfferService(serviceId, instanceId);
  }
  void Notify(transport::Message message, std::uint16_t eventgroupId) override {
    inner_->Notify(std::move(message), eventgroupId);
  }
  void NotifySubscriber(transport::Message message, std::uint16_t eventgroupId, std::uint16_t subscriberId) override {
    inner_->NotifySubscriber(std::move(message), eventgroupId, subscriberId);
  }
  void Send(transport::Message message) override { inner_->Send(std::move(message)); }
  void Forget(std::uint16_t serviceId, std::uint16_t instanceId, std::uint16_t sessionId) override {
    inner_->Forget(serviceId, instanceId, sessionId);
  }
  void PostHeartbeat(std::function<void()> answered) override { inner_->PostHeartbeat(std::move(answered)); }

 private:
  std::unique_ptr<transport::Transport> inner_;
  std::uint16_t serviceId_;
  Observer observer_;
};

// Any service other than ChargingManagementCore gets the RouteBasedEnergyContents deployment.
// Either deployment is the default one with the overrides applied.
ara::com::ServiceDeployment DeploymentOf(Service service, const ara::com::DeploymentOverrides& overrides) {
  using zrt::services::chargingmanagementcore::ChargingManagementCore;
  using zrt::services::routebasedenergycontents::RouteBasedEnergyContents;
  return service == Service::kChargingManagementCore
             ? overrides.Apply(ChargingManagementCore::DefaultDeployment(), ChargingManagementCore::kDescription)
             : overrides.Apply(RouteBasedEnergyContents::DefaultDeployment(), RouteBasedEnergyContents::kDescription);
}

// Puts `incoming` elements into `stored`. Elements with equal values of the identity member are
// one entity: an incoming element takes the place of the stored elements of its identity (at
// most one of them stays), or is added when there is none. An element without the identity
// member names no entity, as the gateway's write of the reset-to-factory data does: it stands for
// the field, and takes the place of all of the field's elements. A notification's element takes
// the place whole; a write's element, which carries only what changes, goes over the members of
// the (first) element it replaces.
void MergeElements(nlohmann::json& stored, const nlohmann::json& incoming, std::string_view identity, bool memberwise) {
  const std::string key(identity);
  // An empty identity makes every element anonymous, so each change replaces the field or is
  // merged into its first element.
  const auto named = [&](const nlohmann::json& element) { return !key.empty() && element.contains(key); };
  const auto merged = [&](nlohmann::json& old, const nlohmann::json& element) {
    if (memberwise) {
      // update overwrites the members that the element carries and keeps the others. For example,
      // {id:1,a:1} updated with {a:5} becomes {id:1,a:5}.
      old.update(element);
      return std::move(old);
    }
    return element;
  };
  nlohmann::json anonymous = nlohmann::json::array();
  for (const nlohmann::json& element : incoming) {
    if (!named(element)) {
      anonymous.push_back(element);
    }
  }
  // Example of a write: stored is [{id:1,a:1},{id:2,a:2}] and incoming is [{a:5}]. The result is
  // [{id:1,a:5}], and element 2 is gone. Two or more anonymous elements replace the stored list
  // outright. A single anonymous element also does when nothing is stored.
  if (anonymous.size() == 1 && !stored.empty()) {
    stored = nlohmann::json::array({merged(stored[0], anonymous[0])});
  } else if (!anonymous.empty()) {
    stored = std::move(anonymous);
  }
  for (const nlohmann::json& element : incoming) {
    if (!named(element)) {
      continue;
    }
    nlohmann::json kept = nlohmann::json::array();
    bool placed = false;
    for (nlohmann::json& candidate : stored) {
      // After the first match, later stored elements with the same identity are dropped. So
      // [{id:1,a:1},{id:1,a:2}] notified with {id:1,a:3} becomes [{id:1,a:3}], at the first
      // element's position.
      if (!named(candidate) || candidate[key] != element[key]) {
        kept.push_back(std::move(candidate));
      } else if (!placed) {
        kept.push_back(merged(candidate, element));
        placed = true;
      }
    }
    if (!placed) {
      // An identity not yet stored is appended at the end.
      kept.push_back(element);
    }
    // The list is rebuilt once for each incoming named element, so two incoming elements with the
    // same identity are applied in order, the later over the earlier.
    stored = std::move(kept);
  }
}

// The refusal of a change that would leave the field more elements than a field value may hold,
// which its coding would refuse once the value is read back.
std::string TooManyElements(std::string_view what, const FieldInfo& field, std::size_t count) {
  // The limit is tlv::kMaxListEntries, the bound checked by RefuseLongList on input.
  return std::string(what) + " of " + std::string(field.name) + " refused: the field would hold " +
         std::to_string(count) + " elements, more than " + std::to_string(tlv::kMaxListEntries);
}

}  // namespace

// One per service. The provider is built over this deployment, which also gives the method and
// event ids.
struct VehicleSimulator::Endpoint {
  Service service;
  ara::com::ServiceDeployment deployment;
  std::unique_ptr<ara::com::ServiceProvider> provider;
};

VehicleSimulator::VehicleSimulator(Options options) : options_(std::move(options)) {
  for (const Command& answer : options_.scenario.answers) {
    // Scenario answers are keyed by field and method; a later entry for the same pair replaces an
    // earlier one.
    answers_[{answer.field, answer.method}] = answer.answer;
  }
  for (const Service service : {Service::kChargingManagementCore, Service::kRouteBasedEnergyContents}) {
    auto endpoint = std::make_unique<Endpoint>();
    endpoint->service = service;
    endpoint->deployment = DeploymentOf(service, options_.deployments);
    // The observer carries the service into OnSubscription, since the transport reports only the
    // eventgroup.
    auto observed = std::make_unique<ObservingTransport>(options_.makeTransport(endpoint->deployment),
                                                         endpoint->deployment.serviceId,
                                                         [this, service](std::uint16_t eventgroupId, bool subscribed) {
                                                           OnSubscription(service, eventgroupId, subscribed);
                                                         });
    endpoint->provider =
        std::make_unique<ara::com::ServiceProvider>(endpoint->deployment, kInstanceId, std::move(observed));
    for (const FieldInfo& field : Fields()) {
      if (field.service != service) {
        continue;
      }
      auto handlerFor = [this, &field](Method method) {
        return
            [this, &field, method](const transport::Message& request, ara::com::ServiceProvider::Responder responder) {
              OnRequest(field, method, request, std::move(responder));
            };
      };
      endpoint->provider->SetMethodHandler(endpoint->deployment.MethodId(field.getMethodIndex),
                                           handlerFor(Method::kGet));
      // Only a field with a set method index gets a Set handler.
      if (field.setMethodIndex) {
        endpoint->provider->SetMethodHandler(endpoint->deployment.MethodId(*field.setMethodIndex),
                                             handlerFor(Method::kSet));
      }
    }
    endpoints_[service] = std::move(endpoint);
  }
  // The providers hold the fields' values; they start as the scenario has them.
  for (const auto& [field, value] : options_.scenario.fields) {
    // The values are stored before any offer, so the first Get or subscriber already sees the
    // scenario's value.
    EndpointOf(field->service).provider->SetField(EventIdOf(*field), field->encode(value));
  }
}

VehicleSimulator::~VehicleSimulator() {
  {
    std::lock_guard lock(mutex_);
    // Under the lock, stopping_ stops Later from scheduling anything more, including a timeline
    // loop or an answer already running.
    stopping_ = true;
  }
  options_.timers->Clear();
  // The map stays as it is: receiving threads still read the deployments until their provider
  // is gone.
  for (auto& [service, endpoint] : endpoints_) {
    // Resetting each provider stops its transport, and the observer's callbacks into this object
    // stop with it.
    endpoint->provider.reset();
  }
}

void VehicleSimulator::Start() {
  if (options_.scenario.offerAtStart) {
    // An offer command with no service offers both services.
    Command offer;
    offer.kind = Command::Kind::kOffer;
    Execute(offer);
  }
  ScheduleTimeline();
}

void VehicleSimulator::ScheduleTimeline() {
  for (const TimedCommand& timed : options_.scenario.timeline) {
    // Each command runs at its offset from the time of scheduling.
    Later(timed.at, [this, command = timed.command] { Execute(command); });
  }
  if (options_.scenario.loop.count() > 0 && !options_.scenario.timeline.empty()) {
    // Reschedules the whole timeline one loop period after this pass. With a loop of 10000 ms and
    // commands at 0 and 2000 ms, both repeat every 10 s. A loop of zero or an empty timeline runs
    // the timeline once.
    Later(options_.scenario.loop, [this] { ScheduleTimeline(); });
  }
}

void VehicleSimulator::Later(std::chrono::milliseconds delay, Timers::Task task) {
  std::lock_guard lock(mutex_);
  if (!stopping_) {
    options_.timers->After(delay, std::move(task));
  }
}

void VehicleSimulator::HandleLine(std::string_view line) {
  // A line of only spaces, tabs or CR is ignored without an event; the CR allows input with CRLF
  // line ends.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
    return;
  }
  Command command;
  try {
    // A CommandError message is passed on as it is; any other exception gets a "command: " prefix.
    command = ParseCommand(ParseJson(line, "command"));
  } catch (const CommandError& e) {
    Emit({{"event", "error"}, {"message", e.what()}});
    return;
  } catch (const std::exception& e) {
    // Whatever else a line runs into refuses that line only: the commands after it still come.
    Emit({{"event", "error"}, {"message", std::string("command: ") + e.what()}});
    return;
  }
  Execute(command);
}

void VehicleSimulator::RefuseOverlongLine(std::size_t maxLength) {
  Emit({{"event", "error"},
        {"message", "command: line longer than " + std::to_string(maxLength) +
                        " bytes refused; the rest of it, up to its newline, is skipped"}});
}

void VehicleSimulator::Execute(const Command& command) {
  switch (command.kind) {
    case Command::Kind::kNotify: {
      // The notified elements change the field's value, and the notification carries that value.
      std::lock_guard lock(mutex_);
      nlohmann::json value = Value(*command.field);
      // A notification replaces whole elements, so members it leaves out are dropped from the
      // stored element.
      MergeElements(value, command.value, command.field->identityMember, false);
      // An over-limit result is reported and nothing is sent.
      if (value.size() > tlv::kMaxListEntries) {
        Emit({{"event", "error"}, {"message", TooManyElements("command: notify", *command.field, value.size())}});
        break;
      }
      NotifyLocked(*command.field, value);
      break;
    }
    case Command::Kind::kAnswer: {
      std::lock_guard lock(mutex_);
      answers_[{command.field, command.method}] = command.answer;
      break;
    }
    case Command::Kind::kOffer:
    case Command::Kind::kStopOffer:
      // Each affected service emits its own offer or stop_offer event.
      for (const auto& [service, endpoint] : endpoints_) {
        if (command.service && *command.service != service) {
          continue;
        }
        if (command.kind == Command::Kind::kOffer) {
          endpoint->provider->Offer();
        } else {
          endpoint->provider->StopOffer();
        }
        Emit({{"event", command.kind == Command::Kind::kOffer ? "offer" : "stop_offer"},
              {"service", ServiceName(service)}});
      }
      break;
    case Command::Kind::kQuit: {
      {
        std::lock_guard lock(mutex_);
        // Only the first quit is reported and calls onQuit; later quits do nothing.
        if (quit_) {
          return;
        }
        quit_ = true;
      }
      Emit({{"event", "quit"}});
      if (options_.onQuit) {
        options_.onQuit();
      }
      break;
    }
  }
}

// Reports the request, chooses the answer mode, and builds the reply payload. The reply then goes
// out here or from a timer, through the answer lambda.
void VehicleSimulator::OnRequest(const FieldInfo& field, Method method, const transport::Message& request,
                                 ara::com::ServiceProvider::Responder responder) {
  nlohmann::json event{{"event", "request"},
                       {"service", ServiceName(field.service)},
                       {"field", field.name},
                       {"method", MethodName(method)}};
  nlohmann::json written;
  AnswerMode mode;
  std::vector<std::uint8_t> payload;
  if (method == Method::kSet) {
    try {
      // A payload that cannot be decoded leaves written null; the decoding error goes into the
      // request event.
      written = field.decode(request.payload);
      event["value"] = written;
    } catch (const std::exception& e) {
      event["error"] = e.what();
    }
  }
  {
    std::lock_guard lock(mutex_);
    // Without a stored mode, the default AnswerMode applies.
    if (auto it = answers_.find({&field, method}); it != answers_.end()) {
      mode = it->second;
    }
  }
  if (method == Method::kGet) {
    auto stored = EndpointOf(field.service).provider->Field(EventIdOf(field));
    // A Get with nothing stored is answered with an empty field value.
    payload = stored ? std::move(*stored) : field.encode(nlohmann::json::array());
  } else {
    // A Set answers with the payload it received.
    payload = request.payload;
  }
  if (method == Method::kSet && written.is_null()) {
    // This overrides whatever return code the answer mode set.
    mode.returnCode = 0x09;  // a write the vehicle cannot read: malformed message
  }
  Emit(std::move(event));
  // With "never" the request is reported but never answered, and a Set changes nothing.
  if (mode.never) {
    return;
  }
  // The lambda carries copies of the mode, the decoded write, the payload and the responder, so it
  // can run later on a timer thread.
  auto answer = [this, &field, method, mode, written, payload = std::move(payload), responder]() mutable {
    // A write notified after its answer keeps the lock through the answer, so that no other change
    // of the field comes between them and the notification carries the value the write left.
    std::unique_lock lock(mutex_, std::defer_lock);
    nlohmann::json value;
    // Only a Set answered with return code 0 changes the field; any other code leaves the value as
    // it was.
    if (mode.returnCode == 0 && method == Method::kSet) {
      lock.lock();
      value = Value(field);
      MergeElements(value, written, field.identityMember, true);
      // The write is merged first and the mode's "with" elements second, so members given in
      // "with" win over the write's.
      MergeElements(value, mode.with, field.identityMember, true);
      if (value.size() > tlv::kMaxListEntries) {
        // The vehicle cannot hold the value the write would leave: it refuses the write and keeps
        // the value it has.
        Emit({{"event", "error"}, {"message", TooManyElements("Set", field, value.size())}});
        mode.returnCode = 0x01;  // E_NOT_OK
        lock.unlock();
      } else {
        EndpointOf(field.service).provider->SetField(EventIdOf(field), field.encode(value));
        if (mode.notify == NotifyAround::kBefore) {
          NotifyLocked(field, value);
        }
        // With notify "after", the lock stays held through the reply and the answer event, until
        // the notification below.
        if (mode.notify != NotifyAround::kAfter) {
          lock.unlock();
        }
      }
    }
    // A non-zero return code is sent with an empty payload.
    responder.Reply(mode.returnCode, mode.returnCode == 0 ? std::move(payload) : std::vector<std::uint8_t>{});
    // Reported once sent: whatever the simulator sends after the report follows the answer.
    Emit({{"event", "answer"},
          {"service", ServiceName(field.service)},
          {"field", field.name},
          {"method", MethodName(method)},
          {"return_code", mode.returnCode}});
    // The lock is held only here: a successful Set whose notification comes after the answer.
    if (lock.owns_lock()) {
      NotifyLocked(field, value);
    }
  };
  if (mode.delay.count() == 0) {
    // With no delay, the answer goes out on the receiving thread, inside the request handler.
    answer();
  } else {
    Later(mode.delay, std::move(answer));
  }
}

void VehicleSimulator::OnSubscription(Service service, std::uint16_t eventgroupId, bool subscribed) {
  nlohmann::json fields = nlohmann::json::array();
  const Endpoint& endpoint = EndpointOf(service);
  for (const FieldInfo& field : Fields()) {
    // Lists the fields whose event belongs to the eventgroup that was subscribed or unsubscribed.
    if (field.service == service && endpoint.deployment.Event(field.eventIndex).eventgroupId == eventgroupId) {
      fields.push_back(field.name);
    }
  }
  Emit({{"event", "subscription"},
        {"service", ServiceName(service)},
        {"eventgroup", eventgroupId},
        {"fields", fields},
        {"subscribed", subscribed}});
  // The provider has sent the new subscriber each field's value already.
}

// The caller holds mutex_. The event is emitted before the notification is sent.
void VehicleSimulator::NotifyLocked(const FieldInfo& field, const nlohmann::json& value) {
  Emit({{"event", "notify"}, {"service", ServiceName(field.service)}, {"field", field.name}, {"value", value}});
  EndpointOf(field.service).provider->Notify(EventIdOf(field), field.encode(value));
}

nlohmann::json VehicleSimulator::Value(const FieldInfo& field) const {
  const auto stored = EndpointOf(field.service).provider->Field(EventIdOf(field));
  // With nothing stored, the value is an empty array, the same as an empty field.
  return stored ? field.decode(*stored) : nlohmann::json::array();
}

std::uint16_t VehicleSimulator::EventIdOf(const FieldInfo& field) const {
  return EndpointOf(field.service).deployment.Event(field.eventIndex).eventId;
}

const ara::com::ServiceDeployment& VehicleSimulator::Deployment(Service service) const {
  return EndpointOf(service).deployment;
}

VehicleSimulator::Endpoint& VehicleSimulator::EndpointOf(Service service) const {
  // at throws for a service without an endpoint; the constructor builds one for each of the two
  // services.
  return *endpoints_.at(service);
}

std::string EventLine(const nlohmann::json& event) {
  // One compact line, with no indentation. Invalid UTF-8 in a string is replaced, so the dump does
  // not throw.
  return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void VehicleSimulator::Emit(nlohmann::json event) {
  // Every event is stamped with the timers' clock in milliseconds.
  event["t_ms"] = options_.timers->Now().count();
  if (options_.events) {
    options_.events(event);
  }
}

}  // namespace orik::vehicleSim
