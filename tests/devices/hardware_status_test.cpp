/*
 * Checks how a flat list of scanned devices becomes the fixed set of hardware slots shown to the
 * user. Most tests pass hand-made devices straight to `hardware_status_from` and look at the slots
 * or their JSON. The last one goes through `check_hardware_status` with a replacement scan, to see
 * that the full or quick choice reaches it. Slots can depend on each other: a printer can also
 * fill the drawer and terminal slots.
 */
#include "devices/hardware_status.hpp"

#include <gtest/gtest.h>

namespace cvl {
namespace {

using drivers::DeviceInfo;
using drivers::DriverPackage;
using drivers::DriverStatus;

// Passing nullopt as `driver` leaves `driver_info` unset, which is how the tests reach the slots'
// null driver. The ids stay "Unknown", so slots are filled by type and name and not by USB id.
DeviceInfo device(std::string vendor, std::string product, std::string type, std::string connection,
                  DriverStatus status, std::optional<std::string> driver) {
  DeviceInfo d;
  d.vendor_id = "Unknown";
  d.product_id = "Unknown";
  d.vendor_name = std::move(vendor);
  d.product_name = std::move(product);
  d.device_type = std::move(type);
  d.connection_type = std::move(connection);
  d.driver_status = status;
  if (driver) d.driver_info = DriverPackage{*driver, "unknown", {}, {}, {"usb"}, {"windows"}};
  return d;
}

TEST(HardwareStatus, NothingFoundShowsEverySlotDisconnected) {
  auto j = hardware::to_json(hardware_status_from({}));
  // Comparing the whole text also pins the key order and the explicit nulls. Two slots differ from
  // the rest: the terminal is null instead of a disconnected entry, and the scanner reports its
  // scan mode even when absent.
  EXPECT_EQ(j.dump(),
            R"({"printer":{"connected":false,"name":"Printer","driver":null,"connection":null,"status":"disconnected",)"
            R"("paper_level":null,"last_print":null,"last_opened":null,"supported_cards":null,"scan_mode":null},)"
            R"("cash_drawer":{"connected":false,"name":"Cash Drawer","driver":null,"connection":null,)"
            R"("status":"disconnected","paper_level":null,"last_print":null,"last_opened":null,)"
            R"("supported_cards":null,"scan_mode":null},)"
            R"("card_reader":{"connected":false,"name":"Card Reader","driver":null,"connection":null,)"
            R"("status":"disconnected","paper_level":null,"last_print":null,"last_opened":null,)"
            R"("supported_cards":null,"scan_mode":null},)"
            R"("pos_terminal":null,)"
            R"("barcode_scanner":{"connected":false,"name":"Barcode Scanner","driver":null,"connection":null,)"
            R"("status":"disconnected","paper_level":null,"last_print":null,"last_opened":null,)"
            R"("supported_cards":null,"scan_mode":"continuous"},)"
            R"("scale":{"connected":false,"name":"Digital Scale","driver":null,"connection":null,)"
            R"("status":"disconnected","paper_level":null,"last_print":null,"last_opened":null,)"
            R"("supported_cards":null,"scan_mode":null}})");
}

TEST(HardwareStatus, APrinterAlsoStandsForTheDrawer) {
  auto s = hardware_status_from(
      {device("EPSON TM-T20II", "Receipt", "printer", "usb", DriverStatus::installed(), "EPSON TM-T20II")});
  EXPECT_TRUE(s.printer.connected);
  EXPECT_EQ(s.printer.name, "Receipt");
  EXPECT_EQ(s.printer.driver, "EPSON TM-T20II");
  EXPECT_EQ(s.printer.connection, "usb");
  EXPECT_EQ(s.printer.status, "ready");
  // No drawer was passed in. A drawer is commonly plugged into the printer's RJ11 socket, so the
  // printer's presence fills this slot with fixed driver and connection values.
  EXPECT_TRUE(s.cash_drawer.connected);
  EXPECT_EQ(s.cash_drawer.name, "Cash Drawer");
  EXPECT_EQ(s.cash_drawer.driver, "RJ11");
  EXPECT_EQ(s.cash_drawer.connection, "printer-port");
  EXPECT_EQ(s.cash_drawer.status, "ready");
  EXPECT_FALSE(s.pos_terminal.has_value());
}

TEST(HardwareStatus, TerminalSlot) {
  // A printer whose name says terminal, in any case, is the terminal too.
  auto s = hardware_status_from(
      {device("Generic", "Counter TERMINAL 2", "printer", "serial", DriverStatus::installed(), std::nullopt)});
  ASSERT_TRUE(s.pos_terminal.has_value());
  // The terminal joins vendor and product, whereas the printer slot in the test above shows the
  // product alone.
  EXPECT_EQ(s.pos_terminal->name, "Generic Counter TERMINAL 2");
  EXPECT_EQ(s.pos_terminal->status, "ready");
  EXPECT_EQ(s.pos_terminal->driver, std::nullopt);
  EXPECT_EQ(s.pos_terminal->supported_cards, (std::vector<std::string>{"Visa", "Mastercard", "Contactless"}));

  // The catalogue's card reader fills its slot and, with no earlier match,
  // the terminal slot; scans mark card readers Available.
  s = hardware_status_from(
      {device("Star", "Kitchen", "printer", "usb", DriverStatus::installed(), "Star"),
       device("MagTek", "MSR605 Card Reader", "card_reader", "usb", DriverStatus::available(), "MagTek HID Driver"),
       device("Ingenico", "Lane 3000", "other", "usb", DriverStatus::installed(), std::nullopt)});
  EXPECT_TRUE(s.card_reader.connected);
  // This list differs from the terminal's above in spelling and content, "MasterCard" against
  // "Mastercard", so the two cannot share one constant.
  EXPECT_EQ(s.card_reader.supported_cards, (std::vector<std::string>{"Visa", "MasterCard", "Amex"}));
  ASSERT_TRUE(s.pos_terminal.has_value());
  EXPECT_EQ(s.pos_terminal->name, "MagTek MSR605 Card Reader");
  // Available means a driver exists but is not installed, so the slot reads "needs_driver" where
  // an installed device reads "ready".
  EXPECT_EQ(s.pos_terminal->status, "needs_driver");
  EXPECT_EQ(s.pos_terminal->driver, "MagTek HID Driver");
}

TEST(HardwareStatus, ADrawerOfItsOwnAndTheScanChoice) {
  std::vector<bool> asked;
  // The replacement finds a drawer just on a full scan, so the two calls below must give different
  // results. `asked` records each flag, which shows that every check scans once and passes its
  // argument on unchanged.
  set_device_scan([&](bool full) {
    asked.push_back(full);
    std::vector<DeviceInfo> found;
    if (full) found.push_back(device("APG", "Vasario", "cash_drawer", "serial", DriverStatus::available(), {}));
    return found;
  });
  auto quick = check_hardware_status(false);
  EXPECT_FALSE(quick.cash_drawer.connected);
  auto full = check_hardware_status(true);
  EXPECT_EQ(full.cash_drawer.name, "Vasario");
  EXPECT_EQ(full.cash_drawer.connection, "serial");
  EXPECT_EQ(full.cash_drawer.driver, std::nullopt);  // no drawer driver and no printer
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));
  // The installed scan refers to the local `asked`, so it has to be removed before the test
  // returns, or a later check would write to a destroyed vector.
  set_device_scan(nullptr);
}

}  // namespace
}  // namespace cvl
