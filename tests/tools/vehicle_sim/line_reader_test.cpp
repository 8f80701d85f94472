/*
 * Tests for LineReader, which takes bytes in chunks of any size and calls one handler per complete
 * line and a second handler once for each line longer than its bound. Collected wraps a reader and
 * records what it hands over, with a refusal written as "<overlong>", so whole runs can be
 * compared. The table checks that the lines are the same however the input is split. One test
 * checks that a refusal comes as soon as the bound is passed, and the last builds the longest
 * notify each field can have to show that kMaxCommandLine takes it.
 */
#include "tools/vehicle_sim/line_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "service_types/chargingmanagementcore/proxy/chargingmanagementcore_common.h"
#include "service_types/routebasedenergycontents/proxy/routebasedenergycontents_common.h"
#include "service_types/tlv/wire.h"
#include "tools/vehicle_sim/commands.h"
#include "tools/vehicle_sim/element_json.h"

namespace {

using namespace orik::vehicleSim;
using nlohmann::json;

// What the reader handed over, a refused line as "<overlong>".
struct Collected {
  std::vector<std::string> lines;
  LineReader reader;
  // The handlers capture this, so a Collected must stay where it was built while the reader is in
  // use; `lines` is declared first and so exists before the reader can call into it.
  explicit Collected(std::size_t maxLength)
      : reader(
            maxLength, [this](std::string_view line) { lines.emplace_back(line); },
            [this] { lines.emplace_back("<overlong>"); }) {}
  // Feeds `input`, the whole input, in chunks of `chunk` bytes (0: all at once).
  void Feed(std::string_view input, std::size_t chunk) {
    // A chunk size of 0 means the whole input in one Feed. Finish is called after the last chunk,
    // which is what hands over a last line that has no newline.
    const std::size_t step = chunk == 0 ? input.size() : chunk;
    for (std::size_t at = 0; at < input.size(); at += step) {
      reader.Feed(input.substr(at, step));
    }
    reader.Finish();
  }
};

// One case of the chunking table: the reader's bound, the input, and the lines expected, with
// "<overlong>" marking a refusal.
struct Chunking {
  const char* name;
  std::size_t maxLength;
  const char* input;
  std::vector<std::string> expected;
  friend void PrintTo(const Chunking& c, std::ostream* out) { *out << c.name; }
};

class LineReaderCases : public ::testing::TestWithParam<Chunking> {};

// However the bytes are cut into reads, the same lines come out, in order.
TEST_P(LineReaderCases, GiveTheSameLinesWhateverTheChunks) {
  const Chunking& c = GetParam();
  const std::string input = c.input;
  // Sizes 1, 2, 3 and 7 split lines, and the "\r\n", at different points; 0 feeds everything at
  // once. A fresh Collected is used for each size.
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
    Collected collected(c.maxLength);
    collected.Feed(input, chunk);
    EXPECT_EQ(collected.lines, c.expected) << "chunks of " << chunk;
  }
}

