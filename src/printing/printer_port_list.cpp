#include "printing/printer_port_list.hpp"

#include <algorithm>

#include "common/json_reader.hpp"
#include "common/text.hpp"
#include "platform/printer_system.hpp"
#include "printing/printer_discovery.hpp"

namespace cvl {

std::vector<std::string> printer_ports_from_listing(int exit_code, const std::string& listing) {
  std::vector<std::string> ports;
  auto add = [&ports](const std::string& name) {
    if (std::find(ports.begin(), ports.end(), name) == ports.end()) ports.push_back(name);
  };
  if (exit_code == 0) {
    auto parsed = parse_json_text(listing, false);
    if (parsed) {
      json entries = parsed->is_array() ? *parsed : json::array({*parsed});
      for (const auto& entry : entries) {
        if (!entry.is_object()) continue;
        auto it = entry.find("PortName");
        if (it == entry.end() || !it->is_string()) continue;
        auto name = ascii_upper(it->get<std::string>());
        if (name.empty() || name.find("PORTPROMPT") != std::string::npos || name.find("XPS") != std::string::npos ||
            name.find("FAX") != std::string::npos || name == "FILE" || name == "NUL")
          continue;
        add(name);
      }
    }
  }
  for (int n = 1; n <= 10; ++n) {
    std::string digits = std::to_string(n);
    add("USB" + std::string(3 - digits.size(), '0') + digits);
  }
  for (int n = 1; n <= 10; ++n) add("COM" + std::to_string(n));
  std::stable_sort(ports.begin(), ports.end(), compare_printer_ports);
  return ports;
}

std::vector<std::string> scan_printer_ports() {
  auto output = printer_system().list_printers(PrinterListForm::ports_only);
  return printer_ports_from_listing(output.exit_code, output.out);
}

}  // namespace cvl
