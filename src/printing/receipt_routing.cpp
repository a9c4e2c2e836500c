/*
 * Takes a receipt request and a printer-port text and gets the rendered bytes to a printer.
 * print_receipt() reads the request first and passes rendering on as a callback; route_receipt()
 * then resolves the port, refuses virtual ones and chooses the network or the installed printer.
 * The chosen branch calls the callback once. For installed printers the name found for a port is
 * cached, so later receipts on that port skip the listing.
 */
#include "printing/receipt_routing.hpp"

#include "common/json_reader.hpp"
#include "common/log.hpp"
#include "common/text.hpp"
#include "platform/printer_platform.hpp"
#include "printing/network_printer.hpp"
#include "printing/printer_address.hpp"
#include "printing/printer_port_cache.hpp"
#include "printing/raw_printing.hpp"
#include "printing/receipt_renderer.hpp"
#include "printing/receipt_request.hpp"
#include "printing/virtual_printer.hpp"

namespace cvl {

namespace {

// Starts with a full stop because it is appended directly to a port or printer name.
constexpr const char* kSettingsHint = ". Please select a physical printer from Hardware Status → Print Settings.";

// The address is put together again from the split host and port, so it carries an explicit port
// number in both the log and the connection.
Status print_on_network(const std::string& port, const std::function<std::string()>& render) {
  auto target = split_printer_host_port(port);
  std::string bytes = render();
  std::string address = target.host + ":" + std::to_string(target.port);
  log_err("[print_receipt] Ethernet printer → " + address);
  return send_to_network_printer(address, bytes);
}

Status print_on_installed_printer(const std::string& port, const std::function<std::string()>& render) {
  std::string bytes = render();
  log_err("[DEBUG] Receipt bytes (first 50 bytes hex): " + first_bytes_hex(bytes));
  std::string name;
  if (auto cached = get_cached_printer_name(port)) {
    name = *cached;
    log_err("[DEBUG] Using cached printer name for port " + port + ": " + name);
  } else {
    name = choose_printer_for_port(printer_platform().list_printers(PrinterListForm::name_and_port), port);
    if (is_virtual_printer_name(name)) {
      log_err("[WARN] Virtual printer detected: '" + name + "', skipping print");
      return error("Virtual printer detected: " + name + kSettingsHint);
    }
    // Stored only after the virtual-name check, because a cached name is used above without being
    // checked again.
    cache_printer_name(port, name);
  }
  return print_raw_to_windows_printer(name, port, bytes);
}

}  // namespace

std::string resolve_receipt_port(const std::optional<std::string>& printer_port) {
  std::string port = "USB001";
  if (printer_port && !printer_port->empty() && !ascii_iequals(*printer_port, "default")) port = *printer_port;
  if (starts_with(port, "tcp://"))
    port.erase(0, 6);
  else if (starts_with(port, "TCP://"))
    port.erase(0, 6);
  return port;
}

// Goes from the most exact match to the loosest. With A on USB002 and B on USB001, "USB001" gives
// B, "A" gives A by name, and "LPT1" gives A as the first usable printer. Entries without a name
// are passed over in all three loops.
std::string choose_printer_for_port(const PrinterListing& listing, const std::string& port) {
  constexpr const char* fallback = "CaysnJP-306";
  auto usable = [](const InstalledPrinter& p) { return p.name && !is_virtual_printer_name(*p.name); };
  for (const auto& p : listing.printers)
    if (usable(p) && p.port == port) return *p.name;
  // A printer given by its own name (a CUPS queue named as the port) is
  // that printer, not merely the first one listed.
  for (const auto& p : listing.printers)
    if (usable(p) && p.name == port) return *p.name;
  for (const auto& p : listing.printers)
    if (usable(p)) return *p.name;
  return fallback;
}

Status route_receipt(const std::optional<std::string>& printer_port, const std::function<std::string()>& render) {
  std::string port = resolve_receipt_port(printer_port);
  // Must stay ahead of both branches, since each of them renders straight away.
  if (is_virtual_port(port)) {
    log_err("[WARN] Virtual printer port detected: '" + port + "', skipping print");
    return error("Virtual printer port detected: " + port + kSettingsHint);
  }
  if (is_network_address_text(port)) return print_on_network(port, render);
  return print_on_installed_printer(port, render);
}

Status print_receipt(const json& order_data, const std::optional<std::string>& printer_port) {
  auto receipt = read_json<OrderReceipt>(order_data);
  if (!receipt) return error("Invalid order data: " + receipt.error());
  // The lambda refers to the local `receipt`, which works because route_receipt() calls it before
  // returning and does not keep it.
  return route_receipt(printer_port, [&] { return render_receipt(*receipt); });
}

std::string first_bytes_hex(const std::string& bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < 50; ++i) {
    // Without the unsigned cast a byte above 0x7F could be negative, and so would the index into
    // `digits`. The byte 0x1B comes out as "1B ".
    auto b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
    out += ' ';
  }
  return out;
}

}  // namespace cvl
