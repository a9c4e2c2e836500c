/*
 * Puts the program's browser switches into an environment variable while keeping what is already
 * set there. The value is worked out by a function that does not touch the environment; only the
 * last function reads and writes it. It should run before other threads use the environment, since
 * setenv may race with their reads. Each call appends the switches again, so one call per process
 * is enough.
 */
#include "host/browser_arguments.hpp"

#include <cstdint>
#include <cstdlib>

#include "common/text.hpp"

namespace cvl {

namespace {

constexpr std::string_view kArguments =
    "--touch-events=enabled --enable-features=TouchpadAndWheelScrollLatching,ElasticOverscroll "
    "--enable-touch-drag-drop --disable-features=ElasticOverscrollWin --enable-smooth-scrolling --disable-pinch";

// Unicode White_Space, so that a value of only no-break or ideographic
// spaces also counts as blank.
bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Only called on valid UTF-8.
bool only_white_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length, and valid UTF-8 guarantees that the following bytes
    // exist. For C2 A0 the length is 2 and c starts as 2; then (2 << 6) | 0x20 = 0xA0, a no-break
    // space.
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::uint32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (!is_white_space(c)) return false;
    i += len;
  }
  return true;
}

}  // namespace

std::string_view browser_arguments() { return kArguments; }

std::string browser_arguments_value(std::optional<std::string_view> current) {
  // The UTF-8 test must stand before only_white_space, which relies on it. An absent, invalid or
  // blank value is replaced, not extended.
  if (!current || !is_valid_utf8(*current) || only_white_space(*current)) return std::string(kArguments);
  std::string value(*current);
  value += ' ';
  value += kArguments;
  return value;
}

void apply_browser_arguments() {
  const std::string name(kBrowserArgumentsVariable);
  const char* current = std::getenv(name.c_str());
  std::optional<std::string_view> value;
  if (current != nullptr) value = current;
  // `value` views the environment's own text, so the new string is built in full before setenv
  // replaces the old one.
  setenv(name.c_str(), browser_arguments_value(value).c_str(), 1);
}

}  // namespace cvl
