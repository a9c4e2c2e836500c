// Opening a link or one of the application's own files with the system's
// handler (xdg-open, or the Windows URL handler), by argument vector:
//   "shell.openUrl"  {url}          → null; http, https and mailto only:
//                                     "only http, https and mailto links can be opened: `{url}`"
//   "window.open"    {url}          → null; the top frame's window.open of a web
//                                     address (Opera preferred) or a mail link
//   "shell.openPath" {base?, path}  → null; inside the application folders
//                                     (file_facilities.hpp), an existing entry
#pragma once

#include <string>

#include "host/browser_launcher.hpp"
#include "shell/app_origin.hpp"
#include "shell/facility_registry.hpp"
#include "shell/file_facilities.hpp"

namespace cvl {

// Opens `uri` on the desktop as `decision` says: a web link in the browser
// (Opera preferred), a mail link with the mail program. Any other decision
// is refused: "only http, https and mailto links can be opened: `{uri}`".
Result<json> open_on_desktop(NavigationDecision decision, const std::string& uri, BrowserLauncher& launcher);

// `launcher` must outlive the registry.
void register_open_facilities(FacilityRegistry& registry, BrowserLauncher& launcher,
                              AppFolders folders = default_app_folders());

}  // namespace cvl
