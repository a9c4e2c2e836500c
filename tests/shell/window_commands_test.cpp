/*
 * Runs the window commands against an in-memory set of windows, so no real screen is needed. A
 * command body is looked up by name in the registry and run with the label of the calling window;
 * it acts on the fake WindowOps it was registered with, and the test then reads the answer, the
 * error text and the fake's windows. Bodies must therefore be registered with the same fake object
 * the test inspects. The choice of monitor, reference window and page address is also tested on
 * its own, without any window.
 */
#include "shell/window_commands.hpp"

#include <gtest/gtest.h>

#include <map>

#include "host/command_table.hpp"
#include "shell/all_commands.hpp"

namespace cvl {
namespace {

// Screens differ in x, width and name alone: y is 0 and the height 1080 for each, so a test lays
// them out side by side.
MonitorInfo monitor(int x, int w, std::optional<std::string> name = std::nullopt) {
  return MonitorInfo{x, 0, w, 1080, std::move(name)};
}

// The state of one window as the operations left it. Zero geometry means it was not moved or
// resized, and shown starts true, so a test must clear it before it can see show_window act. The
// spec is set by create_window; a window put in with add has none.
struct FakeWindow {
  bool fullscreen = false;
  bool shown = true;
  int focused = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::optional<WindowSpec> spec;
};

// Records what the commands did to each window; `fail` makes one operation
// fail with "boom".
class FakeOps : public WindowOps {
 public:
  // Labels in the order they were added. The map sorts by label and would lose this order, which
  // matters where the first window held serves as the reference.
  std::vector<std::string> order;
  // The transparent comparison lets count and find take a string_view without building a string.
  std::map<std::string, FakeWindow, std::less<>> windows;
  std::vector<MonitorInfo> screens;
  // Name of the operation to fail, as given to op, for example "move" or "check". It fails for
  // whichever window is addressed until a test changes it.
  std::string fail;
  std::vector<std::string> calls;

  void add(const std::string& label) {
    order.push_back(label);
    // The subscript alone inserts a default window.
    windows[label];
  }

  bool window_exists(std::string_view label) override { return windows.count(label) != 0; }
  std::vector<std::string> window_labels() override { return order; }
  Status create_window(const WindowSpec& spec) override {
    // Fails before anything is stored, so a failed creation leaves no window behind. It goes
    // through op, not window, because the label is not held yet.
    if (auto s = op("create", spec.label); !s) return s;
    add(spec.label);
    windows[spec.label].spec = spec;
    windows[spec.label].fullscreen = spec.fullscreen;
    return ok_status();
  }
  Result<bool> is_fullscreen(std::string_view label) override {
    CVL_TRY(w, window("check", label));
    return w->fullscreen;
  }
  Status set_fullscreen(std::string_view label, bool on) override {
    CVL_TRY(w, window("fullscreen", label));
    w->fullscreen = on;
    return ok_status();
  }
  Status close_window(std::string_view label) override {
    if (auto w = window("close", label); !w) return w.take_error();
    // Looked up again to erase by iterator, as window has just proved that the label is held. The
    // label must leave both containers, or window_labels would still list a closed window.
    windows.erase(windows.find(label));
    std::erase(order, std::string(label));
    return ok_status();
  }
  Status show_window(std::string_view label) override {
    CVL_TRY(w, window("show", label));
    w->shown = true;
    return ok_status();
  }
  Status focus_window(std::string_view label) override {
    CVL_TRY(w, window("focus", label));
    ++w->focused;
    return ok_status();
  }
  Status move_window(std::string_view label, int x, int y) override {
    CVL_TRY(w, window("move", label));
    w->x = x;
    w->y = y;
    return ok_status();
  }
  Status resize_window(std::string_view label, int width, int height) override {
    CVL_TRY(w, window("resize", label));
    w->width = width;
    w->height = height;
    return ok_status();
  }
  Result<std::vector<MonitorInfo>> monitors(std::string_view label) override {
    // The label must be held, but the list returned does not depend on which window asked.
    if (auto w = window("monitors", label); !w) return w.take_error();
    return screens;
  }

