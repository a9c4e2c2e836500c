// The real corvella-manager as the demo kitchen against the cloud stand-in: a
// till's new order reaches the kitchen screen, which tells the shell (its
// toast) and rings the host's alarm, whose beeps reach the sound player on
// PATH (a fake that records each call); the page reaches the hub, and a
// till's frame on the station's own LAN server reaches the screen's
// listener. On a customer display station with one monitor, signing in ends
// in full screen; on a till with two, the mini customer window shows the
// basket the till publishes.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

#include "common/app_paths.hpp"
#include "network/ws_test_client.hpp"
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
  remove_station_folder(root);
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
  // The kitchen listens to the LAN server at an address of its own
  // (127.0.0.2 stands for the till's machine on the LAN), as a board on
  // another machine would.
  const auto manager = CloudStandin::sign_in("manager");
  ASSERT_FALSE(manager.token.empty());
  auto saved = http_request("PUT", CloudStandin::url() + "/api/settings?tenantId=" + manager.tenant,
                            {{"posServerIP", "127.0.0.2"}}, manager.token);
  ASSERT_EQ(saved.status, 200) << saved.body.dump();
  VirtualDisplay display(root);
  ASSERT_FALSE(display.display().empty());
  auto env = station_env(root, display.display());
  env["PATH"] = (root / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  WebDriver driver(env, root / "driver.log");
  ASSERT_TRUE(driver.ready()) << read_text_file(root / "driver.log");
  ASSERT_EQ(start_station(driver, {"--automation", "--mode=kitchen"}, 60s, station_program()), "")
      << read_text_file(root / "driver.log");
  ASSERT_EQ(sign_in_demo_role(driver, "chef", 60s), "") << read_text_file(root / "driver.log");
  // The page's hub client got past the station's content policy to the
  // stand-in on 127.0.0.1 (a blocked request never reaches it).
  EXPECT_TRUE(poll_until(30s, [&] { return !standin.requests("/hubs/orders/negotiate").empty(); }));
  // The board has read the open orders once, and the kitchen's first 4 s,
  // which never ring, have passed: what comes now is new. (With the hub
  // live, an order reaches the board at once, not at the next poll.)
  ASSERT_TRUE(poll_until(
      30s, [&] { return driver.execute("return document.querySelectorAll('[data-order-id]').length > 0;") == true; }));
  std::this_thread::sleep_for(5s);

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

  // The kitchen runs the LAN server and listens on it at 127.0.0.2: the
  // station's content policy has to admit a LAN address over plain ws.
  std::unique_ptr<WsTestClient> till;
  ASSERT_TRUE(poll_until(30s, [&] {
    try {
      till = std::make_unique<WsTestClient>(8765);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  })) << "no LAN server on 8765";
  const json frame = {{"message_type", "new_order"},
                      {"source", "pos"},
                      {"timestamp", "2026-01-01T12:00:00Z"},
                      {"data",
                       {{"id", "lan-till-1"},
                        {"order_number", "L-1"},
                        {"status", "pending"},
                        {"order_type", "takeaway"},
                        {"items", json::array({{{"name", "Cola"}, {"quantity", 1}, {"price", 1.8}}})}}}};
  till->send(frame.dump());
  EXPECT_TRUE(poll_until(30s, [&] {
    return driver.execute("return !!document.querySelector('[data-order-id=\"lan-till-1\"]');") == true;
  })) << read_text_file(root / "driver.log");
  driver.delete_session();
  if (!::testing::Test::HasFailure()) remove_station_folder(root);
}

TEST(StationWithCloud, CustomerDisplayOnOneMonitorEndsInFullScreen) {
  const fs::path root = fs::temp_directory_path() / ("cvl-station-display-" + std::to_string(getpid()));
  remove_station_folder(root);
  fs::create_directories(root / "home");
  CloudStandin standin(root / "standin.log");
  ASSERT_TRUE(standin.ready());
  {
    VirtualDisplay display(root);
    ASSERT_FALSE(display.display().empty());
    WebDriver driver(station_env(root, display.display()), root / "driver.log");
    ASSERT_TRUE(driver.ready()) << read_text_file(root / "driver.log");
    ASSERT_EQ(start_station(driver, {"--automation", "--mode=customer"}, 60s, station_program()), "")
        << read_text_file(root / "driver.log");
    ASSERT_EQ(sign_in_demo_role(driver, "display", 60s), "") << read_text_file(root / "driver.log");
    const std::string title = "Corvella Customer Display";
    EXPECT_TRUE(poll_until(30s, [&] {
      return window_state(display.display(), title).find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    })) << window_state(display.display(), title);
    driver.delete_session();
  }
  if (!::testing::Test::HasFailure()) remove_station_folder(root);
}

TEST(StationWithCloud, MiniCustomerWindowShowsTheTillsBasket) {
  const fs::path root = fs::temp_directory_path() / ("cvl-station-mini-" + std::to_string(getpid()));
  remove_station_folder(root);
  fs::create_directories(root / "home");
  CloudStandin standin(root / "standin.log");
  ASSERT_TRUE(standin.ready());
  {
    VirtualDisplay display(root, VirtualDisplay::Monitors::two);
    ASSERT_FALSE(display.display().empty());
    WebDriver driver(station_env(root, display.display()), root / "driver.log");
    ASSERT_TRUE(driver.ready()) << read_text_file(root / "driver.log");
    ASSERT_EQ(start_station(driver, {"--automation", "--mode=pos"}, 60s, station_program()), "")
        << read_text_file(root / "driver.log");
    ASSERT_EQ(sign_in_demo_role(driver, "cashier", 60s), "") << read_text_file(root / "driver.log");
    const auto handles = [&] { return driver.command("GET", "/window/handles").body["value"]; };
    const json till_window = handles();
    ASSERT_EQ(till_window.size(), 1u) << till_window.dump();

    auto click = [&](const std::string& find) {
      return poll_until(30s, [&] {
        return driver.execute("const e = " + find + "; if (!e) return false; e.click(); return true;") == true;
      });
    };
    ASSERT_TRUE(
        click("[...document.querySelectorAll('.cvl-pos .cvl-product')].find((e) => "
              "e.textContent.includes('Cola'))"));
    ASSERT_TRUE(poll_until(
        10s, [&] { return driver.execute("return document.querySelectorAll('.cvl-pos-line').length;") == 1; }));
    ASSERT_TRUE(click("document.querySelector('.cvl-tool[title=\"Customer screen\"]')"));

    json mini;
    ASSERT_TRUE(poll_until(30s, [&] {
      for (const auto& h : handles())
        if (h != till_window[0]) mini = h;
      return mini.is_string();
    })) << handles().dump();
    ASSERT_EQ(driver.command("POST", "/window", {{"handle", mini}}).status, 200);
    // The customer screen keeps its own sign-in (a display account); the
    // basket comes through the storage the two windows share.
    ASSERT_EQ(sign_in_demo_role(driver, "display", 60s), "") << read_text_file(root / "driver.log");
    EXPECT_TRUE(poll_until(30s, [&] {
      return driver.execute(
                 "return [...document.querySelectorAll('.cvl-cd-lines li')].some((e) => "
                 "e.textContent.includes('Cola'));") == true;
    })) << driver.execute("return document.body.innerText;").dump();
    // The host puts the mini window on the second monitor.
    Geometry placed;
    EXPECT_TRUE(poll_until(10s, [&] {
      placed = window_geometry(display.display(), "Customer Screen — drag to second monitor");
      return placed.x >= 1280;
    })) << show(placed);
    driver.delete_session();
  }
  if (!::testing::Test::HasFailure()) remove_station_folder(root);
}

}  // namespace
}  // namespace cvl
