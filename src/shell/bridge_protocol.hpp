// The script bridge between the page and the host, as text: the user script
// that defines `window.__CVL_HOST__` in the top frame, the message it posts,
// and the answer the host sends back.
//
// Every message carries a per-launch secret that only the injected script
// holds (in a closure, never on a page-visible object), so a message posted
// by another frame or by a script that reached the message handler directly
// is refused.
#pragma once

#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"

namespace cvl {

// The name of the script-message handler the bridge posts to.
inline constexpr std::string_view kBridgeHandlerName = "cvl_bridge";

// Answer text of a refused message.
inline constexpr std::string_view kBridgeRefusedText = "bridge call refused";

// The user script for the top frame, holding `secret`.
std::string bridge_user_script(std::string_view secret);

// A script for the page that hands `event` with `payload` to the listeners
// the page added with `window.__CVL_HOST__.listen`; it carries the secret, so
// only the host can make one. Evaluated by the host, never shown to the page.
std::string bridge_event_script(std::string_view secret, std::string_view event, const json& payload);

struct BridgeMessage {
  std::string name;
  json args;
};

// Reads one posted message: `secret`, "\n", then {"name": text, "args": any}.
// A wrong or missing secret gives kBridgeRefusedText.
Result<BridgeMessage> parse_bridge_message(std::string_view text, std::string_view secret);

// The answer text the bridge script reads: {"ok":true,"value":…} or
// {"ok":false,"error":"…"}. Takes the answer, which may be large, rather
// than copying it.
std::string bridge_answer_text(Result<json> answer);

}  // namespace cvl
