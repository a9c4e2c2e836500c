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
#include "till_sale.hpp"

using namespace cvl;
using namespace cvl::testing;
using namespace std::chrono_literals;

namespace {

// How many of the connections carried more than a drawer kick (ESC p and its
// pulse bytes); `seen` becomes the number of connections.
std::size_t receipts_in(const std::vector<std::string>& connections, std::size_t* seen) {
  *seen = connections.size();
  return static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(), [](const std::string& bytes) {
    return !(bytes.size() <= 8 && bytes.find("\x1bp") != std::string::npos);
  }));
}

int run(int sales) {
  bench::TillStation station("pos-hang");
  if (!station.failure().empty()) {
    std::fprintf(stderr, "%s\n", station.failure().c_str());
    return 1;
  }
  WebDriver& driver = station.driver();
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

  std::vector<double> spans;
  for (int i = 0; i < sales; ++i) {
    const auto start = station.press_pay(i);
    if (!start) return 1;
    // The drawer's kick may reach the same printer: only receipts count here.
    const auto deadline = *start + 60s;
    std::size_t seen = 0;
    while (receipts_in(station.receipt().wait_for_connections(seen + 1, 1s), &seen) < static_cast<std::size_t>(i) + 1 &&
           std::chrono::steady_clock::now() < deadline) {
    }
    const auto end = std::chrono::steady_clock::now();
    if (receipts_in(station.receipt().wait_for_connections(0, 0s), &seen) < static_cast<std::size_t>(i) + 1) {
      std::fprintf(stderr, "the receipt of sale %d did not print\n", i);
      return 1;
    }
    spans.push_back(std::chrono::duration<double, std::milli>(end - *start).count());
  }
  station.driver().delete_session();

  std::printf("cash sales at the till with the cloud hanging: %d (receipt and kitchen ticket on loopback printers)\n",
              sales);
  std::printf("  \"Process Payment\" to the receipt's last byte: median %.1f ms, p99 %.1f ms\n",
              bench::percentile(spans, 0.5), bench::percentile(spans, 0.99));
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
