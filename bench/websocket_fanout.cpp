// Fan-out of the LAN station server: how long one broadcast takes until the
// last of N loopback clients has the frame (median and p99), and how many
// frames per second the server keeps up for N clients.
//
// The relay (BM_RelayLatency): one client sends a station message that the
// server relays to all N clients, 1,000 frames per run; the time runs until
// the last client has the frame. Two client harnesses: Beast clients on two
// threads of this process (harness=0), and `ws` clients in a Node process
// of their own that parse each frame as a station's LAN listener does
// (harness=1, websocket_fanout_clients.mjs). Three servers: the station's
// server in this process (server=0, C++ clients only), a plain Node `ws`
// relay (websocket_fanout_node.mjs, server=1), and, with --station, the real
// corvella-manager (private Xvfb, WebKitWebDriver, the cloud stand-in) whose
// page starts its LAN server through the bridge as the page does (server=2).
// `ws` is the bench's own: `npm ci` in bench/. Run them interleaved in one
// process, with the stand-in's port free:
//   bench_websocket_fanout --station --benchmark_filter=Relay
//     --benchmark_repetitions=4 --benchmark_enable_random_interleaving=true
// Log lines go to a file, as a station's standard output does: the
// in-process server's to CVL_FANOUT_LOG (a temporary file otherwise), the
// real program's to its driver log.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/json.hpp"
#include "common/log.hpp"
#include "common/result.hpp"
#include "network/broadcast_commands.hpp"
#include "network/websocket_message.hpp"
#include "network/websocket_server.hpp"
#include "shell/station_harness.hpp"

extern char** environ;

namespace {

constexpr int kRelayFrames = 1000;
constexpr const char* kWarmUpMarker = "\"source\":\"bench-warm-up\"";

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
  // With a `marker`, only frames that hold it count: a real station's own
  // LAN traffic reaches the clients too.
  Client(net::io_context& io, Arrivals& arrivals, std::string marker = {})
      : ws_(net::make_strand(io)), arrivals_(arrivals), marker_(std::move(marker)) {}
  void connect(std::uint16_t port) {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    ws_.handshake("127.0.0.1", "/");
  }
  void start() { read(); }
  // One text frame, written on the client's strand beside its pending read.
  // A stream takes one write at a time: the last frame's write can still be
  // finishing when every client already has it, so a frame asked for
  // meanwhile waits for it (two writes at once lost a frame now and then).
  void send(std::shared_ptr<const std::string> text) {
    net::post(ws_.get_executor(), [self = shared_from_this(), text] {
      self->queued_.push_back(text);
      if (self->queued_.size() == 1) self->write_next();
    });
  }
  void close() {
    beast::error_code ec;
    ws_.next_layer().close(ec);
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->error_ = ec.message();
        return;
      }
      const std::string text = beast::buffers_to_string(self->buffer_.data());
      const bool counts = self->marker_.empty() || text.find(self->marker_) != std::string::npos;
      self->buffer_.consume(self->buffer_.size());
      if (counts) {
        ++self->got_;
        self->arrivals_.add();
      } else if (text.find(kWarmUpMarker) != std::string::npos) {
        self->warmed_ = true;
      } else {
        ++self->other_;
      }
      self->read();
    });
  }
  void write_next() {
    ws_.text(true);
    ws_.async_write(net::buffer(*queued_.front()), [self = shared_from_this()](beast::error_code, std::size_t) {
      self->queued_.pop_front();
      if (!self->queued_.empty()) self->write_next();
    });
  }
  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queued_;
  Arrivals& arrivals_;
  std::string marker_;

 public:
  // Frames counted and others; the read's error once it ended. Read only
  // after a failed wait, for the report.
  std::atomic<std::uint64_t> got_{0}, other_{0};
  std::atomic<bool> warmed_{false};  // a warm-up frame came
  std::string error_;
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

  // With `external_port`, the clients connect to that server instead of
  // starting the station's.
  explicit Setup(int n, std::optional<std::uint16_t> external_port = std::nullopt, std::string marker = {}) {
    server_guard.emplace(net::make_work_guard(server_io));
    client_guard.emplace(net::make_work_guard(client_io));
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { server_io.run(); });
    // Two client threads, unless CVL_FANOUT_CLIENT_THREADS says otherwise
    // (one reads as a page's single script thread does).
    const char* client_threads = std::getenv("CVL_FANOUT_CLIENT_THREADS");
    for (int i = 0; i < (client_threads != nullptr ? std::max(1, std::atoi(client_threads)) : 2); ++i)
      threads.emplace_back([this] { client_io.run(); });
    std::uint16_t port = 0;
    if (external_port) {
      port = *external_port;
    } else {
      cvl::WebSocketServerLimits limits;
      auto started = cvl::start_websocket_server(state, 0, server_io, limits);
      close_listener = started->close_listener;
      port = started->port;
    }
    for (int i = 0; i < n; ++i) {
      auto c = std::make_shared<Client>(client_io, arrivals, marker);
      c->connect(port);
      c->start();
      clients.push_back(c);
    }
    if (!external_port)
      while (state.sender->channel->receiver_count() < static_cast<std::size_t>(n))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Setup() {
    for (auto& c : clients) net::post(client_io, [c] { c->close(); });
    if (close_listener) close_listener();
    server_guard.reset();
    client_guard.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server_io.stop();
    client_io.stop();
    for (auto& t : threads) t.join();
  }

  // Who is missing frames, for a failed wait.
  std::string missing(std::uint64_t each) const {
    std::string text;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      const auto& c = *clients[i];
      if (c.got_ >= each) continue;
      text += " client " + std::to_string(i) + ": " + std::to_string(c.got_.load()) + " of " + std::to_string(each) +
              " (" + std::to_string(c.other_.load()) + " others" + (c.error_.empty() ? "" : ", " + c.error_) + ")";
    }
    return text;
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

