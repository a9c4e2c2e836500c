// End-to-end: the real corvella-manager under a private Xvfb, started beside
// a station package and driven through WebKitWebDriver in automation mode.
// These tests look only at the window, page globals and the bridge, never
// at the page's DOM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "common/app_paths.hpp"
#include "common/process.hpp"
#include "network/ws_test_client.hpp"
#include "shell/station_harness.hpp"
#include "support/loopback_http_server.hpp"
#include "support/loopback_listener.hpp"
#include "support/pty_pair.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

// The program built beside this test (build/tests → build/src/shell).
fs::path station_program() {
  return executable_path().parent_path().parent_path() / "src" / "shell" / "corvella-manager";
}

// Calls a command from inside the page and reports {ok: value} or
// {error: text, type: typeof text}.
std::string invoke_script(const std::string& name, const std::string& args_js) {
  return "const done = arguments[arguments.length - 1];"
         "window.__CVL_HOST__.invoke('" +
         name + "', " + args_js + ").then(v => done({ok: v}), e => done({error: e, type: typeof e}));";
}

// Calls a facility from inside the page: {ok: value} or {error: text}.
std::string facility_script(const std::string& name, const std::string& args_js) {
  return "const done = arguments[arguments.length - 1];"
         "window.__CVL_HOST__.facility('" +
         name + "', " + args_js + ").then(v => done({ok: v === undefined ? null : v}), e => done({error: e}));";
}

// A message posted straight to the handler, as a script that never got the
// bridge's secret would.
constexpr const char* kForgedMessage =
    "const done = arguments[arguments.length - 1];"
    "const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.cvl_bridge;"
    "if (!h) { done({noHandler: true, host: typeof window.__CVL_HOST__}); return; }"
    "h.postMessage('0123456789abcdef\\n' + JSON.stringify({name: 'get_app_version', args: {}}))"
    ".then(t => done({reply: t, host: typeof window.__CVL_HOST__}), e => done({rejected: String(e)}));";

