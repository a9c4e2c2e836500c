// The real corvella-manager as the demo kitchen against the cloud stand-in: a
// till's new order reaches the kitchen screen, which tells the shell (its
// toast) and rings the host's alarm, whose beeps reach the sound player on
// PATH (a fake that records each call); on a customer display station with
// one monitor, signing in ends in full screen.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "common/app_paths.hpp"
#include "shell/station_harness.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

std::map<std::string, std::string> station_env(const fs::path& root, const std::string& display) {
  return {{"DISPLAY", display},
          {"HOME", (root / "home").string()},
          {"XDG_DATA_HOME", (root / "home" / "data").string()},
          {"XDG_CACHE_HOME", (root / "home" / "cache").string()},
          {"XDG_CONFIG_HOME", (root / "home" / "config").string()}};
}

fs::path station_program() {
  return executable_path().parent_path().parent_path() / "src" / "shell" / "corvella-manager";
}

TEST(StationWithCloud, NewOrderRingsTheKitchenAlarmThroughTheSoundPlayer) {
  const fs::path root = fs::temp_directory_path() / ("cvl-station-alarm-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  fs::create_directories(root / "bin");
  // The fake player notes each call; the host looks for paplay on PATH first.
  const fs::path calls = root / "player-calls";
  {
    std::ofstream player(root / "bin" / "paplay");
    player << "#!/bin/sh\necho \"$@\" >> '" << calls.string() << "'\n";
  }
  fs::permissions(root / "bin" / "paplay", fs::perms::owner_all);
  CloudStandin standin(root / "standin.log");
  ASSERT_TRUE(standin.ready());
  VirtualDisplay display(root);
  ASSERT_FALSE(display.display().empty());
  auto env = station_env(root, display.display());
  env["PATH"] = (root / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  WebDriver driver(env, root / "driver.log");
  ASSERT_TRUE(driver.ready()) << read_text_file(root / "driver.log");
  std::string failure;
  ASSERT_FALSE(driver.new_session(station_program().string(), {"--automation", "--mode=kitchen"}, &failure).empty())
      << failure;
  ASSERT_EQ(sign_in_demo_role(driver, "chef", 60s), "") << read_text_file(root / "driver.log");
  // The board has read the open orders once: what comes now is new.
  ASSERT_TRUE(poll_until(
      30s, [&] { return driver.execute("return document.querySelectorAll('[data-order-id]').length > 0;") == true; }));
  std::this_thread::sleep_for(2s);

  const auto cashier = CloudStandin::sign_in("cashier");
  ASSERT_FALSE(cashier.token.empty());
  auto made = http_request("POST", CloudStandin::url() + "/api/orders?tenantId=" + cashier.tenant,
                           {{"items", json::array({{{"productId", "prd-cola"}, {"quantity", 1}}})},
                            {"orderType", "takeaway"},
                            {"source", "pos"}},
                           cashier.token);
  ASSERT_EQ(made.status, 201) << made.body.dump();
  const std::string number = made.body["orderNumber"].is_string() ? made.body["orderNumber"].get<std::string>()
                                                                  : made.body["orderNumber"].dump();

  EXPECT_TRUE(poll_until(45s, [&] {
    return driver.execute(
               "return [...document.querySelectorAll('.cvl-toast')].some((e) => "
               "e.textContent.includes('New order received!'));") == true;
  })) << "the kitchen told the shell";
  EXPECT_TRUE(poll_until(30s, [&] { return read_text_file(calls).find(".wav") != std::string::npos; }))
      << read_text_file(root / "driver.log");
  EXPECT_TRUE(poll_until(10s, [&] {
    return driver.execute("return document.body.textContent.includes(" + json(number).dump() + ");") == true;
  })) << number;
  driver.delete_session();
  if (!::testing::Test::HasFailure()) fs::remove_all(root);
}

TEST(StationWithCloud, CustomerDisplayOnOneMonitorEndsInFullScreen) {
  const fs::path root = fs::temp_directory_path() / ("cvl-station-display-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  CloudStandin standin(root / "standin.log");
  ASSERT_TRUE(standin.ready());
  {
    VirtualDisplay display(root);
    ASSERT_FALSE(display.display().empty());
    WebDriver driver(station_env(root, display.display()), root / "driver.log");
    ASSERT_TRUE(driver.ready()) << read_text_file(root / "driver.log");
    std::string failure;
    ASSERT_FALSE(driver.new_session(station_program().string(), {"--automation", "--mode=customer"}, &failure).empty())
        << failure;
    ASSERT_EQ(sign_in_demo_role(driver, "display", 60s), "") << read_text_file(root / "driver.log");
    const std::string title = "Corvella Customer Display";
    EXPECT_TRUE(poll_until(30s, [&] {
      return window_state(display.display(), title).find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    })) << window_state(display.display(), title);
    driver.delete_session();
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(root);
}

}  // namespace
}  // namespace cvl
