/*
 * Opens the cash drawer by trying one way after another until a write is accepted.
 * open_cash_drawer chooses the port, and kick_cash_drawer_on_port runs the kick sequences over its
 * device file or serial line before turning to the printer on that port. Success means that the
 * bytes were taken; nothing reads back whether the drawer moved. The printer name cache is the
 * state that carries over from one call to the next.
 */
#include "devices/cash_drawer.hpp"

#include <libserialport.h>

#include "common/log.hpp"
#include "common/text.hpp"
#include "devices/serial_line.hpp"
#include "platform/port_map.hpp"
#include "platform/printer_platform.hpp"
#include "platform/printer_port_device.hpp"
#include "printing/printer_address.hpp"
#include "printing/printer_port_cache.hpp"
#include "printing/raw_printing.hpp"

namespace cvl {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kKickLineTimeout{800};
constexpr milliseconds kFallbackLineTimeout{500};

enum class PortShape { usb, com, device_path, other };

// The name prefixes are tested first and ignore case, so "com3" is a COM port. "/dev/ttyUSB0" does
// not begin with USB and goes on to the path check. A path that the check refuses becomes `other`,
// for which device_of gives no device.
PortShape shape_of(const std::string& port) {
  auto upper = ascii_upper(port);
  if (starts_with(upper, "USB")) return PortShape::usb;
  if (starts_with(upper, "COM")) return PortShape::com;
  if (is_accepted_device_path(port)) return PortShape::device_path;
  return PortShape::other;
}

// The device file behind a port text: a port name through the map (Windows
// names ignore letter case), a device path as it is.
std::optional<std::string> device_of(const std::string& port, PortShape shape, const CashDrawerPorts& ports) {
  if (shape == PortShape::device_path) return port;
  if (shape == PortShape::usb || shape == PortShape::com) return ports.device_for_port(ascii_upper(port));
  return std::nullopt;
}

// Opens the line at 9600 baud, 8N1, and hands it over through `line`; the caller does the writing.
// On failure `*line` is left as it was.
Status write_on_serial_line(const std::string& port, PortShape shape, const CashDrawerPorts& ports,
                            milliseconds timeout, std::unique_ptr<SerialLine>* line) {
  auto device = device_of(port, shape, ports);
  if (!device) return error("Failed to open " + port + ": not a serial device");
  auto opened = SerialLine::open(*device, serial_8n1(9600, timeout));
  if (!opened) return error("Failed to open " + port + ": " + opened.error());
  *line = std::move(opened).value();
  return ok_status();
}

// The printers the spooler lists; a failed or unreadable listing has none.
std::vector<InstalledPrinter> listed_printers() {
  return printer_platform().list_printers(PrinterListForm::name_and_port_compressed).printers;
}

// Stops at the first sequence the printer accepts, so the later ones are sent only after a
// failure.
bool kick_through_printer(const std::string& printer, const std::string& port) {
  for (const auto& sequence : kDrawerKickSequences)
    if (print_raw_to_windows_printer(printer, port, sequence)) return true;
  return false;
}

}  // namespace

CashDrawerPorts CashDrawerPorts::system() {
  CashDrawerPorts ports;
  ports.device_for_port = [](const std::string& name) { return linux_device_for_port(name); };
  ports.serial_ports = []() -> Result<std::vector<SerialPortListing>> {
    sp_port** list = nullptr;
    if (sp_list_ports(&list) != SP_OK) {
      // The library allocates the message, so it is copied into `text` before being freed.
      char* message = sp_last_error_message();
      std::string text = message != nullptr ? message : "unknown error";
      sp_free_error_message(message);
      return error(text);
    }
    std::vector<SerialPortListing> out;
    // The list ends with a null pointer. Names are copied into strings here because freeing the
    // list also frees the ports that own them.
    for (sp_port** p = list; *p != nullptr; ++p) {
      std::string path = sp_get_port_name(*p);
      out.push_back({port_for_linux_device(path).value_or(path), sp_get_port_transport(*p) == SP_TRANSPORT_USB});
    }
    sp_free_port_list(list);
    return out;
  };
  return ports;
}

