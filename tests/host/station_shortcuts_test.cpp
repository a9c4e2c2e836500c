#include "host/station_shortcuts.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/executable_location.hpp"
#include "support/fake_powershell.hpp"
#include "support/scoped_env.hpp"

namespace cvl {
namespace {

using testing_support::FakePowerShell;
using testing_support::ScopedEnv;
using testing_support::TempDir;
namespace fs = std::filesystem;

const std::vector<std::string> kTitles = {"Corvella POS and Tables", "Corvella Kitchen Display", "Corvella Kiosk",
                                          "Corvella Customer Display"};

json expected_answer(const fs::path& menu, const fs::path& desktop) {
  json a = json::object();
  a["ok"] = true;
  a["created"] = 8;
  a["startMenu"] = menu.string();
  a["desktop"] = desktop.string();
  a["stations"] = kTitles;
  return a;
}

std::string slurp(const fs::path& p) { return FakePowerShell::read(p); }

TEST(LinuxStationShortcuts, WritesLaunchersInTheMenuFolderAndOnTheDesktop) {
  TempDir home;
  ScopedEnv env;
  env.set("HOME", home.path().string()).unset("XDG_DATA_HOME").set("XDG_CONFIG_HOME", (home.path() / "cfg").string());
  fs::create_directories(home.path() / "cfg");
  std::ofstream(home.path() / "cfg" / "user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  auto menu = home.path() / ".local" / "share" / "applications" / "Corvella Stations";
  auto desktop = home.path() / "Schreibtisch";
  fs::create_directories(desktop);
  std::ofstream(desktop / "Corvella POS System.desktop") << "old";
  std::ofstream(desktop / "Unrelated.desktop") << "mine";

  auto platform = make_linux_station_shortcuts();
  auto first = ensure_station_shortcuts(*platform);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->dump(), expected_answer(menu, desktop).dump());

  auto exe = current_executable_path();
  ASSERT_TRUE(exe);
  for (const auto& folder : {menu, desktop}) {
    int count = 0;
    for (const auto& e : fs::directory_iterator(folder)) count += e.path().filename() != "Unrelated.desktop";
    EXPECT_EQ(count, 4) << folder;
    auto text = slurp(folder / "Corvella Kitchen Display.desktop");
    EXPECT_NE(text.find("Exec=\"" + exe->string() + "\" \"--mode=kitchen\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Comment=Kitchen Display System\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((folder / "Corvella Kiosk.desktop").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
  }
  EXPECT_FALSE(fs::exists(desktop / "Corvella POS System.desktop"));
  EXPECT_TRUE(fs::exists(desktop / "Unrelated.desktop"));
  EXPECT_NE(slurp(menu / "Corvella POS and Tables.desktop")
                .find("Comment=Cashier / waiter station \xE2\x80\x94 POS and tables\n"),
            std::string::npos);

  // A second run gives the same launchers and the same answer.
  auto second = ensure_station_shortcuts(*platform);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->dump(), first->dump());

  // Without a user-dirs entry the desktop is ~/Desktop.
  fs::remove(home.path() / "cfg" / "user-dirs.dirs");
  auto third = ensure_station_shortcuts(*platform);
  ASSERT_TRUE(third);
  EXPECT_EQ((*third)["desktop"], (home.path() / "Desktop").string());
}

class WindowsStationShortcuts : public ::testing::Test {
 protected:
  WindowsStationShortcuts() {
    env_.set("APPDATA", (dir_.path() / "Roaming").string()).set("USERPROFILE", (dir_.path() / "Me").string());
    menu_ = dir_.path() / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Corvella Stations";
  }
  TempDir dir_;
  ScopedEnv env_;
  fs::path menu_;
};

TEST_F(WindowsStationShortcuts, RunsTheScriptFromAPrivateFileAndAnswers) {
  FakePowerShell fake({"powershell"});
  auto desktop = dir_.path() / "Desk";
  env_.set("FAKE_PS_OUT", "  " + desktop.string() + "\r\n");
  auto r = ensure_station_shortcuts(*make_windows_station_shortcuts());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), expected_answer(menu_, desktop).dump());
  EXPECT_TRUE(fs::is_directory(menu_));
  EXPECT_TRUE(fs::is_directory(desktop));