// The Node reference server, started once for the whole run.
struct NodeServer {
  pid_t pid = -1;
  int stdin_fd = -1;
  std::uint16_t port = 0;
};
NodeServer node_server;

void start_node_server() {
  const std::filesystem::path source = CVL_SOURCE_DIR;
  int to_child[2];
  int from_child[2];
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);
  std::string script = (source / "bench" / "websocket_fanout_node.mjs").string();
  std::vector<char*> argv = {const_cast<char*>("node"), script.data(), nullptr};
  int rc = posix_spawnp(&node_server.pid, "node", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (rc != 0) {
    node_server.pid = -1;
    ::close(to_child[1]);
    ::close(from_child[0]);
    return;
  }
  node_server.stdin_fd = to_child[1];
  std::string line;
  char c = 0;
  while (::read(from_child[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  ::close(from_child[0]);
  node_server.port = static_cast<std::uint16_t>(std::atoi(line.c_str()));
}

void stop_node_server() {
  if (node_server.pid <= 0) return;
  ::close(node_server.stdin_fd);
  int status = 0;
  ::waitpid(node_server.pid, &status, 0);
}

// The real program, started once for the whole run with --station; its
// LAN server's port, or 0.
std::optional<cvl::testing::Station> station;
std::uint16_t station_port = 0;

void start_real_station() {
  setenv("CVL_SOURCE_DIR", CVL_SOURCE_DIR, 0);
  station.emplace("cvl-bench-fanout");
  if (!station->standin().ready()) {
    std::fprintf(stderr, "the cloud stand-in did not start (port 5000 taken, or npm ci in tools/cloud-standin?)\n");
    return;
  }
  const std::string started = station->start({});
  if (!started.empty()) {
    std::fprintf(stderr, "the station did not start: %s\n", started.c_str());
    return;
  }
  const int port = cvl::testing::free_loopback_port();
  const auto answer = station->driver().execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.__CVL_HOST__.invoke('start_local_websocket_server', {port: " +
      std::to_string(port) +
      ", deviceName: 'bench', deviceType: 'pos'}).then(() => done('started'), (e) => done(String(e)));");
  if (answer != "started") {
    std::fprintf(stderr, "the station's LAN server did not start: %s\n", answer.dump().c_str());
    return;
  }
  station_port = static_cast<std::uint16_t>(port);
}

constexpr const char* kBenchMarker = "\"source\":\"bench\"";

// The Node client harness against `port`: one figure per frame, in µs, or
// the reason it gave none.
cvl::Result<std::vector<double>> node_harness(std::uint16_t port, int clients) {
  const std::filesystem::path script = std::filesystem::path(CVL_SOURCE_DIR) / "bench" / "websocket_fanout_clients.mjs";
  const std::string command = "node '" + script.string() + "' " + std::to_string(port) + " " + std::to_string(clients) +
                              " " + std::to_string(kRelayFrames) + " 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return cvl::error("node did not start");
  std::string out;
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, got);
  ::pclose(pipe);
  const auto line = out.rfind("{\"");
  const cvl::json answer = line == std::string::npos ? cvl::json() : cvl::json::parse(out.substr(line), nullptr, false);
  if (!answer.is_object() || !answer.contains("micros")) return cvl::error("the Node harness said: " + out);
  return answer["micros"].get<std::vector<double>>();
}

// One client of the harness sends a valid station message; the server relays
// it to every client, the sender included. The time until the last has it.
void BM_RelayLatency(benchmark::State& bench) {
  const auto server = bench.range(0);
  const auto harness = bench.range(1);
  const int n = static_cast<int>(bench.range(2));
  std::optional<std::uint16_t> external;
  if (server == 1) {
    if (node_server.port == 0) {
      bench.SkipWithError("the Node server did not start (node on PATH, npm ci in bench/?)");
      return;
    }
    external = node_server.port;
  } else if (server == 2) {
    if (station_port == 0) {
      bench.SkipWithError("no real station (run with --station; it needs Xvfb, WebKitWebDriver and port 5000)");
      return;
    }
    external = station_port;
  }
  if (harness == 1) {
    if (!external) {
      bench.SkipWithError("the Node clients run against another process's server only");
      return;
    }
    auto micros = node_harness(*external, n);
    if (!micros) {
      bench.SkipWithError(micros.error().c_str());
      return;
    }
    std::size_t i = 0;
    for (auto _ : bench) bench.SetIterationTime((*micros)[i++ % micros->size()] / 1e6);
    bench.counters["median_us"] = percentile(*micros, 0.5);
    bench.counters["p99_us"] = percentile(*micros, 0.99);
    return;
  }
  std::optional<Setup> s;
  s.emplace(n, external, kBenchMarker);
  cvl::WebSocketMessage message{
      "order_status_update", {{"order_id", "order-1"}, {"status", "ready"}}, "bench", cvl::websocket_timestamp_now()};
  auto text = std::make_shared<const std::string>(*cvl::websocket_message_text(message));
  // A client's handshake completes a moment before its server side listens
  // to the channel: warm-up frames (not counted) go out every 100 ms until
  // every client has had one, which proves every connection is served.
  message.source = "bench-warm-up";
  auto warm_up = std::make_shared<const std::string>(*cvl::websocket_message_text(message));
  const auto warm_until = Clock::now() + std::chrono::seconds(30);
  auto all_warm = [&] {
    return std::all_of(s->clients.begin(), s->clients.end(), [](const auto& c) { return c->warmed_.load(); });
  };
  while (!all_warm() && Clock::now() < warm_until) {
    s->clients.front()->send(warm_up);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!all_warm()) {
    std::string cold;
    for (std::size_t i = 0; i < s->clients.size(); ++i)
      if (!s->clients[i]->warmed_) cold += " " + std::to_string(i);
    bench.SkipWithError(("no warm-up frame reached the clients" + cold).c_str());
    return;
  }
  std::uint64_t expected = 0;
  std::vector<double> micros;
  for (auto _ : bench) {
    expected += n;
    s->arrivals.target = expected;
    auto t0 = Clock::now();
    s->clients.front()->send(text);
    if (!s->arrivals.wait_for(expected)) {
      bench.SkipWithError(("a client did not get the frame:" + s->missing(expected / n)).c_str());
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(s->arrivals.last - t0).count());
    bench.SetIterationTime(micros.back() / 1e6);
  }
  if (!micros.empty()) {
    bench.counters["median_us"] = percentile(micros, 0.5);
    bench.counters["p99_us"] = percentile(micros, 0.99);
  }
}
// The Node harness serves the two servers in other processes; the in-process
// server has the Beast clients only.
void relay_cases(benchmark::internal::Benchmark* b) {
  for (int clients : {10, 50, 200}) {
    b->Args({0, 0, clients});
    for (int server : {1, 2})
      for (int harness : {0, 1}) b->Args({server, harness, clients});
  }
}
BENCHMARK(BM_RelayLatency)
    ->ArgNames({"server", "harness", "clients"})
    ->Apply(relay_cases)
    ->Iterations(kRelayFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Keep the reports on the real standard output; the server's log lines go
  // to a file, as a station's do.
  int report_fd = ::dup(STDOUT_FILENO);
  const char* named = std::getenv("CVL_FANOUT_LOG");
  std::string log_path =
      named != nullptr ? named : (std::filesystem::temp_directory_path() / "cvl-fanout-log.XXXXXX").string();
  int log_fd =
      named != nullptr ? ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : ::mkstemp(log_path.data());
  ::dup2(log_fd, STDOUT_FILENO);
  std::ofstream report("/dev/fd/" + std::to_string(report_fd));
  start_node_server();
  const auto with_station =
      std::find_if(argv + 1, argv + argc, [](const char* a) { return std::string(a) == "--station"; });
  if (with_station != argv + argc) {
    std::rotate(with_station, with_station + 1, argv + argc);
    --argc;
    start_real_station();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&report);
  reporter.SetErrorStream(&report);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  station.reset();
  stop_node_server();
  cvl::log_flush();
  if (named == nullptr) std::filesystem::remove(log_path);
  return 0;
}
