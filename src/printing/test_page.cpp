/*
 * Prints a test page, either over the network or on a printer attached to a port. A network
 * address takes a short path: a fixed text is sent and that result returned. For other ports the
 * code picks a display name, sets the printer up, looks for a physical printer, and then tries the
 * port device before the spooler. Setup reports its results only to the log; the lookup after it
 * decides whether printing goes on. The options can replace the pauses and the clock.
 */
#include "printing/test_page.hpp"

#include <cstdio>
#include <thread>

#include "common/log.hpp"
#include "common/text.hpp"
#include "platform/port_map.hpp"
#include "platform/printer_platform.hpp"
#include "platform/printer_port_device.hpp"
#include "printing/printer_address.hpp"
#include "printing/virtual_printer.hpp"

namespace cvl {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;

std::string trimmed(const std::string& text) { return std::string(trim_ascii(text)); }

// A supplied `pause` takes the place of real sleeping, so a caller can run the setup steps without
// their delays.
void wait(const TestPageOptions& options, std::chrono::milliseconds ms) {
  if (options.pause)
    options.pause(ms);
  else
    std::this_thread::sleep_for(ms);
}

// localtime_r fills the caller's own struct, where localtime would return a shared one that
// another call may overwrite.
std::tm now_local() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// Pads to two digits: 7 gives "07" and 12 stays "12".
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

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// A listing that did not succeed is logged as its problem text. Missing names and ports show as
// "?", so an incomplete entry still appears.
std::string listing_for_log(const PrinterListing& listing) {
  if (listing.state != PrinterListing::State::listed) return listing.problem;
  std::string out;
  for (const auto& p : listing.printers)
    out += (out.empty() ? "" : "; ") + p.name.value_or("?") + " on " + p.port.value_or("?") + " (" +
           p.driver.value_or("") + ", " + p.status.value_or("") + ")";
  return out;
}

std::string display_name_for(const std::string& port) {
  auto description = printer_platform().port_description(port);
  std::string name = "Printer on " + port;
  // A description containing "Local" or "Yerel" (Turkish for local) is passed over, and the name
  // stays in the form "Printer on USB001".
  if (description && description->find("Yerel") == std::string::npos && description->find("Local") == std::string::npos)
    name = *description;
  // A description can itself read like a virtual printer. Going back to the port-based name
  // matters because find_physical_printer() rejects virtual names when it searches by this one.
  if (is_virtual_printer_name(name)) {
    log_err("[WARN] Virtual printer display name detected: '" + name + "', using port only");
    name = "Printer on " + port;
  }
  log_err("[DEBUG] Printer display name: " + name);
  return name;
}

// Returns nothing: a failed setup is logged and the caller carries on, since a usable printer may
// already exist on the port. A missing driver and a missing port each get one repair attempt;
// other failures get none.
void set_up_printer(const std::string& port, const std::string& display_name, const TestPageOptions& options) {
  auto& printers = printer_platform();
  // Kept as a lambda so that the retry after adding a port uses exactly the same arguments as the
  // first attempt.
  auto add = [&] {
    return printers.add_printer(display_name, port, PrinterDriverChoice::raw, PrinterSetup::test_page);
  };
  auto added = add();
  log_err("[DEBUG] Add printer command stdout: " + trimmed(added.output));
  log_err("[DEBUG] Add printer command stderr: " + trimmed(added.errors));
  log_err("[DEBUG] Add printer command exit code: " + std::to_string(added.exit_code));
  using Kind = ProvisioningOutcome::Kind;
  if (added.done()) {
    log_err("[DEBUG] Printer add succeeded, waiting for Windows to register...");
    wait(options, std::chrono::seconds(3));
    // Polls up to five times, half a second apart, and stops once the printer exists. With the
    // three seconds before it the pauses come to at most 5.5 seconds, and running out of attempts
    // is not an error.
    for (int attempt = 1; attempt <= 5; ++attempt) {
      wait(options, std::chrono::milliseconds(500));
      auto verified = printers.verify_printer(display_name, PrinterSetup::test_page);
      log_err("[DEBUG] Verification attempt " + std::to_string(attempt) + ": " + trimmed(verified.output));
      if (verified.kind == Kind::exists) break;
    }
  } else if (added.kind == Kind::no_driver) {
    log_err("[DEBUG] WARNING: No suitable driver found!");
    log_err("[DEBUG] Available drivers: " + joined(printers.list_drivers()));
    log_err("[DEBUG] Attempting to add printer with Microsoft Software Printer Driver...");
    // Differs from the first attempt only in the driver choice.
    auto fallback = printers.add_printer(display_name, port, PrinterDriverChoice::fallback, PrinterSetup::test_page);
    log_err("[DEBUG] Fallback driver attempt: " + trimmed(fallback.output));
    if (fallback.done()) wait(options, std::chrono::seconds(2));
  } else if (added.kind == Kind::no_port) {
    log_err("[DEBUG] WARNING: Port '" + port + "' not found in Windows!");
    log_err("[DEBUG] Available ports: " + joined(printers.list_ports()));
    log_err("[DEBUG] Attempting to add port '" + port + "'...");
    auto port_added = printers.add_port(port);
    log_err("[DEBUG] Port add attempt: " + trimmed(port_added.output));
    // The printer is added again only once the port is in place; otherwise the retry would meet
    // the same missing port.
    if (port_added.done()) {
      log_err("[DEBUG] Port added/exists, retrying printer addition...");
      auto retry = add();
      log_err("[DEBUG] Retry printer add: " + trimmed(retry.output));
      if (retry.done()) wait(options, std::chrono::seconds(2));
    }
  }
}

// A printer on the port is preferred, and virtual ones there are skipped rather than ending the
// search. Only then is the display name tried, the name set_up_printer() used. An empty result
// means neither search found a physical printer.
std::optional<std::string> find_physical_printer(const std::string& port, const std::string& display_name) {
  auto& printers = printer_platform();
  for (const auto& by_port : printers.printers_on_port(port)) {
    if (!is_virtual_printer_name(by_port)) {
      log_err("[DEBUG] Found physical printer by port '" + port + "': '" + by_port + "'");
      return by_port;
    }
    log_err("[DEBUG] The system answered a virtual printer: '" + by_port + "'");
  }
  log_err("[DEBUG] No physical printer found by port, trying to find by name: " + display_name);
  auto by_name = printers.printer_named(display_name);
  if (!by_name) return std::nullopt;
  if (is_virtual_printer_name(*by_name)) {
    log_err("[DEBUG] Printer found by name is virtual: '" + *by_name + "'");
    return std::nullopt;
  }
  log_err("[DEBUG] Found physical printer by name: '" + *by_name + "'");
  return by_name;
}

}  // namespace

