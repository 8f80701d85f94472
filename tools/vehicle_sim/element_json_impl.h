/*
 * Converts the element structures of the vehicle services to and from JSON. ElementToJson and
 * ElementFromJson walk an element's members through its visit call and pair each member with the
 * name at the same position in MemberNames<Element>::kNames. ValueToJson and ValueFromJson pick
 * one form per member type at compile time, and they recurse for vectors. FieldToJson and
 * FieldFromJson do the same over a whole field value, which is a vector of elements. While
 * reading, a location string such as "F[2].name[0]" grows at each step, so every refusal names the
 * value it came from.
 */
#pragma once

// The templates declared in element_json.h, for the units that instantiate them. The work that
// does not depend on the member's type lives in element_json.cpp, so that each instantiation is
// a thin walk over the members.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "service_types/tlv/wire.h"
#include "tools/vehicle_sim/element_json.h"

namespace orik::vehicleSim {

namespace detail {

[[noreturn]] void Refuse(const std::string& where, const std::string& expected, const nlohmann::json& got);
std::uint64_t ReadUnsigned(const nlohmann::json& value, std::uint64_t max, const std::string& where);
bool ReadBool(const nlohmann::json& value, const std::string& where);
float ReadFloat(const nlohmann::json& value, const std::string& where);
std::string ReadString(const nlohmann::json& value, const std::string& where);
::zrt::services::tlv::Id16 ReadId(const nlohmann::json& value, const std::string& where);
std::uint32_t ReadEnum(const nlohmann::json& value, std::span<const EnumWord> words, const std::string& where);
void ReadReference(const nlohmann::json& value, const std::string& where, std::uint16_t& value1, std::uint16_t& value2,
                   std::uint16_t& value3, ::zrt::services::tlv::Id16& identifier);
// Refuses an array longer than the services' coding takes from the wire, before anything is
// converted: the value could be sent, but never read back.
void RefuseLongList(const nlohmann::json& array, std::string_view entries, const std::string& where);
// Refuses anything but an object whose member names are all in `names`.
void CheckMemberNames(const nlohmann::json& object, std::span<const std::string_view> names, const std::string& where);

std::string Hex(std::span<const std::uint8_t> bytes);
nlohmann::json EnumToJson(std::uint32_t number, std::span<const EnumWord> words);
nlohmann::json FloatToJson(float value);

// ---- one value of a member

template <typename T>
nlohmann::json ValueToJson(const T& value) {
  using ::zrt::services::tlv::Id16;
  // An enum is passed on as its number, widened to uint32_t, together with the word table that
  // EnumWords<T> gives for the type.
  if constexpr (std::is_enum_v<T>) {
    return EnumToJson(static_cast<std::uint32_t>(value), EnumWords<T>::Rows());
  } else if constexpr (std::is_same_v<T, Id16>) {
    // An identifier is handed to Hex as its span of bytes.
    return Hex(value);
  } else if constexpr (::zrt::services::tlv::IsReferenceRecord<T>::value) {
    // A reference record becomes an object with its three numbers and its identifier, and the
    // identifier is written through Hex.
    return nlohmann::json{{"value1", value.value1},
                          {"value2", value.value2},
                          {"value3", value.value3},
                          {"identifier", Hex(value.identifier)}};
  } else if constexpr (::zrt::services::tlv::IsVector<T>::value) {
    // A vector is written one item at a time through the same function, so vectors of enums or
    // identifiers get each item's own form.
    nlohmann::json array = nlohmann::json::array();
    for (const auto& item : value) {
      array.push_back(ValueToJson(item));
    }
    return array;
  } else if constexpr (std::is_same_v<T, float>) {
    return FloatToJson(value);
  } else {
    // The remaining types rely on the library's own conversion.
    return value;  // bool, unsigned integers, string
  }
}

// The order of the branches matters: std::is_unsigned_v<bool> is true, so bool must be tested
// before the unsigned integers, or a bool would be read as a number.
template <typename T>
T ValueFromJson(const nlohmann::json& value, const std::string& where) {
  using ::zrt::services::tlv::Id16;
  if constexpr (std::is_same_v<T, bool>) {
    return ReadBool(value, where);
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(ReadEnum(value, EnumWords<T>::Rows(), where));
  } else if constexpr (std::is_unsigned_v<T>) {
    // The bound is the target type's maximum. For std::uint8_t, ReadUnsigned gets 255, so the
    // narrowing cast below keeps the value it was given.
    return static_cast<T>(ReadUnsigned(value, std::numeric_limits<T>::max(), where));
  } else if constexpr (std::is_same_v<T, float>) {
    return ReadFloat(value, where);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return ReadString(value, where);
  } else if constexpr (std::is_same_v<T, Id16>) {
    return ReadId(value, where);
  } else if constexpr (::zrt::services::tlv::IsReferenceRecord<T>::value) {
    // The record is value-initialized, and then ReadReference fills its four parts through
    // references.
    T record{};
    ReadReference(value, where, record.value1, record.value2, record.value3, record.identifier);
    return record;
  } else {
    // Any other member type stops the build here, unless it is a vector.
    static_assert(::zrt::services::tlv::IsVector<T>::value, "no JSON form for this member type");
    if (!value.is_array()) {
      Refuse(where, "an array", value);
    }
    // The length is checked before any item is converted, so an over-long array costs no
    // conversion work.
    RefuseLongList(value, "items", where);
    T items;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // Each item's location gains its index, for example "F[0].list[3]".
      items.push_back(ValueFromJson<typename T::value_type>(value[i], where + "[" + std::to_string(i) + "]"));
    }
    return items;
  }
}

}  // namespace detail

