/*
 * Forwards the listener's calls to the targetSocChargings member of the generated proxy, which
 * Field::Member selects. Each per-type operation first checks Served and returns a default for any
 * other type; most of them also log it, while Cleanup and GetCachedArrivals stay silent. Reads
 * work in two steps: PrepareGets stores the pending future in readSlot_, and SomeIp_GetArrived
 * waits on it and consumes it. RequireProxy throws when no proxy was created.
 */
#include "someip_client/rbec/route_based_energy_contents_proxy_wrapper.h"

#include <future>
#include <utility>

#include "ara/com/types.h"
#include "ara/log/logging.h"
#include "service_types/routebasedenergycontents/proxy/routebasedenergycontents_proxy.h"

namespace orik::routeBasedEnergyContents {

using orik::enums::SOMEIP_RESOURCE_TYPE;

namespace {

using Field = fields::TargetSocChargings;

bool Served(SOMEIP_RESOURCE_TYPE type) {
  return type == Field::kResource;
}

}  // namespace

RouteBasedEnergyContentsProxyWrapper::RouteBasedEnergyContentsProxyWrapper()
    : logger_(ara::log::CreateLogger("RBEWRP", "ORIK RouteBasedProxy Wrapper")) {}

RouteBasedEnergyContentsProxyWrapper::~RouteBasedEnergyContentsProxyWrapper() = default;

bool RouteBasedEnergyContentsProxyWrapper::StartFindService(RbecFindServiceHandler handler) {
  return orik::someipClient::StartFindServiceLogged<Proxy>(logger_, "[rbewrapper] RouteBasedEnergyContentsProxyWrapper",
                                                           std::move(handler), findServiceHandle_);
}

void RouteBasedEnergyContentsProxyWrapper::CreateServiceProxy(RbecServiceHandle handle) {
  proxy_.Create(handle);
}

bool RouteBasedEnergyContentsProxyWrapper::IsProxyNull() {
  return proxy_.IsNull();
}

void RouteBasedEnergyContentsProxyWrapper::Update(SOMEIP_RESOURCE_TYPE type) {
  if (!Served(type)) {
    logger_.LogInfo() << "[rbewrapper] Update not implemented for this data type.";
    return;
  }
  Field::Member(*RequireProxy()).Update();
}

void RouteBasedEnergyContentsProxyWrapper::Subscribe(SOMEIP_RESOURCE_TYPE type) {
  if (!Served(type)) {
    logger_.LogInfo() << "[rbewrapper] Subscribe not implemented for this data type.";
    return;
  }
  // kNewestN with Field::kCacheSize keeps only the newest kCacheSize samples in the cache between
  // Update calls.
  Field::Member(*RequireProxy()).Subscribe(ara::com::EventCacheUpdatePolicy::kNewestN, Field::kCacheSize);
}

RbecCachedSamplesVariant RouteBasedEnergyContentsProxyWrapper::GetCachedSamples(SOMEIP_RESOURCE_TYPE type) {
  if (!Served(type)) {
    logger_.LogInfo() << "[rbewrapper] GetCachedSamples not implemented for this data type.";
    // A default-constructed variant holds its first alternative, which need not be the
    // cached-sample type the listener gets.
    return RbecCachedSamplesVariant{};
  }
  return RbecCachedSamplesVariant{Field::Member(*RequireProxy()).GetCachedSamples()};
}

void RouteBasedEnergyContentsProxyWrapper::SetReceiveHandler(SOMEIP_RESOURCE_TYPE type, ReceiveHandler handler) {
  if (!Served(type)) {
    logger_.LogInfo() << "[rbewrapper] SetReceiveHandler not implemented for this data type.";
    return;
  }
  Field::Member(*RequireProxy()).SetReceiveHandler(std::move(handler));
}

void RouteBasedEnergyContentsProxyWrapper::Cleanup(SOMEIP_RESOURCE_TYPE type) {
  if (!Served(type)) {
    return;
  }
  Field::Member(*RequireProxy()).Cleanup();
}

void RouteBasedEnergyContentsProxyWrapper::PrepareGets() {
  // The type check is skipped here, and any earlier read still uncollected is replaced; without a
  // proxy this throws.
  readSlot_ = Field::Member(*RequireProxy()).Get();
}

std::vector<ara::com::ArrivalTime> RouteBasedEnergyContentsProxyWrapper::GetCachedArrivals(SOMEIP_RESOURCE_TYPE type) {
  if (!Served(type)) {
    return {};
  }
  return Field::Member(*RequireProxy()).GetCachedArrivals();
}

RbecGetVariant RouteBasedEnergyContentsProxyWrapper::SomeIp_Get(SOMEIP_RESOURCE_TYPE type,
                                                                const std::chrono::milliseconds& wait) {
  // The arrival time is discarded.
  ara::com::ArrivalTime arrival;
  return SomeIp_GetArrived(type, wait, arrival);
}

RbecGetVariant RouteBasedEnergyContentsProxyWrapper::SomeIp_GetArrived(SOMEIP_RESOURCE_TYPE type,
                                                                       const std::chrono::milliseconds& wait,
                                                                       ara::com::ArrivalTime& arrival) {
  using Values = std::vector<Field::Element>;
  if (!Served(type)) {
    logger_.LogInfo() << "[rbecwrapper] Get not implemented for this someip data type.";
    return RbecGetVariant{};
  }
  // With no pending read (PrepareGets never called) this throws std::future_error, which
  // FetchData's std::exception handler logs.
  if (!readSlot_.valid()) {
    throw std::future_error(std::future_errc::no_state);
  }
  // On timeout the caller gets an empty vector, while readSlot_ stays valid, so a later call can
  // still collect the same read.
  if (readSlot_.wait_for(wait) != std::future_status::ready) {
    return RbecGetVariant{Values{}};
  }
  // get fills `arrival` along with the values.
  return RbecGetVariant{readSlot_.get(arrival)};
}

}  // namespace orik::routeBasedEnergyContents
