/*
 * Checks which port is chosen to open a cash drawer and by which way the pulse reaches it. The
 * fixture answers port lookups and port listings from its own members and fakes the printer shell,
 * so a test sets up devices and then checks what was looked up, written or scripted.
 * Pseudo-terminals take the place of ports where the bytes matter. Cached printer names outlive a
 * single test, so the cache is cleared before and after each one.
 */
#include "devices/cash_drawer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "printing/fake_printer_shell.hpp"
#include "printing/printer_port_cache.hpp"
#include "support/pty_pair.hpp"

namespace cvl {
namespace {

using namespace std::chrono_literals;

// Fragments by which the tests recognise a script in the fake shell: this one lists printers with
// their ports, the next sends raw bytes.
const std::string kListing = "Get-Printer | Select-Object Name,PortName | ConvertTo-Json -Compress";
const std::string kRawJob = "SendBytesToPrinter";
const std::string kNoPort =
    "No cash drawer port found. Connect drawer RJ11 to the receipt (USB) printer and set Receipt printer port in "
    "Hardware → Print Settings.";

class CashDrawer : public ::testing::Test {
 protected:
  CashDrawer() {
    clear_printer_cache();
    // Each lookup is recorded before it is answered, so names that lead to no device are counted
    // too.
    ports_.device_for_port = [this](const std::string& name) -> std::optional<std::string> {
      looked_up_.push_back(name);
      auto it = devices_.find(name);
      if (it == devices_.end()) return std::nullopt;
      return it->second;
    };
    // The members are read at the time of the call, so a test can change the ports or the error
    // between two searches.
    ports_.serial_ports = [this]() -> Result<std::vector<SerialPortListing>> {
      if (!list_error_.empty()) return error(list_error_);
      return serial_ports_;
    };
  }
  ~CashDrawer() override { clear_printer_cache(); }

