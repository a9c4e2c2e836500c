// A cash sale at the till in the real station (automation mode, private
// Xvfb, WebKitWebDriver) while the cloud hangs: the stand-in signs the demo
// cashier in, then accepts every connection and never answers. For each sale
// the cart (two products) and the customer are filled and the payment dialog
// opened with "Cash" chosen; the time runs from pressing "Process Payment"
// (one WebDriver round trip) until the receipt's last byte at its loopback
// listener (the connection closed), through the menu check's bound, the local
// store, the order's bounded cloud post, the bounded loyalty step and the
// queued print job. The drawer's kick goes to the same printer after it.
// Median and p99 over 20 sales. Figures are printed only.
// Run by hand, with the stand-in's port free:
//   flock /tmp/cvl-port5000.lock build/bench/bench_pos_checkout_hanging_cloud_station [sales]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/station_harness.hpp"
#include "support/loopback_listener.hpp"

namespace fs = std::filesystem;
using namespace cvl;
using namespace cvl::testing;
using namespace std::chrono_literals;

namespace {

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Fills the cart and the customer, opens the payment dialog and picks cash;
// answers "" or what went wrong.
constexpr const char* kPrepareSale = R"JS(

(async () => {
  // The last sale is finished: the cart was reset and no checkout runs.
  await wait(() => document.querySelectorAll(".cvl-pos-line").length === 0 && window.__CVL_CHECKOUT_BUSY__ !== true,
             "a finished sale");
  (await wait(() => byText(".cvl-pos .cvl-product", "Cola"), "Cola")).click();
  (await wait(() => byText(".cvl-pos .cvl-product", "Cloudy lemonade"), "lemonade")).click();
  setValue(await wait(() => document.querySelector("input[name=customer_name]"), "name field"), "Bench Guest", "input");
  setValue(document.querySelector("input[name=customer_phone]"), "07700 900400", "input");
  await wait(() => document.querySelectorAll(".cvl-pos-line").length === 2, "two lines");
  document.querySelector(".cvl-pos-pay").click();
  (await wait(() => document.querySelector(".cvl-checkout-method[data-method=cash]"), "cash tile")).click();
  await wait(() => document.querySelector(".cvl-checkout-pay:not([disabled])"), "pay button");
  done("");
})().catch((e) => done(String(e && e.message ? e.message : e)));
)JS";

// How many of the connections carried more than a drawer kick (ESC p and its
// pulse bytes); `seen` becomes the number of connections.
std::size_t receipts_in(const std::vector<std::string>& connections, std::size_t* seen) {
  *seen = connections.size();
  return static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(), [](const std::string& bytes) {
    return !(bytes.size() <= 8 && bytes.find("\x1bp") != std::string::npos);
  }));
}

int run(int sales) {
  const fs::path root = fs::temp_directory_path() / ("cvl-bench-pos-hang-" + std::to_string(::getpid()));
  fs::create_directories(root / "home");
  struct Cleanup {
    fs::path root;
    ~Cleanup() { fs::remove_all(root); }
  } cleanup{root};
  // The harness finds the stand-in through the source folder.
  ::setenv("CVL_SOURCE_DIR", CVL_SOURCE_DIR, 0);

  CloudStandin standin(root / "standin.log");
  if (!standin.ready()) {
    std::fprintf(stderr, "the cloud stand-in did not start (is port 5000 taken?)\n");
    return 1;
  }
  VirtualDisplay display(root);
  if (display.display().empty()) return 1;
  WebDriver driver(private_station_env(root, display.display()), root / "driver.log");
  if (!driver.ready()) return 1;
  if (const std::string started = start_station(driver, {"--automation", "--mode=pos"}); !started.empty()) {
    std::fprintf(stderr, "%s\n", started.c_str());
    return 1;
  }
  testing_support::LoopbackListener receipt;
  testing_support::LoopbackListener kitchen;
  const json ports = {{"receiptPrinterPort", "127.0.0.1:" + std::to_string(receipt.port())},
                      {"kitchenPrinterPort", "127.0.0.1:" + std::to_string(kitchen.port())},
                      {"autoPrintPOS", true},
                      {"posPrintKitchenTicket", true}};
  driver.execute("localStorage.setItem('print_settings', " + json(ports.dump()).dump() + "); return true;");
  if (const std::string signed_in = sign_in_demo_role(driver, "cashier", 60s); !signed_in.empty()) {
    std::fprintf(stderr, "sign-in failed: %s\n", signed_in.c_str());
    return 1;
  }

  // The menu is on the till before the cloud goes away, as it is in a restaurant.
  if (!poll_until(
          60s, [&] { return driver.execute("return !!document.querySelector('.cvl-pos .cvl-product');") == true; })) {
    std::fprintf(stderr, "the till shows no products\n");
    return 1;
  }
  // From here on the cloud accepts connections and never answers.
  if (http_request("POST", CloudStandin::url() + "/__standin/outage", json{{"mode", "hang"}}).status != 204) {
    std::fprintf(stderr, "the stand-in did not take the outage mode\n");
    return 1;
  }

  std::string failure;
  std::vector<double> spans;
  for (int i = 0; i < sales; ++i) {
    const json prepared = driver.execute_async(page_script_helpers() + kPrepareSale, &failure);
    if (prepared != "") {
      std::fprintf(stderr, "sale %d could not be prepared: %s %s\n", i, prepared.dump().c_str(), failure.c_str());
      return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    driver.execute("document.querySelector('.cvl-checkout-pay').click(); return true;");
    // The drawer's kick may reach the same printer: only receipts count here.
    const auto deadline = start + 60s;
    std::size_t seen = 0;
    while (receipts_in(receipt.wait_for_connections(seen + 1, 1s), &seen) < static_cast<std::size_t>(i) + 1 &&
           std::chrono::steady_clock::now() < deadline) {
    }
    const auto end = std::chrono::steady_clock::now();
    if (receipts_in(receipt.wait_for_connections(0, 0s), &seen) < static_cast<std::size_t>(i) + 1) {
      std::fprintf(stderr, "the receipt of sale %d did not print\n", i);
      return 1;
    }
    spans.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  driver.delete_session();

  std::printf("cash sales at the till with the cloud hanging: %d (receipt and kitchen ticket on loopback printers)\n",
              sales);
  std::printf("  \"Process Payment\" to the receipt's last byte: median %.1f ms, p99 %.1f ms\n", percentile(spans, 0.5),
              percentile(spans, 0.99));
  // Which sales were slow tells a first sale's bound from a host held up by the hanging requests.
  std::printf("  each sale, in order (ms):");
  for (const double span : spans) std::printf(" %.0f", span);
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int sales = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  return run(sales);
}
