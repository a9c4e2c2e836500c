// The page's HTTP facility "http.fetch": requests to the cloud host and the
// local development and API ports only.
//
// Request {method, url, headers: {name: value}, body?: any JSON (sent as JSON
// text), responseType: "text", timeoutSeconds: whole seconds, at least 1};
// answer {status, statusText, headers: {name: value}, data: body text}. Any
// status is an answer; redirects are not followed (a 3xx is the answer), so
// a request can never leave the scope.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/facility_registry.hpp"
#include "shell/phone_system_server.hpp"

namespace cvl {

// One admitted URL pattern "{scheme}://{host}:{port}/*". The path "/*"
// admits every path, since a parsed http(s) URL's path always starts "/".
struct HttpScopePattern {
  std::string scheme;
  std::string host;
  std::string port;
};

// "https://{cloud_host()}/*", "http://localhost:1420/*",
// "http://localhost:5000/*", "http://127.0.0.1:1420/*", "http://127.0.0.1:5000/*".
std::vector<HttpScopePattern> default_http_scope();

// Matches the parsed URL (scheme, host, port) against the patterns. URLs with
// user information ("user@host") are never admitted.
bool http_url_in_scope(const std::string& url, const std::vector<HttpScopePattern>& scope);

// The largest answer body the page's requests take: CVL_HTTP_MAX_ANSWER_BYTES
// when it holds a whole number of bytes above zero, else 32 MiB. Read once.
std::uint64_t http_answer_max_bytes();

// Reads the request, checks it and sends it (blocking). Refusals:
//   "HTTP request refused: `{url}` is outside the allowed scope"
//   "HTTP request refused: invalid method `{method}`"
//   "HTTP request refused: invalid header `{name}`"
//   "HTTP request refused: only text answers are supported"
// An answer whose body is longer than `max_answer_bytes`, by its announced
// length or as it arrives, is cut off and not kept:
//   "HTTP answer refused: the answer is larger than the limit of {limit}"
// ("32 MiB (33554432 bytes)", or "{n} bytes" for a limit of no whole MiB).
Result<json> http_fetch(const json& request, const std::vector<HttpScopePattern>& scope,
                        std::uint64_t max_answer_bytes = http_answer_max_bytes());

// `scope` plus, when a phone system is saved, "https://{host}:{port}/*" and
// "http://{host}:{port}/*" for it.
std::vector<HttpScopePattern> scope_with_phone_system(std::vector<HttpScopePattern> scope,
                                                      const PhoneSystemServer* phone_system);

// With `phone_system`, the saved phone system is admitted too (as it is at the time of each request).
void register_http_facility(FacilityRegistry& registry, std::vector<HttpScopePattern> scope = default_http_scope(),
                            std::shared_ptr<const PhoneSystemServer> phone_system = nullptr,
                            std::uint64_t max_answer_bytes = http_answer_max_bytes());

}  // namespace cvl
