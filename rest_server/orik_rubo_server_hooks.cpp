/*
 * Installs the request hooks that turn a client's write to a REST element into a vehicle write,
 * and answers the client by that write's outcome. Each installer wraps the element's present
 * callback as `previous`, so installing again adds another layer rather than replacing one. The
 * value-control, view, switch-control, past-error and reset hooks run `previous` first and then
 * their POST handler inside WriteWithReceipt. The start/stop and lock-state layers check the
 * switch value before `previous`. Each POST handler checks the body against the element's own
 * properties, calls the communications manager and maps its SOME/IP answer through
 * Evaluate_SetStatus to kPostAccepted or kPostWriteFailed. A hook that returns true lets the
 * framework apply the body; one that returns false has already set the reply.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ara/rest/ogm.h"
#include "interfaces/vehicle_values/vehicle_values.h"
#include "rest_model/elements/element_support.h"
#include "rest_server/orik_rubo_server.h"
#include "rest_server/orik_rubo_server_updates_support.h"

namespace orik::ruboServer {
namespace {

namespace ogm = ara::rest::ogm;
using orik::enums::SOMEIP_RESPONSE_TYPE;

// The message for every 400 these hooks send, except the past-error one, which names the missing
// field.
constexpr const char* kOutOfRange = "Bad Request: value not in allowed range";
constexpr std::uint16_t kBadRequest = 400;

// A body or property value of the expected kind; anything else counts as absent.
template <typename T>
const T* FieldOf(const ogm::Object& object, std::string_view name) {
  const auto* field = object.GetField(name);
  return field != nullptr ? ogm::As<T>(field->GetValue()) : nullptr;
}

// Absent both when the field is missing and when it holds a non-String; an empty String counts as
// present. For example, {"switchValue": 5} gives absent, so such a switch-control POST counts as
// invalid.
ara::core::Optional<std::string> TextOf(const ogm::Object& object, std::string_view name) {
  if (const auto* text = FieldOf<ogm::String>(object, name)) {
    return text->GetValue();
  }
  return {};
}

// The String items of an array property; absent when the element has no such property.
ara::core::Optional<std::vector<std::string>> TextItemsOf(const ogm::Object& properties, std::string_view name) {
  // A missing property gives absent, but a property that is not an Array gives an empty list, and
  // non-String items are dropped: ["on", 3, "off"] gives {"on", "off"}.
  const auto* field = properties.GetField(name);
  if (field == nullptr) {
    return {};
  }
  std::vector<std::string> items;
  if (const auto* array = ogm::As<ogm::Array>(field->GetValue())) {
    for (const auto& item : array->GetItems()) {
      if (const auto* text = ogm::As<ogm::String>(item.get())) {
        items.push_back(text->GetValue());
      }
    }
  }
  return items;
}

// "type" of an element; the empty text when it has none.
std::string TypeOf(const ogm::Object& properties) {
  // The empty type is still passed on to the vehicle calls and to LockViewType.
  return TextOf(properties, "type").value_or(std::string{});
}

bool Contains(const std::vector<std::string>& values, const std::string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Runs a client's write to the vehicle with a receipt open on this thread. Empty when the vehicle
// client did not send it because the gateway is stopping: it is answered as the framework answers
// a write that never started, 503 with Retry-After. The values of a write the vehicle answered
// count as reaching the gateway with that answer: a property that shows a value that reached it
// later keeps that one.
template <typename Write>
std::optional<std::int32_t> WriteWithReceipt(rubo::ServerReply& reply, Write&& write) {
  // The receipt must exist before write() runs, because it records what the vehicle client does on
  // this thread during that call.
  const orik::vehicleValues::WriteReceipt receipt;
  const std::int32_t result = write();
  // Stop refusal is checked before the answer. The write's own result is dropped, and the empty
  // return makes each hook return false without sending a second reply.
  if (receipt.RefusedForStop()) {
    reply.SendServiceUnavailable();
    return std::nullopt;
  }
  // The answer time goes into the reply, where View_PreupdateCallback later reads it back through
  // ValuesArrived.
  if (const auto answered = receipt.Answered()) {
    reply.SetValuesArrived(*answered);
  }
  return result;
}

}  // namespace

// ---- Installation ----

void ORIKRuboServer::RegisterPreUpdateCallBacks() {
  // All four collections are checked before any hook is installed, so a missing one throws while
  // every element still has only its earlier callback.
  if (!m_server) {
    throw std::logic_error("no Rubo server object");
  }
  const auto valueControls = m_server->GetChargingManagementCoreValueControls();
  const auto switchControls = m_server->GetChargingManagementCoreSwitchControls();
  const auto pastErrors = m_server->GetChargingManagementCorePastErrorInformation();
  const auto resets = m_server->GetFactoryResetResets();
  if (!valueControls || !switchControls || !pastErrors || !resets) {
    throw std::logic_error("Rubo collection not built");
  }
  SetPreupdateCallbacks(valueControls->GetValueControlObjects());
  // Only these four keys get view hooks, and a key missing from m_viewObjects is skipped. The map
  // must therefore be filled before this runs, and a view added to it later gets no hook from
  // here.
  for (const char* key : {"popup", "bcamInformationScreen", "bcamInitialInformationScreen", "itSystemScreen"}) {
    const auto view = m_viewObjects.find(key);
    if (view != m_viewObjects.end()) {
      SetPreupdateCallbacks(view->second);
    }
  }
  SetPreupdateCallbacks(switchControls->GetSwitchControlObjects());
  SetPreupdateCallbacks(pastErrors->GetPastErrorInformationObjects());
  SetPreupdateCallbacks(resets->GetResetObjects());
}

// Each call stacks one more hook over the element's present callback. Running it twice on an
// element would send its vehicle write twice per POST.
void ORIKRuboServer::SetPreupdateCallbacks(const ara::rest::Vector<std::shared_ptr<ValueControlObject>>& elements) {
  for (const auto& element : elements) {
    std::weak_ptr<ValueControlObject> weak = element;
    // `this` is captured raw while the element is held weakly. The hook relies on m_server,
    // declared last, being destroyed before the members it uses.
    element->SetPreUpdateCallback(
        [this, weak, previous = element->GetPreUpdateCallback()](std::shared_ptr<rubo::BaseXObject> object,
                                                                 const ogm::Object& body, rubo::ServerReply& reply) {
          return ValueControl_PreupdateCallback(weak, previous, std::move(object), body, reply);
        });
  }
}

void ORIKRuboServer::SetPreupdateCallbacks(const std::shared_ptr<ViewObject>& view) {
  if (!view) {
    return;
  }
  std::weak_ptr<ViewObject> weak = view;
  view->SetPreUpdateCallback(
      [this, weak, previous = view->GetPreUpdateCallback()](std::shared_ptr<rubo::BaseXObject> object,
                                                            const ogm::Object& body, rubo::ServerReply& reply) {
        return View_PreupdateCallback(weak, previous, std::move(object), body, reply);
      });
}

void ORIKRuboServer::SetPreupdateCallbacks(const ara::rest::Vector<std::shared_ptr<SwitchControlObject>>& elements) {
  // Every switch control gets the switch-control hook first. The start/stop layer then goes over
  // it, so the value check runs outermost and a bad value is answered with 400 before any vehicle
  // write.
  for (const auto& element : elements) {
    InitSetup(element);
  }
  // Only the first element of this type gets the start/stop layer.
  const auto startStop = std::find_if(elements.begin(), elements.end(), [](const auto& element) {
    return element->GetType() == "immediateActionStartStopCharging";
  });
  if (startStop != elements.end()) {
    LayerStartstopchargingCallback(*startStop);
  }
}

void ORIKRuboServer::SetPreupdateCallbacks(
    const ara::rest::Vector<std::shared_ptr<PastErrorInformationObject>>& elements) {
  for (const auto& element : elements) {
    std::weak_ptr<PastErrorInformationObject> weak = element;
    element->SetPreUpdateCallback(
        [this, weak, previous = element->GetPreUpdateCallback()](std::shared_ptr<rubo::BaseXObject> object,
                                                                 const ogm::Object& body, rubo::ServerReply& reply) {
          return PastErrInfo_PreupdateCallback(weak, previous, std::move(object), body, reply);
        });
  }
}

void ORIKRuboServer::SetPreupdateCallbacks(const ara::rest::Vector<std::shared_ptr<ResetObject>>& elements) {
  for (const auto& element : elements) {
    // Reset hooks hold no element; ResetFactory_PreupdateCallback recovers it from the object the
    // framework passes in.
    element->SetPreUpdateCallback(
        [this, previous = element->GetPreUpdateCallback()](std::shared_ptr<rubo::BaseXObject> object,
                                                           const ogm::Object& body, rubo::ServerReply& reply) {
          return ResetFactory_PreupdateCallback(previous, std::move(object), body, reply);
        });
  }
}

// A null element is ignored. Otherwise the hook is layered over whatever callback the element has
// now, which may itself be a hook.
void ORIKRuboServer::InitSetup(const std::shared_ptr<SwitchControlObject>& switchControl) {
  if (!switchControl) {
    return;
  }
  std::weak_ptr<SwitchControlObject> weak = switchControl;
  switchControl->SetPreUpdateCallback(
      [this, weak, previous = switchControl->GetPreUpdateCallback()](
          std::shared_ptr<rubo::BaseXObject> object, const ogm::Object& body, rubo::ServerReply& reply) {
        return SwitchControl_PreupdateCallback(weak, previous, std::move(object), body, reply);
      });
}

// The lock-state check runs before the wrapped callback, so an invalid value gets 400 and never
// reaches the switch-control hook.
void ORIKRuboServer::LayerPlugflaplockstateCallback(const std::shared_ptr<SwitchControlObject>& switchControl) {
  if (!switchControl) {
    return;
  }
  switchControl->SetPreUpdateCallback(
      [this, previous = switchControl->GetPreUpdateCallback()](std::shared_ptr<rubo::BaseXObject> object,
                                                               const ogm::Object& body, rubo::ServerReply& reply) {
        return Plugflaplockstate_PreupdateCallback(previous, std::move(object), body, reply);
      });
}

// The same check as LayerPlugflaplockstateCallback, but a failure is answered with the internal
// error rather than 400.
void ORIKRuboServer::LayerChargingPlugLockStateCallback(const std::shared_ptr<SwitchControlObject>& switchControl) {
  if (!switchControl) {
    return;
  }
  switchControl->SetPreUpdateCallback(
      [this, previous = switchControl->GetPreUpdateCallback()](std::shared_ptr<rubo::BaseXObject> object,
                                                               const ogm::Object& body, rubo::ServerReply& reply) {
        return ChargingPlugLockState_PreupdateCallback(previous, std::move(object), body, reply);
      });
}

void ORIKRuboServer::LayerStartstopchargingCallback(const std::shared_ptr<SwitchControlObject>& switchControl) {
  if (!switchControl) {
    return;
  }
  switchControl->SetPreUpdateCallback(
      [this, previous = switchControl->GetPreUpdateCallback()](std::shared_ptr<rubo::BaseXObject> object,
                                                               const ogm::Object& body, rubo::ServerReply& reply) {
        return Startstopcharging_PreupdateCallback(previous, std::move(object), body, reply);
      });
}

// ---- Hooks that run the previous callback first ----

bool ORIKRuboServer::ValueControl_PreupdateCallback(const std::weak_ptr<ValueControlObject>& element,
                                                    const rubo::PreUpdateCallback& previous,
                                                    std::shared_ptr<rubo::BaseXObject> object, const ogm::Object& body,
                                                    rubo::ServerReply& reply) {
  // `object` is moved into `previous` and not used afterwards. A false from `previous` ends the
  // request with whatever reply it made.
  if (previous && !previous(std::move(object), body, reply)) {
    return false;
  }
  // The lock fails when the element is released while the request is running. That is answered
  // with 500 and nothing is written.
  const auto valueControl = element.lock();
  if (!valueControl) {
    reply.SendInternalError();
    return false;
  }
  const auto result = WriteWithReceipt(reply, [&] { return ValueControl_POSThandler(body, valueControl); });
  // Empty means 503 has already been sent, so nothing more may be written to the reply.
  if (!result) {
    return false;
  }
  switch (*result) {
    // True lets the framework apply the body to the element.
    case kPostAccepted:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] ValueControl Success";
      return true;
    case kPostInvalid:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] ValueControl Invalid range";
      reply.SendError(kOutOfRange, kBadRequest);
      return false;
    // Covers kPostWriteFailed and any other value.
    default:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] ValueControl Internal error";
      reply.SendInternalError();
      return false;
  }
}

bool ORIKRuboServer::View_PreupdateCallback(const std::weak_ptr<ViewObject>& element,
                                            const rubo::PreUpdateCallback& previous,
                                            std::shared_ptr<rubo::BaseXObject> object, const ogm::Object& body,
                                            rubo::ServerReply& reply) {
  if (previous && !previous(std::move(object), body, reply)) {
    return false;
  }
  const auto view = element.lock();
  if (!view) {
    reply.SendInternalError();
    return false;
  }
  const auto result = WriteWithReceipt(reply, [&] { return View_POSThandler(body, view); });
  if (!result) {
    return false;
  }
  switch (*result) {
    case kPostAccepted:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] View Success";
      // Runs only after the vehicle accepted the write. The date passed on is the one
      // WriteWithReceipt put in the reply, and it is empty when no answer was recorded.
      ShareWrittenVisibility(*view, body, reply.ValuesArrived());
      return true;
    case kPostInvalid:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] View Invalid params";
      // Without an answer here the client would get a bare framework error for a bad body.
      reply.SendError(kOutOfRange, kBadRequest);
      return false;
    default:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] View Internal error";
      reply.SendInternalError();
      return false;
  }
}

void ORIKRuboServer::ShareWrittenVisibility(const ViewObject& written, const ogm::Object& body,
                                            std::optional<std::chrono::steady_clock::time_point> answered) {
  // A content-only write shares nothing.
  const auto visibility = TextOf(body, "visibility");
  if (!visibility) {
    return;
  }
  // The framework applies the body to the element the client wrote and answers with that element.
  // But a views update may have switched the bcam screen while the write was on its way, or may
  // switch it before the body is applied; the screen shown must show the written visibility all
  // the same, unless it shows one that reached the gateway later. So the type's other screen takes
  // it now, dated by the answer as the written one will be: an update older than the answer that
  // switches screens later carries it over, as it carries over any visibility newer than its own.
  const LockedViewType ofType = LockViewType(rubo::server::GetTextOrEmpty(written, "type"));
  for (const auto& view : ofType.views) {
    // Elements are compared by address. The written element is skipped because the framework
    // applies the body to it.
    if (view.get() != &written) {
      // Written through the dated writer, which, as the note above states, keeps a visibility that
      // reached the gateway after `answered`.
      updates::PropertyWriter(*view, answered).Listed(*view, "visibility", visibility);
    }
  }
}

bool ORIKRuboServer::SwitchControl_PreupdateCallback(const std::weak_ptr<SwitchControlObject>& element,
                                                     const rubo::PreUpdateCallback& previous,
                                                     std::shared_ptr<rubo::BaseXObject> object, const ogm::Object& body,
                                                     rubo::ServerReply& reply) {
  if (previous && !previous(std::move(object), body, reply)) {
    return false;
  }
  const auto switchControl = element.lock();
  if (!switchControl) {
    reply.SendInternalError();
    return false;
  }
  const auto result = WriteWithReceipt(reply, [&] { return SwitchControl_POSThandler(body, switchControl); });
  if (!result) {
    return false;
  }
  switch (*result) {
    case kPostAccepted:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] SwitchControl POST successful";
      return true;
    case kPostInvalid:
      reply.SendError(kOutOfRange, kBadRequest);
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] SwitchControl POST failed due to validation";
      return false;
    default:
      reply.SendInternalError();
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] SwitchControl POST failed due to someip update failure";
      return false;
  }
}

bool ORIKRuboServer::PastErrInfo_PreupdateCallback(const std::weak_ptr<PastErrorInformationObject>& element,
                                                   const rubo::PreUpdateCallback& previous,
                                                   std::shared_ptr<rubo::BaseXObject> object, const ogm::Object& body,
                                                   rubo::ServerReply& reply) {
  if (previous && !previous(std::move(object), body, reply)) {
    return false;
  }
  const auto pastError = element.lock();
  if (!pastError) {
    reply.SendInternalError();
    return false;
  }
  const auto result = WriteWithReceipt(reply, [&] { return PastErrInfo_POSThandler(body, pastError); });
  if (!result) {
    return false;
  }
  switch (*result) {
    case kPostAccepted:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] PastErrInfo Success";
      return true;
    case kPostInvalid:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] PastErrInfo confirmedByUser field is missing from the payload.";
      reply.SendError("Bad Request: *confirmedByUser* field is missing", kBadRequest);
      return false;
    default:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] PastErrInfo Internal error";
      reply.SendInternalError();
      return false;
  }
}

bool ORIKRuboServer::ResetFactory_PreupdateCallback(const rubo::PreUpdateCallback& previous,
                                                    std::shared_ptr<rubo::BaseXObject> object, const ogm::Object& body,
                                                    rubo::ServerReply& reply) {
  // The cast has to come before `previous` is called: moving `object` into it leaves `object`
  // empty.
  auto reset = std::dynamic_pointer_cast<ResetObject>(object);
  if (previous && !previous(std::move(object), body, reply)) {
    return false;
  }
  // A non-Reset object is reported only after `previous` has accepted the request.
  if (!reset) {
    reply.SendInternalError();
    return false;
  }
  // Never applied by the framework: the element changes only when the vehicle reports back.
  const auto result = WriteWithReceipt(reply, [&] { return ResetFactory_POSThandler(body, reset); });
  if (!result) {
    return false;
  }
  switch (*result) {
    case kPostAccepted:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] ResetToFactory Accepted";
      // Acceptance is sent as 202 through SendError and then returns false, so the framework never
      // applies the body. The element changes only through Update_resetToFactoryData.
      reply.SendError("Accepted", 202);
      return false;
    case kPostInvalid:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] ResetToFactory wrong value in the payload.";
      reply.SendError(kOutOfRange, kBadRequest);
      return false;
    default:
      m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] ResetToFactory Internal error";
      reply.SendInternalError();
      return false;
  }
}

// ---- Hooks that run their check first ----

bool ORIKRuboServer::Startstopcharging_PreupdateCallback(const rubo::PreUpdateCallback& previous,
                                                         std::shared_ptr<rubo::BaseXObject> object,
                                                         const ogm::Object& body, rubo::ServerReply& reply) {
  // The handler returns only kPostAccepted or kPostInvalid. Any other result is answered with 400,
  // and `previous`, and with it the vehicle write, never runs.
  if (Startstopcharging_POSThandler(body) != kPostAccepted) {
    reply.SendError(kOutOfRange, kBadRequest);
    return false;
  }
  // With no wrapped callback the check alone decides, and true lets the framework apply the body.
  return previous ? previous(std::move(object), body, reply) : true;
}

bool ORIKRuboServer::Plugflaplockstate_PreupdateCallback(const rubo::PreUpdateCallback& previous,
                                                         std::shared_ptr<rubo::BaseXObject> object,
                                                         const ogm::Object& body, rubo::ServerReply& reply) {
  if (!Plugflaplockstate_POSThandler(body)) {
    reply.SendError(kOutOfRange, kBadRequest);
    return false;
  }
  return previous ? previous(std::move(object), body, reply) : true;
}

bool ORIKRuboServer::ChargingPlugLockState_PreupdateCallback(const rubo::PreUpdateCallback& previous,
                                                             std::shared_ptr<rubo::BaseXObject> object,
                                                             const ogm::Object& body, rubo::ServerReply& reply) {
  // The same value set as the plug-flap layer, but a failure here is answered as an internal error
  // (500).
  if (!Plugflaplockstate_POSThandler(body)) {
    reply.SendInternalError();
    return false;
  }
  return previous ? previous(std::move(object), body, reply) : true;
}

// ---- POST handlers ----

std::int32_t ORIKRuboServer::SwitchControl_POSThandler(const ogm::Object& body,
                                                       const std::shared_ptr<SwitchControlObject>& element) {
  // Starts as invalid. A missing or non-String switchValue, or a value outside the element's
  // configuration, returns kPostInvalid without a vehicle call.
  std::int32_t result = kPostInvalid;
  bool valid = false;
  const auto switchValue = TextOf(body, "switchValue");
  if (switchValue && Validate_SwitchControl(element, *switchValue)) {
    valid = true;
    const std::string type = TypeOf(element->GetOGM());
    m_logger.LogInfo() << "[Rubo] Type - SwitchValue: " << type << " - " << *switchValue;
    // A copy is taken because the entry point may replace the slot concurrently. With no manager
    // the status is RESPONSE_ERROR, which becomes kPostWriteFailed and then 500.
    const auto commMngr = m_commMngr.Load();
    const auto status = commMngr ? commMngr->TellSomeIpToUpdate_SwitchControls(type, switchValue)
                                 : SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR;
    result = Evaluate_SetStatus("SwitchValue", status) ? kPostAccepted : kPostWriteFailed;
  }
  m_logger.LogInfo() << "[Rubo] Result for the switchcontrol validation checks: " << valid << "!";
  return result;
}

bool ORIKRuboServer::Validate_SwitchControl(const std::shared_ptr<SwitchControlObject>& element,
                                            const std::string& value) const {
  // With no switchValueConfiguration property every value passes; with an empty or non-array one
  // no value passes. For example, a configuration of ["on", "off"] accepts "on" and rejects
  // "auto".
  const auto configuration = TextItemsOf(element->GetOGM(), "switchValueConfiguration");
  if (!configuration) {
    return true;
  }
  return Contains(*configuration, value);
}

std::int32_t ORIKRuboServer::Startstopcharging_POSThandler(const ogm::Object& body) const {
  const auto switchValue = TextOf(body, "switchValue");
  // Plain membership in m_startStopChargingValues; an empty list rejects every value.
  return switchValue && Contains(m_startStopChargingValues, *switchValue) ? kPostAccepted : kPostInvalid;
}

bool ORIKRuboServer::Plugflaplockstate_POSThandler(const ogm::Object& body) const {
  const auto switchValue = TextOf(body, "switchValue");
  return switchValue && Contains(m_lockStateValues, *switchValue);
}

std::int32_t ORIKRuboServer::View_POSThandler(const ogm::Object& body, const std::shared_ptr<ViewObject>& element) {
  const auto content = TextOf(body, "content");
  const auto visibility = TextOf(body, "visibility");
  // Valid when at least one of the two is a String. The one that is absent still goes to the
  // vehicle as absent.
  const bool valid = content.has_value() || visibility.has_value();
  m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] View - Result for the payload validation checks: " << valid << "!";
  if (!valid) {
    return kPostInvalid;
  }
  const std::string type = TypeOf(element->GetOGM());
  m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] View - {Type - Content - Visibility} : {" << type << " - "
                     << content.value_or("no_value") << " - " << visibility.value_or("no_value") << "}";
  const auto commMngr = m_commMngr.Load();
  const auto status =
      commMngr ? commMngr->TellSomeIpToUpdate_Views(type, content, visibility) : SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR;
  return Evaluate_SetStatus("View", status) ? kPostAccepted : kPostWriteFailed;
}

std::int32_t ORIKRuboServer::ValueControl_POSThandler(const ogm::Object& body,
                                                      const std::shared_ptr<ValueControlObject>& element) {
  ara::core::Optional<std::uint32_t> currentValue;
  // Only an Int counts. A negative Int wraps when cast: -1 becomes 4294967295, which then fails
  // any maximum below that.
  if (const auto* value = FieldOf<ogm::Int>(body, "currentValue")) {
    currentValue = static_cast<std::uint32_t>(value->GetValue());
  }
  const bool inRange = currentValue ? Validate_ValueControl(element, *currentValue) : false;
  const auto specialState = TextOf(body, "specialState");
  const auto properties = element->GetOGM();

  bool valid = inRange;
  // A String specialState replaces the range result. The body passes when the element has no
  // specialStateConfiguration or the configuration lists that state, whatever currentValue holds.
  // For example, {"specialState": "off"} with no currentValue passes and is sent with currentValue
  // absent.
  if (specialState) {
    const auto configuration = TextItemsOf(properties, "specialStateConfiguration");
    valid = !configuration || Contains(*configuration, *specialState);
  }
  m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] ValueControl Result for the validation checks: " << valid << "!";
  if (!valid) {
    return kPostInvalid;
  }

  const std::string type = TypeOf(properties);
  m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] {Type - Value - SpecialState} : {" << type << " - "
                     << currentValue.value_or(100000) << " - " << specialState.value_or("no_value") << "}";
  const auto commMngr = m_commMngr.Load();
  const auto status = commMngr ? commMngr->TellSomeIpToUpdate_ValueControls(type, currentValue, specialState)
                               : SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR;
  return Evaluate_SetStatus("ValueControl", status) ? kPostAccepted : kPostWriteFailed;
}

bool ORIKRuboServer::Validate_ValueControl(const std::shared_ptr<ValueControlObject>& element,
                                           std::uint32_t value) const {
  const auto properties = element->GetOGM();
  const auto* minValue = FieldOf<ogm::Int>(properties, "minValue");
  const auto* maxValue = FieldOf<ogm::Int>(properties, "maxValue");
  // Missing or non-Int limits fall back to 0 and 3000. Widening to int64 keeps the comparison
  // exact for the whole uint32 range.
  const std::int64_t minimum = minValue != nullptr ? minValue->GetValue() : 0;
  const std::int64_t maximum = maxValue != nullptr ? maxValue->GetValue() : 3000;
  const auto widened = static_cast<std::int64_t>(value);
  const bool inRange = minimum <= widened && widened <= maximum;
  // With min 10, max 100 and resolution 5: 35 passes, 37 fails the step and 105 fails the range. A
  // resolution of 0 rejects every value instead of dividing by zero.
  if (const auto* resolution = FieldOf<ogm::Int>(properties, "resolution")) {
    const auto step = static_cast<std::uint32_t>(resolution->GetValue());
    if (step == 0) {
      return false;
    }
    return inRange && value % step == 0;
  }
  return inRange;
}

std::int32_t ORIKRuboServer::PastErrInfo_POSThandler(const ogm::Object& body,
                                                     const std::shared_ptr<PastErrorInformationObject>& element) {
  // A missing or non-Bool confirmedByUser gives kPostInvalid, which the hook answers with the
  // "missing" 400.
  const auto* confirmed = FieldOf<ogm::Bool>(body, "confirmedByUser");
  const bool present = confirmed != nullptr;
  m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] PastErrorInformation - Result for the payload_exists_check checks: "
                     << present << "!";
  if (!present) {
    return kPostInvalid;
  }
  const std::string type = TypeOf(element->GetOGM());
  const bool confirmedByUser = confirmed->GetValue();
  m_logger.LogInfo() << "[Rubo][Rubo -> SomeIp] PastErrorInformation - {Type - ConfirmedByUser} : {" << type << " - "
                     << confirmedByUser << "}";
  const auto commMngr = m_commMngr.Load();
  const auto status = commMngr ? commMngr->TellSomeIpToUpdate_pastErrorInformation(type, confirmedByUser)
                               : SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR;
  return Evaluate_SetStatus("PastErrorInformation", status) ? kPostAccepted : kPostWriteFailed;
}

std::int32_t ORIKRuboServer::ResetFactory_POSThandler(const ogm::Object& body,
                                                      const std::shared_ptr<ResetObject>& /*element*/) {
  // Only a Bool true leads to a vehicle write. A missing, non-Bool or false value returns
  // kPostInvalid, answered with 400.
  const auto* isFactoryDefault = FieldOf<ogm::Bool>(body, "isFactoryDefault");
  if (isFactoryDefault == nullptr) {
    // Nothing was written, so nothing may be reported as accepted.
    return kPostInvalid;
  }
  const bool requested = isFactoryDefault->GetValue();
  m_logger.LogInfo() << "[Rubo] Type - resetDataValue: "
                     << " - " << static_cast<std::uint32_t>(requested ? 1 : 0);
  if (!requested) {
    return kPostInvalid;
  }
  const auto commMngr = m_commMngr.Load();
  // Always requests a reset with the fixed text "origin"; the body's value only decides whether
  // the request is sent.
  const auto status =
      commMngr ? commMngr->TellSomeIpToUpdate_ResetStatus(std::string("origin")) : SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR;
  return Evaluate_SetStatus("ResetToFactoryData", status) ? kPostAccepted : kPostWriteFailed;
}

