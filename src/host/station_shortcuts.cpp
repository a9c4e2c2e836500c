/*
 * Writes the launchers for the station modes into the Start Menu and desktop folders and answers
 * with a JSON summary. The fixed tables say which launchers to write and which old titles to hand
 * over, while the platform object supplies the folders and does the writing. Each step returns its
 * error at once, so nothing is written unless the program's path is known and both folders exist.
 */
#include "host/station_shortcuts.hpp"

#include <system_error>

#include "platform/executable_location.hpp"

namespace cvl {

const std::vector<StationShortcut>& station_shortcuts_table() {
  static const std::vector<StationShortcut> table = {
      {"Corvella POS and Tables", "--mode=pos", "Cashier / waiter station \xE2\x80\x94 POS and tables"},
      {"Corvella Kitchen Display", "--mode=kitchen", "Kitchen Display System"},
      {"Corvella Kiosk", "--mode=kiosk", "Self-service kiosk"},
      {"Corvella Customer Display", "--mode=customer", "Customer-facing order display / TV"},
  };
  return table;
}

const std::vector<std::string>& old_station_shortcut_titles() {
  static const std::vector<std::string> titles = {"Corvella POS & Tables", "Corvella POS System"};
  return titles;
}

Result<json> ensure_station_shortcuts(StationShortcutPlatform& platform) {
  auto exe = current_executable_path();
  if (!exe) return exe.take_error();
  ShortcutTarget target{*exe, exe->parent_path()};

  auto folders = platform.folders();
  if (!folders) return folders.take_error();

  std::error_code ec;
  // A folder that already exists is not an error here, which lets a repeated call pass. The
  // platform's write comes only after both folders are in place.
  std::filesystem::create_directories(folders->start_menu, ec);
  if (ec) return error("Start Menu folder: " + ec.message());
  std::filesystem::create_directories(folders->desktop, ec);
  if (ec) return error("Desktop folder: " + ec.message());

  const auto& table = station_shortcuts_table();
  auto written = platform.write(target, *folders, table, old_station_shortcut_titles());
  if (!written) return written.take_error();

  json stations = json::array();
  for (const auto& row : table) stations.push_back(row.title);
  json answer = json::object();
  answer["ok"] = true;
  // Worked out from the table, not counted by the platform: 4 rows in 2 folders give 8, also when
  // the launchers were there before.
  answer["created"] = static_cast<int>(table.size() * 2);
  answer["startMenu"] = folders->start_menu.string();
  answer["desktop"] = folders->desktop.string();
  answer["stations"] = std::move(stations);
  return answer;
}

}  // namespace cvl
