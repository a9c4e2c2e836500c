// The desktop shell: GTK on the main thread, the window "main" with its web
// view showing the embedded application, the script bridge's message
// handler, navigation rules and, only in automation mode, WebDriver
// sessions. It implements ShellApi for host code and HostEvents for the
// facilities; every window sends the page "window-resized" {width, height}
// (physical pixels) when its size changes and "window-fullscreen-changed"
// {fullscreen} when it enters or leaves full screen. Its save chooser is
// the GTK one.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/shell_api.hpp"
#include "shell/host_events.hpp"
#include "shell/save_dialog.hpp"
#include "shell/window_ops.hpp"

namespace cvl {

class BridgeEndpoint;
struct AssetSource;

struct ShellOptions {
  // Accept WebDriver sessions (WebKitWebDriver) that drive the main window.
  bool automation = false;
  // Persistent website data (local storage, IndexedDB) and the web cache.
  std::filesystem::path website_data_dir;
  // When set, window.print() writes the page to this PDF file without a
  // dialog (tests); otherwise it opens the GTK print dialog over CUPS.
  std::filesystem::path print_to_file;
};

class StationShell final : public ShellApi, public WindowOps, public HostEvents, public SaveChooser {
 public:
  // Initialises GTK on the calling thread, which becomes the main thread.
  // nullptr with `error` set when GTK cannot start (no display).
  static std::unique_ptr<StationShell> create(int* argc, char*** argv, ShellOptions options, const AssetSource& assets,
                                              std::string* error);
  ~StationShell() override;

  // The bridge that handles page messages; set before create_main_window.
  void set_bridge(const BridgeEndpoint* bridge);
  // Hears, on the main thread, when a window shows a new document of its own
  // (a reload) or has closed, so what the old document held can go.
  void set_document_gone(std::function<void(std::string_view label)> listener);
  // Creates and shows the window "main" (800 x 600, "Corvella Manager").
  // Its page starts with load_main_page, so that scripts queued by the setup
  // hook reach the first document.
  void create_main_window();
  void load_main_page();
  // Runs the GTK loop until the last window has closed.
  void run();

  void run_on_main(std::function<void()> work) override;
  bool has_window(std::string_view label) override;
  bool set_window_title(std::string_view label, std::string_view title) override;
  bool evaluate_script_once(std::string_view label, std::string script) override;

  // Window operations for the page's window commands. New windows show the
  // embedded application and share the main window's web context (storage).
  bool window_exists(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  Status create_window(const WindowSpec& spec) override;
  Result<bool> is_fullscreen(std::string_view label) override;
  Status set_fullscreen(std::string_view label, bool on) override;
  Status close_window(std::string_view label) override;
  Status show_window(std::string_view label) override;
  Status focus_window(std::string_view label) override;
  Status move_window(std::string_view label, int x, int y) override;
  Status resize_window(std::string_view label, int width, int height) override;
  Result<std::vector<MonitorInfo>> monitors(std::string_view label) override;

  void emit_to(std::string_view label, std::string_view event, const json& payload) override;
  void emit_all(std::string_view event, const json& payload) override;

  // A modal GTK save chooser over the window `label` (or over no window).
  std::optional<std::filesystem::path> choose_save_path(std::string_view label, const SaveRequest& request) override;

  struct Impl;

 private:
  StationShell();
  std::unique_ptr<Impl> impl_;
};

}  // namespace cvl
