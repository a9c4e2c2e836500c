// The program's memory through large cloud answers: the real station
// (automation mode, private Xvfb, WebKitWebDriver) sends the page's requests
// through the host's HTTP facility, as the page's cloud client does, to a
// loopback server on 127.0.0.1:1420 (a port the facility admits) that
// answers JSON lists of orders: one of 20 MB, three of 100 MB, each with its
// length announced, one of 100 MB in chunks with no length, and the 20 MB
// one again. After each
// answer the high-water mark of the program's resident memory (VmHWM of its
// UI process, where the host runs) is read; the page keeps only the answer's
// length. With a second program (an earlier build, say) the two are started
// in turn, a fresh station each round, so both are measured in one run.
// Figures are printed only. Run by hand, with port 1420 free (or under
// tests/support/own_network.sh, which gives the run a loopback of its own):
//   build/bench/bench_http_answers_station [rounds] [other corvella-manager]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/app_paths.hpp"
#include "shell/station_harness.hpp"
#include "station_processes.hpp"
#include "support/loopback_http_server.hpp"

namespace fs = std::filesystem;
using namespace cvl;
using namespace cvl::testing;
using cvl::testing_support::CannedResponse;
using cvl::testing_support::LoopbackHttpServer;
using cvl::testing_support::PlainTcpTransport;
using cvl::testing_support::RecordedRequest;
using namespace std::chrono_literals;

namespace {

constexpr int kPort = 1420;
constexpr std::size_t kLarge = 100'000'000;
constexpr std::size_t kFits = 20'000'000;

// "[" orders "]" of exactly `bytes` bytes, padded with blanks (still JSON).
std::string order_list(std::size_t bytes) {
  const std::string order = R"({"id":"ord-7f3a","orderNumber":"ORD-20261218-7F3A","status":"Pending","total":23.4,)"
                            R"("items":[{"productId":"prd-margherita","name":"Margherita","quantity":2,"price":9.5}]})";
  std::string body = "[";
  while (body.size() + order.size() + 2 <= bytes) {
    if (body.size() > 1) body += ',';
    body += order;
  }
  body.append(bytes - body.size() - 1, ' ');
  body += ']';
  return body;
}

// The loopback cloud: "/orders?bytes=N" answers the list of N bytes with its
// length announced, "/orders-chunked?bytes=N" in chunks with none.
LoopbackHttpServer::Handler order_lists() {
  auto large = std::make_shared<const std::string>(order_list(kLarge));
  auto fits = std::make_shared<const std::string>(order_list(kFits));
  return [large, fits](const RecordedRequest& request) {
    const auto at = request.target.find("bytes=");
    const std::size_t bytes = at == std::string::npos ? 0 : std::strtoull(request.target.c_str() + at + 6, nullptr, 10);
    CannedResponse answer;
    answer.headers = {{"Content-Type", "application/json"}};
    answer.body = bytes == kFits ? *fits : *large;
    answer.chunked = request.target.rfind("/orders-chunked", 0) == 0;
    return answer;
  };
}

// A line of /proc/<pid>/status in MB ("VmHWM", "VmRSS"), 0 when it is gone.
double status_mb(const std::string& pid, const std::string& field) {
  return static_cast<double>(proc_status_kb(pid, field)) / 1024.0;
}

// The pid of the station's process whose name starts with `prefix`, or empty.
std::string pid_of(const WebDriver& driver, const std::string& prefix) {
  for (const auto& [name, pid] : station_processes(driver))
    if (name.rfind(prefix, 0) == 0) return pid;
  return "";
}

struct Step {
  std::string what;
  json outcome;  // {ok, status, length, ms} or {ok:false, error, ms}
  double hwm = 0, rss = 0, web_hwm = 0;
};

struct Run {
  double start_hwm = 0, start_rss = 0;
  std::vector<Step> steps;
};

// One request from the page through the host's HTTP facility; the page keeps only the length.
json fetch_in_page(WebDriver& driver, const std::string& url) {
  driver.execute(
      "window.__cvlAnswer = null; const t0 = performance.now();"
      "window.__CVL_HOST__.http.fetch({method: 'GET', url: " +
      json(url).dump() +
      ", headers: {}, responseType: 'text', timeoutSeconds: 120}).then("
      "a => { window.__cvlAnswer = {ok: true, status: a.status,"
      "  length: typeof a.data === 'string' ? a.data.length : -1, ms: Math.round(performance.now() - t0)}; },"
      "e => { window.__cvlAnswer = {ok: false, error: String(e), ms: Math.round(performance.now() - t0)}; });"
      "return true;");
  json answer;
  poll_until(180s, [&] {
    answer = driver.execute("return window.__cvlAnswer;");
    return answer.is_object();
  });
  return answer;
}

std::optional<Run> measure(WebDriver& driver, const fs::path& program) {
  if (const auto failed = start_station(driver, {"--automation", "--mode=admin"}, 60s, program); !failed.empty()) {
    std::fprintf(stderr, "%s\n", failed.c_str());
    return std::nullopt;
  }
  // Start-up's own peak is behind the station once its page has settled.
  std::this_thread::sleep_for(5s);
  const std::string pid = pid_of(driver, "corvella-manag");
  if (pid.empty()) return std::fprintf(stderr, "no program process\n"), std::nullopt;
  Run run{status_mb(pid, "VmHWM"), status_mb(pid, "VmRSS"), {}};
  const std::string base = "http://127.0.0.1:" + std::to_string(kPort);
  const std::string fits = base + "/orders?bytes=" + std::to_string(kFits);
  const std::string large = base + "/orders?bytes=" + std::to_string(kLarge);
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"20 MB", fits},
      {"100 MB", large},
      {"100 MB", large},
      {"100 MB", large},
      {"100 MB, chunked", base + "/orders-chunked?bytes=" + std::to_string(kLarge)},
      {"20 MB", fits},
  };
  for (const auto& [what, url] : steps) {
    Step step{what, fetch_in_page(driver, url)};
    step.hwm = status_mb(pid, "VmHWM");
    step.rss = status_mb(pid, "VmRSS");
    step.web_hwm = status_mb(pid_of(driver, "WebKitWebProces"), "VmHWM");
    std::fprintf(stderr, "  %s: %s, VmHWM %.0f MB\n", what.c_str(), step.outcome.dump().c_str(), step.hwm);
    run.steps.push_back(std::move(step));
  }
  driver.delete_session();
  return run;
}

