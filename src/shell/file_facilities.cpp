/*
 * Carries out the page's file and path calls. A file body first has target_of turn base and path
 * into a Target, with confined_path doing the check, then works on the full path while its
 * messages show the page's own text. Nothing is remembered between calls, so the path is checked
 * afresh each time. Bodies that touch the disk are registered on the blocking pool; the path.*
 * ones only handle text and answer on the calling thread.
 */
#include "shell/file_facilities.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "common/app_paths.hpp"
#include "common/ids.hpp"
#include "shell/base64.hpp"

namespace cvl {

namespace fs = std::filesystem;

namespace {

std::string ticked(std::string_view path) { return "`" + std::string(path) + "`"; }

// Compares component by component, not as text, so /data/app2 is not inside /data/app. Equal paths
// count as inside.
bool is_inside(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty() && std::next(o) == outer.end()) break;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

std::string os_error(std::string_view what, std::string_view path, const std::error_code& ec) {
  return "failed to " + std::string(what) + " " + ticked(path) + ": " + ec.message();
}

struct Target {
  fs::path full;
  std::string shown;  // the page's own text, for messages
};

// Reads base and path and gives the checked path. With folder_itself_allowed false, "" and "." are
// refused, since both resolve to the same root as the empty path; otherwise a recursive remove
// could take the whole application folder.
Result<Target> target_of(const FacilityCall& call, const AppFolders& folders, bool folder_itself_allowed) {
  CVL_TRY(base, facility_arg_or<std::string>(call, "base", "appData"));
  CVL_TRY(path, facility_arg<std::string>(call, "path"));
  CVL_TRY(full, confined_path(folders, base, path));
  if (!folder_itself_allowed) {
    auto folder = confined_path(folders, base, "");
    if (folder && *folder == full) return error("path refused: " + ticked(path) + " is the application folder itself");
  }
  return Target{std::move(full), path};
}

Result<json> exists(const FacilityCall& call, const AppFolders& folders) {
  CVL_TRY(t, target_of(call, folders, true));
  std::error_code ec;
  return json(fs::exists(fs::symlink_status(t.full, ec)));
}

Result<json> create_dir(const FacilityCall& call, const AppFolders& folders) {
  CVL_TRY(t, target_of(call, folders, true));
  std::error_code ec;
  fs::create_directories(t.full, ec);
  if (ec) return error(os_error("create folder", t.shown, ec));
  // A link made in the meantime under a name just checked must not count.
  auto again = target_of(call, folders, true);
  if (!again) return again.take_error();
  return json(nullptr);
}

Result<json> write_binary(const FacilityCall& call, const AppFolders& folders) {
  CVL_TRY(t, target_of(call, folders, false));
  CVL_TRY(data, facility_arg<std::string>(call, "data"));
  auto bytes = base64_decode(data);
  if (!bytes) return error(facility_args_text(call, "data", "not Base64 text"));
  // Written beside the target and renamed over it, so a reader never sees
  // half a file.
  fs::path temp = t.full;
  // The random part keeps two writes to one file from sharing a temporary, and staying in the
  // target's folder keeps the rename within one folder.
  temp += ".part-" + random_hex(8);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      std::error_code ec = std::make_error_code(std::errc::io_error);
      // The stream gives no cause, so a missing parent folder is looked for and named. Parents are
      // not created here, unlike in create_dir.
      if (!fs::exists(t.full.parent_path(), ignored)) ec = std::make_error_code(std::errc::no_such_file_or_directory);
      return error(os_error("write", t.shown, ec));
    }
  }
  std::error_code ec;
  fs::rename(temp, t.full, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return error(os_error("write", t.shown, ec));
  }
  return json(nullptr);
}

Result<json> read_binary(const FacilityCall& call, const AppFolders& folders) {
  CVL_TRY(t, target_of(call, folders, false));
  std::error_code ec;
  if (!fs::is_regular_file(t.full, ec))
    return error(os_error("read", t.shown, ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)));
  std::ifstream in(t.full, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return error(os_error("read", t.shown, std::make_error_code(std::errc::io_error)));
  return json(base64_encode(bytes));
}

Result<json> read_dir(const FacilityCall& call, const AppFolders& folders) {
  CVL_TRY(t, target_of(call, folders, true));
  std::error_code ec;
  fs::directory_iterator it(t.full, ec);
  if (ec) return error(os_error("read folder", t.shown, ec));
  std::vector<std::pair<std::string, json>> entries;
  // A failing increment turns the iterator into the end one, so the test after the loop tells a
  // failure from a finished listing. Each increment also overwrites what symlink_status left in
  // ec, so one unreadable entry does not fail the whole listing.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // A link's own kind: a link is neither a file nor a folder here.
    const auto status = it->symlink_status(ec);
    const std::string name = it->path().filename().string();
    json entry = json::object();
    entry["name"] = name;
    entry["isDirectory"] = fs::is_directory(status);
    entry["isFile"] = fs::is_regular_file(status);
    entries.emplace_back(name, std::move(entry));
  }
  if (ec) return error(os_error("read folder", t.shown, ec));
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  json list = json::array();
  for (auto& e : entries) list.push_back(std::move(e.second));
  return list;
}