 private:
  Status op(const std::string& name, std::string_view label) {
    calls.push_back(name + " " + std::string(label));
    if (fail == name) return error("boom");
    return ok_status();
  }
  // The planned failure is tested before the lookup, so "boom" wins over "no window". The pointer
  // stays good while other windows are added or closed, because map entries do not move.
  Result<FakeWindow*> window(const std::string& name, std::string_view label) {
    if (auto s = op(name, label); !s) return s.take_error();
    auto it = windows.find(label);
    if (it == windows.end()) return error("no window " + std::string(label));
    return &it->second;
  }
};

class WindowCommands : public ::testing::Test {
 protected:
  // The bodies are registered once ops is built, and "main" is open from the start because call
  // uses it as the default caller.
  WindowCommands() : registry(host_command_table()) {
    register_window_commands(registry, ops);
    ops.add("main");
  }

  // Runs the body directly on the test's thread with empty arguments. The window argument is the
  // label the command sees as its caller; it need not be an open window.
  Result<json> call(std::string_view name, const std::string& window = "main") {
    auto entry = registry.find(name);
    EXPECT_TRUE(entry.has_value()) << name;
    CommandContext ctx(*entry->row, json::object(), nullptr, nullptr, window);
    return (*entry->body)(ctx);
  }

  CommandRegistry registry;
  FakeOps ops;
};

// The page may name any row of the table; a row left without a body would be
// answered as an unknown command.
TEST(CommandTable, EveryRowHasABodyOnceTheProgramRegistersItsCommands) {
  FakeOps ops;
  CommandRegistry registry(host_command_table());
  register_all_commands(registry);
  register_window_commands(registry, ops);
  // An empty table would let the loop below pass without checking anything.
  ASSERT_FALSE(registry.table().empty());
  for (const CommandRow& row : registry.table()) EXPECT_TRUE(registry.defined(row.name)) << row.name;
}

TEST(CustomerMonitor, SecondListedOrTheOnlyOne) {
  EXPECT_FALSE(pick_customer_monitor({}));
  EXPECT_EQ(pick_customer_monitor({monitor(0, 1920)})->width, 1920);
  EXPECT_EQ(pick_customer_monitor({monitor(0, 1920), monitor(1920, 1280)})->x, 1920);
  // The position in the list decides: the second screen at 1920 is taken, not the last at 3200.
  EXPECT_EQ(pick_customer_monitor({monitor(0, 1920), monitor(1920, 1280), monitor(3200, 800)})->x, 1920);
}

TEST(CustomerMonitor, ReferenceWindowIsMainThenTheFirstHeld) {
  // "main" wins even when it is listed after another label.
  EXPECT_EQ(reference_window({"customer-mini", "main"}), "main");
  EXPECT_EQ(reference_window({"customer-mini", "customer-display"}), "customer-mini");
  EXPECT_FALSE(reference_window({}));
}

TEST(CustomerMonitor, UrlsOfTheCustomerWindows) {
  EXPECT_EQ(customer_display_url(std::nullopt), "index.html?mode=customer");
  EXPECT_EQ(customer_display_url("sale"), "index.html?mode=customer&view=sale");
}

TEST_F(WindowCommands, ListsMonitorsWithTheFirstAsPrimary) {
  ops.screens = {monitor(0, 1920, "HDMI-1"), monitor(1920, 1280)};
  auto r = call("list_monitors");
  ASSERT_TRUE(r) << r.error();
  // Comparing the whole text also fixes the order of the keys and shows that a monitor without a
  // name is listed with null.
  EXPECT_EQ(r->dump(), R"([{"index":0,"name":"HDMI-1","width":1920,"height":1080,"primary":true},)"
                       R"({"index":1,"name":null,"width":1280,"height":1080,"primary":false}])");

  // Without "main", another window is the reference; with none at all, the error.
  (void)ops.close_window("main");
  ops.add("customer-mini");
  // The call still gives "main" as its caller although that window is closed, so the reference
  // must come from the windows held.
  EXPECT_TRUE(call("list_monitors"));
  (void)ops.close_window("customer-mini");
  EXPECT_EQ(call("list_monitors").error(), "No main window");
}

TEST_F(WindowCommands, FullscreenActsOnTheCallingWindow) {
  ops.add("customer-mini");
  ASSERT_TRUE(call("enter_fullscreen", "customer-mini"));
  EXPECT_TRUE(ops.windows["customer-mini"].fullscreen);
  EXPECT_FALSE(ops.windows["main"].fullscreen);
  // Toggling reads the state and sets the opposite: on from enter_fullscreen, off here, on again
  // at the next call.
  ASSERT_TRUE(call("toggle_fullscreen", "customer-mini"));
  EXPECT_FALSE(ops.windows["customer-mini"].fullscreen);
  ASSERT_TRUE(call("toggle_fullscreen", "customer-mini"));
  EXPECT_TRUE(ops.windows["customer-mini"].fullscreen);
  ASSERT_TRUE(call("exit_fullscreen", "customer-mini"));
  EXPECT_FALSE(ops.windows["customer-mini"].fullscreen);
  auto closed = call("close_window", "customer-mini");
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->is_null());
  EXPECT_FALSE(ops.window_exists("customer-mini"));
}

TEST_F(WindowCommands, FailuresCarryTheirPrefix) {
  // One command, the operation made to fail beneath it and the exact error expected. A bare "boom"
  // means that the command passes the error on without a prefix.
  struct Case {
    const char* command;
    const char* failing;
    const char* text;
  };
  const Case cases[] = {
      {"enter_fullscreen", "fullscreen", "Failed to enter fullscreen: boom"},
      {"exit_fullscreen", "fullscreen", "Failed to exit fullscreen: boom"},
      {"toggle_fullscreen", "check", "Failed to check fullscreen: boom"},
      {"toggle_fullscreen", "fullscreen", "Failed to toggle fullscreen: boom"},
      {"close_window", "close", "Failed to close window: boom"},
      {"list_monitors", "monitors", "boom"},
      {"open_customer_display_window", "create", "Failed to create customer display window: boom"},
      {"open_customer_display_window", "fullscreen", "boom"},
      {"open_customer_mini_display_window", "create", "Failed to create mini customer display: boom"},
      {"move_window_to_secondary_monitor", "monitors", "boom"},
      {"move_window_to_secondary_monitor", "resize", "boom"},
  };
  for (const Case& c : cases) {
    // Each case gets its own windows: a customer display created in one case would be reused, not
    // created, in the next.
    FakeOps fresh;
    fresh.add("main");
    // Two screens are needed for the move command to reach its resize; with one it answers false
    // and stops.
    fresh.screens = {monitor(0, 1920), monitor(1920, 1280)};
    fresh.fail = c.failing;
    CommandRegistry reg(host_command_table());
    register_window_commands(reg, fresh);
    auto entry = reg.find(c.command);
    CommandContext ctx(*entry->row, json::object(), nullptr, nullptr, "main");
    auto r = (*entry->body)(ctx);
    ASSERT_FALSE(r) << c.command << " / " << c.failing;
    EXPECT_EQ(r.error(), c.text) << c.command << " / " << c.failing;
  }
}

TEST_F(WindowCommands, CustomerDisplayGoesToTheSecondMonitorAndIsReusedWhenOpen) {
  ops.screens = {monitor(0, 1920), monitor(1920, 1280), monitor(3200, 800)};
  ASSERT_TRUE(call("open_customer_display_window"));
  FakeWindow& w = ops.windows["customer-display"];
  // The subscript above would insert a blank window if the command had made none; a spec proves
  // that create_window ran. The reference stays valid over the second call because that window is
  // not closed.
  ASSERT_TRUE(w.spec);
  EXPECT_EQ(w.spec->page, "index.html?mode=customer");
  EXPECT_EQ(w.spec->title, "Customer Display");
  EXPECT_FALSE(w.spec->decorated);
  EXPECT_TRUE(w.spec->resizable);
  EXPECT_EQ(std::tie(w.x, w.width), std::make_tuple(1920, 1280));
  EXPECT_TRUE(w.fullscreen);

  // A second call brings the same window back: shown, focused, full screen.
  w.fullscreen = false;
  w.shown = false;
  ASSERT_TRUE(call("open_customer_display_window"));
  // "main" and the one customer display, so the second call created nothing.
  EXPECT_EQ(ops.order.size(), 2u);
  EXPECT_TRUE(w.shown);
  EXPECT_EQ(w.focused, 1);
  EXPECT_TRUE(w.fullscreen);
}

TEST_F(WindowCommands, CustomerDisplayWithOneMonitorAndIgnoredPositioningFailures) {
  ops.screens = {monitor(0, 1366)};
  ops.fail = "move";
  ASSERT_TRUE(call("open_customer_display_window"));
  // The failed move is ignored and the steps after it still run: the window gets the screen's
  // width and goes full screen.
  EXPECT_EQ(ops.windows["customer-display"].width, 1366);
  EXPECT_TRUE(ops.windows["customer-display"].fullscreen);
  ops.fail = "";
  // With a single screen there is no secondary monitor, which is answered with false, not with an
  // error.
  EXPECT_EQ(call("move_window_to_secondary_monitor")->dump(), "false");
  EXPECT_EQ(ops.windows["main"].x, 0);
  EXPECT_FALSE(ops.windows["main"].fullscreen);
}

TEST_F(WindowCommands, MiniScreenIsPlacedOnceAndLeftWhereTheUserPutIt) {
  ops.screens = {monitor(0, 1920), monitor(1920, 1280)};
  ASSERT_TRUE(call("open_customer_mini_display_window"));
  FakeWindow& w = ops.windows["customer-mini"];
  ASSERT_TRUE(w.spec);
  EXPECT_EQ(w.spec->page, "index.html?mode=customer&view=sale");
  EXPECT_EQ(w.spec->title, "Customer Screen — drag to second monitor");
  EXPECT_EQ(std::tie(w.spec->width, w.spec->height, w.spec->min_width, w.spec->min_height),
            std::make_tuple(1024, 600, 480, 320));
  EXPECT_TRUE(w.spec->decorated);
  EXPECT_FALSE(w.spec->fullscreen);
  EXPECT_EQ(w.x, 1920);
  EXPECT_EQ(w.focused, 1);

  // Stands for the user dragging the window; the second call must not put it back at 1920.
  w.x = 50;
  ASSERT_TRUE(call("open_customer_mini_display_window"));
  EXPECT_EQ(w.x, 50);
  // The mini window is never resized after creation, so its size comes from the spec alone.
  EXPECT_EQ(w.width, 0);
  // Both calls focus the window, one when it is created and one when it is reused.
  EXPECT_EQ(w.focused, 2);
}

TEST_F(WindowCommands, MoveToSecondaryMonitorUsesTheCallingWindowsList) {
  ops.add("customer-mini");
  ops.screens = {monitor(0, 1920), monitor(1920, 1280)};
  auto r = call("move_window_to_secondary_monitor", "customer-mini");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), "true");
  FakeWindow& w = ops.windows["customer-mini"];
  EXPECT_EQ(std::tie(w.x, w.width, w.fullscreen), std::make_tuple(1920, 1280, true));
  // The caller was moved and "main" was left alone.
  EXPECT_EQ(ops.windows["main"].x, 0);
}

}  // namespace
}  // namespace cvl
