// The application's identity and its folders.
#pragma once

#include <filesystem>
#include <string_view>

#include "app_version.hpp"

namespace cvl {

inline constexpr std::string_view kProductName = "Corvella Manager";
// Reverse-domain identifier; it names the per-user data folder.
inline constexpr std::string_view kAppIdentifier = "com.corvella.manager";

// The per-user (roaming) application-data folder: %APPDATA%\<id> on Windows,
// $XDG_DATA_HOME/<id> (or ~/.local/share/<id>) elsewhere. Not created here.
std::filesystem::path app_data_dir();
// The per-user local-data folder (%LOCALAPPDATA%\<id>; the same as
// app_data_dir on Linux).
std::filesystem::path local_data_dir();

// The running executable's path, empty when it cannot be determined.
std::filesystem::path executable_path();

}  // namespace cvl
