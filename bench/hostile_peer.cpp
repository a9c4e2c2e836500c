// What a hostile LAN peer and slow devices cost the host:
// - parsing a frame of ~1 MiB holding 95,000 keys, through the host's reader
//   and through nlohmann's own ordered builder (what the host used before);
// - the time until another station's update reaches a listener while two
//   such frames arrive, on the real LAN server;
// - resident memory after 300 frames of 1 MiB from one peer, and after it left;
// - create_order_local_first latency while 32 downloads hang on a loopback
//   server that never answers (the blocking pool full).
//
//   bench_hostile_peer --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/dispatcher.hpp"
#include "common/json_reader.hpp"
#include "common/log.hpp"
#include "common/runtime.hpp"
#include "host/command_table.hpp"
#include "host/host_service_commands.hpp"
#include "network/websocket_message.hpp"
#include "network/websocket_server.hpp"
#include "store/database_setup.hpp"
#include "store/store_commands.hpp"

namespace {

using namespace cvl;
namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Builds an object whose keys are the hex forms of 0 to keys-1, so no two are alike, inside a full
// message envelope. For 95,000 keys the entries alone come to about 880,000 bytes.
std::string frame_of_many_keys(int keys) {
  std::string data = "{";
  char key[16];
  for (int i = 0; i < keys; ++i) {
    // The comma goes before every entry but the first: i = 0 gives "0":0 and i = 255 gives
    // ,"ff":0. Even eight hex digits need only 14 bytes with the terminator, so 16 hold any index.
    std::snprintf(key, sizeof key, "%s\"%x\":0", i ? "," : "", i);
    data += key;
  }
  data += "}";
  return R"({"message_type":"big","data":)" + data + R"(,"source":"peer","timestamp":"t"})";
}

void BM_ParseFrameOfManyKeys(benchmark::State& state) {
  const std::string frame = frame_of_many_keys(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(parse_websocket_message(frame));
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_ParseFrameOfManyKeys)->Arg(16000)->Arg(95000)->Unit(benchmark::kMillisecond);

// The builder the host used before: every key goes through the ordered
// object's linear lookup.
void BM_ParseFrameOfManyKeysOrderedBuilder(benchmark::State& state) {
  const std::string frame = frame_of_many_keys(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(frame));
}
// Each new key is compared with all earlier ones, so 95,000 keys cost about 4.5 billion
// comparisons. The fixed single iteration keeps the library from repeating that to fill its
// minimum time.
BENCHMARK(BM_ParseFrameOfManyKeysOrderedBuilder)->Arg(16000)->Arg(95000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A blocking client on loopback.
class Peer {
 public:
  explicit Peer(std::uint16_t port) : ws_(io_) {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    ws_.read_message_max(64u << 20);
    ws_.handshake("127.0.0.1", "/");
    ws_.text(true);
  }
  void send(const std::string& text) { ws_.write(net::buffer(text)); }
  std::string read() {
    beast::flat_buffer buffer;
    ws_.read(buffer);
    return beast::buffers_to_string(buffer.data());
  }
  // Drops the TCP connection without a WebSocket closing handshake. The error-code overload keeps
  // a failed close from throwing out of the destructor.
  ~Peer() {
    beast::error_code ec;
    ws_.next_layer().close(ec);
  }

 private:
  net::io_context io_;
  beast::websocket::stream<tcp::socket> ws_;
};

// The LAN server on two threads of its own, its log going nowhere.
struct Server {
  net::io_context io;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> guard{net::make_work_guard(io)};
  std::vector<std::thread> threads;
  WebSocketState state;
  std::function<void()> close_listener;
  std::uint16_t port = 0;
  int saved_stdout = -1;

  // Swaps descriptor 1 itself, so output by any route goes to /dev/null. Both flushes come first,
  // or text still buffered from the benchmark's report would be lost. The work guard already
  // exists when the threads start; without it run() could return before the listener has queued
  // anything. Port 0 lets the system choose a free port, which clients read from the port field.
  Server() {
    log_flush();
    std::fflush(stdout);
    saved_stdout = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
    auto started = start_websocket_server(state, 0, io);
    close_listener = started->close_listener;
    port = started->port;
  }
  // Waits for exactly n, so it serves both for peers joining and for peers leaving. There is no
  // time limit: n must match the number of connections the caller holds open.
  void wait_for_receivers(std::size_t n) {
    while (state.sender->channel->receiver_count() != n) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Order matters: the listener closes and the guard goes first, the pause gives handlers time to
  // finish, and stop() then makes run() return so that the joins end. Standard output is restored
  // only after the log is flushed, so the server's last lines still go to /dev/null.
  ~Server() {
    close_listener();
    guard.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    io.stop();
    for (auto& t : threads) t.join();
    log_flush();
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
  }
};

// All three clients receive all three messages of a round, the senders their own included. Each
// queue must be emptied before the next round, or an old update would be timed as the new one.
void BM_PeerUpdateBesideTwoFramesOfManyKeys(benchmark::State& state) {
  Server server;
  Peer listener(server.port);
  Peer sender(server.port);
  Peer station(server.port);
  server.wait_for_receivers(3);
  const std::string big = frame_of_many_keys(95000);
  for (auto _ : state) {
    sender.send(big);
    sender.send(big);
    // The clock starts once both large writes have returned, so the figure leaves out the time
    // spent sending them.
    const auto sent = Clock::now();
    station.send(R"(["order_status_update",{"order_id":"Q"},"till","t"])");
    std::optional<double> update_ms;
    int bigs = 0;
    // Reads on until both large frames and the update are in, whatever their order; the time is
    // taken when the update arrives.
    while (bigs < 2 || !update_ms) {
      const std::string text = listener.read();
      if (text.find(R"("message_type":"big")") != std::string::npos)
        ++bigs;
      else if (!update_ms)
        update_ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    }
    for (int i = 0; i < 3; ++i) (void)station.read();  // its own copy of the three
    for (int i = 0; i < 3; ++i) (void)sender.read();
    // Manual time is in seconds: an update after 12 ms is reported as 0.012.
    state.SetIterationTime(*update_ms / 1000.0);
  }
}
BENCHMARK(BM_PeerUpdateBesideTwoFramesOfManyKeys)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The second number in statm is the resident size in pages: 25,600 pages of 4,096 bytes give 100
// MB. The result is 0 if the file cannot be opened or parsed.
double resident_mb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%lu %lu", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Server and clients share this process, so the clients' buffers count too. Both clients read each
// frame before the next is sent, which keeps a backlog of unread frames out of the figures.
void BM_ResidentMemoryAfterALargeFramePeer(benchmark::State& state) {
  Server server;
  Peer listener(server.port);
  server.wait_for_receivers(1);
  const std::string frame =
      R"({"message_type":"big","data":[")" + std::string(1000000, 'x') + R"("],"source":"peer","timestamp":"t"})";
  for (auto _ : state) {
    const double quiet = resident_mb();
    double during = 0;
    {
      Peer peer(server.port);
      server.wait_for_receivers(2);
      for (int i = 0; i < 300; ++i) {
        peer.send(frame);
        (void)listener.read();
        (void)peer.read();
      }
      during = resident_mb();
    }
    // The peer's destructor has closed its socket, but the server notices on its own threads. The
    // count must fall back to the listener alone before the memory left behind is read.
    server.wait_for_receivers(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    state.counters["quiet_MB"] = quiet;
    state.counters["after_300_frames_MB"] = during - quiet;
    state.counters["after_peer_left_MB"] = resident_mb() - quiet;
  }
}
BENCHMARK(BM_ResidentMemoryAfterALargeFramePeer)->Iterations(1)->Unit(benchmark::kMillisecond);

// Accepts connections and never answers them.
class SilentServer {
 public:
  SilentServer() : acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    // The first accept is queued before the thread starts, so run() has work and does not return
    // at once.
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~SilentServer() {
    // The close is posted because the accept handler uses the same sockets on the io thread.
    // Closing the acceptor ends the pending accept with an error, no new one is queued, and run()
    // returns for the join.
    net::post(io_, [this] {
      beast::error_code ec;
      acceptor_.close(ec);
      for (auto& s : held_) s.close(ec);
    });
    thread_.join();
  }
  std::uint16_t port() const { return port_; }

 private:
  void accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket s) {
      if (ec) return;
      // The socket is kept because destroying it would close the connection and end the download.
      held_.push_back(std::move(s));
      accept();
    });
  }
  net::io_context io_;
  tcp::acceptor acceptor_;
  std::vector<tcp::socket> held_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// Argument 1 runs the order command on the blocking pool, beside the
// downloads, as the command table had it before.
void BM_CreateOrderWhileDownloadsHang(benchmark::State& state) {
  static std::vector<CommandRow> table;
  // Refilled on each call, so the row changed for argument 1 does not carry over into a later run.
  table = host_command_table();
  for (auto& row : table)
    if (row.name == "create_order_local_first" && state.range(0) == 1) row.runs_on = RunsOn::blocking;
  const auto folder = std::filesystem::temp_directory_path() / ("cvl-bench-hang-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::vector<double> micros;
  {
    CommandRegistry registry(table);
    register_store_commands(registry);
    register_host_service_commands(registry);
    ManagedStates states;
    states.manage(std::make_shared<DbState>(*open_local_database(folder)));
    // Ends after the silent server, which lets the hanging downloads fail.
    Runtime runtime(4, 32, 2, 4, 2);
    SilentServer silent;
    Dispatcher dispatcher(registry, states, runtime, nullptr);
    auto invoke = [&](const std::string& name, json args) {
      // A promise cannot be copied, so the callback shares ownership of it; it also stays alive if
      // the answer comes after invoke has returned.
      auto answer = std::make_shared<std::promise<Result<json>>>();
      auto future = answer->get_future();
      dispatcher.invoke({name, std::move(args), "main", [answer](Result<json> r) { answer->set_value(std::move(r)); }});
      return future;
    };
    std::vector<std::future<Result<json>>> downloads;
    for (int i = 0; i < 32; ++i)
      downloads.push_back(
          invoke("download_file", {{"url", "http://127.0.0.1:" + std::to_string(silent.port()) + "/"}}));
    // Gives the downloads time to occupy their threads before the first order is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const json order = {{"id", ""},
                        {"items", json::array({{{"product_id", "p1"}, {"quantity", 1}, {"line_total", 4.5}}})},
                        {"total", 4.5},
                        {"status", "Pending"},
                        {"payment_method", "card"}};
    for (auto _ : state) {
      const auto start = Clock::now();
      auto created = invoke("create_order_local_first", {{"order", order}});
      if (created.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        state.SkipWithError("no answer within 20 s");
        break;
      }
      benchmark::DoNotOptimize(created.get());
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  // The folder goes only after the block above has destroyed the states holding the database.
  std::filesystem::remove_all(folder);
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  // With 200 sorted samples the median is index 100 and p99 index 198 (200 * 99 / 100).
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
// The command is answered on other threads while this one waits, so real time is reported, not
// this thread's CPU time.
BENCHMARK(BM_CreateOrderWhileDownloadsHang)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
