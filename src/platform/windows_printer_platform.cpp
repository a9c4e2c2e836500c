// Windows printers through PowerShell: each operation writes one script,
// runs it hidden and reads what it printed (windows_printer_answers.hpp).
// Every outside value enters a script as a single-quoted PowerShell text
// (wildcard-escaped inside `-like` patterns) or as decimal byte numbers.
// The installer's set-up steps log their progress to standard error.
#include <cstdio>
#include <string>

#include "common/log.hpp"
#include "common/text.hpp"
#include "platform/powershell_runner.hpp"
#include "platform/powershell_values.hpp"
#include "platform/printer_platform.hpp"
#include "platform/windows_printer_answers.hpp"

namespace cvl {

namespace {

// The trimmed output of a run that exited with 0, else empty.
std::string answer_text(const std::string& script) {
  auto out = run_powershell_hidden(script);
  // Callers read empty as "not there", so a failed query and one without a match look the same to
  // them.
  if (out.exit_code != 0) return {};
  return powershell_text(out);
}

// The `Name` of each entry of a JSON listing, for the log.
std::vector<std::string> listed_names(const std::string& script) {
  // A listing that can't be read gives no names, and an entry without a name is skipped.
  std::vector<std::string> names;
  if (auto entries = powershell_json_list(run_powershell_hidden(script)))
    for (const auto& entry : *entries)
      if (auto name = json_text_field(entry, "Name")) names.push_back(*name);
  return names;
}

// The result brings its own quotes, so it is joined in bare, as in `$portName = ` followed by the
// quoted port. Adding quotes around it would break the script.
std::string quoted(const std::string& value) { return powershell_single_quote(value); }

// Writes bytes as the inside of a PowerShell array: the bytes 1B 40 FF become "27,64,255", and no
// bytes become an empty text, which leaves `@()`, an empty array.
std::string byte_numbers(const std::string& bytes) {
  std::string out;
  // Three digits and a comma are the longest a byte can take.
  out.reserve(bytes.size() * 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ',';
    // char may be signed, and FF would then print as -1, which a PowerShell [byte] does not
    // accept.
    out += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  return out;
}

// A bare condition without braces, so that it can follow another `-and` inside a Where-Object
// block. PowerShell's -notlike ignores letter case.
constexpr const char* kVirtualNameFilter =
    "$_.Name -notlike '*OneNote*' -and $_.Name -notlike '*PDF*' -and $_.Name -notlike '*Fax*' -and "
    "$_.Name -notlike '*XPS*' -and $_.Name -notlike '*Virtual*'";

// The native spooler calls, compiled at run time. Both forms share the
// declarations; the body of SendBytesToPrinter differs.
std::string raw_printer_type(RawJobForm form) {
  // The class is left open here; the body chosen below adds SendBytesToPrinter and the closing
  // brace. SetLastError = true is what lets Marshal.GetLastWin32Error report the code of a failed
  // call, and the W entry points with CharSet.Unicode carry printer names as UTF-16.
  std::string declarations = R"PS(using System;
using System.Runtime.InteropServices;
public class RawPrinterHelper {
    [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Unicode)]
    public class PRINTER_DEFAULTS {
        [MarshalAs(UnmanagedType.LPWStr)] public string pDatatype;
        public IntPtr pDevMode;
        public int DesiredAccess;
    }
    [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Unicode)]
    public class DOC_INFO_1 {
        [MarshalAs(UnmanagedType.LPWStr)] public string pDocName;
        [MarshalAs(UnmanagedType.LPWStr)] public string pOutputFile;
        [MarshalAs(UnmanagedType.LPWStr)] public string pDataType;
    }
    [DllImport("winspool.drv", EntryPoint = "OpenPrinterW", SetLastError = true, CharSet = CharSet.Unicode)]
    public static extern bool OpenPrinter(string pPrinterName, out IntPtr phPrinter, PRINTER_DEFAULTS pDefault);
    [DllImport("winspool.drv", SetLastError = true)]
    public static extern bool ClosePrinter(IntPtr hPrinter);
    [DllImport("winspool.drv", EntryPoint = "StartDocPrinterW", SetLastError = true, CharSet = CharSet.Unicode)]
    public static extern int StartDocPrinter(IntPtr hPrinter, int level, [In] DOC_INFO_1 di);
    [DllImport("winspool.drv", SetLastError = true)]
    public static extern bool EndDocPrinter(IntPtr hPrinter);
    [DllImport("winspool.drv", SetLastError = true)]
    public static extern bool StartPagePrinter(IntPtr hPrinter);
    [DllImport("winspool.drv", SetLastError = true)]
    public static extern bool EndPagePrinter(IntPtr hPrinter);
    [DllImport("winspool.drv", SetLastError = true)]
    public static extern bool WritePrinter(IntPtr hPrinter, byte[] pBytes, int dwCount, out int dwWritten);
    [DllImport("winspool.drv", SetLastError = true)]
    public static extern bool FlushPrinter(IntPtr hPrinter, byte[] pBuf, int cbBuf, out int pcWritten, int cSleep);
    [DllImport("kernel32.dll")]
    public static extern uint GetLastError();
)PS";
  // The receipt body first opens the printer with datatype RAW and, if that is refused, once more
  // with none. docStarted and pageStarted record how far the job got, so `finally` can end the
  // page, then the document, then close the handle after an early return. The success path clears
  // each of them as it goes, so nothing is ended twice. A short write counts as a failure: 120 of
  // 200 bytes gives "Partial write: Expected 200, Written: 120".
  if (form == RawJobForm::receipt) {
    declarations += R"PS(
    public static string SendBytesToPrinter(string printerName, byte[] bytes) {
        IntPtr hPrinter = IntPtr.Zero;
        bool docStarted = false;
        bool pageStarted = false;
        try {
            PRINTER_DEFAULTS defaults = new PRINTER_DEFAULTS();
            defaults.pDatatype = "RAW";
            defaults.pDevMode = IntPtr.Zero;
            defaults.DesiredAccess = 8;
            if (!OpenPrinter(printerName, out hPrinter, defaults)) {
                defaults.pDatatype = null;
                if (!OpenPrinter(printerName, out hPrinter, defaults)) {
                    return String.Format("OpenPrinter failed: Error code {0} (Printer: {1})", Marshal.GetLastWin32Error(), printerName);
                }
            }
            DOC_INFO_1 doc = new DOC_INFO_1();
            doc.pDocName = "Corvella Receipt";
            doc.pOutputFile = null;
            doc.pDataType = "RAW";
            if (StartDocPrinter(hPrinter, 1, doc) == 0) {
                return String.Format("StartDocPrinter failed: Error code {0}", Marshal.GetLastWin32Error());
            }
            docStarted = true;
            if (!StartPagePrinter(hPrinter)) {
                return String.Format("StartPagePrinter failed: Error code {0}", Marshal.GetLastWin32Error());
            }
            pageStarted = true;
            int written = 0;
            if (!WritePrinter(hPrinter, bytes, bytes.Length, out written)) {
                return String.Format("WritePrinter failed: Error code {0}, Written: {1}", Marshal.GetLastWin32Error(), written);
            }
            if (written != bytes.Length) {
                return String.Format("Partial write: Expected {0}, Written: {1}", bytes.Length, written);
            }
            EndPagePrinter(hPrinter);
            pageStarted = false;
            EndDocPrinter(hPrinter);
            docStarted = false;
            ClosePrinter(hPrinter);
            hPrinter = IntPtr.Zero;
            return String.Format("SUCCESS: Written {0} bytes", written);
        } catch (Exception ex) {
            return "Exception: " + ex.Message;
        } finally {
            if (pageStarted) { EndPagePrinter(hPrinter); }
            if (docStarted) { EndDocPrinter(hPrinter); }
            if (hPrinter != IntPtr.Zero) { ClosePrinter(hPrinter); }
        }
    }
}
)PS";
  } else {
    // The test body opens the printer once, without a datatype, and undoes the finished steps by
    // hand in each failing branch. The error code is copied before the clean-up calls, because
    // each of those also sets the last error and would replace the one to report.
    declarations += R"PS(
    public static string SendBytesToPrinter(string printerName, byte[] bytes) {
        IntPtr hPrinter = IntPtr.Zero;
        try {
            PRINTER_DEFAULTS defaults = new PRINTER_DEFAULTS();
            defaults.pDatatype = null;
            defaults.pDevMode = IntPtr.Zero;
            defaults.DesiredAccess = 8;
            if (!OpenPrinter(printerName, out hPrinter, defaults)) {
                return String.Format("OpenPrinter failed: Error code {0}", Marshal.GetLastWin32Error());
            }
            DOC_INFO_1 doc = new DOC_INFO_1();
            doc.pDocName = "Corvella Test Print";
            doc.pOutputFile = null;
            doc.pDataType = "RAW";
            if (StartDocPrinter(hPrinter, 1, doc) == 0) {
                int code = Marshal.GetLastWin32Error();
                ClosePrinter(hPrinter);
                return String.Format("StartDocPrinter failed: Error code {0}", code);
            }
            if (!StartPagePrinter(hPrinter)) {
                int code = Marshal.GetLastWin32Error();
                EndDocPrinter(hPrinter);
                ClosePrinter(hPrinter);
                return String.Format("StartPagePrinter failed: Error code {0}", code);
            }
            int written = 0;
            bool wrote = WritePrinter(hPrinter, bytes, bytes.Length, out written);
            int writeCode = Marshal.GetLastWin32Error();
            EndPagePrinter(hPrinter);
            EndDocPrinter(hPrinter);
            ClosePrinter(hPrinter);
            if (!wrote) {
                return String.Format("WritePrinter failed: Error code {0}, Written: {1}", writeCode, written);
            }
            if (written != bytes.Length) {
                return String.Format("Partial write: Expected {0}, Written: {1}", bytes.Length, written);
            }
            return "SUCCESS";
        } catch (Exception ex) {
            return "Exception: " + ex.Message;
        }
    }
}
)PS";
  }
  return declarations;
}

