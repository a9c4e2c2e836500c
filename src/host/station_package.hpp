// The station's identity: station_package.json beside the program (put there
// by the station's installer), else the built-in manager package.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"

namespace cvl {

struct StationPackage {
  std::string id;
  std::string mode;
  std::string channel;
  std::string productName;  // NOLINT(readability-identifier-naming): the JSON key
  std::string title;
};

bool operator==(const StationPackage& a, const StationPackage& b);

// id "manager", mode "admin", channel "windows-manager", product name and
// title "Corvella Manager".
StationPackage default_station_package();

// Accepts an object with `id` and `mode` (and optionally `channel`,
// `productName`, `title`; other keys ignored; no key twice; all five values
// strings), or an array of two to five strings in that order. Refuses
// anything else, a byte-order mark and text after the value.
Result<StationPackage> parse_station_package(std::string_view text);

// The places searched, in order: beside the executable, its "resources"
// folder, the current folder, then two development locations.
std::vector<std::filesystem::path> station_package_candidates(const std::filesystem::path& executable);

// The first candidate that reads, parses and has a non-empty mode; else the
// default (silently). Logs "[station_package] loaded {id} mode={mode} from
// {path}" on standard error for a file it accepts. Reads afresh every call.
StationPackage load_station_package();
StationPackage load_station_package_from(const std::vector<std::filesystem::path>& candidates);

// {id, mode, channel, productName, title} in that order.
json to_json(const StationPackage& package);

}  // namespace cvl
