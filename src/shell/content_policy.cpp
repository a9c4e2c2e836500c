#include "shell/content_policy.hpp"

#include <array>
#include <utility>

namespace cvl {

namespace {

struct Directive {
  std::string_view name;
  std::string_view sources;
};

constexpr std::array<Directive, 7> kPolicy = {{
    {"default-src", "'self'"},
    {"script-src", "'self' 'unsafe-inline' 'unsafe-eval'"},
    {"style-src", "'self' 'unsafe-inline'"},
    // This machine under both its names: the listening screens reach the LAN
    // server as 127.0.0.1, and a station run against a local cloud reaches
    // the hub there too. A kitchen or customer screen on another machine
    // listens to the till's LAN server at its LAN address, which only a
    // plain ws: source admits (the LAN server speaks no TLS).
    {"connect-src",
     "'self' http://localhost:* https://localhost:* ws://localhost:* wss://localhost:* http://127.0.0.1:* "
     "ws://127.0.0.1:* https://api.stripe.com "
     "https://connect.squareup.com https://api.sumup.com https://oauth.zettle.com https://*.deliveroo.com "
     "https://maps.googleapis.com https: wss: ws:"},
    {"img-src", "'self' data: https:"},
    {"font-src", "'self' data:"},
    // The website editor previews the restaurant's public site, whose
    // address the cloud names at run time: any https origin, plus the
    // loopback origins a local cloud serves its preview from. A frame of
    // another origin cannot reach the host bridge (it never gets the secret).
    {"frame-src", "'self' https://js.stripe.com https: http://localhost:* http://127.0.0.1:*"},
}};

std::string build(std::span<const std::string_view> script_sources, std::string_view script_nonce,
                  std::string_view style_nonce) {
  std::string text;
  for (const auto& d : kPolicy) {
    if (!text.empty()) text += ' ';
    text += d.name;
    text += ' ';
    text += d.sources;
    if (d.name == "script-src") {
      for (auto s : script_sources) {
        text += ' ';
        text += s;
      }
      if (!script_nonce.empty()) text += " 'nonce-" + std::string(script_nonce) + "'";
    } else if (d.name == "style-src" && !style_nonce.empty()) {
      text += " 'nonce-" + std::string(style_nonce) + "'";
    }
    text += ';';
  }
  return text;
}

}  // namespace

std::string content_security_policy() { return build({}, {}, {}); }

std::string content_security_policy(std::span<const std::string_view> script_sources, std::string_view script_nonce,
                                    std::string_view style_nonce) {
  return build(script_sources, script_nonce, style_nonce);
}

}  // namespace cvl
