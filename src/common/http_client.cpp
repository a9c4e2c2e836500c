/*
 * Sends HTTP requests through libcurl, which is reached through a table of loaded functions rather
 * than linked calls. http_send parses the URL, borrows a handle from a small mutex-guarded pool,
 * sets its options and runs the transfer on the calling thread. During it libcurl calls on_header
 * and on_body, which fill one Transfer or mark it refused; http_send reads those marks before
 * libcurl's own result code. Requests with credentials go round a loop that follows same-origin
 * redirects itself. The pool and the default CA path are process-wide, each behind its own mutex.
 */
#include "common/http_client.hpp"

#include <curl/curl.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "common/curl_library.hpp"
#include "common/text.hpp"

namespace cvl {

namespace {

// Set for both the first request and for redirects, so that a Location header cannot switch
// libcurl to another protocol such as file.
constexpr const char* kAllowedProtocols = "http,https";

// Guards default_ca_bundle(), which any requesting thread may read while another replaces it.
std::mutex& ca_mutex() {
  static std::mutex m;
  return m;
}
std::string& default_ca_bundle() {
  static std::string path;
  return path;
}

// For the pool and the transfer callbacks, which only run once http_send has
// found the library loaded.
const CurlLibrary& api() { return *curl_library(); }

// Finished handles wait here for the next request. A handle keeps its open
// connections, TLS sessions and parsed CA store, so the next poll of the same
// host neither connects, handshakes nor reads the CA bundle again (over TLS
// that is most of a request's cost). Handles beyond the few kept are closed.
constexpr std::size_t kIdleHandles = 4;

// Held just for the push or pop on idle_handles(); creating and closing handles happens outside
// it.
std::mutex& pool_mutex() {
  static std::mutex m;
  return m;
}
// Never destroyed: handles left at exit must not be cleaned up after the TLS
// library's own exit handlers have run.
std::vector<CURL*>& idle_handles() {
  static auto* handles = new std::vector<CURL*>();
  return *handles;
}

// Deleter of PooledHandle, so every return path of http_send gives its handle back. easy_reset
// clears the options but keeps live connections, the session cache and the DNS cache, which is
// what makes pooling worthwhile.
struct ReturnToPool {
  void operator()(CURL* curl) const noexcept {
    // Forget this request's options, which point at its own buffers.
    api().easy_reset(curl);
    {
      std::lock_guard lock(pool_mutex());
      if (idle_handles().size() < kIdleHandles) {
        idle_handles().push_back(curl);
        return;
      }
    }
    // Reached when four handles already wait. The lock's scope has ended by now, so closing
    // connections does not hold up other threads.
    api().easy_cleanup(curl);
  }
};
using PooledHandle = std::unique_ptr<CURL, ReturnToPool>;

// Takes the handle returned last, whose connections are the likeliest to be still open, or makes a
// new one. The result is null when easy_init fails; unique_ptr then never calls the deleter.
PooledHandle take_handle() {
  {
    std::lock_guard lock(pool_mutex());
    if (!idle_handles().empty()) {
      CURL* curl = idle_handles().back();
      idle_handles().pop_back();
      return PooledHandle(curl);
    }
  }
  return PooledHandle(api().easy_init());
}

using UrlParts = UrlOrigin;

// Splits a URL with libcurl's own parser, so that the origin compared here is the one libcurl
// would connect to. With flags 0 the URL must name its scheme: "example.com/a" gives nullopt
// rather than a guessed http.
std::optional<UrlParts> parse_url(const std::string& url) {
  const CurlLibrary* lib = curl_library();
  if (lib == nullptr) return std::nullopt;
  std::unique_ptr<CURLU, decltype(&::curl_url_cleanup)> u(lib->url(), lib->url_cleanup);
  if (!u || lib->url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // Copies one part out and frees libcurl's string; a part that is missing comes back empty.
  auto part = [&](CURLUPart what, unsigned flags) -> std::string {
    char* v = nullptr;
    if (lib->url_get(u.get(), what, &v, flags) != CURLUE_OK || v == nullptr) return {};
    std::string s(v);
    lib->free(v);
    return s;
  };
  UrlParts p;
  p.scheme = ascii_lower(part(CURLUPART_SCHEME, 0));
  p.host = ascii_lower(part(CURLUPART_HOST, 0));
  p.port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return p;
}

// Fits a library message after a prefix: "Connection reset" becomes "connection reset". ASCII
// letters alone are changed.
std::string lower_first(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

// Maps libcurl's result to the texts callers match on. The detail buffer is preferred, being more
// specific, and easy_strerror stands in when libcurl left it empty. The handle must still be the
// one that failed, since the connect case asks it for the system error.
std::string error_text(CURL* curl, CURLcode code, const char* detail) {
  std::string d = detail != nullptr && *detail != '\0' ? std::string(detail) : std::string(api().easy_strerror(code));
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return "operation timed out";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "dns error: " + lower_first(d);
    case CURLE_COULDNT_CONNECT: {
      // libcurl has one code for every failed connect; the system's errno tells a refusal from the
      // rest. It stays 0 when none was recorded, and libcurl's text is used then.
      long os_errno = 0;
      api().easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_errno);
      if (os_errno == ECONNREFUSED) return "tcp connect error: connection refused";
      // The system may give up before libcurl's own timer does; both must read as the same
      // time-out to callers.
      if (os_errno == ETIMEDOUT) return "operation timed out";
      if (os_errno != 0) return "tcp connect error: " + lower_first(std::strerror(static_cast<int>(os_errno)));
      return "tcp connect error: " + lower_first(d);
    }
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "unsupported URL scheme: only http and https are allowed";
    case CURLE_URL_MALFORMAT:
      return "invalid URL: " + lower_first(d);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
      return "tls error: " + lower_first(d);
    default:
      return lower_first(d);
  }
}

// State shared by http_send and its two callbacks. It lives on http_send's stack and the callbacks
// run inside easy_perform on the same thread, so it needs no lock. One object serves all hops of a
// request.
struct Transfer {
  std::string body;
  bool keep_body = true;
  std::vector<HttpHeader> headers;
  CURL* curl = nullptr;
  const std::function<bool(std::string_view, std::int64_t)>* sink = nullptr;
  bool sink_aborted = false;
  // 0: no bound.
  std::uint64_t max_body = 0;
  // Body bytes accepted so far in this hop; counted just when max_body sets a bound.
  std::uint64_t received = 0;
  bool too_large = false;
  // A HEAD answer announces the length of a body it does not carry.
  bool head = false;
};

// The length the current answer announces, or -1.
std::int64_t announced_length(CURL* curl) {
  // Stays -1 if the query fails, the same value libcurl gives for an answer without a length.
  curl_off_t length = -1;
  api().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return static_cast<std::int64_t>(length);
}

// Marks the transfer refused and lets go of what it held of the body.
size_t refuse_too_large(Transfer* t) {
  // The returned 0 differs from the size libcurl offered, which makes it abort the transfer. The
  // swap frees the buffer's memory, where clear() would keep the capacity.
  t->too_large = true;
  std::string().swap(t->body);
  return 0;
}

// Takes one piece of the body. Returning the full size tells libcurl to go on, any other count
// aborts.
size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->max_body != 0) {
    // The bound is checked before the piece is stored. With a bound of 1000 and 900 received, a
    // piece of 200 makes 1100 and is refused, while one of 100 lands exactly on the bound and
    // passes.
    const std::int64_t length = announced_length(t->curl);
    // Also the answer's length, for an answer whose headers said it after the check below.
    if ((length > 0 && static_cast<std::uint64_t>(length) > t->max_body) || t->received + size * n > t->max_body)
      return refuse_too_large(t);
    t->received += size * n;
  }
  // The sink gets 2xx answers alone; an error answer falls through to the body, so that the caller
  // can still read its message.
  if (t->sink != nullptr) {
    long status = 0;
    api().easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status <= 299) {
      curl_off_t length = -1;
      api().easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (!(*t->sink)(std::string_view(data, size * n), static_cast<std::int64_t>(length))) {
        t->sink_aborted = true;
        return 0;
      }
      return size * n;
    }
  }
  // A dropped piece is still reported as taken, or libcurl would treat it as a write error.
  if (t->keep_body) t->body.append(data, size * n);
  return size * n;
}

