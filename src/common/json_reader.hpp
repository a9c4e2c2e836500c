// Typed JSON reader. Turns JSON values into C++ values and, when they do not
// fit, produces the reader's error texts:
//   "invalid type: integer `5`, expected a string"
//   "invalid value: integer `-1`, expected u32"
//   "missing field `id`"
//   "duplicate field `id`"
// These texts reach the page inside the dispatcher's invalid-args answer and
// inside record errors, so their wording is part of the interface.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"

namespace cvl {

// "integer `5`", "string \"x\"", "null", "map", ... as the reader names what it found.
std::string describe_json_value(const json& value);

// The reader's "invalid type: {found}, expected {expected}" text.
std::string invalid_type_text(const json& found, std::string_view expected);

// The deepest nesting of arrays and objects accepted from a text. Deeper
// values would overflow the stack in the recursive copies and comparisons of
// nlohmann's values, so they are refused before any value is built.
inline constexpr std::size_t kJsonDepthLimit = 512;

// The reader's error for a text nested deeper than `limit`, located at the
// bracket that goes too deep ("parse error at line 1, column 513: nesting
// depth exceeds 512"); nullopt when the text stays within it. Only brackets
// outside strings count; the text need not be valid JSON.
std::optional<std::string> json_depth_error(std::string_view text, std::size_t limit = kJsonDepthLimit);

// An nlohmann exception as the reader's error text: its message without the
// "[json.exception.kind.id] " tag.
std::string json_exception_text(const json::exception& e);

// Runs `read`, turning any nlohmann exception it lets out (parse_error,
// out_of_range, type_error, invalid_iterator, other_error) into the reader's
// error text.
template <class F>
auto read_guarded(F&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const json::exception& e) {
    return error(json_exception_text(e));
  }
}

// Parses one JSON text. White space may surround the value; anything after it
// is an error. With `refuse_duplicates`, an object that names a key twice is
// refused with "duplicate field `key`". A text nested deeper than
// kJsonDepthLimit is refused with json_depth_error's text. Never throws.
Result<json> parse_json_text(std::string_view text, bool refuse_duplicates = true);

namespace json_reader_detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

template <class T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<T, std::int8_t>)
    return "i8";
  else if constexpr (std::is_same_v<T, std::int16_t>)
    return "i16";
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return "i32";
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return "i64";
  else if constexpr (std::is_same_v<T, std::uint8_t>)
    return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>)
    return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>)
    return "u64";
  else
    return "integer";
}

std::string invalid_value_integer_text(const json& value, std::string_view expected);

}  // namespace json_reader_detail

// Hook for records: define `Result<T> read_json_record(const json&, T*)` in
// the record's namespace to make read_json<T> work for it.
template <class T>
Result<T> read_json(const json& value) {
  using namespace json_reader_detail;
  if constexpr (std::is_same_v<T, json>) {
    return value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return error(invalid_type_text(value, "a string"));
    return value.get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return error(invalid_type_text(value, "a boolean"));
    return value.get<bool>();
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) return error(invalid_type_text(value, sizeof(T) == 4 ? "f32" : "f64"));
    return static_cast<T>(value.get<double>());
  } else if constexpr (std::is_integral_v<T>) {
    constexpr auto name = integer_name<T>();
    if (!value.is_number_integer()) return error(invalid_type_text(value, name));
    if (value.is_number_unsigned()) {
      auto v = value.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return error(invalid_value_integer_text(value, name));
      return static_cast<T>(v);
    }
    auto v = value.get<std::int64_t>();
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
      return error(invalid_value_integer_text(value, name));
    return static_cast<T>(v);
  } else if constexpr (is_optional<T>::value) {
    if (value.is_null()) return T{};
    auto inner = read_json<typename T::value_type>(value);
    if (!inner) return inner.take_error();
    return T{std::move(inner).value()};
  } else if constexpr (is_vector<T>::value) {
    if (!value.is_array()) return error(invalid_type_text(value, "a sequence"));
    T out;
    out.reserve(value.size());
    for (const auto& element : value) {
      auto item = read_json<typename T::value_type>(element);
      if (!item) return item.take_error();
      out.push_back(std::move(item).value());
    }
    return out;
  } else {
    return read_guarded([&] { return read_json_record(value, static_cast<T*>(nullptr)); });
  }
}

// Reads the fields of one JSON object. Field errors come out in the reader's
// texts; the first error should end the read.
class ObjectReader {
 public:
  // Refuses anything but an object with "invalid type: ..., expected {what}".
  static Result<ObjectReader> open(const json& value, std::string_view what = "a map");

  bool has(std::string_view key) const;
  // The raw value, or nullptr when the key is absent.
  const json* find(std::string_view key) const;

  // Missing key: "missing field `key`". A null counts as present (and is then
  // a type error unless T is optional).
  template <class T>
  Result<T> required(std::string_view key) const {
    const json* v = find(key);
    if (v == nullptr) {
      if constexpr (json_reader_detail::is_optional<T>::value) return T{};
      return error("missing field `" + std::string(key) + "`");
    }
    return read_json<T>(*v);
  }

  // Absent key gives `fallback`; a present value must have the type.
  template <class T>
  Result<T> optional(std::string_view key, T fallback) const {
    const json* v = find(key);
    if (v == nullptr) return fallback;
    return read_json<T>(*v);
  }

  // Absent key or null gives nullopt.
  template <class T>
  Result<std::optional<T>> maybe(std::string_view key) const {
    const json* v = find(key);
    if (v == nullptr || v->is_null()) return std::optional<T>{};
    auto r = read_json<T>(*v);
    if (!r) return r.take_error();
    return std::optional<T>{std::move(r).value()};
  }

  const json& object() const { return *object_; }

 private:
  explicit ObjectReader(const json* object) : object_(object) {}
  const json* object_;
};

// Reads the fields of one record object into their targets in the order they
// are listed and keeps the first error, so a record reader is a plain list of
// its fields ending in `finish`. After an error the later fields are skipped.
class FieldReader {
 public:
  // Refuses anything but an object with "invalid type: ..., expected {what}".
  static Result<FieldReader> open(const json& value, std::string_view what = "a map");

  // As ObjectReader::required: a missing key is "missing field `key`".
  template <class T>
  void required(std::string_view key, T& into) {
    if (!error_) assign(into, reader_.required<T>(key));
  }

  // Absent key or null leaves nullopt.
  template <class T>
  void maybe(std::string_view key, std::optional<T>& into) {
    if (!error_) assign(into, reader_.maybe<T>(key));
  }

  // Absent key gives `fallback`; a present value, null included, must have the type.
  template <class T>
  void optional(std::string_view key, T& into, std::type_identity_t<T> fallback) {
    if (!error_) assign(into, reader_.optional<T>(key, std::move(fallback)));
  }

  // The record, or the first field error.
  template <class T>
  Result<T> finish(T record) const {
    if (error_) return error(*error_);
    return record;
  }

 private:
  explicit FieldReader(ObjectReader reader) : reader_(reader) {}

  template <class T>
  void assign(T& into, Result<T> value) {
    if (value)
      into = std::move(value).value();
    else
      error_ = value.error();
  }

  ObjectReader reader_;
  std::optional<std::string> error_;
};

}  // namespace cvl
