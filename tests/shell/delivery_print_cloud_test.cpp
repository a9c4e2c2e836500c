// The real corvella-manager against the cloud stand-in: the online orders
// screen prints a website order's kitchen ticket to a loopback printer, with
// the item's allergy note and "no onions" on it; its map finds the restaurant
// through the stand-in's postcode service and shows the orders as dots.
#include <gtest/gtest.h>

#include "common/app_paths.hpp"
#include "shell/station_harness.hpp"
#include "support/loopback_listener.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

TEST(StationWithCloud, OnlineOrderTicketReachesThePrinterWithTheItemNotes) {
  testing_support::LoopbackListener printer;
  ASSERT_TRUE(printer.listening());
  Station station("cvl-station-delivery");
  ASSERT_TRUE(station.standin().ready());
  ASSERT_EQ(station.start({.mode = "admin"}), "");
  WebDriver& driver = station.driver();
  std::string failure;
  driver.execute("localStorage.setItem('print_settings', JSON.stringify({receiptPrinterPort: '127.0.0.1:" +
                     std::to_string(printer.port()) + "'})); return true;",
                 &failure);
  ASSERT_TRUE(failure.empty()) << failure;

  ASSERT_EQ(sign_in_demo_role(driver, "delivery", 60s), "") << station.driver_log();
  auto click = [&](const std::string& selector) {
    return poll_until(30s, [&] {
      return driver.execute("const e = document.querySelector(" + json(selector).dump() +
                            "); if (!e) return false; e.click(); return true;") == true;
    });
  };
  ASSERT_TRUE(click("[data-nav=delivery]"));
  ASSERT_TRUE(click(".cvl-del-card[data-order-id=ord-online-1] .cvl-del-card-open"));
  ASSERT_TRUE(click(".cvl-del-dialog-head button"));

  auto printed = printer.wait_for_connections(1, 30s);
  ASSERT_EQ(printed.size(), 1u) << read_text_file(station.root() / "standin.log");
  EXPECT_NE(printed[0].find("WEB-1042"), std::string::npos);
  EXPECT_NE(printed[0].find("Margherita"), std::string::npos);
  EXPECT_NE(printed[0].find("Nut allergy"), std::string::npos);
  EXPECT_NE(printed[0].find("No onions"), std::string::npos);

  ASSERT_TRUE(click(".cvl-del-dialog .cvl-bo-row:last-child button:last-child"));  // Close
  ASSERT_TRUE(click(".cvl-del [role=tab]:nth-child(2)"));                          // Map
  EXPECT_TRUE(poll_until(30s, [&] {
    return driver.execute(
               "return !!document.querySelector('.cvl-del-restaurant-pin') && "
               "document.querySelectorAll('.cvl-del-dot-order').length >= 5;") == true;
  })) << driver.execute("return document.querySelector('.cvl-del-map-tab')?.innerText;").dump();
  driver.delete_session();
}

}  // namespace
}  // namespace cvl
