// The typed JSON reader: strict parsing, then reading the value as the
// record and field types the commands use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json_reader.hpp"
#include "fuzz/fuzz_input.hpp"

namespace {

template <class T>
void read_as(const cvl::json& value) {
  (void)cvl::read_json<T>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = cvl::fuzz::input_text(data, size);
  (void)cvl::parse_json_text(text, /*refuse_duplicates=*/false);
  // The first parse let duplicate keys through and its result is dropped; the reads below use the
  // value from this parse with the default setting.
  auto parsed = cvl::parse_json_text(text);
  if (!parsed) return 0;
  const cvl::json& value = *parsed;
  (void)cvl::describe_json_value(value);
  read_as<std::string>(value);
  read_as<bool>(value);
  read_as<double>(value);
  // Narrow, signed and wide integer types are all tried on the same value, so negative, fractional
  // and oversized numbers reach each range check.
  read_as<std::uint8_t>(value);
  read_as<std::int32_t>(value);
  read_as<std::uint64_t>(value);
  read_as<std::optional<std::string>>(value);
  read_as<std::vector<std::int64_t>>(value);
  read_as<std::vector<std::optional<std::string>>>(value);
  if (auto object = cvl::ObjectReader::open(value)) {
    (void)object->required<std::string>("id");
    (void)object->optional<std::uint32_t>("count", 0);
    (void)object->maybe<std::vector<double>>("values");
  }
  (void)value.dump(-1, ' ', false, cvl::json::error_handler_t::replace);
  // libFuzzer expects 0 for a processed input, so rejected text returns 0 as well.
  return 0;
}
