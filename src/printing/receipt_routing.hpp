// Where a receipt's bytes go: one printer-port text decides. A network
// address is printed straight over TCP; any other port goes to the printer
// installed on it (found with the printer listing, remembered in the
// printer-port cache) through raw printing.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"
#include "platform/printer_platform.hpp"

namespace cvl {

// The argument as given, or "USB001" when it is absent, empty or "default"
// in any case; then one leading "tcp://" (or else one "TCP://") removed.
std::string resolve_receipt_port(const std::optional<std::string>& printer_port);

// The printer for a port from a printer listing: the first printer on the
// port whose name is not virtual, else the first printer whose name is not
// virtual, else "CaysnJP-306" (also when the listing failed or did not read).
std::string choose_printer_for_port(const PrinterListing& listing, const std::string& port);

// Routes one receipt. `render` makes the bytes; it runs only once the port
// has passed the virtual-port check. Answers the error texts of print_receipt.
Status route_receipt(const std::optional<std::string>& printer_port, const std::function<std::string()>& render);

// print_receipt: reads `order_data` as an OrderReceipt ("Invalid order data:
// " + the reader's message), renders it at width 80 and routes the bytes.
Status print_receipt(const json& order_data, const std::optional<std::string>& printer_port);

// The upper-case hex of the first 50 bytes, each followed by a blank.
std::string first_bytes_hex(const std::string& bytes);

}  // namespace cvl
