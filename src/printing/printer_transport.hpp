// send_to_printer: hands ESC/POS bytes to a printer by the connection kind
// of its description. "usb" prints one raw spooler job on the named printer;
// "network" POSTs the bytes to http://{name}/print; "bluetooth" writes them
// to the first Bluetooth serial port.
#pragma once

#include <cstdint>
#include <string>

#include "common/result.hpp"

namespace cvl {

struct PrinterConfig {
  std::string name;
  std::string printer_type;
  std::string connection;  // "usb", "network" or "bluetooth"
  std::string paper_size;
  std::uint32_t width = 0;
};

// The fixed description the barcode and label commands use.
PrinterConfig default_label_printer(std::uint32_t width);

// Error texts: "Print failed: ...", "Network print request failed: ...",
// "Network print failed: {code} {reason}", "Bluetooth print failed: ...",
// "Unsupported printer connection type".
Status send_to_printer(const PrinterConfig& printer, const std::string& bytes);

}  // namespace cvl
