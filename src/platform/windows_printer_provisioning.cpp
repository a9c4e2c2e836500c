// Printer provisioning through PowerShell printer cmdlets. Progress lines go
// to standard error.
#include <cstdio>

#include "common/log.hpp"
#include "common/text.hpp"
#include "platform/powershell_runner.hpp"
#include "platform/powershell_values.hpp"
#include "platform/printer_provisioning.hpp"

namespace cvl {

namespace {

// Finds a port for a printer, creates the printer and checks that it exists, each by building a
// PowerShell command as text and running it hidden. The port search reads a trimmed answer through
// port_answer, where a failed run and an empty answer look alike. The creating and checking
// methods go through run, which hands back the exit code and both output streams as text. No state
// is kept between calls, so the caller passes the port it got from the search on to the add step.
ProvisioningRun run(const std::string& script) {
  auto out = run_powershell_hidden(script);
  return {out.exit_code, utf8_lossy(out.out), utf8_lossy(out.err)};
}

// The trimmed output of a run that exited with 0, else empty.
std::string port_answer(const std::string& script) {
  auto out = run_powershell_hidden(script);
  if (out.exit_code != 0) return {};
  return powershell_text(out);
}

class WindowsPrinterProvisioning : public PrinterProvisioning {
 public:
  // Tries three searches from most to least specific: a port whose description contains the name,
  // the first port whose name starts with USB, then a fixed list of names. The answer is never
  // empty, because USB001 is returned even when nothing was found.
  std::string find_usb_port(const std::string& name) override {
    // The name is escaped for a -like pattern, so wildcard characters in it do not widen the
    // match. The quotes and the outer asterisks belong to the script text.
    std::string port = port_answer("Get-PrinterPort | Where-Object { $_.Description -like '*" +
                                   escape_ps_like_literal(name) + "*' } | Select-Object -First 1 -ExpandProperty Name");
    if (!port.empty()) {
      log_err("[DEBUG] Found port by description: " + port);
      return port;
    }
    port = port_answer(
        "Get-PrinterPort | Where-Object { $_.Name -like 'USB*' } | Select-Object -First 1 -ExpandProperty Name");
    if (!port.empty()) {
      log_err("[DEBUG] Found USB port: " + port);
      return port;
    }
    log_err("[DEBUG] No port found, trying common USB ports...");
    // Asks for USB001 to USB010 by exact name, one PowerShell run each, and stops at the first
    // that answers. For i = 7 the candidate is "USB007", six characters and the terminator, which
    // fits the eight-byte buffer.
    for (int i = 1; i <= 10; ++i) {
      char candidate[8];
      std::snprintf(candidate, sizeof candidate, "USB%03d", i);
      if (!port_answer("Get-PrinterPort -Name " + powershell_single_quote(candidate) + " -ErrorAction SilentlyContinue")
               .empty()) {
        log_err(std::string("[DEBUG] Found port: ") + candidate);
        return candidate;
      }
    }
    log_err("[DEBUG] Using default port USB001");
    return "USB001";
  }

  // Both values become complete quoted literals, so they are spliced in without further quotes. A
  // missing port is added first, since the printer refers to it by name. A printer that already
  // has this name is left as it is, including its port.
  ProvisioningRun add_printer(const std::string& port, const std::string& name) override {
    std::string p = powershell_single_quote(port);
    std::string n = powershell_single_quote(name);
    return run("$port = Get-PrinterPort -Name " + p +
               " -ErrorAction SilentlyContinue; if (-not $port) { Add-PrinterPort -Name " + p + " -Description " + n +
               " -ErrorAction SilentlyContinue }\n"
               "$driver = Get-PrinterDriver | Where-Object { $_.Name -like '*Generic*' -or $_.Name -like '*Text*' "
               "-or $_.Name -like '*Raw*' } | Select-Object -First 1;\n"
               "if ($driver) { $printerName = " +
               n +
               "; if (-not (Get-Printer -Name $printerName -ErrorAction SilentlyContinue)) { Add-Printer -Name "
               "$printerName -DriverName $driver.Name -PortName " +
               p +
               " -ErrorAction SilentlyContinue; Write-Host 'Printer added successfully' } else { Write-Host 'Printer "
               "already exists' } } else { Write-Host 'No suitable driver found' }");
  }

  // Unlike add_printer, this names one fixed driver instead of searching the installed ones. $?
  // holds the result of the last command only, so its test has to follow Add-Printer directly.
  ProvisioningRun add_printer_with_fallback_driver(const std::string& port, const std::string& name) override {
    std::string p = powershell_single_quote(port);
    std::string n = powershell_single_quote(name);
    return run("$port = Get-PrinterPort -Name " + p +
               " -ErrorAction SilentlyContinue; if (-not $port) { Add-PrinterPort -Name " + p +
               " -ErrorAction SilentlyContinue }\n"
               "$printerName = " +
               n +
               "; if (-not (Get-Printer -Name $printerName -ErrorAction SilentlyContinue)) { Add-Printer -Name "
               "$printerName -DriverName 'Microsoft Software Printer Driver' -PortName " +
               p +
               " -ErrorAction SilentlyContinue; if ($?) { Write-Host 'Printer added with fallback driver' } else { "
               "Write-Host 'Failed to add printer' } } else { Write-Host 'Printer already exists' }");
  }

  // The answer is in the output text: a printer named Till on USB001 gives "VERIFIED: Till on port
  // USB001", and a missing one gives "NOT_FOUND".
  ProvisioningRun verify_printer(const std::string& name) override {
    return run("$printer = Get-Printer -Name " + powershell_single_quote(name) +
               " -ErrorAction SilentlyContinue; if ($printer) { Write-Host ('VERIFIED: ' + $printer.Name + ' on port "
               "' + $printer.PortName) } else { Write-Host 'NOT_FOUND' }");
  }
};

}  // namespace

std::unique_ptr<PrinterProvisioning> make_windows_printer_provisioning() {
  return std::make_unique<WindowsPrinterProvisioning>();
}

}  // namespace cvl