// ---- elements and field values

template <typename Element>
nlohmann::json ElementToJson(const Element& element) {
  // Members are named by position: index counts the members as visit hands them over, so kNames
  // must list the names in the order that visit uses.
  nlohmann::json object = nlohmann::json::object();
  std::size_t index = 0;
  element.visit([&](const auto& member, std::uint16_t /*tag*/) {
    const std::string_view name = MemberNames<Element>::kNames[index++];
    // A member that is absent is left out of the object; it is not written as null.
    if (member.has_value()) {
      object[std::string(name)] = detail::ValueToJson(*member);
    }
  });
  return object;
}

// Refuses unknown member names before anything is built, so a single stray key refuses the whole
// element.
template <typename Element>
Element ElementFromJson(const nlohmann::json& object, const std::string& where) {
  const auto& names = MemberNames<Element>::kNames;
  detail::CheckMemberNames(object, names, where);
  Element element;
  std::size_t index = 0;
  element.visit([&](auto& member, std::uint16_t /*tag*/) {
    const std::string name(names[index++]);
    const auto it = object.find(name);
    // A missing key and a null value both leave the member absent, so null is read the same as
    // leaving the key out.
    if (it == object.end() || it->is_null()) {
      return;
    }
    using Value = typename std::remove_cvref_t<decltype(member)>::value_type;
    // The member's location is the element's location plus ".name".
    member = detail::ValueFromJson<Value>(*it, where + "." + name);
  });
  return element;
}

template <typename Element>
nlohmann::json FieldToJson(const std::vector<Element>& value) {
  nlohmann::json array = nlohmann::json::array();
  for (const Element& element : value) {
    array.push_back(ElementToJson(element));
  }
  return array;
}

// Refuses a value that is not an array, or one longer than the coding allows, before any element
// is read.
template <typename Element>
std::vector<Element> FieldFromJson(const nlohmann::json& array, std::string_view field) {
  if (!array.is_array()) {
    detail::Refuse(std::string(field), "an array of elements", array);
  }
  detail::RefuseLongList(array, "elements", std::string(field));
  std::vector<Element> value;
  // The reserve follows RefuseLongList, so the size it reserves is already bounded.
  value.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    // Each element's location is the field name with its index, for example "F[3]".
    value.push_back(ElementFromJson<Element>(array[i], std::string(field) + "[" + std::to_string(i) + "]"));
  }
  return value;
}

// The four templates for one element structure; used by the instantiating units.
#define ORIK_SIM_INSTANTIATE_ELEMENT_JSON(Element)                                      \
  template nlohmann::json ElementToJson<Element>(const Element&);                       \
  template Element ElementFromJson<Element>(const nlohmann::json&, const std::string&); \
  template nlohmann::json FieldToJson<Element>(const std::vector<Element>&);            \
  template std::vector<Element> FieldFromJson<Element>(const nlohmann::json&, std::string_view);

}  // namespace orik::vehicleSim
