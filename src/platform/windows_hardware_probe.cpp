// The hardware probe on Windows: each listing is one fixed PowerShell query
// through the hidden runner; the only value put into a script is a printer
// name, inside an escaped `-like` pattern.
#include <sstream>

#include "common/text.hpp"
#include "platform/hardware_probe.hpp"
#include "platform/powershell_runner.hpp"
#include "platform/powershell_values.hpp"

namespace cvl {

// Takes the text between `VID_` and the next `&` as the vendor, and the text from five characters
// past the start of that `&` (the length of `&PID_`) up to the next backslash as the product.
// `USB\VID_1234&PID_ABCD\X1` gives 1234 and ABCD. A line lacking one of these pieces, such as a
// blank one, answers nothing.
std::optional<UsbIdPair> parse_usb_hub_line(const std::string& line) {
  auto vid = line.find("VID_");
  if (vid == std::string::npos || line.find("PID_") == std::string::npos) return std::nullopt;
  auto amp = line.find('&', vid + 4);
  if (amp == std::string::npos) return std::nullopt;
  std::size_t product_start = amp + 5;
  // Fewer than four characters after the `&` leave no room for `PID_`.
  if (product_start > line.size()) return std::nullopt;
  auto slash = line.find('\\', product_start);
  if (slash == std::string::npos) return std::nullopt;
  return UsbIdPair{line.substr(vid + 4, amp - vid - 4), line.substr(product_start, slash - product_start)};
}

namespace {

// Lines are cut at the newline only, so a carriage return before it stays in the text; a caller
// that compares whole lines has to trim them first.
std::vector<std::string> output_lines(const PowerShellOutput& output) {
  std::vector<std::string> lines;
  std::istringstream in(utf8_lossy(output.out));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Shared by printers() and system_printers(). Each entry gives a row, even one without a name,
// unlike printer_ports().
std::vector<PrinterRow> printer_rows(const std::vector<json>& entries) {
  std::vector<PrinterRow> rows;
  for (const auto& e : entries)
    rows.push_back({json_text_field(e, "Name"), json_text_field(e, "DriverName"), json_text_field(e, "PortName")});
  return rows;
}

class WindowsHardwareProbe : public HardwareProbe {
 public:
  std::vector<UsbIdPair> usb_devices() override {
    auto out = run_powershell_hidden(
        "Get-WmiObject -Class Win32_USBHub | Select-Object DeviceID, Name | Format-Table -HideTableHeaders");
    std::vector<UsbIdPair> ids;
    // A failed run and a machine without matching devices both answer an empty list.
    if (out.exit_code != 0) return ids;
    for (const auto& line : output_lines(out))
      if (auto id = parse_usb_hub_line(line)) ids.push_back(*id);
    return ids;
  }

  void list_serial_ports() override {
    (void)run_powershell_hidden(
        "Get-WmiObject -Class Win32_SerialPort | Select-Object DeviceID, Name | Format-Table -HideTableHeaders");
  }

  void list_bluetooth_devices() override {
    (void)run_powershell_hidden(
        "Get-PnpDevice -Class Bluetooth | Where-Object { $_.Status -eq 'OK' } | Select-Object FriendlyName | "
        "Format-Table -HideTableHeaders");
  }

  std::optional<std::vector<PrinterRow>> printers() override {
    auto entries = powershell_json_list(
        run_powershell_hidden("Get-Printer | Select-Object Name,DriverName,PortName | ConvertTo-Json"));
    // Keeps "no listing could be had" apart from a listing without printers; system_printers()
    // answers an empty list for both.
    if (!entries) return std::nullopt;
    return printer_rows(*entries);
  }

  std::vector<PrinterPortRow> printer_ports() override {
    auto entries = powershell_json_list(run_powershell_hidden(
        "Get-PrinterPort | Where-Object { $_.Name -like 'USB*' -or $_.Name -like 'COM*' } | Select-Object "
        "Name,Description | ConvertTo-Json"));
    std::vector<PrinterPortRow> rows;
    if (!entries) return rows;
    for (const auto& e : *entries) {
      auto name = json_text_field(e, "Name");
      // A port is of use only by its name, so an entry without one is dropped, while a missing
      // description is passed on as missing.
      if (name) rows.push_back({*name, json_text_field(e, "Description")});
    }
    return rows;
  }

  std::vector<PnpPrinterRow> pnp_printers() override {
    auto entries = powershell_json_list(run_powershell_hidden(
        "Get-PnpDevice -Class Printer | Select-Object FriendlyName,InstanceId,Status | ConvertTo-Json"));
    std::vector<PnpPrinterRow> rows;
    if (!entries) return rows;
    for (const auto& e : *entries)
      rows.push_back({json_text_field(e, "FriendlyName"), json_text_field(e, "InstanceId")});
    return rows;
  }

  std::vector<PrinterRow> system_printers() override {
    auto entries = powershell_json_list(run_powershell_hidden(
        "Get-WmiObject -Class Win32_Printer | Select-Object Name,DriverName,PortName,WorkOffline,PrinterStatus | "
        "ConvertTo-Json"));
    if (!entries) return {};
    return printer_rows(*entries);
  }

  bool printer_installed(const std::string& product_name) override {
    auto out = run_powershell_hidden("Get-Printer | Where-Object { $_.Name -like '*" +
                                     escape_ps_like_literal(product_name) + "*' }");
    // Where-Object prints nothing when no printer matches, so any output means a match. The
    // pattern has `*` on both sides: "T20" also finds a printer called "Kitchen T20 Receipt".
    return out.exit_code == 0 && !out.out.empty();
  }

  std::vector<std::string> serial_ports_of_usb_device(const std::string& vendor_id,
                                                      const std::string& product_id) override {
    // The script keeps devices whose name ends in or contains a port in brackets and prints only
    // the port: "USB Serial Device (COM3)" gives "COM3". $Matches is filled by -match for the
    // current object, so the test must stay before ForEach-Object reads it.
    auto out =
        run_powershell_hidden("Get-CimInstance -ClassName Win32_PnPEntity | Where-Object { $_.DeviceID -like '*VID_" +
                              escape_ps_like_literal(vendor_id) + "&PID_" + escape_ps_like_literal(product_id) +
                              "*' -and $_.Name -match '\\((COM\\d+)\\)' } | ForEach-Object { $Matches[1] }");
    std::vector<std::string> ports;
    if (out.exit_code != 0) return ports;
    for (const auto& line : output_lines(out)) {
      std::string port(trim_ascii(line));
      // Trimming has removed line endings and padding. A bare "COM" is refused because a port
      // needs something after it; the accepted text keeps its own letter case.
      if (starts_with(ascii_upper(port), "COM") && port.size() > 3) ports.push_back(port);
    }
    return ports;
  }
};

}  // namespace

// The class is local to this file, so callers reach it only through the interface.
std::unique_ptr<HardwareProbe> make_windows_hardware_probe() { return std::make_unique<WindowsHardwareProbe>(); }

}  // namespace cvl
