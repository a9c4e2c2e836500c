// The real corvella-manager against the cloud stand-in on 127.0.0.1:5000
// (the page's built-in API base): a demo role signs in through the page.
// Built as its own test program, whose tests hold the port's resource lock.
#include <gtest/gtest.h>

#include "devices/cash_drawer.hpp"
#include "shell/station_harness.hpp"
#include "support/loopback_listener.hpp"
#include "support/pty_pair.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

TEST(StationWithCloud, CashierSignsInThroughThePage) {
  Station station("cvl-station-cloud");
  CloudStandin& standin = station.standin();
  ASSERT_TRUE(standin.ready());
  ASSERT_EQ(station.start({.mode = "pos"}), "");
  WebDriver& driver = station.driver();

  const std::string problem = sign_in_demo_role(driver, "cashier", 60s);
  EXPECT_EQ(problem, "") << station.driver_log() << read_text_file(station.root() / "standin.log");
  EXPECT_TRUE(poll_until(30s, [&] {
    return driver.execute("return document.querySelector('.cvl-shell')?.getAttribute('data-screen');") == "pos";
  }));
  EXPECT_EQ(standin.requests("/api/auth/staff-login").size(), 1u);
  EXPECT_FALSE(standin.requests("/api/tenants/session").empty());
  driver.delete_session();
}

// The all-orders screen in one station: a reprint reaches a network receipt
// printer (a loopback listener) with the item's note, and a cash refund
// kicks the drawer on the receipt printer's port, a pty standing in for COM8.
TEST(StationWithCloud, AllOrdersReprintsAndOpensTheDrawerForACashRefund) {
  testing_support::PtyPair drawer;
  ASSERT_TRUE(drawer.ready());
  testing_support::LoopbackListener printer;
  ASSERT_TRUE(printer.listening());
  Station station("cvl-station-refund");
  CloudStandin& standin = station.standin();
  ASSERT_TRUE(standin.ready());
  ASSERT_EQ(station.start({.mode = "pos", .env = {{"CVL_PORT_MAP", "COM8=" + drawer.port_device()}}}), "");
  WebDriver& driver = station.driver();
  ASSERT_EQ(sign_in_demo_role(driver, "cashier", 60s), "") << station.driver_log();

  // The page's questions are answered yes; the receipt printer is on the network first.
  const auto receipt_printer = [&](const std::string& port) {
    driver.execute("localStorage.setItem('print_settings', JSON.stringify({ receiptPrinterPort: " + json(port).dump() +
                   " })); window.confirm = () => true;");
  };
  receipt_printer("127.0.0.1:" + std::to_string(printer.port()));
  // Clicks the first element of `selector` whose text ends with `text` (any text when empty).
  auto click = [&](const std::string& selector, const std::string& text) {
    return poll_until(30s, [&] {
      return driver.execute("const t = " + json(text).dump() + ";" + "const e = [...document.querySelectorAll(" +
                            json(selector).dump() +
                            ")].find((x) => t === '' || x.textContent.trim().endsWith(t));"
                            "if (!e || e.disabled) return false; e.click(); return true;") == true;
    });
  };
  ASSERT_TRUE(click("button", "All Orders"));

  ASSERT_TRUE(click(".cvl-ao-row[data-order-id='ord-past-2']", ""));
  ASSERT_TRUE(click(".cvl-ao-dialog button", "Print"));
  const auto tickets = printer.wait_for_connections(1, 30s);
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_NE(tickets[0].find("Harbour Burger"), std::string::npos);
  EXPECT_NE(tickets[0].find("No pickles"), std::string::npos);
  ASSERT_TRUE(click(".cvl-ao-dialog button[aria-label='Close']", ""));

  receipt_printer("COM8");
  ASSERT_TRUE(click(".cvl-ao-row[data-order-id='ord-past-1']", ""));
  ASSERT_TRUE(click(".cvl-ao-dialog button", "Refund"));
  ASSERT_TRUE(click(".cvl-ao-dialog button", "Confirm refund"));
  EXPECT_TRUE(poll_until(30s, [&] {
    return driver.execute("return document.body.innerText.includes('Cash refund recorded. Drawer should open.');") ==
           true;
  }));
  const std::string kick = drawer.read_device(500ms);
  EXPECT_EQ(kick, kDrawerKickSequences[0]) << "bytes on the drawer's port: " << kick.size();
  EXPECT_EQ(standin.requests("/api/orders/ord-past-1/refund").size(), 1u);
  driver.delete_session();
}

}  // namespace
}  // namespace cvl
