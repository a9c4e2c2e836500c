// A till and a kiosk started again while the cloud is away: the real station
// (automation mode, private Xvfb, WebKitWebDriver) signs the demo role in
// against the cloud stand-in and shows its menu; then the stand-in hangs
// (every connection accepted, never answered) or refuses, the program ends,
// and it is started again on the same home (its kept session and menu). The
// time runs from asking the driver for the new session until the menu's
// first product is on screen. Figures are printed only. Run by hand, under
// the lock of the stand-in's port 5000:
//   flock /tmp/cvl-port5000.lock build/bench/bench_restart_offline_station [starts]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/app_paths.hpp"
#include "shell/station_harness.hpp"

namespace fs = std::filesystem;
using namespace cvl;
using namespace cvl::testing;
using namespace std::chrono_literals;

namespace {

struct Kind {
  const char* mode;
  const char* role;
  const char* product;
};

int run(int starts) {
  const Kind kinds[] = {{"pos", "cashier", ".cvl-pos .cvl-product"}, {"kiosk", "kiosk", ".cvl-kiosk .cvl-menu-card"}};
  for (const Kind& kind : kinds) {
    const fs::path root =
        fs::temp_directory_path() / ("cvl-bench-restart-" + std::string(kind.mode) + "-" + std::to_string(::getpid()));
    fs::create_directories(root / "home");
    CloudStandin standin(root / "standin.log");
    if (!standin.ready()) return 1;
    VirtualDisplay display(root);
    if (display.display().empty()) return 1;
    WebDriver driver(private_station_env(root, display.display()), root / "driver.log");
    if (!driver.ready()) return 1;
    const std::vector<std::string> args{"--automation", std::string("--mode=") + kind.mode};
    const fs::path program = executable_path().parent_path().parent_path() / "src" / "shell" / "corvella-manager";
    const std::string shown = std::string("return !!document.querySelector('") + kind.product + "');";
    if (const auto failed = start_station(driver, args); !failed.empty())
      return std::fprintf(stderr, "%s\n", failed.c_str()), 1;
    if (!sign_in_demo_role(driver, kind.role, 60s).empty()) return 1;
    if (!poll_until(60s, [&] { return driver.execute(shown) == true; }))
      return std::fprintf(stderr, "no menu on the %s\n", kind.mode), 1;
    for (const char* outage : {"hang", "refuse"}) {
      std::vector<double> spans;
      for (int i = 0; i < starts; ++i) {
        if (http_request("POST", CloudStandin::url() + "/__standin/outage", json{{"mode", outage}}).status != 204)
          return std::fprintf(stderr, "the stand-in did not take the outage mode\n"), 1;
        driver.delete_session();
        const auto begun = std::chrono::steady_clock::now();
        std::string failure;
        if (driver.new_session(program.string(), args, &failure).empty())
          return std::fprintf(stderr, "the station did not start: %s\n", failure.c_str()), 1;
        if (!poll_until(60s, [&] { return driver.execute(shown) == true; }))
          return std::fprintf(stderr, "no menu on the %s after a start (%s)\n", kind.mode, outage), 1;
        spans.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count());
        // The next start's session was kept by this one: the cloud comes back between starts.
        http_request("POST", CloudStandin::url() + "/__standin/outage", json{{"mode", "none"}});
      }
      std::string list;
      for (double s : spans) list += " " + std::to_string(static_cast<int>(s));
      std::printf("%s started again, cloud %s: start to menu (ms):%s\n", kind.mode, outage, list.c_str());
    }
    driver.delete_session();
    remove_station_folder(root);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The stand-in is found through the source tree, this build's unless told otherwise.
  ::setenv("CVL_SOURCE_DIR", CVL_SOURCE_DIR, 0);
  return run(argc > 1 ? std::max(1, std::atoi(argv[1])) : 3);
}
