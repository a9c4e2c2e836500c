// The hot-update cache folder ("updates" in the application-data folder),
// which the page writes and the host only reads, and file downloads for the
// page. Cache paths from the page are kept inside the folder: absolute and
// drive paths and ".." are refused, and so is any path whose real location
// (symbolic links resolved) lies outside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"

namespace cvl {

// The cache folder, computed anew on each call; never created here.
std::filesystem::path updates_dir();

// The full path of `relative` inside `cache`, or
// "Invalid path: outside cache directory".
Result<std::filesystem::path> contained_cache_path(const std::filesystem::path& cache, std::string_view relative);

// True for an existing regular file, false for a missing path or a folder.
Result<bool> check_hot_update_file_exists(const std::filesystem::path& cache, std::string_view relative);
// The file's bytes.
Result<std::string> read_hot_update_file(const std::filesystem::path& cache, std::string_view relative);

// The largest body a download takes: CVL_DOWNLOAD_MAX_BYTES when it holds a
// whole number of bytes above zero, else 512 MiB. Read once.
std::uint64_t download_max_bytes();

// The body of a GET of `url` (http or https only, 300 s in all). A body
// larger than `max_bytes` is refused as soon as its announced length or the
// bytes received pass the bound, rather than held whole first:
// "Failed to download file: the file is larger than {max_bytes} bytes".
Result<std::string> download_file(const std::string& url, std::uint64_t max_bytes = download_max_bytes());

// The same GET, its body streamed into `relative` inside `cache` (the
// containment test above) instead of memory; the number of bytes written.
// The body goes to a temporary file beside the target, which takes the
// target's place only once the whole body arrived with a success status: a
// refused, failed or cut-off download leaves no partial file and keeps what
// the target held.
Result<std::uint64_t> download_file_to(const std::string& url, const std::filesystem::path& cache,
                                       std::string_view relative, std::uint64_t max_bytes = download_max_bytes());

// Bytes as a JSON array of numbers 0 to 255.
json bytes_to_json(std::string_view bytes);

}  // namespace cvl
