// The real corvella-manager in pos mode when its page's process dies (killed
// the way an out-of-memory kill or a renderer crash ends it): the shell
// loads the page again, and the cashier's session, the till's cart and the
// order stored before are all still there. A page that keeps dying gets the
// host's own page with a Reload button instead of a reload loop.
//
// WebKitWebDriver ends its session when the page it drives crashes ("session
// deleted because of page crash or hang"), so after the kill the page is seen
// through what it asks the cloud stand-in and through the window; the
// station's storage is then read by a fresh start on the same home.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <set>
#include <thread>

#include "common/process.hpp"
#include "shell/station_harness.hpp"

namespace cvl {
namespace {

using namespace cvl::testing;
using namespace std::chrono_literals;

// Stores one cash sale locally and answers its local id (or the error).
const std::string kTakeOrder = take_cash_sale_script("Crash guest");

json outbox_total(WebDriver& driver) {
  return driver
      .execute_async(
          "const done = arguments[arguments.length - 1];"
          "window.__CVL_HOST__.invoke('get_sync_queue_status').then(done, () => done(null));")
      .value("total", json());
}

json local_order_ids(WebDriver& driver) {
  return driver.execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.__CVL_HOST__.invoke('get_orders').then((o) => done(o.map((x) => x.id)), (e) => done(String(e)));");
}

bool signed_in(WebDriver& driver) {
  return driver.execute(
             "const l = document.querySelector('.cvl-shell')?.getAttribute('data-layout');"
             "return l !== undefined && l !== null && l !== 'sign-in' && l !== 'loading';") == true;
}

json cart_names(WebDriver& driver) {
  return driver.execute(
      "return [...document.querySelectorAll('.cvl-pos .cvl-pos-line .cvl-pos-line-name')]"
      ".map((n) => n.textContent.trim());");
}

// The program's page processes, as /proc has them ("name (pid)"; the kernel
// keeps 15 characters of a name).
std::set<pid_t> page_processes(WebDriver& driver) {
  std::set<pid_t> found;
  for (const auto& program : driver.programs())
    if (program.rfind("WebKitWebProces", 0) == 0)
      found.insert(static_cast<pid_t>(std::atoi(program.c_str() + program.rfind('(') + 1)));
  return found;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

constexpr const char* kReloading =
    "⚠️ the page of window main ended: its process crashed or was killed; loading it again";
constexpr const char* kGaveUp =
    "⚠️ the page of window main ended: its process crashed or was killed; it ended 3 times within a minute, so the "
    "window shows a Reload button instead";

class PageProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(station_.standin().ready());
    // The cloud takes no orders: what the till stores stays in the outbox.
    for (const char* path : {"/api/orders", "/api/*/restaurants/*/orders"})
      ASSERT_EQ(http_request("POST", CloudStandin::url() + "/__standin/faults",
                             {{"path", path}, {"method", "POST"}, {"status", 503}})
                    .status,
                204);
    ASSERT_EQ(station_.start({.mode = "pos"}), "");
    ASSERT_EQ(sign_in_demo_role(station_.driver(), "cashier", 60s), "") << station_.driver_log();
  }

  // Kills the page's processes and waits until the shell has said so
  // `expected_lines` times and, when `replaced`, a new page process runs and
  // the page asks the cloud for something again.
  void kill_the_page(const std::string& line, std::size_t expected_lines, bool replaced) {
    WebDriver& driver = station_.driver();
    // A page process killed while WebKit still launches it ends the whole
    // program (WebKit's own fatal "Unexpected short read from PID socket"),
    // so the page's processes have settled first.
    std::this_thread::sleep_for(3s);
    const auto before = page_processes(driver);
    ASSERT_FALSE(before.empty()) << "no page process among the program's children";
    const std::size_t asked = station_.standin().requests().size();
    const auto killed_at = std::chrono::steady_clock::now();
    for (pid_t pid : before) ::kill(pid, SIGKILL);
    EXPECT_TRUE(poll_until(60s, [&] { return count_of(station_.driver_log(), line) >= expected_lines; }))
        << station_.driver_log();
    if (!replaced) return;
    EXPECT_TRUE(poll_until(60s, [&] {
      const auto now = page_processes(driver);
      return std::any_of(now.begin(), now.end(), [&](pid_t p) { return before.count(p) == 0; }) &&
             station_.standin().requests().size() > asked;
    }));
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed_at);
    std::printf("the page asked the cloud again %lld ms after its process was killed\n",
                static_cast<long long>(took.count()));
  }

  Station station_{"cvl-page-process"};
};

TEST_F(PageProcess, AKilledPageComesBackSignedInWithItsCartAndTheOutboxKept) {
  WebDriver& driver = station_.driver();
  const json order = driver.execute_async(kTakeOrder);
  ASSERT_TRUE(order.is_string() && order.get<std::string>().rfind("failed", 0) != 0) << order;
  ASSERT_EQ(driver.execute_async(page_script_helpers() +
                                 "(async () => {"
                                 "  (await wait(() => byText('.cvl-pos .cvl-product', 'Cola'), 'Cola')).click();"
                                 "  await wait(() => document.querySelector('.cvl-pos .cvl-pos-line'), 'cart line');"
                                 "  done('');"
                                 "})().catch((e) => done(String(e)));"),
            "");
  const json cart = cart_names(driver);
  ASSERT_EQ(cart.size(), 1u) << cart;
  ASSERT_EQ(outbox_total(driver), 1);

  kill_the_page(kReloading, 1, true);
  // The reloaded page's own session, cart and outbox, as a fresh start on the
  // same home finds them: the crash lost nothing stored.
  ASSERT_TRUE(driver.restart());
  ASSERT_EQ(start_station(driver, {"--automation", "--mode=pos"}), "") << station_.driver_log();
  EXPECT_TRUE(poll_until(60s, [&] { return signed_in(driver); })) << station_.driver_log();
  EXPECT_TRUE(poll_until(30s, [&] { return cart_names(driver) == cart; })) << cart_names(driver);
  EXPECT_EQ(outbox_total(driver), 1);
  const json orders = local_order_ids(driver);
  EXPECT_NE(std::find(orders.begin(), orders.end(), order), orders.end()) << orders;
}

TEST_F(PageProcess, APageThatDiesThreeTimesInAMinuteWaitsForReload) {
  kill_the_page(kReloading, 1, true);
  kill_the_page(kReloading, 2, true);
  kill_the_page(kGaveUp, 1, false);
  // Nothing loads by itself meanwhile.
  std::this_thread::sleep_for(3s);
  const std::string log = station_.driver_log();
  EXPECT_EQ(count_of(log, kReloading), 2u) << log;
  EXPECT_EQ(count_of(log, kGaveUp), 1u) << log;

  // The host's page has one control, its Reload button: Tab reaches it, Return presses it.
  const std::size_t asked = station_.standin().requests().size();
  ProcessOptions options;
  options.set_env["DISPLAY"] = station_.display();
  options.timeout = std::chrono::seconds(20);
  auto activated =
      run_process({"xdotool", "search", "--name", "^Corvella POS and Tables$", "windowactivate", "--sync"}, options);
  ASSERT_TRUE(activated && activated->exit_code == 0) << (activated ? activated->err : activated.error());
  auto pressed = run_process({"xdotool", "key", "--clearmodifiers", "Tab", "Return"}, options);
  ASSERT_TRUE(pressed && pressed->exit_code == 0) << (pressed ? pressed->err : pressed.error());
  EXPECT_TRUE(poll_until(60s, [&] { return station_.standin().requests().size() > asked; }))
      << "the app did not load again";
}

}  // namespace
}  // namespace cvl
