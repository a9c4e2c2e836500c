// The fuzz input as text. Every target lets nothing escape: an exception
// that leaves a reader is a crash here, as it would end the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvl::fuzz {

inline std::string_view input_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace cvl::fuzz
