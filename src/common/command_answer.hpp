// A command body's answer from the result of the step it delegates to: a
// failed step answers its error; a Status that succeeded answers null, and a
// Result its value.
#pragma once

#include <utility>

#include "common/json.hpp"
#include "common/result.hpp"

namespace cvl {

inline Result<json> answer_from(const Status& status) {
  if (!status) return status.take_error();
  return json(nullptr);
}

template <class T>
Result<json> answer_from(Result<T> result) {
  if (!result) return result.take_error();
  return json(std::move(result).value());
}

}  // namespace cvl
