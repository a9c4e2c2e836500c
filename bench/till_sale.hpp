// What the till's cash-sale benches share: the real station in pos mode
// (automation mode, private Xvfb, WebKitWebDriver) against the cloud
// stand-in, the demo cashier signed in, the receipt and kitchen printers on
// loopback listeners, and one sale's preparation (two products, the
// customer, the payment dialog with "Cash" chosen).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/station_harness.hpp"
#include "support/loopback_listener.hpp"

namespace cvl::bench {

inline double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Fills the cart and the customer, opens the payment dialog and picks cash;
// answers "" or what went wrong.
inline constexpr const char* kPrepareSale = R"JS(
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

// The station signed in as the demo cashier, the printers on loopback.
// `failure()` is empty when all of it is up.
class TillStation {
 public:
  explicit TillStation(const std::string& name)
      : root_(std::filesystem::temp_directory_path() / ("cvl-bench-" + name + "-" + std::to_string(::getpid()))) {
    using namespace std::chrono_literals;
    std::filesystem::create_directories(root_ / "home");
    // The harness finds the stand-in through the source folder.
    ::setenv("CVL_SOURCE_DIR", CVL_SOURCE_DIR, 0);
    standin_ = std::make_unique<testing::CloudStandin>(root_ / "standin.log");
    if (!standin_->ready()) {
      failure_ = "the cloud stand-in did not start (is port 5000 taken?)";
      return;
    }
    display_ = std::make_unique<testing::VirtualDisplay>(root_);
    if (display_->display().empty()) {
      failure_ = "no display";
      return;
    }
    driver_ = std::make_unique<testing::WebDriver>(testing::private_station_env(root_, display_->display()),
                                                   root_ / "driver.log");
    if (!driver_->ready()) {
      failure_ = "no WebDriver";
      return;
    }
    if (failure_ = testing::start_station(*driver_, {"--automation", "--mode=pos"}); !failure_.empty()) return;
    const json ports = {{"receiptPrinterPort", "127.0.0.1:" + std::to_string(receipt_.port())},
                        {"kitchenPrinterPort", "127.0.0.1:" + std::to_string(kitchen_.port())},
                        {"autoPrintPOS", true},
                        {"posPrintKitchenTicket", true}};
    driver_->execute("localStorage.setItem('print_settings', " + json(ports.dump()).dump() + "); return true;");
    if (const std::string signed_in = testing::sign_in_demo_role(*driver_, "cashier", 60s); !signed_in.empty())
      failure_ = "sign-in failed: " + signed_in;
  }
  ~TillStation() {
    driver_.reset();
    display_.reset();
    standin_.reset();
    std::filesystem::remove_all(root_);
  }
  TillStation(const TillStation&) = delete;
  TillStation& operator=(const TillStation&) = delete;

  const std::string& failure() const { return failure_; }
  testing::WebDriver& driver() { return *driver_; }
  testing_support::LoopbackListener& receipt() { return receipt_; }

  // Prepares sale `i` and presses "Process Payment"; answers when it was
  // pressed, or nothing when the sale could not be prepared (said on stderr).
  std::optional<std::chrono::steady_clock::time_point> press_pay(int i) {
    std::string failure;
    const json prepared = driver_->execute_async(testing::page_script_helpers() + kPrepareSale, &failure);
    if (prepared != "") {
      std::fprintf(stderr, "sale %d could not be prepared: %s %s\n", i, prepared.dump().c_str(), failure.c_str());
      return std::nullopt;
    }
    const auto start = std::chrono::steady_clock::now();
    driver_->execute("document.querySelector('.cvl-checkout-pay').click(); return true;");
    return start;
  }

 private:
  std::filesystem::path root_;
  std::unique_ptr<testing::CloudStandin> standin_;
  std::unique_ptr<testing::VirtualDisplay> display_;
  std::unique_ptr<testing::WebDriver> driver_;
  testing_support::LoopbackListener receipt_;
  testing_support::LoopbackListener kitchen_;
  std::string failure_;
};

}  // namespace cvl::bench
