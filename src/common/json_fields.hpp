// Writing record fields: an optional field that is absent is written as
// null, never left out, so that every record keeps all of its keys.
#pragma once

#include <optional>

#include "common/json.hpp"

namespace cvl {

// The value, or null when absent.
template <class T>
json json_or_null(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// A nested record written by `write` (its to_json), or null when absent.
template <class T, class Write>
json json_or_null(const std::optional<T>& value, Write&& write) {
  return value ? json(write(*value)) : json(nullptr);
}

}  // namespace cvl