// Builds the script in stages: compile the type, set the printer's name, check the printer, send
// the bytes. The checks before the job print "ERROR: ..." and exit, while SendBytesToPrinter's own
// failures come back as plain text without that marker. read_raw_job_answer() handles both and
// ignores the exit code, so the printed text alone carries the result.
std::string raw_print_script(const std::string& printer, const std::string& bytes, RawJobForm form) {
  // Stop turns compile errors into terminating ones that the catch block can print. The
  // single-quoted here-string passes the C# source through unchanged, without expanding `$` or
  // needing its quotes escaped; `@'` must be the last thing on its line.
  std::string script = "$ErrorActionPreference = 'Stop'\ntry {\nAdd-Type -TypeDefinition @'\n";
  script += raw_printer_type(form);
  // The closing `'@` has to begin a line, which holds because raw_printer_type() ends with a
  // newline. Text added after that without one would leave the here-string open.
  script += "'@\n} catch {\n    Write-Output \"ERROR: $_\"\n    exit 1\n}\n";
  script += "$printerName = " + quoted(printer) + "\n";
  // Names are checked before the printer is looked up, so a receipt for a name containing "pdf" is
  // refused even if no such printer exists. The test form goes straight to the look-up.
  if (form == RawJobForm::receipt) {
    script += R"PS($lowerName = $printerName.ToLower()
if ($lowerName -like '*onenote*' -or $lowerName -like '*pdf*' -or $lowerName -like '*fax*' -or $lowerName -like '*xps*' -or $lowerName -like '*virtual*') {
    Write-Output "ERROR: Virtual printer detected: $printerName. Please select a physical printer."
    exit 1
}
)PS";
  }
  // SilentlyContinue overrides the Stop set above, so an unknown name leaves $printer empty and
  // the script can answer for itself. The words "Printer not found" are what read_raw_job_answer()
  // looks for to answer printer_not_found; changing them would turn that into a plain failure.
  script += R"PS($printer = Get-Printer -Name $printerName -ErrorAction SilentlyContinue
