// A LAN text frame from another station: parsed, checked for replay and
// written back out as the server relays it.
#include "common/json_reader.hpp"
#include "fuzz/fuzz_input.hpp"
#include "network/websocket_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = cvl::fuzz::input_text(data, size);
  auto message = cvl::parse_websocket_message(text);
  if (!message) return 0;
  (void)cvl::is_replayable_message(*message);
  (void)cvl::keep_history_entry(*message, "id");
  (void)cvl::websocket_message_text(*message);
  return 0;
}