std::string outcome_text(const json& o) {
  if (!o.is_object()) return "no answer";
  if (o.value("ok", false))
    return "arrived, " + std::to_string(o.value("length", 0L)) + " characters, " + std::to_string(o.value("ms", 0L)) +
           " ms";
  return "refused in " + std::to_string(o.value("ms", 0L)) + " ms: " + o.value("error", std::string());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  std::vector<fs::path> programs = {executable_path().parent_path().parent_path() / "src" / "shell" /
                                    "corvella-manager"};
  if (argc > 2) programs.emplace_back(argv[2]);

  LoopbackHttpServer server(order_lists(), "127.0.0.1", std::make_shared<PlainTcpTransport>(), kPort);
  if (server.port() != kPort) return std::fprintf(stderr, "port %d is taken\n", kPort), 1;
  const fs::path root = fs::temp_directory_path() / ("cvl-bench-http-answers-" + std::to_string(::getpid()));
  fs::create_directories(root / "home");
  StationFolder cleanup{root};
  VirtualDisplay display(root);
  if (display.display().empty()) return 1;
  WebDriver driver(private_station_env(root, display.display()), root / "driver.log");
  if (!driver.ready()) return 1;

  for (int round = 1; round <= rounds; ++round) {
    for (const auto& program : programs) {
      std::fprintf(stderr, "round %d, %s\n", round, program.c_str());
      const auto run = measure(driver, program);
      if (!run) return cleanup.keep = true, 1;
      std::printf("round %d, %s: VmHWM %.0f MB once the page settled (VmRSS %.0f MB)\n", round, program.c_str(),
                  run->start_hwm, run->start_rss);
      std::printf("  answer | outcome | VmHWM, over the settled page | VmRSS | web process VmHWM\n");
      for (const auto& s : run->steps)
        std::printf("  %s | %s | %.0f MB, %+.0f MB | %.0f MB | %.0f MB\n", s.what.c_str(),
                    outcome_text(s.outcome).c_str(), s.hwm, s.hwm - run->start_hwm, s.rss, s.web_hwm);
    }
  }
  return 0;
}
