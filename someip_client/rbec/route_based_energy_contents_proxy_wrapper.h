/*
 * Declares the wrapper that adapts the generated RouteBasedEnergyContents proxy to the listener's
 * proxy interface. The proxy lives in a ServiceProxySlot that stays empty until
 * CreateServiceProxy. The only pending field read is kept beside it, written by PrepareGets and
 * consumed by SomeIp_GetArrived. Forward declarations keep the generated proxy and logger headers
 * out of code that includes this one.
 */
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "ara/com/find_service.h"
#include "ara/com/types.h"
#include "someip_client/common/service_proxy_slot.h"
#include "someip_client/interfaces/route_based_energy_contents_proxy_interface.h"

namespace ara::log {
class Logger;
}  // namespace ara::log

namespace zrt::services::routebasedenergycontents::proxy {
// Only the name is needed here; the full proxy type is included by the .cpp alone.
class RouteBasedEnergyContentsProxy;
}  // namespace zrt::services::routebasedenergycontents::proxy

namespace orik::routeBasedEnergyContents {

// The only code that touches the generated RouteBasedEnergyContents proxy; serves
// targetSocChargings (resource type 12) alone.
class RouteBasedEnergyContentsProxyWrapper : public RouteBasedEnergyContentsProxyInterface {
 public:
  using Proxy = zrt::services::routebasedenergycontents::proxy::RouteBasedEnergyContentsProxy;

  RouteBasedEnergyContentsProxyWrapper();
  ~RouteBasedEnergyContentsProxyWrapper() override;
  // Copying is removed because the wrapper owns the find-service handle and a pending read.
  RouteBasedEnergyContentsProxyWrapper(const RouteBasedEnergyContentsProxyWrapper&) = delete;
  RouteBasedEnergyContentsProxyWrapper& operator=(const RouteBasedEnergyContentsProxyWrapper&) = delete;

  bool StartFindService(RbecFindServiceHandler handler) override;
  void Update(orik::enums::SOMEIP_RESOURCE_TYPE type) override;
  void Subscribe(orik::enums::SOMEIP_RESOURCE_TYPE type) override;
  RbecCachedSamplesVariant GetCachedSamples(orik::enums::SOMEIP_RESOURCE_TYPE type) override;
  void SetReceiveHandler(orik::enums::SOMEIP_RESOURCE_TYPE type, ReceiveHandler handler) override;
  void Cleanup(orik::enums::SOMEIP_RESOURCE_TYPE type) override;
  void PrepareGets() override;
  RbecGetVariant SomeIp_Get(orik::enums::SOMEIP_RESOURCE_TYPE type, const std::chrono::milliseconds& wait) override;
  bool IsProxyNull() override;
  void CreateServiceProxy(RbecServiceHandle handle) override;
  // SomeIp_Get delegates here and discards the arrival time.
  RbecGetVariant SomeIp_GetArrived(orik::enums::SOMEIP_RESOURCE_TYPE type, const std::chrono::milliseconds& wait,
                                   ara::com::ArrivalTime& arrival) override;
  std::vector<ara::com::ArrivalTime> GetCachedArrivals(orik::enums::SOMEIP_RESOURCE_TYPE type) override;

 private:
  // The held proxy, or the service-not-available exception when none was created yet.
  std::shared_ptr<Proxy> RequireProxy() const { return proxy_.Require(); }

  // Empty until CreateServiceProxy; IsProxyNull and RequireProxy consult it.
  orik::someipClient::ServiceProxySlot<Proxy> proxy_;
  // Destroyed before the proxy: the search ends first.
  std::unique_ptr<ara::com::FindServiceHandle> findServiceHandle_;
  // Refers to the logger obtained from ara::log::CreateLogger in the constructor.
  ara::log::Logger& logger_;
  // Holds at most one read at a time; each PrepareGets overwrites it.
  ara::com::Future<std::vector<fields::TargetSocChargings::Element>> readSlot_;
};

}  // namespace orik::routeBasedEnergyContents
