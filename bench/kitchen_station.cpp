// The kitchen screen in the real station (automation mode, private Xvfb,
// WebKitWebDriver) against the cloud stand-in, holding 200 open orders:
//   - a LAN "new_order" frame sent to the station's own LAN server until its
//     card is on screen;
//   - an order created in the cloud (the hub's "OrderCreated") until its card
//     is in the merged list on screen;
// median and p99 of each. The page notes when each card first appears (a
// mutation observer, on the same clock as this program). Figures are printed
// only. Run by hand, under the lock of the stand-in's port 5000 (it also
// binds the LAN port 8765):
//   flock /tmp/cvl-port5000.lock build/bench/bench_kitchen_station [events]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/app_paths.hpp"
#include "kitchen_lan.hpp"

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

double now_ms() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

// Every card's first appearance, by order id, in the page's window.__cvlSeen.
constexpr const char* kWatchCards = R"JS(
window.__cvlSeen = {};
const note = () => {
  for (const card of document.querySelectorAll('[data-order-id]')) {
    const id = card.getAttribute('data-order-id');
    if (!(id in window.__cvlSeen)) window.__cvlSeen[id] = Date.now();
  }
};
note();
new MutationObserver(note).observe(document.body, { subtree: true, childList: true });
return Object.keys(window.__cvlSeen).length;
)JS";

void report(const char* what, const std::vector<double>& spans) {
  if (spans.empty()) return void(std::printf("%s: no figures\n", what));
  std::printf("%s: n=%zu median %.0f ms, p99 %.0f ms\n", what, spans.size(), percentile(spans, 0.5),
              percentile(spans, 0.99));
}

int run(int events) {
  const fs::path root = fs::temp_directory_path() / ("cvl-bench-kitchen-" + std::to_string(::getpid()));
  fs::create_directories(root / "home");
  StationFolder cleanup{root};

  CloudStandin standin(root / "standin.log");
  if (!standin.ready()) return 1;
  const auto [token, tenant] = CloudStandin::sign_in("cashier");
  if (token.empty()) return std::fprintf(stderr, "the demo cashier could not sign in\n"), 1;
  const std::string orders_url = CloudStandin::url() + "/api/orders?tenantId=" + tenant;
  auto create = [&] {
    return http_request("POST", orders_url,
                        {{"items", json::array({{{"productId", "prd-cola"}, {"quantity", 1}}})},
                         {"orderType", "takeaway"},
                         {"source", "pos"}},
                        token);
  };
  for (int i = 0; i < 200; ++i)
    if (create().status != 201) return std::fprintf(stderr, "could not create the open orders\n"), 1;

  VirtualDisplay display(root);
  if (display.display().empty()) return 1;
  WebDriver driver(private_station_env(root, display.display()), root / "driver.log");
  if (!driver.ready()) return 1;
  const fs::path station = executable_path().parent_path().parent_path() / "src" / "shell" / "corvella-manager";
  std::string failure;
  if (driver.new_session(station.string(), {"--automation", "--mode=kitchen"}, &failure).empty())
    return std::fprintf(stderr, "%s\n", failure.c_str()), 1;
  if (!sign_in_demo_role(driver, "chef", 60s).empty()) return 1;
  if (!poll_until(60s, [&] {
        return driver.execute("return document.querySelectorAll('[data-order-id]').length >= 200;") == true;
      }))
    return std::fprintf(stderr, "the board never held 200 orders\n"), 1;
  std::fprintf(stderr, "board holds %s cards\n", driver.execute(kWatchCards).dump().c_str());

  auto seen_at = [&](const std::string& id) -> double {
    json at;
    poll_until(30s, [&] {
      at = driver.execute("return window.__cvlSeen[" + json(id).dump() + "] ?? null;");
      return at.is_number();
    });
    return at.is_number() ? at.get<double>() : -1;
  };

  // The LAN feed: the board listens on this station's own server.
  std::vector<double> lan, relay;
  {
    const auto client = lan_peer(8765, 30s);
    if (!client) return std::fprintf(stderr, "no LAN server on 8765\n"), 1;
    // A second peer on the server splits the span: the server's relay, then the page.
    WsTestClient watcher(8765, 10000);
    // Frames reach only peers connected at the time: wait until the board's
    // own listener is (it starts 2 s after sign-in and retries), then time.
    const bool listening = poll_until(60s, [&] {
      client->send(lan_order_frame("lan-warm-up", "W").dump());
      return poll_until(3s, [&] { return driver.execute("return 'lan-warm-up' in window.__cvlSeen;") == true; });
    });
    if (!listening) return std::fprintf(stderr, "the board never heard the LAN server\n"), cleanup.keep = true, 1;
    for (int i = 0; i < events; ++i) {
      const std::string id = "lan-bench-" + std::to_string(i);
      const json frame = lan_order_frame(id, "L" + std::to_string(i));
      const double sent = now_ms();
      client->send(frame.dump());
      while (auto text = watcher.read()) {
        if (text->find(json(id).dump()) == std::string::npos) continue;
        relay.push_back(now_ms() - sent);
        break;
      }
      const double at = seen_at(id);
      if (at < 0) {
        std::fprintf(stderr, "no card for the LAN order %s\n", id.c_str());
        cleanup.keep = true;
        break;
      }
      lan.push_back(at - sent);
    }
  }
  report("LAN frame to card", lan);
  report("  of which the server's relay to another peer", relay);

  std::vector<double> hub;
  for (int i = 0; i < events; ++i) {
    const double sent = now_ms();
    auto made = create();
    if (made.status != 201) continue;
    const double at = seen_at(made.body.value("id", ""));
    if (at < 0) {
      std::fprintf(stderr, "no card for the cloud order %s\n", made.body.value("id", "").c_str());
      cleanup.keep = true;
      break;
    }
    hub.push_back(at - sent);
  }
  report("cloud order (hub event) to card", hub);
  driver.delete_session();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The stand-in is found through the source tree, this build's unless told otherwise.
  ::setenv("CVL_SOURCE_DIR", CVL_SOURCE_DIR, 0);
  return run(argc > 1 ? std::max(1, std::atoi(argv[1])) : 100);
}
