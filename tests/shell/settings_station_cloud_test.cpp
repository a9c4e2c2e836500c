// The real corvella-manager's settings screen against the cloud stand-in, on
// Xorg's dummy driver with two monitors: the screen counts both, "Open on the
// second monitor" fills the second with the customer display, "Detect My IP"
// fills the LAN server's address from the host, and "Test Connection" opens
// the card terminal on a pseudo-terminal.
#include <gtest/gtest.h>

#include "shell/station_harness.hpp"
#include "support/pty_pair.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

TEST(StationWithCloud, SettingsScreenDrivesMonitorsAddressAndTerminal) {
  testing_support::PtyPair terminal;
  ASSERT_TRUE(terminal.ready());
  Station station("cvl-station-settings");
  ASSERT_TRUE(station.standin().ready());
  const auto [token, tenant] = CloudStandin::sign_in("manager");
  ASSERT_FALSE(token.empty());
  auto saved = http_request("PUT", CloudStandin::url() + "/api/settings?tenantId=" + tenant,
                            {{"terminalEnabled", true},
                             {"terminalProvider", "pax"},
                             {"terminalConnectionType", "serial"},
                             {"terminalPort", terminal.port_device()}},
                            token);
  ASSERT_EQ(saved.status, 200) << saved.body.dump();

  ASSERT_EQ(station.start({.mode = "admin", .monitors = VirtualDisplay::Monitors::two}), "");
  WebDriver& driver = station.driver();
  ASSERT_EQ(sign_in_demo_role(driver, "manager", 60s), "") << station.driver_log();
  auto click = [&](const std::string& selector) {
    return poll_until(30s, [&] {
      return driver.execute("const e = document.querySelector(" + json(selector).dump() +
                            "); if (!e) return false; e.click(); return true;") == true;
    });
  };
  auto click_text = [&](const std::string& text) {
    return poll_until(30s, [&] {
      return driver.execute(
                 "const b = [...document.querySelectorAll('button')].find((e) => e.textContent.trim() "
                 "=== " +
                 json(text).dump() + "); if (!b) return false; b.click(); return true;") == true;
    });
  };
  auto toast_with = [&](const std::string& text) {
    return poll_until(30s, [&] {
      return driver.execute(
                 "return [...document.querySelectorAll('.cvl-toast')].some((e) => "
                 "e.textContent.includes(" +
                 json(text).dump() + "));") == true;
    });
  };
  ASSERT_TRUE(click("[data-nav=settings]"));
  EXPECT_TRUE(poll_until(
      30s, [&] { return driver.execute("return !!document.querySelector('[data-monitor-count=\"2\"]');") == true; }));

  // The address the host finds is the one the field gets.
  auto host_ip = driver.execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.__CVL_HOST__.invoke('get_local_ip_address', {}).then(v => done({ok: v}), e => done({error: "
      "String(e)}));");
  ASSERT_TRUE(click_text("Detect My IP"));
  if (host_ip.contains("ok")) {
    const std::string ip = host_ip["ok"].get<std::string>();
    EXPECT_TRUE(poll_until(30s, [&] {
      return driver.execute("return document.querySelector('input[name=posServerIP]')?.value;") == ip;
    })) << ip;
  } else {
    EXPECT_TRUE(toast_with("Failed to detect IP address")) << host_ip.dump();
  }

  // The customer display fills the second monitor.
  ASSERT_TRUE(click_text("Open on the second monitor"));
  Geometry customer;
  EXPECT_TRUE(poll_until(30s, [&] {
    customer = window_geometry(station.display(), "Customer Display");
    return customer.x == 1280 && customer.width == 1024 && customer.height == 768 &&
           window_state(station.display(), "Customer Display").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
  })) << show(customer);

  // The terminal tab's connection test opens the pseudo-terminal.
  ASSERT_TRUE(click(".cvl-bo[data-screen=settings] > .cvl-bo-tabs [role=tab]:nth-child(3)"));
  ASSERT_TRUE(click_text("Test Connection"));
  EXPECT_TRUE(toast_with("Terminal connected successfully!")) << station.driver_log();
  driver.delete_session();
}

}  // namespace
}  // namespace cvl
