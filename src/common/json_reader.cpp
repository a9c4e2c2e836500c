#include "common/json_reader.hpp"

#include <charconv>
#include <set>
#include <vector>

#include "common/number_format.hpp"

namespace cvl {

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float: {
      // A whole float still reads as a float ("1.0"), as the page wrote it.
      std::string text = format_shortest(value.get<double>());
      if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
      return "floating point `" + text + "`";
    }
    case json::value_t::string:
      return "string " + json(value.get<std::string>()).dump();
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string invalid_type_text(const json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

namespace json_reader_detail {
std::string invalid_value_integer_text(const json& value, std::string_view expected) {
  return "invalid value: " + describe_json_value(value) + ", expected " + std::string(expected);
}
}  // namespace json_reader_detail

std::optional<std::string> json_depth_error(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t line = 1;
  std::size_t column = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    ++column;
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > limit)
          return "parse error at line " + std::to_string(line) + ", column " + std::to_string(column) +
                 ": nesting depth exceeds " + std::to_string(limit);
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      case '\n':
        ++line;
        column = 0;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

std::string json_exception_text(const json::exception& e) {
  std::string what = e.what();
  auto pos = what.find("] ");
  return pos == std::string::npos ? what : what.substr(pos + 2);
}

namespace {

Result<json> parse_checked_text(std::string_view text, bool refuse_duplicates) {
  // One set of seen keys per open object; the parser callback reports keys
  // before their values, so a repeated key is caught where it appears.
  std::vector<std::set<std::string>> open_objects;
  std::string duplicate;
  auto callback = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case json::parse_event_t::key:
        if (refuse_duplicates && duplicate.empty() && !open_objects.empty()) {
          auto key = parsed.get<std::string>();
          if (!open_objects.back().insert(key).second) duplicate = key;
        }
        break;
      default:
        break;
    }
    return true;
  };
  json value = json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
  if (!duplicate.empty()) return error("duplicate field `" + duplicate + "`");
  if (value.is_discarded()) {
    // Name the cause the way a strict reader would; nlohmann does not say
    // where without exceptions, so ask again for the message. The second
    // parse throws whichever kind fits (a number beyond a double is an
    // out_of_range), and every kind reads the same way.
    const json strict = json::parse(text.begin(), text.end());
    (void)strict;
    return error("invalid JSON");
  }
  return value;
}

}  // namespace

Result<json> parse_json_text(std::string_view text, bool refuse_duplicates) {
  if (auto deep = json_depth_error(text)) return error(std::move(*deep));
  return read_guarded([&] { return parse_checked_text(text, refuse_duplicates); });
}

Result<ObjectReader> ObjectReader::open(const json& value, std::string_view what) {
  if (!value.is_object()) return error(invalid_type_text(value, what));
  return ObjectReader(&value);
}

bool ObjectReader::has(std::string_view key) const { return find(key) != nullptr; }

const json* ObjectReader::find(std::string_view key) const {
  auto it = object_->find(std::string(key));
  if (it == object_->end()) return nullptr;
  return &*it;
}

Result<FieldReader> FieldReader::open(const json& value, std::string_view what) {
  CVL_TRY(reader, ObjectReader::open(value, what));
  return FieldReader(reader);
}

}  // namespace cvl