// libcurl hands over one complete header line per call, line ending included; the blank line that
// closes the headers comes too and trims to empty.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  // A new status line starts the headers of another response (1xx, redirects).
  if (starts_with(line, "HTTP/")) {
    // Clearing here leaves just the final response's headers when libcurl follows redirects by
    // itself.
    t->headers.clear();
    return size * n;
  }
  // The end of a response's headers: an announced length over the bound is
  // refused before any of the body comes, and one within it is the body's
  // room, so that it is not copied as it grows.
  if (t->max_body != 0 && !t->head && trim_ascii(line).empty()) {
    long status = 0;
    api().easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    const std::int64_t length = announced_length(t->curl);
    // 204 and 304 carry no body, though a 304 may announce the length of the one it stands for;
    // refusing on that number would be wrong.
    if (status >= 200 && status != 204 && status != 304 && length > 0) {
      if (static_cast<std::uint64_t>(length) > t->max_body) return refuse_too_large(t);
      // Without the room the body grows as it comes; nothing may throw into libcurl.
      if (t->keep_body && t->sink == nullptr) try {
          t->body.reserve(static_cast<std::size_t>(length));
        } catch (const std::exception&) {
        }
    }
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    t->headers.push_back(
        {std::string(trim_ascii(line.substr(0, colon))), std::string(trim_ascii(line.substr(colon + 1)))});
  }
  return size * n;
}

