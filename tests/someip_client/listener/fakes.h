/*
 * Recording fakes for the listener tests: a SOME/IP-side mediator, proxy wrappers for
 * ChargingManagementCore and RouteBasedEnergyContents, and an RBEC-side mediator. Each fake turns
 * every call into a text line in a Recorder, so tests compare whole call sequences as strings;
 * Text, Call and CallTuple render arguments the same way everywhere. Tests set the wrappers'
 * public fields (proxyNull, cached samples, read answers, arrival times, throwing hooks) before
 * driving the listener. The mediators also record Arrival::Current() beside each relay, so a test
 * can check which arrival time each value was handed on with.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ara/com/internal/runtime_core.h"
#include "interfaces/comm_mngr/comm_mngr_rbec_side_interface.h"
#include "interfaces/comm_mngr/comm_mngr_someip_side_interface.h"
#include "interfaces/vehicle_values/vehicle_values.h"
#include "someip_client/interfaces/charging_management_core_proxy_interface.h"
#include "someip_client/interfaces/route_based_energy_contents_proxy_interface.h"

namespace someip_client_test {

using orik::enums::SOMEIP_RESOURCE_TYPE;
namespace cmc = zrt::services::chargingmanagementcore::datatypes;
namespace rbec = zrt::services::routebasedenergycontents::datatypes;

// Sets an optional member from a plain number (enumerations included).
template <typename Opt, typename V>
void Put(Opt& member, V value) {
  // The cast lets a plain unsigned fill an optional of an enumeration or a narrower integer, e.g.
  // Put(element.type, 1) stores the enumerator whose value is 1; Opt must expose value_type.
  member = static_cast<typename Opt::value_type>(value);
}

// Resource types appear as numbers in the recorded lines, e.g. "Subscribe " followed by the
// enumerator's value.
inline unsigned Num(SOMEIP_RESOURCE_TYPE type) {
  return static_cast<unsigned>(type);
}

// Lets Text recurse into std::vector arguments; only std::vector with the default allocator
// matches.
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

// Renders one value as the tests expect it: enumerations as numbers, "-" for absent.
template <typename T>
std::string Text(const T& value) {
  // The branch order matters: enumerations first, because std::to_string has no enum overload, and
  // bool before the last branch, where std::to_string(true) would give "1".
  if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<std::uint32_t>(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value;
  } else if constexpr (std::is_floating_point_v<T>) {
    // A stream gives the short form, e.g. 0.5 renders as "0.5" where std::to_string would give
    // "0.500000".
    std::ostringstream out;
    out << value;
    return out.str();
  } else if constexpr (IsVector<T>::value) {
    // Elements are rendered recursively and joined by commas with no spaces, e.g. a vector holding
    // 3 and 4 gives "[3,4]" and an empty one "[]".
    std::string out = "[";
    for (std::size_t i = 0; i < value.size(); ++i) {
      out += (i ? "," : "") + Text(value[i]);
    }
    return out + "]";
  } else {
    return std::to_string(value);
  }
}

template <typename T>
std::string Text(const ara::core::Optional<T>& value) {
  // Absent optionals render as "-", present ones through the plain overload, so an optional vector
  // gives "-" or "[...]".
  return value.has_value() ? Text(*value) : std::string("-");
}

template <typename... Args>
std::string Call(const std::string& name, const Args&... args) {
  // The fold over the comma operator runs left to right; first is cleared after the first
  // argument, so commas appear only between arguments. Example: Call("Views", 1, absent, 2) gives
  // "Views(1,-,2)"; with no arguments, "Views()".
  std::string out = name + "(";
  bool first = true;
  ((out += (first ? "" : ",") + Text(args), first = false), ...);
  return out + ")";
}

template <typename Tuple>
std::string CallTuple(const std::string& name, const Tuple& tuple) {
  // Unpacks a tuple-like Members aggregate into Call, so grouped relays render exactly like relays
  // that take each optional separately.
  return std::apply([&](const auto&... args) { return Call(name, args...); }, tuple);
}

// Thread-safe log of text entries; Add notifies waiters so a test can block until listener threads
// have recorded enough.
class Recorder {
 public:
  void Add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    changed_.notify_all();
  }
  // Waits until at least n entries were recorded; false on timeout.
  bool WaitForSize(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
    std::unique_lock lock(mutex_);
    // The predicate form copes with spurious wakeups and returns at once when n entries already
    // exist; on timeout it returns the predicate's last result.
    return changed_.wait_for(lock, timeout, [&] { return entries_.size() >= n; });
  }
  std::vector<std::string> Entries() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can inspect it without holding the lock while other threads keep
    // adding.
    return entries_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  // Mutable so the const WaitForSize and Entries can still lock and wait.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> entries_;
};

// When each value handed on reached the gateway, as the thread that handed it on said.
class ArrivalRecorder {
 public:
  void Add() {
    std::lock_guard lock(mutex_);
    // Takes whatever Arrival::Current() gives at the moment of the call, so it must run inside the
    // relay; std::nullopt when no arrival is set.
    arrivals_.push_back(orik::vehicleValues::Arrival::Current());
  }
  std::vector<std::optional<orik::vehicleValues::Time>> Entries() const {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }

 private:
  mutable std::mutex mutex_;
  // Holds one entry per recorded relay, in the same order as calls.
  std::vector<std::optional<orik::vehicleValues::Time>> arrivals_;
};

// Records every relay with its arguments in the interface's order, and when its values reached
// the gateway; can throw on a chosen call.
class FakeSomeipMediator : public orik::commMngr::CommMngrSomeipSideInterface {
 public:
  Recorder calls;
  ArrivalRecorder arrivals;
  // Called with the name of each relay before it is recorded; may throw.
  std::function<void(const std::string&)> before;

  // The hook runs first, so a relay it throws from leaves no entry in either recorder. Arrivals
  // are added before calls, so once calls.WaitForSize sees n entries the matching arrival is
  // already there, and index i of both lists refers to the same relay.
  void Record(std::string entry, const std::string& name) {
    if (before) {
      before(name);
    }
    arrivals.Add();
    calls.Add(std::move(entry));
  }

  void TellRuboToUpdate_chargingProcessInformation(orik::commMngr::ChargingProcessInformationMembers&& m) override {
    // Relays that take a Members aggregate go through CallTuple; the others pass each optional to
    // Call, one argument per field in the interface's order.
    Record(CallTuple("ChargingProcessInformation", m), "ChargingProcessInformation");
  }
  void TellRuboToUpdate_NotificationMarkers(
      const ara::core::Optional<cmc::DT_ChargingManagementCore_notificationMarkers_type>& type,
      const ara::core::Optional<bool>& flag) override {
    Record(Call("NotificationMarkers", type, flag), "NotificationMarkers");
  }
  void TellRuboToUpdate_Notifications(
      const ara::core::Optional<cmc::DT_ChargingManagementCore_notifications_type>& type,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_notifications_additionalInformation>& info,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_notifications_value>& value) override {
    Record(Call("Notifications", type, info, value), "Notifications");
  }
  void TellRuboToUpdate_OruUpdateApprovals(
      const ara::core::Optional<cmc::DT_ChargingManagementCore_oruUpdateApprovals_type>& type,
      const ara::core::Optional<bool>& approval) override {
    Record(Call("OruUpdateApprovals", type, approval), "OruUpdateApprovals");
  }
  void TellRuboToUpdate_pastErrorInformation(
      const ara::core::Optional<cmc::DT_ChargingManagementCore_pastErrorInformation_type>& type,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_pastErrorInformation_value>& value,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_pastErrorInformation_additionalInformation>& info,
      const ara::core::Optional<bool>& confirmed) override {
    Record(Call("PastErrorInformation", type, value, info, confirmed), "PastErrorInformation");
  }
  void TellRuboToUpdate_SwitchControls(
      const ara::core::Optional<cmc::DT_ChargingManagementCore_switchControls_type>& type,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_switchControls_restrictionReason>& reason,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_switchControls_switchValue>& value,
      const ara::core::Optional<std::vector<cmc::DT_ChargingManagementCore_switchControls_switchValueConfiguration>>&
          configuration) override {
    // The configuration is an optional vector of enumerations, so it renders as "-" or as a
    // bracketed list of numbers.
    Record(Call("SwitchControls", type, reason, value, configuration), "SwitchControls");
  }
  void TellRuboToUpdate_valueIndications(orik::commMngr::ValueIndicationsMembers&& m) override {
    Record(CallTuple("ValueIndications", m), "ValueIndications");
  }
  void TellRuboToUpdate_Views(
      const ara::core::Optional<cmc::DT_ChargingManagementCore_views_type>& type,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_views_content>& content,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_views_visibility>& visibility) override {
    Record(Call("Views", type, content, visibility), "Views");
  }
  void TellRuboToUpdate_ResetToFactoryData(
      const ara::core::Optional<cmc::DT_ChargingManagementCore_resetToFactoryData_resetToFactoryData>& reset,
      const ara::core::Optional<std::uint64_t>& lastReset) override {
    Record(Call("ResetToFactoryData", reset, lastReset), "ResetToFactoryData");
  }
  void TellRuboToUpdate_ValueControls(orik::commMngr::ValueControlsMembers&& m) override {
    Record(CallTuple("ValueControls", m), "ValueControls");
  }
  // Passes a plain bool, which Text renders as "true" or "false".
  void TellRuboToUpdate_Registry(bool available) override { Record(Call("Registry", available), "Registry"); }
  void TellRuboToUpdate_ChargingPlugs(
      const ara::core::Optional<cmc::DT_ChargingManagementCore_chargingPlugs_type>& type,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_chargingPlugs_infrastructureState>& infrastructure,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_chargingPlugs_plugConnectionState>& connection,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_chargingPlugs_plugType>& plugType) override {
    Record(Call("ChargingPlugs", type, infrastructure, connection, plugType), "ChargingPlugs");
  }
  void TellRuboToUpdate_BatteryCareModes(
      const ara::core::Optional<cmc::DT_ChargingManagementCore_batteryCareModes_type>& type,
      const ara::core::Optional<std::uint32_t>& threshold,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_batteryCareModes_notification>& notification,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_batteryCareModes_popup>& popup,
      const ara::core::Optional<float>& score) override {
    // The float score goes through the stream branch of Text.
    Record(Call("BatteryCareModes", type, threshold, notification, popup, score), "BatteryCareModes");
  }
  void TellRuboToUpdate_BatteryPreconditionings(
      const ara::core::Optional<cmc::DT_ChargingManagementCore_batteryPreconditionings_type>& type,
      const ara::core::Optional<cmc::DT_ChargingManagementCore_batteryPreconditionings_preconditioningState>& state)
      override {
    Record(Call("BatteryPreconditionings", type, state), "BatteryPreconditionings");
  }
  void TellRuboToUpdate_BatteryPreconditioningEnergies(
      const ara::core::Optional<cmc::DT_ChargingManagementCore_batteryPreconditioningEnergies_type>& type,
      const ara::core::Optional<std::uint32_t>& firstStop,
      const ara::core::Optional<std::uint32_t>& nextStops) override {
    Record(Call("BatteryPreconditioningEnergies", type, firstStop, nextStops), "BatteryPreconditioningEnergies");
  }
  void TellRuboToUpdate_BidirectionalChargingModes(orik::commMngr::BidirectionalChargingModesMembers&& m) override {
    Record(CallTuple("BidirectionalChargingModes", m), "BidirectionalChargingModes");
  }
};

inline std::shared_ptr<const ara::com::internal::ServiceInstanceInfo> InstanceInfo(std::uint16_t serviceId,
                                                                                   std::uint16_t instanceId) {
  // The instance identifier is the decimal instance id, so CreateServiceProxy records, for
  // instance 5, "CreateServiceProxy 5".
  return std::make_shared<const ara::com::internal::ServiceInstanceInfo>(ara::com::internal::ServiceInstanceInfo{
      "test", serviceId, instanceId, ara::com::InstanceIdentifier(std::to_string(instanceId))});
}

inline orik::chargingManagementCoreListener::CmcServiceHandle CmcHandle(std::uint16_t instanceId) {
  // The two handle helpers differ only in the service id they pass.
  return orik::chargingManagementCoreListener::CmcServiceHandle(InstanceInfo(0x4101, instanceId));
}

inline orik::routeBasedEnergyContents::RbecServiceHandle RbecHandle(std::uint16_t instanceId) {
  return orik::routeBasedEnergyContents::RbecServiceHandle(InstanceInfo(0x4102, instanceId));
}

// A recording stand-in for the ChargingManagementCore proxy wrapper.
class FakeCmcWrapper : public orik::chargingManagementCoreListener::ChargingManagementCoreProxyInterface {
 public:
  using Listener = orik::chargingManagementCoreListener::CmcFindServiceHandler;

  Recorder calls;
  // While true the listener sees no proxy; CreateServiceProxy, or the test itself, clears it.
  bool proxyNull = true;
  // Returned by StartFindService, so a test can make the search fail to start.
  bool startFindServiceResult = true;
  // Kept so the test can call it to report services as found.
  Listener findHandler;
  // One handler per resource type, kept so the test can fire a notification for that field.
  std::map<SOMEIP_RESOURCE_TYPE, orik::chargingManagementCoreListener::ReceiveHandler> receiveHandlers;
  // Samples handed out by GetCachedSamples; a type with no entry gives a default-constructed
  // variant.
  std::map<SOMEIP_RESOURCE_TYPE, orik::chargingManagementCoreListener::CmcCachedSamplesVariant> cached;
  // Answers for SomeIp_Get; a type with no entry gets EmptyRead's empty alternative.
  std::map<SOMEIP_RESOURCE_TYPE, orik::chargingManagementCoreListener::CmcGetVariant> reads;
  // Hooks that may throw; called with the operation's resource type.
  std::function<void(SOMEIP_RESOURCE_TYPE)> onSubscribe;
  std::function<void()> onPrepareGets;
  // Its return value is SomeIp_Set's result, which the write tests treat as timed out when true;
  // without a hook the result is false.
  std::function<bool(SOMEIP_RESOURCE_TYPE, const orik::chargingManagementCoreListener::CmcSetVariant&)> onSet;
  // Gets every value passed to SomeIp_Set, even one whose hook then throws.
  std::vector<orik::chargingManagementCoreListener::CmcSetVariant> written;
  // When the answers and samples reached the gateway; left out: when the listener takes them.
  std::map<SOMEIP_RESOURCE_TYPE, ara::com::ArrivalTime> readArrivals;
  std::map<SOMEIP_RESOURCE_TYPE, std::vector<ara::com::ArrivalTime>> cachedArrivals;
  // When set, replaces whatever arrival the base SomeIp_SetArrived reported.
  std::optional<ara::com::ArrivalTime> setArrival;

  bool StartFindService(Listener handler) override {
    calls.Add("StartFindService");
    findHandler = std::move(handler);
    // The handler is stored whatever result is returned.
    return startFindServiceResult;
  }
  void Update(SOMEIP_RESOURCE_TYPE type) override { calls.Add("Update " + std::to_string(Num(type))); }
  void Subscribe(SOMEIP_RESOURCE_TYPE type) override {
    calls.Add("Subscribe " + std::to_string(Num(type)));
    if (onSubscribe) {
      onSubscribe(type);
    }
  }
  orik::chargingManagementCoreListener::CmcCachedSamplesVariant GetCachedSamples(SOMEIP_RESOURCE_TYPE type) override {
    calls.Add("GetCachedSamples " + std::to_string(Num(type)));
    const auto it = cached.find(type);
    // The call is recorded before the lookup, so a missing type still shows up in the call log.
    return it == cached.end() ? orik::chargingManagementCoreListener::CmcCachedSamplesVariant{} : it->second;
  }
  void SetReceiveHandler(SOMEIP_RESOURCE_TYPE type,
                         orik::chargingManagementCoreListener::ReceiveHandler handler) override {
    calls.Add("SetReceiveHandler " + std::to_string(Num(type)));
    receiveHandlers[type] = std::move(handler);
  }
  void Cleanup(SOMEIP_RESOURCE_TYPE type) override { calls.Add("Cleanup " + std::to_string(Num(type))); }
  void PrepareGets() override {
    calls.Add("PrepareGets");
    if (onPrepareGets) {
      onPrepareGets();
    }
  }
  orik::chargingManagementCoreListener::CmcGetVariant SomeIp_Get(SOMEIP_RESOURCE_TYPE type,
                                                                 const std::chrono::milliseconds& wait) override {
    // Records the wait in milliseconds, e.g. "Get " followed by the type's number, then " 2000".
    calls.Add("Get " + std::to_string(Num(type)) + " " + std::to_string(wait.count()));
    const auto it = reads.find(type);
    if (it != reads.end()) {
      return it->second;
    }
    return EmptyRead(type);
  }
  bool SomeIp_Set(SOMEIP_RESOURCE_TYPE type, const orik::chargingManagementCoreListener::CmcSetVariant& value,
                  const std::chrono::seconds& wait) override {
    calls.Add("Set " + std::to_string(Num(type)) + " " + std::to_string(wait.count()));
    // The value is stored before the hook runs, so a write whose hook throws still counts as sent.
    written.push_back(value);
    return onSet ? onSet(type, value) : false;
  }
  bool IsProxyNull() override { return proxyNull; }
  void CreateServiceProxy(orik::chargingManagementCoreListener::CmcServiceHandle handle) override {
    calls.Add("CreateServiceProxy " + std::string(handle.GetInstanceId().ToString()));
    // Finding a service is what makes the proxy available to the listener.
    proxyNull = false;
  }
  orik::chargingManagementCoreListener::CmcGetVariant SomeIp_GetArrived(SOMEIP_RESOURCE_TYPE type,
                                                                        const std::chrono::milliseconds& wait,
                                                                        ara::com::ArrivalTime& arrival) override {
    // The interface's own implementation runs first; the arrival is overwritten only when
    // readArrivals holds the type. Roads marked -1 in the order test leave it empty and expect the
    // relay dated within the moment the listener took it.
    auto result = ChargingManagementCoreProxyInterface::SomeIp_GetArrived(type, wait, arrival);
    if (const auto it = readArrivals.find(type); it != readArrivals.end()) {
      arrival = it->second;
    }
    return result;
  }
  bool SomeIp_SetArrived(SOMEIP_RESOURCE_TYPE type, const orik::chargingManagementCoreListener::CmcSetVariant& value,
                         const std::chrono::seconds& wait, ara::com::ArrivalTime& arrival) override {
    const bool timedOut = ChargingManagementCoreProxyInterface::SomeIp_SetArrived(type, value, wait, arrival);
    // value_or keeps the base call's arrival when the test set none.
    arrival = setArrival.value_or(arrival);
    return timedOut;
  }
  std::vector<ara::com::ArrivalTime> GetCachedArrivals(SOMEIP_RESOURCE_TYPE type) override {
    const auto it = cachedArrivals.find(type);
    // A type with no entry gives an empty vector; samples with unknown arrival push none, so this
    // can be shorter than the sample list.
    return it == cachedArrivals.end() ? std::vector<ara::com::ArrivalTime>{} : it->second;
  }

  // What a read that timed out gives: the field's alternative, empty. Defined in fakes.cpp, so
  // that building the fifteen alternatives is compiled once for all the tests.
  static orik::chargingManagementCoreListener::CmcGetVariant EmptyRead(SOMEIP_RESOURCE_TYPE type);
};

// Logs both directions of the navigation target; each call records its arrival before the call
// line, keeping the two lists index-aligned. The order test expects an arrival on Rubo lines and
// none on SomeIp lines.
class FakeRbecMediator : public orik::commMngr::CommMngrRBECSideInterface {
 public:
  Recorder calls;
  ArrivalRecorder arrivals;  // of every call, in order
  void TellRuboToUpdate_NavTargetSoc(const std::uint32_t& soc) override {
    arrivals.Add();
    calls.Add(Call("Rubo", soc));
  }
  orik::enums::SOMEIP_RESPONSE_TYPE TellSomeIpToUpdate_NavTargetSoc(const std::uint32_t& soc) override {
    arrivals.Add();
    calls.Add(Call("SomeIp", soc));
    // Always reports an answer, so the listener's write toward ChargingManagementCore never fails
    // here.
    return orik::enums::SOMEIP_RESPONSE_TYPE::RESPONSE_RECEIVED;
  }
};

// Single-field version of the wrapper fake: one receive handler, one cached variant and one read
// answer, whatever resource type is asked for.
class FakeRbecWrapper : public orik::routeBasedEnergyContents::RouteBasedEnergyContentsProxyInterface {
 public:
  using Handler = orik::routeBasedEnergyContents::RbecFindServiceHandler;

  Recorder calls;
  bool proxyNull = true;
  Handler findHandler;
  orik::routeBasedEnergyContents::ReceiveHandler receiveHandler;
  orik::routeBasedEnergyContents::RbecCachedSamplesVariant cached;
  // Defaults to the empty-vector alternative, so an unset read still returns a valid, empty
  // answer.
  orik::routeBasedEnergyContents::RbecGetVariant read{std::vector<rbec::DT_targetSocChargings_struct>{}};
  std::function<void()> onPrepareGets;
  // When the answer and samples reached the gateway; left out: when the listener takes them.
  std::optional<ara::com::ArrivalTime> readArrival;
  std::vector<ara::com::ArrivalTime> cachedArrivals;

  bool StartFindService(Handler handler) override {
    calls.Add("StartFindService");
    findHandler = std::move(handler);
    return true;
  }
  void Update(SOMEIP_RESOURCE_TYPE type) override { calls.Add("Update " + std::to_string(Num(type))); }
  void Subscribe(SOMEIP_RESOURCE_TYPE type) override { calls.Add("Subscribe " + std::to_string(Num(type))); }
  orik::routeBasedEnergyContents::RbecCachedSamplesVariant GetCachedSamples(SOMEIP_RESOURCE_TYPE type) override {
    calls.Add("GetCachedSamples " + std::to_string(Num(type)));
    // Ignores the type and always returns the single cached variant.
    return cached;
  }
  void SetReceiveHandler(SOMEIP_RESOURCE_TYPE type, orik::routeBasedEnergyContents::ReceiveHandler handler) override {
    calls.Add("SetReceiveHandler " + std::to_string(Num(type)));
    receiveHandler = std::move(handler);
  }
  void Cleanup(SOMEIP_RESOURCE_TYPE type) override { calls.Add("Cleanup " + std::to_string(Num(type))); }
  void PrepareGets() override {
    calls.Add("PrepareGets");
    if (onPrepareGets) {
      onPrepareGets();
    }
  }
  orik::routeBasedEnergyContents::RbecGetVariant SomeIp_Get(SOMEIP_RESOURCE_TYPE type,
                                                            const std::chrono::milliseconds& wait) override {
    calls.Add("Get " + std::to_string(Num(type)) + " " + std::to_string(wait.count()));
    return read;
  }
  bool IsProxyNull() override { return proxyNull; }
  void CreateServiceProxy(orik::routeBasedEnergyContents::RbecServiceHandle handle) override {
    calls.Add("CreateServiceProxy " + std::string(handle.GetInstanceId().ToString()));
    proxyNull = false;
  }
  orik::routeBasedEnergyContents::RbecGetVariant SomeIp_GetArrived(SOMEIP_RESOURCE_TYPE type,
                                                                   const std::chrono::milliseconds& wait,
                                                                   ara::com::ArrivalTime& arrival) override {
    auto result = RouteBasedEnergyContentsProxyInterface::SomeIp_GetArrived(type, wait, arrival);
    // Replaces the arrival only when readArrival is set; otherwise the base call's value stands.
    arrival = readArrival.value_or(arrival);
    return result;
  }
  std::vector<ara::com::ArrivalTime> GetCachedArrivals(SOMEIP_RESOURCE_TYPE /*type*/) override {
    // The same list is returned for every type; its length need not match the number of samples.
    return cachedArrivals;
  }
};

}  // namespace someip_client_test
