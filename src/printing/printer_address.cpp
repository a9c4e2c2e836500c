#include "printing/printer_address.hpp"

#include <optional>

#include "common/text.hpp"

namespace cvl {

namespace {

// A decimal number with an optional leading '+', any number of digits.
std::optional<std::uint32_t> read_decimal(std::string_view text, std::uint32_t max) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so value is at most max before the next multiplication and the
    // 64-bit sum cannot overflow, however long the text is.
    if (value > max) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::uint32_t> parse_standard_ipv4(std::string_view text) {
  std::uint32_t value = 0;
  for (int part = 0; part < 4; ++part) {
    auto dot = text.find('.');
    // A dot must follow parts 0 to 2 and must not follow part 3, so "1.2.3" and "1.2.3.4.5" both
    // end here.
    if ((dot == std::string_view::npos) != (part == 3)) return std::nullopt;
    auto digits = text.substr(0, dot);
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
    unsigned n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 255) return std::nullopt;
    value = (value << 8) | n;
    if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
  }
  return value;
}

bool is_network_address_text(std::string_view text) {
  auto head = text.substr(0, text.find(':'));
  int parts = 0;
  while (true) {
    auto dot = head.find('.');
    if (!read_decimal(head.substr(0, dot), 255)) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    head.remove_prefix(dot + 1);
  }
  return parts == 4;
}

bool is_network_printer_address(std::string_view text) {
  auto t = trim_ascii(text);
  while (starts_with(t, "tcp://")) t.remove_prefix(6);
  while (starts_with(t, "TCP://")) t.remove_prefix(6);
  return is_network_address_text(t);
}

PrinterHostPort split_printer_host_port(std::string_view text) {
  auto colon = text.rfind(':');
  if (colon != std::string_view::npos) {
    if (auto port = read_decimal(text.substr(colon + 1), 65535))
      return PrinterHostPort{std::string(text.substr(0, colon)), static_cast<std::uint16_t>(*port)};
  }
  return PrinterHostPort{std::string(text), 9100};
}

}  // namespace cvl
