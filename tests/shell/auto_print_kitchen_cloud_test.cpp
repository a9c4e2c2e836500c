// The real corvella-manager as a till whose automatic printer takes a kiosk
// order from the LAN server, with both printers on loopback ports.
#include <gtest/gtest.h>

#include <thread>

#include "shell/station_harness.hpp"
#include "support/loopback_listener.hpp"

namespace cvl {
namespace {

using namespace cvl::testing;
using namespace std::chrono_literals;

// A kiosk order reaches the till over the LAN while the kitchen printer (a
// loopback port) is away for two minutes: the receipt prints once at once,
// and the kitchen ticket once, from the print queue, after the printer
// returns; nothing prints twice.
TEST(AutoPrint, ALanOrderPrintsEachTicketOnceWhileTheKitchenPrinterIsAway) {
  testing_support::LoopbackListener receipt_printer;
  ASSERT_TRUE(receipt_printer.listening());
  const int kitchen_port = free_loopback_port();
  Station station("cvl-autoprint-kitchen-away");
  ASSERT_TRUE(station.standin().ready());
  ASSERT_EQ(station.start({.mode = "pos"}), "");
  WebDriver& driver = station.driver();
  const json ports = {{"receiptPrinterPort", "127.0.0.1:" + std::to_string(receipt_printer.port())},
                      {"kitchenPrinterPort", "127.0.0.1:" + std::to_string(kitchen_port)}};
  driver.execute("localStorage.setItem('print_settings', " + json(ports.dump()).dump() + "); return true;");
  ASSERT_EQ(sign_in_demo_role(driver, "cashier", 60s), "") << station.driver_log();
  ASSERT_TRUE(poll_until(30s, [] { return loopback_port_open(8765); })) << "no LAN server on 8765";
  // The automatic printer's start window passes and its LAN client connects (it retries every 5 s).
  std::this_thread::sleep_for(12s);

  const json order = {{"id", "lan-kiosk-" + std::to_string(getpid())},
                      {"order_number", "K-417"},
                      {"source", "kiosk"},
                      {"status", "pending"},
                      {"payment_method", "cash"},
                      {"customer_name", "Lan guest"},
                      {"total", 3.5},
                      {"items", json::array({{{"product_name", "Fries"}, {"quantity", 1}, {"unit_price", 3.5}}})}};
  const json sent = driver.execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.__CVL_HOST__.invoke('broadcast_order', { order: " +
      order.dump() + ", source: 'kiosk' }).then(() => done('ok'), (e) => done(String(e)));");
  ASSERT_EQ(sent, "ok");
  const auto receipts = receipt_printer.wait_for_connections(1, 30s);
  ASSERT_EQ(receipts.size(), 1u) << station.driver_log();
  EXPECT_NE(receipts[0].find("K-417"), std::string::npos);

  std::this_thread::sleep_for(110s);
  testing_support::LoopbackListener kitchen_printer("127.0.0.1", static_cast<std::uint16_t>(kitchen_port));
  ASSERT_TRUE(kitchen_printer.listening());
  const auto tickets = kitchen_printer.wait_for_connections(1, 240s);
  ASSERT_EQ(tickets.size(), 1u) << station.driver_log();
  EXPECT_NE(tickets[0].find("K-417"), std::string::npos);
  // One more drain period: nothing prints again.
  std::this_thread::sleep_for(50s);
  EXPECT_EQ(kitchen_printer.connections_seen(), 1u);
  EXPECT_EQ(receipt_printer.connections_seen(), 1u);
  driver.delete_session();
}

}  // namespace
}  // namespace cvl
