// Fan-out of the LAN station server: how long one broadcast takes until the
// last of N loopback clients has the frame (median and p99), and how many
// frames per second the server keeps up for N clients. The server's own log
// lines go to /dev/null so that they do not measure the terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "network/broadcast_commands.hpp"
#include "network/websocket_server.hpp"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Counts frames across all clients; wakes the bench only when its target is reached.
struct Arrivals {
  std::mutex mutex;
  std::condition_variable cv;
  std::atomic<std::uint64_t> count{0};
  std::atomic<std::uint64_t> target{0};
  std::uint64_t reached = 0;  // guarded by mutex, with `last`
  Clock::time_point last;

  void add() {
    std::uint64_t now = count.fetch_add(1) + 1;
    if (now == target.load()) {
      std::lock_guard lock(mutex);
      last = Clock::now();
      reached = now;
      cv.notify_all();
    }
  }
  bool wait_for(std::uint64_t goal) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return reached >= goal; });
  }
};

class Client : public std::enable_shared_from_this<Client> {
 public:
  Client(net::io_context& io, Arrivals& arrivals) : ws_(net::make_strand(io)), arrivals_(arrivals) {}
  void connect(std::uint16_t port) {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    ws_.handshake("127.0.0.1", "/");
  }
  void start() { read(); }
  void close() {
    beast::error_code ec;
    ws_.next_layer().close(ec);
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      self->buffer_.consume(self->buffer_.size());
      self->arrivals_.add();
      self->read();
    });
  }
  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer buffer_;
  Arrivals& arrivals_;
};

struct Setup {
  net::io_context server_io;
  net::io_context client_io;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> server_guard, client_guard;
  std::vector<std::thread> threads;
  cvl::WebSocketState state;
  Arrivals arrivals;
  std::vector<std::shared_ptr<Client>> clients;
  std::function<void()> close_listener;

  explicit Setup(int n) {
    server_guard.emplace(net::make_work_guard(server_io));
    client_guard.emplace(net::make_work_guard(client_io));
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { server_io.run(); });
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { client_io.run(); });
    cvl::WebSocketServerLimits limits;
    auto started = cvl::start_websocket_server(state, 0, server_io, limits);
    close_listener = started->close_listener;
    for (int i = 0; i < n; ++i) {
      auto c = std::make_shared<Client>(client_io, arrivals);
      c->connect(started->port);
      c->start();
      clients.push_back(c);
    }
    while (state.sender->channel->receiver_count() < static_cast<std::size_t>(n))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Setup() {
    for (auto& c : clients) net::post(client_io, [c] { c->close(); });
    close_listener();
    server_guard.reset();
    client_guard.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server_io.stop();
    client_io.stop();
    for (auto& t : threads) t.join();
  }
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

// One broadcast at a time; the time until the last client has it.
void BM_FanOutLatency(benchmark::State& bench) {
  const int n = static_cast<int>(bench.range(0));
  Setup s(n);
  std::vector<double> micros;
  std::uint64_t expected = 0;
  for (auto _ : bench) {
    expected += n;
    s.arrivals.target = expected;
    auto t0 = Clock::now();
    (void)cvl::broadcast_order_status_update(s.state, "order-1", "ready");
    if (!s.arrivals.wait_for(expected)) {
      bench.SkipWithError("a client did not get the frame");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(s.arrivals.last - t0).count());
    bench.SetIterationTime(micros.back() / 1e6);
  }
  if (!micros.empty()) {
    bench.counters["median_us"] = percentile(micros, 0.5);
    bench.counters["p99_us"] = percentile(micros, 0.99);
  }
}
BENCHMARK(BM_FanOutLatency)->Arg(10)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Bursts of frames sent back to back (fewer than the channel holds, so none
// is lost); frames per second until every client has every frame.
void BM_SustainedFrames(benchmark::State& bench) {
  const int n = static_cast<int>(bench.range(0));
  constexpr int kBurst = 500;
  Setup s(n);
  std::uint64_t expected = 0;
  double seconds = 0;
  for (auto _ : bench) {
    expected += static_cast<std::uint64_t>(n) * kBurst;
    s.arrivals.target = expected;
    auto t0 = Clock::now();
    for (int i = 0; i < kBurst; ++i) (void)cvl::broadcast_order_status_update(s.state, "order-1", "ready");
    if (!s.arrivals.wait_for(expected)) {
      bench.SkipWithError("frames went missing");
      break;
    }
    double elapsed = std::chrono::duration<double>(s.arrivals.last - t0).count();
    seconds += elapsed;
    bench.SetIterationTime(elapsed);
  }
  bench.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(bench.iterations()) * kBurst / seconds);
  bench.counters["deliveries_per_s"] =
      benchmark::Counter(static_cast<double>(bench.iterations()) * kBurst * n / seconds);
}
BENCHMARK(BM_SustainedFrames)->Arg(10)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Keep the reports on the real standard output; the server's log lines go nowhere.
  int report_fd = ::dup(STDOUT_FILENO);
  int null_fd = ::open("/dev/null", O_WRONLY);
  ::dup2(null_fd, STDOUT_FILENO);
  std::ofstream report("/dev/fd/" + std::to_string(report_fd));
  benchmark::Initialize(&argc, argv);
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&report);
  reporter.SetErrorStream(&report);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
