// Finding the asset a request of the app's own origin asks for: one trailing
// "/" dropped, the path percent-decoded, the root meaning index.html, and a
// missing path (a client-side route) falling back to the path plus ".html",
// then to index.html.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/embedded_assets.hpp"

namespace cvl {

// Path → compressed content. Keys start with "/".
class AssetTable {
 public:
  AssetTable() = default;
  explicit AssetTable(std::span<const EmbeddedAsset> assets);
  void add(std::string_view path, std::string_view brotli);
  // `path` with or without its leading "/".
  const std::string_view* find(std::string_view path) const;

 private:
  std::map<std::string, std::string_view, std::less<>> assets_;
};

struct AssetHit {
  std::string path;         // the table key served ("/index.html")
  std::string_view brotli;  // its compressed content
};

// The asset for the request path (as the URI gives it, "/" for the root).
// A missing path writes "Asset `{path}` not found; fallback to {path}.html"
// through `log`. nullopt only when the table has no index.html either.
std::optional<AssetHit> lookup_asset(std::string_view request_path, const AssetTable& table,
                                     const std::function<void(std::string_view)>& log);

}  // namespace cvl