if (-not $printer) {
    Write-Output "ERROR: Printer not found: $printerName"
    exit 1
}
)PS";
  // This check needs $printer, so it comes after the look-up. It catches a software printer whose
  // name gives nothing away but whose port does, such as "nul:". Placing the port inside a quoted
  // text turns a missing one into an empty text, on which ToLower still works.
  if (form == RawJobForm::receipt) {
    script += R"PS($portLower = "$($printer.PortName)".ToLower()
if ($portLower -eq 'nul:' -or $portLower -like '*onenote*' -or $portLower -like '*pdf*' -or $portLower -like '*fax*') {
    Write-Output "ERROR: Virtual printer port detected: $($printer.PortName). Please select a physical printer."
    exit 1
}
)PS";
  }
  // Opens a try block that the next piece closes, so the two belong together. The data is part of
  // the script itself, at up to four characters a byte: 1000 bytes add at most 3999 characters.
  script += "try {\n    [byte[]]$bytes = @(" + byte_numbers(bytes) + ")\n";
  script += R"PS(    $result = [RawPrinterHelper]::SendBytesToPrinter($printerName, $bytes)
    Write-Output $result
} catch {
    Write-Output "ERROR: $_"
}
)PS";
  return script;
}

// The forms differ in the fields they select and in layout. read_printer_listing() takes all of
// them, since compressed and indented JSON parse alike, and a field that was not selected is
// simply absent from the result; ports_only, for one, gives entries without a name.
std::string list_script(PrinterListForm form) {
  switch (form) {
    case PrinterListForm::name_and_port:
      return "Get-Printer | Select-Object Name,PortName | ConvertTo-Json";
    case PrinterListForm::name_and_port_compressed:
      return "Get-Printer | Select-Object Name,PortName | ConvertTo-Json -Compress";
    case PrinterListForm::physical_with_driver:
      return "Get-Printer | Where-Object { $_.Name -notlike '*OneNote*' -and $_.Name -notlike '*PDF*' -and "
             "$_.Name -notlike '*Fax*' -and $_.Name -notlike '*XPS*' -and $_.Name -notlike '*Microsoft Print to PDF*' "
             "} | Select-Object Name,PortName,DriverName | ConvertTo-Json -Compress";
    case PrinterListForm::ports_only:
      return "Get-Printer | Select-Object PortName | ConvertTo-Json";
    case PrinterListForm::all_details:
      return "Get-Printer | Select-Object Name,PortName,PrinterStatus,DriverName | ConvertTo-Json";
  }
  // Reached only by a value outside the enumeration.
  return {};
}

