/*
 * Picks the shortcut implementation by current_platform(); any platform other than Windows gets
 * the Linux one.
 */
#include "platform/station_shortcut_platform.hpp"

#include "common/platform.hpp"

namespace cvl {

std::unique_ptr<StationShortcutPlatform> make_station_shortcut_platform() {
  if (current_platform() == Platform::windows) return make_windows_station_shortcuts();
  return make_linux_station_shortcuts();
}

}  // namespace cvl
