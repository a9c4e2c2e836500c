/*
 * Sorts URIs into navigation decisions by prefix tests, without parsing them. navigation_request
 * lets through what a frame may load and leaves the rest to main_window_navigation, so an https
 * link is allowed as a request but goes to the browser once the main frame starts loading it.
 */
#include "shell/app_origin.hpp"

#include "common/text.hpp"

namespace cvl {

bool is_app_uri(std::string_view uri) {
  if (!starts_with(uri, kAppOrigin)) return false;
  auto rest = uri.substr(kAppOrigin.size());
  // "cvl://localhost.evil/" or "cvl://localhost:8080/" are other origins.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_mailto_uri(std::string_view uri) {
  constexpr std::string_view scheme = "mailto:";
  if (!starts_with(uri, scheme) || uri.size() == scheme.size()) return false;
  // Read as unsigned, so bytes from 0x80 up do not turn negative and pass for control characters.
  for (unsigned char c : uri)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

NavigationDecision main_window_navigation(std::string_view uri) {
  if (is_app_uri(uri)) return NavigationDecision::allow;
  if (starts_with(uri, "https://") || starts_with(uri, "http://")) return NavigationDecision::open_in_browser;
  if (is_mailto_uri(uri)) return NavigationDecision::open_mail;
  return NavigationDecision::refuse;
}

namespace {

// "http://{host}" followed by a port, a path, a query, a fragment or nothing.
bool is_http_host(std::string_view uri, std::string_view host) {
  const std::string prefix = "http://" + std::string(host);
  if (!starts_with(uri, prefix)) return false;
  auto rest = uri.substr(prefix.size());
  return rest.empty() || rest.front() == ':' || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace

NavigationDecision navigation_request(std::string_view uri) {
  if (starts_with(uri, "about:") || starts_with(uri, "data:") || starts_with(uri, "blob:") ||
      starts_with(uri, "https://") || is_http_host(uri, "localhost") || is_http_host(uri, "127.0.0.1"))
    return NavigationDecision::allow;
  return main_window_navigation(uri);
}

}  // namespace cvl
