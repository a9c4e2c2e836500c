// Result<T>: a value or one plain error text. Command bodies return it instead
// of throwing across module lines. An error may also carry a kind (`code`),
// a short fixed word such as "already_running" that the page branches on,
// so that no caller has to match the text, which stays as it is.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace cvl {

// Marks a text as an error when constructing a Result.
struct Error {
  std::string text;
  std::string code;  // empty when the error has no kind
};

inline Error error(std::string text) { return Error{std::move(text), {}}; }
// An error of a kind the page can branch on.
inline Error error(std::string text, std::string code) { return Error{std::move(text), std::move(code)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error e) : data_(std::in_place_index<1>, std::move(e)) {}      // NOLINT(google-explicit-constructor)

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(data_).text; }
  // The error's kind, or empty.
  const std::string& error_code() const { return std::get<1>(data_).code; }
  // Passes the error, with its kind, on to a Result of another type.
  Error take_error() const { return std::get<1>(data_); }

 private:
  std::variant<T, Error> data_;
};

// A Result without a value: success, or an error text.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace cvl

// Unwraps a Result into `var`, or returns its error from the enclosing function.
#define CVL_TRY(var, expr)                                    \
  auto var##_result_ = (expr);                                \
  if (!var##_result_.ok()) return var##_result_.take_error(); \
  auto var = std::move(var##_result_).value()
