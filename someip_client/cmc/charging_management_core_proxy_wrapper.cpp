/*
 * Gives the listener one entry point per notifier operation, whatever the field: each call looks
 * up the field's row of function pointers by resource type and runs it on the held proxy. The rows
 * are compile-time constants, one per field in fields::All, reaching the field's member through
 * F::Member. A type without a row is logged and ignored, or answered with an empty result. Every
 * operation past the lookup needs the proxy made by CreateServiceProxy.
 */
#include "someip_client/cmc/charging_management_core_proxy_wrapper.h"

#include <exception>
#include <future>
#include <utility>

#include "ara/com/types.h"
#include "ara/log/logging.h"
#include "service_types/chargingmanagementcore/proxy/chargingmanagementcore_proxy.h"

namespace orik::chargingManagementCoreListener {

using orik::enums::SOMEIP_RESOURCE_TYPE;

ChargingManagementCoreProxyWrapper::ChargingManagementCoreProxyWrapper()
    : logger_(ara::log::CreateLogger("PXWRP", "ORIK Proxy Wrapper")) {}

ChargingManagementCoreProxyWrapper::~ChargingManagementCoreProxyWrapper() = default;

// findServiceHandle_ is handed over by reference, so the running search's handle stays in the
// wrapper and the search ends with it.
bool ChargingManagementCoreProxyWrapper::StartFindService(CmcFindServiceHandler handler) {
  return orik::someipClient::StartFindServiceLogged<Proxy>(logger_, "[cmcwrapper] ChargingManagementCoreProxyWrapper",
                                                           std::move(handler), findServiceHandle_);
}

void ChargingManagementCoreProxyWrapper::CreateServiceProxy(CmcServiceHandle handle) {
  proxy_.Create(handle);
}

bool ChargingManagementCoreProxyWrapper::IsProxyNull() {
  return proxy_.IsNull();
}

namespace {

using Proxy = ChargingManagementCoreProxyWrapper::Proxy;

// The notifier operations of one field.
struct NotifierOps {
  // Each pointer serves one field; all six come from the same F in kNotifierOps.
  void (*setReceiveHandler)(Proxy&, ReceiveHandler);
  void (*subscribe)(Proxy&);
  void (*update)(Proxy&);
  CmcCachedSamplesVariant (*getCachedSamples)(Proxy&);
  void (*cleanup)(Proxy&);
  std::vector<ara::com::ArrivalTime> (*getCachedArrivals)(Proxy&);
};

// Captureless lambdas convert to plain function pointers, so each field's row is a constant;
// Subscribe asks the middleware to keep only the newest F::kCacheSize samples.
template <typename F>
constexpr NotifierOps kNotifierOps{
    [](Proxy& proxy, ReceiveHandler handler) { F::Member(proxy).SetReceiveHandler(std::move(handler)); },
    [](Proxy& proxy) { F::Member(proxy).Subscribe(ara::com::EventCacheUpdatePolicy::kNewestN, F::kCacheSize); },
    [](Proxy& proxy) { F::Member(proxy).Update(); },
    [](Proxy& proxy) { return CmcCachedSamplesVariant{F::Member(proxy).GetCachedSamples()}; },
    [](Proxy& proxy) { F::Member(proxy).Cleanup(); },
    [](Proxy& proxy) { return F::Member(proxy).GetCachedArrivals(); },
};

// One look-up per call, whatever the field: no switch over the types.
const NotifierOps* NotifierOf(SOMEIP_RESOURCE_TYPE type) {
  // Built once, at compile time, from one lambda call per field in fields::All.
  static constexpr auto kTable = orik::someipClient::ResourceTable<const NotifierOps*>(
      fields::All{}, []<typename F>() { return &kNotifierOps<F>; }, nullptr);
  const auto index = static_cast<std::size_t>(type);
  // An index at or past the table's size gives null rather than reading beyond it.
  return index < kTable.size() ? kTable[index] : nullptr;
}

}  // namespace

void ChargingManagementCoreProxyWrapper::SetReceiveHandler(SOMEIP_RESOURCE_TYPE type, ReceiveHandler handler) {
  const auto* ops = NotifierOf(type);
  if (ops == nullptr) {
    logger_.LogInfo() << "[cmcwrapper] SetReceiveHandler not implemented for this data type.";
    return;
  }
  // The handler is moved on to the field's event member, so the wrapper keeps no copy of it.
  ops->setReceiveHandler(*RequireProxy(), std::move(handler));
}

void ChargingManagementCoreProxyWrapper::Subscribe(SOMEIP_RESOURCE_TYPE type) {
  const auto* ops = NotifierOf(type);
  if (ops == nullptr) {
    logger_.LogInfo() << "[cmcwrapper] Subscribe not implemented for this data type.";
    return;
  }
  ops->subscribe(*RequireProxy());
}

void ChargingManagementCoreProxyWrapper::Update(SOMEIP_RESOURCE_TYPE type) {
  const auto* ops = NotifierOf(type);
  if (ops == nullptr) {
    logger_.LogInfo() << "[cmcwrapper] Update not implemented for this data type.";
    return;
  }
  ops->update(*RequireProxy());
}

CmcCachedSamplesVariant ChargingManagementCoreProxyWrapper::GetCachedSamples(SOMEIP_RESOURCE_TYPE type) {
  const auto* ops = NotifierOf(type);
  if (ops == nullptr) {
    logger_.LogInfo() << "[cmcwrapper] GetCachedSamples not implemented for this data type.";
    // A default-constructed variant, not an empty sample list of any field.
    return CmcCachedSamplesVariant{};
  }
  return ops->getCachedSamples(*RequireProxy());
}

std::vector<ara::com::ArrivalTime> ChargingManagementCoreProxyWrapper::GetCachedArrivals(SOMEIP_RESOURCE_TYPE type) {
  const auto* ops = NotifierOf(type);
  // Unlike the other operations, an unknown type is not logged here; it just gives an empty list
  // of arrivals.
  return ops != nullptr ? ops->getCachedArrivals(*RequireProxy()) : std::vector<ara::com::ArrivalTime>{};
}

void ChargingManagementCoreProxyWrapper::Cleanup(SOMEIP_RESOURCE_TYPE type) {
  const auto* ops = NotifierOf(type);
  if (ops == nullptr) {
    logger_.LogInfo() << "[cmcwrapper] Cleanup not implemented for this data type.";
    return;
  }
  ops->cleanup(*RequireProxy());
}

}  // namespace orik::chargingManagementCoreListener