// The statuses that send the client to another address; 300, 304 and 305 are handed to the caller
// as they are.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& h : headers)
    if (ascii_iequals(h.name, name)) return h.value;
  return std::nullopt;
}

// substr clamps to the length, so a URL shorter than the prefix compares unequal instead of
// throwing.
bool is_http_url(std::string_view url) {
  return ascii_iequals(url.substr(0, 7), "http://") || ascii_iequals(url.substr(0, 8), "https://");
}

std::optional<UrlOrigin> url_origin(const std::string& url) { return parse_url(url); }

bool is_loopback_host(std::string_view host) {
  if (ascii_iequals(host, "localhost") || host == "[::1]" || host == "::1") return true;
  // Dotted IPv4 with a first byte of 127.
  if (!starts_with(host, "127.")) return false;
  // Digits and exactly three dots are required, so a DNS name such as "127.example.com" is not
  // taken for this machine.
  int dots = 0;
  for (char c : host) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      return false;
  }
  return dots == 3;
}

// Takes effect from the next request on; one already set up works from its own copy.
void set_default_http_ca_bundle(std::string path) {
  std::lock_guard lock(ca_mutex());
  default_ca_bundle() = std::move(path);
}

// The library check must come first, because the pool, the callbacks and error_text all
// dereference the loaded table without testing it.
Result<HttpResponse> http_send(const HttpRequest& request) {
  std::string why;
  const CurlLibrary* loaded = curl_library(&why);
  if (loaded == nullptr) return error("HTTP client unavailable: " + why);
  const CurlLibrary& lib = *loaded;
  auto origin = parse_url(request.url);
  if (!origin) return error("invalid URL: " + request.url);
  if (origin->scheme != "http" && origin->scheme != "https")
    return error("unsupported URL scheme: only http and https are allowed");

  PooledHandle handle = take_handle();
  if (!handle) return error("failed to create HTTP client");
  CURL* curl = handle.get();
  char detail[CURL_ERROR_SIZE] = {0};

  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  // Keeps libcurl from using signals for its time-outs, which is not workable when requests run on
  // several threads.
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Copied so that the lock is not held during the transfer, and so that a later change of the
  // default cannot touch this request.
  std::string ca = request.ca_bundle;
  if (ca.empty()) {
    std::lock_guard lock(ca_mutex());
    ca = default_ca_bundle();
  }
  if (!ca.empty()) lib.easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());

  // Credentials must never follow a redirect elsewhere, so those redirects are
  // handled here, one origin-checked hop at a time.
  const bool manual_redirects = request.basic_auth.has_value();
  lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, manual_redirects || request.max_redirects <= 0 ? 0L : 1L);
  // A negative number would mean "no limit" to libcurl, but following is already switched off
  // above for zero and below.
  lib.easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
  if (request.basic_auth) {
    lib.easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    lib.easy_setopt(curl, CURLOPT_USERNAME, request.basic_auth->username.c_str());
    lib.easy_setopt(curl, CURLOPT_PASSWORD, request.basic_auth->password.c_str());
  }

  std::unique_ptr<curl_slist, decltype(&::curl_slist_free_all)> headers(nullptr, lib.slist_free_all);
  for (const auto& h : request.headers) {
    // "Name;" is libcurl's way to send a header with an empty value; "Name:" would remove the
    // header instead. slist_append copies the text, so `line` may die with each round.
    std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    headers.reset(lib.slist_append(headers.release(), line.c_str()));
  }
  // No "Expect: 100-continue" round trip for larger bodies.
  headers.reset(lib.slist_append(headers.release(), "Expect:"));
  lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

  Transfer transfer;
  transfer.keep_body = request.keep_body;
  transfer.curl = curl;
  transfer.max_body = request.max_body_bytes;
  // Points into the caller's request, which outlives the transfer because this call blocks.
  if (request.body_sink) transfer.sink = &request.body_sink;
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
  lib.easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);

  std::string method = ascii_upper(request.method);
  std::string url = request.url;
  // Not copied: POSTFIELDS keeps this pointer too, so the request's body must stay unchanged until
  // easy_perform returns.
  const std::string* body = request.body ? &*request.body : nullptr;
  // One deadline for all hops, so that a chain of redirects cannot stretch the total time-out.
  auto deadline = std::chrono::steady_clock::now() + request.total_timeout;
  // Runs once unless a redirect is followed by hand; then each round sends one more request on the
  // same handle.
  for (int hop = 0;; ++hop) {
    lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib.easy_setopt(curl, CURLOPT_NOBODY, method == "HEAD" ? 1L : 0L);
    if (method == "GET") {
      lib.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (method != "HEAD") {
      // POSTFIELDS already makes the request a POST. Other methods replace just the verb: PUT with
      // a body is sent as a POST named PUT, DELETE without one as a GET named DELETE.
      lib.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method == "POST" ? nullptr : method.c_str());
      if (body != nullptr || method == "POST") {
        // The explicit size lets a body hold zero bytes. A POST without a body is given size 0 and
        // "", or libcurl would try to read one from its read callback.
        lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body != nullptr ? body->size() : 0));
        lib.easy_setopt(curl, CURLOPT_POSTFIELDS, body != nullptr ? body->data() : "");
      }
    }
    // Drops what the previous hop's 3xx answer left; its body must not count against the bound of
    // the next.
    transfer.body.clear();
    transfer.headers.clear();
    transfer.received = 0;
    transfer.head = method == "HEAD";
    detail[0] = '\0';
    CURLcode rc = lib.easy_perform(curl);
    // Both marks come before rc: a callback's abort reaches us as a plain write error, which would
    // hide the real cause.
    if (transfer.too_large)
      return error("answer too large: more than " + std::to_string(request.max_body_bytes) + " bytes", kAnswerTooLarge);
    if (transfer.sink_aborted) return error("transfer aborted");
    if (rc != CURLE_OK) return error(error_text(curl, rc, detail));
    long status = 0;
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);

    // With max_redirects 2, hops 0 and 1 may follow and hop 2 returns its 3xx as the response. In
    // libcurl's own following, passing the limit is an error instead.
    if (manual_redirects && is_redirect(status) && hop < request.max_redirects) {
      char* next = nullptr;
      lib.easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next);
      auto target = next != nullptr ? parse_url(next) : std::nullopt;
      // Compared with the first URL's origin, which every followed hop shares. A mismatch falls
      // through and returns the 3xx, so the credentials stay put.
      if (target && target->scheme == origin->scheme && target->host == origin->host && target->port == origin->port) {
        // `next` belongs to the handle and lasts only until its next use, hence the copy.
        url = next;
        // A 303 turns into a GET, as does a POST answered with 301 or 302. The remaining cases,
        // 307 and 308 among them, repeat the method and body.
        if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
          method = "GET";
          body = nullptr;
          // The GET branch leaves this option alone, so a PUT answered with 303 would otherwise go
          // out as PUT again.
          lib.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Zero must not reach libcurl, where it means no time-out at all. If 60 s were allowed and
        // the first hop took 20, the next gets 40.
        if (left.count() <= 0) return error("operation timed out");
        lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        continue;
      }
    }
    HttpResponse response;
    response.status = static_cast<int>(status);
    response.body = std::move(transfer.body);
    response.headers = std::move(transfer.headers);
    return response;
  }
}

// The whole text must be a plain decimal number: "1048576" is taken, while "10MB", "-5", " 5" and
// a number too large for 64 bits give the fallback. So does "0", which as a max_body_bytes would
// mean no bound.
std::uint64_t byte_limit_setting(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return fallback;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(v, v + std::strlen(v), n);
  if (ec != std::errc() || *end != '\0' || n == 0) return fallback;
  return n;
}

// Looks up the number alone; the phrase the server sent is not used. Codes outside the table, such
// as 299, get the placeholder.
std::string http_reason_phrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "<unknown status code>";
  }
}

// An unlisted code keeps its number: 299 gives "299 <unknown status code>".
std::string http_status_text(int status) { return std::to_string(status) + " " + http_reason_phrase(status); }

}  // namespace cvl
