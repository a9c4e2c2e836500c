/*
 * Takes each host from an environment variable when it passes the plain-name check, and otherwise
 * from the built-in default. Function-local statics keep the first answer, so changing the
 * environment after the first call has no effect.
 */
#include "common/service_hosts.hpp"

#include <cstdlib>

namespace cvl {

namespace {

std::string host_setting(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  // A value with a scheme or port, such as "host:8080", fails on the ':' and gives the fallback,
  // with nothing logged.
  if (v != nullptr && is_plain_host_name(v)) return v;
  return fallback;
}

}  // namespace

bool is_plain_host_name(const std::string& host) {
  // A leading "-" could read as an option where the name reaches a command.
  if (host.empty() || host.size() > 253 || host.front() == '-') return false;
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

const std::string& cloud_host() {
  static const std::string host = host_setting("CVL_CLOUD_HOST", "api.corvella.app");
  return host;
}

const std::string& second_update_host() {
  static const std::string host = host_setting("CVL_UPDATE_HOST", "updates.corvella.app");
  return host;
}

}  // namespace cvl