Result<json> remove_entry(const FacilityCall& call, const AppFolders& folders) {
  CVL_TRY(t, target_of(call, folders, false));
  CVL_TRY(recursive, facility_arg_or<bool>(call, "recursive", false));
  std::error_code ec;
  const auto status = fs::symlink_status(t.full, ec);
  // fs::remove reports no error for a missing entry, so without this test the page would get the
  // same null as for a real removal.
  if (!fs::exists(status))
    return error(os_error("remove", t.shown, std::make_error_code(std::errc::no_such_file_or_directory)));
  // Without recursive, fs::remove still takes an empty folder but fails on one that has entries.
  if (fs::is_directory(status) && recursive)
    fs::remove_all(t.full, ec);
  else
    fs::remove(t.full, ec);
  if (ec) return error(os_error("remove", t.shown, ec));
  return json(nullptr);
}

// Skips empty parts and adds "/" only where neither side has a separator: "a/", "", "b", "c" give
// "a/b/c". Nothing is resolved, so a ".." stays in the text and is refused once it is used as a
// file path.
Result<json> join(const FacilityCall& call) {
  CVL_TRY(parts, facility_arg<std::vector<std::string>>(call, "parts"));
  std::string out;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!out.empty() && out.back() != '/' && out.back() != '\\' && part.front() != '/' && part.front() != '\\')
      out += '/';
    out += part;
  }
  return json(out);
}

}  // namespace

AppFolders default_app_folders() { return {app_data_dir(), local_data_dir()}; }

Result<fs::path> confined_path(const AppFolders& folders, std::string_view base, std::string_view relative) {
  fs::path folder;
  if (base == "appData")
    folder = folders.app_data;
  else if (base == "localData")
    folder = folders.local_data;
  else
    return error("unknown base folder `" + std::string(base) + "`: expected appData or localData");

  if (relative.find('\0') != std::string_view::npos) return error("path refused: a NUL character is not allowed");
  // Holds for any text with a colon in second place, on every platform: "C:x" and also "a:b".
  const bool drive = relative.size() >= 2 && relative[1] == ':';
  if (!relative.empty() && (relative.front() == '/' || relative.front() == '\\' || drive))
    return error("path refused: absolute paths are not allowed: " + ticked(relative));

  std::vector<std::string> components;
  std::size_t start = 0;
  // Empty and "." parts are dropped: "a//./b/" gives a and b, and "" gives no components. With no
  // separator left, end is the size, start goes one past it and the loop ends.
  while (start <= relative.size()) {
    const std::size_t end = std::min(relative.find_first_of("/\\", start), relative.size());
    std::string part(relative.substr(start, end - start));
    if (part == "..") return error("path refused: `..` is not allowed: " + ticked(relative));
    if (!part.empty() && part != ".") components.push_back(std::move(part));
    start = end + 1;
  }

  // The folder itself is the service's own and may sit behind a link.
  std::error_code ec;
  fs::path root = fs::weakly_canonical(folder, ec);
  if (ec) root = folder.lexically_normal();
  fs::path full = root;
  bool walking = true;
  // Looks at each prefix in turn with symlink_status, which sees a link itself and not its target.
  // Once a name is missing, the rest is only appended.
  for (const auto& part : components) {
    full /= part;
    if (!walking) continue;
    const auto status = fs::symlink_status(full, ec);
    if (fs::is_symlink(status)) return error("path refused: symbolic links are not allowed: " + ticked(relative));
    if (!fs::exists(status)) walking = false;  // nothing below can exist yet
  }
  // Resolves the whole path through the file system and measures it against the resolved root; a
  // path that cannot be resolved is refused as well.
  fs::path real = fs::weakly_canonical(full, ec);
  if (ec || !is_inside(real, root))
    return error("path refused: " + ticked(relative) + " leaves the application folder");
  return full;
}

void register_file_facilities(FacilityRegistry& registry, AppFolders folders) {
  // The reference to registry is used only during registration. Each stored handler holds its own
  // copy of the folders, so it does not depend on this function's variables.
  auto with_folders = [&registry, folders](const char* name,
                                           Result<json> (*body)(const FacilityCall&, const AppFolders&)) {
    registry.add_blocking(name, [folders, body](const FacilityCall& call) { return body(call, folders); });
  };
  with_folders("fs.exists", exists);
  with_folders("fs.createDir", create_dir);
  with_folders("fs.writeBinary", write_binary);
  with_folders("fs.readBinary", read_binary);
  with_folders("fs.readDir", read_dir);
  with_folders("fs.remove", remove_entry);
  registry.add("path.appDataDir", [folders](FacilityCall call) { call.answer(json(folders.app_data.string())); });
  registry.add("path.localDataDir", [folders](FacilityCall call) { call.answer(json(folders.local_data.string())); });
  registry.add("path.join", [](FacilityCall call) { call.answer(join(call)); });
}

}  // namespace cvl
