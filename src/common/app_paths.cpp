/*
 * Builds the per-user data folders by appending the application identifier to a base read from the
 * environment, and reads the executable's path from procfs.
 */
#include "common/app_paths.hpp"

#include <cstdlib>
#include <system_error>

namespace cvl {

namespace {
std::filesystem::path env_path(const char* name) {
  const char* v = std::getenv(name);
  // An empty variable counts as unset, so callers test one empty path for both.
  if (v == nullptr || *v == '\0') return {};
  return std::filesystem::path(v);
}

std::filesystem::path xdg_data_home() {
  auto p = env_path("XDG_DATA_HOME");
  // A relative value falls through to HOME, as an unset one does.
  if (!p.empty() && p.is_absolute()) return p;
  auto home = env_path("HOME");
  if (home.empty()) home = "/tmp";
  return home / ".local" / "share";
}
}  // namespace

std::filesystem::path app_data_dir() {
#ifdef _WIN32
  return env_path("APPDATA") / std::string(kAppIdentifier);
#else
  return xdg_data_home() / std::string(kAppIdentifier);
#endif
}

std::filesystem::path local_data_dir() {
#ifdef _WIN32
  return env_path("LOCALAPPDATA") / std::string(kAppIdentifier);
#else
  return app_data_dir();
#endif
}

std::filesystem::path executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return p;
}

}  // namespace cvl
