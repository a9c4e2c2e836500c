/*
 * Answers two questions as JSON lists: which printers are installed, and which hosts on the local
 * network accept a TCP connection. The first filters the platform's listing and classifies each
 * printer by its port and name. The second derives a /24 prefix from the station's address, probes
 * its hosts in parallel threads that share one mutex-guarded list, and builds entries only after
 * all of them have been joined.
 */
#include "printing/printer_discovery.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/text.hpp"
#include "platform/lan_address.hpp"
#include "platform/printer_platform.hpp"
#include "printing/network_printer.hpp"
#include "printing/printer_address.hpp"
#include "printing/virtual_printer.hpp"

namespace cvl {

namespace {

json printer_entry(const InstalledPrinter& printer) {
  json out = json::object();
  out["name"] = printer.name.value_or("Printer");
  out["port"] = printer.port.value_or("");
  out["driver"] = printer.driver.value_or("");
  out["connection"] = printer_connection_kind(out["port"].get<std::string>(), out["name"].get<std::string>());
  return out;
}

}  // namespace

std::string printer_connection_kind(const std::string& port, const std::string& name) {
  auto p = ascii_lower(port);
  auto n = ascii_lower(name);
  // The first match wins, so the order decides: port "COM3" gives "serial" even when the printer's
  // name contains "bluetooth".
  if (starts_with(p, "usb")) return "usb";
  if (starts_with(p, "com")) return "serial";
  if (p.find("bth") != std::string::npos || p.find("bluetooth") != std::string::npos) return "bluetooth";
  if (n.find("bluetooth") != std::string::npos || n.find("bt ") != std::string::npos) return "bluetooth";
  if (parse_standard_ipv4(p) || p.find(':') != std::string::npos || starts_with(p, "ip_") ||
      p.find("tcp") != std::string::npos || p.find("wsd") != std::string::npos)
    return "network";
  return "other";
}

Result<json> list_windows_printers() {
  auto listing = printer_platform().list_printers(PrinterListForm::physical_with_driver);
  if (listing.state == PrinterListing::State::failed) return error("Get-Printer failed: " + listing.problem);
  if (listing.state == PrinterListing::State::unreadable) return error("Parse printers JSON: " + listing.problem);
  json list = json::array();
  // Uses the same fallback name as printer_entry, so a printer is judged by the name the list
  // would show.
  for (const auto& printer : listing.printers)
    if (!is_virtual_printer_name(printer.name.value_or("Printer"))) list.push_back(printer_entry(printer));
  return list;
}

Result<json> scan_escpos_network_printers(const NetworkSweepOptions& options) {
  auto found = options.own_address ? options.own_address() : get_local_ip();
  std::string address = found ? *found : "192.168.1.1";
  std::vector<unsigned> parts;
  std::string_view rest = address;
  while (true) {
    auto dot = rest.find('.');
    auto part = rest.substr(0, dot);
    bool number = !part.empty() && part.size() <= 3 &&
                  std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number) {
      unsigned n = 0;
      for (char c : part) n = n * 10 + static_cast<unsigned>(c - '0');
      if (n <= 255) parts.push_back(n);
    }
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  // Parts that are not numbers from 0 to 255 were left out above, so "192.168.1.x" arrives here
  // with three parts and is refused.
  if (parts.size() != 4)
    return error("Could not determine LAN from local IP '" + address +
                 "'. Connect this PC to Wi\u2011Fi/Ethernet first.");
  std::string prefix = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
  std::string own = prefix + "." + std::to_string(parts[3]);

  std::mutex found_mutex;
  std::vector<std::string> hosts;
  std::vector<std::thread> probes;
  // Room for every probe up front, so the vector does not have to grow while threads are running.
  probes.reserve(254);
  std::string refused;
  for (unsigned n = 1; n <= 254 && refused.empty(); ++n) {
    std::string host = prefix + "." + std::to_string(n);
    if (host == own) continue;
    try {
      // host is copied because the loop variable is gone after each pass; everything else is used
      // by reference and stays alive until the joins below.
      probes.emplace_back([&, host] {
        if (!probe_tcp_port(host, options.port, options.connect_timeout)) return;
        std::lock_guard lock(found_mutex);
        hosts.push_back(host);
      });
    } catch (const std::system_error& e) {
      // Under a process limit: the probes already started still end, and
      // the scan answers with the cause instead of ending the station.
      refused = e.what();
    }
  }
  // Needed on the refused path too: destroying a joinable std::thread ends the process, and the
  // probes still use this function's locals. After the joins, hosts can be read without the lock.
  for (auto& t : probes) t.join();
  if (!refused.empty()) return error("Failed to scan the network: " + refused);
  std::sort(hosts.begin(), hosts.end());

  json list = json::array();
  for (const auto& host : hosts) {
    json entry = json::object();
    entry["name"] = "Kitchen printer " + host;
    entry["port"] = host + ":" + std::to_string(options.port);
    entry["host"] = host;
    entry["tcpPort"] = options.port;
    entry["connection"] = "ethernet";
    entry["driver"] = "ESC/POS raw";
    list.push_back(std::move(entry));
  }
  return list;
}

bool compare_printer_ports(const std::string& a, const std::string& b) {
  bool a_usb = starts_with(a, "USB");
  bool b_usb = starts_with(b, "USB");
  // When exactly one of the two is a USB port, it goes first. Equal texts compare false both ways,
  // as the standard sorts require.
  if (a_usb != b_usb) return a_usb;
  return a < b;
}

}  // namespace cvl
