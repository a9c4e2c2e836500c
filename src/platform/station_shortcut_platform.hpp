// The platform part of the station shortcuts: where the two shortcut folders
// are, and how a set of launchers is written into them. Windows writes .lnk
// shortcuts through a WScript.Shell script run by "powershell"; Linux writes
// desktop-entry launchers (.desktop) natively. Which launchers to write, and
// the answer, are decided by the caller (host/station_shortcuts).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace cvl {

struct StationShortcut {
  std::string title;      // also the file name, before the extension
  std::string arguments;  // e.g. "--mode=pos"
  std::string description;
};

struct ShortcutFolders {
  std::filesystem::path start_menu;  // the program-menu folder of our own
  std::filesystem::path desktop;
};

struct ShortcutTarget {
  std::filesystem::path executable;
  std::filesystem::path working_dir;  // empty when the executable has no parent
};

class StationShortcutPlatform {
 public:
  virtual ~StationShortcutPlatform() = default;
  // The two folders, or the error text that ends the command.
  virtual Result<ShortcutFolders> folders() = 0;
  // Writes `shortcuts` into both folders (menu first), then removes the
  // launchers named `old_titles` from both; the folders already exist.
  virtual Status write(const ShortcutTarget& target, const ShortcutFolders& folders,
                       const std::vector<StationShortcut>& shortcuts, const std::vector<std::string>& old_titles) = 0;
};

std::unique_ptr<StationShortcutPlatform> make_windows_station_shortcuts();
std::unique_ptr<StationShortcutPlatform> make_linux_station_shortcuts();
// The one for cvl::current_platform().
std::unique_ptr<StationShortcutPlatform> make_station_shortcut_platform();

// The WScript.Shell script the Windows implementation runs.
std::string windows_station_shortcut_script(const ShortcutTarget& target, const ShortcutFolders& folders,
                                            const std::vector<StationShortcut>& shortcuts,
                                            const std::vector<std::string>& old_titles);

// The desktop-entry file the Linux implementation writes for one shortcut.
std::string desktop_entry_text(const ShortcutTarget& target, const StationShortcut& shortcut);

}  // namespace cvl