// The test page's set-up: the port must exist; the driver is a raw or text
// one, else a software or virtual one.
std::string test_page_add_script(const std::string& printer, const std::string& port) {
  // The checks run in the order port, driver, printer, so NO_PORT is the answer when the port and
  // the driver are both missing, and also when the printer already exists but the port does not.
  // NO_PORT and NO_DRIVER leave with exit code 0; the word, not the code, tells them apart from a
  // success. Select-Object -First 1 keeps $driver a single object, so $driver.Name is one name.
  return "$portName = " + quoted(port) + "\n$printerName = " + quoted(printer) + "\n" +
         R"PS($port = Get-PrinterPort | Where-Object { $_.Name -eq $portName } | Select-Object -First 1
if (-not $port) {
    Write-Output 'NO_PORT'
    exit 0
}
$driver = Get-PrinterDriver | Where-Object { $_.Name -like '*Generic*' -or $_.Name -like '*Text*' -or $_.Name -like '*Raw*' } | Select-Object -First 1
if (-not $driver) {
    $driver = Get-PrinterDriver | Where-Object { $_.Name -like '*Software*' -or $_.Name -like '*Virtual*' } | Select-Object -First 1
}
if (-not $driver) {
    Write-Output 'NO_DRIVER'
    exit 0
}
$existing = Get-Printer -Name $printerName -ErrorAction SilentlyContinue
if (-not $existing) {
    Add-Printer -Name $printerName -DriverName $driver.Name -PortName $portName -ErrorAction SilentlyContinue
    Write-Output 'SUCCESS_ADDED'
} else {
    Write-Output 'SUCCESS_EXISTS'
}
)PS";
}

