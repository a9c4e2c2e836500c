// Setting up a receipt printer as a system printer: find the port of an
// attached USB printer, add a printer on it with a raw or text driver (or a
// fallback driver), and check that it exists. Each step answers the marker
// words the installer reads ("Printer added successfully", "Printer already
// exists", "No suitable driver found", "Printer added with fallback driver",
// "Failed to add printer", "VERIFIED: ...", "NOT_FOUND"), so the decisions
// stay with the installer.
//
// Windows: PowerShell printer cmdlets through the hidden runner, every value
// quoted (and wildcard-escaped inside `-like` patterns). Linux: CUPS's
// lpinfo, lpadmin and lpstat from argument vectors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace cvl {

struct ProvisioningRun {
  std::uint32_t exit_code = 1;
  std::string out;  // standard output, invalid UTF-8 replaced
  std::string err;  // standard error, the same
};

class PrinterProvisioning {
 public:
  virtual ~PrinterProvisioning() = default;
  // The port to put the printer on; empty when there is none.
  virtual std::string find_usb_port(const std::string& printer_name) = 0;
  virtual ProvisioningRun add_printer(const std::string& port, const std::string& printer_name) = 0;
  virtual ProvisioningRun add_printer_with_fallback_driver(const std::string& port,
                                                           const std::string& printer_name) = 0;
  virtual ProvisioningRun verify_printer(const std::string& printer_name) = 0;
};

std::unique_ptr<PrinterProvisioning> make_windows_printer_provisioning();
std::unique_ptr<PrinterProvisioning> make_linux_printer_provisioning();
// The implementation for current_platform().
std::unique_ptr<PrinterProvisioning> make_printer_provisioning();

}  // namespace cvl
