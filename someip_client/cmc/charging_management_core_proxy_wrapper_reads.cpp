/*
 * PrepareGets starts one Get per field in poll order and parks each future in that field's read
 * slot; SomeIp_Get and SomeIp_GetArrived then map a resource type through a compile-time table to
 * that field's Collect, which waits up to the given time on the parked future. PrepareGets must
 * run before collecting, since a slot never filled throws no_state. The slots belong to the poll
 * thread, so no lock guards them.
 */
#include "someip_client/cmc/charging_management_core_proxy_wrapper.h"

#include <exception>
#include <future>
#include <utility>

#include "ara/com/types.h"
#include "ara/log/logging.h"
#include "service_types/chargingmanagementcore/proxy/chargingmanagementcore_proxy.h"

// The wrapper's reads: every field's read issued at once, then collected one by one.

namespace orik::chargingManagementCoreListener {

using orik::enums::SOMEIP_RESOURCE_TYPE;

void ChargingManagementCoreProxyWrapper::PrepareGets() {
  const auto proxy = RequireProxy();
  // All reads are in flight before the first result is collected.
  orik::someipClient::ForEachField(fields::InPollOrder{}, [this, &proxy]<typename F>() {
    // Assigning replaces any future still parked from the last round, collected or not.
    std::get<ReadSlot<F>>(readSlots_) = F::Member(*proxy).Get();
  });
}

template <typename F>
CmcGetVariant ChargingManagementCoreProxyWrapper::Collect(const std::chrono::milliseconds& wait,
                                                          ara::com::ArrivalTime& arrival) {
  auto& slot = std::get<ReadSlot<F>>(readSlots_);
  if (!slot.valid()) {
    throw std::future_error(std::future_errc::no_state);
  }
  // Example: with a wait of 100 ms and no answer yet, this returns after 100 ms with an empty
  // vector of the field's element type.
  if (slot.wait_for(wait) != std::future_status::ready) {
    // Left in its slot: a later call may still collect it.
    return CmcGetVariant{std::vector<typename F::Element>{}};
  }
  // get takes arrival by reference to report when the answer reached the gateway.
  return CmcGetVariant{slot.get(arrival)};
}

ChargingManagementCoreProxyWrapper::CollectOp ChargingManagementCoreProxyWrapper::CollectOf(SOMEIP_RESOURCE_TYPE type) {
  static constexpr auto kTable = orik::someipClient::ResourceTable<CollectOp>(
      fields::All{},
      []<typename F>() -> CollectOp {
        return [](ChargingManagementCoreProxyWrapper& wrapper, const std::chrono::milliseconds& wait,
                  ara::com::ArrivalTime& arrival) { return wrapper.Collect<F>(wait, arrival); };
      },
      nullptr);
  const auto index = static_cast<std::size_t>(type);
  return index < kTable.size() ? kTable[index] : nullptr;
}

CmcGetVariant ChargingManagementCoreProxyWrapper::SomeIp_Get(SOMEIP_RESOURCE_TYPE type,
                                                             const std::chrono::milliseconds& wait) {
  ara::com::ArrivalTime arrival;
  // The arrival is filled but thrown away.
  return SomeIp_GetArrived(type, wait, arrival);
}

CmcGetVariant ChargingManagementCoreProxyWrapper::SomeIp_GetArrived(SOMEIP_RESOURCE_TYPE type,
                                                                    const std::chrono::milliseconds& wait,
                                                                    ara::com::ArrivalTime& arrival) {
  const CollectOp collect = CollectOf(type);
  if (collect == nullptr) {
    logger_.LogInfo() << "[cmcwrapper] Get not implemented for this someip data type.";
    // Default-constructed, unlike Collect's empty vector of the field's element type.
    return CmcGetVariant{};
  }
  return collect(*this, wait, arrival);
}

}  // namespace orik::chargingManagementCoreListener
