/*
 * Sends the page's HTTP requests from the host and hands back status, headers and body as JSON.
 * http_fetch checks the address against the scope first, then builds the request field by field
 * and stops at the first bad one, so nothing is sent unless every check passes. The registered
 * facility runs on the HTTP pool and works out the scope anew for each call, because the phone
 * system's server may be added to the fixed entries.
 */
#include "shell/http_facility.hpp"

#include <algorithm>
#include <chrono>

#include "common/http_client.hpp"
#include "common/json_reader.hpp"
#include "common/service_hosts.hpp"
#include "common/text.hpp"

namespace cvl {

namespace {

// RFC 9110 token characters: what a method or header name may hold.
bool is_token(std::string_view s) {
  // all_of is true for an empty range, so an empty name needs its own refusal.
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

bool has_line_break(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos || s.find('\0') != std::string_view::npos;
}

// The authority part of "scheme://authority/…".
std::string_view authority_of(std::string_view url) {
  auto start = url.find("://");
  if (start == std::string_view::npos) return {};
  url.remove_prefix(start + 3);
  return url.substr(0, url.find_first_of("/?#"));
}

Result<std::string> text_field(const ObjectReader& reader, std::string_view key) {
  auto v = reader.required<std::string>(key);
  if (!v) return error("invalid HTTP request: " + v.error());
  return v;
}

constexpr std::uint64_t kDefaultAnswerMaxBytes = 32ull << 20;

// Whole MiB are shown both ways, as 33554432 gives "32 MiB (33554432 bytes)"; 1000 gives "1000
// bytes".
std::string limit_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1ull << 20;
  if (bytes % kMiB != 0) return std::to_string(bytes) + " bytes";
  return std::to_string(bytes / kMiB) + " MiB (" + std::to_string(bytes) + " bytes)";
}

}  // namespace

std::uint64_t http_answer_max_bytes() {
  // Read once, at the first call; a later change of the setting has no effect while the program
  // runs.
  static const std::uint64_t bound = byte_limit_setting("CVL_HTTP_MAX_ANSWER_BYTES", kDefaultAnswerMaxBytes);
  return bound;
}

std::vector<HttpScopePattern> default_http_scope() {
  return {{"https", cloud_host(), "443"},
          {"http", "localhost", "1420"},
          {"http", "localhost", "5000"},
          {"http", "127.0.0.1", "1420"},
          {"http", "127.0.0.1", "5000"}};
}

bool http_url_in_scope(const std::string& url, const std::vector<HttpScopePattern>& scope) {
  if (!is_http_url(url) || authority_of(url).find('@') != std::string_view::npos) return false;
  auto origin = url_origin(url);
  if (!origin) return false;
  return std::any_of(scope.begin(), scope.end(), [&](const HttpScopePattern& p) {
    return origin->scheme == p.scheme && origin->host == ascii_lower(p.host) && origin->port == p.port;
  });
}

Result<json> http_fetch(const json& request, const std::vector<HttpScopePattern>& scope,
                        std::uint64_t max_answer_bytes) {
  auto reader = ObjectReader::open(request);
  if (!reader) return error("invalid HTTP request: " + reader.error());
  CVL_TRY(url, text_field(*reader, "url"));
  if (!http_url_in_scope(url, scope)) return error("HTTP request refused: `" + url + "` is outside the allowed scope");

  HttpRequest out;
  out.url = url;
  // Only the first address was checked against the scope; a followed redirect could lead outside
  // it.
  out.max_redirects = 0;
  out.max_body_bytes = max_answer_bytes;
  if (reader->has("method")) {
    CVL_TRY(method, text_field(*reader, "method"));
    out.method = ascii_upper(method);
  }
  if (!is_token(out.method)) return error("HTTP request refused: invalid method `" + out.method + "`");

  if (const json* headers = reader->find("headers"); headers != nullptr && !headers->is_null()) {
    if (!headers->is_object()) return error("invalid HTTP request: " + invalid_type_text(*headers, "a map"));
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string())
        return error("invalid HTTP request: header `" + name + "`: " + invalid_type_text(value, "a string"));
      const std::string text = value.get<std::string>();
      if (!is_token(name) || has_line_break(text)) return error("HTTP request refused: invalid header `" + name + "`");
      out.headers.push_back({name, text});
    }
  }
  if (const json* body = reader->find("body"); body != nullptr && !body->is_null()) {
    const auto type = std::find_if(out.headers.begin(), out.headers.end(),
                                   [](const HttpHeader& h) { return ascii_iequals(h.name, "content-type"); });
    // A text body the page typed as something other than JSON (an urlencoded
    // form, say) goes as it is; every other body is sent as JSON.
    const bool as_text =
        body->is_string() && type != out.headers.end() && ascii_lower(type->value).find("json") == std::string::npos;
    // With a form type the string a=1 goes out as those three characters; with a JSON type, or
    // none, it goes out in quotes. The replace handler puts a substitute character for invalid
    // UTF-8, where dump would otherwise throw.
    out.body = as_text ? body->get<std::string>() : body->dump(-1, ' ', false, json::error_handler_t::replace);
    if (type == out.headers.end()) out.headers.push_back({"Content-Type", "application/json"});
  }
  if (const json* type = reader->find("responseType"); type != nullptr && !type->is_null() && *type != "text")
    return error("HTTP request refused: only text answers are supported");

  auto seconds = reader->required<std::optional<std::uint32_t>>("timeoutSeconds");
  if (!seconds) return error("invalid HTTP request: " + seconds.error());
  // Null gives 30 seconds and 0 is raised to 1. Connecting gets at most 10 seconds of that: 30
  // leaves 10, while 5 leaves 5.
  const std::chrono::seconds timeout(std::max<std::uint32_t>(1, seconds->value_or(30)));
  out.total_timeout = timeout;
  out.connect_timeout = std::min<std::chrono::milliseconds>(timeout, std::chrono::seconds(10));

  auto response = http_send(out);
  if (!response && response.error_code() == kAnswerTooLarge)
    return error("HTTP answer refused: the answer is larger than the limit of " + limit_text(max_answer_bytes));
  if (!response) return response.take_error();
  json headers = json::object();
  for (const auto& h : response->headers) {
    const std::string name = ascii_lower(h.name);
    // Names are lowered first, so repeats that differ only in case meet here; values "a" and "b"
    // become "a, b".
    if (headers.contains(name))
      headers[name] = headers[name].get<std::string>() + ", " + h.value;
    else
      headers[name] = h.value;
  }
  json answer = json::object();
  // The status is not judged: a 404 or 500 that http_send returns reaches the page as a normal
  // answer.
  answer["status"] = response->status;
  answer["statusText"] = http_reason_phrase(response->status);
  answer["headers"] = std::move(headers);
  answer["data"] = std::move(response->body);
  return answer;
}

// Works on its own copy of the scope, so the two added entries last for one request. Without a
// phone system, or with no server set, the scope comes back as it was.
std::vector<HttpScopePattern> scope_with_phone_system(std::vector<HttpScopePattern> scope,
                                                      const PhoneSystemServer* phone_system) {
  if (phone_system == nullptr) return scope;
  if (auto server = phone_system->get()) {
    const std::string port = std::to_string(server->port);
    scope.push_back({"https", server->host, port});
    scope.push_back({"http", server->host, port});
  }
  return scope;
}

void register_http_facility(FacilityRegistry& registry, std::vector<HttpScopePattern> scope,
                            std::shared_ptr<const PhoneSystemServer> phone_system, std::uint64_t max_answer_bytes) {
  // The handler shares ownership of phone_system and asks it at each call, so a changed server
  // counts from the next request without registering again.
  registry.add_http("http.fetch", [scope = std::move(scope), phone_system, max_answer_bytes](const FacilityCall& call) {
    return http_fetch(call.args, scope_with_phone_system(scope, phone_system.get()), max_answer_bytes);
  });
}

}  // namespace cvl
