/*
 * Turns a parsed request into a response in two stages. Handle routes the target and answers GET
 * and HEAD at once, through the pre-get hook, the spec or the rendering. For an accepted POST it
 * parses the JSON body and fills a PendingUpdate instead of answering. RunUpdate then runs the
 * pre-update hook, applies the body in one committed transaction and renders the element. Refuse
 * repeats the body-independent checks, and every public entry turns an exception into a 500.
 */
#include "rubo/detail/request_handler.h"

#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "ara/rest/serialize/json_serializer.h"
#include "rubo/detail/logger.h"
#include "rubo/detail/render.h"
#include "rubo/server.h"
#include "seam/hold_points.h"

namespace rubo::detail {

namespace ogm = ara::rest::ogm;
using ara::rest::Pointer;

namespace {

const char* kBadMessage = "Bad Message";

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// False for a malformed escape.
bool PercentDecode(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    // An escape needs two hex digits after the '%': "%4" at the end or "%G1" fails the whole
    // decode.
    if (i + 2 >= in.size() || HexValue(in[i + 1]) < 0 || HexValue(in[i + 2]) < 0) {
      return false;
    }
    // Two digits give one byte, high nibble first: "%41" is 4*16+1 = 65, and i then skips both
    // digits.
    out.push_back(static_cast<char>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2])));
    i += 2;
  }
  return true;
}

bool HasQueryParameter(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    auto item = query.substr(0, amp);
    // Only the name before any '=' counts, so both "spec" and "spec=1" match; names are compared
    // undecoded.
    item = item.substr(0, item.find('='));
    if (item == name) {
      return true;
    }
    if (amp == std::string_view::npos) {
      break;
    }
    query.remove_prefix(amp + 1);
  }
  return false;
}

void FromReply(const ServerReply& reply, Response& response) {
  if (!reply.IsSent()) {
    response.SetText(500, "Internal Server Error");
    return;
  }
  const auto status = reply.GetStatus();
  // A sent status outside 200 to 599 is not passed on; it becomes 500, like a reply never sent.
  if (status < 200 || status > 599) {
    response.SetText(500, "Internal Server Error");
    return;
  }
  response.SetText(status, reply.GetText());
  response.retryLater = reply.AsksToRetryLater();
}

// Applies every property of the body but "id" in one transaction and commits it, as one update:
// no other update of the object falls between the transaction's start and its commit. Values that
// count as reaching the server at `arrived` leave a property that shows a later one as it is,
// and date the properties they set.
bool ApplyBody(BaseXObject& object, const ogm::Object& body, std::optional<BaseType::ValueTime> arrived) {
  auto update = object.LockForUpdate();
  const auto transaction = object.BeginTransaction();
  std::vector<std::string_view> applied;  // dated once committed; only kept for a dated body
  try {
    for (const auto& field : body.GetFields()) {
      const std::string& name = field->GetName();
      // Skipped: the id, fields without a value and, for a dated body, properties already showing
      // a later value.
      if (name == "id" || !field->HasValue() || (arrived && object.ShowsLaterValue(name, *arrived))) {
        continue;
      }
      const ogm::Value& value = *field->GetValue();
      if (value.GetKind() == ogm::Kind::kArray || value.GetKind() == ogm::Kind::kObject) {
        object.SetCompositeNode(name, value.Clone());
      } else {
        object.SetScalarNode(name, value.Clone(), false);
      }
      if (arrived) {
        applied.push_back(name);
      }
    }
  } catch (...) {
    object.DropTransaction(transaction);
    throw;
  }
  // A failed commit returns false with nothing dated (the caller answers 500); after a successful
  // one, only the properties this body set are dated.
  if (!object.CommitTransaction(transaction, update)) {
    return false;
  }
  if (arrived) {
    for (const auto name : applied) {
      object.NoteValueTime(name, *arrived);
    }
  }
  return true;
}

const char* AllowFor(bool writable) {
  return writable ? "GET, HEAD, POST" : "GET, HEAD";
}

