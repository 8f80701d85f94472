/*
 * Finds the route service, creates the proxy from the first handle found, registers a weakly bound
 * notification handler for targetSocChargings and subscribes to it. Values come in two ways: a
 * notification makes OnReceived_TargetSocChargings pull the cached samples and their arrival
 * times, while FetchData issues a read with PrepareGets and collects it with SomeIp_GetArrived.
 * Both paths end in RelayTargets, which filters the elements and hands each target SOC to the
 * mediator currently held in the partner slot.
 */
#include "someip_client/rbec/route_based_energy_contents_listener.h"

#include "ara/log/logging.h"

#include <cstdint>
#include <exception>
#include <utility>

#include <boost/variant/get.hpp>

#include "ara/com/exceptions.h"
#include "interfaces/vehicle_values/vehicle_values.h"
#include "someip_client/common/bind_weak.h"
#include "someip_client/common/sample_arrivals.h"

namespace orik::routeBasedEnergyContents {

using orik::enums::SOMEIP_RESOURCE_TYPE;

namespace {

using Field = fields::TargetSocChargings;
// Every proxy call here passes this one resource type, the only one the wrapper serves.
constexpr SOMEIP_RESOURCE_TYPE kResource = Field::kResource;

}  // namespace

// Delegates with orik::timing::kFieldReadWait as the read wait.
RouteBasedEnergyContentsListener::RouteBasedEnergyContentsListener(
    std::shared_ptr<RouteBasedEnergyContentsProxyInterface> proxyWrapper)
    : RouteBasedEnergyContentsListener(std::move(proxyWrapper), orik::timing::kFieldReadWait) {}

RouteBasedEnergyContentsListener::RouteBasedEnergyContentsListener(
    std::shared_ptr<RouteBasedEnergyContentsProxyInterface> proxyWrapper, std::chrono::milliseconds readWait)
    : proxyWrapper_(std::move(proxyWrapper)),
      logger_(ara::log::CreateLogger("RBECL", "RouteBasedEnergyContents listener logger")),
      readWait_(readWait) {}

RouteBasedEnergyContentsListener::~RouteBasedEnergyContentsListener() = default;

void RouteBasedEnergyContentsListener::SetCommunicationsManager(
    std::shared_ptr<orik::commMngr::CommMngrRBECSideInterface> communicationsManager) {
  // RelayTargets loads the slot again for each element, so a manager stored after subscribing
  // still receives later values.
  mediator_.Store(std::move(communicationsManager));
}

void RouteBasedEnergyContentsListener::StartListener() {
  // weak_from_this() is empty unless a std::shared_ptr already owns the listener, so this must not
  // be called from the constructor.
  proxyWrapper_->StartFindService(
      orik::someipClient::BindWeak(weak_from_this(), &RouteBasedEnergyContentsListener::OnServiceFound));
  logger_.LogInfo() << "Find Service started...";
}

void RouteBasedEnergyContentsListener::OnServiceFound(std::vector<RbecServiceHandle> handles) {
  logger_.LogInfo() << "OnServiceFound  step 1 reached...";
  // With no handles nothing is created and nothing is subscribed.
  if (handles.empty()) {
    logger_.LogInfo() << "OnServiceFound No service available";
    return;
  }
  logger_.LogInfo() << "OnServiceFound  step 2 reached...";
  // Only the first result that finds no proxy creates one and subscribes; later results while a
  // proxy exists are logged and skipped, so the subscription is set up once.
  if (proxyWrapper_->IsProxyNull()) {
    proxyWrapper_->CreateServiceProxy(handles.front());
    logger_.LogInfo() << "OnServiceFound  step 3 reached...";
    StartListeningToSomeIp();
  } else {
    logger_.LogInfo() << "OnServiceFound  step 3 not reached...";
  }
}

void RouteBasedEnergyContentsListener::StartListeningToSomeIp() {
  // The handler is set before Subscribe so that a notification arriving right after subscribing
  // already has a receiver.
  proxyWrapper_->SetReceiveHandler(
      kResource,
      orik::someipClient::BindWeak(weak_from_this(), &RouteBasedEnergyContentsListener::OnReceived_TargetSocChargings));
  proxyWrapper_->Subscribe(kResource);
  logger_.LogInfo() << "[RBEC_Listener] Subscribed to TargetSocChargings resource..";
}

void RouteBasedEnergyContentsListener::RelayTargets(
    const std::vector<rbecTypes::DT_targetSocChargings_struct>& elements, ara::com::ArrivalTime arrived) {
  // An element is relayed only if its type is set, equals targetSocCharging and targetSoc is set;
  // for example, a targetSocCharging element without targetSoc is skipped.
  for (const auto& element : elements) {
    if (!element.type.has_value() ||
        *element.type != rbecTypes::DT_RouteBasedEnergyContents_targetSocChargings_type::targetSocCharging ||
        !element.targetSoc.has_value()) {
      continue;
    }
    const std::uint32_t soc = *element.targetSoc;
    // One copy per relay: a relay that arrives after the shutdown unwiring is dropped.
    const auto mediator = Mediator();
    // continue, not break: each later element loads the slot again.
    if (!mediator) {
      continue;
    }
    {
      // The navigation value control shows whichever value reached the gateway last, this or
      // the vehicle's own (a poll answer is collected late).
      const orik::vehicleValues::Arrival dated(arrived);
      // The braces confine `dated` to the Rubo update; the SOME/IP update below runs without it.
      mediator->TellRuboToUpdate_NavTargetSoc(soc);
    }
    mediator->TellSomeIpToUpdate_NavTargetSoc(soc);
  }
}

void RouteBasedEnergyContentsListener::OnReceived_TargetSocChargings() {
  using Samples = RbecSamplePtrs<Field::Element>;
  logger_.LogInfo() << "[RBEC_Listener][SomeIp -> Rubo] Received notification regarding TargetSocChargings..";
  // Update pulls the newly received samples into the cache before it is read; Cleanup at the end
  // releases them once relayed.
  proxyWrapper_->Update(kResource);
  const RbecCachedSamplesVariant cached = proxyWrapper_->GetCachedSamples(kResource);
  // boost::get on the variant throws boost::bad_get if it holds another alternative.
  const Samples samples = boost::get<Samples>(cached);
  if (samples.empty()) {
    logger_.LogInfo() << "[RBEC_Listener][SomeIp -> Rubo] TargetSocChargings notification: There are no elements in "
                         "the CachedSamples. Returning...";
    return;
  }
  logger_.LogInfo() << "[RBEC_Listener][SomeIp -> Rubo] TargetSocChargings notification: There are " << samples.size()
                    << "elements in the CachedSamples...";
  // The sample count is passed so that arrivals[i] exists for every sample index below.
  const auto arrivals = orik::someipClient::SampleArrivals(proxyWrapper_->GetCachedArrivals(kResource), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Null sample pointers are skipped, and their arrival entries go unused.
    if (samples[i]) {
      RelayTargets(*samples[i], arrivals[i]);
    }
  }
  proxyWrapper_->Cleanup(kResource);
}

void RouteBasedEnergyContentsListener::FetchData() {
  using Values = std::vector<Field::Element>;
  // Without a proxy no read is issued, since the wrapper would throw for a missing proxy.
  if (proxyWrapper_->IsProxyNull()) {
    logger_.LogInfo() << "[RBEC_Listener][SomeIpGET -> Rubo] Cant get... Service not found...";
    return;
  }
  logger_.LogInfo() << "[RBEC_Listener][SomeIpGET -> Rubo] Entered fetch here...";
  logger_.LogInfo() << "[RBEC_Listener][SomeIpGET -> Rubo] Getting data from the someip server...";
  try {
    // The read is issued and then collected within readWait_; on timeout the empty vector relays
    // nothing.
    proxyWrapper_->PrepareGets();
    ara::com::ArrivalTime arrived;
    const RbecGetVariant result = proxyWrapper_->SomeIp_GetArrived(kResource, readWait_, arrived);
    const Values values = boost::get<Values>(result);
    RelayTargets(values, arrived);
  } catch (const ara::com::ServiceNotAvailableException& e) {
    logger_.LogInfo() << "[RBEC_Listener][SomeIpGET -> Rubo] Cant get... Service lost - " << e.what();
  } catch (const std::exception& e) {
    logger_.LogInfo() << "[RBEC_Listener][SomeIpGET -> Rubo] Exception - " << e.what();
  } catch (...) {
    logger_.LogInfo() << "[RBEC_Listener][SomeIpGET -> Rubo] Exception - Unknown";
  }
}

}  // namespace orik::routeBasedEnergyContents
