// Station shortcuts on Windows: .lnk files written by a WScript.Shell script.
// Both PowerShell runs start "powershell" directly, as the shortcut COM object
// needs Windows PowerShell.
#include <cstdlib>
#include <system_error>

#include "common/process.hpp"
#include "common/text.hpp"
#include "platform/powershell_runner.hpp"
#include "platform/private_temp_file.hpp"
#include "platform/station_shortcut_platform.hpp"

namespace cvl {

namespace {

// Works out the Start menu and desktop folders, then creates one shortcut per station in both and
// removes shortcuts with outdated titles. The folders come from environment variables and a
// PowerShell lookup, and unicode_env treats a variable that is not valid UTF-8 as unset. The write
// step turns folders, shortcuts and old titles into one script, stores it in a temporary file,
// runs it and deletes it. Building the script is a separate function that only produces text and
// touches no files.
std::optional<std::string> unicode_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

// The extension is joined to the title as text, so a title with a dot keeps its ending: "Bar 1.5"
// becomes "Bar 1.5.lnk".
std::string lnk(const std::filesystem::path& folder, const std::string& title) {
  return (folder / (title + ".lnk")).make_preferred().string();
}

class WindowsStationShortcuts : public StationShortcutPlatform {
 public:
  // APPDATA is required and checked before any process starts. USERPROFILE is needed only when the
  // desktop lookup gives no usable answer.
  Result<ShortcutFolders> folders() override {
    auto appdata = unicode_env("APPDATA");
    if (!appdata) return error("APPDATA not set");
    ShortcutFolders f;
    f.start_menu =
        (std::filesystem::path(*appdata) / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Corvella Stations")
            .make_preferred();
    auto lookup = run_process({"powershell", "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                               "[Environment]::GetFolderPath('Desktop')"});
    // Failing to start PowerShell ends the call, while a run that exits with an error or prints
    // nothing falls through to the guess from the user profile.
    if (!lookup) return error("Desktop path lookup failed: " + lookup.error());
    auto answer = trim_ascii(lookup->out);
    if (lookup->exit_code == 0 && !answer.empty()) {
      f.desktop = std::filesystem::path(utf8_lossy(answer));
      return f;
    }
    auto profile = unicode_env("USERPROFILE");
    if (!profile) return error("USERPROFILE not set");
    std::error_code ec;
    auto onedrive = (std::filesystem::path(*profile) / "OneDrive" / "Desktop").make_preferred();
    // The error_code overload does not throw, so a missing or unreadable OneDrive folder just
    // selects the plain Desktop path. That last path is not checked for existence.
    if (std::filesystem::is_directory(onedrive, ec))
      f.desktop = onedrive;
    else
      f.desktop = (std::filesystem::path(*profile) / "Desktop").make_preferred();
    return f;
  }

  Status write(const ShortcutTarget& target, const ShortcutFolders& folders,
               const std::vector<StationShortcut>& shortcuts, const std::vector<std::string>& old_titles) override {
    std::string script = windows_station_shortcut_script(target, folders, shortcuts, old_titles);
    // A private, unpredictable file: nobody else can swap the script between
    // writing and running it.
    auto file = write_private_temp_file("cvl-station-shortcuts-", ".ps1", script);
    if (!file) return error("Write shortcut script: " + file.error());
    std::string path = file->string();
    // The path is passed on as a UTF-8 argument. This early return has to delete the file itself,
    // as the removal below is not reached.
    if (!is_valid_utf8(path)) {
      std::error_code ec;
      std::filesystem::remove(*file, ec);
      return error("Invalid temp script path");
    }
    auto run = run_process({"powershell", "-NoProfile", "-ExecutionPolicy", "Bypass", "-File", path});
    std::error_code ec;
    // Deleting comes before the result is looked at, so the script file is removed after a failed
    // run too.
    std::filesystem::remove(*file, ec);  // a failure to delete is ignored
    if (!run) return error("Failed to run PowerShell: " + run.error());
    if (run->exit_code != 0)
      return error("Shortcut creation failed: " + utf8_lossy(run->err) + " " + utf8_lossy(run->out));
    return ok_status();
  }
};

}  // namespace

// Emits four set-up lines, six lines per shortcut and folder, and one line per old title and
// folder. Three shortcuts and two old titles give 4 + 36 + 4 = 44 lines.
std::string windows_station_shortcut_script(const ShortcutTarget& target, const ShortcutFolders& folders,
                                            const std::vector<StationShortcut>& shortcuts,
                                            const std::vector<std::string>& old_titles) {
  std::string s;
  auto line = [&s](const std::string& text) {
    s += text;
    s += '\n';
  };
  // Has to come first: it makes any later error end the script, which write then sees as a
  // non-zero exit code.
  line("$ErrorActionPreference = 'Stop'");
  line("$W = New-Object -ComObject WScript.Shell");
  line("$exe = '" + escape_ps_literal(target.executable.string()) + "'");
  line("$wd = '" + escape_ps_literal(target.working_dir.string()) + "'");
  for (const auto& row : shortcuts) {
    for (const auto* folder : {&folders.start_menu, &folders.desktop}) {
      // CreateShortcut only prepares an object in memory; the .lnk file is written by Save, so the
      // properties must be set before it.
      line("$s = $W.CreateShortcut('" + escape_ps_literal(lnk(*folder, row.title)) + "')");
      line("$s.TargetPath = $exe");
      line("$s.Arguments = '" + escape_ps_literal(row.arguments) + "'");
      line("$s.WorkingDirectory = $wd");
      line("$s.Description = '" + escape_ps_literal(row.description) + "'");
      line("$s.Save()");
    }
  }
  // Removal comes last, so a failed creation leaves the old shortcuts in place. An old title must
  // not equal a current one, or the shortcut just written would be deleted.
  for (const auto* folder : {&folders.start_menu, &folders.desktop}) {
    for (const auto& old : old_titles) {
      std::string p = escape_ps_literal(lnk(*folder, old));
      // -LiteralPath keeps brackets in a title from acting as wildcards. The Test-Path check is
      // needed because removing a missing file would stop the script.
      line("if (Test-Path -LiteralPath '" + p + "') { Remove-Item -LiteralPath '" + p + "' -Force }");
    }
  }
  return s;
}

std::unique_ptr<StationShortcutPlatform> make_windows_station_shortcuts() {
  return std::make_unique<WindowsStationShortcuts>();
}

}  // namespace cvl
