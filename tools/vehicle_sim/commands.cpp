/*
 * Turns JSON from command lines and scenario files into Command and Scenario values, checking
 * everything before anything runs. ParseJson bounds nesting while it parses. ParseCommand and
 * ParseScenario both go through ParseCommandAt, which picks the command kind, reads the keys that
 * kind allows, and then refuses any other key through CheckKeys. Values for notify, an answer's
 * "with" and scenario fields pass through CanonicalValue, which encodes and decodes them with the
 * field's own coding, so a bad value fails while parsing. Each error is a CommandError whose text
 * begins with a location such as "scenario.timeline[2]".
 */
#include "tools/vehicle_sim/commands.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "tools/vehicle_sim/element_json.h"

namespace orik::vehicleSim {

namespace {

// Throws on the first key that is not allowed. The message lists every allowed key in set order,
// which is sorted, so it reads the same whatever order the JSON object holds.
void CheckKeys(const nlohmann::json& object, const std::set<std::string>& allowed, const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    if (!allowed.contains(key)) {
      std::string list;
      for (const auto& name : allowed) {
        list += list.empty() ? "" : ", ";
        list += name;
      }
      throw CommandError(where + ": unknown key \"" + key + "\" (keys: " + list + ")");
    }
  }
}

// A missing key reads as 0, which is why a left-out delay_ms, return_code or loop_ms means zero. A
// negative, fractional, non-numeric or too-large value throws: with max 0xFF, "return_code": 255
// passes and 256 is refused.
std::uint64_t ReadUnsigned(const nlohmann::json& object, const std::string& key, std::uint64_t max,
                           const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) {
    return 0;
  }
  // IsUnsigned is tested first, so get<uint64_t> is only reached for non-negative integers.
  if (!detail::IsUnsigned(*it) || it->get<std::uint64_t>() > max) {
    throw CommandError(where + ": \"" + key + "\" must be an unsigned integer up to " + std::to_string(max) + ", got " +
                       it->dump());
  }
  return it->get<std::uint64_t>();
}

// Returns a reference into the table that FindField searches; the Command keeps its address in
// command.field.
const FieldInfo& ReadField(const nlohmann::json& object, const std::string& where) {
  const auto it = object.find("field");
  if (it == object.end() || !it->is_string()) {
    throw CommandError(where + ": needs \"field\", the name of a field");
  }
  const FieldInfo* field = FindField(it->get<std::string>());
  if (field == nullptr) {
    throw CommandError(where + ": unknown field " + it->dump());
  }
  return *field;
}

// nullopt means the key was absent, which offer and stop_offer take as both services. A present
// key that is not a string, or names no service, throws instead of falling back to both.
std::optional<Service> ReadService(const nlohmann::json& object, const std::string& where) {
  const auto it = object.find("service");
  if (it == object.end()) {
    return std::nullopt;
  }
  const auto service = it->is_string() ? ServiceFromName(it->get<std::string>()) : std::nullopt;
  if (!service) {
    throw CommandError(
        where + ": \"service\" must be \"ChargingManagementCore\" or \"RouteBasedEnergyContents\", got " + it->dump());
  }
  return service;
}

