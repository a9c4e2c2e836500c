// The Windows printer scripts and how their answers are read, against a fake
// pwsh that answers like Windows.
#include <gtest/gtest.h>

#include "printing/fake_printer_shell.hpp"
#include "printing/printer_discovery.hpp"
#include "printing/printer_port_cache.hpp"
#include "printing/printer_port_list.hpp"
#include "printing/printer_transport.hpp"
#include "printing/raw_printing.hpp"
#include "printing/receipt_routing.hpp"
#include "printing/test_page.hpp"

namespace cvl {
namespace {

using testing_support::FakePrinterShell;

// The fake matches a rule to any script that holds its text. The DriverName column in the full
// listing's query keeps this fragment from matching that script.
constexpr const char* kListing = "Get-Printer | Select-Object Name,PortName | ConvertTo-Json";
// Only a script that hands bytes to the spooler holds this call, so rules and counts on it concern
// print jobs and not lookups.
constexpr const char* kRawJob = "[RawPrinterHelper]::SendBytesToPrinter";

// ESC, '@', 'h', 'i' and newline, or 27,64,104,105,10 as numbers. route_receipt takes this
// function itself as the source of the bytes, while the direct print calls take its result.
std::string bytes_hi() { return std::string("\x1b@hi\n", 5); }

// Fixture for the printer scripts: each test gets its own fake shell, but the cache from port to
// printer name outlives a test. It is therefore cleared on both sides, or a name cached by one
// test would spare the next its listing query and upset the script counts.
class WindowsPrinting : public ::testing::Test {
 protected:
  // A port that has no device here, so the spooler route is taken.
  void SetUp() override { clear_printer_cache(); }
  void TearDown() override { clear_printer_cache(); }
  FakePrinterShell shell;
};

// The PDF printer sits on the very port asked for and the thermal one on COM7, yet the thermal one
// is chosen: being physical outweighs a matching port. The apostrophe in its name tests the
// quoting.
TEST_F(WindowsPrinting, ChoosesThePhysicalPrinterCachesItAndSendsTheBytesAsNumbers) {
  shell.on(kListing,
           R"([{"Name":"Microsoft Print to PDF","PortName":"USB009"},{"Name":"Bar's Thermal","PortName":"COM7"}])");
  shell.on(kRawJob, "SUCCESS: Written 5 bytes\r\n");
  ASSERT_TRUE(route_receipt(std::string("USB009"), bytes_hi)) << "first";
  EXPECT_EQ(get_cached_printer_name("USB009"), "Bar's Thermal");
  ASSERT_TRUE(route_receipt(std::string("USB009"), bytes_hi)) << "second";

  // Three scripts in all: listing, first job, second job. That makes index 1 the first job.
  EXPECT_EQ(shell.count(kListing), 1u);  // the second receipt used the cache
  auto scripts = shell.scripts();
  ASSERT_EQ(scripts.size(), 3u);
  const auto& job = scripts[1];
  // PowerShell writes an apostrophe inside a single-quoted string as two, so Bar's becomes 'Bar''s
  // Thermal'. The search for the undoubled form below finds nothing, because in the doubled form a
  // second quote stands before the s.
  EXPECT_NE(job.find("$printerName = 'Bar''s Thermal'"), std::string::npos);
  EXPECT_NE(job.find("[byte[]]$bytes = @(27,64,104,105,10)"), std::string::npos);
  EXPECT_NE(job.find("\"Corvella Receipt\""), std::string::npos);
  EXPECT_EQ(job.find("Bar's"), std::string::npos);  // the name only appears quoted
}

TEST_F(WindowsPrinting, SpoolerFailuresAreFailures) {
  // A single object instead of an array, which is what ConvertTo-Json writes when just one printer
  // is piped in. It has to be read as a list of one.
  shell.on(kListing, R"({"Name":"Thermal","PortName":"USB009"})");
  // The spooler's own text is passed on behind "Print failed: ", with the line end trimmed.
  shell.on(kRawJob, "OpenPrinter failed: Error code 1801 (Printer: Thermal)\r\n");
  EXPECT_EQ(route_receipt(std::string("USB009"), bytes_hi).error(),
            "Print failed: OpenPrinter failed: Error code 1801 (Printer: Thermal)");

  // PowerShell that printed nothing (it never ran) is not a print either.
  shell.clear_rules();
  EXPECT_EQ(print_raw_to_windows_printer("Thermal", "USB009", bytes_hi()).error(),
            "Print failed: no answer from the print spooler");
}

TEST_F(WindowsPrinting, PrinterNotFoundForgetsTheCacheAndLooksAgain) {
  shell.on(kListing, R"([{"Name":"Thermal","PortName":"USB009"}])");
  // The last argument is the exit code. The "ERROR: " marker is dropped from the message the
  // caller sees.
  shell.on(kRawJob, "ERROR: Printer not found: Thermal\r\n", 1);
  EXPECT_EQ(route_receipt(std::string("USB009"), bytes_hi).error(), "Print failed: Printer not found: Thermal");
  // The failed job has to drop the port's entry, or each later receipt would go to the same
  // missing printer. The second listing query below shows that the next receipt looks again.
  EXPECT_EQ(get_cached_printer_name("USB009"), std::nullopt);
  (void)route_receipt(std::string("USB009"), bytes_hi);
  EXPECT_EQ(shell.count(kListing), 2u);
}

TEST_F(WindowsPrinting, VirtualPrintersAreNeverChosen) {
  // With only a PDF printer installed the fixed fallback name is used.
  shell.on(kListing, R"([{"Name":"Microsoft Print to PDF","PortName":"USB009"}])");
  shell.on(kRawJob, "SUCCESS: Written 5 bytes");
  ASSERT_TRUE(route_receipt(std::string("USB009"), bytes_hi));
  // The name the job carries is the fixed one, although the PDF printer's port matched exactly.
  EXPECT_EQ(shell.count("$printerName = 'CaysnJP-306'"), 1u);
  // A virtual name that reached the cache is still refused by the spooler script.
  EXPECT_NE(shell.scripts().back().find("ERROR: Virtual printer detected: $printerName"), std::string::npos);
}

// With a capital T the address is not taken for a network printer, so the whole text is treated as
// a Windows port name.
TEST_F(WindowsPrinting, MixedCasePrefixGoesToTheWindowsLookup) {
  // A listing that fails with exit code 1 and no output does not stop the receipt: the fixed name
  // is used, and cached under the port text as given.
  shell.on(kListing, "", 1);
  shell.on(kRawJob, "SUCCESS: Written 5 bytes");
  ASSERT_TRUE(route_receipt(std::string("Tcp://192.168.1.50"), bytes_hi));
  EXPECT_EQ(get_cached_printer_name("Tcp://192.168.1.50"), "CaysnJP-306");
}

TEST_F(WindowsPrinting, ListsPrintersWithTheirConnection) {
  constexpr const char* list = "Select-Object Name,PortName,DriverName | ConvertTo-Json -Compress";
  shell.on(list,
           R"([{"Name":"Kitchen","PortName":"192.168.1.50","DriverName":"Generic / Text Only"},{"PortName":"COM3"}])");
  // The second entry lacks Name and DriverName and gets "Printer" and an empty driver. The
  // connection comes from the port: an IP address gives network, COM3 gives serial. Comparing the
  // dumped text also fixes the order of the keys.
  auto r = list_windows_printers();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(),
            R"([{"name":"Kitchen","port":"192.168.1.50","driver":"Generic / Text Only","connection":"network"},)"
            R"({"name":"Printer","port":"COM3","driver":"","connection":"serial"}])");
  // Rules are cleared before each new answer so that the one before cannot reply again.
  shell.clear_rules();
  shell.on(list, R"({"Name":"Solo","PortName":"USB001","DriverName":"D"})");
  EXPECT_EQ(list_windows_printers()->size(), 1u);
  shell.clear_rules();
  // Blank output means no printers and gives an empty list, not a parse error.
  shell.on(list, "  \r\n");
  EXPECT_EQ(list_windows_printers()->dump(), "[]");
  shell.clear_rules();
  shell.on(list, "{oops", 0);
  // rfind with position 0 tests for a prefix. The rest of the message is the JSON parser's own
  // wording and is left open.
  EXPECT_EQ(list_windows_printers().error().rfind("Parse printers JSON: ", 0), 0u);
  shell.clear_rules();
  // On a non-zero exit code the error text comes from the fourth argument, the shell's error
  // output.
  shell.on(list, "", 1, "Get-Printer : access denied");
  EXPECT_EQ(list_windows_printers().error(), "Get-Printer failed: Get-Printer : access denied");
}

TEST_F(WindowsPrinting, PortListFromTheListing) {
  shell.on("Get-Printer | Select-Object PortName | ConvertTo-Json",
           R"([{"PortName":"usb003"},{"PortName":"IP_10.0.0.7"}])");
  auto ports = scan_printer_ports();
  // The port reported as usb003 is upper-cased and listed once. The IP port comes last.
  EXPECT_EQ(std::count(ports.begin(), ports.end(), "USB003"), 1);
  EXPECT_EQ(ports.back(), "IP_10.0.0.7");
}

TEST_F(WindowsPrinting, BluetoothTransport) {
  PrinterConfig bluetooth{"POS-80", "thermal", "bluetooth", "80mm", 576};
  // No exit code is given here, so the failure has to be read from the output text alone.
  shell.on("Win32_SerialPort", "No Bluetooth COM port found\r\n");
  EXPECT_EQ(send_to_printer(bluetooth, bytes_hi()).error(), "Bluetooth print failed: No Bluetooth COM port found");
  shell.clear_rules();
  shell.on("Win32_SerialPort", "Bluetooth print successful\r\n");
  // Quotes, a dollar sign and brackets all mean something to PowerShell, which makes this payload
  // show whether bytes can leak into the script as text.
  EXPECT_TRUE(send_to_printer(bluetooth, std::string("'\"$(x)", 6)));
  // The bytes are numbers in the script, never script text.
  EXPECT_NE(shell.scripts().back().find("@(39,34,36,40,120,41)"), std::string::npos);
  shell.clear_rules();
  shell.on("Win32_SerialPort", "", 1, "port busy");
  // With a non-zero exit and no output, the message is taken from the error output.
  EXPECT_EQ(send_to_printer(bluetooth, bytes_hi()).error(), "Bluetooth print failed: port busy");
  EXPECT_EQ(send_to_printer(PrinterConfig{"x", "thermal", "serial", "80mm", 0}, "").error(),
            "Unsupported printer connection type");
}

// The test page on a port with no device here (USB009), with the waits recorded.
class WindowsTestPage : public WindowsPrinting {
 protected:
  // The pause adds up the requested waits instead of sleeping, so tests run at once and can check
  // the total. It captures the fixture, so the options must not outlive the test.
  TestPageOptions options() {
    TestPageOptions o;
    o.pause = [this](std::chrono::milliseconds ms) { waited += ms; };
    o.local_time = [] {
      std::tm t{};
      // tm_year counts from 1900 and tm_mon from 0: 126 and 11 give December 2026.
      t.tm_year = 126;
      t.tm_mon = 11;
      t.tm_mday = 5;
      t.tm_hour = 9;
      t.tm_min = 7;
      t.tm_sec = 3;
      return t;
    };
    return o;
  }
  // Sum of all pauses in one test. GoogleTest builds a new fixture for each test, so it starts at
  // zero.
  std::chrono::milliseconds waited{0};
};

TEST_F(WindowsTestPage, ExistingPrinterIsVerifiedFoundByPortAndPrinted) {
  shell.on("Select-Object -First 1 -ExpandProperty Description", "Yerel Baglanti Noktasi\r\n");
  shell.on("Write-Output 'NO_PORT'", "SUCCESS_EXISTS\r\n");
  // This answer comes back on each check, so the new printer never shows up under its display name
  // and the lookup by port has to supply the name Thermal.
  shell.on("'VERIFIED'", "NOT_YET_VISIBLE\r\n");
  shell.on("-ExpandProperty Name", "Thermal\r\n");
  shell.on("\"Corvella Test Print\"", "SUCCESS\r\n");
  // The blanks around the port are trimmed: the scripts below carry USB009 without them.
  ASSERT_TRUE(print_test_page(std::string(" USB009 "), options()));
  auto scripts = shell.scripts();
  // The local port description gives the display name "Printer on USB009".
  EXPECT_EQ(shell.count("$printerName = 'Printer on USB009'"), 1u);
  EXPECT_EQ(shell.count("if (Get-Printer -Name 'Printer on USB009'"), 5u);  // all five attempts
  // One wait of 3000 ms and 500 ms for each of the five checks, 5500 ms in all.
  EXPECT_EQ(waited, std::chrono::milliseconds(3000 + 5 * 500));
  const auto& job = scripts.back();
  EXPECT_NE(job.find("$printerName = 'Thermal'"), std::string::npos);
  // "Port: USB009", "Date: 2026-12-05", "Time: 09:07:03" as byte numbers.
  auto numbers = [](const std::string& text) {
    // Turns text into the form the script's byte array has: "Da" becomes "68,97,". The cast keeps
    // bytes above 127 from printing as negative numbers where char is signed. The closing comma
    // means a match needs more bytes after the text.
    std::string out;
    for (char c : text) out += std::to_string(static_cast<unsigned char>(c)) + ",";
    return out;
  };
  EXPECT_NE(job.find(numbers("Date: 2026-12-05\nTime: 09:07:03")), std::string::npos);
  EXPECT_NE(job.find(numbers("Port: USB009")), std::string::npos);
  EXPECT_EQ(job.find("Virtual printer detected"), std::string::npos);  // the test form has no virtual checks
}

TEST_F(WindowsTestPage, NoDriverTriesTheFallbackBeforeTheLookup) {
  shell.on("Write-Output 'NO_PORT'", "NO_DRIVER\r\n");
  shell.on("'Microsoft Software Printer Driver'", "SUCCESS_ADDED_FALLBACK\r\n");
  // The lookup by port finds nothing, so the run ends in the error below even though the fallback
  // driver reported success.
  shell.on("-ExpandProperty Name", "");
  EXPECT_EQ(print_test_page(std::string("USB009"), options()).error(),
            "No physical printer found on port 'USB009'. Please select a physical printer from Hardware Status → "
            "Print Settings.");
  auto scripts = shell.scripts();
  // Zero doubles as "not found". Requiring fallback to be above 0 shows both that its script ran
  // and that it was not the first; lookup must come later still.
  std::size_t fallback = 0, lookup = 0;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    if (scripts[i].find("'Microsoft Software Printer Driver'") != std::string::npos) fallback = i;
    if (scripts[i].find("$_.PortName -eq 'USB009' -and") != std::string::npos) lookup = i;
  }
  EXPECT_GT(lookup, fallback);
  EXPECT_GT(fallback, 0u);
  EXPECT_EQ(waited, std::chrono::milliseconds(2000));
}

TEST_F(WindowsTestPage, VirtualPrintersAreRefused) {
  shell.on("Write-Output 'NO_PORT'", "SUCCESS_EXISTS\r\n");
  // The printer is verified at the first check, yet the name found on its port is virtual and is
  // answered like no printer at all.
  shell.on("'VERIFIED'", "VERIFIED\r\n");
  shell.on("-ExpandProperty Name", "Microsoft Print to PDF\r\n");
  EXPECT_EQ(print_test_page(std::string("USB009"), options()).error(),
            "No physical printer found on port 'USB009'. Please select a physical printer from Hardware Status → "
            "Print Settings.");
  // The refusal comes before a job script is sent, so nothing reaches the spooler.
  EXPECT_EQ(shell.count("[RawPrinterHelper]"), 0u);
}

// Any port that is not a network address gets its port and printer set up:
// a Windows TCP/IP port without a printer as much as a USB one, and an odd
// name reaches every script intact inside its quotes.
struct ProvisionedPort {
  std::string port;
  // The complete PowerShell literal, outer quotes included.
  std::string quoted;  // as every script carries it
};

class TestPageProvisioning : public WindowsTestPage, public ::testing::WithParamInterface<ProvisionedPort> {};

TEST_P(TestPageProvisioning, EveryNonNetworkPortGetsItsPortAndPrinter) {
  const auto& [port, quoted] = GetParam();
  // The port is missing, so it is added and the printer's add tried again.
  shell.on("Write-Output 'NO_PORT'", "NO_PORT\r\n");
  // The rule for adding the printer keeps answering NO_PORT, even after the port is added. The
  // test page still prints, because the lookup by port names Thermal.
  shell.on("Add-PrinterPort -Name $portName", "PORT_ADDED\r\n");
  shell.on("-ExpandProperty Name", "Thermal\r\n");
  shell.on("\"Corvella Test Print\"", "SUCCESS\r\n");
  ASSERT_TRUE(print_test_page(port, options()));
  // One try before the port is added and one after it. The port itself is added once, so a lasting
  // NO_PORT cannot loop.
  EXPECT_EQ(shell.count("Write-Output 'NO_PORT'"), 2u);
  EXPECT_EQ(shell.count("Add-PrinterPort -Name $portName"), 1u);
  // "Add-Printer" is also part of "Add-PrinterPort", so this checks the scripts for the port and
  // for the printer alike.
  for (const auto& script : shell.scripts())
    if (script.find("Add-Printer") != std::string::npos)
      EXPECT_NE(script.find("$portName = " + quoted + "\n"), std::string::npos) << script;
  EXPECT_NE(shell.scripts().back().find("$printerName = 'Thermal'"), std::string::npos);
}

// In the second port each apostrophe is doubled, so the literal ends in three: the doubled one and
// the closing one. Unless doubled, the first would end the string and the rest would run as a
// command. Backslashes need no escape in single quotes.
INSTANTIATE_TEST_SUITE_P(Ports, TestPageProvisioning,
                         ::testing::Values(ProvisionedPort{"IP_192.168.1.50", "'IP_192.168.1.50'"},
                                           ProvisionedPort{"x'; Remove-Item C:\\ -Recurse; '",
                                                           "'x''; Remove-Item C:\\ -Recurse; '''"}));

TEST_F(WindowsTestPage, MissingPortIsAddedAndThePrinterRetried) {
  shell.on("Write-Output 'NO_PORT'", "NO_PORT\r\n");
  shell.on("Add-PrinterPort -Name $portName", "PORT_ADDED\r\n");
  shell.on("-ExpandProperty Name", "Thermal\r\n");
  shell.on("\"Corvella Test Print\"", "OpenPrinter failed: Error code 5\r\n");
  // Without a port the test page goes to USB001. The spooler's error code is not shown to the
  // user, who gets a general message with the printer and port.
  EXPECT_EQ(print_test_page(std::nullopt, options()).error(),
            "Could not print to printer 'Thermal' on port 'USB001'. Please check the console logs for details. "
            "Ensure the printer is online and try again.");
  EXPECT_EQ(shell.count("Write-Output 'NO_PORT'"), 2u);  // the add-printer script ran again
}

}  // namespace
}  // namespace cvl
