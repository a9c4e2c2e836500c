// The printer test page. A network printer gets a short text over TCP; any
// other port is first given a Windows printer when it has none (adding the
// port and the printer with a suitable driver), then the physical printer on
// the port is found and the page goes out by a direct port write or, failing
// that, one raw spooler job. Every step logs a "[DEBUG]" line.
//
// Ports and printers are only ever set up for port names of the known shapes
// (USB001, COM3, LPT1); for other texts the installed printers are looked up
// but nothing is created. The test page never touches the printer-port cache.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "printing/network_printer.hpp"

namespace cvl {

struct TestPageOptions {
  // The waits while Windows registers a new printer; std::this_thread::sleep_for by default.
  std::function<void(std::chrono::milliseconds)> pause;
  // The local date and time printed on the page; now by default.
  std::function<std::tm()> local_time;
  NetworkPrinterTimeouts network_timeouts;
};

Status print_test_page(const std::optional<std::string>& printer_port, const TestPageOptions& options = {});

std::string build_test_page_bytes(const std::string& port, const std::tm& local);

// ESC @, "*** Corvella TEST ***", "Kitchen / Ethernet printer OK", feeds, full cut.
std::string network_test_text();

}  // namespace cvl