  testing_support::FakePrinterShell shell_;
  std::map<std::string, std::string> devices_;
  std::vector<SerialPortListing> serial_ports_;
  std::string list_error_;
  std::vector<std::string> looked_up_;
  CashDrawerPorts ports_;
};

TEST_F(CashDrawer, NetworkPrintersAreRefused) {
  // An address is recognised with or without a port number or scheme, in either case and with
  // spaces around it.
  for (const char* port : {"192.168.1.50:9100", " tcp://10.0.0.5 ", "TCP://127.0.0.1"})
    EXPECT_EQ(open_cash_drawer(std::string(port), ports_).error(),
              "Cash drawer must use the USB/COM receipt printer, not the ethernet kitchen printer")
        << port;
  // The refusal comes before the first lookup or script, so no device is touched.
  EXPECT_TRUE(looked_up_.empty());
  EXPECT_TRUE(shell_.scripts().empty());
}

TEST_F(CashDrawer, KicksThePreferredPortWithTheFirstSequence) {
  testing_support::PtyPair printer;
  devices_["COM8"] = printer.port_device();
  // The name is trimmed and upper-cased before the lookup, as the map knows COM8 alone.
  EXPECT_TRUE(open_cash_drawer(std::string(" com8 "), ports_).ok());
  // The length is passed because the third byte is zero and would otherwise end the text.
  EXPECT_EQ(printer.read_device(), std::string("\x1B\x70\x00\x19\xFA", 5));  // five bytes, one sequence
  EXPECT_TRUE(shell_.scripts().empty());

  // A Linux device path of a serial line is taken as it is.
  EXPECT_TRUE(kick_cash_drawer_on_port(printer.port_device(), ports_).ok());
  EXPECT_EQ(printer.read_device(), kDrawerKickSequences[0]);
}

TEST_F(CashDrawer, ADeviceThatRefusesWritesFailsEverySequenceWithoutTheSerialLine) {
  // This device can be opened but refuses each write for lack of space, which separates a write
  // failure from an open failure.
  devices_["COM7"] = "/dev/full";
  auto kicked = kick_cash_drawer_on_port("COM7", ports_);
  // Had the serial line been tried, the cause would be its open failure.
  EXPECT_EQ(kicked.error(), "Write to /dev/full failed: No space left on device");
  // The listing runs once, not once for each sequence. It names no printer on the port, so no raw
  // job follows.
  EXPECT_EQ(shell_.count(kListing), 1u);
  EXPECT_EQ(shell_.count(kRawJob), 0u);

  // Found as the only COM port, the drawer then tries it as a serial line,
  // which a device that is not a tty never is.
  serial_ports_ = {{"COM7", false}};
  EXPECT_EQ(open_cash_drawer(std::nullopt, ports_).error(), "Failed to open COM7: not a serial device");
}

TEST_F(CashDrawer, ThePrinterOnThePortIsFoundAndCached) {
  shell_.on(kListing, R"({"Name":"Receipt 80","PortName":"USB003"})");
  shell_.on(kRawJob, "SUCCESS: Written 5 bytes");
  EXPECT_TRUE(open_cash_drawer(std::string("USB003"), ports_).ok());
  EXPECT_EQ(get_cached_printer_name("USB003"), "Receipt 80");
  ASSERT_EQ(shell_.count(kRawJob), 1u);
  EXPECT_EQ(shell_.count("'Receipt 80'"), 1u);
  // The same five bytes as on a direct write, here in decimal: 0x1B is 27, 0x70 is 112, 0x19 is 25
  // and 0xFA is 250.
  EXPECT_EQ(shell_.count("@(27,112,0,25,250)"), 1u);

  EXPECT_TRUE(open_cash_drawer(std::string("USB003"), ports_).ok());
  EXPECT_EQ(shell_.count(kListing), 1u);  // the second kick used the cache
  EXPECT_EQ(shell_.count(kRawJob), 2u);
}

TEST_F(CashDrawer, OnlyTheFirstPrinterOnThePortIsTried) {
  // The first USB001 entry has no name and is passed over, so Kitchen counts as the first printer
  // on that port.
  shell_.on(kListing, R"([{"Name":"Other","PortName":"USB002"},{"PortName":"USB001"},)"
                      R"({"Name":"Kitchen","PortName":"USB001"},{"Name":"Bar","PortName":"USB001"}])");
  shell_.on(kRawJob, "ERROR: Printer not found: Kitchen", 1);
  auto kicked = kick_cash_drawer_on_port("USB001", ports_);
  EXPECT_EQ(kicked.error(), "Could not open printer port USB001");
  // One job for each of the four kick sequences, and all four go to Kitchen.
  EXPECT_EQ(shell_.count(kRawJob), 4u);
  EXPECT_EQ(shell_.count("'Kitchen'"), 4u);
  EXPECT_EQ(shell_.count("'Bar'"), 0u);
}

TEST_F(CashDrawer, WithoutAnyPortEveryUsbPrinterPortIsTried) {
  auto file = std::filesystem::temp_directory_path() / ("cvl-drawer-" + std::to_string(::getpid()));
  std::ofstream(file).close();
  // No value, the word default in either case, blanks and the path of a plain file all lead to the
  // same search.
  for (const std::optional<std::string>& preferred :
       {std::optional<std::string>{}, std::optional<std::string>{"default"}, std::optional<std::string>{" DEFAULT "},
        std::optional<std::string>{"  "}, std::optional<std::string>{file.string()}}) {
    looked_up_.clear();
    EXPECT_EQ(open_cash_drawer(preferred, ports_).error(), kNoPort);
    EXPECT_EQ(looked_up_.size(), 4u * 8u);  // four sequences on each of USB001..USB008
    EXPECT_EQ(looked_up_.front(), "USB001");
    EXPECT_EQ(looked_up_.back(), "USB008");
  }
  EXPECT_EQ(std::filesystem::file_size(file), 0u);  // a file path is never written
  std::filesystem::remove(file);

  // A listing that fails ends the search with its own cause instead of the advice to connect a
  // drawer.
  list_error_ = "Permission denied";
  EXPECT_EQ(open_cash_drawer(std::nullopt, ports_).error(), "Failed to enumerate serial ports: Permission denied");
}

TEST_F(CashDrawer, TheSearchPrefersAUsbSerialAdapter) {
  testing_support::PtyPair adapter;
  testing_support::PtyPair uart;
  devices_["COM1"] = uart.port_device();
  // The flag marks the USB adapter, which wins although it is listed second.
  serial_ports_ = {{"COM1", false}, {adapter.port_device(), true}};
  EXPECT_TRUE(open_cash_drawer(std::nullopt, ports_).ok());
  EXPECT_EQ(adapter.read_device(), kDrawerKickSequences[0]);
  EXPECT_EQ(uart.read_device(50ms), "");

  // With no adapter present, the COM name is taken even though another name stands before it.
  serial_ports_ = {{"/dev/ttyS9-not-com", false}, {"COM1", false}};
  EXPECT_TRUE(open_cash_drawer(std::nullopt, ports_).ok());
  EXPECT_EQ(uart.read_device(), kDrawerKickSequences[0]);
}

}  // namespace
}  // namespace cvl
