// The real corvella-manager against the cloud stand-in: the manager prints the
// Z report from the sales analytics under the growth overview, and the
// receipt printer on a loopback port gets the banner, the dated Z number and
// the cash and card line.
#include <gtest/gtest.h>

#include <ctime>

#include "common/app_paths.hpp"
#include "shell/station_harness.hpp"
#include "support/loopback_listener.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

std::string local_date_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

TEST(StationWithCloud, ZReportReachesTheReceiptPrinter) {
  testing_support::LoopbackListener printer;
  ASSERT_TRUE(printer.listening());
  Station station("cvl-station-zreport");
  ASSERT_TRUE(station.standin().ready());
  ASSERT_EQ(station.start({.mode = "admin"}), "");
  WebDriver& driver = station.driver();
  std::string failure;
  driver.execute("localStorage.setItem('print_settings', JSON.stringify({receiptPrinterPort: '127.0.0.1:" +
                     std::to_string(printer.port()) + "'})); return true;",
                 &failure);
  ASSERT_TRUE(failure.empty()) << failure;

  ASSERT_EQ(sign_in_demo_role(driver, "manager", 60s), "") << station.driver_log();
  auto click = [&](const std::string& selector) {
    return poll_until(30s, [&] {
      return driver.execute("const e = document.querySelector(" + json(selector).dump() +
                            "); if (!e) return false; e.click(); return true;") == true;
    });
  };
  ASSERT_TRUE(click("[data-nav=growth]"));
  // The report's button shows once the period's summary has loaded.
  ASSERT_TRUE(click("[data-testid=z-report] .cvl-bo-primary"));

  auto printed = printer.wait_for_connections(1, 30s);
  ASSERT_EQ(printed.size(), 1u) << read_text_file(station.root() / "standin.log");
  EXPECT_NE(printed[0].find("Z REPORT"), std::string::npos);
  EXPECT_NE(printed[0].find("Z-" + local_date_today()), std::string::npos);
  EXPECT_NE(printed[0].find("cash"), std::string::npos);
  EXPECT_NE(printed[0].find("/ card"), std::string::npos);
  EXPECT_TRUE(poll_until(15s, [&] {
    return driver.execute(
               "return /Report sent to the receipt printer./.test("
               "document.querySelector('[data-testid=z-report]')?.textContent ?? '');") == true;
  }));
  driver.delete_session();
}

}  // namespace
}  // namespace cvl
