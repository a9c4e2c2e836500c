// The real corvella-manager as the demo kiosk against the cloud stand-in, with
// a card terminal on a pseudo-terminal: a declined card cancels the guest's
// dine-in order and frees the table again; an approved one marks the order
// paid and prints the kitchen ticket and the kiosk copy at loopback printers.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "shell/station_harness.hpp"
#include "support/loopback_listener.hpp"
#include "support/pty_pair.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

// A guest's dine-in order at the first free table, paid by card. Answers the
// chosen table's number, or "error: …"; runs after the page helpers, which
// wait 15 s for each step.
constexpr const char* kDineInByCard = R"JS(
(async () => {
  const card = await wait(() => byText(".cvl-menu-card", "Cloudy lemonade"), "menu card");
  card.querySelector(".cvl-menu-card-add").click();
  (await wait(() => document.querySelectorAll(".cvl-kiosk-type-button")[1], "dine-in button")).click();
  (await wait(() => document.querySelector(".cvl-kiosk-table-button"), "table button")).click();
  const table = await wait(() => document.querySelector(".cvl-kiosk-table"), "free table");
  table.click();
  const number = (table.querySelector("strong")?.textContent || "").replace(/\D+/g, "");
  (await wait(() => document.querySelector(".cvl-kiosk-dialog-foot .cvl-button--primary"), "confirm")).click();
  await new Promise((r) => setTimeout(r, 100));
  (await wait(() => document.querySelector(".cvl-kiosk-checkout:not([disabled])"), "checkout")).click();
  const methods = await wait(() => document.querySelectorAll(".cvl-kiosk-method")[1], "card method");
  methods.click();
  await new Promise((r) => setTimeout(r, 100));
  (await wait(() => document.querySelector(".cvl-kiosk-place:not([disabled])"), "place button")).click();
  done(number);
})().catch((e) => done("error: " + String(e && e.message ? e.message : e)));
)JS";

class KioskCardPayment : public ::testing::Test {
 protected:
  // The kiosk orders the stand-in holds that the fixture did not bring.
  json kiosk_orders(const std::string& token, const std::string& tenant) {
    auto answer = http_request("GET", CloudStandin::url() + "/api/orders?tenantId=" + tenant, nullptr, token);
    json kiosk = json::array();
    if (answer.body.is_array())
      for (const auto& order : answer.body)
        if (order.value("source", "") == "kiosk" && !fixture_ids_.contains(order.value("id", "")))
          kiosk.push_back(order);
    return kiosk;
  }
  void note_fixture_orders(const std::string& token, const std::string& tenant) {
    for (const auto& order : kiosk_orders(token, tenant)) fixture_ids_.insert(order.value("id", ""));
  }

  std::string table_status(const std::string& token, const std::string& tenant, const std::string& number) {
    auto answer = http_request("GET", CloudStandin::url() + "/api/tables?tenantId=" + tenant, nullptr, token);
    if (answer.body.is_array())
      for (const auto& table : answer.body) {
        const auto& n = table.contains("tableNumber") ? table["tableNumber"] : table["table_number"];
        if ((n.is_string() ? n.get<std::string>() : n.dump()) == number) return table.value("status", "");
      }
    return "";
  }

  std::set<std::string> fixture_ids_;
};