void MethodNotAllowed(bool writable, Response& response) {
  response.SetText(405, "Method Not Allowed");
  response.allow = AllowFor(writable);
}

void Failed(Response& response, const char* what) {
  RequestLog::Error(std::string("[Rubo] Request failed: ") + what);
  response.SetText(500, "Internal Server Error");
}

void UnsupportedMediaType(Response& response) {
  response.SetText(415, "Unsupported Media Type");
  response.acceptPost = true;
}

}  // namespace

bool IsJsonMediaType(std::string_view contentType) noexcept {
  // Parameters after ';' and trailing blanks go: "application/json ; charset=utf-8" leaves
  // "application/json".
  auto type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) {
    type.remove_suffix(1);
  }
  constexpr std::string_view kApplication = "application/";
  constexpr std::string_view kSuffix = "+json";
  // The type must start with "application/" in any case and have a non-empty subtype after it.
  if (type.size() <= kApplication.size() || !EqualsNoCase(type.substr(0, kApplication.size()), kApplication)) {
    return false;
  }
  const auto subtype = type.substr(kApplication.size());
  if (subtype.find_first_of(" \t/") != std::string_view::npos) {
    return false;
  }
  // "json" matches, as does a subtype ending in "+json" with something before it: "vnd.a+json"
  // passes, while "+json" alone fails the size test.
  return EqualsNoCase(subtype, "json") ||
         (subtype.size() > kSuffix.size() && EqualsNoCase(subtype.substr(subtype.size() - kSuffix.size()), kSuffix));
}

bool RequestHandler::RefusePost(const ParsedRequest& request, const BaseXObject& object, PreUpdateCallback& preUpdate,
                                Response& response) {
  const auto* served = dynamic_cast<const ServerXObject*>(&object);
  // Only an element-type ServerXObject supplies a pre-update hook; any other object gets an empty
  // one and is answered as read-only.
  preUpdate = served != nullptr && object.GetXObjectType() == kXObjectTypeElement ? served->GetPreUpdateCallback()
                                                                                  : PreUpdateCallback{};
  // Any method but POST, or a POST to an object without a hook, gets 405; the Allow header lists
  // POST only when the hook exists.
  if (request.method != Method::kPost || !preUpdate) {
    MethodNotAllowed(static_cast<bool>(preUpdate), response);
    return true;
  }
  if (!IsJsonMediaType(request.contentType)) {
    UnsupportedMediaType(response);
    return true;
  }
  return false;
}