// The table shows the reader's rules: "\r" is kept, an empty line is a line, a line of exactly the
// bound (abcd at 4) is read, and a longer one is one refusal however long it runs. Reading starts
// again after its newline. A long last line with no newline is refused before Finish.
INSTANTIATE_TEST_SUITE_P(
    Table, LineReaderCases,
    ::testing::Values(
        Chunking{"LinesAsTheyCome",
                 64,
                 "a\n\nbc\r\n{\"command\": \"quit\"}\n",
                 {"a", "", "bc\r", "{\"command\": \"quit\"}"}},
        Chunking{"AnUnendedLastLineIsTakenAtTheEnd", 64, "a\nb", {"a", "b"}},
        Chunking{"ALineOfTheBoundIsRead", 4, "abcd\nef\n", {"abcd", "ef"}},
        Chunking{"ALongerOneIsRefusedOnceAndTheNextRead", 4, "abcde\nef\n", {"<overlong>", "ef"}},
        Chunking{"ManyTimesTheBoundIsStillOneRefusal", 4, "abcdefghijklmnopqrstuvwxyz\nok\n", {"<overlong>", "ok"}},
        Chunking{"RefusalsInARow", 4, "abcde\nfghij\n\nxy\n", {"<overlong>", "<overlong>", "", "xy"}},
        Chunking{"AnUnendedLongLineIsRefusedBeforeItsEnd", 4, "ab\nlonger than four", {"ab", "<overlong>"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineReader, RefusesALongLineAsSoonAsItPassesTheBoundAndHoldsNoMore) {
  Collected collected(kMaxCommandLine);
  const std::string chunk(64 * 1024, 'x');
  // 64 MiB of one line, in the reads the simulator makes; bounded in count.
  std::size_t fed = 0;
  // 1024 reads of 64 KiB is 64 MiB of one line with no newline. The lines are checked after every
  // read, so the test sees the very read on which the bound is passed.
  for (int i = 0; i < 1024; ++i) {
    collected.reader.Feed(chunk);
    fed += chunk.size();
    // Up to the bound nothing is handed over. Once past it, there is exactly one refusal and it is
    // never repeated, however many more bytes arrive.
    if (fed <= kMaxCommandLine) {
      EXPECT_TRUE(collected.lines.empty()) << "refused at " << fed << " bytes, within the bound";
    } else {
      ASSERT_EQ(collected.lines, std::vector<std::string>{"<overlong>"}) << "at " << fed << " bytes";
    }
  }
  // "tail" ends the refused line and is dropped with it; only the quit command that follows is
  // read as a line.
  collected.reader.Feed("tail\n{\"command\": \"quit\"}\n");
  EXPECT_EQ(collected.lines, (std::vector<std::string>{"<overlong>", "{\"command\": \"quit\"}"}));
}

// ---- the bound against the largest command a test sends

// The longest JSON form of one member value: the longest word, the largest number, ids with their
// dashes, lists of every word of their vocabulary, texts of 64 characters (an EVSE id, the one
// text the vehicle sends, has at most 37).
template <typename T>
json Longest() {
  namespace tlv = zrt::services::tlv;
  // Each branch gives the value with the longest JSON text for its type. The enum branch takes the
  // longest word, and an enum with no words gives the largest uint32, written as a number. For a
  // list, every word of the item's vocabulary is used, or one longest item when there are no
  // words.
  if constexpr (std::is_same_v<T, bool>) {
    return false;
  } else if constexpr (std::is_enum_v<T>) {
    const auto words = EnumWords<T>::Rows();
    if (words.empty()) {
      return std::numeric_limits<std::uint32_t>::max();
    }
    return std::string(std::max_element(words.begin(), words.end(), [](const auto& a, const auto& b) {
                         return a.word.size() < b.word.size();
                       })->word);
  } else if constexpr (std::is_unsigned_v<T>) {
    return std::numeric_limits<T>::max();
  } else if constexpr (std::is_same_v<T, float>) {
    // lowest() is the most negative float, taken for the length of its JSON text.
    return std::numeric_limits<float>::lowest();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return std::string(64, 'x');
  } else if constexpr (std::is_same_v<T, tlv::Id16>) {
    return "ffffffff-ffff-ffff-ffff-ffffffffffff";
  } else if constexpr (tlv::IsReferenceRecord<T>::value) {
    // A reference record is written as three numbers at the uint16 maximum plus an identifier in
    // the longest id form.
    return {{"value1", 65535}, {"value2", 65535}, {"value3", 65535}, {"identifier", Longest<tlv::Id16>()}};
  } else {
    // Any type not matched above must be a tlv vector, or compilation stops here.
    static_assert(tlv::IsVector<T>::value);
    using Item = typename T::value_type;
    json items = json::array();
    for (const EnumWord& row : EnumWords<Item>::Rows()) {
      items.push_back(std::string(row.word));
    }
    if (items.empty()) {
      items = json::array({Longest<Item>()});
    }
    return items;
  }
}

// Builds one element of the given structure with every member set to its longest value, keyed by
// the member's name.
template <typename Element>
json FullestElement() {
  json element = json::object();
  std::size_t index = 0;
  // `index` counts members in the order visit calls them and picks the name at the same position
  // in MemberNames<Element>::kNames, so that order and visit's order must agree.
  Element{}.visit([&](const auto& member, std::uint16_t /*tag*/) {
    using Value = typename std::remove_cvref_t<decltype(member)>::value_type;
    element[std::string(MemberNames<Element>::kNames[index++])] = Longest<Value>();
  });
  return element;
}

// For every field of both services, a notify of kMaxListEntries copies of the fullest element must
// fit within kMaxCommandLine. It must also come through the reader as one line and parse.
TEST(LineReader, TheBoundTakesANotifyOfTheMostElementsOfTheLargestStructure) {
  std::vector<std::pair<const char*, json>> fullest;
// The two field-list macros expand once per field, adding the field's name and its fullest
// element.
#define ORIK_TEST_CMC_FIELD(field, element, eventIndex, getIndex, setter) \
  fullest.emplace_back(#field, FullestElement<zrt::services::chargingmanagementcore::datatypes::element>());
#define ORIK_TEST_RBEC_FIELD(field, element, eventIndex, getIndex, setter) \
  fullest.emplace_back(#field, FullestElement<zrt::services::routebasedenergycontents::datatypes::element>());
  ORIK_CMC_PROXY_FIELDS(ORIK_TEST_CMC_FIELD)
  ORIK_RBEC_PROXY_FIELDS(ORIK_TEST_RBEC_FIELD)
#undef ORIK_TEST_RBEC_FIELD
#undef ORIK_TEST_CMC_FIELD
  std::size_t longest = 0;
  for (const auto& [field, element] : fullest) {
    const json command{
        {"command", "notify"}, {"field", field}, {"value", json(zrt::services::tlv::kMaxListEntries, element)}};
    const std::string line = command.dump();
    // As a person would write it, with a space after every colon and comma.
    const auto spaced = line.size() + static_cast<std::size_t>(std::count_if(
                                          line.begin(), line.end(), [](char c) { return c == ':' || c == ','; }));
    // Every ':' and ',' in the compact dump counts one extra byte for the space a person would add
    // after it, so the check is against the spaced length.
    longest = std::max(longest, spaced);
    EXPECT_LE(spaced, kMaxCommandLine) << field;
    Collected collected(kMaxCommandLine);
    // Feeding in 64 KiB chunks, as the simulator reads, shows that the bound holds across many
    // reads and not only for one read.
    collected.Feed(line + "\n", 64 * 1024);
    ASSERT_EQ(collected.lines.size(), 1u) << field;
    EXPECT_NO_THROW(ParseCommand(json::parse(collected.lines[0]))) << field;
  }
  // The largest spaced length is recorded as a test property, so reports show how close to the
  // bound the longest command comes.
  RecordProperty("longest_command_bytes", std::to_string(longest));
}

}  // namespace
