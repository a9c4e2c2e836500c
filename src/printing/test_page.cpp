#include "printing/test_page.hpp"

#include <cstdio>
#include <thread>

#include "common/log.hpp"
#include "common/text.hpp"
#include "platform/port_map.hpp"
#include "platform/printer_port_device.hpp"
#include "platform/printer_system.hpp"
#include "printing/printer_address.hpp"
#include "printing/virtual_printer.hpp"

namespace cvl {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;

std::string trimmed(const std::string& text) { return std::string(trim_ascii(text)); }

void wait(const TestPageOptions& options, std::chrono::milliseconds ms) {
  if (options.pause)
    options.pause(ms);
  else
    std::this_thread::sleep_for(ms);
}

std::tm now_local() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

std::string two(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

Status print_network_test(const std::string& text, const TestPageOptions& options) {
  std::string_view t = text;
  while (starts_with(t, "tcp://")) t.remove_prefix(6);
  while (starts_with(t, "TCP://")) t.remove_prefix(6);
  auto target = split_printer_host_port(t);
  return send_to_network_printer(target.host + ":" + std::to_string(target.port), network_test_text(),
                                 options.network_timeouts);
}

std::string display_name_for(const std::string& port) {
  auto description = printer_system().port_description(port);
  std::string text = trimmed(description.out);
  std::string name = "Printer on " + port;
  if (description.exit_code == 0 && !text.empty() && text.find("Yerel") == std::string::npos &&
      text.find("Local") == std::string::npos)
    name = text;
  if (is_virtual_printer_name(name)) {
    log_err("[WARN] Virtual printer display name detected: '" + name + "', using port only");
    name = "Printer on " + port;
  }
  log_err("[DEBUG] Printer display name: " + name);
  return name;
}

void set_up_printer(const std::string& port, const std::string& display_name, const TestPageOptions& options) {
  auto& printers = printer_system();
  auto added = printers.add_printer(display_name, port);
  log_err("[DEBUG] Add printer command stdout: " + trimmed(added.out));
  log_err("[DEBUG] Add printer command stderr: " + trimmed(added.err));
  log_err("[DEBUG] Add printer command exit code: " + std::to_string(added.exit_code));
  if (added.out.find("SUCCESS") != std::string::npos) {
    log_err("[DEBUG] Printer add succeeded, waiting for Windows to register...");
    wait(options, std::chrono::seconds(3));
    for (int attempt = 1; attempt <= 5; ++attempt) {
      wait(options, std::chrono::milliseconds(500));
      auto verified = printers.verify_printer(display_name);
      log_err("[DEBUG] Verification attempt " + std::to_string(attempt) + ": " + trimmed(verified.out));
      if (verified.out.find("VERIFIED") != std::string::npos) break;
    }
  } else if (added.out.find("NO_DRIVER") != std::string::npos) {
    log_err("[DEBUG] WARNING: No suitable driver found!");
    auto drivers = printers.list_drivers();
    if (drivers.exit_code == 0) log_err("[DEBUG] Available drivers: " + trimmed(drivers.out));
    log_err("[DEBUG] Attempting to add printer with Microsoft Software Printer Driver...");
    auto fallback = printers.add_printer_with_fallback_driver(display_name, port);
    log_err("[DEBUG] Fallback driver attempt: " + trimmed(fallback.out));
    if (fallback.out.find("SUCCESS") != std::string::npos) wait(options, std::chrono::seconds(2));
  } else if (added.out.find("NO_PORT") != std::string::npos) {
    log_err("[DEBUG] WARNING: Port '" + port + "' not found in Windows!");
    auto ports = printers.list_ports();
    if (ports.exit_code == 0) log_err("[DEBUG] Available ports: " + trimmed(ports.out));
    log_err("[DEBUG] Attempting to add port '" + port + "'...");
    auto port_added = printers.add_port(port);
    log_err("[DEBUG] Port add attempt: " + trimmed(port_added.out));
    if (port_added.out.find("PORT_ADDED") != std::string::npos ||
        port_added.out.find("PORT_EXISTS") != std::string::npos) {
      log_err("[DEBUG] Port added/exists, retrying printer addition...");
      auto retry = printers.add_printer(display_name, port);
      log_err("[DEBUG] Retry printer add: " + trimmed(retry.out));
      if (retry.out.find("SUCCESS") != std::string::npos) wait(options, std::chrono::seconds(2));
    }
  }
}

std::optional<std::string> find_physical_printer(const std::string& port, const std::string& display_name) {
  auto& printers = printer_system();
  std::string by_port = trimmed(printers.physical_printer_on_port(port).out);
  if (!by_port.empty()) {
    if (!is_virtual_printer_name(by_port)) {
      log_err("[DEBUG] Found physical printer by port '" + port + "': '" + by_port + "'");
      return by_port;
    }
    log_err("[DEBUG] PowerShell returned virtual printer: '" + by_port + "'");
  }
  log_err("[DEBUG] No physical printer found by port, trying to find by name: " + display_name);
  std::string by_name = trimmed(printers.printer_named(display_name).out);
  if (by_name.empty()) return std::nullopt;
  if (is_virtual_printer_name(by_name)) {
    log_err("[DEBUG] Printer found by name is virtual: '" + by_name + "'");
    return std::nullopt;
  }
  log_err("[DEBUG] Found physical printer by name: '" + by_name + "'");
  return by_name;
}

}  // namespace

std::string network_test_text() {
  std::string out = {ESC, '@'};
  out += "*** Corvella TEST ***\nKitchen / Ethernet printer OK\n\n\n";
  out += {GS, 'V', 0x00};
  return out;
}

std::string build_test_page_bytes(const std::string& port, const std::tm& local) {
  const std::string rule(32, '=');
  const std::string center = {ESC, 'a', 0x01};
  const std::string left = {ESC, 'a', 0x00};
  std::string out = {ESC, '@'};
  out += center + rule + left + "\n" + center + "TEST PAGE" + left + "\n" + rule;
  out += "\n" + left + "Corvella POS System\nPrinter Test\n\nPort: " + port + "\n";
  out += "Date: " + std::to_string(local.tm_year + 1900) + "-" + two(local.tm_mon + 1) + "-" + two(local.tm_mday);
  out += "\nTime: " + two(local.tm_hour) + ":" + two(local.tm_min) + ":" + two(local.tm_sec);
  out +=
      "\n\nPrinter Status: OK\nDriver: Installed\n\nESC/POS Commands:\n- Initialize: OK\n- Text Format: OK\n"
      "- Alignment: OK\n\n" +
      rule;
  out += "\n" + center + "Thank You!" + left + "\n" + rule;
  out += std::string(6, '\n');
  out += {GS, 'V', 0x41, 0x03};
  return out;
}

Status print_test_page(const std::optional<std::string>& printer_port, const TestPageOptions& options) {
  log_err("[DEBUG] print_test_page called with printer_port: " + (printer_port ? *printer_port : "(none)"));
  std::string port = printer_port ? trimmed(*printer_port) : "USB001";

  if (is_network_printer_address(port)) return print_network_test(port, options);
  log_err("[DEBUG] Entering Windows-specific printing code");

  std::string display_name = display_name_for(port);
  // Only real port names get a port and a printer created for them.
  bool port_device = parse_port_name(port).has_value();
  if (port_device)
    set_up_printer(port, display_name, options);
  else
    log_err("[DEBUG] Port '" + port + "' is not a USB, COM or LPT port; no port or printer is set up for it");

  log_err("[DEBUG] All printers in Windows: " +
          trimmed(printer_system().list_printers(PrinterListForm::all_details).out));

  auto printer = find_physical_printer(port, display_name);
  if (!printer)
    return error("No physical printer found on port '" + port +
                 "'. Please select a physical printer from Hardware Status → Print Settings.");

  auto status = printer_system().printer_status(*printer, port);
  log_err("[DEBUG] Printer status check: " + trimmed(status.out));

  std::string page = build_test_page_bytes(port, options.local_time ? options.local_time() : now_local());

  if (port_device) {
    auto device = linux_device_for_port(port).value_or(windows_device_path(port));
    log_err("[DEBUG] Method 1: Trying direct port access to: " + device);
    auto written = write_to_port_device(port, page);
    if (written.ok()) {
      wait(options, std::chrono::milliseconds(500));
      log_err("[DEBUG] Method 1: Successfully wrote to port");
      return ok_status();
    }
    if (written.kind == PortWriteOutcome::not_opened)
      log_err("[DEBUG] Method 1: Failed to open port file (may need admin privileges)");
    else
      log_err("[DEBUG] Method 1: Failed to write to port: " + written.reason);
  }

  auto spooled = printer_system().send_raw(*printer, page, RawJobForm::test);
  log_err("[DEBUG] Method 2: spooler answer: " + trimmed(spooled.out));
  if (spooled.out.find("SUCCESS") != std::string::npos) return ok_status();
  return error("Could not print to printer '" + *printer + "' on port '" + port +
               "'. Please check the console logs for details. Ensure the printer is online and try again.");
}

}  // namespace cvl
