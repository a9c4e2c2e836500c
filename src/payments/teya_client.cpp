/*
 * Creates card payment requests on a terminal over HTTP and reads their state back as JSON,
 * obtaining a bearer token before either call. Both calls check their input and base URL first,
 * then go through bearer_token, which prefers client credentials over a token given by the caller
 * and answers from one cached slot or asks the identity host. A 401 to a credentials token empties
 * that slot, so a later call fetches a new one. Settings and slot are process-wide, each behind
 * its own mutex, and the two locks are not nested here. Failures come back as error texts in the
 * Result.
 */
#include "payments/teya_client.hpp"

#include <openssl/sha.h>

#include <mutex>

#include "common/http_client.hpp"
#include "common/ids.hpp"
#include "common/json_reader.hpp"
#include "common/text.hpp"

namespace cvl::teya {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kScope = "payment_requests payment_requests/id stores/id/terminals poslink default_access";

std::mutex& settings_mutex() {
  static std::mutex m;
  return m;
}
// Hands out an unguarded reference, so the caller must hold settings_mutex for as long as it uses
// it. The static is built on first use, which also gives the defaults when set_teya_settings was
// never called.
TeyaSettings& settings_slot() {
  static TeyaSettings s;
  return s;
}

// The one token slot. The key never holds the secret itself.
struct TokenSlot {
  std::string identity_host;
  std::string client_id;
  std::string secret_hash;
  std::string token;
  // Exclusive end of use on the settings' clock: at exactly this moment the token already counts
  // as expired.
  Clock::time_point use_until{};
  bool filled = false;
};

std::mutex& token_mutex() {
  static std::mutex m;
  return m;
}
// As with the settings, token_mutex must be held while the reference is in use.
TokenSlot& token_slot() {
  static TokenSlot slot;
  return slot;
}

// Writes each digest byte as two lowercase digits, high half first, so 0x3f becomes "3f" and the
// result is 64 characters long.
std::string sha256_hex(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// Treats a blank value like an absent one. The trimmed text is what gets hashed and sent, so a
// secret with stray spaces around it shares the cache slot with the same secret without them.
std::optional<std::string> present(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string trimmed(trim_ascii(*value));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

bool is_2xx(int status) { return status >= 200 && status <= 299; }

// The host of an http(s) URL, without user information, port or brackets.
std::string url_host(std::string_view url) {
  auto scheme_end = url.find("://");
  std::string_view rest = scheme_end == std::string_view::npos ? url : url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // The last "@" ends the user information, so "a@b@host" yields "host" and an earlier "@" cannot
  // pose as the separator.
  auto at = rest.rfind('@');
  if (at != std::string_view::npos) rest = rest.substr(at + 1);
  // An IPv6 host has colons of its own, so the brackets delimit it instead of the first colon:
  // "[::1]:8080" yields "::1".
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    return std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  return std::string(rest.substr(0, rest.find(':')));
}

bool is_loopback_host(const std::string& host) {
  std::string h = ascii_lower(host);
  if (h == "localhost" || h == "::1") return true;
  if (!starts_with(h, "127.")) return false;
  int dots = 0;
  for (char c : h) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      return false;
  }
  return dots == 3;
}

// from_credentials is true for a cached token as well as a fresh one; it tells the API calls
// whether a 401 concerns the slot at all.
struct FetchedToken {
  std::string token;
  bool from_credentials = false;
};

// Drops the cached token when it is this one (the API refused it).
void drop_token(const std::string& token) {
  // The comparison matters because another thread may have stored a newer token since this one was
  // read; that newer one must survive.
  std::lock_guard lock(token_mutex());
  auto& slot = token_slot();
  if (slot.filled && slot.token == token) slot = TokenSlot{};
}

// An empty sandbox domain has to be tested first: find would match it in every URL and always
// select the sandbox host.
std::string identity_host_for(const std::string& base_url, const TeyaSettings& s) {
  if (!s.sandbox_domain.empty() && base_url.find(s.sandbox_domain) != std::string::npos) return s.sandbox_identity_host;
  return s.live_identity_host;
}

// Connecting may take at most ten seconds, or less when the whole request is allowed less: 30
// seconds in total gives 10 to connect, 5 gives 5.
HttpRequest api_request(const TeyaSettings& s) {
  HttpRequest r;
  r.total_timeout = s.request_timeout;
  r.connect_timeout = std::min(s.request_timeout, std::chrono::milliseconds(10'000));
  r.ca_bundle = s.ca_bundle;
  return r;
}

// Credentials win only when both are present; with one missing or blank the caller's own token is
// used, trimmed and never cached. Otherwise the slot is tried, and on a miss the identity host is
// asked without any lock held.
Result<FetchedToken> bearer_token(const std::string& access_token, const std::string& base_url,
                                  const std::optional<std::string>& client_id,
                                  const std::optional<std::string>& client_secret) {
  auto id = present(client_id);
  auto secret = present(client_secret);
  if (!id || !secret) {
    std::string given(trim_ascii(access_token));
    if (given.empty()) return error("Teya access_token or client credentials are required");
    return FetchedToken{given, false};
  }
  const TeyaSettings s = teya_settings();  // a copy: settings may change meanwhile
  std::string host = identity_host_for(base_url, s);
  std::string secret_hash = sha256_hex(*secret);
  {
    std::lock_guard lock(token_mutex());
    const auto& slot = token_slot();
    // The clock runs under the token lock here, so a replacement clock in the settings must not
    // call back into functions that take that lock.
    if (slot.filled && slot.identity_host == host && slot.client_id == *id && slot.secret_hash == secret_hash &&
        s.now() < slot.use_until)
      return FetchedToken{slot.token, true};
  }

  HttpRequest request = api_request(s);
  request.method = "POST";
  request.url = "https://" + host + "/oauth/v2/oauth-token";
  // A 307/308 would resend the secret to wherever it points.
  request.max_redirects = 0;
  request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = "grant_type=client_credentials&client_id=" + percent_encode(*id) +
                 "&client_secret=" + percent_encode(*secret) + "&scope=" + percent_encode(kScope);
  // The lifetime counts from before the request, so the token is never
  // used past the moment the identity host let it expire.
  auto asked_at = s.now();
  auto response = http_send(request);
  if (!response) return error("Teya token request failed: " + response.error());
  // The identity host's answer is not repeated: it may echo credentials.
  if (!is_2xx(response->status)) return error("Teya token HTTP " + std::to_string(response->status));
  auto parsed = parse_json_text(response->body, /*refuse_duplicates=*/false);
  if (!parsed || !parsed->is_object()) return error("Invalid Teya token JSON: the answer is not a JSON object");
  const json& body = *parsed;
  std::string token;
  if (auto it = body.find("access_token"); it != body.end() && it->is_string())
    token = std::string(trim_ascii(it->get<std::string>()));
  if (token.empty()) return error("Teya token response missing access_token");
  // An hour stands when expires_in is missing or is not an unsigned integer, such as a string or a
  // negative number. Worked through the formula below, 3600 gives 3480 seconds of use, 150 gives
  // 60, and 40 gives 40.
  std::uint64_t lifetime = 3600;
  if (auto it = body.find("expires_in"); it != body.end() && it->is_number_unsigned())
    lifetime = it->get<std::uint64_t>();
  // Stop using it two minutes early, but keep at least a minute of use,
  // and never beyond the lifetime itself.
  std::uint64_t use_for = std::min(lifetime, std::max<std::uint64_t>(lifetime > 120 ? lifetime - 120 : 0, 60));
  {
    // Callers that missed at the same time each fetch and store; the last one stays in the slot,
    // and each returns the token it fetched itself.
    std::lock_guard lock(token_mutex());
    auto& slot = token_slot();
    slot = TokenSlot{host, *id, secret_hash, token, asked_at + std::chrono::seconds(use_for), true};
  }
  return FetchedToken{token, true};
}

Result<json> parse_api_body(const HttpResponse& response) {
  auto parsed = parse_json_text(response.body, /*refuse_duplicates=*/false);
  if (!parsed) return error("Invalid Teya JSON: " + parsed.error() + " (" + response.body + ")");
  return *parsed;
}

std::string api_status_text(const HttpResponse& response) {
  return "Teya HTTP " + std::to_string(response.status) + ": " + response.body;
}

}  // namespace

TeyaSettings teya_settings() {
  std::lock_guard lock(settings_mutex());
  return settings_slot();
}

void set_teya_settings(TeyaSettings settings) {
  {
    std::lock_guard lock(settings_mutex());
    settings_slot() = std::move(settings);
  }
  // The slot's key covers the identity host but not the CA bundle or the clock, so a token
  // obtained under the old settings could otherwise still match. This runs after the settings lock
  // is released, which keeps the two locks apart.
  clear_teya_token_cache();
}

void clear_teya_token_cache() {
  std::lock_guard lock(token_mutex());
  token_slot() = TokenSlot{};
}

Result<std::string> validate_teya_base_url(const std::string& base_url) {
  std::string url(trim_ascii(base_url));
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (url.empty()) return error("Teya base_url is required");
  if (starts_with(url, "https://")) return url;
  if (!starts_with(url, "http://")) return error("Teya base_url must be http(s)");
  // Plain http would carry the bearer token in the clear; only a stand-in
  // on this machine may be spoken to that way.
  if (!is_loopback_host(url_host(url))) return error("Teya base_url must use https");
  return url;
}

Result<std::string> get_teya_access_token(const std::string& access_token, const std::string& base_url,
                                          const std::optional<std::string>& client_id,
                                          const std::optional<std::string>& client_secret) {
  CVL_TRY(token, bearer_token(access_token, base_url, client_id, client_secret));
  return token.token;
}

// Text fields are trimmed, and a blank currency or epos_instance_id falls back to its default. The
// amount stays an integer in minor units, so 1250 with GBP means 12.50 pounds. Nothing is refused
// here; teya_create_payment checks the ids and amount beforehand.
json create_payment_body(const CreatePaymentRequest& r) {
  std::string currency = ascii_upper(trim_ascii(r.currency));
  if (currency.empty()) currency = "GBP";
  std::string epos = r.epos_instance_id ? std::string(trim_ascii(*r.epos_instance_id)) : std::string();
  if (epos.empty()) epos = "corvella-desktop";
  json body = json::object();
  body["store_id"] = std::string(trim_ascii(r.store_id));
  body["terminal_id"] = std::string(trim_ascii(r.terminal_id));
  json amount = json::object();
  amount["amount"] = r.amount_minor;
  amount["currency"] = currency;
  body["requested_amount"] = amount;
  body["tip"] = 0;
  body["transaction_type"] = "SALE";
  body["merchant_reference"] = std::string(trim_ascii(r.merchant_reference));
  body["payment_method"] = "CARD";
  body["epos_instance_id"] = epos;
  return body;
}

Result<json> teya_create_payment(const CreatePaymentRequest& r) {
  // These checks come before the token step, so a request that cannot succeed causes no network
  // traffic.
  if (trim_ascii(r.store_id).empty() || trim_ascii(r.terminal_id).empty())
    return error("Teya store_id and terminal_id are required");
  if (r.amount_minor < 1) return error("Teya amount_minor must be positive");
  CVL_TRY(base, validate_teya_base_url(r.base_url));
  CVL_TRY(token, bearer_token(r.access_token, base, r.client_id, r.client_secret));
  HttpRequest request = api_request(teya_settings());
  request.method = "POST";
  request.url = base + "/poslink/v3/payment-requests";
  request.headers = {{"Authorization", "Bearer " + token.token},
                     {"Content-Type", "application/json"},
                     {"Accept", "application/json"},
                     {"Idempotency-Key", new_uuid_v4()}};
  request.body = create_payment_body(r).dump();
  auto response = http_send(request);
  if (!response) return error("Teya create payment request failed: " + response.error());
  if (!is_2xx(response->status)) {
    // The call is not repeated with a new token; the caller gets the 401 text, and the next call
    // with these credentials fetches afresh.
    if (response->status == 401 && token.from_credentials) drop_token(token.token);
    return error(api_status_text(*response));
  }
  return parse_api_body(*response);
}

Result<json> teya_get_payment(const GetPaymentRequest& r) {
  std::string id(trim_ascii(r.payment_request_id));
  if (id.empty()) return error("payment_request_id is required");
  CVL_TRY(base, validate_teya_base_url(r.base_url));
  CVL_TRY(token, bearer_token(r.access_token, base, r.client_id, r.client_secret));
  std::string fallback = "Teya payment request not found: " + id;
  // A transport failure or a non-2xx status moves on to the next version, and the latest failure
  // replaces the earlier text: v1 answering 404 and v3 answering 500 returns the 500 text.
  for (const char* version : {"v1", "v3"}) {
    HttpRequest request = api_request(teya_settings());
    request.url = base + "/poslink/" + version + "/payment-requests/" + percent_encode(id);
    request.headers = {{"Authorization", "Bearer " + token.token}, {"Accept", "application/json"}};
    auto response = http_send(request);
    if (!response) {
      fallback = "Teya get payment request failed: " + response.error();
      continue;
    }
    if (!is_2xx(response->status)) {
      if (response->status == 401 && token.from_credentials) drop_token(token.token);
      fallback = api_status_text(*response);
      continue;
    }
    // The first 2xx answer ends the loop even when its body does not parse; that parse error is
    // returned and v3 is not tried after v1.
    return parse_api_body(*response);
  }
  return error(fallback);
}

}  // namespace cvl::teya
