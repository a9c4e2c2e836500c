// Test harness for the real program: a private X server (Xvfb on a free
// display, with openbox), WebKitWebDriver on a free loopback port, and plain
// HTTP WebDriver calls. Everything started here is stopped by its owner.
#pragma once

#include <sys/types.h>

#include <gtest/gtest-spi.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.hpp"

namespace cvl::testing {

// A child process, stopped (SIGTERM, then SIGKILL) when destroyed.
class Child {
 public:
  Child() = default;
  // Starts argv with `env` added to ours; output goes to `log` (appended).
  // `keep_fd` stays open in the child (for Xvfb -displayfd).
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const std::filesystem::path& log, int keep_fd = -1);
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  ~Child();

  pid_t pid() const { return pid_; }
  bool running();
  // Stops the child; its exit code, or -1 when a signal ended it.
  int stop();
  // Waits up to `limit` for the child to end by itself.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Polls `probe` every 50 ms until it answers true or `limit` passes.
template <class Probe>
bool poll_until(std::chrono::milliseconds limit, Probe probe) {
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (probe()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    struct timespec ts {
      0, 50 * 1000 * 1000
    };
    nanosleep(&ts, nullptr);
  }
}

// A private X server on the first free display, plus openbox.
//
// One monitor: Xvfb with one 1280 x 800 screen. Two monitors: GDK 3 counts
// only RandR monitors that have an output, and Xvfb has just one output,
// so neither Xvfb with two screens (GDK sees the default screen only), nor
// `xrandr --setmonitor` on a wide Xvfb screen (monitors without an output are
// skipped), nor Xvfb with Xinerama (GDK has no Xinerama fallback) gives GDK
// a second monitor. Xorg with the dummy video driver has several outputs:
// DUMMY0 at 1280 x 800 and DUMMY1 at 1024 x 768 to its right, set with
// xrandr (followed by a full `xrandr --query`, or GDK still sees one), are
// two monitors to GDK and openbox. Xorg runs as root only.
class VirtualDisplay {
 public:
  enum class Monitors { one, two };
  // Fails the current test (and leaves display() empty) when the server does not start.
  explicit VirtualDisplay(const std::filesystem::path& log_dir, Monitors monitors = Monitors::one);
  const std::string& display() const { return display_; }

 private:
  Child xvfb_;
  Child window_manager_;
  std::string display_;
};

// A free TCP port on 127.0.0.1 (free when asked; good enough for tests).
int free_loopback_port();
bool loopback_port_open(int port);

struct HttpAnswer {
  long status = 0;
  json body;
};
// One HTTP request to a loopback URL; body sent as JSON when not null.
// `bearer`, when given, goes out as the Authorization header (the stand-in's sessions).
HttpAnswer http_request(const std::string& method, const std::string& url, const json& body = nullptr,
                        const std::string& bearer = "");

// One WebKitWebDriver and at most one session at a time.
class WebDriver {
 public:
  WebDriver(const std::map<std::string, std::string>& env, const std::filesystem::path& log);
  bool ready() const { return ready_; }
  // Starts the program through the driver; the session id, or empty.
  std::string new_session(const std::string& binary, const std::vector<std::string>& args, std::string* failure);
  void delete_session();
  // Runs `script` (a function body; the last argument is the callback) and
  // returns the value it passed to the callback.
  json execute_async(const std::string& script, std::string* failure = nullptr);
  json execute(const std::string& script, std::string* failure = nullptr);
  HttpAnswer command(const std::string& method, const std::string& path, const json& body = nullptr);
  // The processes the driver started and theirs (the program, its web
  // processes), as "name (pid)".
  std::vector<std::string> programs() const;
  // Kills everything the driver started, stops the driver and starts a fresh
  // one: a driver that lost its program refuses the next session too.
  bool restart();
  // The last `lines` lines of the driver's log (where the program's output goes too).
  std::string log_tail(std::size_t lines) const;
  // The X display the driver starts programs on ("" when none is set).
  std::string display() const;

