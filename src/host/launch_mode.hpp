// The launch mode and what follows from it: the window title and the two
// values handed to the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/station_package.hpp"

namespace cvl {

// The value of the first argument that starts with "--mode=": the text after
// the first '=' up to the next '=' or the end. nullopt without such argument.
std::optional<std::string> mode_argument(const std::vector<std::string>& args);

// mode_argument, else the package's mode.
std::string resolve_launch_mode(const std::vector<std::string>& args, const StationPackage& package);

// "Corvella POS and Tables" for "pos", ... "Corvella Manager" for anything
// else (exact, case-sensitive).
std::string title_for_mode(std::string_view mode);

// The package title when it is not empty and no "--mode=" argument was
// given; else the title of the launch mode.
std::string main_window_title(const std::vector<std::string>& args, const StationPackage& package);

// Keeps only A-Z, a-z, 0-9, '_' and '-', so the value can never leave a
// quoted script literal.
std::string filter_page_value(std::string_view value);

// "window.__CVL_LAUNCH_MODE__='pos';", or empty when the filtered mode is empty.
std::string launch_mode_script(std::string_view mode);
// "window.__CVL_STATION_PACKAGE__='kitchen-1';", or empty likewise.
std::string station_package_script(std::string_view package_id);

}  // namespace cvl