class StationEndToEnd : public ::testing::Test {
 protected:
  inline static std::string set_up_failures_;
  static void SetUpTestSuite() {
    const SetUpFailures caught(set_up_failures_);
    root_ = fs::temp_directory_path() / ("cvl-station-e2e-" + std::to_string(getpid()));
    remove_station_folder(root_);
    fs::create_directories(root_ / "station");
    fs::create_directories(root_ / "home");
    // The package is looked up beside the executable: a copy in a folder of
    // its own carries this station's package.
    binary_ = root_ / "station" / "corvella-manager";
    fs::copy_file(station_program(), binary_);
    std::ofstream(root_ / "station" / "station_package.json")
        << R"({"id": "kitchen-e2e", "mode": "pos", "title": "Package Title"})";

    // Links meant for the user's browser land in a file instead.
    fs::create_directories(root_ / "bin");
    std::ofstream(root_ / "bin" / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (root_ / "opened.txt").string() << "'\n";
    fs::permissions(root_ / "bin" / "xdg-open", fs::perms::owner_all);

    display_ = new VirtualDisplay(root_);
    ASSERT_FALSE(display_->display().empty());
    env_ = {{"DISPLAY", display_->display()},
            {"HOME", (root_ / "home").string()},
            {"XDG_DATA_HOME", (root_ / "home" / "data").string()},
            {"XDG_CACHE_HOME", (root_ / "home" / "cache").string()},
            {"XDG_CONFIG_HOME", (root_ / "home" / "config").string()},
            {"PATH", (root_ / "bin").string() + ":" + std::getenv("PATH")}};
    driver_ = new WebDriver(env_, root_ / "driver.log");
    ASSERT_TRUE(driver_->ready()) << read_text_file(root_ / "driver.log");
  }

  static void TearDownTestSuite() {
    delete driver_;
    driver_ = nullptr;
    delete display_;
    display_ = nullptr;
    if (!::testing::Test::HasFailure()) remove_station_folder(root_);
  }

  void SetUp() override {
    ASSERT_EQ(set_up_failures_, "");
    if (driver_ == nullptr || !driver_->ready()) FAIL() << "the station test set-up failed";
  }

  // Starts the station in automation mode and waits until its page has run
  // the bridge script.
  void start_station(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--automation"};
    all.insert(all.end(), args.begin(), args.end());
    const std::string started = testing::start_station(*driver_, all, 60s, binary_);
    ASSERT_EQ(started, "") << read_text_file(root_ / "driver.log") << "\nthe X server's log:\n"
                           << read_text_file(root_ / "xvfb.log");
  }

  void TearDown() override {
    if (driver_ != nullptr) driver_->delete_session();
  }

  static fs::path root_;
  static fs::path binary_;
  static std::map<std::string, std::string> env_;
  static VirtualDisplay* display_;
  static WebDriver* driver_;
};

fs::path StationEndToEnd::root_;
fs::path StationEndToEnd::binary_;
std::map<std::string, std::string> StationEndToEnd::env_;
VirtualDisplay* StationEndToEnd::display_ = nullptr;
WebDriver* StationEndToEnd::driver_ = nullptr;

TEST_F(StationEndToEnd, KitchenStationGetsItsTitlePageValuesAndCommands) {
  start_station({"--mode=kitchen"});

  // The mode argument wins over the package's own title.
  EXPECT_TRUE(poll_until(30s, [&] { return window_with_title(display_->display(), "Corvella Kitchen Display"); }));

  auto values = driver_->execute("return [window.__CVL_LAUNCH_MODE__, window.__CVL_STATION_PACKAGE__];");
  EXPECT_EQ(values, json::array({"kitchen", "kitchen-e2e"}));

  EXPECT_EQ(driver_->execute_async(invoke_script("get_app_version", "{}")), json({{"ok", "1.2.20"}}));
  EXPECT_EQ(driver_->execute_async(invoke_script("get_station_package", "{}"))["ok"]["id"], "kitchen-e2e");
  // Errors reject with the plain text.
  EXPECT_EQ(driver_->execute_async(invoke_script("get_secure_key", "{}")),
            json({{"error", "command get_secure_key not found"}, {"type", "string"}}));
  EXPECT_EQ(driver_->execute_async(invoke_script("open_url_prefer_opera", "{url: 5}"))["error"],
            "invalid args `url` for command `open_url_prefer_opera`: invalid type: integer `5`, expected a string");
  // Several calls in flight at once each get their own answer.
  auto many = driver_->execute_async(
      "const done = arguments[arguments.length - 1];"
      "Promise.all(Array.from({length: 50}, () => window.__CVL_HOST__.invoke('get_app_version')))"
      ".then(v => done(v.every(x => x === '1.2.20') ? v.length : 'mixed'), e => done(String(e)));");
  EXPECT_EQ(many, 50);

  // A reload keeps the bridge but not the one-shot page values.
  ASSERT_EQ(driver_->command("POST", "/refresh", json::object()).status, 200);
  ASSERT_TRUE(poll_until(30s, [&] { return driver_->execute("return typeof window.__CVL_HOST__;") == "object"; }));
  EXPECT_EQ(driver_->execute("return typeof window.__CVL_LAUNCH_MODE__;"), "undefined");
  EXPECT_EQ(driver_->execute_async(invoke_script("get_app_version", "{}")), json({{"ok", "1.2.20"}}));
}

TEST_F(StationEndToEnd, ServesAssetsWithPolicyAndRouteFallback) {
  start_station({});
  auto page = driver_->execute_async(
      "const done = arguments[arguments.length - 1];"
      "Promise.all([fetch('/'), fetch('/tables/42')]).then(async ([root, route]) => done({"
      "  policy: root.headers.get('content-security-policy'), type: root.headers.get('content-type'),"
      "  same: (await root.text()) === (await route.text()), routeType: route.headers.get('content-type')"
      "}), e => done(String(e)));");
  ASSERT_TRUE(page.is_object()) << page.dump();
  std::string policy = page["policy"];
  EXPECT_EQ(policy.rfind("default-src 'self'; script-src 'self' 'unsafe-inline' 'unsafe-eval' 'sha256-", 0), 0u)
      << policy;
  EXPECT_NE(policy.find("'nonce-"), std::string::npos);
  EXPECT_EQ(page["type"], "text/html; charset=utf-8");
  EXPECT_EQ(page["same"], true);
  EXPECT_TRUE(poll_until(10s, [&] {
    return read_text_file(root_ / "driver.log").find("Asset `/tables/42` not found; fallback to /tables/42.html") !=
           std::string::npos;
  }));
  // The policy is enforced: no inline script runs.
  auto inline_ran = driver_->execute_async(
      "const done = arguments[arguments.length - 1]; window.__inline = false;"
      "const s = document.createElement('script'); s.textContent = 'window.__inline = true;';"
      "document.head.appendChild(s); setTimeout(() => done(window.__inline), 100);");
  EXPECT_EQ(inline_ran, false);
}

TEST_F(StationEndToEnd, RefusesMessagesWithoutTheSecretAndFromOtherFrames) {
  start_station({});
  // Straight to the handler from the top frame, without the secret.
  auto top = driver_->execute_async(kForgedMessage);
  EXPECT_EQ(top["reply"], R"({"ok":false,"error":"bridge call refused"})") << top.dump();

  // From a sandboxed frame (an opaque, so cross-origin, document).
  auto added = driver_->execute_async(
      "const done = arguments[arguments.length - 1];"
      "const f = document.createElement('iframe'); f.sandbox = 'allow-scripts'; f.srcdoc = '<p>frame</p>';"
      "f.id = 'foreign'; f.onload = () => done(true); document.body.appendChild(f);");
  ASSERT_EQ(added, true);
  auto frame = driver_->command("POST", "/element", {{"using", "css selector"}, {"value", "#foreign"}});
  ASSERT_EQ(frame.status, 200) << frame.body.dump();
  ASSERT_EQ(driver_->command("POST", "/frame", {{"id", frame.body["value"]}}).status, 200);
  auto inside = driver_->execute_async(kForgedMessage);
  EXPECT_EQ(inside["host"], "undefined") << inside.dump();  // the bridge is only in the top frame
  if (!inside.contains("noHandler")) {
    EXPECT_EQ(inside["reply"], R"({"ok":false,"error":"bridge call refused"})");
  }
  driver_->command("POST", "/frame/parent", json::object());

  // The log is written in batches, so the line may follow a moment later.
  EXPECT_TRUE(poll_until(10s, [&] {
    return read_text_file(root_ / "driver.log").find("[WARN] bridge message refused: wrong secret") !=
           std::string::npos;
  })) << read_text_file(root_ / "driver.log");
}

TEST_F(StationEndToEnd, WebAndMailLinksLeaveForTheDesktopAndTheWindowStaysOnTheApp) {
  start_station({});
  // The support dialog's mail link: a staff name with "&" stays inside the body.
  const std::string mail =
      "mailto:help@corvella.app?subject=%5BCorvella%5D%20Desktop%20support&body=Staff%3A%20Ann%20%26%20Bo";
  driver_->execute("window.__before = true; location.href = 'https://example.com/a?b=1&c=2'; return null;");
  // The shell stops the load and shows the app again in a fresh document;
  // the calls below wait for it, or the reload would cut them off.
  EXPECT_TRUE(poll_until(30s, [&] {
    return driver_->execute(
               "return window.__before === undefined && window.__CVL_HOST__ !== undefined &&"
               " document.readyState === 'complete';") == true;
  }));
  driver_->execute("window.open('http://127.0.0.1:9/new'); return null;");
  EXPECT_EQ(driver_->execute_async(facility_script("shell.openUrl", "{url: '" + mail + "'}")), json({{"ok", nullptr}}));
  driver_->execute("location.href = 'mailto:orders@corvella.app'; return null;");
  std::string opened;
  EXPECT_TRUE(poll_until(30s, [&] {
    opened = read_text_file(root_ / "opened.txt");
    return opened.find("http://127.0.0.1:9/new\n") != std::string::npos &&
           opened.find("https://example.com/a?b=1&c=2\n") != std::string::npos &&
           opened.find(mail + "\n") != std::string::npos &&
           opened.find("mailto:orders@corvella.app\n") != std::string::npos;
  })) << opened;
  EXPECT_EQ(driver_->command("GET", "/window/handles").body["value"].size(), 1u);
  EXPECT_EQ(driver_->execute("return location.href;"), "cvl://localhost/index.html");
  EXPECT_EQ(driver_->execute_async(invoke_script("get_app_version", "{}")), json({{"ok", "1.2.20"}}));
}

// A frame of another origin (served by a loopback server of the test's own,
// which the frame policy admits as it admits website previews) opens no
// browser or mail program by itself: window.open in a loop, a mail link
// with a 100 KB body, a link clicked by script, frames of its own sent to
// such addresses. A tap on its link does, and so does the page's own
// shell.openUrl. The refusals take one line per frame.
TEST_F(StationEndToEnd, OnlyThePageOrATapInAFrameOpensTheBrowser) {
  testing_support::LoopbackHttpServer frame_server([](const testing_support::RecordedRequest&) {
    testing_support::CannedResponse page;
    page.headers = {{"Content-Type", "text/html"}};
    page.body =
        "<!doctype html><a id=tap href='https://tapped.invalid/link' target=_blank>tap</a><script>"
        "for (let i = 0; i < 25; i++) window.open('https://foreign.invalid/' + i);"
        "window.open('mailto:a@b.test?body=' + 'x'.repeat(100000));"
        "const a = document.createElement('a'); a.href = 'https://foreign.invalid/link'; a.target = '_blank';"
        "document.body.appendChild(a); a.click();"
        "for (const src of ['mailto:nested@b.test', 'http://foreign.invalid/nested']) {"
        "  const f = document.createElement('iframe'); f.src = src; document.body.appendChild(f); }"
        "parent.postMessage('done', '*');</script>";
    return page;
  });
  start_station({});
  const fs::path opened_file = root_ / "opened.txt";
  fs::remove(opened_file);
  auto framed = driver_->execute_async(
      "const done = arguments[arguments.length - 1];"
      "addEventListener('message', e => { if (e.data === 'done') done(true); });"
      "const f = document.createElement('iframe'); f.id = 'foreign';"
      "f.style.cssText = 'position: fixed; left: 0; top: 0; width: 300px; height: 200px; z-index: 2147483647';"
      "f.src = 'http://127.0.0.1:" +
      std::to_string(frame_server.port()) + "/frame.html'; document.body.appendChild(f);");
  ASSERT_EQ(framed, true);
  EXPECT_EQ(driver_->execute_async(facility_script("shell.openUrl", "{url: 'https://own.invalid/page'}")),
            json({{"ok", nullptr}}));
  std::string opened;
  EXPECT_TRUE(poll_until(30s, [&] {
    opened = read_text_file(opened_file);
    return opened.find("https://own.invalid/page\n") != std::string::npos;
  })) << opened;

  auto frame = driver_->command("POST", "/element", {{"using", "css selector"}, {"value", "#foreign"}});
  ASSERT_EQ(frame.status, 200) << frame.body.dump();
  ASSERT_EQ(driver_->command("POST", "/frame", {{"id", frame.body["value"]}}).status, 200);
  EXPECT_TRUE(click_element(*driver_, "#tap"));
  driver_->command("POST", "/frame/parent", json::object());
  EXPECT_TRUE(poll_until(30s, [&] {
    opened = read_text_file(opened_file);
    return opened.find("https://tapped.invalid/link\n") != std::string::npos;
  })) << opened;
  EXPECT_EQ(opened.find("foreign"), std::string::npos) << opened;
  EXPECT_EQ(opened.find("mailto:"), std::string::npos) << opened;

  const std::string refused =
      "⚠️ refused a new window from a frame of http://127.0.0.1:" + std::to_string(frame_server.port()) +
      " asked without a tap or click";
  std::string log;
  EXPECT_TRUE(poll_until(10s, [&] {
    log = read_text_file(root_ / "driver.log");
    return log.find(refused) != std::string::npos;
  })) << log;
  EXPECT_EQ(log.find(refused), log.rfind(refused)) << "one line for the frame";
  EXPECT_EQ(driver_->command("GET", "/window/handles").body["value"].size(), 1u);
}

// The kitchen's and the incoming alerts' notifications: the app's origin may
// show them without asking, and the shell's handler passes them on. (Under
// automation WebKit answers permission requests itself, so the request
// handler is not reached here.)
TEST_F(StationEndToEnd, PageNotificationsAreAllowedAndReachTheShell) {
  start_station({});
  EXPECT_EQ(driver_->execute("return Notification.permission;"), "granted");
  driver_->execute("new Notification('New Order Received', {body: 'Order #A12 for Ann'}); return null;");
  std::string log;
  EXPECT_TRUE(poll_until(15s, [&] {
    log = read_text_file(root_ / "driver.log");
    return log.find("🔔 Notification: New Order Received") != std::string::npos;
  })) << log;
  EXPECT_EQ(log.find("Order #A12 for Ann"), std::string::npos);
}

// A number beyond a double and a frame nested 100,000 deep each once ended
// the whole program. Now the deep frame drops its sender alone, the other
// stations keep their broadcasts and the page its bridge.
TEST_F(StationEndToEnd, HostileLanFramesLeaveTheStationAndTheOtherClientsRunning) {
  start_station({});
  const int port = free_loopback_port();
  ASSERT_EQ(driver_->execute_async(
                invoke_script("start_local_websocket_server",
                              "{port: " + std::to_string(port) + ", deviceName: 'e2e', deviceType: 'pos'}")),
            json({{"ok", nullptr}}));
  WsTestClient listener(static_cast<std::uint16_t>(port));
  WsTestClient overflow(static_cast<std::uint16_t>(port));
  overflow.send("1e400");
  WsTestClient deep(static_cast<std::uint16_t>(port));
  deep.send(std::string(100000, '[') + std::string(100000, ']'));
  EXPECT_FALSE(deep.read());
  EXPECT_NE(deep.last_error(), boost::asio::error::timed_out) << deep.last_error().message();

  EXPECT_EQ(
      driver_->execute_async(invoke_script("broadcast_order", "{order: {id: 'o-1', status: 'new'}, source: 'pos'}")),
      json({{"ok", nullptr}}));
  for (WsTestClient* client : {&listener, &overflow}) {
    auto message = client->read();
    ASSERT_TRUE(message) << client->last_error().message();
    EXPECT_EQ(json::parse(*message)["data"]["id"], "o-1");
  }
  EXPECT_EQ(driver_->execute_async(invoke_script("get_app_version", "{}")), json({{"ok", "1.2.20"}}));
}

// A package that nlohmann cannot even read (a number beyond a double, in a
// key nothing uses) once stopped start-up; now it counts as no package.
TEST_F(StationEndToEnd, AnUnreadablePackageFallsBackToTheDefaultOne) {
  const fs::path package = root_ / "station" / "station_package.json";
  const std::string kept = read_text_file(package);
  std::ofstream(package, std::ios::trunc) << R"({"id": "kitchen-e2e", "mode": "pos", "unread": 1e400})";
  start_station({});
  EXPECT_EQ(driver_->execute("return window.__CVL_STATION_PACKAGE__;"), "manager");
  EXPECT_EQ(driver_->execute_async(invoke_script("get_station_package", "{}"))["ok"]["id"], "manager");
  std::ofstream(package, std::ios::trunc) << kept;
}

TEST_F(StationEndToEnd, LocalStorageSurvivesARestart) {
  start_station({});
  driver_->execute("localStorage.setItem('cvl.e2e', 'kept'); return null;");
  driver_->delete_session();
  start_station({});
  EXPECT_EQ(driver_->execute("return localStorage.getItem('cvl.e2e');"), "kept");
}

// The station's data is its user's alone: the data folder 0700 and the
// database 0600, and at the next start so is what the web view stored.
TEST_F(StationEndToEnd, AStationsDataFolderAndFilesArePrivate) {
  const fs::path data = root_ / "home" / "data" / "com.corvella.manager";
  const auto mode = [](const fs::path& p) { return fs::symlink_status(p).permissions() & fs::perms::mask; };
  const fs::perms file_mode = fs::perms::owner_read | fs::perms::owner_write;
  start_station({});
  driver_->execute("localStorage.setItem('cvl.e2e.private', 'x'); return null;");
  driver_->delete_session();
  std::vector<fs::path> stored;  // what the web view left from the first run
  for (const auto& entry : fs::recursive_directory_iterator(data / "webview"))
    if (fs::is_regular_file(entry.symlink_status())) stored.push_back(entry.path());
  start_station({});
  EXPECT_EQ(mode(data), fs::perms::owner_all);
  EXPECT_EQ(mode(data / "corvella.local.sqlite"), file_mode);
  EXPECT_EQ(mode(data / "webview"), fs::perms::owner_all);
  for (const auto& file : stored)
    if (fs::exists(fs::symlink_status(file))) EXPECT_EQ(mode(file), file_mode) << file;
  EXPECT_FALSE(stored.empty());
}

// Without --automation the inspector variables are dropped, so no
// remote-inspector port opens; closing the last window ends with code 0.
TEST(StationWithoutAutomation, DropsTheInspectorVariablesAndExitsCleanly) {
  fs::path root = fs::temp_directory_path() / ("cvl-station-plain-" + std::to_string(getpid()));
  remove_station_folder(root);
  fs::create_directories(root / "home");
  {
    VirtualDisplay display(root);
    ASSERT_FALSE(display.display().empty());
    int port = free_loopback_port();
    int http_port = free_loopback_port();
    std::map<std::string, std::string> env = {
        {"DISPLAY", display.display()},
        {"HOME", (root / "home").string()},
        {"XDG_DATA_HOME", (root / "home" / "data").string()},
        {"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)},
        {"WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:" + std::to_string(http_port)}};
    Child station({station_program().string(), "--mode=pos"}, env, root / "station.log");
    ASSERT_TRUE(poll_until(60s, [&] { return window_with_title(display.display(), "Corvella POS and Tables"); }))
        << read_text_file(root / "station.log");
    // Give the web process time to start its page before looking.
    EXPECT_TRUE(poll_until(30s, [&] { return fs::exists(root / "home" / "data" / "com.corvella.manager"); }));
    EXPECT_FALSE(poll_until(2s, [&] { return loopback_port_open(port) || loopback_port_open(http_port); }));
    EXPECT_TRUE(station.running());

    // Closed the way a user does: the window manager's close key.
    ProcessOptions options;
    options.set_env["DISPLAY"] = display.display();
    options.timeout = std::chrono::seconds(20);
    // Activated first, then typed: a key sent to a window id would bypass
    // the window manager's bindings.
    auto activated =
        run_process({"xdotool", "search", "--name", "^Corvella POS and Tables$", "windowactivate", "--sync"}, options);
    ASSERT_TRUE(activated && activated->exit_code == 0) << (activated ? activated->err : activated.error());
    auto closed = run_process({"xdotool", "key", "--clearmodifiers", "alt+F4"}, options);
    ASSERT_TRUE(closed && closed->exit_code == 0) << (closed ? closed->err : closed.error());
    EXPECT_EQ(station.wait_for_exit(30s), 0) << read_text_file(root / "station.log");
  }
  if (!::testing::Test::HasFailure()) remove_station_folder(root);
}

// A data folder that cannot be made (its parent is a regular file) ends
// start-up from the database setup, with its two lines in this order and
// nothing of the program's own before them.
TEST(StationWithoutAutomation, AnUnwritableDataFolderEndsStartUpWithTheDatabaseLines) {
  fs::path root = fs::temp_directory_path() / ("cvl-station-blocked-" + std::to_string(getpid()));
  remove_station_folder(root);
  fs::create_directories(root / "home");
  { std::ofstream(root / "home" / "data") << "not a folder"; }
  {
    VirtualDisplay display(root);
    ASSERT_FALSE(display.display().empty());
    const auto env = private_station_env(root, display.display());
    Child station({station_program().string(), "--mode=pos"}, env, root / "station.log");
    EXPECT_EQ(station.wait_for_exit(60s), 1);
    const std::string output = read_text_file(root / "station.log");
    const auto created = output.find("Failed to create app data dir: ");
    const auto opened = output.find("failed to open local sqlite db: ");
    ASSERT_NE(created, std::string::npos) << output;
    ASSERT_NE(opened, std::string::npos) << output;
    EXPECT_LT(created, opened) << output;
    // Each is a line of its own.
    EXPECT_TRUE(created == 0 || output[created - 1] == '\n') << output;
    EXPECT_EQ(output[opened - 1], '\n') << output;
    EXPECT_EQ(output.find("error while running the application"), std::string::npos) << output;
  }
  if (!::testing::Test::HasFailure()) remove_station_folder(root);
}

}  // namespace
}  // namespace cvl

