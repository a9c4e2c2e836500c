/*
 * Finds out which station this program is set up as by trying a list of JSON paths in order, with
 * a built-in package as the last resort. load_station_package builds the list from the
 * executable's location and hands it to load_station_package_from, which reads, parses and judges
 * each path in turn. A path that fails any of these steps is passed over without stopping the
 * search, so a broken package near the front does not hide a good one further back.
 */
#include "host/station_package.hpp"

#include <fstream>
#include <sstream>

#include "common/app_paths.hpp"
#include "common/json_reader.hpp"
#include "common/log.hpp"
#include "common/text.hpp"

namespace cvl {

bool operator==(const StationPackage& a, const StationPackage& b) {
  return a.id == b.id && a.mode == b.mode && a.channel == b.channel && a.productName == b.productName &&
         a.title == b.title;
}

StationPackage default_station_package() {
  return {"manager", "admin", "windows-manager", std::string(kProductName), std::string(kProductName)};
}

Result<StationPackage> parse_station_package(std::string_view text) {
  // A byte-order mark is refused rather than skipped.
  if (starts_with(text, "\xEF\xBB\xBF")) return error("byte-order mark");
  auto parsed = parse_json_text(text, /*refuse_duplicates=*/true);
  if (!parsed) return parsed.take_error();
  const json& value = *parsed;
  StationPackage package;
  if (value.is_array()) {
    // The size is checked before the loop because fields below has five slots, and a sixth element
    // would be written past its end.
    if (value.size() < 2 || value.size() > 5)
      return error("invalid length " + std::to_string(value.size()) + ", expected 2 to 5 elements");
    // The order of these pointers is the array format: position decides the field. ["till-1",
    // "pos"] sets id and mode and leaves the other three empty.
    std::string* fields[] = {&package.id, &package.mode, &package.channel, &package.productName, &package.title};
    for (std::size_t i = 0; i < value.size(); ++i) {
      auto s = read_json<std::string>(value[i]);
      if (!s) return s.take_error();
      *fields[i] = std::move(s).value();
    }
    return package;
  }
  CVL_TRY(f, FieldReader::open(value, "struct StationPackage"));
  f.required("id", package.id);
  f.required("mode", package.mode);
  f.optional("channel", package.channel, "");
  f.optional("productName", package.productName, "");
  f.optional("title", package.title, "");
  // The reads above are not checked one by one, so this is where a missing or mistyped field turns
  // into an error.
  return f.finish(std::move(package));
}

std::vector<std::filesystem::path> station_package_candidates(const std::filesystem::path& executable) {
  std::vector<std::filesystem::path> out;
  // A bare program name has no parent path; the search then starts at the current folder.
  if (!executable.empty() && executable.has_parent_path()) {
    auto dir = executable.parent_path();
    out.push_back(dir / "station_package.json");
    out.push_back(dir / "resources" / "station_package.json");
  }
  out.emplace_back("station_package.json");
  // Development: running from the source tree or from a build folder in it.
  out.emplace_back(std::filesystem::path("src") / "shell" / "station_package.json");
  out.emplace_back(std::filesystem::path("..") / "src" / "shell" / "station_package.json");
  return out;
}

namespace {
bool read_utf8_file(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  out = buffer.str();
  return is_valid_utf8(out);
}
}  // namespace

StationPackage load_station_package_from(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& path : candidates) {
    std::string text;
    if (!read_utf8_file(path, text)) continue;
    auto package = parse_station_package(text);
    // An empty mode parses without error but cannot select a station, so it counts as a miss like
    // an unreadable path.
    if (!package || package->mode.empty()) continue;
    log_err("[station_package] loaded " + package->id + " mode=" + package->mode + " from " + path.string());
    return *package;
  }
  return default_station_package();
}

StationPackage load_station_package() {
  return load_station_package_from(station_package_candidates(executable_path()));
}

json to_json(const StationPackage& package) {
  json out = json::object();
  out["id"] = package.id;
  out["mode"] = package.mode;
  out["channel"] = package.channel;
  out["productName"] = package.productName;
  out["title"] = package.title;
  return out;
}

}  // namespace cvl
