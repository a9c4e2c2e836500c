// Tests on printer port texts shared by receipt printing, the test page and
// the cash drawer (the software-printer rule is in virtual_printer.hpp).
//
// A printer port text is a Windows port name ("USB001", "COM3", a TCP/IP
// port name), an IPv4 address with an optional ":port", either optionally
// after "tcp://" or "TCP://", or "default". Here a locally attached printer
// may also be given by its device file (/dev/usb/lp0, /dev/ttyUSB0), which
// raw printing writes directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvl {

// The bare test: the text up to the first ':' holds exactly three '.' and
// four parts that each read as a decimal number 0..255 (a leading '+' and
// leading zeros allowed: "192.168.001.010" passes).
bool is_network_address_text(std::string_view text);

// The shared test: trimmed, any number of leading "tcp://" and then of
// "TCP://" removed, then the bare test.
bool is_network_printer_address(std::string_view text);

// Standard dotted decimal (four parts of 1-3 digits, no leading zeros, each
// at most 255), as the address in host byte order.
std::optional<std::uint32_t> parse_standard_ipv4(std::string_view text);

struct PrinterHostPort {
  std::string host;
  std::uint16_t port = 9100;
};

// Splits at the last ':' when the text after it is a decimal number 0..65535;
// otherwise the whole text is the host and the port is 9100.
PrinterHostPort split_printer_host_port(std::string_view text);

}  // namespace cvl
