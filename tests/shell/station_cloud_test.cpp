// The real corvella-manager against the cloud stand-in on 127.0.0.1:5000
// (the page's built-in API base): a demo role signs in through the page.
// Built as its own test program, whose tests hold the port's resource lock.
#include <gtest/gtest.h>

#include "common/app_paths.hpp"
#include "shell/station_harness.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

TEST(StationWithCloud, CashierSignsInThroughThePage) {
  const fs::path root = fs::temp_directory_path() / ("cvl-station-cloud-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  CloudStandin standin(root / "standin.log");
  ASSERT_TRUE(standin.ready());
  VirtualDisplay display(root);
  ASSERT_FALSE(display.display().empty());
  WebDriver driver({{"DISPLAY", display.display()},
                    {"HOME", (root / "home").string()},
                    {"XDG_DATA_HOME", (root / "home" / "data").string()},
                    {"XDG_CACHE_HOME", (root / "home" / "cache").string()},
                    {"XDG_CONFIG_HOME", (root / "home" / "config").string()}},
                   root / "driver.log");
  ASSERT_TRUE(driver.ready()) << read_text_file(root / "driver.log");
  const fs::path program = executable_path().parent_path().parent_path() / "src" / "shell" / "corvella-manager";
  std::string failure;
  ASSERT_FALSE(driver.new_session(program.string(), {"--automation", "--mode=pos"}, &failure).empty()) << failure;

  const std::string problem = sign_in_demo_role(driver, "cashier", 60s);
  EXPECT_EQ(problem, "") << read_text_file(root / "driver.log") << read_text_file(root / "standin.log");
  EXPECT_TRUE(poll_until(30s, [&] {
    return driver.execute("return document.querySelector('.cvl-shell')?.getAttribute('data-screen');") == "pos";
  }));
  EXPECT_EQ(standin.requests("/api/auth/staff-login").size(), 1u);
  EXPECT_FALSE(standin.requests("/api/tenants/session").empty());
  driver.delete_session();
  if (!::testing::Test::HasFailure()) fs::remove_all(root);
}

}  // namespace
}  // namespace cvl
