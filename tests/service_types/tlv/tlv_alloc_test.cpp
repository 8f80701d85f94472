// Lengths come from the peer: a hostile length must fail without the decoder allocating for it.
// This binary replaces the global allocation functions to watch what decoding allocates.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "tlv_test_support.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_largest{0};

void* Allocate(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t largest = g_largest.load(std::memory_order_relaxed);
    while (size > largest && !g_largest.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
    }
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
}  // namespace

// The replacements pair malloc with free on purpose. GCC inlines the replaced delete into callers
// and then takes free() on a pointer from operator new for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace tlv_test {
namespace {

struct HostileCase {
  const char* name;
  std::string payload;
  std::string_view error;
};

template <typename T>
void ExpectNoAllocationFor(const HostileCase& c) {
  const Bytes payload = Hex(c.payload);
  std::vector<T> value;
  value.reserve(4);  // the caller's vector already has room: only the decoder's own allocations count
  tlv::ReadCursor cursor{payload, 0};
  std::string text;
  g_allocations = 0;
  g_largest = 0;
  g_counting = true;
  try {
    deserialize_field_value(cursor, value);
  } catch (const std::out_of_range& e) {
    g_counting = false;
    text = e.what();
  }
  g_counting = false;
  EXPECT_EQ(text, c.error);
  // The exception's copy of its text is the only allocation; nothing is sized by the hostile length.
  EXPECT_LE(g_allocations.load(), 1u);
  EXPECT_LE(g_largest.load(), 256u);
}

TEST(TlvAllocation, HostileLengthsFailBeforeAllocating) {
  const std::vector<HostileCase> value_indications = {
      {"array length 4 GiB", "ffffffff 00000000", tlv::error_text::kInvalidEndPosition},
      {"structure length 4 GiB", "00000008 ffffffff 00000000", tlv::error_text::kInvalidEndPosition},
      {"string length 4 GiB", "0000000a 00000006 7004 ffffffff", tlv::error_text::kReadBeyondEnd},
      {"string length beyond the rest", "0000000c 00000008 7004 00000100 4142", tlv::error_text::kReadBeyondEnd},
      {"unlisted member of 4 GiB", "0000000a 00000006 7123 ffffffff", tlv::error_text::kReadBeyondEnd},
  };
  for (const auto& c : value_indications) {
    SCOPED_TRACE(c.name);
    ExpectNoAllocationFor<cmc::DT_valueIndications_struct>(c);
  }
  const std::vector<HostileCase> switch_controls = {
      {"vector length 4 GiB", "0000000a 00000006 7002 fffffffc", tlv::error_text::kInvalidEndPosition},
      {"16-byte array of length 4 GiB",
       "0000001a 00000016 7000 ffffffff "
       "000102030405060708090a0b0c0d0e0f",
       tlv::error_text::kReadBeyondEnd},
  };
  for (const auto& c : switch_controls) {
    SCOPED_TRACE(c.name);
    ExpectNoAllocationFor<cmc::DT_switchControls_struct>(c);
  }
  const HostileCase reference = {"reference identifier length 4 GiB",
                                 "00000024 00000020 7001 0000001a 0001 0002 0003 ffffffff "
                                 "000102030405060708090a0b0c0d0e0f",
                                 tlv::error_text::kReadBeyondEnd};
  ExpectNoAllocationFor<cmc::DT_notificationMarkers_struct>(reference);
}

// The counter does see what the decoder allocates: a valid 300-byte string shows up.
TEST(TlvAllocation, CounterSeesTheDecodersAllocations) {
  Bytes payload = Hex("00000136 00000132 7004 0000012c");
  payload.resize(payload.size() + 300, 'x');
  std::vector<cmc::DT_valueIndications_struct> value;
  value.reserve(1);
  tlv::ReadCursor cursor{payload, 0};
  g_largest = 0;
  g_counting = true;
  deserialize_field_value(cursor, value);
  g_counting = false;
  EXPECT_GE(g_largest.load(), 300u);
  ASSERT_EQ(value.size(), 1u);
  EXPECT_EQ(value[0].currentTimeDateValue->size(), 300u);
}

// A valid field value is decoded with one allocation for the array and one per list member,
// each sized from lengths that were checked against the payload.
TEST(TlvAllocation, ElementsAndListsAreAllocatedOnce) {
  using Configuration = cmc::DT_ChargingManagementCore_valueControls_specialStateConfiguration;
  std::vector<cmc::DT_valueControls_struct> field(20);
  for (auto& element : field) {
    element.currentValue = 1;
    element.specialStateConfiguration = {static_cast<Configuration>(0), static_cast<Configuration>(1),
                                         static_cast<Configuration>(2)};
  }
  const Bytes payload = tlv::encode_field_value(field);
  std::vector<cmc::DT_valueControls_struct> value;
  tlv::ReadCursor cursor{payload, 0};
  g_allocations = 0;
  g_counting = true;
  deserialize_field_value(cursor, value);
  g_counting = false;
  ASSERT_EQ(value.size(), field.size());
  EXPECT_EQ(value.capacity(), field.size());
  EXPECT_EQ(value.back().specialStateConfiguration->capacity(), 3u);
  EXPECT_EQ(g_allocations.load(), 1u + field.size());
}

// A field value of `count` elements, each with the given members (hex).
Bytes FieldOf(std::size_t count, std::string_view members) {
  const Bytes body = Hex(members);
  const auto put32 = [](Bytes& out, std::size_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  };
  Bytes out;
  out.reserve(4 + count * (4 + body.size()));
  put32(out, count * (4 + body.size()));
  for (std::size_t i = 0; i < count; ++i) {
    put32(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

// A switch-control member 0x7002 (a list of 4-byte items) of `items` items.
std::string ConfigurationOf(std::size_t items) {
  char length[16];
  std::snprintf(length, sizeof length, "%08zx", items * 4);
  return std::string("7002 ") + length + std::string(items * 8, '0');
}

struct BoundCase {
  std::string name;
  std::function<Bytes()> payload;  // made when the case runs: some are 16 MB
  // What the decoder gives: the elements and, for the first element, the items of its list
  // member; or the text it refused the value with.
  std::string (*decode)(const Bytes& payload);
  std::string expected;
};

void PrintTo(const BoundCase& c, std::ostream* os) {
  *os << c.name;
}

template <typename T>
std::string DecodeCounting(const Bytes& payload) {
  std::vector<T> value;
  tlv::ReadCursor cursor{payload, 0};
  g_allocations = 0;
  g_largest = 0;
  g_counting = true;
  try {
    deserialize_field_value(cursor, value);
  } catch (const std::length_error& e) {
    g_counting = false;
    // The exception's text is all that was allocated: nothing for the refused list.
    EXPECT_LE(g_largest.load(), 256u);
    return e.what();
  }
  g_counting = false;
  std::string shown = std::to_string(value.size()) + " elements";
  if constexpr (std::is_same_v<T, cmc::DT_switchControls_struct>) {
    shown += ", " + std::to_string(value.front().switchValueConfiguration->size()) + " items";
  }
  return shown;
}

const std::string kRefused = "List of more than 1024 entries refused";

std::vector<BoundCase> BoundCases() {
  static_assert(tlv::kMaxListEntries == 1024);
  using Cpi = cmc::DT_chargingProcessInformation_struct;
  using Switches = cmc::DT_switchControls_struct;
  return {
      {"ElementsAtTheBound", [] { return FieldOf(1024, ""); }, &DecodeCounting<Cpi>, "1024 elements"},
      {"OneElementOverTheBound", [] { return FieldOf(1025, ""); }, &DecodeCounting<Cpi>, kRefused},
      // The most elements 16 MB can hold: a notification over TCP at its largest.
      {"FourMillionEmptyElementsIn16MB", [] { return FieldOf(4 * 1024 * 1024 - 1, ""); }, &DecodeCounting<Cpi>,
       kRefused},
      {"ElementsOfOneZeroLengthMemberIn16MB", [] { return FieldOf(1'600'000, "7016 00000000"); }, &DecodeCounting<Cpi>,
       kRefused},
      {"ListItemsAtTheBound", [] { return FieldOf(1, ConfigurationOf(1024)); }, &DecodeCounting<Switches>,
       "1 elements, 1024 items"},
      {"OneListItemOverTheBound", [] { return FieldOf(1, ConfigurationOf(1025)); }, &DecodeCounting<Switches>,
       kRefused},
  };
}

class TlvBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(TlvBound, ListsLongerThanAnyVehicleSendsAreRefusedBeforeAllocating) {
  EXPECT_EQ(GetParam().decode(GetParam().payload()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TlvBound, ::testing::ValuesIn(BoundCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tlv_test
