// The kitchen station's memory over a long day: the real station (automation
// mode, private Xvfb, WebKitWebDriver) in kitchen mode, signed in as the demo
// chef against the cloud stand-in, takes orders one after the other (500 by
// default): each is created in the cloud (the hub's "OrderCreated"), every
// fourth also comes as a LAN "new_order" frame of its own, and once more than
// 30 are open the oldest card is worked through the board's buttons (start,
// ready, served) as a chef does. After every 50 orders the board is left to
// settle and the RSS of the station's processes (the program and its WebKit
// processes) is read. Figures are printed only. Run by hand, under the lock
// of the stand-in's port 5000 (it also binds the LAN port 8765):
//   flock /tmp/cvl-port5000.lock build/bench/bench_kitchen_memory_station [orders]
// SETTLE_SECONDS (10) is the wait before each reading; OPEN_CARDS (30) the
// cards left open (a large value lets the board fill); LAN_EVERY (4) which
// orders come over the LAN (0: none).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/app_paths.hpp"
#include "kitchen_lan.hpp"
#include "station_processes.hpp"

namespace fs = std::filesystem;
using namespace cvl;
using namespace cvl::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kEvery = 50;

struct Reading {
  double total = 0;
  std::map<std::string, double> by_process;
};

// The driver's children and theirs ("name (pid)"): the program and its WebKit processes.
Reading read_rss(const WebDriver& driver) {
  Reading r;
  for (const auto& [name, pid] : station_processes(driver)) {
    const double mb = static_cast<double>(proc_status_kb(pid, "VmRSS")) / 1024.0;
    r.total += mb;
    r.by_process[name] += mb;
  }
  return r;
}

std::string quoted(const std::string& text) { return json(text).dump(); }

