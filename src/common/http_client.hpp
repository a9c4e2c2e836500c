// The host's one HTTP client (libcurl underneath). Only http and https are
// spoken, also when following redirects, so a URL from outside can never make
// the host read a local file or talk another protocol. Every request carries
// finite connect and total time-outs; TLS peers are always verified.
//
// Errors are this module's own texts, so that callers can match on them:
//   "tcp connect error: connection refused"  the peer refused the connection
//   "tcp connect error: <cause>"              any other failure to connect
//   "operation timed out"                     a time-out, while connecting or later
//   "dns error: ..."                          the host name did not resolve
//   "unsupported URL scheme: ..."             anything but http and https
//   "answer too large: more than N bytes"     the body passed max_body_bytes
//                                             (error code kAnswerTooLarge)
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace cvl {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct BasicCredentials {
  std::string username;
  std::string password;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{60'000};
  // Redirects are followed up to this many times (0: never).
  int max_redirects = 10;
  // Sent as "Authorization: Basic ..." to the origin of `url` only: a redirect
  // to another scheme, host or port is not followed, and its 3xx answer is the
  // response.
  std::optional<BasicCredentials> basic_auth;
  // False: the body is received and dropped.
  bool keep_body = true;
  // The largest answer body taken (0: no bound), whatever the status. A
  // longer one is refused as soon as its announced length or the bytes
  // received pass the bound: the transfer is aborted and nothing of the body
  // is kept.
  std::uint64_t max_body_bytes = 0;
  // CA bundle used to verify TLS peers; empty: the process default.
  std::string ca_bundle;
  // When set, the body of a 2xx answer goes here piece by piece instead of
  // into HttpResponse::body, with the announced length (-1 when the answer
  // names none). Returning false aborts the transfer with "transfer aborted".
  // Other answers keep their body as usual.
  std::function<bool(std::string_view piece, std::int64_t content_length)> body_sink;
};

struct HttpResponse {
  int status = 0;
  std::string body;
  // Headers of the final response, in the order received.
  std::vector<HttpHeader> headers;

  // The first header of that name (ASCII case-insensitive), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

// Sends one request and waits for the whole answer. Blocks the caller.
// Any status is a response; an error only when no answer was received.
// A connection the server leaves open serves a later request to the same
// origin (with the same TLS trust), as a browser's would.
Result<HttpResponse> http_send(const HttpRequest& request);

// The error code of an answer refused for max_body_bytes.
inline constexpr const char* kAnswerTooLarge = "answer_too_large";

// A body limit from the environment: `name` holding a whole number of bytes
// above zero, else `fallback`.
std::uint64_t byte_limit_setting(const char* name, std::uint64_t fallback);

// The standard reason phrase ("Not Found"), or "<unknown status code>".
std::string http_reason_phrase(int status);
// Status code, a space and its reason phrase: "404 Not Found".
std::string http_status_text(int status);

// The CA bundle for requests that name none (tests point it at their own CA).
void set_default_http_ca_bundle(std::string path);

// True for URLs whose scheme is http or https (any letter case).
bool is_http_url(std::string_view url);

struct UrlOrigin {
  std::string scheme;  // lower case
  std::string host;    // lower case; IPv6 addresses in brackets
  std::string port;    // the scheme's default when the URL names none
};
// The origin of an absolute URL, or nullopt when it cannot be parsed (or
// libcurl, whose parser it uses, cannot be loaded).
std::optional<UrlOrigin> url_origin(const std::string& url);
// True when `host` names this machine: "localhost", 127.0.0.0/8 or [::1].
bool is_loopback_host(std::string_view host);

}  // namespace cvl