namespace cvl {
namespace {

TEST_F(StationEndToEnd, WindowCommandsChangeTheWindowAndOpenTheCustomerDisplay) {
  start_station({"--mode=kitchen"});
  const std::string title = "Corvella Kitchen Display";
  ASSERT_TRUE(poll_until(30s, [&] { return window_with_title(display_->display(), title); }));
  // The page leaves full screen once when its shell mounts; wait for that
  // before steering the window, or the page's own call may come second.
  ASSERT_TRUE(poll_until(30s, [&] {
    return driver_->execute("return document.querySelector('.cvl-shell[data-fullscreen]') !== null;") == true;
  }));

  EXPECT_EQ(driver_->execute_async(invoke_script("enter_fullscreen", "{}")), json({{"ok", nullptr}}));
  EXPECT_TRUE(poll_until(10s, [&] {
    return window_state(display_->display(), title).find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
  })) << window_state(display_->display(), title);
  EXPECT_EQ(driver_->execute_async(invoke_script("exit_fullscreen", "{}")), json({{"ok", nullptr}}));
  EXPECT_TRUE(poll_until(10s, [&] {
    return window_state(display_->display(), title).find("_NET_WM_STATE_FULLSCREEN") == std::string::npos;
  })) << window_state(display_->display(), title);

  // Xvfb has one screen: the primary one, and nowhere to move to.
  auto monitors = driver_->execute_async(invoke_script("list_monitors", "{}"));
  ASSERT_EQ(monitors["ok"].size(), 1u) << monitors.dump();
  EXPECT_EQ(monitors["ok"][0]["primary"], true);
  EXPECT_EQ(driver_->execute_async(invoke_script("move_window_to_secondary_monitor", "{}")), json({{"ok", false}}));

  EXPECT_EQ(driver_->execute_async(invoke_script("open_customer_display_window", "{}")), json({{"ok", nullptr}}));
  EXPECT_TRUE(poll_until(30s, [&] {
    return window_state(display_->display(), "Customer Display").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
  }));
}

}  // namespace
}  // namespace cvl

