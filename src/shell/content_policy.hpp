// The content security policy sent with every HTML page of the app's own
// origin.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cvl {

// The fixed policy: default-src, script-src, style-src, connect-src, img-src,
// font-src and frame-src in that order, each "name sources;" joined by one
// blank.
std::string content_security_policy();

// The fixed policy with `script_sources` (the script hashes, the page's own
// hash) and "'nonce-{script_nonce}'" appended to script-src, and
// "'nonce-{style_nonce}'" to style-src.
std::string content_security_policy(std::span<const std::string_view> script_sources, std::string_view script_nonce,
                                    std::string_view style_nonce);

}  // namespace cvl
