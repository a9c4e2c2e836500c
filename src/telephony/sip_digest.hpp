// Digest signing of a SIP request against a 401 (WWW-Authenticate) or 407
// (Proxy-Authenticate) challenge: MD5, with qop "auth" when the challenge
// offers it.
#pragma once

#include <cstdint>
#include <string>

#include "common/result.hpp"
#include "telephony/sip_message.hpp"

namespace cvl {

struct SipCredentials {
  std::string user;
  std::string password;
};

// What one registration carries from one challenge to the next: the nonce
// last answered and its count.
struct SipDigestContext {
  std::string nonce;
  std::uint32_t nonce_count = 0;
};

// Adds Authorization (401) or Proxy-Authorization (407) to `request`,
// replacing an earlier one. Errors: "SIP digest refused: no challenge in the
// answer", "SIP digest refused: algorithm `{a}` is not supported".
Status sign_sip_request(SipMessage& request, const SipMessage& challenge, const SipCredentials& credentials,
                        SipDigestContext& context);

// MD5 of `text` as lower-case hex.
std::string md5_hex(std::string_view text);

}  // namespace cvl
