// Receipt print latency to a network printer (render plus TCP send to a
// loopback listener), with median and p99 over the prints; and the duration
// of the full LAN sweep over a loopback /24 with three answering hosts.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "printing/printer_discovery.hpp"
#include "printing/receipt_renderer.hpp"
#include "printing/receipt_routing.hpp"

namespace {

// Accepts connections and reads them to the end, like a receipt printer.
class DrainingListener {
 public:
  // Port 0 lets the kernel pick a free port, which getsockname then reads back for port(). A given
  // port lets several listeners share one number on different loopback addresses.
  explicit DrainingListener(const char* host, std::uint16_t port = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, host, &a.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 256);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because the thread uses fd_ through the captured this.
    thread_ = std::thread([this] {
      char buffer[65536];
      while (!stop_) {
        // The 20 ms timeout brings the loop back to stop_ even when nobody connects. A bare
        // blocking accept would leave the destructor stuck in join().
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // Connections are served one at a time: read returns 0 once the sender closes, and until
        // then further senders wait in the listen backlog.
        while (::read(c, buffer, sizeof buffer) > 0) {
        }
        ::close(c);
      }
    });
  }
  ~DrainingListener() {
    // The order matters: the thread polls fd_ until it has seen the flag and ended, so the
    // descriptor is closed only after the join.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

cvl::OrderReceipt twenty_line_receipt() {
  cvl::OrderReceipt r;
  r.order_number = "ORD-20261215-A1B2C3";
  r.date = "15/12/2026";
  r.time = "12:34";
  r.restaurant_name = "The Copper Kettle";
  r.address = "12 High Street, Bristol";
  r.phone = "0117 496 0000";
  r.order_type = "dine_in";
  r.table_number = "7";
  for (int i = 0; i < 20; ++i) {
    cvl::ReceiptItem item;
    item.name = "Menu item " + std::to_string(i);
    item.quantity = static_cast<std::uint32_t>(i % 3 + 1);
    item.price = 4.35 + i;
    r.items.push_back(item);
  }
  r.subtotal = 98.4;
  r.total = 98.4;
  r.payment_method = "Card";
  return r;
}

void BM_ReceiptToNetworkPrinter(benchmark::State& state) {
  DrainingListener printer("127.0.0.1");
  const auto receipt = twenty_line_receipt();
  const std::string port = "tcp://127.0.0.1:" + std::to_string(printer.port());
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // Rendering is handed over as a callable inside the timed span, while the receipt data is
    // built once before the loop.
    auto r = cvl::route_receipt(port, [&] { return cvl::render_receipt(receipt); });
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (!r) state.SkipWithError(r.error().c_str());
  }
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    // With all 500 prints done, the median is the sorted element 250 and p99 is element 495 (500 *
    // 99 / 100). The empty check keeps both lookups in range.
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }
}
BENCHMARK(BM_ReceiptToNetworkPrinter)->Iterations(500)->Unit(benchmark::kMicrosecond);

void BM_LanSweepOverLoopback(benchmark::State& state) {
  DrainingListener a("127.0.0.2");
  // The sweep takes a single port for all hosts, so the first listener gets a free one and the
  // other two must bind the same number on their own addresses.
  DrainingListener b("127.0.0.10", a.port());
  DrainingListener c("127.0.0.100", a.port());
  cvl::NetworkSweepOptions options;
  // Stands in for the machine's own address, which places the swept /24 on loopback, where 2, 10
  // and 100 answer.
  options.own_address = [] { return cvl::Result<std::string>(std::string("127.0.0.1")); };
  options.port = a.port();
  for (auto _ : state) {
    auto r = cvl::scan_escpos_network_printers(options);
    // The count is checked so that a sweep that misses hosts is reported as an error and not as a
    // good time.
    if (!r || r->size() != 3) state.SkipWithError("sweep did not find the three listeners");
  }
}
BENCHMARK(BM_LanSweepOverLoopback)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
