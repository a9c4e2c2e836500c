// Decompression of the embedded assets.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace cvl {

// The decompressed bytes, or "invalid brotli data".
Result<std::string> brotli_decompress(std::string_view compressed);

}  // namespace cvl
