// Rules on port texts, printer names and listings that decide where bytes go.
#include <gtest/gtest.h>

#include "platform/windows_printer_answers.hpp"
#include "printing/printer_address.hpp"
#include "printing/printer_discovery.hpp"
#include "printing/printer_port_cache.hpp"
#include "printing/printer_port_list.hpp"
#include "printing/raw_printing.hpp"
#include "printing/receipt_routing.hpp"
#include "printing/virtual_printer.hpp"

namespace cvl {
namespace {

// The printing rules fed with what the Windows scripts print.
PowerShellOutput printed(std::uint32_t exit_code, const std::string& out) {
  return PowerShellOutput{exit_code, out, ""};
}
// Runs the listing reader and the chooser as one chain, so a case is judged by the printer name
// that comes out and not by the form passed between the two.
std::string choose_from_windows_listing(std::uint32_t exit_code, const std::string& listing, const std::string& port) {
  return choose_printer_for_port(read_printer_listing(printed(exit_code, listing)), port);
}
std::vector<std::string> ports_from_windows_listing(std::uint32_t exit_code, const std::string& listing) {
  return printer_ports_from_listing(read_printer_listing(printed(exit_code, listing)));
}
// The exit code is fixed at 0 here, so the status depends on the printed text alone.
Status read_spooler_answer(const std::string& out) { return spooler_job_status(read_raw_job_answer(printed(0, out))); }

TEST(PrinterAddress, NetworkAddressTest) {
  struct Case {
    const char* text;
    bool bare;
    bool shared;
  };
  const Case cases[] = {
      {"192.168.1.50", true, true},
      {"192.168.1.50:9101", true, true},
      {"192.168.1.50:abc", true, true},  // only the part before the first ':' counts
      {"192.168.001.010", true, true},
      {"+192.168.1.5", true, true},
      {"192.168.1.256", false, false},
      {"192.168.1", false, false},
      {"192.168.1.5.6", false, false},
      {"192..1.5", false, false},
      {"USB001", false, false},
      {"tcp://192.168.1.50", false, true},
      {"  tcp://tcp://TCP://10.0.0.1 ", false, true},
      {"TCP://tcp://10.0.0.1", false, false},  // "tcp://" is only removed before "TCP://"
      {"Tcp://192.168.1.50", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_network_address_text(c.text), c.bare) << c.text;
    EXPECT_EQ(is_network_printer_address(c.text), c.shared) << c.text;
  }
}

TEST(PrinterAddress, HostPortSplitAndReceiptPort) {
  // With no port in the text, 9100 is used.
  EXPECT_EQ(split_printer_host_port("192.168.1.50").port, 9100);
  EXPECT_EQ(split_printer_host_port("192.168.1.50:9101").port, 9101);
  EXPECT_EQ(split_printer_host_port("192.168.1.50:9101").host, "192.168.1.50");
  // A suffix that is no valid port is not cut off: the whole text stays the host and the port
  // falls back to 9100.
  auto odd = split_printer_host_port("192.168.1.50:abc");
  EXPECT_EQ(odd.host, "192.168.1.50:abc");
  EXPECT_EQ(odd.port, 9100);
  // 65536 is one more than a 16-bit port can hold, so it is handled like letters after the colon.
  EXPECT_EQ(split_printer_host_port("1.2.3.4:65536").host, "1.2.3.4:65536");

  // An absent, an empty and a "DEFAULT" setting all lead to USB001.
  EXPECT_EQ(resolve_receipt_port(std::nullopt), "USB001");
  EXPECT_EQ(resolve_receipt_port(std::string("")), "USB001");
  EXPECT_EQ(resolve_receipt_port(std::string("DEFAULT")), "USB001");
  EXPECT_EQ(resolve_receipt_port(std::string("tcp://192.168.1.50")), "192.168.1.50");
  EXPECT_EQ(resolve_receipt_port(std::string("TCP://tcp://x")), "tcp://x");  // one prefix only
  EXPECT_EQ(resolve_receipt_port(std::string("Tcp://192.168.1.50")), "Tcp://192.168.1.50");
  // What is left after removing the prefix is not turned into USB001 again, so "default" comes out
  // as plain text.
  EXPECT_EQ(resolve_receipt_port(std::string("tcp://default")), "default");
}

TEST(PrinterAddress, VirtualPortsAndNames) {
  // Case does not matter for these names: "nul:" and "NUL:" both match.
  for (const char* port : {"nul:", "NUL:", "default", "PORTPROMPT_PDF", "OneNote", "XPSPort:", "Virtual1"})
    EXPECT_TRUE(is_virtual_port(port)) << port;
  // "nul" without its colon is not virtual by this rule, although the port list further down drops
  // it.
  for (const char* port : {"USB001", "COM3", "LPT1", "nul", "IP_10.0.0.2"}) EXPECT_FALSE(is_virtual_port(port)) << port;
  for (const char* name : {"Microsoft Print to PDF", "Fax", "OneNote (Desktop)", "Microsoft XPS Document Writer"})
    EXPECT_TRUE(is_virtual_printer_name(name)) << name;
  EXPECT_FALSE(is_virtual_printer_name("EPSON TM-T20"));
}

TEST(VirtualPrinters, NamesAndDriversShareTheWordsButVirtualOnlyCountsInNames) {
  struct Case {
    const char* text;
    bool name;
    bool driver;
  };
  // The word "Microsoft" alone does not make a printer virtual, as the last row shows for both
  // names and drivers.
  const Case cases[] = {
      {"Microsoft Print to PDF", true, true},
      {"Microsoft Print to Image", true, true},
      {"Send To OneNote 2016", true, true},
      {"Virtual Till", true, false},  // a driver the test page may pick for a real printer
      {"Generic / Text Only", false, false},
      {"Microsoft Software Printer Driver", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_virtual_printer_name(c.text), c.name) << c.text;
    EXPECT_EQ(is_virtual_printer_driver(c.text), c.driver) << c.text;
  }
}

TEST(PrinterChoice, ListingDecidesThePrinter) {
  // The virtual printer comes first and shares USB001 with Thermal, so a choice by port and
  // position alone would send the receipt to the PDF printer.
  const std::string listing = R"([
    {"Name": "Microsoft Print to PDF", "PortName": "USB001"},
    {"Name": "Kitchen", "PortName": "USB002"},
    {"Name": "Thermal", "PortName": "USB001"}])";
  EXPECT_EQ(choose_from_windows_listing(0, listing, "USB001"), "Thermal");
  EXPECT_EQ(choose_from_windows_listing(0, listing, "USB002"), "Kitchen");
  EXPECT_EQ(choose_from_windows_listing(0, R"([{"Name":"PDF","PortName":"USB001"},{"Name":"Thermal","PortName":"X"}])",
                                        "USB001"),
            "Thermal");  // the first physical printer anywhere
  // A single object is read as a list of one, and its printer is taken although COM3 is not the
  // port asked for.
  EXPECT_EQ(choose_from_windows_listing(0, R"({"Name":"Only","PortName":"COM3"})", "USB001"), "Only");
  // With no physical printer in the listing, the fixed fallback name is returned instead of the
  // virtual one.
  EXPECT_EQ(choose_from_windows_listing(0, R"([{"Name":"Microsoft Print to PDF","PortName":"USB001"}])", "USB001"),
            "CaysnJP-306");
  // A non-zero exit code discards even a well-formed listing.
  EXPECT_EQ(choose_from_windows_listing(1, listing, "USB001"), "CaysnJP-306");
  EXPECT_EQ(choose_from_windows_listing(0, "not json", "USB001"), "CaysnJP-306");
  // A name that is a number cannot be used, so the entry does not count as a printer on USB001.
  EXPECT_EQ(choose_from_windows_listing(0, R"([{"Name":5,"PortName":"USB001"}])", "USB001"), "CaysnJP-306");
}

