/*
 * Asks Linux's /proc about the running process: its executable through a symbolic link, its
 * arguments from one block of bytes.
 */
#include "platform/executable_location.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace cvl {

Result<std::filesystem::path> current_executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return error(ec.message());
  return p;
}

std::vector<std::string> current_process_argv() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < all.size()) {
    // A NUL ends each argument, so two in a row give an empty argument, which is kept to preserve
    // the positions.
    auto end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace cvl