 private:
  void start();

  std::map<std::string, std::string> env_;
  std::filesystem::path log_;
  std::string base_;
  std::string session_;
  Child driver_;
  bool ready_ = false;
};

// The cloud stand-in (tools/cloud-standin, with its test paths) on
// 127.0.0.1:5000, the API base the embedded page is built with. CTest runs
// every station test in a network namespace of its own when it can, else
// under the resource lock "cvl_cloud_port_5000" (tests/CMakeLists.txt).
class CloudStandin {
 public:
  static constexpr int kPort = 5000;
  // Fails the current test (and leaves ready() false) when the port is taken
  // or the stand-in does not start.
  explicit CloudStandin(const std::filesystem::path& log);
  bool ready() const { return ready_; }
  static std::string url() { return "http://127.0.0.1:5000"; }
  // The requests the stand-in saw for `path` (all when empty), oldest first.
  json requests(const std::string& path = "") const;
  // A demo role's session over the stand-in's API ("<role>@demo.test" with
  // "demo-<role>"), for a test that changes or reads the restaurant's data
  // itself; empty token and tenant when the sign-in fails.
  struct Session {
    std::string token;
    std::string tenant;
  };
  static Session sign_in(const std::string& role);
  // The cloud goes away mid-service and comes back with its data and sessions:
  // a stopped process (SIGSTOP) leaves every request unanswered until resume().
  void pause();
  void resume();

 private:
  Child child_;
  bool ready_ = false;
};

// The WebDriver id of the first element matching `css`, polled for up to
// `limit`; empty when none appeared.
std::string find_element(WebDriver& driver, const std::string& css,
                         std::chrono::milliseconds limit = std::chrono::seconds(30));
// Two ways to click, each waiting up to `limit` for its element.
// click_element: the first `css` match, through WebDriver the way a mouse
// does (pointer and mouse events, focus); use it where the page reacts to
// the pointer or focus, not only to a click event. False when none
// appeared or the click failed.
// click_text: the first `selector` element whose text holds `text`, once it
// is enabled, by the page's own click() just after the script answered, so
// a dialog (alert, print, file chooser) it opens cannot hold the driver;
// use it for buttons found by their label. Empty on success, else what the
// last try answered.
bool click_element(WebDriver& driver, const std::string& css,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));
std::string click_text(WebDriver& driver, const std::string& selector, const std::string& text = "",
                       std::chrono::milliseconds limit = std::chrono::seconds(30));

// What the program runs with in a test: `display`, and a private home under
// `root` ("home", with its data, cache and config folders).
std::map<std::string, std::string> private_station_env(const std::filesystem::path& root, const std::string& display);

// Starts the built corvella-manager with `args` through `driver` and waits
// until its page has loaded with the host bridge; empty on success, else
// what went wrong.
// `program` is the built corvella-manager unless given.
std::string start_station(WebDriver& driver, const std::vector<std::string>& args,
                          std::chrono::milliseconds limit = std::chrono::seconds(60),
                          const std::filesystem::path& program = {});

// Catches the failures of a suite's set-up, for as long as it lives, into
// `text`. gtest reports every case of a suite whose set-up failed as
// skipped, which CTest counts as passed; a case's SetUp asserts that `text`
// is empty instead, so the failure shows as one.
class SetUpFailures {
 public:
  explicit SetUpFailures(std::string& text);
  ~SetUpFailures();
  SetUpFailures(const SetUpFailures&) = delete;
  SetUpFailures& operator=(const SetUpFailures&) = delete;

 private:
  std::string& text_;
  ::testing::TestPartResultArray results_;
  ::testing::ScopedFakeTestPartResultReporter reporter_;
};

