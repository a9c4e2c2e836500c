// Locale-independent number text. After gtk_init the process locale follows
// the environment, and a comma-decimal LC_NUMERIC would turn 12.50 into
// "12,50" in printf-style formatting; these functions never consult it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cvl {

// Fixed notation with exactly `decimals` digits after the point, rounded to
// nearest (ties as the binary value falls): fixed(12.5, 2) == "12.50".
std::string format_fixed(double value, int decimals);

// The shortest text that reads back as the same double ("1.5", "0.1", "3").
std::string format_shortest(double value);

// Parses a whole text as a decimal number ("12.50", "-3", "1e3"); nullopt when
// anything but the number is present.
std::optional<double> parse_double(std::string_view text);
std::optional<long long> parse_integer(std::string_view text);

}  // namespace cvl
