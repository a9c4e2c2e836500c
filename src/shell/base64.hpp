// Standard Base64 (RFC 4648, with "=" padding): how the page's binary file
// data travels over the bridge.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cvl {

std::string base64_encode(std::string_view bytes);
// nullopt for anything but well-formed padded Base64 (no white space).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace cvl
