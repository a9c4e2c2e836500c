// Printer discovery for the settings screens: the printers installed on the
// station with a guess of how each is connected, and a sweep of the local
// /24 network for devices that accept TCP connections on port 9100.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"

namespace cvl {

// "usb", "serial", "bluetooth", "network" or "other" from a printer's port
// and name.
std::string printer_connection_kind(const std::string& port, const std::string& name);

// A list of {name, port, driver, connection}; errors "Get-Printer failed: "
// and "Parse printers JSON: ".
Result<json> list_windows_printers();

struct NetworkSweepOptions {
  // The station's LAN address; the LAN address helper when empty.
  std::function<Result<std::string>()> own_address;
  std::uint16_t port = 9100;
  std::chrono::milliseconds connect_timeout{180};
};

// Probes .1 to .254 of the own address's /24 (the own address skipped), one
// thread per address, and answers the hosts that accepted a connection as
// {name, port, host, tcpPort, connection, driver}, sorted by host as text.
Result<json> scan_escpos_network_printers(const NetworkSweepOptions& options = {});

// USB ports (upper-case "USB" prefix) first, then byte order.
bool compare_printer_ports(const std::string& a, const std::string& b);

}  // namespace cvl