std::string network_test_text() {
  std::string out = {ESC, '@'};
  out += "*** Corvella TEST ***\nKitchen / Ethernet printer OK\n\n\n";
  // Written as a list of characters because the command ends in a zero byte, which would end a
  // string literal early.
  out += {GS, 'V', 0x00};
  return out;
}

// The time is passed in, so the same port and time give the same bytes.
std::string build_test_page_bytes(const std::string& port, const std::tm& local) {
  const std::string rule(32, '=');
  const std::string center = {ESC, 'a', 0x01};
  // This sequence contains a zero byte too. Joining std::string objects keeps it, as their length
  // is stored; going through a C string would cut the page off here.
  const std::string left = {ESC, 'a', 0x00};
  std::string out = {ESC, '@'};
  out += center + rule + left + "\n" + center + "TEST PAGE" + left + "\n" + rule;
  out += "\n" + left + "Corvella POS System\nPrinter Test\n\nPort: " + port + "\n";
  // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 is printed as "03".
  out += "Date: " + std::to_string(local.tm_year + 1900) + "-" + two(local.tm_mon + 1) + "-" + two(local.tm_mday);
  out += "\nTime: " + two(local.tm_hour) + ":" + two(local.tm_min) + ":" + two(local.tm_sec);
  out +=
      "\n\nPrinter Status: OK\nDriver: Installed\n\nESC/POS Commands:\n- Initialize: OK\n- Text Format: OK\n"
      "- Alignment: OK\n\n" +
      rule;
  out += "\n" + center + "Thank You!" + left + "\n" + rule;
  out += std::string(6, '\n');
  // This form of the cut command feeds the paper before cutting, so the last lines clear the
  // blade.
  out += {GS, 'V', 0x41, 0x03};
  return out;
}

// Success means that one of the two print methods accepted the page. Nothing is printed unless a
// physical printer was found first, even where the port device could be written directly.
Status print_test_page(const std::optional<std::string>& printer_port, const TestPageOptions& options) {
  log_err("[DEBUG] print_test_page called with printer_port: " + (printer_port ? *printer_port : "(none)"));
  std::string port = printer_port ? trimmed(*printer_port) : "USB001";

  // Has to come before the setup below, which would otherwise add a printer and a port for a
  // network address.
  if (is_network_printer_address(port)) return print_network_test(port, options);
  log_err("[DEBUG] Entering Windows-specific printing code");

  std::string display_name = display_name_for(port);
  // Every port that is not a network address gets its port and printer set
  // up (a Windows TCP/IP port such as IP_192.168.1.50 too); the scripts
  // carry the name only as a quoted text.
  set_up_printer(port, display_name, options);

  log_err("[DEBUG] All printers in Windows: " +
          listing_for_log(printer_platform().list_printers(PrinterListForm::all_details)));

  // Runs after the setup, so a printer that was just added can be found.
  auto printer = find_physical_printer(port, display_name);
  if (!printer)
    return error("No physical printer found on port '" + port +
                 "'. Please select a physical printer from Hardware Status → Print Settings.");

  log_err("[DEBUG] Printer status check: " + printer_platform().printer_status_line(*printer, port));

  std::string page = build_test_page_bytes(port, options.local_time ? options.local_time() : now_local());

  // A direct write only to a port device: any other name would be a file
  // created in the current folder.
  if (parse_port_name(port).has_value()) {
    // Used only in the log line; write_to_port_device() is given the port and not this path.
    auto device = linux_device_for_port(port).value_or(windows_device_path(port));
    log_err("[DEBUG] Method 1: Trying direct port access to: " + device);
    auto written = write_to_port_device(port, page);
    // Returning at once keeps the spooler from printing the page a second time. On failure the
    // reason is logged and control falls through to the spooler.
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

  // Reached when the port is not a port device or the direct write failed. It prints by printer
  // name, so it does not need a device path.
  auto spooled = printer_platform().send_raw(*printer, page, RawJobForm::test, VirtualPrinterRule{});
  log_err("[DEBUG] Method 2: spooler answer: " + spooled.message);
  // Only `printed` counts as success; for any other outcome the spooler's own message goes to the
  // log, and the caller gets a general text with the printer and port.
  if (spooled.kind == RawJobOutcome::Kind::printed) return ok_status();
  return error("Could not print to printer '" + *printer + "' on port '" + port +
               "'. Please check the console logs for details. Ensure the printer is online and try again.");
}

}  // namespace cvl
