// The real corvella-manager against the cloud stand-in: "Connect Uber
// (OAuth)" on the online orders' integrations tab hands the cloud's address
// to the host, which opens it in the default browser (a fake xdg-open on PATH
// that records its argument) with the query's "&" intact; an ftp:// address
// from the page is refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/station_harness.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

TEST(StationWithCloud, UberOAuthAddressReachesTheDefaultBrowserWhole) {
  Station station("cvl-station-oauth");
  const fs::path opened = station.root() / "opened";
  const std::string path = path_with_recording_browser(station.root(), opened);
  ASSERT_TRUE(station.standin().ready());
  ASSERT_EQ(station.start({.mode = "admin", .env = {{"PATH", path}}}), "");
  WebDriver& driver = station.driver();
  ASSERT_EQ(sign_in_demo_role(driver, "manager", 60s), "") << station.driver_log();
  auto run = [&](const std::string& script) { return poll_until(30s, [&] { return driver.execute(script) == true; }); };
  ASSERT_TRUE(
      run("const e = document.querySelector('[data-nav=delivery]'); if (!e) return false; e.click(); return true;"));
  ASSERT_TRUE(
      run("const e = document.querySelector('.cvl-del [role=tab]:nth-child(3)'); if (!e) return false; "
          "e.click(); return true;"));
  ASSERT_TRUE(
      run("const c = document.querySelector('[data-platform=uberEats] input[type=checkbox]'); if (!c) return "
          "false; if (!c.checked) c.click(); return c.checked;"));
  ASSERT_TRUE(
      run("const b = [...document.querySelectorAll('[data-platform=uberEats] button')].find((e) => "
          "e.textContent.trim() === 'Connect Uber (OAuth)' && !e.disabled); if (!b) return false; b.click(); "
          "return true;"));

  std::string line;
  EXPECT_TRUE(poll_until(30s, [&] {
    line = read_text_file(opened);
    return !line.empty();
  })) << station.driver_log();
  EXPECT_EQ(line.rfind("https://auth.uber.example/oauth/v2/authorize?", 0), 0u) << line;
  EXPECT_NE(line.find('&'), std::string::npos) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << "opened once, as one argument: " << line;

  // An address that is no web address never reaches the browser.
  auto refused = driver.execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.__CVL_HOST__.invoke('open_url_prefer_opera', {url: 'ftp://files.example/x'})"
      ".then(v => done({ok: v}), e => done({error: String(e)}));");
  EXPECT_EQ(refused, json({{"error", "Only http(s) URLs allowed"}}));
  EXPECT_EQ(read_text_file(opened), line);
  driver.delete_session();
}

}  // namespace
}  // namespace cvl