// One test's station: a fresh root under the temporary folder (with "home"),
// the cloud stand-in logging to "standin.log" there, and, once start() ran,
// a private display and WebDriver ("driver.log") with the program. The
// stand-in comes first so a test can change the restaurant's data before
// the program reads it. Teardown runs backwards: the session ends, then
// the driver, the display and the stand-in stop, and the root goes last
// unless the test failed (its logs are what a failure needs).
class Station {
 public:
  struct Options {
    std::string mode = "admin";
    VirtualDisplay::Monitors monitors = VirtualDisplay::Monitors::one;
    // Added to private_station_env (and replacing what it sets).
    std::map<std::string, std::string> env = {};
    // After "--automation" and "--mode=<mode>".
    std::vector<std::string> args = {};
  };
  // The root is "<name>-<pid>".
  explicit Station(const std::string& name);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  const std::filesystem::path& root() const { return root_.path; }
  CloudStandin& standin() { return standin_; }
  // Starts the display, the driver and the program, and waits for its page;
  // empty on success, else what went wrong.
  std::string start(const Options& options);
  WebDriver& driver() { return *driver_; }
  std::string display() const { return display_ ? display_->display() : ""; }
  std::string driver_log() const;

 private:
  struct Root {
    std::filesystem::path path;
    ~Root();
  };
  Root root_;
  CloudStandin standin_;
  std::optional<VirtualDisplay> display_;
  std::optional<WebDriver> driver_;
};

// A stand-in for the user's default browser: "<root>/bin/xdg-open" appends
// each address it is given, one a line, to `opened`. Answers the PATH that
// finds it first, for Station::Options::env.
std::string path_with_recording_browser(const std::filesystem::path& root, const std::filesystem::path& opened);

// Page-script helpers for execute_async bodies: `done` (the callback),
// `wait(find, what)` (polls `find` every 50 ms for `limit`, else throws
// "no <what>" with the start of the page's text), `byText(selector, text)`,
// `setValue(element, value, event)` (sets an input's or select's value the
// way React sees a user's change) and `type(input, value)` (the same with
// an input event).
std::string page_script_helpers(std::chrono::milliseconds limit = std::chrono::seconds(20));

// An execute_async body that stores one cash sale of fries (6.50) through
// create_order_local_first, for `customer`; it answers the order's local id,
// or "failed: <error>".
std::string take_cash_sale_script(const std::string& customer);

// The demo restaurant's sign-in: "<role>@demo.test" with "demo-<role>".
// Signs `role` in through the page's own sign-in dialog and waits until the
// shell left the sign-in layout; empty on success, else what went wrong.
std::string sign_in_demo_role(WebDriver& driver, const std::string& role,
                              std::chrono::milliseconds limit = std::chrono::seconds(30));

// The window names xdotool finds on `display` for an exact title.
bool window_with_title(const std::string& display, const std::string& title);

// The _NET_WM_STATE line xprop prints for the window titled `title`; empty when there is none.
std::string window_state(const std::string& display, const std::string& title);

struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
};
// Where the window titled `title` is, as the X server has it.
Geometry window_geometry(const std::string& display, const std::string& title);
// "WxH+X+Y", for failure messages.
std::string show(const Geometry& g);

std::string read_text_file(const std::filesystem::path& path);

// Removes a station's folder and everything in it. A closing station's web
// processes may still be writing or deleting their storage files (a SQLite
// journal that vanishes mid-walk), so a failed pass is tried again for a
// while; it never throws, so it is safe in destructors.
void remove_station_folder(const std::filesystem::path& path);

// A station's folder for one run: removed at the end (remove_station_folder),
// or kept, with a line saying where, once `keep` is set (a run that failed
// keeps its logs).
struct StationFolder {
  std::filesystem::path root;
  bool keep = false;
  explicit StationFolder(std::filesystem::path folder) : root(std::move(folder)) {}
  StationFolder(const StationFolder&) = delete;
  StationFolder& operator=(const StationFolder&) = delete;
  ~StationFolder();
};

}  // namespace cvl::testing
