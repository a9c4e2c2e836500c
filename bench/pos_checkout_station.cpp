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
#include "till_sale.hpp"

using namespace cvl;
using namespace std::chrono_literals;

namespace {

int run(int sales) {
  bench::TillStation station("pos");
  if (!station.failure().empty()) {
    std::fprintf(stderr, "%s\n", station.failure().c_str());
    return 1;
  }
  std::vector<double> spans;
  for (int i = 0; i < sales; ++i) {
    const auto start = station.press_pay(i);
    if (!start) return 1;
    const auto printed = station.receipt().wait_for_connections(static_cast<std::size_t>(i) + 1, 60s);
    const auto end = std::chrono::steady_clock::now();
    if (printed.size() != static_cast<std::size_t>(i) + 1) {
      std::fprintf(stderr, "the receipt of sale %d did not print\n", i);
      return 1;
    }
    spans.push_back(std::chrono::duration<double, std::milli>(end - *start).count());
  }
  station.driver().delete_session();

  std::printf("cash sales at the till: %d (receipt and kitchen ticket on loopback printers)\n", sales);
  std::printf("  \"Process Payment\" to the receipt's last byte: median %.1f ms, p99 %.1f ms\n",
              bench::percentile(spans, 0.5), bench::percentile(spans, 0.99));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int sales = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  return run(sales);
}
