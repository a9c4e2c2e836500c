// The page's files and paths, confined to the application's own folders.
// Every file facility names a folder `base` ("appData", the default, or
// "localData") and a `path` relative to it, with "/" (or "\") between
// components. Refused, with these texts:
//   "path refused: absolute paths are not allowed: `{path}`"
//   "path refused: `..` is not allowed: `{path}`"
//   "path refused: symbolic links are not allowed: `{path}`"
//   "path refused: `{path}` leaves the application folder"
//   "path refused: `{path}` is the application folder itself" (write, read, remove)
//   "path refused: a NUL character is not allowed"
//   "unknown base folder `{base}`: expected appData or localData"
// Binary data travels as Base64 text.
//
//   "fs.exists"      {base?, path}                     → bool
//   "fs.createDir"   {base?, path}                     → null (parents too)
//   "fs.writeBinary" {base?, path, data: base64}       → null (replaces the file whole)
//   "fs.readBinary"  {base?, path}                     → base64
//   "fs.readDir"     {base?, path}                     → [{name, isDirectory, isFile}] by name
//   "fs.remove"      {base?, path, recursive?: false}  → null (a folder only when recursive)
//   "path.appDataDir", "path.localDataDir"             → the folder's absolute path
//   "path.join"      {parts: [text]}                   → the parts joined with "/"
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.hpp"
#include "shell/facility_registry.hpp"

namespace cvl {

struct AppFolders {
  std::filesystem::path app_data;
  std::filesystem::path local_data;
};

// app_data_dir() and local_data_dir().
AppFolders default_app_folders();

// The checked absolute path of `relative` inside the folder named `base`.
// Components that exist must not be symbolic links, and the real path must
// stay inside the folder. An empty `relative` is the folder itself.
Result<std::filesystem::path> confined_path(const AppFolders& folders, std::string_view base,
                                            std::string_view relative);

void register_file_facilities(FacilityRegistry& registry, AppFolders folders = default_app_folders());

}  // namespace cvl
