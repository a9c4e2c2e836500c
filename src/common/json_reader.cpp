#include "common/json_reader.hpp"

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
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

// Builds the value in one pass, in time linear in the text. nlohmann's own
// builder inserts each key through the insertion-ordered object's lookup,
// which scans every earlier key: an object of many keys then costs the square
// of its size, and one frame from a peer could hold a thread for seconds.
// Here an open object gathers its members in a plain list (keys and values
// move, never copy, as it grows) and finds repeats through a small hash index
// once it has more than a few keys; on closing, the members move into the
// object in one go. Order and values come out as before: a repeated key,
// when allowed, keeps its first place and its last value.
class LinearBuilder {
 public:
  explicit LinearBuilder(bool refuse_duplicates) : refuse_duplicates_(refuse_duplicates) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(json::number_integer_t v) { return put(v); }
  bool number_unsigned(json::number_unsigned_t v) { return put(v); }
  bool number_float(json::number_float_t v, const std::string&) { return put(v); }
  bool string(std::string& v) { return put(std::move(v)); }
  bool binary(json::binary_t& v) { return put(json::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(json::value_t::object); }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool end_object() {
    Open& top = open_.back();
    auto& object = top.value->get_ref<json::object_t&>();
    object.reserve(top.members.size());
    for (auto& [k, v] : top.members) object.emplace_back(std::move(k), std::move(v));
    return close();
  }
  bool end_array() { return close(); }

  bool key(std::string& k) {
    Open& top = open_.back();
    if (const auto found = top.find(k)) {
      if (refuse_duplicates_) {
        duplicate_ = k;
        return false;
      }
      slot_ = &top.members[*found].second;
      return true;
    }
    top.members.emplace_back(std::move(k), nullptr);
    top.added();
    slot_ = &top.members.back().second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const json::exception& e) {
    error_ = json_exception_text(e);
    return false;
  }

  Result<json> finish(bool parsed) {
    if (!duplicate_.empty()) return error("duplicate field `" + duplicate_ + "`");
    if (!error_.empty()) return error(std::move(error_));
    if (!parsed) return error("invalid JSON");
    return std::move(root_);
  }

 private:
  // Small objects are scanned; past this many keys they get an index.
  static constexpr std::size_t kScanLimit = 8;

  struct Open {
    json* value;
    std::vector<std::pair<std::string, json>> members;  // objects only
    // Open addressing over member positions (position + 1; 0 is free),
    // a power of two at most half full.
    std::vector<std::uint32_t> index;

    static std::size_t hash(std::string_view k) { return std::hash<std::string_view>{}(k); }

    std::optional<std::size_t> find(const std::string& k) const {
      if (index.empty()) {
        for (std::size_t i = 0; i < members.size(); ++i)
          if (members[i].first == k) return i;
        return std::nullopt;
      }
      const std::size_t mask = index.size() - 1;
      for (std::size_t at = hash(k) & mask;; at = (at + 1) & mask) {
        if (index[at] == 0) return std::nullopt;
        if (members[index[at] - 1].first == k) return index[at] - 1;
      }
    }

    void insert(std::size_t position) {
      const std::size_t mask = index.size() - 1;
      std::size_t at = hash(members[position].first) & mask;
      while (index[at] != 0) at = (at + 1) & mask;
      index[at] = static_cast<std::uint32_t>(position + 1);
    }

    // The newest member was appended: index it, growing the index as needed.
    void added() {
      if (members.size() <= kScanLimit) return;
      if (members.size() * 2 > index.size()) {
        index.assign(std::max<std::size_t>(64, index.size() * 4), 0);
        for (std::size_t i = 0; i < members.size(); ++i) insert(i);
        return;
      }
      insert(members.size() - 1);
    }
  };

  // Where the next value goes: the root, the end of the open array, or the
  // slot of the key just read.
  json* place(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json* parent = open_.back().value;
    if (parent->is_array()) {
      auto& items = parent->get_ref<json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bool put(json value) {
    place(std::move(value));
    return true;
  }

  // A container's address stays put while it is open: nothing is added to
  // its parent until it closes.
  bool open(json::value_t kind) {
    open_.push_back(Open{place(json(kind)), {}, {}});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  bool refuse_duplicates_;
  json root_;
  std::vector<Open> open_;
  json* slot_ = nullptr;
  std::string duplicate_;
  std::string error_;
};

Result<json> parse_checked_text(std::string_view text, bool refuse_duplicates) {
  LinearBuilder builder(refuse_duplicates);
  const bool parsed = json::sax_parse(text.begin(), text.end(), &builder);
  return builder.finish(parsed);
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