bool ORIKRuboServer::Evaluate_SetStatus(const std::string& name, SOMEIP_RESPONSE_TYPE status) {
  // Only RESPONSE_RECEIVED yields true; every other listed status logs its own line and yields
  // false.
  switch (status) {
    case SOMEIP_RESPONSE_TYPE::RESPONSE_RECEIVED:
      m_logger.LogInfo() << "[Rubo][Rubo -> Someip] " << name << " - Set response received.";
      return true;
    case SOMEIP_RESPONSE_TYPE::RESPONSE_DATA_MISMATCH:
      m_logger.LogInfo() << "[Rubo][Rubo -> Someip] " << name << " - Response data does not match. Not implemented.";
      return false;
    case SOMEIP_RESPONSE_TYPE::RESPONSE_TIMEOUT:
      m_logger.LogInfo() << "[Rubo][Rubo -> Someip] " << name
                         << " - Response not received from the setter in due time.";
      return false;
    case SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR:
      m_logger.LogInfo() << "[Rubo][Rubo -> Someip] " << name << " - Error while setting values on the someip.";
      return false;
  }
  // Reached only for a status value outside the four listed cases.
  m_logger.LogInfo() << "[Rubo][Rubo -> Someip] Set Status Case unknown. Returning false.";
  return false;
}

}  // namespace orik::ruboServer
