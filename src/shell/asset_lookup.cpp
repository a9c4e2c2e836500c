/*
 * Maps request paths to compressed assets through a table whose keys are brought to one form on
 * both storing and finding, so "index.html" and "/index.html" are the same entry.
 */
#include "shell/asset_lookup.hpp"

#include "common/text.hpp"

namespace cvl {

namespace {
std::string key_of(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  return "/" + std::string(path);
}

}  // namespace

AssetTable::AssetTable(std::span<const EmbeddedAsset> assets) {
  for (const auto& a : assets) add(a.path, a.brotli);
}

// Only the view is stored, so the content must outlive the table; a repeated path replaces the
// earlier entry.
void AssetTable::add(std::string_view path, std::string_view brotli) { assets_[key_of(path)] = brotli; }

const std::string_view* AssetTable::find(std::string_view path) const {
  auto it = assets_.find(key_of(path));
  return it == assets_.end() ? nullptr : &it->second;
}

std::optional<AssetHit> lookup_asset(std::string_view request_path, const AssetTable& table,
                                     const std::function<void(std::string_view)>& log) {
  std::string_view raw = request_path;
  // Dropped before decoding, so an encoded "%2F" at the end is kept. "/" becomes empty and then
  // index.html, while "/about/" tries "/about", "/about.html" and last "/index.html".
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.empty()) path = "index.html";

  if (const auto* found = table.find(path)) return AssetHit{key_of(path), *found};
  if (log) log("Asset `" + path + "` not found; fallback to " + path + ".html");
  std::string with_html = path + ".html";
  if (const auto* found = table.find(with_html)) return AssetHit{key_of(with_html), *found};
  if (const auto* found = table.find("index.html")) return AssetHit{"/index.html", *found};
  return std::nullopt;
}

}  // namespace cvl
