// What the update endpoints answer and how versions compare. An endpoint
// answers 204 when there is nothing newer, or 200 with the manifest:
//
//   {"version": "1.2.21", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"windows-x86_64": {"url": "https://...", "signature": "..."}}}
//
// Only the entry of the running target matters; its URL must be https (http
// only to a loopback host, for local test servers).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"

namespace cvl {

struct UpdateManifest {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string target;
  std::string url;
  std::string signature;  // Base64 of the raw 64-byte Ed25519 signature
};

// Version pieces: the text is cut at the first "-" or "+", split at ".",
// empty pieces dropped, each piece a number (a non-number counts 0); an empty
// version is [0].
std::vector<unsigned long long> version_pieces(std::string_view version);
// True when `candidate` is newer than `running` (missing pieces count 0).
bool is_newer_version(std::string_view candidate, std::string_view running);

// "linux-x86_64", "windows-x86_64", ... for the running platform and machine.
std::string update_target();

// The endpoint URL template with "%7B%7Btarget%7D%7D" and
// "%7B%7Bcurrent_version%7D%7D" replaced by the percent-encoded values.
std::string expand_endpoint(std::string_view url_template, std::string_view target, std::string_view version);
// "https://{host}/api/updates/windows-manager/%7B%7Btarget%7D%7D/%7B%7Bcurrent_version%7D%7D".
std::string endpoint_template_for_host(std::string_view host);

// True for https URLs, and for http URLs whose host is a loopback address.
bool is_allowed_update_url(const std::string& url);

// Reads a manifest answer for `target`. Versions are limited to letters,
// digits, ".", "-" and "+", so they can be part of the signed text.
Result<UpdateManifest> parse_update_manifest(std::string_view body, std::string_view target);

// The manifest as the page sees it (no signature).
json to_json(const UpdateManifest& manifest);

}  // namespace cvl
