// Serves the embedded web application on the app's own origin: registers the
// custom scheme (secure, CORS-enabled) on a web context and answers each
// request with the decompressed asset, its MIME type and, for HTML, the
// content security policy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/asset_lookup.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace cvl {

struct AssetSource {
  AssetTable table;
  // Script hashes and the page's own hash, as "'sha256-…'" sources.
  std::vector<std::string_view> script_hashes;
};

// `source` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetSource& source);

}  // namespace cvl
