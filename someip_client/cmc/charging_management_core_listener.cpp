/*
 * Connects the gateway to the charging management core service and carries its fields both ways.
 * StartListener starts discovery, OnServiceFound creates the proxy from the first handle found,
 * and StartListeningToSomeIp subscribes every field listed by ORIK_CMC_FIELDS. Notifications
 * (HandleNotification) and poll answers (FetchData, ProcessGet) pass each element through
 * RelayElement to the mediator, inside an Arrival scope that dates it. The Update_* methods go the
 * other way: each builds one element and sends it through Write, which checks the process-wide
 * stop flag and reports the answer as a SOMEIP_RESPONSE_TYPE.
 */
#include "someip_client/cmc/charging_management_core_listener.h"

#include "ara/log/logging.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>

#include <boost/variant/get.hpp>

#include "ara/com/exceptions.h"
#include "interfaces/vehicle_values/vehicle_values.h"
#include "someip_client/common/bind_weak.h"
#include "someip_client/common/sample_arrivals.h"
#include "someip_client/interfaces/cmc_fields.h"

namespace orik::chargingManagementCoreListener {

using orik::enums::SOMEIP_RESOURCE_TYPE;
using orik::enums::SOMEIP_RESPONSE_TYPE;

namespace {

// Printed in place of an absent value in the write traces.
constexpr std::int64_t kAbsentPlaceholder = 100000;

// Enumerations travel as unsigned 32-bit numbers; widened so that nothing is truncated.
template <typename Enum>
std::uint64_t Number(Enum value) {
  // Casting through uint32_t first matches the 32-bit wire width, so the result never exceeds
  // 4294967295; for example, an enumerator 7 prints as 7.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(value));
}

// Used only for trace lines. A present value prints its number (3 prints 3), and an absent one
// prints 100000.
template <typename T>
std::int64_t NumberOrPlaceholder(const ara::core::Optional<T>& value) {
  return value.has_value() ? static_cast<std::int64_t>(Number(*value)) : kAbsentPlaceholder;
}

// Set from the signal handler: a lock-free word.
std::atomic<bool> processStopSignal{false};
// Compilation fails unless the flag is lock-free, which is what allows NoteStopSignal to touch it
// from a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

// Only ever sets the flag to true; no code here resets it. Write reads it through stopSignal_ for
// every listener that holds a reference to this flag.
void ChargingManagementCoreListener::NoteStopSignal() noexcept {
  processStopSignal.store(true);
}

// Returns the same process-wide flag that NoteStopSignal sets, so a listener constructed with this
// reference sees a stop as soon as it is noted.
const std::atomic<bool>& ChargingManagementCoreListener::ProcessStopSignal() noexcept {
  return processStopSignal;
}

// One set of trace lines per write kind. The Update_* methods keep them in static constexpr tables
// of literals, so the views stay valid for the whole program.
struct ChargingManagementCoreListener::WriteTexts {
  std::string_view updating;
  std::string_view setEnded;
  std::string_view timeout;
  std::string_view response;  // empty: the write has no "response" line
  std::string_view exception;
  std::string_view unknownException;
};

// Uses the default read and write waits from orik::timing; the middleware waits can be replaced
// through the other constructor.
ChargingManagementCoreListener::ChargingManagementCoreListener(
    std::shared_ptr<ChargingManagementCoreProxyInterface> proxyWrapper)
    : ChargingManagementCoreListener(std::move(proxyWrapper), orik::timing::kFieldReadWait,
                                     orik::timing::kFieldWriteWait) {}

// stopSignal is held by reference and is never copied, so the flag must outlive the listener.
ChargingManagementCoreListener::ChargingManagementCoreListener(
    std::shared_ptr<ChargingManagementCoreProxyInterface> proxyWrapper, std::chrono::milliseconds readWait,
    std::chrono::seconds writeWait, const std::atomic<bool>& stopSignal)
    : proxyWrapper_(std::move(proxyWrapper)),
      logger_(ara::log::CreateLogger("ORIK", "Charging Management Core proxy")),
      readWait_(readWait),
      writeWait_(writeWait),
      stopSignal_(stopSignal) {}

ChargingManagementCoreListener::~ChargingManagementCoreListener() = default;

// Relays read the mediator again on each call through Mediator(). Elements relayed before this
// call, or after the pointer has been emptied, go nowhere.
void ChargingManagementCoreListener::SetCommunicationsManager(
    std::shared_ptr<orik::commMngr::CommMngrSomeipSideInterface> communicationsManager) {
  mediator_.Store(std::move(communicationsManager));
}

// ---- discovery and subscription

void ChargingManagementCoreListener::StartListener() {
  // The callback holds only a weak reference, so discovery does not keep the listener alive.
  // weak_from_this yields a usable reference only while the listener is owned by a
  // std::shared_ptr.
  proxyWrapper_->StartFindService(
      orik::someipClient::BindWeak(weak_from_this(), &ChargingManagementCoreListener::OnServiceFound));
  logger_.LogInfo() << "Find Service started...";
}

// There are four cases. No handles with a proxy present tells the registry false. No handles
// without a proxy only logs. Handles without a proxy creates the proxy and subscribes. Handles
// with a proxy present tells the registry true and does not subscribe again.
void ChargingManagementCoreListener::OnServiceFound(std::vector<CmcServiceHandle> handles) {
  logger_.LogInfo() << "OnServiceFound  step 1 reached...";
  if (handles.empty()) {
    if (!proxyWrapper_->IsProxyNull()) {
      if (const auto mediator = Mediator()) {
        mediator->TellRuboToUpdate_Registry(false);
      }
    }
    logger_.LogInfo() << "OnServiceFound No service available";
    return;
  }
  logger_.LogInfo() << "OnServiceFound  step 2 reached...";
  if (proxyWrapper_->IsProxyNull()) {
    proxyWrapper_->CreateServiceProxy(handles.front());
    logger_.LogInfo() << "OnServiceFound  step 3 reached...";
    StartListeningToSomeIp();
  } else {
    if (const auto mediator = Mediator()) {
      mediator->TellRuboToUpdate_Registry(true);
    }
    logger_.LogInfo() << "OnServiceFound  step 3 not reached...";
  }
}

// Each field gets its own try block, so a throw from one field's handler setup or subscription is
// logged with the field's resource number and the loop moves on to the next field.
template <typename Field>
void ChargingManagementCoreListener::SubscribeField(void (ChargingManagementCoreListener::*handler)()) {
  // One field failing must not leave the others unsubscribed for the life of the process.
  try {
    // The receive handler is installed before Subscribe, so a notification that arrives right
    // after subscribing already has a handler to run.
    proxyWrapper_->SetReceiveHandler(Field::kResource, orik::someipClient::BindWeak(weak_from_this(), handler));
    proxyWrapper_->Subscribe(Field::kResource);
    logger_.LogInfo() << Field::kTexts.subscribed;
  } catch (const std::exception& e) {
    logger_.LogInfo() << "[SomeIp] Subscription failed for resource type " << Number(Field::kResource) << ": "
                      << e.what();
  } catch (...) {
    logger_.LogInfo() << "[SomeIp] Subscription failed for resource type " << Number(Field::kResource) << ": Unknown";
  }
}

void ChargingManagementCoreListener::StartListeningToSomeIp() {
#define ORIK_CMC_SUBSCRIBE(Record, Handler, Step) \
  SubscribeField<fields::Record>(&ChargingManagementCoreListener::Handler);
  // The X-macro expands once per field row of (Record, Handler, Step); only Record and Handler are
  // used here.
  ORIK_CMC_FIELDS(ORIK_CMC_SUBSCRIBE)
#undef ORIK_CMC_SUBSCRIBE
}

// ---- relays

template <typename Field, bool kFromNotification>
void ChargingManagementCoreListener::RelayElement(const typename Field::Element& element,
                                                  ara::com::ArrivalTime arrival) {
  // Notifications and GET answers use different texts. An empty text suppresses the line, but the
  // element is dropped either way.
  constexpr std::string_view noTypeText = kFromNotification ? Field::kTexts.noType : Field::kTexts.getNoType;
  // Only fields that carry a type drop elements whose type is absent; elements of other fields are
  // always relayed.
  if constexpr (Field::kHasType) {
    if (!element.type.has_value()) {
      if (!noTypeText.empty()) {
        logger_.LogInfo() << noTypeText;
      }
      return;
    }
  }
  // This extra trace is written only for charging process information that arrives by
  // notification, never for a GET answer.
  if constexpr (kFromNotification && Field::kResource == SOMEIP_RESOURCE_TYPE::CHARGING_PROCESS_INFORMATION) {
    LogChargingProcessInformation(element);
  }
  // One copy per relay: the entry point empties the pointer at shutdown while the middleware
  // may still be relaying; such a late relay is dropped.
  if (const auto mediator = Mediator()) {
    // The poll collects its answers late, and a notification's handler may run after a later
    // answer was collected: the REST side keeps, property by property, whichever value reached
    // the gateway last, so each value goes with the time it arrived.
    const orik::vehicleValues::Arrival dated(arrival);
    // dated has to stay alive across Relay: a PropertyWriter built without an explicit time takes
    // orik::vehicleValues::Arrival::Current(), so the REST properties are dated with this
    // element's arrival.
    Field::Relay(*mediator, element);
  }
}

// Builds one log line. It dereferences type without checking it, which relies on RelayElement
// having already dropped elements whose type is absent. Members that are absent are left out of
// the line, and evseid is printed as text rather than as a number.
void ChargingManagementCoreListener::LogChargingProcessInformation(
    const cmcTypes::DT_chargingProcessInformation_struct& element) {
  auto line = logger_.LogInfo();
  line << "[SomeIp] chargingProcessInformation - "
       << "type = " << static_cast<std::int64_t>(Number(*element.type));
  const auto append = [&line](std::string_view label, const auto& member) {
    if (member.has_value()) {
      line << label << static_cast<std::int64_t>(Number(*member));
    }
  };
  append(", currentChargeState = ", element.currentChargeState);
  append(", chargeBulkThreshold = ", element.chargeBulkThreshold);
  append(", chargeMode = ", element.chargeMode);
  append(", profileChargeReason = ", element.profileChargeReason);
  append(", chargeType = ", element.chargeType);
  append(", chargingScenario = ", element.chargingScenario);
  append(", activeTargetSoc = ", element.activeTargetSoc);
  append(", chargeTimeDisplay = ", element.chargeTimeDisplay);
  if (element.evseid.has_value()) {
    line << ", evseid = " << *element.evseid;
  }
  append(", chargeRateCuteness = ", element.chargeRateCuteness);
}

template <typename Field>
void ChargingManagementCoreListener::HandleNotification() {
  using Element = typename Field::Element;
  logger_.LogInfo() << Field::kTexts.received;
  // The proxy is checked only for fields that declare kNeedsProxy; the other fields go straight to
  // Update.
  if constexpr (Field::kNeedsProxy) {
    if (proxyWrapper_->IsProxyNull()) {
      return;
    }
  }
  proxyWrapper_->Update(Field::kResource);
  const CmcCachedSamplesVariant cached = proxyWrapper_->GetCachedSamples(Field::kResource);
  // boost::get throws if the cache holds a different alternative from this field's Element. The
  // throw escapes the handler before Cleanup runs.
  const CmcSamplePtrs<Element> samples = boost::get<CmcSamplePtrs<Element>>(cached);
  if (samples.empty()) {
    logger_.LogInfo() << Field::kTexts.empty;
    return;
  }
  logger_.LogInfo() << Field::kTexts.countPrefix << samples.size() << "elements in the CachedSamples...";
  // arrivals is indexed like samples: arrivals[i] is the arrival time of samples[i], and every
  // element inside one sample shares that time.
  const auto arrivals =
      orik::someipClient::SampleArrivals(proxyWrapper_->GetCachedArrivals(Field::kResource), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // A null sample is skipped, but its index still consumes arrivals[i], which keeps the two
    // lists aligned.
    if (!samples[i]) {
      continue;
    }
    for (const auto& element : *samples[i]) {
      RelayElement<Field, true>(element, arrivals[i]);
    }
  }
  // Reached only when every sample was relayed: after an exception the samples stay cached and
  // the next notification of the field relays them again.
  proxyWrapper_->Cleanup(Field::kResource);
}

// Defines, for each field, its notification handler and a Step that runs a single GET with a wait
// chosen by the caller.
#define ORIK_CMC_DEFINE_FIELD(Record, Handler, Step)                                 \
  void ChargingManagementCoreListener::Handler() {                                   \
    HandleNotification<fields::Record>();                                            \
  }                                                                                  \
  void ChargingManagementCoreListener::Step(const std::chrono::milliseconds& wait) { \
    ProcessGet<fields::Record>(wait);                                                \
  }
ORIK_CMC_FIELDS(ORIK_CMC_DEFINE_FIELD)
#undef ORIK_CMC_DEFINE_FIELD

// ---- polling

void ChargingManagementCoreListener::FetchData() {
  // Without a proxy nothing is prepared or requested.
  if (proxyWrapper_->IsProxyNull()) {
    logger_.LogInfo() << "[SomeIp][SomeIpGET -> Rubo] Cant get... Service not found...";
    return;
  }
  logger_.LogInfo() << "[SomeIp][SomeIpGET -> Rubo] Entered fetch here...";
  logger_.LogInfo() << "[SomeIp][SomeIpGET -> Rubo] Getting data from the someip server...";
  try {
    // PrepareGets runs before any field is collected. Fields are then taken in InPollOrder, and
    // the first exception ends the poll, so the fields after it are not collected in this round.
    proxyWrapper_->PrepareGets();
    orik::someipClient::ForEachField(fields::InPollOrder{}, [this]<typename F>() { ProcessGet<F>(readWait_); });
  } catch (const ara::com::ServiceNotAvailableException& e) {
    logger_.LogInfo() << "[SomeIp][SomeIpGET -> Rubo] Cant get, service lost - " << e.what();
  } catch (const std::exception& e) {
    logger_.LogInfo() << "[SomeIp][SomeIpGET -> Rubo] Exception - " << e.what();
  } catch (...) {
    logger_.LogInfo() << "[SomeIp][SomeIpGET -> Rubo] Exception - Unknown";
  }
}

template <typename Field>
void ChargingManagementCoreListener::ProcessGet(const std::chrono::milliseconds& wait) {
  using Element = typename Field::Element;
  ara::com::ArrivalTime arrival;
  // SomeIp_GetArrived fills arrival, and every element of this answer is relayed with that one
  // time.
  const CmcGetVariant result = proxyWrapper_->SomeIp_GetArrived(Field::kResource, wait, arrival);
  const std::vector<Element> values = boost::get<std::vector<Element>>(result);
  // An empty vector is logged as a failed GET, so an answer that really holds no elements is
  // logged the same way.
  if (values.empty()) {
    logger_.LogInfo() << Field::kTexts.getFailed;
    return;
  }
  logger_.LogInfo() << "[SomeIp][SomeIpGET -> Rubo] There are " << values.size() << Field::kTexts.getCountSuffix;
  for (const auto& element : values) {
    RelayElement<Field, false>(element, arrival);
  }
}

// ---- writes

template <typename Element>
SOMEIP_RESPONSE_TYPE ChargingManagementCoreListener::Write(SOMEIP_RESOURCE_TYPE type, const Element& element,
                                                           const WriteTexts& texts) {
  // A missing proxy returns RESPONSE_ERROR without writing any trace line and without noting a
  // refusal for stop.
  if (proxyWrapper_->IsProxyNull()) {
    return SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR;
  }
  // A write still waiting for its turn when the stop signal came (behind another value-control
  // write, say) is not sent: its client is told to try again, and nothing reaches the vehicle
  // that no one will be answered for. A write already sent runs to its end.
  if (stopSignal_.load()) {
    logger_.LogInfo() << "[SomeIp] The gateway is stopping: the write is not sent.";
    orik::vehicleValues::WriteReceipt::NoteRefusedForStop();
    return SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR;
  }
  logger_.LogInfo() << texts.updating;
  try {
    // The element's type selects the alternative of the set variant; for example, a
    // DT_views_struct is sent as the views value.
    const CmcSetVariant value{element};
    // The wrapper reports an error answer by throwing it, so a write the vehicle refused is
    // never reported as success.
    ara::com::ArrivalTime arrival;
    const bool timedOut = proxyWrapper_->SomeIp_SetArrived(type, value, writeWait_, arrival);
    logger_.LogInfo() << texts.setEnded;
    // A timed-out write returns before NoteAnswered, so the REST side gets no answer time for it.
    if (timedOut) {
      logger_.LogInfo() << texts.timeout;
      return SOMEIP_RESPONSE_TYPE::RESPONSE_TIMEOUT;
    }
    // Value and switch controls have an empty response text, so for them nothing is printed
    // between set-ended and success.
    if (!texts.response.empty()) {
      logger_.LogInfo() << texts.response;
    }
    // The REST side applies the accepted write's values as reaching the gateway with this
    // answer: older values still on their way (a poll answer not yet collected, a notification
    // not yet handled) do not replace them, newer ones do.
    orik::vehicleValues::WriteReceipt::NoteAnswered(arrival);
    return SOMEIP_RESPONSE_TYPE::RESPONSE_RECEIVED;
  } catch (const std::exception& e) {
    // Any exception, including the error answer thrown by the wrapper, ends with RESPONSE_ERROR
    // and without NoteAnswered.
    logger_.LogInfo() << texts.exception << e.what();
  } catch (...) {
    logger_.LogInfo() << texts.unknownException;
  }
  return SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR;
}

// origin is used only in the trace. An absent value or specialState leaves that member absent in
// the element that is sent, and it prints as 100000; for example, type 2 with no value traces
// "value: 100000".
SOMEIP_RESPONSE_TYPE ChargingManagementCoreListener::Update_ValueControls(
    cmcTypes::DT_ChargingManagementCore_valueControls_type type, const ara::core::Optional<std::uint32_t>& value,
    const ara::core::Optional<cmcTypes::DT_ChargingManagementCore_valueControls_specialState>& specialState,
    const std::string& origin) {
  cmcTypes::DT_valueControls_struct element{};
  element.type = type;
  element.currentValue = value;
  element.specialState = specialState;
  logger_.LogInfo() << "[SomeIp] Received ValueControl object from " << origin;
  logger_.LogInfo() << "[SomeIp] ValueControl type: " << Number(type)
                    << ". ValueControl value: " << NumberOrPlaceholder(value)
                    << ". ValueControl specialState: " << NumberOrPlaceholder(specialState);
  // The fields follow WriteTexts order: updating, setEnded, timeout, response (empty here),
  // exception, unknownException.
  static constexpr WriteTexts kTexts{
      "[SomeIp] Updating the someip field with values received from rubo...",
      "[SomeIp][Rubo -> Someip] ValueControl set call ended.",
      "[SomeIp] ValueControls Set timeout",
      "",
      "[SomeIp] Exception caught while setting a ValueControl in SomeIp: ",
      "[SomeIp] Unknown Exception caught while setting a ValueControl in SomeIp...",
  };
  return Write(SOMEIP_RESOURCE_TYPE::VALUE_CONTROLS, element, kTexts);
}

// The source is always traced as RUBO. An absent switchValue is sent absent.
SOMEIP_RESPONSE_TYPE ChargingManagementCoreListener::Update_SwitchControls(
    cmcTypes::DT_ChargingManagementCore_switchControls_type type,
    const ara::core::Optional<cmcTypes::DT_ChargingManagementCore_switchControls_switchValue>& switchValue) {
  cmcTypes::DT_switchControls_struct element{};
  element.type = type;
  element.switchValue = switchValue;
  logger_.LogInfo() << "[SomeIp]Received SwitchControl object from RUBO...";
  logger_.LogInfo() << "[SomeIp] SwitchControl type: " << Number(type)
                    << ". SwitchControl value: " << NumberOrPlaceholder(switchValue);
  static constexpr WriteTexts kTexts{
      "[SomeIp]Updating the someip field with values received from rubo...",
      "[SomeIp] SwitchControls either wait timeout expired or info is already available !!!!!!..",
      "[SomeIp] SwitchControls Set timeout",
      "",
      "[SomeIp] Exception caught while setting a SwitchControl in SomeIp: ",
      "[SomeIp] Unknown Exception caught while setting a SwitchControl in SomeIp: ",
  };
  return Write(SOMEIP_RESOURCE_TYPE::SWITCH_CONTROLS, element, kTexts);
}

// content and visibility are each sent as given, absent or present, next to the mandatory type.
SOMEIP_RESPONSE_TYPE ChargingManagementCoreListener::Update_Views(
    cmcTypes::DT_ChargingManagementCore_views_type type,
    const ara::core::Optional<cmcTypes::DT_ChargingManagementCore_views_content>& content,
    const ara::core::Optional<cmcTypes::DT_ChargingManagementCore_views_visibility>& visibility) {
  cmcTypes::DT_views_struct element{};
  element.type = type;
  element.content = content;
  element.visibility = visibility;
  logger_.LogInfo() << "[SomeIp][Rubo -> Someip] Received View object from RUBO...";
  logger_.LogInfo() << "[SomeIp][Rubo -> Someip] View {type}: " << Number(type)
                    << ". Content {value}: " << NumberOrPlaceholder(content)
                    << ". Visibility value: " << NumberOrPlaceholder(visibility);
  static constexpr WriteTexts kTexts{
      "[SomeIp][Rubo -> Someip] Updating the someip field with values received from rubo...",
      "[SomeIp][Rubo -> Someip] Views set call ended.",
      "[SomeIp][Rubo -> Someip] Views Set timeout.",
      "[SomeIp][Rubo -> Someip] Views Set response received.",
      "[SomeIp][Rubo -> Someip] Exception caught while setting a View in SomeIp: ",
      "[SomeIp][Rubo -> Someip] Unknown Exception caught while setting a View in SomeIp: ",
  };
  return Write(SOMEIP_RESOURCE_TYPE::VIEWS, element, kTexts);
}

SOMEIP_RESPONSE_TYPE ChargingManagementCoreListener::Update_pastErrorInformation(
    cmcTypes::DT_ChargingManagementCore_pastErrorInformation_type type,
    const ara::core::Optional<bool>& confirmedByUser) {
  cmcTypes::DT_pastErrorInformation_struct element{};
  element.type = type;
  element.confirmedByUser = confirmedByUser;
  logger_.LogInfo() << "[SomeIp][Rubo -> Someip] Received pastErrorInformation object from RUBO...";
  // An absent confirmedByUser prints the same as false, but it is still sent absent.
  logger_.LogInfo() << "[SomeIp][Rubo -> Someip] PastErrorInformation {type}: " << Number(type)
                    << ". {confirmedByUser}: " << confirmedByUser.value_or(false);
  static constexpr WriteTexts kTexts{
      "[SomeIp][Rubo -> Someip] Updating the someip field with values received from rubo...",
      "[SomeIp][Rubo -> Someip] PastErrorInformation set call ended.",
      "[SomeIp][Rubo -> Someip] PastErrorInformation Set timeout.",
      "[SomeIp][Rubo -> Someip] PastErrorInformation Set response received.",
      "[SomeIp][Rubo -> Someip] Exception caught while setting a pastErrorInformation in SomeIp: ",
      "[SomeIp][Rubo -> Someip] Unknown Exception caught while setting a pastErrorInformation in SomeIp...",
  };
  return Write(SOMEIP_RESOURCE_TYPE::PAST_ERROR_INFORMATION, element, kTexts);
}

// This element has no type member, and the reset value is always present in it.
SOMEIP_RESPONSE_TYPE ChargingManagementCoreListener::Update_FactoryResetInfo(
    cmcTypes::DT_ChargingManagementCore_resetToFactoryData_resetToFactoryData reset) {
  cmcTypes::DT_resetToFactoryData_struct element{};
  element.resetToFactoryData = reset;
  logger_.LogInfo() << "[SomeIp][Rubo -> Someip] Received FactoryReset object from RUBO...";
  logger_.LogInfo() << "[SomeIp][Rubo -> Someip] FactoryReset {resetToFactoryData}: " << Number(reset);
  static constexpr WriteTexts kTexts{
      "[SomeIp][Rubo -> Someip] Updating the someip field with values received from rubo...",
      "[SomeIp][Rubo -> Someip] FactoryReset set call ended.",
      "[SomeIp][Rubo -> Someip] FactoryReset Set timeout.",
      "[SomeIp][Rubo -> Someip] FactoryReset Set response received.",
      "[SomeIp][Rubo -> Someip] Exception caught while setting a ResetToFactoryData in SomeIp: ",
      "[SomeIp][Rubo -> Someip] Unknown Exception caught while setting a ResetToFactoryData in SomeIp: ",
  };
  return Write(SOMEIP_RESOURCE_TYPE::RESET_TO_FACTORY_DATA, element, kTexts);
}

}  // namespace orik::chargingManagementCoreListener
