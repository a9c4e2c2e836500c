/*
 * Pins the exact text produced for desktop shortcuts: a PowerShell script for Windows and a
 * desktop entry for Linux. Nothing is run or written to disk; whole strings are compared, so a
 * change in order, quoting or line ends fails.
 */
#include "platform/station_shortcut_platform.hpp"

#include <gtest/gtest.h>

namespace cvl {
namespace {

// Each row is written to the menu folder and then the desktop folder, so two rows give four Save
// blocks. Old names are removed last: with 'Stop' in force, a failed Save ends the script while
// the old shortcuts still exist.
TEST(WindowsStationShortcutScript, WritesEveryShortcutInBothFoldersThenRemovesOldNames) {
  ShortcutTarget target{"/opt/O'Brien/app", "/opt/O'Brien"};
  ShortcutFolders folders{"/menu", "/desk\xE2\x80\x99top"};
  std::vector<StationShortcut> rows = {{"A POS", "--mode=pos", "Cashier's"}, {"B", "--mode=kiosk", "K"}};
  auto script = windows_station_shortcut_script(target, folders, rows, {"Old & One"});
  const std::string expected =
      "$ErrorActionPreference = 'Stop'\n"
      "$W = New-Object -ComObject WScript.Shell\n"
      "$exe = '/opt/O''Brien/app'\n"
      "$wd = '/opt/O''Brien'\n"
      "$s = $W.CreateShortcut('/menu/A POS.lnk')\n"
      "$s.TargetPath = $exe\n"
      "$s.Arguments = '--mode=pos'\n"
      "$s.WorkingDirectory = $wd\n"
      "$s.Description = 'Cashier''s'\n"
      "$s.Save()\n"
      "$s = $W.CreateShortcut('/desk\xE2\x80\x99\xE2\x80\x99top/A POS.lnk')\n"
      "$s.TargetPath = $exe\n"
      "$s.Arguments = '--mode=pos'\n"
      "$s.WorkingDirectory = $wd\n"
      "$s.Description = 'Cashier''s'\n"
      "$s.Save()\n"
      "$s = $W.CreateShortcut('/menu/B.lnk')\n"
      "$s.TargetPath = $exe\n"
      "$s.Arguments = '--mode=kiosk'\n"
      "$s.WorkingDirectory = $wd\n"
      "$s.Description = 'K'\n"
      "$s.Save()\n"
      "$s = $W.CreateShortcut('/desk\xE2\x80\x99\xE2\x80\x99top/B.lnk')\n"
      "$s.TargetPath = $exe\n"
      "$s.Arguments = '--mode=kiosk'\n"
      "$s.WorkingDirectory = $wd\n"
      "$s.Description = 'K'\n"
      "$s.Save()\n"
      "if (Test-Path -LiteralPath '/menu/Old & One.lnk') { Remove-Item -LiteralPath '/menu/Old & One.lnk' -Force }\n"
      "if (Test-Path -LiteralPath '/desk\xE2\x80\x99\xE2\x80\x99top/Old & One.lnk') { Remove-Item -LiteralPath "
      "'/desk\xE2\x80\x99\xE2\x80\x99top/Old & One.lnk' -Force }\n";
  EXPECT_EQ(script, expected);
}

TEST(DesktopEntry, QuotesTheCommandLineAndEscapesValues) {
  // The Exec value is escaped twice, first for the quoted argument and then as a string value: '$'
  // becomes \$ and then \\$, and one backslash ends up as four. '%' is doubled because it would
  // otherwise start a field code. Path is not a command line, so its '$' stays bare.
  ShortcutTarget target{"/opt/O'Brien $x/100%/a\\b\"c", "/opt/O'Brien $x"};
  // The line break must come out as a backslash and 'n', since a real one would end the Comment
  // value.
  StationShortcut row{"Corvella Kiosk", "--mode=kiosk", "Line one\nline two"};
  EXPECT_EQ(desktop_entry_text(target, row),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Corvella Kiosk\n"
            "Comment=Line one\\nline two\n"
            "Exec=\"/opt/O'Brien \\\\$x/100%%/a\\\\\\\\b\\\\\"c\" \"--mode=kiosk\"\n"
            "Path=/opt/O'Brien $x\n"
            "Terminal=false\n"
            "Categories=Office;\n");
}

}  // namespace
}  // namespace cvl
