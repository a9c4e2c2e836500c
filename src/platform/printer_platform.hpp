// The printer platform: what the host asks of the system's printers, in
// typed answers. List the printers, send raw bytes as one job, and set up
// ports and printers (for the test page and for the driver installer).
// Two implementations, chosen at run time by current_platform(): Windows
// builds PowerShell scripts, runs them through the hidden runner and reads
// their answers (windows_printer_answers.hpp); Linux asks CUPS through the
// CUPS reader and its lp and lpadmin clients.
//
// An implementation does only the platform's part; which printer to use,
// what is virtual and what an answer means for the user is decided by the
// printing code, once for both.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvl {

// An installed printer as the system lists it. A field the listing did not
// hold as text is empty (nullopt).
struct InstalledPrinter {
  std::optional<std::string> name;
  // The port name ("USB001", "COM3", a TCP/IP port); on Linux the port a
  // queue's device maps to, else its device URI.
  std::optional<std::string> port;
  std::optional<std::string> driver;
  std::optional<std::string> status;  // the system's own word or number, for the log
};

struct PrinterListing {
  enum class State { listed, failed, unreadable };
  State state = State::listed;
  std::vector<InstalledPrinter> printers;
  std::string problem;  // failed: the system's error text; unreadable: why
};

// Which columns a listing asks for. The Windows listing scripts differ in
// columns, in form and in which printers they leave out.
enum class PrinterListForm {
  name_and_port,             // Name, PortName
  name_and_port_compressed,  // Name, PortName, one line
  physical_with_driver,      // Name, PortName, DriverName; Windows leaves software printers out
  ports_only,                // PortName
  all_details,               // Name, PortName, PrinterStatus, DriverName
};

enum class RawJobForm {
  receipt,  // "Corvella Receipt", refused on a virtual printer or port
  test,     // "Corvella Test Print", only the printer-exists check
};

struct RawJobOutcome {
  enum class Kind {
    printed,
    printer_not_found,
    failed,     // `message` says why
    no_answer,  // the system said nothing: the job did not reach the spooler
    no_device,  // no Bluetooth serial port
  };
  Kind kind = Kind::failed;
  std::string message;
};

// The receipt form's refusal of software printers: the caller's rule. The
// Windows receipt script carries its own copy in its text.
struct VirtualPrinterRule {
  bool (*name)(std::string_view) = nullptr;
  bool (*port)(std::string_view) = nullptr;
};

// Which set-up a printer is added by. The test page's needs the port to
// exist already (the page adds ports itself) and takes any raw, text,
// software or virtual driver; the driver installer's creates a missing port
// and takes a raw or text driver only.
enum class PrinterSetup { test_page, driver_install };

enum class PrinterDriverChoice {
  raw,       // a raw or text driver
  fallback,  // the fallback driver (Microsoft Software Printer Driver, CUPS text-only)
};

struct ProvisioningOutcome {
  enum class Kind { added, exists, no_driver, no_port, not_found, failed };
  Kind kind = Kind::failed;
  int exit_code = 0;
  std::string output;  // what the system printed, for the log
  std::string errors;  // its error text; the first line is the cause shown

  bool done() const { return kind == Kind::added || kind == Kind::exists; }
};

class PrinterPlatform {
 public:
  virtual ~PrinterPlatform() = default;

  virtual PrinterListing list_printers(PrinterListForm form) = 0;
  virtual RawJobOutcome send_raw(const std::string& printer, const std::string& bytes, RawJobForm form,
                                 const VirtualPrinterRule& rule) = 0;
  // Writes the bytes to the first Bluetooth serial port.
  virtual RawJobOutcome send_bluetooth(const std::string& bytes) = 0;

  // The port's own description; nullopt when it has none or the query failed.
  virtual std::optional<std::string> port_description(const std::string& port) = 0;
  // The port an attached USB printer of this name is on; empty when there is none.
  virtual std::string find_usb_port(const std::string& printer) = 0;
  virtual ProvisioningOutcome add_port(const std::string& port) = 0;
  virtual ProvisioningOutcome add_printer(const std::string& printer, const std::string& port,
                                          PrinterDriverChoice driver, PrinterSetup setup) = 0;
  // `exists` once the system shows the printer, `not_found` until then.
  virtual ProvisioningOutcome verify_printer(const std::string& printer, PrinterSetup setup) = 0;

  // The printers on the port (Windows answers only the first that is not a
  // software printer).
  virtual std::vector<std::string> printers_on_port(const std::string& port) = 0;
  // The printer called `printer` (on Linux also its queue name), or nothing.
  virtual std::optional<std::string> printer_named(const std::string& printer) = 0;
  // The driver and port names, and a printer's state, for the log only.
  virtual std::vector<std::string> list_drivers() = 0;
  virtual std::vector<std::string> list_ports() = 0;
  virtual std::string printer_status_line(const std::string& printer, const std::string& port) = 0;
};

// The implementation for current_platform(), made on first use.
PrinterPlatform& printer_platform();

std::unique_ptr<PrinterPlatform> make_windows_printer_platform();
std::unique_ptr<PrinterPlatform> make_linux_printer_platform();

}  // namespace cvl
