// A message posted to the script bridge, behind the right secret so that the
// parser, not the secret check, gets the bytes.
#include <string>

#include "fuzz/fuzz_input.hpp"
#include "shell/bridge_protocol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string secret = "00112233445566778899aabbccddeeff";
  std::string text = secret + "\n";
  text += cvl::fuzz::input_text(data, size);
  auto message = cvl::parse_bridge_message(text, secret);
  if (message) (void)cvl::bridge_answer_text(cvl::Result<cvl::json>(message->args));
  return 0;
}
