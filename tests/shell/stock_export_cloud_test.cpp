// The real corvella-manager against the cloud stand-in: the demo manager
// exports the stock list as CSV from the menu manager's Stock tab. The page
// hands the bytes to the shell's save dialog (a page download would never
// reach the station's window); the GTK dialog is answered with xdotool as a
// user would, once with a file name and once cancelled.
#include <gtest/gtest.h>

#include "common/app_paths.hpp"
#include "common/process.hpp"
#include "shell/station_harness.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

// Runs xdotool on `display`; true when it answered 0.
bool xdotool(const std::string& display, const std::vector<std::string>& args) {
  ProcessOptions options;
  options.set_env["DISPLAY"] = display;
  options.timeout = std::chrono::seconds(10);
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = run_process(argv, options);
  return r && r->exit_code == 0;
}

TEST(StationWithCloud, StockExportGoesThroughTheSaveDialogAndACancelWritesNothing) {
  Station station("cvl-station-stock");
  const fs::path& root = station.root();
  fs::create_directories(root / "exports");
  ASSERT_TRUE(station.standin().ready());
  ASSERT_EQ(station.start({.mode = "admin"}), "");
  WebDriver& driver = station.driver();
  ASSERT_EQ(sign_in_demo_role(driver, "manager", 60s), "") << station.driver_log();

  ASSERT_EQ(click_text(driver, "[data-nav=menu-manager]", ""), "");
  ASSERT_EQ(click_text(driver, "[data-screen=menu-manager] [role=tab]", "Stock"), "");
  // The stock list is there before it is exported.
  ASSERT_TRUE(poll_until(30s, [&] {
    return driver.execute(
               "return document.querySelector('[data-screen=menu-manager]').textContent.includes('Mozzarella');") ==
           true;
  })) << driver.execute("return document.querySelector('[data-screen=menu-manager]')?.textContent ?? null;").dump();

  const auto dialog_open = [&] {
    return poll_until(30s, [&] { return window_with_title(station.display(), "Save File"); });
  };

  // Saved: the name field takes a whole path.
  const fs::path saved = root / "exports" / "stock.csv";
  ASSERT_EQ(click_text(driver, "[data-screen=menu-manager] button", "Export CSV"), "");
  ASSERT_TRUE(dialog_open()) << station.driver_log();
  ASSERT_TRUE(xdotool(station.display(), {"search", "--sync", "--name", "^Save File$", "windowactivate", "--sync"}));
  ASSERT_TRUE(xdotool(station.display(), {"key", "--clearmodifiers", "ctrl+a"}));
  ASSERT_TRUE(xdotool(station.display(), {"type", "--delay", "20", saved.string()}));
  ASSERT_TRUE(xdotool(station.display(), {"key", "Return"}));
  ASSERT_TRUE(poll_until(20s, [&] { return fs::exists(saved) && fs::file_size(saved) > 0; })) << station.driver_log();
  // The page says so in its alert.
  EXPECT_TRUE(poll_until(
      10s, [&] { return driver.command("GET", "/alert/text").body["value"] == "Inventory exported successfully!"; }));
  driver.command("POST", "/alert/accept", json::object());
  const std::string csv = read_text_file(saved);
  EXPECT_NE(csv.find("Mozzarella"), std::string::npos) << csv;

  // Cancelled: nothing is written and nothing is reported.
  ASSERT_EQ(click_text(driver, "[data-screen=menu-manager] button", "Export CSV"), "");
  ASSERT_TRUE(dialog_open());
  ASSERT_TRUE(xdotool(station.display(), {"search", "--sync", "--name", "^Save File$", "windowactivate", "--sync"}));
  ASSERT_TRUE(xdotool(station.display(), {"key", "Escape"}));
  EXPECT_TRUE(poll_until(20s, [&] { return !window_with_title(station.display(), "Save File"); }));
  EXPECT_EQ(driver.command("GET", "/alert/text").status, 404);
  std::vector<fs::path> written;
  for (const auto& entry : fs::directory_iterator(root / "exports")) written.push_back(entry.path());
  EXPECT_EQ(written, std::vector<fs::path>{saved});
  for (const auto& entry : fs::recursive_directory_iterator(root / "home"))
    EXPECT_NE(entry.path().extension(), ".csv") << entry.path();

  driver.delete_session();
}

}  // namespace
}  // namespace cvl
