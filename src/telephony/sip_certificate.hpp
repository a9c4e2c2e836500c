// The agent's own TLS identity when none is configured: a self-signed
// certificate for "corvella-sip" with a 2048-bit RSA key, signed with SHA-256.
#pragma once

#include <string>

#include "common/result.hpp"

namespace cvl {

struct TlsIdentity {
  std::string key_pem;
  std::string cert_pem;
};

inline constexpr const char* kSipCertificateName = "corvella-sip";

// Valid from now for ten years.
Result<TlsIdentity> make_self_signed_sip_identity();

}  // namespace cvl
