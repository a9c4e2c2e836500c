/*
 * Converts numbers to and from text through std::to_chars and std::from_chars; a text counts as a
 * number only when the conversion consumes it to the end.
 */
#include "common/number_format.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace cvl {

std::string format_fixed(double value, int decimals) {
  std::array<char, 512> buffer{};
  auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  // Even a value near 1e308, with its 309 digits before the point, fits with two decimals; a text
  // longer than the buffer comes out as "0".
  if (ec != std::errc()) return "0";
  std::string out(buffer.data(), end);
  // "-0.00" reads as a refund on paper; print zero plainly.
  if (out.size() > 1 && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string format_shortest(double value) {
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (ec != std::errc()) return "0";
  return std::string(buffer.data(), end);
}

std::optional<double> parse_double(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* first = text.data();
  // from_chars takes a minus sign but no plus, so "+5" is read from the 5.
  if (*first == '+') ++first;
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<long long> parse_integer(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* first = text.data();
  if (*first == '+') ++first;
  long long value = 0;
  auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), value);
  // "12.5" stops at the point, short of the end, and a number beyond long long sets ec; both give
  // nullopt.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace cvl