Status kick_cash_drawer_on_port(const std::string& port, const CashDrawerPorts& ports) {
  const auto shape = shape_of(port);
  // Holds the cause of the latest failure. Each failed sequence overwrites it, and the printer
  // attempts further down leave it alone.
  std::string last;
  for (const auto& sequence : kDrawerKickSequences) {
    bool opened = false;
    if (shape != PortShape::other) {
      if (auto device = device_of(port, shape, ports)) {
        auto outcome = write_to_device_file(*device, sequence, kKickLineTimeout);
        if (outcome.ok()) return ok_status();
        // A failed write means that the device did open, so opening it again as a serial line is
        // skipped and the next sequence is tried. Any other failure leaves `opened` false and
        // falls through to the serial attempt.
        if (outcome.kind == PortWriteOutcome::write_failed) {
          last = "Write to " + *device + " failed: " + outcome.reason;
          opened = true;
        }
      }
    }
    if (opened) continue;
    if (shape == PortShape::com || shape == PortShape::device_path) {
      std::unique_ptr<SerialLine> line;
      auto open = write_on_serial_line(port, shape, ports, kKickLineTimeout, &line);
      if (!open) {
        last = open.error();
        continue;
      }
      auto written = line->write_all(sequence);
      if (written) return ok_status();
      last = "Failed to write " + port + ": " + written.error();
      continue;
    }
    // Reached only by USB names and unrecognised ports, since COM ports and device paths have
    // already continued with their own error.
    last = "Could not open printer port " + port;
  }

  // The cached name spares a printer listing. If its kick fails, the search goes on to the
  // listing, so an outdated entry does not end the attempt.
  if (auto cached = get_cached_printer_name(port))
    if (kick_through_printer(*cached, port)) return ok_status();
  for (const auto& printer : listed_printers()) {
    if (printer.port != port || !printer.name) continue;
    // Stored before the kick, so the name is remembered even when this kick fails.
    cache_printer_name(port, *printer.name);
    if (kick_through_printer(*printer.name, port)) return ok_status();
    break;  // only the first printer on the port is tried
  }
  return error(last);
}

Status open_cash_drawer(const std::optional<std::string>& printer_port, const CashDrawerPorts& ports) {
  if (printer_port) {
    std::string preferred(trim_ascii(*printer_port));
    if (!preferred.empty() && !ascii_iequals(preferred, "default")) {
      // A network address is refused outright instead of falling back to the search, so the page
      // learns that its setting is wrong.
      if (is_network_printer_address(preferred))
        return error("Cash drawer must use the USB/COM receipt printer, not the ethernet kitchen printer");
      auto kicked = kick_cash_drawer_on_port(preferred, ports);
      if (kicked) return ok_status();
      // A failed preferred port is only logged; the automatic search below still runs.
      log_err("[open_cash_drawer] preferred port " + preferred + " failed: " + kicked.error());
    }
  }

  auto listed = ports.serial_ports();
  if (!listed) return error("Failed to enumerate serial ports: " + listed.error());
  const SerialPortListing* chosen = nullptr;
  // A USB adapter wins over a COM name wherever it stands: with COM1 built in and COM5 on USB,
  // COM5 is chosen even if listed second. COM names count only when no adapter is found.
  for (const auto& p : *listed)
    if (p.usb) {
      chosen = &p;
      break;
    }
  if (chosen == nullptr)
    for (const auto& p : *listed)
      if (starts_with(ascii_upper(p.name), "COM")) {
        chosen = &p;
        break;
      }

  if (chosen != nullptr) {
    const std::string port = chosen->name;
    if (kick_cash_drawer_on_port(port, ports)) return ok_status();
    // The full kick has failed by now. The port gets one more round over a single serial line that
    // stays open for all the sequences, whereas the earlier round opened a line for each one.
    auto shape = shape_of(port);
    if (shape == PortShape::usb || shape == PortShape::other) shape = PortShape::device_path;
    std::unique_ptr<SerialLine> line;
    CVL_TRY(opened, (write_on_serial_line(port, shape, ports, kFallbackLineTimeout, &line)));
    (void)opened;
    for (const auto& sequence : kDrawerKickSequences)
      if (line->write_all(sequence)) return ok_status();
    return error("Cash drawer kick failed on " + port + ". Check RJ11 on the receipt printer and Print Settings port.");
  }

  // Runs only when no serial port was chosen, as a chosen port that fails has already returned its
  // error. The fixed "USB00" prefix gives three-digit names for one-digit numbers only: 8 gives
  // "USB008", but 10 would give "USB0010".
  for (int n = 1; n <= 8; ++n) {
    if (kick_cash_drawer_on_port("USB00" + std::to_string(n), ports)) return ok_status();
  }
  return error(
      "No cash drawer port found. Connect drawer RJ11 to the receipt (USB) printer and set Receipt printer port in "
      "Hardware → Print Settings.");
}

}  // namespace cvl