namespace cvl {
namespace {

TEST_F(StationEndToEnd, PageGetsTheFacilitiesAndTheWindowsEvents) {
  start_station({"--mode=kitchen"});
  const std::string title = "Corvella Kitchen Display";
  ASSERT_TRUE(poll_until(30s, [&] { return window_with_title(display_->display(), title); }));

  EXPECT_EQ(driver_->execute("const h = window.__CVL_HOST__; return [Object.isFrozen(h), Object.isFrozen(h.http),"
                             " typeof h.facility, typeof h.listen, typeof h.http.fetch];"),
            json::array({true, true, "function", "function", "function"}));
  EXPECT_EQ(driver_->execute_async(facility_script("app.version", "{}")), json({{"ok", "1.2.20"}}));
  EXPECT_EQ(driver_->execute_async(facility_script("os.platform", "{}")), json({{"ok", "linux"}}));
  EXPECT_EQ(driver_->execute_async(facility_script("no.such", "{}")), json({{"error", "facility no.such not found"}}));

  driver_->execute(
      "window.__events = [];"
      "window.__CVL_HOST__.listen('window-fullscreen-changed', p => window.__events.push(['fullscreen', "
      "p.fullscreen]));"
      "window.__CVL_HOST__.listen('window-resized', p => window.__events.push(['resized', p.width, p.height]));"
      "return null;");
  EXPECT_EQ(driver_->execute_async(facility_script("window.setFullscreen", "{fullscreen: true}")),
            json({{"ok", nullptr}}));
  // Xvfb's screen is 1280 x 800.
  json events;
  EXPECT_TRUE(poll_until(10s, [&] {
    events = driver_->execute("return window.__events;");
    bool full = false, sized = false;
    for (const auto& e : events) {
      full = full || e == json::array({"fullscreen", true});
      sized = sized || e == json::array({"resized", 1280, 800});
    }
    return full && sized;
  })) << events.dump();
  EXPECT_EQ(driver_->execute_async(facility_script("window.isFullscreen", "{}")), json({{"ok", true}}));
  EXPECT_EQ(driver_->execute_async(facility_script("window.setFullscreen", "{fullscreen: false}")),
            json({{"ok", nullptr}}));
  EXPECT_TRUE(poll_until(10s, [&] {
    events = driver_->execute("return window.__events;");
    return std::find(events.begin(), events.end(), json::array({"fullscreen", false})) != events.end();
  })) << events.dump();
  EXPECT_EQ(driver_->execute_async(facility_script("window.isFullscreen", "{}")), json({{"ok", false}}));
}

}  // namespace
}  // namespace cvl