TEST_F(KioskCardPayment, DeclinedCancelsAndFreesTheTableApprovedPaysAndPrints) {
  testing_support::PtyPair terminal;
  ASSERT_TRUE(terminal.ready());
  testing_support::LoopbackListener kitchen;
  testing_support::LoopbackListener receipt;
  ASSERT_TRUE(kitchen.listening() && receipt.listening());
  Station station("cvl-kiosk-card");
  ASSERT_TRUE(station.standin().ready());
  const auto [token, tenant] = CloudStandin::sign_in("manager");
  ASSERT_FALSE(token.empty());
  note_fixture_orders(token, tenant);
  auto saved = http_request(
      "PUT", CloudStandin::url() + "/api/settings?tenantId=" + tenant,
      {{"terminalProvider", "pax"}, {"terminalConnectionType", "serial"}, {"terminalPort", terminal.port_device()}},
      token);
  ASSERT_EQ(saved.status, 200) << saved.body.dump();

  ASSERT_EQ(station.start({.mode = "kiosk"}), "");
  WebDriver& driver = station.driver();
  std::string failure;
  driver.execute("localStorage.setItem('print_settings', JSON.stringify({receiptPrinterPort: '127.0.0.1:" +
                     std::to_string(receipt.port()) +
                     "', kitchenPrinterPort: '127.0.0.1:" + std::to_string(kitchen.port()) + "'})); return true;",
                 &failure);
  ASSERT_TRUE(failure.empty()) << failure;
  ASSERT_EQ(sign_in_demo_role(driver, "kiosk", 60s), "") << station.driver_log();

  // The terminal answers each sale line it is sent with the next verdict.
  auto answer_sale = [&](const std::string& verdict) {
    std::string line;
    for (int i = 0; i < 600 && line.find('\n') == std::string::npos; ++i)
      line += terminal.read_device(std::chrono::milliseconds(100));
    if (!line.empty()) terminal.write_device(verdict + "\r\n");
    return line;
  };

  // Declined: the order is cancelled and its table free again.
  std::string sale;
  std::thread declined([&] { sale = answer_sale("DECLINED"); });
  const json first = driver.execute_async(page_script_helpers(15s) + kDineInByCard, &failure);
  declined.join();
  ASSERT_TRUE(first.is_string() && first.get<std::string>().rfind("error", 0) != 0) << first.dump() << failure;
  const std::string table = first.get<std::string>();
  EXPECT_EQ(sale, "SALE 2.50\n");
  // The kiosk tells the guest in an alert; the test closes it like a guest would.
  EXPECT_TRUE(poll_until(30s, [&] { return driver.command("POST", "/alert/accept", json::object()).status == 200; }));
  EXPECT_TRUE(poll_until(30s, [&] {
    const json orders = kiosk_orders(token, tenant);
    return orders.size() == 1 && orders[0].value("status", "") == "cancelled";
  })) << kiosk_orders(token, tenant).dump();
  EXPECT_TRUE(poll_until(30s, [&] { return table_status(token, tenant, table) == "Available"; }))
      << table_status(token, tenant, table);
  EXPECT_TRUE(kitchen.wait_for_connections(1, 1s).empty()) << "nothing prints for a declined card";

  // Approved: the next order is paid and both tickets print.
  std::thread approved([&] { sale = answer_sale("APPROVED TXN778899"); });
  const json second = driver.execute_async(page_script_helpers(15s) + kDineInByCard, &failure);
  approved.join();
  ASSERT_TRUE(second.is_string() && second.get<std::string>().rfind("error", 0) != 0) << second.dump() << failure;
  auto kitchen_ticket = kitchen.wait_for_connections(1, 30s);
  auto kiosk_copy = receipt.wait_for_connections(1, 30s);
  ASSERT_EQ(kitchen_ticket.size(), 1u);
  ASSERT_EQ(kiosk_copy.size(), 1u);
  EXPECT_NE(kitchen_ticket[0].find("Cloudy"), std::string::npos);
  EXPECT_NE(kiosk_copy[0].find("Cloudy"), std::string::npos);
  EXPECT_TRUE(poll_until(30s, [&] {
    const json orders = kiosk_orders(token, tenant);
    for (const auto& order : orders)
      if (order.value("status", "") != "cancelled")
        return order.value("paymentReceived", false) || order.value("payment_received", false);
    return false;
  })) << kiosk_orders(token, tenant).dump();
  EXPECT_EQ(table_status(token, tenant, second.get<std::string>()), "Occupied");
  driver.delete_session();
}

}  // namespace
}  // namespace cvl
