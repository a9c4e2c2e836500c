// Raw ESC/POS over TCP to a network printer (port 9100 by default): connect
// within 3 seconds, send everything with a 5 second send time-out, close.
// Nothing is read back.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace cvl {

struct NetworkPrinterTimeouts {
  std::chrono::milliseconds connect{3000};
  std::chrono::milliseconds send{5000};
};

// `address` is "host:port" with the host in standard dotted decimal (no
// leading zeros). Error texts:
//   "Invalid printer address {address}: {message}"
//   "Ethernet printer connect failed ({address}): {message}"
//   "Ethernet printer write failed: {message}"
Status send_to_network_printer(const std::string& address, std::string_view bytes,
                               const NetworkPrinterTimeouts& timeouts = {});

// True when a TCP connection to host:port opens within `timeout`; the
// connection is shut down in both directions and closed at once.
bool probe_tcp_port(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace cvl
