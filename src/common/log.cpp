#include "common/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace cvl {

namespace {
std::mutex& log_mutex() {
  static std::mutex m;
  return m;
}
void write_line(std::FILE* stream, std::string_view line) {
  std::string text(line);
  text += '\n';
  std::lock_guard lock(log_mutex());
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}
}  // namespace

void log_out(std::string_view line) { write_line(stdout, line); }
void log_err(std::string_view line) { write_line(stderr, line); }

}  // namespace cvl
