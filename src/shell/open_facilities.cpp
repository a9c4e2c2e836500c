/*
 * Hands links and files from the page to the desktop's programs through the launcher, by way of
 * three blocking facilities. Each request is checked before the launcher is called: links by their
 * kind, files by confinement to the application folders and by existence. Success is answered with
 * null, and a refusal or a launcher failure with an error text.
 */
#include "shell/open_facilities.hpp"

#include <system_error>

#include "common/http_client.hpp"
#include "shell/app_origin.hpp"

namespace cvl {

Result<json> open_on_desktop(NavigationDecision decision, const std::string& uri, BrowserLauncher& launcher) {
  switch (decision) {
    case NavigationDecision::open_in_browser: {
      auto opened = open_url_prefer_opera(uri, launcher);
      if (!opened) return error(opened.error());
      return json(nullptr);
    }
    case NavigationDecision::open_mail: {
      auto opened = launcher.open_default(uri);
      if (!opened) return error("Failed to open the mail program: " + opened.error());
      return json(nullptr);
    }
    // A decision added later is refused too, until it gets a case of its own.
    default:
      return error("only http, https and mailto links can be opened: `" + uri + "`");
  }
}

void register_open_facilities(FacilityRegistry& registry, BrowserLauncher& launcher, AppFolders folders) {
  registry.add_blocking("shell.openUrl", [&launcher](const FacilityCall& call) -> Result<json> {
    CVL_TRY(url, facility_arg<std::string>(call, "url"));
    // Mail links are handled first, because the check further down admits web addresses alone.
    if (is_mailto_uri(url)) {
      auto opened = launcher.open_default(url);
      if (!opened) return error("Failed to open the mail program: " + opened.error());
      return json(nullptr);
    }
    auto origin = url_origin(url);
    // The origin is tested before its host is read, so an address that does not parse is refused
    // without touching an empty value.
    if (!is_http_url(url) || !origin || origin->host.empty())
      return error("only http, https and mailto links can be opened: `" + url + "`");
    auto opened = launcher.open_default(url);
    if (!opened) return error("Failed to open default browser: " + opened.error());
    return json(nullptr);
  });
  // The page's own window.open, which the bridge script hands here for web
  // and mail addresses: what opening a window did before, without a window
  // that could come from any frame (web links prefer Opera, as the links
  // the window itself hands on).
  registry.add_blocking("window.open", [&launcher](const FacilityCall& call) -> Result<json> {
    CVL_TRY(url, facility_arg<std::string>(call, "url"));
    return open_on_desktop(main_window_navigation(url), url, launcher);
  });
  // The folders are copied into the handler, but the launcher is held by reference.
  registry.add_blocking("shell.openPath", [&launcher, folders](const FacilityCall& call) -> Result<json> {
    CVL_TRY(base, facility_arg_or<std::string>(call, "base", "appData"));
    CVL_TRY(path, facility_arg<std::string>(call, "path"));
    // Confinement comes before the existence test, so a refused path is never looked up on the
    // disk.
    CVL_TRY(full, confined_path(folders, base, path));
    // With an error code, exists() returns false instead of throwing, so an entry that cannot be
    // examined is reported as missing.
    std::error_code ec;
    if (!std::filesystem::exists(full, ec)) return error("failed to open `" + path + "`: no such file or folder");
    auto opened = launcher.open_default(full.string());
    if (!opened) return error("failed to open `" + path + "`: " + opened.error());
    return json(nullptr);
  });
}

}  // namespace cvl
