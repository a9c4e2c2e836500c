// The built web application compiled into the program: every file of the
// web build, brotli-compressed and keyed by its path ("/index.html",
// "/assets/index-1a2b.js"), and the SHA-256 source expressions of its
// scripts ("'sha256-…'") for the content security policy. The table is
// generated at build time by tools/embed-assets.
#pragma once

#include <span>
#include <string_view>

namespace cvl {

struct EmbeddedAsset {
  std::string_view path;
  std::string_view brotli;  // compressed content
};

struct EmbeddedWebApp {
  std::span<const EmbeddedAsset> assets;
  std::span<const std::string_view> script_hashes;
};

// Defined by the generated table, linked into the program only.
const EmbeddedWebApp& embedded_web_app();

}  // namespace cvl
