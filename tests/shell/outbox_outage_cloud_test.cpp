// The real corvella-manager in pos mode against the cloud stand-in through an
// outage: the cloud refuses connections, then answers 503, then is back.
// Orders stored locally meanwhile (through the real store, by the page's own
// bridge) all reach the cloud once, within two minutes of its return, with
// no manual step. The drain runs that the outage sees are started by the
// page's "online" event, several seconds apart, instead of minutes of its
// 60 s timer; the return is left to the timer alone.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "shell/station_harness.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

constexpr int kOrders = 3;

// Stores one cash sale locally and answers its local id (or the error).
const std::string kTakeOrder = take_cash_sale_script("Outage guest");

json queue_status(WebDriver& driver) {
  return driver.execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.__CVL_HOST__.invoke('get_sync_queue_status').then(done, (e) => done(String(e)));");
}

void start_drain_run(WebDriver& driver) { driver.execute("window.dispatchEvent(new Event('online')); return true;"); }

// The cloud's orders by client order id: how many of each.
std::map<std::string, int> cloud_orders(const CloudStandin::Session& manager) {
  auto answer =
      http_request("GET", CloudStandin::url() + "/api/orders?tenantId=" + manager.tenant, nullptr, manager.token);
  std::map<std::string, int> seen;
  if (answer.body.is_array())
    for (const auto& order : answer.body)
      if (order.value("clientOrderId", json()).is_string()) ++seen[order["clientOrderId"].get<std::string>()];
  return seen;
}

// The host worker's posts by client order id.
std::map<std::string, int> worker_posts() {
  auto answer = http_request("GET", CloudStandin::url() + "/__standin/host-outbox");
  std::map<std::string, int> seen;
  if (answer.body.is_array())
    for (const auto& post : answer.body) {
      const json body = post.value("body", json());
      if (body.is_object() && body.value("client_order_id", json()).is_string())
        ++seen[body["client_order_id"].get<std::string>()];
    }
  return seen;
}

// Takes the orders through the outage and answers their local ids.
std::vector<std::string> orders_through_an_outage(WebDriver& driver, const CloudStandin::Session& manager) {
  // Every order create will answer 503 once the port listens again. Set
  // before the port closes: set after it opens, a worker pass or a drain run
  // in between would deliver an order before the outage is over.
  EXPECT_EQ(http_request("POST", CloudStandin::url() + "/__standin/faults",
                         {{"path", "/api/orders"}, {"method", "POST"}, {"status", 503}})
                .status,
            204);
  EXPECT_EQ(http_request("POST", CloudStandin::url() + "/__standin/faults",
                         {{"path", "/api/*/restaurants/*/orders"}, {"method", "POST"}, {"status", 503}})
                .status,
            204);
  // Refused for 40 s: a drain run every few seconds meets a closed port.
  EXPECT_EQ(http_request("POST", CloudStandin::url() + "/__standin/refuse-connections", {{"forMs", 40000}}).status,
            204);
  std::vector<std::string> ids;
  for (int i = 0; i < kOrders; ++i) {
    const json id = driver.execute_async(kTakeOrder);
    EXPECT_TRUE(id.is_string() && id.get<std::string>().rfind("failed", 0) != 0) << id;
    if (id.is_string()) ids.push_back(id);
  }
  for (auto wait : {1s, 3s, 5s, 8s, 12s}) {
    std::this_thread::sleep_for(wait);
    start_drain_run(driver);
  }
  // The port listens again; every order create answers 503 for a while.
  EXPECT_TRUE(poll_until(30s, [] { return loopback_port_open(CloudStandin::kPort); }));
  for (int run = 0; run < 3; ++run) {
    std::this_thread::sleep_for(5s);
    start_drain_run(driver);
  }
  // Nothing given up, nothing sent: the orders wait in the outbox.
  const json status = queue_status(driver);
  EXPECT_EQ(status.value("failed", -1), 0) << status;
  EXPECT_EQ(status.value("total", -1), kOrders) << status;
  const auto page = cloud_orders(manager);
  const auto worker = worker_posts();
  for (const auto& id : ids) EXPECT_FALSE(page.count(id) || worker.count(id)) << id;
  return ids;
}

// The cloud is back; the station is left alone for two minutes at most.
void expect_each_order_once(WebDriver& driver, const CloudStandin::Session& manager,
                            const std::vector<std::string>& ids, bool worker_on) {
  EXPECT_EQ(http_request("DELETE", CloudStandin::url() + "/__standin/faults").status, 204);
  const auto delivered = [&] {
    const auto page = cloud_orders(manager);
    const auto worker = worker_posts();
    for (const auto& id : ids)
      if (!page.count(id) && !worker.count(id)) return false;
    return true;
  };
  EXPECT_TRUE(poll_until(120s, [&] {
    std::this_thread::sleep_for(1s);
    return delivered();
  }));
  EXPECT_TRUE(poll_until(10s, [&] { return queue_status(driver).value("total", -1) == 0; })) << queue_status(driver);
  const auto page = cloud_orders(manager);
  const auto worker = worker_posts();
  for (const auto& id : ids) {
    EXPECT_LE(page.count(id) ? page.at(id) : 0, 1) << id;
    EXPECT_LE(worker.count(id) ? worker.at(id) : 0, 1) << id;
    if (!worker_on) {
      EXPECT_EQ(page.count(id) ? page.at(id) : 0, 1) << id;
    }
  }
}

