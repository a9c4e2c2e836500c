// The real corvella-manager against the cloud stand-in: the demo manager
// opens the cash drawer from the hardware screen, and the drawer kick reaches
// the receipt printer's port, a pseudo-terminal standing in for a COM line.
#include <gtest/gtest.h>

#include "common/app_paths.hpp"
#include "shell/station_harness.hpp"
#include "support/pty_pair.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

TEST(StationWithCloud, HardwareScreenKicksTheDrawerOnTheReceiptPort) {
  testing_support::PtyPair printer;
  ASSERT_TRUE(printer.ready());
  Station station("cvl-station-drawer");
  ASSERT_TRUE(station.standin().ready());
  ASSERT_EQ(station.start({.mode = "admin"}), "");
  WebDriver& driver = station.driver();

  // The station's receipt printer is on the pseudo-terminal.
  const json port = printer.port_device();
  driver.execute("localStorage.setItem('print_settings', JSON.stringify({receiptPrinterPort: " + port.dump() +
                 "})); return true;");
  ASSERT_EQ(sign_in_demo_role(driver, "manager", 60s), "") << station.driver_log();

  ASSERT_EQ(click_text(driver, "[data-nav=hardware]", "Hardware Status"), "");
  ASSERT_EQ(click_text(driver, ".cvl-hw [role=tab]", "Cash drawer"), "");
  EXPECT_TRUE(poll_until(10s, [&] {
    return driver.execute("return document.querySelector('.cvl-hw-port')?.textContent;") ==
           "Receipt port: " + port.get<std::string>();
  }));
  ASSERT_EQ(click_text(driver, ".cvl-hw-drawer button", "Open drawer"), "");

  const json opened = "Cash drawer opened (" + port.get<std::string>() + ")";
  EXPECT_TRUE(poll_until(20s, [&] {
    return driver.execute("return document.querySelector('.cvl-hw-flash')?.textContent;") == opened;
  })) << driver.execute("return document.querySelector('.cvl-hw-flash')?.textContent ?? null;").dump();
  // ESC p 0 with the pulse times: one drawer-kick sequence.
  EXPECT_EQ(printer.read_device(), std::string("\x1B\x70\x00\x19\xFA", 5));
  EXPECT_EQ(driver.execute("return JSON.parse(localStorage.getItem('cash_drawer_history'))[0].type;"), "open");

  driver.delete_session();
}

}  // namespace
}  // namespace cvl
