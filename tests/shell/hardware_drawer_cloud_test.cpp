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
  const fs::path root = fs::temp_directory_path() / ("cvl-station-drawer-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  testing_support::PtyPair printer;
  ASSERT_TRUE(printer.ready());
  CloudStandin standin(root / "standin.log");
  ASSERT_TRUE(standin.ready());
  VirtualDisplay display(root);
  ASSERT_FALSE(display.display().empty());
  WebDriver driver({{"DISPLAY", display.display()},
                    {"HOME", (root / "home").string()},
                    {"XDG_DATA_HOME", (root / "home" / "data").string()},
                    {"XDG_CACHE_HOME", (root / "home" / "cache").string()},
                    {"XDG_CONFIG_HOME", (root / "home" / "config").string()}},
                   root / "driver.log");
  ASSERT_TRUE(driver.ready()) << read_text_file(root / "driver.log");
  const fs::path program = executable_path().parent_path().parent_path() / "src" / "shell" / "corvella-manager";
  std::string failure;
  ASSERT_FALSE(driver.new_session(program.string(), {"--automation", "--mode=admin"}, &failure).empty()) << failure;

  // The station's receipt printer is on the pseudo-terminal.
  const json port = printer.port_device();
  driver.execute("localStorage.setItem('print_settings', JSON.stringify({receiptPrinterPort: " + port.dump() +
                 "})); return true;");
  ASSERT_EQ(sign_in_demo_role(driver, "manager", 60s), "") << read_text_file(root / "driver.log");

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
  if (!::testing::Test::HasFailure()) fs::remove_all(root);
}

}  // namespace
}  // namespace cvl
