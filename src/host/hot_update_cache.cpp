/*
 * Keeps page-supplied paths inside the hot-update cache, reads files from it, and downloads bodies
 * into memory or into a cache file. Each function that takes a relative path sends it through
 * contained_cache_path before touching the file. Both downloads run on fetch_body, which enforces
 * the size bound and the HTTP status while the caller's callback decides where the pieces go. A
 * file download writes beside its target and renames last, so the target changes only after
 * success.
 */
#include "host/hot_update_cache.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>

#include "common/app_paths.hpp"
#include "common/http_client.hpp"
#include "common/ids.hpp"
#include "common/partial_file.hpp"

namespace cvl {

namespace {

const char* const kOutside = "Invalid path: outside cache directory";

constexpr std::uint64_t kDefaultDownloadMaxBytes = 512ull << 20;

// Windows forms are refused on every platform: the page may have been
// written for either.
bool lexically_escapes(std::string_view p) {
  // An empty path passes and stands for the cache folder itself, so the existence check answers
  // false for it.
  if (p.empty()) return false;
  if (p.front() == '/' || p.front() == '\\') return true;
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) return true;
  std::size_t start = 0;
  // Compares whole components, split at either separator: "a\..\b" is refused at its second piece,
  // while "a..b" passes. The <= lets a trailing separator yield one last empty piece, which is
  // harmless.
  while (start <= p.size()) {
    auto end = p.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = p.size();
    if (p.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return std::filesystem::path(p).has_root_path();
}

// Compares component by component, not as text, so "/d/updates-old/x" does not count as inside
// "/d/updates". The base itself counts as inside.
bool inside(const std::filesystem::path& base, const std::filesystem::path& p) {
  auto b = base.begin();
  auto q = p.begin();
  for (; b != base.end(); ++b, ++q) {
    if (b->empty()) continue;  // a trailing separator
    if (q == p.end() || *b != *q) return false;
  }
  return true;
}

// One GET of `url` whose body pieces go to `take`, which answers an empty
// text or why it cannot take the piece. A body past `max_bytes` is refused
// by its announced length or by the bytes received, whichever comes first.
Status fetch_body(const std::string& url, std::uint64_t max_bytes,
                  const std::function<std::string(std::string_view, std::int64_t)>& take) {
  HttpRequest req;
  req.url = url;
  req.connect_timeout = std::chrono::seconds(30);
  req.total_timeout = std::chrono::seconds(300);
  std::uint64_t received = 0;
  std::string refused;
  req.body_sink = [&](std::string_view piece, std::int64_t length) {
    // A length of zero or less counts as not announced, which leaves the running total to catch an
    // oversized body. A body of exactly max_bytes is still taken.
    if ((length > 0 && static_cast<std::uint64_t>(length) > max_bytes) || received + piece.size() > max_bytes) {
      refused = "the file is larger than " + std::to_string(max_bytes) + " bytes";
      return false;
    }
    refused = take(piece, length);
    received += piece.size();
    return refused.empty();
  };
  auto r = http_send(req);
  // Looked at before the transport's result, so a transfer stopped by the sink reports the sink's
  // reason and not the abort it caused.
  if (!refused.empty()) return error("Failed to download file: " + refused);
  if (!r) return error("Failed to download file: " + r.error());
  // The status is judged after the transfer, so `take` may already have received the body of an
  // error answer. Callers must discard what they collected when this fails.
  if (r->status < 200 || r->status > 299) return error("HTTP " + http_status_text(r->status) + ": Request failed");
  return ok_status();
}

}  // namespace

std::filesystem::path updates_dir() { return app_data_dir() / "updates"; }

Result<std::filesystem::path> contained_cache_path(const std::filesystem::path& cache, std::string_view relative) {
  if (lexically_escapes(relative)) return error(kOutside);
  auto full = cache / std::filesystem::path(relative);
  // Symbolic links inside the cache must not lead out of it.
  std::error_code ec;
  // weakly_canonical resolves the part that exists and normalizes the rest, so a download target
  // that is not there yet can be tested too. The cache is resolved as well, since it may itself
  // lie behind a link.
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
  // One status query feeds both tests below, so they judge the same state of the file.
  auto st = std::filesystem::status(full, ec);
  if (!std::filesystem::exists(st)) return error("File not found in cache: " + std::string(relative));
  if (!std::filesystem::is_regular_file(st)) return error("Path is not a file: " + std::string(relative));
  std::ifstream f(full, std::ios::binary);
  if (!f) return error("Failed to read file: " + std::error_code(errno, std::generic_category()).message());
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return error("Failed to read file: " + std::error_code(errno, std::generic_category()).message());
  return bytes;
}

std::uint64_t download_max_bytes() {
  static const std::uint64_t bound = byte_limit_setting("CVL_DOWNLOAD_MAX_BYTES", kDefaultDownloadMaxBytes);
  return bound;
}

Result<std::string> download_file(const std::string& url, std::uint64_t max_bytes) {
  std::string body;
  CVL_TRY(done, fetch_body(url, max_bytes, [&](std::string_view piece, std::int64_t length) {
            // fetch_body has already held the announced length against the bound, so this reserves
            // at most max_bytes.
            if (body.empty() && length > 0) body.reserve(static_cast<std::size_t>(length));
            body.append(piece);
            return std::string();
          }));
  (void)done;
  return body;
}

Result<std::uint64_t> download_file_to(const std::string& url, const std::filesystem::path& cache,
                                       std::string_view relative, std::uint64_t max_bytes) {
  CVL_TRY(target, contained_cache_path(cache, relative));
  // Beside the target, so that putting it in place is one rename on the
  // same file system.
  PartialFile partial(target.parent_path() / ("." + target.filename().string() + ".download-" + random_hex(8)));
  auto opened = partial.open();
  if (!opened) return error("Failed to download file: " + opened.error());
  std::uint64_t written = 0;
  CVL_TRY(done, fetch_body(url, max_bytes, [&](std::string_view piece, std::int64_t) {
            if (!partial.write(piece)) return "cannot write " + partial.path().string() + ": " + std::strerror(errno);
            written += piece.size();
            return std::string();
          }));
  (void)done;
  // A failure here returns before the rename, while the target still has its old content.
  auto finished = partial.finish();
  if (!finished) return error("Failed to download file: " + finished.error());
  auto renamed = partial.rename_to(target);
  if (!renamed) return error("Failed to download file: cannot replace " + target.string() + ": " + renamed.error());
  return written;
}

json bytes_to_json(std::string_view bytes) {
  json out = json::array();
  out.get_ref<json::array_t&>().reserve(bytes.size());
  // Going through unsigned char keeps high bytes positive: 0xFF becomes 255, where a signed char
  // would give -1.
  for (unsigned char c : bytes) out.push_back(static_cast<int>(c));
  return out;
}

}  // namespace cvl
