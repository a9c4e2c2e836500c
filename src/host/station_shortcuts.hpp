// Station shortcuts: launchers that start this same program in each station
// mode (`--mode=`), four in a program-menu folder of our own and the same four
// on the desktop; two launcher names of earlier versions are removed. Calling
// it again rewrites the same launchers.
#pragma once

#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "platform/station_shortcut_platform.hpp"

namespace cvl {

// The four station launchers, in order.
const std::vector<StationShortcut>& station_shortcuts_table();
// Titles of launchers written by earlier versions.
const std::vector<std::string>& old_station_shortcut_titles();

// Answers {ok, created, startMenu, desktop, stations} or the error text.
Result<json> ensure_station_shortcuts(StationShortcutPlatform& platform);

}  // namespace cvl
