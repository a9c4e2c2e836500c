// Station shortcuts on Linux: desktop-entry launchers in a menu folder of our
// own under the user's applications folder, and on the user's desktop.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "common/ids.hpp"
#include "common/text.hpp"
#include "platform/station_shortcut_platform.hpp"

namespace cvl {

namespace {

std::filesystem::path env_dir(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return {};
  std::filesystem::path p(v);
  // Relative XDG paths are invalid and must be ignored.
  return p.is_absolute() ? p : std::filesystem::path();
}

// XDG_DESKTOP_DIR from user-dirs.dirs: "$HOME/Desktop" or an absolute path.
std::filesystem::path configured_desktop(const std::filesystem::path& home) {
  auto config = env_dir("XDG_CONFIG_HOME");
  if (config.empty()) config = home / ".config";
  std::ifstream f(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(f, line)) {
    auto t = std::string(trim_ascii(line));
    if (!starts_with(t, "XDG_DESKTOP_DIR=")) continue;
    std::string v = t.substr(16);
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return {};
    v = v.substr(1, v.size() - 2);
    std::filesystem::path p;
    if (starts_with(v, "$HOME")) {
      std::string rest = v.substr(5);
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      p = home / rest;
    } else if (starts_with(v, "/")) {
      p = v;
    }
    // "$HOME/" alone means the user has no desktop folder of its own.
    if (p.empty() || p.lexically_normal() == home.lexically_normal() ||
        p.lexically_normal() == (home / "").lexically_normal())
      return {};
    return p;
  }
  return {};
}

// A desktop-entry string value: backslash and control characters escaped.
std::string entry_value(std::string_view v) {
  std::string out;
  for (char c : v) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One Exec argument, always quoted: inside the quotes '"', '`', '$' and '\'
// take a backslash, and '%' is doubled so it is not read as a field code.
std::string exec_argument(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

Status write_file_atomically(const std::filesystem::path& path, const std::string& content) {
  auto tmp = path.parent_path() / ("." + path.filename().string() + "." + random_hex(6) + ".tmp");
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << content;
    f.flush();
    if (!f) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      return error(path.string() + ": write failed");
    }
  }
  // Launchers on the desktop must be executable to be trusted.
  ::chmod(tmp.c_str(), 0755);
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    return error(path.string() + ": " + ec.message());
  }
  return ok_status();
}

class LinuxStationShortcuts : public StationShortcutPlatform {
 public:
  Result<ShortcutFolders> folders() override {
    auto home = env_dir("HOME");
    if (home.empty()) return error("HOME not set");
    auto data = env_dir("XDG_DATA_HOME");
    if (data.empty()) data = home / ".local" / "share";
    ShortcutFolders f;
    f.start_menu = data / "applications" / "Corvella Stations";
    f.desktop = configured_desktop(home);
    if (f.desktop.empty()) f.desktop = home / "Desktop";
    return f;
  }

  Status write(const ShortcutTarget& target, const ShortcutFolders& folders,
               const std::vector<StationShortcut>& shortcuts, const std::vector<std::string>& old_titles) override {
    for (const auto& row : shortcuts) {
      for (const auto* folder : {&folders.start_menu, &folders.desktop}) {
        auto r = write_file_atomically(*folder / (row.title + ".desktop"), desktop_entry_text(target, row));
        if (!r) return error("Shortcut creation failed: " + r.error());
      }
    }
    for (const auto* folder : {&folders.start_menu, &folders.desktop}) {
      for (const auto& old : old_titles) {
        std::error_code ec;
        std::filesystem::remove(*folder / (old + ".desktop"), ec);
        if (ec)
          return error("Shortcut creation failed: " + (*folder / (old + ".desktop")).string() + ": " + ec.message());
      }
    }
    return ok_status();
  }
};

}  // namespace

std::string desktop_entry_text(const ShortcutTarget& target, const StationShortcut& shortcut) {
  std::string exec = exec_argument(target.executable.string());
  // The station arguments are single words such as "--mode=pos".
  if (!shortcut.arguments.empty()) exec += " " + exec_argument(shortcut.arguments);
  std::string s = "[Desktop Entry]\n";
  s += "Type=Application\n";
  s += "Version=1.0\n";
  s += "Name=" + entry_value(shortcut.title) + "\n";
  s += "Comment=" + entry_value(shortcut.description) + "\n";
  s += "Exec=" + entry_value(exec) + "\n";
  if (!target.working_dir.empty()) s += "Path=" + entry_value(target.working_dir.string()) + "\n";
  s += "Terminal=false\n";
  s += "Categories=Office;\n";
  return s;
}

std::unique_ptr<StationShortcutPlatform> make_linux_station_shortcuts() {
  return std::make_unique<LinuxStationShortcuts>();
}

}  // namespace cvl
