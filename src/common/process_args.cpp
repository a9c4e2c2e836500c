/*
 * Keeps one process-wide argument list in a function-local static; each set replaces it whole, and
 * readers hold a reference to that same list, so set it before other threads read it.
 */
#include "common/process_args.hpp"

#include <mutex>

#include "common/text.hpp"

namespace cvl {

namespace {
std::vector<std::string>& storage() {
  static std::vector<std::string> args;
  return args;
}
}  // namespace

void set_process_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(utf8_lossy(argv[i]));
  storage() = std::move(args);
}

void set_process_arguments(std::vector<std::string> args) { storage() = std::move(args); }

const std::vector<std::string>& process_arguments() { return storage(); }

}  // namespace cvl
