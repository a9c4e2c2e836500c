// Caller ID in the real station (automation mode, private Xvfb,
// WebKitWebDriver), signed in as the demo manager with Generic SIP
// registered at the SIP test tool on 127.0.0.1. The tool then calls the
// station's SIP agent 100 times, one call after the other (each rings
// 300 ms, then the caller hangs up), from a number the demo restaurant does
// not know. From the moment the tool sent each first INVITE (its message log):
//   - to the host's call event in the page ("sip-invite");
//   - to the caller dialog on screen (the first frame after it is in the page);
//   - to the dialog showing the lookup's answer ("Unknown Customer").
// Median and p99; figures are printed only.
// Run by hand: build/bench/bench_caller_id_station [calls]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "shell/sip_station.hpp"

namespace fs = std::filesystem;
using namespace cvl;
using namespace cvl::testing;

namespace {

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Call-ID → when its first INVITE left, in ms since the epoch, from the
// tool's message log ("----- 2026-12-16 08:19:09.350042" heads each message,
// in local time).
std::map<std::string, double> invites_sent(const fs::path& log) {
  std::map<std::string, double> sent;
  std::ifstream in(log);
  std::string line;
  double at = 0;
  bool invite = false;
  while (std::getline(in, line)) {
    if (line.rfind("-----", 0) == 0) {
      std::tm tm{};
      double seconds = 0;
      const auto stamp = line.find_first_not_of("- ");
      if (stamp == std::string::npos || std::sscanf(line.c_str() + stamp, "%d-%d-%d %d:%d:%lf", &tm.tm_year, &tm.tm_mon,
                                                    &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &seconds) != 6)
        continue;
      tm.tm_year -= 1900;
      tm.tm_mon -= 1;
      tm.tm_isdst = -1;
      const double whole = static_cast<double>(std::mktime(&tm));
      at = (whole + seconds) * 1000.0;
      invite = false;
    } else if (line.rfind("INVITE sip:", 0) == 0) {
      invite = true;
    } else if (invite && line.rfind("Call-ID: ", 0) == 0) {
      sent.emplace(line.substr(9, line.find_last_not_of("\r") - 8), at);
      invite = false;
    }
  }
  return sent;
}

// Notes, in the page, when each call event arrives and each caller dialog
// appears (and is drawn) and shows its answer.
constexpr const char* kWatch = R"JS(
const seen = (window.__callerBench = { events: [], dialogs: [] });
window.__CVL_HOST__.listen("sip-invite", (p) => seen.events.push({ callId: p.callId, at: Date.now() }));
const watch = (section) => {
  const dialog = { added: Date.now(), drawn: 0, answered: 0 };
  seen.dialogs.push(dialog);
  requestAnimationFrame(() => (dialog.drawn = Date.now()));
  const answered = () => section.dataset.callerState !== "looking" && !dialog.answered && (dialog.answered = Date.now());
  answered();
  new MutationObserver(answered).observe(section, { attributes: true, attributeFilter: ["data-caller-state"] });
};
new MutationObserver((records) => {
  for (const r of records)
    for (const n of r.addedNodes)
      if (n.nodeType === 1) (n.matches(".cvl-caller") ? [n] : n.querySelectorAll(".cvl-caller")).forEach(watch);
}).observe(document.body, { childList: true, subtree: true });
return true;
)JS";

void print(const char* what, const std::vector<double>& values) {
  if (values.empty()) {
    std::printf("  %s: none\n", what);
    return;
  }
  std::printf("  %s: median %.1f ms, p99 %.1f ms (%zu calls)\n", what, percentile(values, 0.5),
              percentile(values, 0.99), values.size());
}

int run(int calls) {
  const fs::path root = fs::temp_directory_path() / ("cvl-bench-caller-id-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  struct Cleanup {
    fs::path root;
    ~Cleanup() { fs::remove_all(root); }
  } cleanup{root};

  SipStation station(root);
  if (!station.failure().empty()) {
    std::fprintf(stderr, "the station did not come up: %s\n", station.failure().c_str());
    return 1;
  }
  if (station.driver().execute(kWatch) != true) {
    std::fprintf(stderr, "the page watch did not start\n");
    return 1;
  }
  const auto called = call_station(station.agent_port(), "07700900999", calls, 300, root / "sipp-messages.log");
  if (!called || called->exit_code != 0) {
    std::fprintf(stderr, "the calls failed: %s\n",
                 called ? (called->out + called->err).c_str() : called.error().c_str());
    return 1;
  }
  // The last dialog's answer may still be on its way.
  poll_until(std::chrono::seconds(10), [&] {
    return station.driver().execute("return window.__callerBench.dialogs.filter((d) => d.answered).length;") == calls;
  });
  const json seen = station.driver().execute("return window.__callerBench;");
  const auto sent = invites_sent(root / "sipp-messages.log");

  // Calls come one after the other, so the n-th dialog is the n-th call's.
  std::vector<double> to_event, to_added, to_drawn, to_answer;
  std::vector<std::string> order;
  for (const auto& e : seen["events"]) {
    const std::string id = e["callId"].get<std::string>();
    if (std::find(order.begin(), order.end(), id) != order.end() || !sent.count(id)) continue;
    order.push_back(id);
    to_event.push_back(e["at"].get<double>() - sent.at(id));
  }
  const auto& dialogs = seen["dialogs"];
  for (std::size_t i = 0; i < std::min(order.size(), dialogs.size()); ++i) {
    const double start = sent.at(order[i]);
    to_added.push_back(dialogs[i]["added"].get<double>() - start);
    if (dialogs[i]["drawn"].get<double>() > 0) to_drawn.push_back(dialogs[i]["drawn"].get<double>() - start);
    if (dialogs[i]["answered"].get<double>() > 0) to_answer.push_back(dialogs[i]["answered"].get<double>() - start);
  }
  std::printf("calls from the SIP test tool to the station's agent: %d (%zu INVITEs logged, %zu dialogs)\n", calls,
              sent.size(), dialogs.size());
  print("INVITE sent to the call event in the page", to_event);
  print("INVITE sent to the caller dialog in the page", to_added);
  print("INVITE sent to the caller dialog on screen", to_drawn);
  print("INVITE sent to the dialog's lookup answer", to_answer);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Where the stand-in and the scenarios are.
  setenv("CVL_SOURCE_DIR", CVL_SOURCE_DIR, 0);
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  return run(calls);
}
