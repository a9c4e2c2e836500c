/*
 * Builds the port names offered for choosing: the ports of installed printers, topped up with
 * fixed USB and COM names. All of them pass through one add step that drops repeats before the
 * final sort.
 */
#include "printing/printer_port_list.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "printing/printer_discovery.hpp"

namespace cvl {

std::vector<std::string> printer_ports_from_listing(const PrinterListing& listing) {
  std::vector<std::string> ports;
  auto add = [&ports](const std::string& name) {
    if (std::find(ports.begin(), ports.end(), name) == ports.end()) ports.push_back(name);
  };
  for (const auto& printer : listing.printers) {
    if (!printer.port) continue;
    // Upper case first, so that "usb001" merges with the fixed "USB001" and meets the upper-case
    // prefix test in compare_printer_ports.
    auto name = ascii_upper(*printer.port);
    // Ports nobody would pick for a receipt printer (prompts, files, faxes);
    // not the software-printer rule: "FILE:" and PDF ports stay choosable.
    if (name.empty() || name.find("PORTPROMPT") != std::string::npos || name.find("XPS") != std::string::npos ||
        name.find("FAX") != std::string::npos || name == "FILE" || name == "NUL")
      continue;
    add(name);
  }
  for (int n = 1; n <= 10; ++n) {
    std::string digits = std::to_string(n);
    // Pads to three digits: 1 gives "USB001" and 10 gives "USB010".
    add("USB" + std::string(3 - digits.size(), '0') + digits);
  }
  for (int n = 1; n <= 10; ++n) add("COM" + std::to_string(n));
  // Within each group the order is by bytes, so "COM10" comes before "COM2".
  std::stable_sort(ports.begin(), ports.end(), compare_printer_ports);
  return ports;
}

std::vector<std::string> scan_printer_ports() {
  return printer_ports_from_listing(printer_platform().list_printers(PrinterListForm::ports_only));
}

}  // namespace cvl