TEST(SpoolerAnswer, OnlyTheSuccessMarkerCountsAsPrinted) {
  struct Case {
    const char* out;
    const char* error;  // nullptr: printed
  };
  // The reason is the text between the first "ERROR: " and the next one, so "ERROR: one ERROR:
  // two" gives "one". Without that exact marker the whole trimmed answer becomes the reason. An
  // answer of blanks and line ends is treated like an empty one.
  const Case cases[] = {
      {"SUCCESS: Written 120 bytes\r\n", nullptr},
      {"ERROR: Virtual printer detected: PDF. Please select a physical printer.\r\n",
       "Print failed: Virtual printer detected: PDF. Please select a physical printer."},
      {"ERROR: one ERROR: two", "Print failed: one"},
      {"An ERROR happened", "Print failed: An ERROR happened"},
      {"OpenPrinter failed: Error code 1801 (Printer: X)\r\n",
       "Print failed: OpenPrinter failed: Error code 1801 (Printer: X)"},
      {"WritePrinter failed: Error code 5, Written: 0", "Print failed: WritePrinter failed: Error code 5, Written: 0"},
      {"Partial write: Expected 10, Written: 4", "Print failed: Partial write: Expected 10, Written: 4"},
      {"Exception: boom", "Print failed: Exception: boom"},
      {"", "Print failed: no answer from the print spooler"},
      {" \r\n", "Print failed: no answer from the print spooler"},
  };
  for (const auto& c : cases) {
    auto r = read_spooler_answer(c.out);
    if (c.error == nullptr) {
      EXPECT_TRUE(r) << c.out << " -> " << r.error();
    } else {
      // ASSERT ends the test on a wrongly accepted answer, so error() below is read only from a
      // failed result.
      ASSERT_FALSE(r) << c.out;
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(SpoolerAnswer, PrinterNotFoundEmptiesTheCache) {
  // Two ports are filled so that the end of the test can tell a full clear from the removal of one
  // entry.
  cache_printer_name("USB001", "Thermal");
  cache_printer_name("COM3", "Kitchen");
  EXPECT_TRUE(read_spooler_answer("SUCCESS: Written 3 bytes"));
  EXPECT_EQ(get_cached_printer_name("USB001"), "Thermal");
  // The answer names only Thermal, yet the COM3 entry goes too: reading it empties the cache as a
  // side effect, while the success before it left the cache alone.
  auto r = read_spooler_answer("ERROR: Printer not found: Thermal\r\n");
  EXPECT_EQ(r.error(), "Print failed: Printer not found: Thermal");
  EXPECT_EQ(get_cached_printer_name("USB001"), std::nullopt);
  EXPECT_EQ(get_cached_printer_name("COM3"), std::nullopt);
}

TEST(PrinterDiscovery, ConnectionKinds) {
  const std::pair<const char*, const char*> ports[] = {
      {"USB001", "usb"},           {"COM3", "serial"},      {"BTHENUM\\{0000}", "bluetooth"},
      {"192.168.1.50", "network"}, {"WSD-1234", "network"}, {"PORTPROMPT:", "network"},
      {"IP_10.0.0.9", "network"},  {"LPT1", "other"},       {"192.168.001.050", "other"},
  };
  for (const auto& [port, kind] : ports) EXPECT_EQ(printer_connection_kind(port, "Printer"), kind) << port;
  // LPT1 says nothing about the connection, so the printer name decides. "BT" between spaces
  // counts as Bluetooth, "BT-" does not.
  EXPECT_EQ(printer_connection_kind("LPT1", "Star BT Printer"), "bluetooth");
  EXPECT_EQ(printer_connection_kind("LPT1", "Bluetooth X"), "bluetooth");
  EXPECT_EQ(printer_connection_kind("LPT1", "BT-Printer"), "other");
}

TEST(PrinterPortList, FixedNamesListingAndOrder) {
  // The COM names are in text order, not number order, which puts COM10 between COM1 and COM2.
  const std::vector<std::string> fixed = {"USB001", "USB002", "USB003", "USB004", "USB005", "USB006", "USB007",
                                          "USB008", "USB009", "USB010", "COM1",   "COM10",  "COM2",   "COM3",
                                          "COM4",   "COM5",   "COM6",   "COM7",   "COM8",   "COM9"};
  // The fixed ports are offered even when the script printed nothing or failed. On failure its
  // LPT1 is not added.
  EXPECT_EQ(ports_from_windows_listing(0, ""), fixed);
  EXPECT_EQ(ports_from_windows_listing(1, R"([{"PortName":"LPT1"}])"), fixed);

  // Names are put in upper case before duplicates are dropped, so "usb003" merges with the fixed
  // USB003 and "lpt1" with LPT1. "FILE:" stays while "FILE" goes, and the empty and numeric names
  // are skipped.
  auto ports = ports_from_windows_listing(0, R"([
    {"PortName":"usb003"}, {"PortName":"IP_192.168.1.9"}, {"PortName":"PORTPROMPT:"}, {"PortName":"nul"},
    {"PortName":"FILE:"}, {"PortName":"FILE"}, {"PortName":"Microsoft XPS"}, {"PortName":"fax"},
    {"PortName":""}, {"PortName":5}, {"PortName":"LPT1"}, {"PortName":"lpt1"}])");
  EXPECT_EQ(std::count(ports.begin(), ports.end(), "USB003"), 1);
  EXPECT_EQ(ports.size(), fixed.size() + 3);
  // Skips the ten USB names, which stay in front. Found ports are sorted in among the COM names,
  // not appended.
  std::vector<std::string> others(ports.begin() + 10, ports.end());
  EXPECT_EQ(others, (std::vector<std::string>{"COM1", "COM10", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8",
                                              "COM9", "FILE:", "IP_192.168.1.9", "LPT1"}));
  // A single object counts as a list of one.
  auto single = ports_from_windows_listing(0, R"({"PortName":"ne01:"})");
  EXPECT_EQ(single.back(), "NE01:");
}

}  // namespace
}  // namespace cvl
