/*
 * Remembers printer names by port in one map shared by the whole process. Lookups return copies
 * made under the lock, so a later clear cannot touch a name already handed out.
 */
#include "printing/printer_port_cache.hpp"

#include <mutex>
#include <unordered_map>

namespace cvl {

namespace {

struct PrinterPortCache {
  std::mutex mutex;
  std::unordered_map<std::string, std::string> names;
};

PrinterPortCache& cache() {
  // Built on first use; the language makes this initialisation thread-safe.
  static PrinterPortCache instance;
  return instance;
}

}  // namespace

std::optional<std::string> get_cached_printer_name(const std::string& port) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  auto it = c.names.find(port);
  if (it == c.names.end()) return std::nullopt;
  return it->second;
}

void cache_printer_name(const std::string& port, const std::string& printer_name) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.names[port] = printer_name;
}

void clear_printer_cache() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.names.clear();
}

}  // namespace cvl