namespace cvl {
namespace {

// Xorg's dummy driver with two monitors (see VirtualDisplay): 1280 x 800 at
// the left, 1024 x 768 to its right.
TEST(StationTwoMonitors, CustomerDisplayAndMovedWindowsGoToTheSecondMonitor) {
  fs::path root = fs::temp_directory_path() / ("cvl-station-two-" + std::to_string(getpid()));
  remove_station_folder(root);
  fs::create_directories(root / "home");
  {
    VirtualDisplay display(root, VirtualDisplay::Monitors::two);
    ASSERT_FALSE(display.display().empty());
    const auto env = private_station_env(root, display.display());
    WebDriver driver(env, root / "driver.log");
    ASSERT_TRUE(driver.ready()) << read_text_file(root / "driver.log");
    ASSERT_EQ(start_station(driver, {"--automation", "--mode=pos"}, 60s, station_program()), "")
        << read_text_file(root / "driver.log");
    const std::string title = "Corvella POS and Tables";
    ASSERT_TRUE(poll_until(30s, [&] { return window_with_title(display.display(), title); }));

    auto monitors = driver.execute_async(invoke_script("list_monitors", "{}"));
    ASSERT_EQ(monitors["ok"].size(), 2u) << monitors.dump();
    EXPECT_EQ(monitors["ok"][0]["width"], 1280);
    EXPECT_EQ(monitors["ok"][0]["primary"], true);
    EXPECT_EQ(monitors["ok"][1]["width"], 1024);
    EXPECT_EQ(monitors["ok"][1]["height"], 768);
    EXPECT_EQ(monitors["ok"][1]["primary"], false);

    // The customer display fills the second monitor.
    EXPECT_EQ(driver.execute_async(invoke_script("open_customer_display_window", "{}")), json({{"ok", nullptr}}));
    Geometry customer;
    EXPECT_TRUE(poll_until(30s, [&] {
      customer = window_geometry(display.display(), "Customer Display");
      return customer.x == 1280 && customer.y == 0 && customer.width == 1024 && customer.height == 768 &&
             window_state(display.display(), "Customer Display").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    })) << show(customer);

    // The calling window follows, full screen there; and leaves full screen again.
    EXPECT_EQ(driver.execute_async(invoke_script("move_window_to_secondary_monitor", "{}")), json({{"ok", true}}));
    Geometry main;
    EXPECT_TRUE(poll_until(30s, [&] {
      main = window_geometry(display.display(), title);
      return main.x == 1280 && main.width == 1024 && main.height == 768 &&
             window_state(display.display(), title).find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    })) << show(main);
    EXPECT_EQ(driver.execute_async(invoke_script("exit_fullscreen", "{}")), json({{"ok", nullptr}}));
    EXPECT_TRUE(poll_until(30s,
                           [&] {
                             main = window_geometry(display.display(), title);
                             return window_state(display.display(), title).find("_NET_WM_STATE_FULLSCREEN") ==
                                        std::string::npos &&
                                    main.x >= 1280;
                           }))
        << show(main) << " " << window_state(display.display(), title);
    EXPECT_EQ(driver.execute_async(invoke_script("enter_fullscreen", "{}")), json({{"ok", nullptr}}));
    EXPECT_TRUE(poll_until(30s, [&] {
      main = window_geometry(display.display(), title);
      return main.x == 1280 && main.width == 1024 &&
             window_state(display.display(), title).find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    })) << show(main);
    driver.delete_session();
  }
  if (!::testing::Test::HasFailure()) remove_station_folder(root);
}

}  // namespace
}  // namespace cvl

