// Random identifiers.
#pragma once

#include <string>

namespace cvl {

// A UUID version 4 in lower-case hyphenated form, from OpenSSL's generator.
std::string new_uuid_v4();

// `bytes` random bytes as lower-case hex (per-launch secrets, nonces).
std::string random_hex(std::size_t bytes);

}  // namespace cvl
