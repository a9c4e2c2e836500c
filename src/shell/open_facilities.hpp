// Opening a link or one of the application's own files with the system's
// handler (xdg-open, or the Windows URL handler), by argument vector:
//   "shell.openUrl"  {url}          → null; http and https only:
//                                     "only http and https links can be opened: `{url}`"
//   "window.open"    {url}          → null; the top frame's window.open of a web
//                                     address (Opera preferred) or a mail link
//   "shell.openPath" {base?, path}  → null; inside the application folders
//                                     (file_facilities.hpp), an existing entry
#pragma once

#include "host/browser_launcher.hpp"
#include "shell/facility_registry.hpp"
#include "shell/file_facilities.hpp"

namespace cvl {

// `launcher` must outlive the registry.
void register_open_facilities(FacilityRegistry& registry, BrowserLauncher& launcher,
                              AppFolders folders = default_app_folders());

}  // namespace cvl