// Skips the search for a driver and names a fixed one. -ErrorAction Stop makes a refused
// Add-Printer jump to the catch block, so SUCCESS_ADDED_FALLBACK is printed only after the printer
// was added. FAILED_FALLBACK holds no "SUCCESS" and is read as failed.
std::string test_page_fallback_script(const std::string& printer, const std::string& port) {
  return "$portName = " + quoted(port) + "\n$printerName = " + quoted(printer) + "\n" +
         R"PS($existing = Get-Printer -Name $printerName -ErrorAction SilentlyContinue
if ($existing) {
    Write-Output 'SUCCESS_EXISTS'
} else {
    try {
        Add-Printer -Name $printerName -DriverName 'Microsoft Software Printer Driver' -PortName $portName -ErrorAction Stop
        Write-Output 'SUCCESS_ADDED_FALLBACK'
    } catch {
        Write-Output 'FAILED_FALLBACK'
    }
}
)PS";
}

// The installer's set-up: a missing port is created, described by the
// printer's name.
std::string driver_install_add_script(const std::string& printer, const std::string& port) {
  // Both values are used several times below, so they are quoted once here.
  std::string p = quoted(port);
  std::string n = quoted(printer);
  // The port is dealt with before the driver is looked for, so a run that ends in "No suitable
  // driver found" may already have created it. The description given to a new port is what
  // find_usb_port() searches first, so the port can be found again by the printer's name.
  return "$port = Get-PrinterPort -Name " + p +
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
         "already exists' } } else { Write-Host 'No suitable driver found' }";
}

// Like the step before it, this one creates a missing port, but without a description, and it uses
// a fixed driver instead of searching.
std::string driver_install_fallback_script(const std::string& printer, const std::string& port) {
  std::string p = quoted(port);
  std::string n = quoted(printer);
  // `$?` holds the success of the statement just before it, so nothing may come between
  // Add-Printer and that test. It chooses between "Printer added with fallback driver" and "Failed
  // to add printer", which driver_install_kind() reads as added and failed.
  return "$port = Get-PrinterPort -Name " + p +
         " -ErrorAction SilentlyContinue; if (-not $port) { Add-PrinterPort -Name " + p +
         " -ErrorAction SilentlyContinue }\n"
         "$printerName = " +
         n +
         "; if (-not (Get-Printer -Name $printerName -ErrorAction SilentlyContinue)) { Add-Printer -Name "
         "$printerName -DriverName 'Microsoft Software Printer Driver' -PortName " +
         p +
         " -ErrorAction SilentlyContinue; if ($?) { Write-Host 'Printer added with fallback driver' } else { "
         "Write-Host 'Failed to add printer' } } else { Write-Host 'Printer already exists' }";
}

// Each set-up has its own wording, and the answer must be read with the same `setup`: the
// installer's reading wants "VERIFIED: " with colon and space, which the test page's script does
// not print.
std::string verify_script(const std::string& printer, PrinterSetup setup) {
  if (setup == PrinterSetup::test_page)
    return "if (Get-Printer -Name " + quoted(printer) +
           " -ErrorAction SilentlyContinue) { Write-Output 'VERIFIED' } else { Write-Output 'NOT_YET_VISIBLE' }";
  // The brackets join the pieces into one text before Write-Host sees it, as in "VERIFIED: Kitchen
  // on port USB001".
  return "$printer = Get-Printer -Name " + quoted(printer) +
         " -ErrorAction SilentlyContinue; if ($printer) { Write-Host ('VERIFIED: ' + $printer.Name + ' on port ' + "
         "$printer.PortName) } else { Write-Host 'NOT_FOUND' }";
}

// Holds no state: each method builds its script, waits for the run and reads the answer, so calls
// depend on one another only through what they change in Windows.
class WindowsPrinterPlatform final : public PrinterPlatform {
 public:
  PrinterListing list_printers(PrinterListForm form) override {
    return read_printer_listing(run_powershell_hidden(list_script(form)));
  }

  // The receipt script refuses software printers itself.
  RawJobOutcome send_raw(const std::string& printer, const std::string& bytes, RawJobForm form,
                         const VirtualPrinterRule&) override {
    return read_raw_job_answer(run_powershell_hidden(raw_print_script(printer, bytes, form)));
  }

