// The printer platform layer: list printers, send raw bytes to a printer as
// one job, and set up ports and printers. Two implementations, chosen at run
// time by current_platform(): Windows builds PowerShell scripts and runs them
// through the hidden runner; Linux works with CUPS through its client tools.
//
// Every operation answers what the Windows script would print, so that the
// printing code reads one vocabulary whichever platform answered:
// - listings: JSON text (an array, or one object for a single printer) of
//   objects with the keys `Name`, `PortName`, `DriverName`, `PrinterStatus`
//   as the form asks for;
// - raw jobs: "SUCCESS: Written {n} bytes" (receipt form), "SUCCESS" (test
//   form), or "ERROR: ..." / a failure text of the spooler;
// - provisioning: the marker words SUCCESS_ADDED, SUCCESS_EXISTS, NO_DRIVER,
//   NO_PORT, SUCCESS_ADDED_FALLBACK, FAILED_FALLBACK, PORT_ADDED,
//   PORT_ADD_FAILED, PORT_EXISTS, VERIFIED, NOT_YET_VISIBLE, STATUS, NOT_FOUND.
// What those answers mean (which printer, success or failure) is decided by
// the caller, once for both platforms.
#pragma once

#include <memory>
#include <string>

namespace cvl {

struct PrinterCommandOutput {
  int exit_code = 1;
  std::string out;  // decoded as UTF-8, invalid sequences replaced
  std::string err;
};

enum class PrinterListForm {
  name_and_port,             // Name, PortName
  name_and_port_compressed,  // Name, PortName, one line
  physical_with_driver,      // Name, PortName, DriverName without virtual printers, one line
  ports_only,                // PortName
  all_details,               // Name, PortName, PrinterStatus, DriverName
};

enum class RawJobForm {
  receipt,  // "Corvella Receipt", with the virtual name and port checks
  test,     // "Corvella Test Print", only the printer-exists check
};

class PrinterSystem {
 public:
  virtual ~PrinterSystem() = default;

  virtual PrinterCommandOutput list_printers(PrinterListForm form) = 0;
  virtual PrinterCommandOutput send_raw(const std::string& printer, const std::string& bytes, RawJobForm form) = 0;

  // Setting up a port and a printer (the test page).
  virtual PrinterCommandOutput port_description(const std::string& port) = 0;
  virtual PrinterCommandOutput add_printer(const std::string& printer, const std::string& port) = 0;
  virtual PrinterCommandOutput add_printer_with_fallback_driver(const std::string& printer,
                                                                const std::string& port) = 0;
  virtual PrinterCommandOutput verify_printer(const std::string& printer) = 0;
  virtual PrinterCommandOutput list_drivers() = 0;
  virtual PrinterCommandOutput list_ports() = 0;
  virtual PrinterCommandOutput add_port(const std::string& port) = 0;
  // The name of the first non-virtual printer on the port, or nothing.
  virtual PrinterCommandOutput physical_printer_on_port(const std::string& port) = 0;
  // The name of the printer called `printer`, or nothing.
  virtual PrinterCommandOutput printer_named(const std::string& printer) = 0;
  virtual PrinterCommandOutput printer_status(const std::string& printer, const std::string& port) = 0;

  // Writes the bytes to the first Bluetooth serial port: "Bluetooth print
  // successful", or "No Bluetooth COM port found".
  virtual PrinterCommandOutput send_bluetooth(const std::string& bytes) = 0;
};

// The implementation for current_platform(), made on first use.
PrinterSystem& printer_system();

std::unique_ptr<PrinterSystem> make_windows_printer_system();
std::unique_ptr<PrinterSystem> make_linux_printer_system();

}  // namespace cvl
