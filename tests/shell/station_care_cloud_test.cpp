// The real corvella-manager's station care against the cloud stand-in, in
// one station run as the demo manager: the on-screen keyboard opens from its
// field button and from Ctrl+Alt+K in WebKitGTK and types into the support
// dialog; the dialog's mail link reaches the desktop's mail handler (a fake
// xdg-open on PATH) with a staff name holding "&" encoded; the update banner
// stays away while the cloud has no release for the platform (404) and shows
// once a newer one is published.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "common/app_paths.hpp"
#include "shell/station_harness.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

constexpr const char* kStaffName = "Morgan & Sam Hale";

class StationCare : public ::testing::Test {
 protected:
  inline static std::string set_up_failures_;
  static void SetUpTestSuite() {
    const SetUpFailures caught(set_up_failures_);
    root_ = new fs::path(fs::temp_directory_path() / ("cvl-station-care-" + std::to_string(getpid())));
    remove_station_folder(*root_);
    fs::create_directories(*root_ / "home");
    fs::create_directories(*root_ / "bin");
    {
      std::ofstream opener(*root_ / "bin" / "xdg-open");
      opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (*root_ / "opened").string() << "'\n";
    }
    fs::permissions(*root_ / "bin" / "xdg-open", fs::perms::owner_all);
    standin_ = new CloudStandin(*root_ / "standin.log");
    if (!standin_->ready()) return;
    // The name the shell shows and the mail's body carries comes from the sign-in.
    const auto [token, tenant] = CloudStandin::sign_in("manager");
    auto renamed = http_request("POST", CloudStandin::url() + "/api/staff/st-manager/update?tenantId=" + tenant,
                                {{"name", kStaffName}}, token);
    if (renamed.status != 200) {
      ADD_FAILURE() << "renaming the manager: HTTP " << renamed.status << " " << renamed.body.dump();
      return;
    }
    display_ = new VirtualDisplay(*root_);
    if (display_->display().empty()) return;
    const char* path = std::getenv("PATH");
    driver_ = new WebDriver({{"DISPLAY", display_->display()},
                             {"HOME", (*root_ / "home").string()},
                             {"XDG_DATA_HOME", (*root_ / "home" / "data").string()},
                             {"XDG_CACHE_HOME", (*root_ / "home" / "cache").string()},
                             {"XDG_CONFIG_HOME", (*root_ / "home" / "config").string()},
                             {"PATH", (*root_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}},
                            *root_ / "driver.log");
    if (!driver_->ready()) {
      ADD_FAILURE() << read_text_file(*root_ / "driver.log");
      return;
    }
    if (const std::string started = start_station(*driver_, {"--automation", "--mode=admin"}); !started.empty()) {
      ADD_FAILURE() << started << "\n" << read_text_file(*root_ / "driver.log");
      return;
    }
    const std::string signed_in = sign_in_demo_role(*driver_, "manager", 60s);
    if (!signed_in.empty()) {
      ADD_FAILURE() << signed_in << "\n" << read_text_file(*root_ / "driver.log");
      return;
    }
    // The demo restaurant's setup tour opens by itself for a manager; it is closed, not finished.
    started_ = poll_until(30s, [] {
      return driver_->execute(
                 "const c = document.querySelector('.cvl-tour .cvl-modal-close'); if (!c) return false;"
                 " c.click(); return true;") == true;
    });
    if (!started_) ADD_FAILURE() << "the setup tour did not open for the manager";
  }

  static void TearDownTestSuite() {
    if (driver_ != nullptr) driver_->delete_session();
    delete driver_;
    delete display_;
    delete standin_;
    driver_ = nullptr;
    display_ = nullptr;
    standin_ = nullptr;
    if (started_ && failures_ == 0) remove_station_folder(*root_);
    delete root_;
  }

  void SetUp() override {
    ASSERT_EQ(set_up_failures_, "");
    ASSERT_TRUE(started_) << "the station did not start";
  }
  void TearDown() override {
    if (HasFailure()) ++failures_;
  }

  static bool script_true(const std::string& script, std::chrono::milliseconds limit = 30s) {
    return poll_until(limit, [&] { return driver_->execute(script) == true; });
  }
  static std::string message_text() {
    auto v = driver_->execute("return document.querySelector('.cvl-support textarea[name=message]')?.value ?? null;");
    return v.is_string() ? v.get<std::string>() : "(no field)";
  }
  static bool keyboard_open() { return driver_->execute("return !!document.querySelector('.cvl-osk');") == true; }
  static bool press_key(const std::string& action) {
    return click_element(*driver_, ".cvl-osk-key[data-action=" + json(action).dump() + "]", 10s);
  }
  static void open_support() {
    if (driver_->execute("return !!document.querySelector('.cvl-support');") == true) return;
    ASSERT_TRUE(click_element(*driver_, ".cvl-sidebar-support"));
    ASSERT_FALSE(find_element(*driver_, ".cvl-support textarea[name=message]").empty());
  }

  static fs::path* root_;
  static CloudStandin* standin_;
  static VirtualDisplay* display_;
  static WebDriver* driver_;
  static bool started_;
  static int failures_;
};

fs::path* StationCare::root_ = nullptr;
CloudStandin* StationCare::standin_ = nullptr;
VirtualDisplay* StationCare::display_ = nullptr;
WebDriver* StationCare::driver_ = nullptr;
bool StationCare::started_ = false;
int StationCare::failures_ = 0;

TEST_F(StationCare, KeyboardOpensFromItsFieldButtonAndCtrlAltKAndTypes) {
  open_support();
  ASSERT_TRUE(click_element(*driver_, ".cvl-support textarea[name=message]"));
  // The station's window is small, so the keyboard opens by itself on focus;
  // "Don't open automatically" leaves the field button in its place.
  ASSERT_TRUE(poll_until(10s, keyboard_open)) << "the keyboard did not open by itself";
  ASSERT_TRUE(click_element(*driver_, ".cvl-osk-header button:first-of-type"));
  ASSERT_TRUE(poll_until(10s, [] { return !keyboard_open(); }));
  // 30 × 30, inside the field's right end, once the page has laid out again
  // without the keyboard (a loaded machine may measure the frame before).
  const json placed = json::array({30, 30, true});
  json box;
  poll_until(5s, [&] {
    box = driver_->execute(
        "const r = document.querySelector('.cvl-osk-open')?.getBoundingClientRect();"
        " const f = document.querySelector('.cvl-support textarea[name=message]').getBoundingClientRect();"
        " return r ? [Math.round(r.width), Math.round(r.height),"
        " r.left >= f.left && r.right <= f.right && r.top >= f.top && r.bottom <= f.bottom] : null;");
    return box == placed;
  });
  EXPECT_EQ(box, placed);

  ASSERT_TRUE(click_element(*driver_, ".cvl-osk-open"));
  ASSERT_TRUE(poll_until(10s, keyboard_open)) << "the field button did not open the keyboard";
  EXPECT_EQ(driver_->execute("return document.activeElement?.name ?? null;"), "message") << "the field keeps the focus";
  for (const char* action : {"char:h", "char:i"}) ASSERT_TRUE(press_key(action)) << action;
  EXPECT_TRUE(poll_until(10s, [] { return message_text() == "hi"; })) << message_text();

  ASSERT_TRUE(click_element(*driver_, ".cvl-osk-header button:last-of-type"));
  ASSERT_TRUE(poll_until(10s, [] { return !keyboard_open(); }));
  // The chord as real key events, through the web view's own input path.
  const json chord = {
      {"actions", json::array({{{"type", "key"},
                                {"id", "keyboard"},
                                {"actions", json::array({{{"type", "keyDown"}, {"value", "\uE009"}},
                                                         {{"type", "keyDown"}, {"value", "\uE00A"}},
                                                         {{"type", "keyDown"}, {"value", "k"}},
                                                         {{"type", "keyUp"}, {"value", "k"}},
                                                         {{"type", "keyUp"}, {"value", "\uE00A"}},
                                                         {{"type", "keyUp"}, {"value", "\uE009"}}})}}})}};
  auto sent = driver_->command("POST", "/actions", chord);
  ASSERT_EQ(sent.status, 200) << sent.body.dump();
  driver_->command("DELETE", "/actions");
  ASSERT_TRUE(poll_until(10s, keyboard_open)) << "Ctrl+Alt+K did not open the keyboard";
  ASSERT_TRUE(press_key("char: "));
  ASSERT_TRUE(press_key("char:a"));
  EXPECT_TRUE(poll_until(10s, [] { return message_text() == "hi a"; })) << message_text();
  ASSERT_TRUE(click_element(*driver_, ".cvl-osk-header button:last-of-type"));
}

TEST_F(StationCare, MailLinkReachesTheMailHandlerWithSubjectAndBodyEncoded) {
  open_support();
  ASSERT_TRUE(click_element(*driver_, ".cvl-support-mail"));
  std::string line;
  ASSERT_TRUE(poll_until(30s, [&] {
    line = read_text_file(*root_ / "opened");
    return !line.empty();
  })) << read_text_file(*root_ / "driver.log");
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << "opened once, as one argument: " << line;
  line.pop_back();
  EXPECT_EQ(line.rfind("mailto:", 0), 0u) << line;
  EXPECT_NE(line.find("?subject=%5BCorvella%5D%20Desktop%20support&body="), std::string::npos) << line;
  EXPECT_NE(line.find("Staff%3A%20Morgan%20%26%20Sam%20Hale%20(Manager)%0A"), std::string::npos) << line;
  EXPECT_NE(line.find("Restaurant%3A%20Harbour%20Street%20Kitchen%0A"), std::string::npos) << line;
  // The name's "&" is encoded: the only bare one parts subject from body.
  EXPECT_EQ(std::count(line.begin(), line.end(), '&'), 1) << line;
  EXPECT_EQ(line.find_first_of(" \n"), std::string::npos) << line;
  click_element(*driver_, ".cvl-support .cvl-modal-close", 5s);
}

TEST_F(StationCare, UpdateBannerShowsForANewerReleaseOfThePlatformAndNotFor404) {
  // The check at sign-in asked for this platform's release and met a 404.
  const std::string asked = "/api/versions/latest/linux";
  ASSERT_TRUE(poll_until(30s, [&] { return !standin_->requests(asked).empty(); })) << standin_->requests().dump();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(driver_->execute("return document.querySelectorAll('.cvl-update-banner').length;"), 0);

  auto published = http_request("POST", CloudStandin::url() + "/__standin/versions",
                                {{"platform", "linux"},
                                 {"release",
                                  {{"version", "9.4.0"},
                                   {"releasedAt", "2026-12-01T09:00:00Z"},
                                   {"downloadUrl", "http://127.0.0.1:5000/downloads/corvella-manager-9.4.0.deb"},
                                   {"releaseNotes", "Faster receipts"},
                                   {"isMandatory", false}}}});
  ASSERT_EQ(published.status, 204) << published.body.dump();
  // What a fleet CHECK_UPDATE command asks for: a check now rather than in an hour.
  driver_->execute("window.dispatchEvent(new Event('cvl:check-update')); return null;");
  EXPECT_TRUE(script_true(
      "const b = document.querySelector('.cvl-update-banner');"
      " return !!b && b.textContent.includes('Version 9.4.0 has been released!') && b.dataset.mandatory === 'false';"))
      << driver_->execute("return document.querySelector('.cvl-update-banner')?.outerHTML ?? null;").dump();
}

}  // namespace
}  // namespace cvl
