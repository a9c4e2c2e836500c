// The Teya payment client: create a payment request on a Teya terminal and
// read its state, with OAuth 2.0 client-credentials tokens from Teya's
// identity host kept in one process-wide, in-memory slot.
//
// The slot is keyed by identity host, client id and a hash of the secret, so
// a token is never handed to another merchant's credentials; its lock is
// held only while the slot is read or replaced, never across a request. A
// token is dropped when the API answers 401 with it, and is never used past
// its lifetime. Neither the secret nor a token is ever logged, and the
// identity host's answer body never appears in an error text.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"

namespace cvl::teya {

// Implementation settings: the identity hosts (host or host:port, reached
// over https), the domain whose presence in the base URL selects the sandbox
// host, and the CA bundle for TLS (empty: the system's).
struct TeyaSettings {
  std::string live_identity_host = "id.teya.com";
  std::string sandbox_identity_host = "id.teya.xyz";
  std::string sandbox_domain = "teya.xyz";
  std::string ca_bundle;
  std::chrono::milliseconds request_timeout{30'000};
  // The clock that token lifetimes are measured on.
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

TeyaSettings teya_settings();
void set_teya_settings(TeyaSettings settings);
// Empties the token slot (tests; also after a change of settings).
void clear_teya_token_cache();

// Trimmed, trailing "/" removed; "Teya base_url is required", "Teya base_url
// must be http(s)", or "Teya base_url must use https" for plain http to a
// host that is not on this machine's loopback.
Result<std::string> validate_teya_base_url(const std::string& base_url);

// The bearer token: the client-credentials token when both credentials are
// present (cached or fetched), else the given access token.
Result<std::string> get_teya_access_token(const std::string& access_token, const std::string& base_url,
                                          const std::optional<std::string>& client_id,
                                          const std::optional<std::string>& client_secret);

struct CreatePaymentRequest {
  std::string access_token;
  std::string base_url;
  std::string store_id;
  std::string terminal_id;
  std::int64_t amount_minor = 0;
  std::string currency;
  std::string merchant_reference;
  std::optional<std::string> client_id;
  std::optional<std::string> client_secret;
  std::optional<std::string> epos_instance_id;
};

// The create-request body, keys in the order Teya documents them.
json create_payment_body(const CreatePaymentRequest& request);

// POST /poslink/v3/payment-requests; Teya's JSON answer unchanged.
Result<json> teya_create_payment(const CreatePaymentRequest& request);

struct GetPaymentRequest {
  std::string access_token;
  std::string base_url;
  std::string payment_request_id;
  std::optional<std::string> client_id;
  std::optional<std::string> client_secret;
};

// GET /poslink/v1/payment-requests/{id}, then v3; Teya's JSON answer unchanged.
Result<json> teya_get_payment(const GetPaymentRequest& request);

}  // namespace cvl::teya