// extraKeys lets a caller allow keys beyond the command's own, as the timeline does with at_ms. It
// is taken by value because merge moves its elements out.
Command ParseCommandAt(const nlohmann::json& json, const std::string& where, std::set<std::string> extraKeys) {
  if (!json.is_object()) {
    throw CommandError(where + ": expected a JSON object, got " + json.dump());
  }
  const auto name = json.find("command");
  if (name == json.end() || !name->is_string()) {
    throw CommandError(where + ": needs \"command\": notify, answer, offer, stop_offer or quit");
  }
  const std::string kind = name->get<std::string>();
  Command command;
  // keys gathers the keys each branch accepts. The unknown-key check runs only after the branch,
  // so a missing or bad value is reported before an unknown key.
  std::set<std::string> keys{"command"};
  if (kind == "notify") {
    command.kind = Command::Kind::kNotify;
    keys.insert({"field", "value"});
    // The field is read before "value" because the value is converted with that field's coding.
    command.field = &ReadField(json, where);
    const auto value = json.find("value");
    if (value == json.end()) {
      throw CommandError(where + ": notify needs \"value\", an array of elements");
    }
    try {
      command.value = CanonicalValue(*command.field, *value);
    } catch (const ConversionError& e) {
      throw CommandError(where + ": " + e.what());
    }
  } else if (kind == "answer") {
    command.kind = Command::Kind::kAnswer;
    keys.insert({"field", "method", "delay_ms", "return_code", "never", "notify", "with"});
    command.field = &ReadField(json, where);
    const auto method = json.find("method");
    // Comparing the JSON value with a string literal means a non-string method falls through to
    // the error.
    if (method != json.end() && *method == "Get") {
      command.method = Method::kGet;
    } else if (method != json.end() && *method == "Set") {
      command.method = Method::kSet;
      // Only fields with a Set method index accept a Set answer.
      if (!command.field->setMethodIndex) {
        throw CommandError(where + ": field " + std::string(command.field->name) + " has no Set");
      }
    } else {
      throw CommandError(where + ": answer needs \"method\": \"Get\" or \"Set\"");
    }
    // delay_ms is capped at the uint32 maximum, 4294967295 ms, about 49.7 days.
    command.answer.delay =
        std::chrono::milliseconds(ReadUnsigned(json, "delay_ms", std::numeric_limits<std::uint32_t>::max(), where));
    // The cast cannot truncate, because ReadUnsigned has already refused anything above 0xFF.
    command.answer.returnCode = static_cast<std::uint8_t>(ReadUnsigned(json, "return_code", 0xFF, where));
    if (const auto never = json.find("never"); never != json.end()) {
      if (!never->is_boolean()) {
        throw CommandError(where + ": \"never\" must be true or false, got " + never->dump());
      }
      command.answer.never = never->get<bool>();
    }
    if (const auto notify = json.find("notify"); notify != json.end()) {
      // "notify" and "with" are read after "method", so they can require a Set; a Get carrying
      // either of them throws.
      if (command.method != Method::kSet) {
        throw CommandError(where + ": \"notify\" is only for a Set (a Get changes nothing to notify)");
      }
      if (*notify == "before") {
        command.answer.notify = NotifyAround::kBefore;
      } else if (*notify == "after") {
        command.answer.notify = NotifyAround::kAfter;
      } else {
        throw CommandError(where + ": \"notify\" must be \"before\" or \"after\", got " + notify->dump());
      }
    }
    if (const auto with = json.find("with"); with != json.end()) {
      if (command.method != Method::kSet) {
        throw CommandError(where + ": \"with\" is only for a Set (a Get changes nothing)");
      }
      try {
        command.answer.with = CanonicalValue(*command.field, *with);
      } catch (const ConversionError& e) {
        throw CommandError(where + ": \"with\": " + e.what());
      }
    }
  } else if (kind == "offer" || kind == "stop_offer") {
    // offer and stop_offer share their parsing and differ only in kind.
    command.kind = kind == "offer" ? Command::Kind::kOffer : Command::Kind::kStopOffer;
    keys.insert("service");
    command.service = ReadService(json, where);
  } else if (kind == "quit") {
    command.kind = Command::Kind::kQuit;
  } else {
    throw CommandError(where + ": unknown command " + name->dump() +
                       " (commands: notify, answer, offer, stop_offer, quit)");
  }
  // merge moves each extra key into keys. A key already present stays behind in extraKeys, which
  // is harmless because it is allowed either way.
  keys.merge(extraKeys);
  CheckKeys(json, keys, where);
  return command;
}

}  // namespace

std::string_view MethodName(Method method) {
  return method == Method::kGet ? "Get" : "Set";
}

// Encoding and then decoding yields the canonical form, and any value the coding refuses fails
// here. A ConversionError passes through unchanged. Any other std::exception is rewrapped as a
// ConversionError that starts with the field name, so callers need catch only ConversionError.
nlohmann::json CanonicalValue(const FieldInfo& field, const nlohmann::json& value) {
  try {
    return field.decode(field.encode(value));
  } catch (const ConversionError&) {
    throw;
  } catch (const std::exception& e) {
    // What the services' coding refuses beyond the JSON form's own checks is a bad value as well.
    throw ConversionError(std::string(field.name) + ": " + e.what());
  }
}

nlohmann::json ParseJson(std::string_view text, const std::string& where) {
  using Event = nlohmann::json::parse_event_t;
  // Called as each array or object opens, with the number of those around it.
  const auto bounded = [&where](int depth, Event event, nlohmann::json& /*value*/) {
    // depth counts the arrays and objects around the one opening. With kMaxNesting at 64, one
    // opening inside 63 others passes and one inside 64 is refused.
    if ((event == Event::array_start || event == Event::object_start) && depth >= kMaxNesting) {
      throw CommandError(where + ": nested deeper than " + std::to_string(kMaxNesting) + " arrays and objects");
    }
    // Returning true keeps every value; the callback only bounds depth and never filters anything
    // out.
    return true;
  };
  try {
    // A CommandError thrown by the callback is not a nlohmann::json::exception, so it passes the
    // catch below unchanged.
    return nlohmann::json::parse(text, bounded);
  } catch (const nlohmann::json::exception& e) {
    throw CommandError(where + ": not valid JSON (" + e.what() + ")");
  }
}

