/*
 * Gives folders and files owner-only modes, all through set_mode, which drops its errors; only a
 * folder that cannot be created is reported.
 */
#include "common/private_files.hpp"

namespace cvl {

namespace fs = std::filesystem;

namespace {

void set_mode(const fs::path& path, fs::perms mode) {
#ifndef _WIN32
  std::error_code ec;
  fs::permissions(path, mode, fs::perm_options::replace | fs::perm_options::nofollow, ec);
#else
  (void)path;
  (void)mode;
#endif
}

}  // namespace

std::string make_private_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return ec.message();
  set_mode(folder, fs::perms::owner_all);
  return "";
}

void make_private_file(const fs::path& file) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link is not a regular file here and is left
  // alone, as is a missing file.
  if (fs::is_regular_file(fs::symlink_status(file, ec))) set_mode(file, fs::perms::owner_read | fs::perms::owner_write);
}

void make_private_tree(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return;
  // Set before the walk starts, because the owner needs read and search rights to list the folder.
  set_mode(folder, fs::perms::owner_all);
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const auto status = it->symlink_status(ec);
    if (ec) break;
    // The type comes from the entry itself, so links, sockets and other special files match
    // neither branch and keep their mode.
    if (fs::is_directory(status))
      set_mode(it->path(), fs::perms::owner_all);
    else if (fs::is_regular_file(status))
      set_mode(it->path(), fs::perms::owner_read | fs::perms::owner_write);
  }
}

}  // namespace cvl
