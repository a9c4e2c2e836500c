// The page's print queue in the real station (automation mode, private
// Xvfb, WebKitWebDriver), with the receipt port on a loopback listener that
// stands in for a network printer:
//   - 200 POS receipts, one after the other, through the page's own
//     `enqueuePrintJob` (host queue, then one drain pass; its two steps
//     when the build has left it out of the chunk): time from the
//     call to the last byte at the listener (the connection closed), median
//     and p99, and the same span as the page sees it (until its drain pass
//     has marked the job printed);
//   - one drain pass over 10 jobs queued beforehand, timed inside the page.
// Figures are printed only. Run by hand: build/bench/bench_print_queue_station [receipts]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/app_paths.hpp"
#include "shell/station_harness.hpp"
#include "support/loopback_listener.hpp"

namespace fs = std::filesystem;
using namespace cvl;
using namespace cvl::testing;
using namespace std::chrono_literals;

namespace {

// The page's print-queue module as the web build named it.
std::string print_queue_chunk() {
  for (const auto& entry : fs::directory_iterator(fs::path(CVL_SOURCE_DIR) / "dist" / "assets")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("printQueue-", 0) == 0 && name.size() > 3 && name.substr(name.size() - 3) == ".js") return name;
  }
  return "";
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

std::string receipt_request(const std::string& number) {
  const json receipt = {{"id", "order-" + number},
                        {"order_number", number},
                        {"source", "pos"},
                        {"payment_method", "card"},
                        {"total", 9.6},
                        {"items", json::array({{{"name", "Flat white"}, {"quantity", 2}, {"price", 3.2}},
                                               {{"name", "Croissant"}, {"quantity", 1}, {"price", 3.2}}})}};
  return json({{"orderId", "order-" + number}, {"orderNumber", number}, {"template", "POS"}, {"receipt", receipt}})
      .dump();
}

int run(int receipts) {
  const fs::path station = executable_path().parent_path().parent_path() / "src" / "shell" / "corvella-manager";
  const std::string chunk = print_queue_chunk();
  if (chunk.empty()) {
    std::fprintf(stderr, "no printQueue chunk in dist/assets: build the web application first\n");
    return 1;
  }
  const fs::path root = fs::temp_directory_path() / ("cvl-bench-print-" + std::to_string(::getpid()));
  fs::create_directories(root / "home");
  struct Cleanup {
    fs::path root;
    ~Cleanup() { fs::remove_all(root); }
  } cleanup{root};

  VirtualDisplay display(root);
  if (display.display().empty()) return 1;
  const std::map<std::string, std::string> env = {{"DISPLAY", display.display()},
                                                  {"HOME", (root / "home").string()},
                                                  {"XDG_DATA_HOME", (root / "home" / "data").string()},
                                                  {"XDG_CACHE_HOME", (root / "home" / "cache").string()},
                                                  {"XDG_CONFIG_HOME", (root / "home" / "config").string()}};
  WebDriver driver(env, root / "driver.log");
  if (!driver.ready()) return 1;
  std::string failure;
  if (driver.new_session(station.string(), {"--automation"}, &failure).empty()) {
    std::fprintf(stderr, "the station did not start: %s\n", failure.c_str());
    return 1;
  }
  if (!poll_until(60s, [&] {
        return driver.execute("return document.readyState === 'complete' && typeof window.__CVL_HOST__;") == "object";
      })) {
    std::fprintf(stderr, "the page did not load\n");
    return 1;
  }

  testing_support::LoopbackListener printer;
  driver.execute("localStorage.setItem('print_settings', JSON.stringify({receiptPrinterPort: '127.0.0.1:" +
                 std::to_string(printer.port()) + "'})); return true;");
  // Until a screen calls it, the build leaves enqueuePrintJob out of the
  // chunk; its two steps then run here: the host's queue, then one pass.
  const std::string load =
      "const done = arguments[arguments.length - 1];"
      "import('/assets/" +
      chunk +
      "').then(m => { window.__pq = m;"
      " window.__enqueue = m.enqueuePrintJob ? (request) => m.enqueuePrintJob(request, () => {})"
      " : (request, args) => window.__CVL_HOST__.invoke('enqueue_print_job', args).then(() => m.drainPrintQueue());"
      " done(true); }, e => done(String(e)));";
  if (driver.execute_async(load) != true) {
    std::fprintf(stderr, "the print-queue module did not load\n");
    return 1;
  }

  std::vector<double> to_printer, in_page;
  for (int i = 0; i < receipts; ++i) {
    const std::string number = "B-" + std::to_string(1000 + i);
    const json args = {{"orderId", "order-" + number},
                       {"orderNumber", number},
                       {"template", "POS"},
                       {"payload", receipt_request(number)}};
    const std::string script =
        "const done = arguments[arguments.length - 1]; const t = performance.now();"
        "window.__enqueue(" +
        receipt_request(number) + ", " + args.dump() +
        ").then(() => done(performance.now() - t), e => done(String(e)));";
    auto start = std::chrono::steady_clock::now();
    json page = driver.execute_async(script, &failure);
    auto printed = printer.wait_for_connections(static_cast<std::size_t>(i) + 1, 30s);
    auto end = std::chrono::steady_clock::now();
    if (!page.is_number() || printed.size() != static_cast<std::size_t>(i) + 1) {
      std::fprintf(stderr, "receipt %d did not print: %s %s\n", i, page.dump().c_str(), failure.c_str());
      return 1;
    }
    to_printer.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    in_page.push_back(page.get<double>());
  }

  // Ten jobs waiting in the host's queue, then one pass.
  for (int i = 0; i < 10; ++i) {
    const json args = {{"orderId", "order-Q-" + std::to_string(i)},
                       {"orderNumber", "Q-" + std::to_string(i)},
                       {"template", "POS"},
                       {"payload", receipt_request("Q-" + std::to_string(i))}};
    driver.execute_async(
        "const done = arguments[arguments.length - 1];"
        "window.__CVL_HOST__.invoke('enqueue_print_job', " +
        args.dump() + ").then(() => done(true), e => done(String(e)));");
  }
  json pass = driver.execute_async(
      "const done = arguments[arguments.length - 1]; const t = performance.now();"
      "window.__pq.drainPrintQueue().then(r => done({ms: performance.now() - t, ok: r.ok}), e => done(String(e)));");
  driver.delete_session();

  std::printf("receipts through the page's print queue: %d\n", receipts);
  std::printf("  call to last byte at the printer: median %.1f ms, p99 %.1f ms\n", percentile(to_printer, 0.5),
              percentile(to_printer, 0.99));
  std::printf("  call to job marked printed (in the page): median %.1f ms, p99 %.1f ms\n", percentile(in_page, 0.5),
              percentile(in_page, 0.99));
  if (pass.is_object())
    std::printf("one drain pass over 10 queued jobs: %.1f ms (%d printed)\n", pass["ms"].get<double>(),
                pass["ok"].get<int>());
  else
    std::printf("drain pass failed: %s\n", pass.dump().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int receipts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  return run(receipts);
}
