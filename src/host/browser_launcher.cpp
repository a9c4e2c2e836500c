/*
 * Opens a link by walking a list of Opera paths in order, and hands the URL to the system's
 * handler when none of them exists. The decisions sit in open_url_prefer_opera, which sees only
 * the abstract BrowserLauncher; the two platform classes supply the paths, the existence test and
 * the process starts. Both classes are compiled on every platform, and make_browser_launcher picks
 * one at run time.
 */
#include "host/browser_launcher.hpp"

#include <cstdlib>
#include <filesystem>

#include "common/platform.hpp"
#include "common/process.hpp"
#include "common/text.hpp"

namespace cvl {

std::vector<std::string> windows_opera_candidates(const std::string& local_app_data) {
  // The first path that exists wins, so launcher.exe is used only when none of the four opera.exe
  // files is there.
  return {local_app_data + "\\Programs\\Opera\\opera.exe", local_app_data + "\\Programs\\Opera GX\\opera.exe",
          "C:\\Program Files\\Opera\\opera.exe", "C:\\Program Files (x86)\\Opera\\opera.exe",
          local_app_data + "\\Programs\\Opera\\launcher.exe"};
}

Result<std::string> open_url_prefer_opera(const std::string& url, BrowserLauncher& launcher) {
  // Tested before the first launcher call, so text with another scheme never reaches a process.
  if (!starts_with(url, "https://") && !starts_with(url, "http://")) return error("Only http(s) URLs allowed");
  for (const auto& candidate : launcher.opera_candidates()) {
    if (!launcher.exists(candidate)) continue;
    auto started = launcher.start(candidate, url);
    // An Opera that exists but fails to start ends the call: neither the later candidates nor the
    // default browser is tried.
    if (!started) return error("Failed to start Opera: " + started.error());
    return std::string("opera");
  }
  auto opened = launcher.open_default(url);
  if (!opened) return error("Failed to open default browser: " + opened.error());
  return std::string("default");
}

namespace {

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  // Unset and invalid UTF-8 both come back empty, so the caller cannot tell them apart.
  if (v == nullptr || !is_valid_utf8(v)) return {};
  return v;
}

class LinuxBrowserLauncher final : public BrowserLauncher {
 public:
  std::vector<std::string> opera_candidates() override {
    return {"/usr/bin/opera", "/usr/local/bin/opera", "/snap/bin/opera", "/opt/opera/opera"};
  }
  bool exists(const std::string& path) override {
    // With an error_code the test answers false for a path that cannot be examined, where the
    // other overload would throw.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
  }
  Status start(const std::string& program, const std::string& url) override { return spawn_detached({program, url}); }
  Status open_default(const std::string& url) override { return spawn_detached({"xdg-open", url}); }
};

// Windows: the same decisions, with the Windows install paths. Processes are
// started directly (no console window, no command interpreter).
class WindowsBrowserLauncher final : public BrowserLauncher {
 public:
  std::vector<std::string> opera_candidates() override {
    return windows_opera_candidates(env_or_empty("LOCALAPPDATA"));
  }
  bool exists(const std::string& path) override {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  }
  Status start(const std::string& program, const std::string& url) override { return spawn_detached({program, url}); }
  Status open_default(const std::string& url) override {
    // rundll32's URL handler takes the URL as one argument and never passes
    // it through cmd.exe, so "&" in a query string stays in the URL.
    return spawn_detached({"rundll32", "url.dll,FileProtocolHandler", url});
  }
};

}  // namespace

std::unique_ptr<BrowserLauncher> make_browser_launcher() {
  if (current_platform() == Platform::windows) return std::make_unique<WindowsBrowserLauncher>();
  return std::make_unique<LinuxBrowserLauncher>();
}

}  // namespace cvl