// Default settings: the host's worker is off and the page's drain is the only sender.
TEST(OutboxOutage, ThePageDeliversEveryOrderOnceAfterTheCloudReturns) {
  Station station("cvl-outbox-outage");
  ASSERT_TRUE(station.standin().ready());
  const auto manager = CloudStandin::sign_in("manager");
  ASSERT_EQ(station.start({.mode = "pos"}), "");
  WebDriver& driver = station.driver();
  ASSERT_EQ(sign_in_demo_role(driver, "cashier", 60s), "") << station.driver_log();
  const auto ids = orders_through_an_outage(driver, manager);
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(kOrders));
  expect_each_order_once(driver, manager, ids, false);
  EXPECT_TRUE(worker_posts().empty());
  driver.delete_session();
}

std::map<std::string, std::string> worker_env(const std::string& tenant) {
  return {{"CVL_SKIP_REMOTE_SYNC", "false"},
          {"CVL_BACKEND_BASE", CloudStandin::url()},
          {"CVL_TENANT_ID", tenant},
          {"CVL_RESTAURANT_ID", "main"}};
}

// The host's worker alone: nobody is signed in, so the page's drain sends nothing.
TEST(OutboxOutage, TheWorkerDeliversEveryOrderOnceAfterTheCloudReturns) {
  Station station("cvl-outbox-outage-worker");
  ASSERT_TRUE(station.standin().ready());
  const auto manager = CloudStandin::sign_in("manager");
  ASSERT_EQ(station.start({.mode = "pos", .env = worker_env(manager.tenant)}), "");
  WebDriver& driver = station.driver();
  const auto ids = orders_through_an_outage(driver, manager);
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(kOrders));
  expect_each_order_once(driver, manager, ids, true);
  const auto worker = worker_posts();
  for (const auto& id : ids) EXPECT_EQ(worker.count(id) ? worker.at(id) : 0, 1) << id;
  const auto page = cloud_orders(manager);
  for (const auto& id : ids) EXPECT_EQ(page.count(id), 0u) << id;
  driver.delete_session();
}

// The host's worker on as well: both send, and the outbox still empties.
TEST(OutboxOutage, ThePageAndTheWorkerTogetherDeliverEveryOrder) {
  Station station("cvl-outbox-outage-both");
  ASSERT_TRUE(station.standin().ready());
  const auto manager = CloudStandin::sign_in("manager");
  ASSERT_EQ(station.start({.mode = "pos", .env = worker_env(manager.tenant)}), "");
  WebDriver& driver = station.driver();
  ASSERT_EQ(sign_in_demo_role(driver, "cashier", 60s), "") << station.driver_log();
  const auto ids = orders_through_an_outage(driver, manager);
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(kOrders));
  expect_each_order_once(driver, manager, ids, true);
  driver.delete_session();
}

// The cloud refuses one order (422) on every try: it alone is given up, kept
// in the outbox as failed, and the shell says so; the next order goes.
TEST(OutboxOutage, AnOrderTheCloudRefusesIsGivenUpAloneAndAnnounced) {
  Station station("cvl-outbox-refused");
  ASSERT_TRUE(station.standin().ready());
  const auto manager = CloudStandin::sign_in("manager");
  ASSERT_EQ(station.start({.mode = "pos"}), "");
  WebDriver& driver = station.driver();
  ASSERT_EQ(sign_in_demo_role(driver, "cashier", 60s), "") << station.driver_log();
  // Three refusals: as many as the item's retries.
  ASSERT_EQ(http_request("POST", CloudStandin::url() + "/__standin/faults",
                         {{"path", "/api/orders"}, {"method", "POST"}, {"status", 422}, {"times", 3}})
                .status,
            204);
  const json refused = driver.execute_async(kTakeOrder);
  ASSERT_TRUE(refused.is_string()) << refused;
  for (auto wait : {1s, 4s, 8s}) {
    std::this_thread::sleep_for(wait);
    start_drain_run(driver);
  }
  EXPECT_TRUE(poll_until(20s, [&] { return queue_status(driver).value("failed", -1) == 1; })) << queue_status(driver);
  const json taken = driver.execute_async(kTakeOrder);
  ASSERT_TRUE(taken.is_string()) << taken;
  start_drain_run(driver);
  EXPECT_TRUE(poll_until(20s, [&] { return cloud_orders(manager).count(taken.get<std::string>()) == 1; }));
  EXPECT_EQ(cloud_orders(manager).count(refused.get<std::string>()), 0u);
  // The cloud's answer reaches the outbox a moment after the cloud has the order.
  EXPECT_TRUE(poll_until(20s, [&] { return queue_status(driver).value("total", -1) == 1; })) << queue_status(driver);
  const json status = queue_status(driver);
  EXPECT_EQ(status.value("total", -1), 1) << status;
  EXPECT_EQ(status.value("failed", -1), 1) << status;
  // Announced once, naming the order and the cloud's answer.
  const std::string notice =
      "return [...document.querySelectorAll('.cvl-toast-message')].map((m) => m.textContent)"
      ".filter((t) => t.includes('was refused by the cloud'));";
  EXPECT_TRUE(poll_until(20s, [&] { return driver.execute(notice).size() == 1; })) << driver.execute(notice);
  const json shown = driver.execute(notice);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].get<std::string>().find("Failing on purpose"), std::string::npos) << shown;
  EXPECT_NE(shown[0].get<std::string>().find("ORD-"), std::string::npos) << shown;
  driver.delete_session();
}

}  // namespace
}  // namespace cvl
