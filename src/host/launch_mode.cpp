/*
 * Settles the launch mode from the command line or the station package, and derives the window
 * title and the page's script lines from it. The mode is not checked against a list: an unknown
 * one gets the Manager title, yet still reaches the page after filtering.
 */
#include "host/launch_mode.hpp"

#include "common/text.hpp"

namespace cvl {

std::optional<std::string> mode_argument(const std::vector<std::string>& args) {
  static constexpr std::string_view prefix = "--mode=";
  for (const auto& arg : args) {
    if (!starts_with(arg, prefix)) continue;
    std::string_view rest = std::string_view(arg).substr(prefix.size());
    // "--mode=pos=x" gives "pos". A bare "--mode=" gives an empty value, which still counts as
    // given and overrides the package.
    return std::string(rest.substr(0, rest.find('=')));
  }
  return std::nullopt;
}

std::string resolve_launch_mode(const std::vector<std::string>& args, const StationPackage& package) {
  if (auto m = mode_argument(args)) return *m;
  return package.mode;
}

std::string title_for_mode(std::string_view mode) {
  if (mode == "pos") return "Corvella POS and Tables";
  if (mode == "kitchen") return "Corvella Kitchen Display";
  if (mode == "kiosk") return "Corvella Kiosk";
  if (mode == "customer") return "Corvella Customer Display";
  if (mode == "tablet") return "Corvella Tablet";
  return "Corvella Manager";
}

std::string main_window_title(const std::vector<std::string>& args, const StationPackage& package) {
  bool has_mode_arg = mode_argument(args).has_value();
  // Any mode argument sets the package title aside, even one that names the package's own mode.
  if (!package.title.empty() && !has_mode_arg) return package.title;
  return title_for_mode(resolve_launch_mode(args, package));
}

std::string filter_page_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    // Other characters are dropped, not escaped: "a'b;" becomes "ab".
    if (keep) out += c;
  }
  return out;
}

std::string launch_mode_script(std::string_view mode) {
  auto v = filter_page_value(mode);
  if (v.empty()) return {};
  return "window.__CVL_LAUNCH_MODE__='" + v + "';";
}

std::string station_package_script(std::string_view package_id) {
  auto v = filter_page_value(package_id);
  if (v.empty()) return {};
  return "window.__CVL_STATION_PACKAGE__='" + v + "';";
}

}  // namespace cvl