namespace cvl {
namespace {

// The page's secret vault and settings mirror as one classic script, built
// from the web sources by the vault harness (web/tests/browser/vault-harness).
std::string vault_harness_script(std::string* failure) {
  const char* source = std::getenv("CVL_SOURCE_DIR");
  if (source == nullptr) {
    *failure = "CVL_SOURCE_DIR is not set";
    return "";
  }
  ProcessOptions options;
  options.cwd = (fs::path(source) / "web").string();
  options.timeout = std::chrono::seconds(120);
  auto built = run_process({"node", "--import", "tsx", "tests/browser/vault-harness/station-bundle.ts"}, options);
  if (!built || built->exit_code != 0 || built->out.empty()) {
    *failure = built ? built->err : built.error();
    return "";
  }
  return built->out;
}

// The host answers the secure-key commands with "command … not found", so the
// vault keeps its encrypted copy; WebKitGTK keeps the non-extractable key in
// IndexedDB across a restart, and the copy still opens.
TEST_F(StationEndToEnd, VaultedSecretAndSettingsMirrorSurviveARestart) {
  std::string failure;
  const std::string harness = vault_harness_script(&failure);
  ASSERT_FALSE(harness.empty()) << failure;
  const std::string load = harness + "\nreturn typeof window.cvlVault;";

  start_station({});
  ASSERT_EQ(driver_->execute(load, &failure), "object") << failure;
  auto saved = driver_->execute_async(
      "const done = arguments[arguments.length - 1];"
      "const vault = new window.cvlVault.SecretVault();"
      "vault.saveAPIKey('stripeSecretKey', 'sk_live_restart').then(() => done({"
      "  has: vault.hasAPIKey('stripeSecretKey'),"
      "  mirrored: window.cvlSettingsMirror.saveRestaurantSettingsLocal("
      "    {restaurantName: 'Restart Bistro', stripeSecretKey: 'sk_live_restart'}),"
      "  copy: localStorage.getItem('secure_stripeSecretKey')"
      "}), e => done({error: String(e)}));",
      &failure);
  ASSERT_TRUE(saved.is_object()) << failure;
  ASSERT_EQ(saved["has"], true) << saved.dump();
  EXPECT_EQ(saved["mirrored"], true);
  ASSERT_TRUE(saved["copy"].is_string());
  EXPECT_EQ(saved["copy"].get<std::string>().find("sk_live"), std::string::npos);

  driver_->delete_session();
  start_station({});
  ASSERT_EQ(driver_->execute(load, &failure), "object") << failure;
  auto read = driver_->execute_async(
      "const done = arguments[arguments.length - 1];"
      "new window.cvlVault.SecretVault().getAPIKey('stripeSecretKey').then(value => done({"
      "  value, copy: localStorage.getItem('secure_stripeSecretKey'),"
      "  mirror: window.cvlSettingsMirror.readRestaurantSettingsLocal()"
      "}), e => done({error: String(e)}));",
      &failure);
  ASSERT_TRUE(read.is_object()) << failure;
  EXPECT_EQ(read["value"], "sk_live_restart") << read.dump();
  EXPECT_EQ(read["copy"], saved["copy"]);
  EXPECT_EQ(read["mirror"]["restaurantName"], "Restart Bistro") << read.dump();
  EXPECT_EQ(read["mirror"]["stripeSecretKey"], "[ENCRYPTED]");
}

// The page drains the host's print queue when it starts: reloading the page
// runs one pass.
TEST_F(StationEndToEnd, QueuedReceiptPrintsAndWaitsInTheQueueWhileThePrinterIsAway) {
  auto listener = std::make_unique<testing_support::LoopbackListener>();
  ASSERT_TRUE(listener->listening());
  const int port = listener->port();
  start_station({});
  std::string failure;
  driver_->execute("localStorage.setItem('print_settings', JSON.stringify({receiptPrinterPort: '127.0.0.1:" +
                       std::to_string(port) + "'})); return true;",
                   &failure);
  ASSERT_TRUE(failure.empty()) << failure;

  auto enqueue = [&](const std::string& number) {
    const json receipt = {{"id", "order-" + number},
                          {"order_number", number},
                          {"source", "pos"},
                          {"payment_method", "card"},
                          {"total", 6.4},
                          {"items", json::array({{{"name", "Flat white"}, {"quantity", 2}, {"price", 3.2}}})}};
    const json request = {
        {"orderId", "order-" + number}, {"orderNumber", number}, {"template", "POS"}, {"dualPrint", true},
        {"tenantId", nullptr},          {"receipt", receipt}};
    const json args = {{"orderId", "order-" + number}, {"orderNumber", number}, {"payload", request.dump()}};
    auto answer = driver_->execute_async(invoke_script("enqueue_print_job", args.dump()), &failure);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump() << failure;
  };
  auto reload = [&] {
    driver_->execute("location.reload(); return true;");
    ASSERT_TRUE(poll_until(60s, [&] {
      return driver_->execute("return document.readyState === 'complete' && typeof window.__CVL_HOST__;") == "object";
    }));
  };
  auto pending = [&] { return driver_->execute_async(invoke_script("list_pending_print_jobs", "{limit: 100}"))["ok"]; };

  enqueue("A-1001");
  reload();
  auto printed = listener->wait_for_connections(1, 30s);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_NE(printed[0].find("A-1001"), std::string::npos);
  EXPECT_NE(printed[0].find("Flat white"), std::string::npos);
  EXPECT_TRUE(poll_until(10s, [&] { return pending().empty(); })) << pending().dump();

  // The printer is away: the job fails and stays listed.
  listener.reset();
  enqueue("A-1002");
  reload();
  ASSERT_TRUE(poll_until(30s, [&] {
    auto jobs = pending();
    return jobs.size() == 1 && jobs[0]["retries"].get<int>() >= 1;
  })) << pending().dump();

  // Back on the same port: a later pass prints it.
  listener = std::make_unique<testing_support::LoopbackListener>("127.0.0.1", port);
  ASSERT_TRUE(listener->listening());
  reload();
  printed = listener->wait_for_connections(1, 30s);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_NE(printed[0].find("A-1002"), std::string::npos);
  EXPECT_TRUE(poll_until(10s, [&] { return pending().empty(); })) << pending().dump();
}

// A card terminal on a serial line, driven as the page's hardware adapter
// drives it: the customer takes 3 s, well past the line's own 1 s time-out,
// and the sale's 30 s wait still gets the answer.
TEST_F(StationEndToEnd, SerialCardTerminalAnsweringAfterThreeSecondsIsPaid) {
  testing_support::PtyPair pty;
  ASSERT_TRUE(pty.ready());
  start_station({});
  const std::string port = pty.port_device();
  std::string sale_line;
  std::thread terminal([&] {
    sale_line = pty.read_device(std::chrono::milliseconds(500));
    for (int i = 0; i < 100 && sale_line.empty(); ++i) sale_line = pty.read_device(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(3s);
    pty.write_device("APPROVED TXN123456\r\n");
  });
  auto answer = driver_->execute_async(
      "const done = arguments[arguments.length - 1]; const h = window.__CVL_HOST__; const port = '" + port +
      "';"
      "(async () => {"
      "  await h.invoke('open_serial_port', {config: {port, baud_rate: 9600, data_bits: 8, stop_bits: 1,"
      "    parity: 'none', flow_control: 'none', timeout_ms: 1000}});"
      "  await h.invoke('send_serial_command', {portName: port, command: 'SALE 12.50\\n'});"
      "  const started = Date.now();"
      "  const line = await h.invoke('read_serial_response', {portName: port, timeoutMs: 30000});"
      "  await h.invoke('close_serial_port', {portName: port});"
      "  return {line, waited: Date.now() - started};"
      "})().then(v => done({ok: v}), e => done({error: String(e)}));");
  terminal.join();
  EXPECT_EQ(sale_line, "SALE 12.50\n");
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  EXPECT_EQ(answer["ok"]["line"], "APPROVED TXN123456\r");
  EXPECT_GE(answer["ok"]["waited"].get<int>(), 2500);
}

// The drawer kick the page's printer manager asks for, on a pseudo-terminal
// set as the receipt printer's port.
TEST_F(StationEndToEnd, CashDrawerKickReachesTheReceiptPortPty) {
  testing_support::PtyPair printer;
  ASSERT_TRUE(printer.ready());
  start_station({});
  auto answer =
      driver_->execute_async(invoke_script("open_cash_drawer", "{printerPort: '" + printer.port_device() + "'}"));
  EXPECT_EQ(answer, json({{"ok", nullptr}})) << answer.dump();
  EXPECT_EQ(printer.read_device(), std::string("\x1B\x70\x00\x19\xFA", 5));
}

// Teya through the host's commands to the loopback Teya stand-in, as the
// page's Teya flow calls them: create, then read until the terminal settles.
TEST_F(StationEndToEnd, TeyaPaymentThroughTheHostReachesTheStandin) {
  const char* source = std::getenv("CVL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string dir = (fs::path(source) / "tools" / "payment-standins").string();
  const int port = free_loopback_port();
  const std::string token = "teya_station_token_31337";
  Child standin({"/bin/sh", "-c", "cd \"$0\" && exec ../cloud-standin/node_modules/.bin/tsx src/main.ts", dir},
                {{"CVL_TEYA_STANDIN_PORT", std::to_string(port)}, {"CVL_TEYA_STANDIN_TOKEN", token}},
                root_ / "teya-standin.log");
  ASSERT_TRUE(poll_until(30s, [&] { return !standin.running() || loopback_port_open(port); }) && standin.running())
      << read_text_file(root_ / "teya-standin.log");
  start_station({});
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  auto answer = driver_->execute_async(
      "const done = arguments[arguments.length - 1]; const h = window.__CVL_HOST__;"
      "const creds = {accessToken: '" +
      token + "', baseUrl: '" + base +
      "'};"
      "(async () => {"
      "  const created = await h.invoke('teya_create_payment', {...creds, storeId: 'store-1', terminalId: 'term-1',"
      "    amountMinor: 1250, currency: 'GBP', merchantReference: 'ORDER-17', eposInstanceId: 'corvella-desktop'});"
      "  const id = created.payment_request.id; const statuses = [];"
      "  for (let i = 0; i < 5 && statuses.at(-1) !== 'AUTHORISED'; i++) {"
      "    const read = await h.invoke('teya_get_payment', {...creds, paymentRequestId: id});"
      "    statuses.push(read.status);"
      "  }"
      "  return {id, statuses};"
      "})().then(v => done({ok: v}), e => done({error: String(e)}));");
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  EXPECT_EQ(answer["ok"]["statuses"], json::array({"PENDING", "AUTHORISED"}));
  EXPECT_FALSE(answer["ok"]["id"].get<std::string>().empty());
  // The token stayed out of what the station and the stand-in wrote.
  EXPECT_EQ(read_text_file(root_ / "driver.log").find(token), std::string::npos);
  EXPECT_EQ(read_text_file(root_ / "teya-standin.log").find(token), std::string::npos);
}

}  // namespace
}  // namespace cvl
