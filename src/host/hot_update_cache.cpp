#include "host/hot_update_cache.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "common/app_paths.hpp"
#include "common/http_client.hpp"

namespace cvl {

namespace {

const char* const kOutside = "Invalid path: outside cache directory";

// Windows forms are refused on every platform: the page may have been
// written for either.
bool lexically_escapes(std::string_view p) {
  if (p.empty()) return false;
  if (p.front() == '/' || p.front() == '\\') return true;
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) return true;
  std::size_t start = 0;
  while (start <= p.size()) {
    auto end = p.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = p.size();
    if (p.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return std::filesystem::path(p).has_root_path();
}

bool inside(const std::filesystem::path& base, const std::filesystem::path& p) {
  auto b = base.begin();
  auto q = p.begin();
  for (; b != base.end(); ++b, ++q) {
    if (b->empty()) continue;  // a trailing separator
    if (q == p.end() || *b != *q) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path updates_dir() { return app_data_dir() / "updates"; }

Result<std::filesystem::path> contained_cache_path(const std::filesystem::path& cache, std::string_view relative) {
  if (lexically_escapes(relative)) return error(kOutside);
  auto full = cache / std::filesystem::path(relative);
  // Symbolic links inside the cache must not lead out of it.
  std::error_code ec;
  auto real_cache = std::filesystem::weakly_canonical(cache, ec);
  if (ec) return error(kOutside);
  auto real_full = std::filesystem::weakly_canonical(full, ec);
  if (ec || !inside(real_cache, real_full)) return error(kOutside);
  return full;
}

Result<bool> check_hot_update_file_exists(const std::filesystem::path& cache, std::string_view relative) {
  CVL_TRY(full, contained_cache_path(cache, relative));
  std::error_code ec;
  return std::filesystem::is_regular_file(full, ec);
}

Result<std::string> read_hot_update_file(const std::filesystem::path& cache, std::string_view relative) {
  CVL_TRY(full, contained_cache_path(cache, relative));
  std::error_code ec;
  auto st = std::filesystem::status(full, ec);
  if (!std::filesystem::exists(st)) return error("File not found in cache: " + std::string(relative));
  if (!std::filesystem::is_regular_file(st)) return error("Path is not a file: " + std::string(relative));
  std::ifstream f(full, std::ios::binary);
  if (!f) return error("Failed to read file: " + std::error_code(errno, std::generic_category()).message());
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return error("Failed to read file: " + std::error_code(errno, std::generic_category()).message());
  return bytes;
}

Result<std::string> download_file(const std::string& url, std::uint64_t max_bytes) {
  HttpRequest req;
  req.url = url;
  req.connect_timeout = std::chrono::seconds(30);
  req.total_timeout = std::chrono::seconds(300);
  std::string body;
  bool too_large = false;
  req.body_sink = [&](std::string_view piece, std::int64_t length) {
    if ((length > 0 && static_cast<std::uint64_t>(length) > max_bytes) || body.size() + piece.size() > max_bytes) {
      too_large = true;
      return false;
    }
    if (body.empty() && length > 0) body.reserve(static_cast<std::size_t>(length));
    body.append(piece);
    return true;
  };
  auto r = http_send(req);
  if (too_large)
    return error("Failed to download file: the file is larger than " + std::to_string(max_bytes) + " bytes");
  if (!r) return error("Failed to download file: " + r.error());
  if (r->status < 200 || r->status > 299) return error("HTTP " + http_status_text(r->status) + ": Request failed");
  return body;
}

json bytes_to_json(std::string_view bytes) {
  json out = json::array();
  out.get_ref<json::array_t&>().reserve(bytes.size());
  for (unsigned char c : bytes) out.push_back(static_cast<int>(c));
  return out;
}

}  // namespace cvl
