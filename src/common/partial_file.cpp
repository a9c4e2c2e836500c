/*
 * Writes a file under a temporary path and moves it onto its target, in the order open, write,
 * finish, rename_to.
 */
#include "common/partial_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace cvl {

PartialFile::~PartialFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
}

Status PartialFile::open() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return error("cannot create " + path_.string() + ": " + std::strerror(errno));
  return ok_status();
}

bool PartialFile::write(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    // A signal before any byte was written only means trying again; a short write goes on with the
    // rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Status PartialFile::finish() {
  bool ok = ::fsync(fd_) == 0;
  // The close comes first in the expression so that it runs even after a failed fsync.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok) return error("cannot write " + path_.string() + ": " + std::strerror(errno));
  return ok_status();
}

Status PartialFile::rename_to(const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::rename(path_, target, ec);
  if (ec) return error(ec.message());
  // An empty path tells the destructor that nothing is left to remove.
  path_.clear();
  return ok_status();
}

}  // namespace cvl