std::shared_ptr<BaseXObject> RequestHandler::Route(std::string_view target, std::string_view& query,
                                                   Response& response) {
  const auto question = target.find('?');
  const std::string_view rawPath = target.substr(0, question);
  query = question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
  // Reused per thread so that decoding rarely allocates; it holds the decoded path only until the
  // next Route on this thread.
  thread_local std::string path;
  // Origin form is 1*( "/" segment ): a target that does not begin with one (an encoded "%2F"
  // say) names nothing, however it decodes, lest a filter on a path prefix be passed by.
  if (rawPath.empty() || rawPath.front() != '/' || !PercentDecode(rawPath, path)) {
    response.SetText(400, "Bad Request");
    return nullptr;
  }
  // One trailing slash is dropped ("/a/" finds "/a"), but the root "/" stays as it is.
  if (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  std::shared_ptr<BaseXObject> object;
  if (path == "/") {
    // The root may also live outside a shared pointer (then it outlives the transport).
    const auto self = root_.weak_from_this().lock();
    // Without an owner, the aliasing constructor with an empty owner gives a pointer that keeps
    // nothing alive and frees nothing.
    object = self ? std::static_pointer_cast<BaseXObject>(self)
                  : std::shared_ptr<BaseXObject>(std::shared_ptr<BaseXObject>{}, &root_);
  } else {
    object = routes_.Find(path);
  }
  if (!object) {
    response.SetText(404, "Not Found");
  }
  return object;
}

bool RequestHandler::Handle(const ParsedRequest& request, Response& response, PendingUpdate& update) noexcept {
  try {
    return HandleUnchecked(request, response, update);
  } catch (const std::exception& e) {
    // A throw may leave update half filled; clearing it means the caller, which sees true, holds
    // no object, hook or body.
    update.Clear();
    Failed(response, e.what());
  } catch (...) {
    update.Clear();
    Failed(response, "unknown exception");
  }
  return true;
}

bool RequestHandler::HandleUnchecked(const ParsedRequest& request, Response& response, PendingUpdate& update) {
  const Method method = request.method;
  std::string_view query;
  const auto object = Route(request.target, query, response);
  if (!object) {
    return true;
  }
  if (method == Method::kGet || method == Method::kHead) {
    if (auto* served = dynamic_cast<ServerXObject*>(object.get()); served != nullptr) {
      if (const auto preGet = served->GetPreGetCallback()) {
        ServerReply reply;
        if (!preGet(object, reply)) {
          FromReply(reply, response);
          return true;
        }
      }
    }
    response.status = 200;
    response.contentType = kJsonContentType;
    // With a "spec" query parameter the object's spec is sent instead of its rendering, or 404
    // when it has none.
    if (HasQueryParameter(query, "spec")) {
      object->ReadSpec([&response](const ogm::Object* spec) {
        if (spec == nullptr) {
          response.SetText(404, "Not Found");
        } else {
          AppendJsonValue(*spec, response.body);
        }
      });
      return true;
    }
    AppendRendering(*object, response.body);
    return true;
  }

  PreUpdateCallback preUpdate;
  if (RefusePost(request, *object, preUpdate, response)) {
    return true;
  }
  // The body is parsed only after the 405 and 415 checks pass; a parse failure gets 400.
  Pointer<ogm::Object> parsed;
  try {
    parsed = ara::rest::serialize::JSONSerializer{}.Deserialize(request.body);
  } catch (const ara::rest::serialize::ParseException&) {
    response.SetText(400, kBadMessage);
    return true;
  }
  // Returning false hands the object, hook and parsed body to the caller, which passes update to
  // RunUpdate on a worker.
  update.object = object;
  update.hook = std::move(preUpdate);
  update.body = std::move(parsed);
  return false;
}

bool RequestHandler::Refuse(const ParsedRequest& request, Response& response) noexcept {
  try {
    std::string_view query;
    const auto object = Route(request.target, query, response);
    if (!object) {
      return true;
    }
    // GET and HEAD have no body to wait for and are not refused here; a POST gets the same 405 or
    // 415 as in Handle.
    if (request.method == Method::kGet || request.method == Method::kHead) {
      return false;
    }
    PreUpdateCallback preUpdate;
    return RefusePost(request, *object, preUpdate, response);
  } catch (const std::exception& e) {
    Failed(response, e.what());
  } catch (...) {
    Failed(response, "unknown exception");
  }
  return true;
}

void RequestHandler::RunUpdate(PendingUpdate& update, Response& response) noexcept {
  try {
    RunUpdateUnchecked(update, response);
  } catch (const std::exception& e) {
    Failed(response, e.what());
  } catch (...) {
    Failed(response, "unknown exception");
  }
  // Cleared whether the hook refused, the body applied or something threw, releasing the object,
  // hook and body.
  update.Clear();
}

void RequestHandler::RunUpdateUnchecked(PendingUpdate& update, Response& response) {
  ServerReply reply;
  // When the hook refuses, its reply is the answer; FromReply turns a missing or out-of-range
  // status into 500.
  if (!update.hook(update.object, *update.body, reply)) {
    FromReply(reply, response);
    return;
  }
  platform::seam::Reach(platform::seam::HoldPoint::kBeforeApplyingAPost);
  // The reply's arrival time, when set, makes ApplyBody keep newer property values and date the
  // ones it sets.
  if (!ApplyBody(*update.object, *update.body, reply.ValuesArrived())) {
    response.SetText(500, "Internal Server Error");
    return;
  }
  response.status = 200;
  response.contentType = kJsonContentType;
  // Emptied first because the rendering is appended, not assigned.
  response.body.clear();
  AppendRendering(*update.object, response.body);
}

}  // namespace rubo::detail