  RawJobOutcome send_bluetooth(const std::string& bytes) override {
    // The script takes the first serial port whose name mentions Bluetooth. With none it leaves
    // with exit code 0, which matters: read_bluetooth_answer() reports a non-zero code as failed
    // before it looks for "No Bluetooth COM port found". Once the port is open, `finally` closes
    // it even when the write throws, so a failed job does not keep it busy.
    return read_bluetooth_answer(run_powershell_hidden(
        R"PS($ErrorActionPreference = 'Stop'
$port = Get-CimInstance Win32_SerialPort | Where-Object { $_.Name -like '*Bluetooth*' } | Select-Object -First 1
if (-not $port) {
    Write-Output 'No Bluetooth COM port found'
    exit 0
}
$serial = New-Object System.IO.Ports.SerialPort $port.DeviceID, 9600
$serial.Open()
try {
    [byte[]]$bytes = @()PS" +
        byte_numbers(bytes) + R"PS()
    $serial.Write($bytes, 0, $bytes.Length)
} finally {
    $serial.Close()
}
Write-Output 'Bluetooth print successful'
)PS"));
  }

  std::optional<std::string> port_description(const std::string& port) override {
    // -eq compares the whole name without wildcards, so "USB001" can't match another port. An
    // unknown port, an empty description and a failed run all answer nothing.
    std::string text = answer_text("Get-PrinterPort | Where-Object { $_.Name -eq " + quoted(port) +
                                   " } | Select-Object -First 1 -ExpandProperty Description");
    if (text.empty()) return std::nullopt;
    return text;
  }

  // Goes from the most to the least certain match: a port described by this name, then the first
  // port whose name starts with USB, then USB001 to USB010 one at a time, and last a fixed
  // default. The answer is therefore never empty, and the caller can't tell from it whether the
  // port exists; only the log shows which step chose it. Each step starts at least one PowerShell
  // run, so the full search takes twelve.
  std::string find_usb_port(const std::string& name) override {
    std::string port = answer_text("Get-PrinterPort | Where-Object { $_.Description -like '*" +
                                   escape_ps_like_literal(name) + "*' } | Select-Object -First 1 -ExpandProperty Name");
    if (!port.empty()) {
      log_err("[DEBUG] Found port by description: " + port);
      return port;
    }
    // This step ignores `name`: with several USB ports it takes the first one listed, whichever
    // printer is attached.
    port = answer_text(
        "Get-PrinterPort | Where-Object { $_.Name -like 'USB*' } | Select-Object -First 1 -ExpandProperty Name");
    if (!port.empty()) {
      log_err("[DEBUG] Found USB port: " + port);
      return port;
    }
    log_err("[DEBUG] No port found, trying common USB ports...");
    for (int i = 1; i <= 10; ++i) {
      char candidate[8];
      // Pads to three digits, so 1 gives "USB001" and 10 gives "USB010". Six characters and the
      // closing zero fit in the eight bytes.
      std::snprintf(candidate, sizeof candidate, "USB%03d", i);
      // Only whether something was printed matters here, not its layout: a missing port prints
      // nothing on standard output.
      if (!answer_text("Get-PrinterPort -Name " + quoted(candidate) + " -ErrorAction SilentlyContinue").empty()) {
        log_err(std::string("[DEBUG] Found port: ") + candidate);
        return candidate;
      }
    }
    log_err("[DEBUG] Using default port USB001");
    return "USB001";
  }

  ProvisioningOutcome add_port(const std::string& port) override {
    // Read with the test page's words because this script prints those. The port is looked up
    // first, so asking again for an existing one answers `exists` and changes nothing.
    return read_provisioning_answer(
        PrinterSetup::test_page, ProvisioningStep::add_port,
        run_powershell_hidden(
            "$portName = " + quoted(port) + "\n" +
            R"PS($existing = Get-PrinterPort | Where-Object { $_.Name -eq $portName } | Select-Object -First 1
if ($existing) {
    Write-Output 'PORT_EXISTS'
} else {
    try {
        Add-PrinterPort -Name $portName -ErrorAction Stop
        Write-Output 'PORT_ADDED'
    } catch {
        Write-Output 'PORT_ADD_FAILED'
    }
}
)PS"));
  }

  ProvisioningOutcome add_printer(const std::string& printer, const std::string& port, PrinterDriverChoice driver,
                                  PrinterSetup setup) override {
    // Two choices select one of four scripts: the set-up gives the family, the driver choice the
    // regular or the fallback one. Any choice other than raw counts as fallback.
    bool raw = driver == PrinterDriverChoice::raw;
    std::string script =
        setup == PrinterSetup::test_page
            ? (raw ? test_page_add_script(printer, port) : test_page_fallback_script(printer, port))
            : (raw ? driver_install_add_script(printer, port) : driver_install_fallback_script(printer, port));
    // The step must name the script that ran, since the words differ. "Printer added with fallback
    // driver" read as add_fallback_printer contains "added" and counts as added; read as
    // add_printer it matches none of the words and would count as failed.
    return read_provisioning_answer(setup, raw ? ProvisioningStep::add_printer : ProvisioningStep::add_fallback_printer,
                                    run_powershell_hidden(script));
  }

  ProvisioningOutcome verify_printer(const std::string& printer, PrinterSetup setup) override {
    return read_provisioning_answer(setup, ProvisioningStep::verify_printer,
                                    run_powershell_hidden(verify_script(printer, setup)));
  }

  std::vector<std::string> printers_on_port(const std::string& port) override {
    // Answers one name at most, even when several printers share the port, because the script
    // stops at the first that passes the filter. A port used only by software printers therefore
    // gives an empty list.
    std::string name = powershell_text(run_powershell_hidden("Get-Printer | Where-Object { $_.PortName -eq " +
                                                             quoted(port) + " -and " + kVirtualNameFilter +
                                                             " } | Select-Object -First 1 -ExpandProperty Name"));
    if (name.empty()) return {};
    return {name};
  }

  std::optional<std::string> printer_named(const std::string& printer) override {
    // The name comes from Windows, not from the argument, so an answer shows that the printer was
    // found. The exit code is not looked at here; empty text alone means there is none.
    std::string name = powershell_text(
        run_powershell_hidden("Get-Printer -Name " + quoted(printer) +
                              " -ErrorAction SilentlyContinue | Select-Object -First 1 -ExpandProperty Name"));
    if (name.empty()) return std::nullopt;
    return name;
  }

  std::vector<std::string> list_drivers() override {
    return listed_names("Get-PrinterDriver | Select-Object Name | ConvertTo-Json");
  }

  std::vector<std::string> list_ports() override {
    // Only the names are kept from this listing; port_description() answers the description of a
    // single port.
    return listed_names("Get-PrinterPort | Select-Object Name,Description | ConvertTo-Json");
  }

  std::string printer_status_line(const std::string& printer, const std::string& port) override {
    // Looks for the printer by name first and then for any printer on the port, so the status can
    // belong to a differently named printer. The line returned is "STATUS: ..., DRIVER_OK: True"
    // or False, "NOT_FOUND", or "ERROR: ...", passed on unread for the caller to interpret. The
    // [bool] cast turns a missing driver into False where the line would otherwise show nothing.
    return powershell_text(run_powershell_hidden("$printerName = " + quoted(printer) + "\n$portName = " + quoted(port) +
                                                 "\n" +
                                                 R"PS(try {
    $printer = Get-Printer -Name $printerName -ErrorAction SilentlyContinue
    if (-not $printer) {
        $printer = Get-Printer | Where-Object { $_.PortName -eq $portName } | Select-Object -First 1
    }
    if ($printer) {
        $driverOk = [bool](Get-PrinterDriver -Name $printer.DriverName -ErrorAction SilentlyContinue)
        Write-Output ("STATUS: " + $printer.PrinterStatus + ", DRIVER_OK: " + $driverOk)
    } else {
        Write-Output 'NOT_FOUND'
    }
} catch {
    Write-Output ("ERROR: " + $_)
}
)PS"));
  }
};

}  // namespace

// The only way to the class, which is local to this file.
std::unique_ptr<PrinterPlatform> make_windows_printer_platform() { return std::make_unique<WindowsPrinterPlatform>(); }

}  // namespace cvl
