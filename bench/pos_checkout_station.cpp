// A cash sale at the till in the real station (automation mode, private
// Xvfb, WebKitWebDriver) against the cloud stand-in, signed in as the demo
// cashier, with the receipt and kitchen printers on loopback listeners that
// stand in for network printers: for each sale the cart (two products) and
// the customer are filled and the payment dialog opened with "Cash" chosen,
// then the time runs from pressing "Process Payment" (one WebDriver round
// trip) until the receipt's last byte at its listener (the connection
// closed), through the order, the queued print job and its drain pass.
// Median and p99 over 100 sales. Figures are printed only.
// Run by hand, with the stand-in's port free:
//   flock /tmp/cvl-port5000.lock build/bench/bench_pos_checkout_station [sales]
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
  type(await wait(() => document.querySelector("input[name=customer_name]"), "name field"), "Bench Guest");
  type(document.querySelector("input[name=customer_phone]"), "07700 900400");
  await wait(() => document.querySelectorAll(".cvl-pos-line").length === 2, "two lines");
  document.querySelector(".cvl-pos-pay").click();
  (await wait(() => document.querySelector(".cvl-checkout-method[data-method=cash]"), "cash tile")).click();
  await wait(() => document.querySelector(".cvl-checkout-pay:not([disabled])"), "pay button");
  done("");
})().catch((e) => done(String(e && e.message ? e.message : e)));
)JS";

int run(int sales) {
  const fs::path root = fs::temp_directory_path() / ("cvl-bench-pos-" + std::to_string(::getpid()));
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
    const auto printed = receipt.wait_for_connections(static_cast<std::size_t>(i) + 1, 60s);
    const auto end = std::chrono::steady_clock::now();
    if (printed.size() != static_cast<std::size_t>(i) + 1) {
      std::fprintf(stderr, "the receipt of sale %d did not print\n", i);
      return 1;
    }
    spans.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  driver.delete_session();

  std::printf("cash sales at the till: %d (receipt and kitchen ticket on loopback printers)\n", sales);
  std::printf("  \"Process Payment\" to the receipt's last byte: median %.1f ms, p99 %.1f ms\n", percentile(spans, 0.5),
              percentile(spans, 0.99));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int sales = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  return run(sales);
}
