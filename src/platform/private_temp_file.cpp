/*
 * Tries up to eight random names until one creates a new file, then writes all of the content and
 * closes it before answering the path. A failed write or close removes the file, so no partial one
 * is handed back.
 */
#include "platform/private_temp_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/ids.hpp"

namespace cvl {

Result<std::filesystem::path> write_private_temp_file(std::string_view prefix, std::string_view suffix,
                                                      std::string_view content) {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  if (ec) return error(ec.message());
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto path = dir / (std::string(prefix) + random_hex(16) + std::string(suffix));
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      // A name already taken costs one attempt; any other error is answered at once.
      if (errno == EEXIST) continue;
      return error(std::strerror(errno));
    }
    std::size_t done = 0;
    // write may take fewer bytes than asked, so each round resumes at `done`.
    while (done < content.size()) {
      ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Copied before close and remove, which may change errno.
        std::string why = std::strerror(errno);
        ::close(fd);
        std::filesystem::remove(path, ec);
        return error(why);
      }
      done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
      std::string why = std::strerror(errno);
      std::filesystem::remove(path, ec);
      return error(why);
    }
    return path;
  }
  return error(std::strerror(EEXIST));
}

}  // namespace cvl
