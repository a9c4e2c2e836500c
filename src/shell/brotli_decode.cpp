/*
 * Unpacks one whole brotli stream into a string in memory, passing the output through a fixed 64
 * KiB stack buffer round by round until the decoder reports the end.
 */
#include "shell/brotli_decode.hpp"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

namespace cvl {

Result<std::string> brotli_decompress(std::string_view compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return error("invalid brotli data");
  std::string out;
  std::size_t available_in = compressed.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  std::uint8_t buffer[65536];
  for (;;) {
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    auto r = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // What the round wrote is the buffer size less the room left over. It is appended before the
    // result is looked at, because the round that ends the stream can carry output too.
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    if (r == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return error("invalid brotli data");  // an error, or input that ends early
  }
}

}  // namespace cvl