Command ParseCommand(const nlohmann::json& json) {
  return ParseCommandAt(json, "command", {});
}

Scenario ParseScenario(const nlohmann::json& json) {
  if (!json.is_object()) {
    throw CommandError("scenario: expected a JSON object");
  }
  // Top-level keys are checked before any value is read, so a misspelt key is reported first.
  CheckKeys(json, {"fields", "answers", "timeline", "loop_ms", "offer_at_start"}, "scenario");
  Scenario scenario;
  if (const auto fields = json.find("fields"); fields != json.end()) {
    if (!fields->is_object()) {
      throw CommandError("scenario.fields: expected an object of field names");
    }
    for (const auto& [name, value] : fields->items()) {
      const FieldInfo* field = FindField(name);
      if (field == nullptr) {
        throw CommandError("scenario.fields: unknown field \"" + name + "\"");
      }
      try {
        scenario.fields[field] = CanonicalValue(*field, value);
      } catch (const ConversionError& e) {
        throw CommandError(std::string("scenario.fields: ") + e.what());
      }
    }
  }
  if (const auto answers = json.find("answers"); answers != json.end()) {
    if (!answers->is_array()) {
      throw CommandError("scenario.answers: expected an array");
    }
    for (std::size_t i = 0; i < answers->size(); ++i) {
      // Each entry is copied so that "command": "answer" can be added to it; an entry that names
      // another command has it overwritten. A non-object entry stays as it is, and ParseCommandAt
      // refuses it.
      nlohmann::json entry = (*answers)[i];
      if (entry.is_object()) {
        entry["command"] = "answer";
      }
      scenario.answers.push_back(ParseCommandAt(entry, "scenario.answers[" + std::to_string(i) + "]", {}));
    }
  }
  if (const auto timeline = json.find("timeline"); timeline != json.end()) {
    if (!timeline->is_array()) {
      throw CommandError("scenario.timeline: expected an array");
    }
    for (std::size_t i = 0; i < timeline->size(); ++i) {
      const std::string where = "scenario.timeline[" + std::to_string(i) + "]";
      const nlohmann::json& entry = (*timeline)[i];
      TimedCommand timed;
      // at_ms is passed as an extra key so CheckKeys accepts it. Its presence is checked only
      // after the command parses, so a bad command is reported first.
      timed.command = ParseCommandAt(entry, where, {"at_ms"});
      if (!entry.contains("at_ms")) {
        throw CommandError(where + ": needs \"at_ms\", the time after the start");
      }
      timed.at =
          std::chrono::milliseconds(ReadUnsigned(entry, "at_ms", std::numeric_limits<std::uint32_t>::max(), where));
      scenario.timeline.push_back(std::move(timed));
    }
  }
  scenario.loop =
      std::chrono::milliseconds(ReadUnsigned(json, "loop_ms", std::numeric_limits<std::uint32_t>::max(), "scenario"));
  // With a loop, every entry must come before the loop's end: loop_ms 10000 accepts at_ms 9999 and
  // refuses 10000. With loop 0, any time passes.
  for (const TimedCommand& timed : scenario.timeline) {
    if (scenario.loop.count() > 0 && timed.at >= scenario.loop) {
      throw CommandError("scenario: every timeline entry must come before loop_ms (" +
                         std::to_string(scenario.loop.count()) + ")");
    }
  }
  if (const auto offer = json.find("offer_at_start"); offer != json.end()) {
    if (!offer->is_boolean()) {
      throw CommandError("scenario.offer_at_start: expected true or false");
    }
    scenario.offerAtStart = offer->get<bool>();
  }
  return scenario;
}

Scenario LoadScenario(const std::string& path) {
  // A folder opens as a file that reads as empty.
  if (std::error_code ignored; std::filesystem::is_directory(path, ignored)) {
    throw CommandError("scenario " + path + ": is a directory");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CommandError("scenario " + path + ": cannot be read");
  }
  std::ostringstream text;
  // The whole file is read in binary mode, so no line endings are translated before parsing.
  text << in.rdbuf();
  const nlohmann::json json = ParseJson(text.str(), "scenario " + path);
  try {
    return ParseScenario(json);
  } catch (const CommandError& e) {
    // Puts the path in front of errors from ParseScenario. Errors from ParseJson already start
    // with "scenario <path>" and, being outside the try, are not prefixed again.
    throw CommandError(path + ": " + e.what());
  }
}

}  // namespace orik::vehicleSim