int run(int orders) {
  const fs::path root = fs::temp_directory_path() / ("cvl-bench-kitchen-memory-" + std::to_string(::getpid()));
  fs::create_directories(root / "home");
  StationFolder cleanup{root};
  const char* settle_env = std::getenv("SETTLE_SECONDS");
  const auto settle = std::chrono::seconds(settle_env ? std::max(1, std::atoi(settle_env)) : 10);
  const char* open_env = std::getenv("OPEN_CARDS");
  const int open_cards = open_env ? std::max(1, std::atoi(open_env)) : 30;
  const char* lan_env = std::getenv("LAN_EVERY");
  const int lan_every = lan_env ? std::max(0, std::atoi(lan_env)) : 4;

  CloudStandin standin(root / "standin.log");
  if (!standin.ready()) return 1;
  const auto [token, tenant] = CloudStandin::sign_in("cashier");
  if (token.empty()) return std::fprintf(stderr, "the demo cashier could not sign in\n"), 1;
  const std::string orders_url = CloudStandin::url() + "/api/orders?tenantId=" + tenant;

  VirtualDisplay display(root);
  if (display.display().empty()) return 1;
  WebDriver driver(private_station_env(root, display.display()), root / "driver.log");
  if (!driver.ready()) return 1;
  if (const auto failed = start_station(driver, {"--automation", "--mode=kitchen"}); !failed.empty())
    return std::fprintf(stderr, "%s\n", failed.c_str()), cleanup.keep = true, 1;
  if (!sign_in_demo_role(driver, "chef", 60s).empty()) return cleanup.keep = true, 1;
  if (!poll_until(60s, [&] { return driver.execute("return !!document.querySelector('.cvl-kds');") == true; }))
    return std::fprintf(stderr, "no kitchen board\n"), cleanup.keep = true, 1;

  const auto lan = lan_peer(8765, 30s);
  if (!lan) return std::fprintf(stderr, "no LAN server on 8765\n"), cleanup.keep = true, 1;
  const auto card_shown = [&](const std::string& id) {
    return poll_until(30s, [&] {
      return driver.execute("return !!document.querySelector('[data-order-id=' + CSS.escape(" + quoted(id) +
                            ") + ']');") == true;
    });
  };
  // The board's listener starts after sign-in and retries: wait until it hears frames.
  if (!poll_until(60s, [&] {
        lan->send(lan_order_frame("lan-warm-up", "W").dump());
        return poll_until(3s, [&] {
          return driver.execute("return !!document.querySelector('[data-order-id=\"lan-warm-up\"]');") == true;
        });
      }))
    return std::fprintf(stderr, "the board never heard the LAN server\n"), cleanup.keep = true, 1;

  // Works the board's oldest card through to served with its own buttons.
  const std::string bump = R"JS(
    const cards = document.querySelectorAll('.cvl-kds-card[data-order-id]');
    if (cards.length <= arguments[0]) return 'none';
    const id = cards[cards.length - 1].getAttribute('data-order-id');
    const card = () => document.querySelector('[data-order-id=' + CSS.escape(id) + ']');
    const press = (kind) => { const b = card()?.querySelector('.cvl-kds-btn--' + kind); if (b) b.click(); return !!b; };
    return press('go') || press('ready') || press('served') ? 'pressed' : 'stuck';
  )JS";
  const auto work_board = [&] {
    for (int i = 0; i < 20; ++i) {
      const json done = driver.execute("return (function(){" + bump + "})(" + std::to_string(open_cards) + ");");
      if (done == "none") return true;
      if (done != "pressed") std::this_thread::sleep_for(100ms);
    }
    return false;
  };

  std::vector<std::pair<int, Reading>> readings;
  for (int i = 1; i <= orders; ++i) {
    std::string id;
    if (lan_every > 0 && i % lan_every == 0) {
      id = "lan-day-" + std::to_string(i);
      lan->send(lan_order_frame(id, "L" + std::to_string(i)).dump());
    } else {
      auto made = http_request("POST", orders_url,
                               {{"items", json::array({{{"productId", "prd-cola"}, {"quantity", 1}},
                                                       {{"productId", "prd-margherita"}, {"quantity", 2}}})},
                                {"orderType", "takeaway"},
                                {"customerName", "Guest " + std::to_string(i)},
                                {"source", "pos"}},
                               token);
      if (made.status != 201) return std::fprintf(stderr, "order %d not created\n", i), cleanup.keep = true, 1;
      id = made.body.value("id", "");
    }
    if (!card_shown(id)) return std::fprintf(stderr, "no card for order %d\n", i), cleanup.keep = true, 1;
    if (!work_board()) std::fprintf(stderr, "the board's oldest card did not move after order %d\n", i);
    if (i % kEvery == 0 || i == orders) {
      std::this_thread::sleep_for(settle);
      const Reading r = read_rss(driver);
      readings.emplace_back(i, r);
      // What the page holds beside the cards, for a reading that grows.
      const json page = driver.execute(R"JS(
        let stored = 0;
        for (let k = 0; k < localStorage.length; k++) stored += (localStorage.getItem(localStorage.key(k)) ?? '').length;
        return { cards: document.querySelectorAll('[data-order-id]').length,
                 elements: document.getElementsByTagName('*').length,
                 toasts: document.querySelectorAll('.cvl-toast').length,
                 notifications: typeof Notification === 'undefined' ? 'none' : Notification.permission,
                 storedChars: stored };
      )JS");
      std::fprintf(stderr, "after %d orders: %.1f MB, %s\n", i, r.total, page.dump().c_str());
    }
  }
  driver.delete_session();
  if (readings.empty()) return 1;

  const Reading& first = readings.front().second;
  std::printf("orders | RSS of all processes | over the first reading | by process\n");
  for (const auto& [n, r] : readings) {
    std::string parts;
    for (const auto& [name, mb] : r.by_process) parts += name + " " + std::to_string(static_cast<int>(mb)) + " MB, ";
    if (!parts.empty()) parts.resize(parts.size() - 2);
    std::printf("%d | %.1f MB | %+.1f MB | %s\n", n, r.total, r.total - first.total, parts.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The stand-in is found through the source tree, this build's unless told otherwise.
  ::setenv("CVL_SOURCE_DIR", CVL_SOURCE_DIR, 0);
  return run(argc > 1 ? std::max(kEvery, std::atoi(argv[1])) : 500);
}