  auto runs = fake.runs();
  ASSERT_EQ(runs.size(), 2u);
  const testing_support::FakeRun& lookup = runs[0].args.at(3) == "-Command" ? runs[0] : runs[1];
  const testing_support::FakeRun& script = runs[0].args.at(3) == "-Command" ? runs[1] : runs[0];
  EXPECT_EQ(lookup.args, (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                                                   "[Environment]::GetFolderPath('Desktop')"}));
  ASSERT_EQ(script.args.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(script.args.begin(), script.args.begin() + 4),
            (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File"}));
  const fs::path file = script.args[4];
  EXPECT_EQ(file.parent_path(), fs::temp_directory_path());
  EXPECT_EQ(file.filename().string().rfind("cvl-station-shortcuts-", 0), 0u);
  EXPECT_GT(file.filename().string().size(), std::string("cvl-station-shortcuts-.ps1").size() + 16);
  EXPECT_EQ(script.script_mode, "600");
  EXPECT_FALSE(fs::exists(file));  // removed after the run

  auto exe = current_executable_path();
  ShortcutTarget target{*exe, exe->parent_path()};
  EXPECT_EQ(script.script, windows_station_shortcut_script(target, {menu_, desktop}, station_shortcuts_table(),
                                                           old_station_shortcut_titles()));
  EXPECT_NE(script.script.find("Remove-Item -LiteralPath '" + (desktop / "Corvella POS & Tables.lnk").string()),
            std::string::npos);
}

TEST_F(WindowsStationShortcuts, DesktopFallsBackToTheProfileWhenTheLookupGivesNothing) {
  FakePowerShell fake({"powershell"});
  fake.install_script("powershell",
                      "#!/bin/sh\ncase \"$*\" in *GetFolderPath*) exit \"${LOOKUP_EXIT:-0}\";; esac\nexit 0\n");
  struct Case {
    const char* lookup_exit;
    bool onedrive;
    fs::path expected;
  };
  const Case cases[] = {
      {"1", true, dir_.path() / "Me" / "OneDrive" / "Desktop"},
      {"0", true, dir_.path() / "Me" / "OneDrive" / "Desktop"},  // exit 0 but nothing printed
      {"1", false, dir_.path() / "Me" / "Desktop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.string() + " exit " + c.lookup_exit);
    std::error_code ec;
    fs::remove_all(dir_.path() / "Me", ec);
    if (c.onedrive) fs::create_directories(dir_.path() / "Me" / "OneDrive" / "Desktop");
    env_.set("LOOKUP_EXIT", c.lookup_exit);
    auto r = ensure_station_shortcuts(*make_windows_station_shortcuts());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["desktop"], c.expected.string());
  }
}

TEST_F(WindowsStationShortcuts, FailureTexts) {
  {
    FakePowerShell none(std::vector<std::string>{});
    auto r = ensure_station_shortcuts(*make_windows_station_shortcuts());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Desktop path lookup failed: No such file or directory");
  }
  {
    FakePowerShell fake({"powershell"});
    fake.install_script("powershell",
                        "#!/bin/sh\ncase \"$*\" in *GetFolderPath*) exit 1;; esac\n"
                        "printf '%s' \"$6\" > \"$FAKE_PS_LOG/file\"\nprintf 'partial'\nprintf 'Access denied' >&2\n"
                        "exit 1\n");
    auto r = ensure_station_shortcuts(*make_windows_station_shortcuts());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Shortcut creation failed: Access denied partial");
    EXPECT_FALSE(fs::exists(FakePowerShell::read(fake.dir() / "log" / "file")));
  }
  {
    FakePowerShell fake({"powershell"});
    fs::remove_all(dir_.path() / "Roaming");
    env_.unset("APPDATA");
    auto r = ensure_station_shortcuts(*make_windows_station_shortcuts());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "APPDATA not set");
    EXPECT_TRUE(fake.runs().empty());
    EXPECT_FALSE(fs::exists(dir_.path() / "Roaming"));
  }
}

}  // namespace
}  // namespace cvl
