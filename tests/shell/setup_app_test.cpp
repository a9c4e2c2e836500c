/*
 * Checks what setup_app does to the main window and that it runs the database starter it is given.
 * The fixture makes a temporary folder the current one, a test writes a package there, and run()
 * calls the hook with a recording shell and the test's arguments. Page scripts and a marker from
 * the starter land in one list, so comparing it checks their order as well as their text. The last
 * test needs no window and looks up the states start_station_states registers.
 */
#include "shell/setup_app.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/host_context.hpp"
#include "common/runtime.hpp"
#include "common/shell_api.hpp"
#include "host/alarm_state.hpp"
#include "network/websocket_state.hpp"
#include "store/database.hpp"
#include "store/temp_folder.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;

// Runs work at once on the calling thread and logs titles and scripts whatever their label, so
// even a call made for an absent window would show up in the lists.
class RecordingShell : public ShellApi {
 public:
  explicit RecordingShell(bool has_main) : has_main_(has_main) {}
  void run_on_main(std::function<void()> work) override { work(); }
  bool has_window(std::string_view label) override { return has_main_ && label == "main"; }
  bool set_window_title(std::string_view label, std::string_view title) override {
    titles.emplace_back(title);
    return true;
  }
  bool evaluate_script_once(std::string_view label, std::string script) override {
    scripts.push_back(std::move(script));
    return true;
  }
  std::vector<std::string> titles;
  std::vector<std::string> scripts;

 private:
  bool has_main_;
};

// Runs the hook from a folder holding `package` (the current-folder
// candidate), so the package beside the test program does not matter.
class SetupApp : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("cvl-setup-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    previous_ = fs::current_path();
    fs::current_path(folder_);
  }
  // The current folder belongs to the whole process, so it is put back before the folder is
  // deleted; otherwise later tests would run from a path that is gone.
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  void write_package(const std::string& text) { std::ofstream(folder_ / "station_package.json") << text; }
  void run(RecordingShell& shell, std::vector<std::string> args) {
    ManagedStates states;
    HostContext context{states, Runtime::instance(), &shell, folder_};
    // The program name takes the first place, as in argv, so cases list only the real arguments.
    args.insert(args.begin(), "corvella-manager");
    setup_app(shell, context, args, [&](HostContext& c) {
      // The starter must get the caller's own context, not a copy.
      EXPECT_EQ(&c, &context);
      shell.scripts.push_back("database started");
    });
  }

  fs::path folder_;
  fs::path previous_;
};

// The first --mode wins and also displaces the package's title. An unknown mode reaches the page
// unchanged under the default title, while an empty one sends no mode script and does not fall
// back to the package's kitchen. The id "till 2!" loses its space and "!" to become till2.
TEST_F(SetupApp, TitleAndPageValuesFromArgumentAndPackage) {
  write_package(R"({"id": "till 2!", "mode": "kitchen", "title": "Front Till"})");
  struct Case {
    std::vector<std::string> args;
    const char* title;
    std::vector<std::string> scripts;
  };
  const std::vector<Case> cases = {
      {{},
       "Front Till",
       {"window.__CVL_LAUNCH_MODE__='kitchen';", "window.__CVL_STATION_PACKAGE__='till2';", "database started"}},
      {{"--mode=kitchen", "--mode=pos"},
       "Corvella Kitchen Display",
       {"window.__CVL_LAUNCH_MODE__='kitchen';", "window.__CVL_STATION_PACKAGE__='till2';", "database started"}},
      {{"--mode=Kiosk"},
       "Corvella Manager",
       {"window.__CVL_LAUNCH_MODE__='Kiosk';", "window.__CVL_STATION_PACKAGE__='till2';", "database started"}},
      {{"--mode="}, "Corvella Manager", {"window.__CVL_STATION_PACKAGE__='till2';", "database started"}},
  };
  for (const auto& c : cases) {
    RecordingShell shell(true);
    run(shell, c.args);
    EXPECT_EQ(shell.titles, std::vector<std::string>{c.title});
    EXPECT_EQ(shell.scripts, c.scripts);
  }
}

// The package is an array here, id first and then mode. No character of "' ;" survives the filter.
TEST_F(SetupApp, NoStationScriptForAnIdOutsideTheFilter) {
  write_package(R"(["' ;", "pos"])");
  RecordingShell shell(true);
  run(shell, {});
  EXPECT_EQ(shell.titles, std::vector<std::string>{"Corvella POS and Tables"});
  EXPECT_EQ(shell.scripts, (std::vector<std::string>{"window.__CVL_LAUNCH_MODE__='pos';", "database started"}));
}

TEST_F(SetupApp, WithoutMainWindowOnlyTheDatabaseStarts) {
  write_package(R"({"id": "k", "mode": "kitchen"})");
  RecordingShell shell(false);
  run(shell, {});
  EXPECT_TRUE(shell.titles.empty());
  EXPECT_EQ(shell.scripts, std::vector<std::string>{"database started"});
}

TEST(StartStationStates, RegistersTheThreeStates) {
  testing::TempFolder dir;
  ManagedStates states;
  HostContext context{states, Runtime::instance(), nullptr, dir.path()};
  start_station_states(context);
  EXPECT_NE(states.get<DbState>(), nullptr);
  EXPECT_NE(states.get<AlarmState>(), nullptr);
  EXPECT_NE(states.get<WebSocketState>(), nullptr);
  EXPECT_FALSE(states.get<AlarmState>()->running->load());
}

}  // namespace
}  // namespace cvl
