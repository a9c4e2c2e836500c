// The broadcast commands on WebSocketState: a new order to every station
// (kept for replay), and an order's new status (which drops finished orders
// from the replay history). Both need a server started once in this process
// and answer "WebSocket server başlatılmamış" before that.
//
// Each holds the sender lock for its whole run and takes the history lock
// inside it, so concurrent broadcasts reach the channel in lock order.
#pragma once

#include <string>

#include "common/json.hpp"
#include "common/result.hpp"
#include "network/websocket_state.hpp"

namespace cvl {

inline constexpr std::string_view kServerNotStartedText = "WebSocket server başlatılmamış";

Result<json> broadcast_order(WebSocketState& state, json order, std::string source);
Result<json> broadcast_order_status_update(WebSocketState& state, const std::string& order_id,
                                           const std::string& status);

}  // namespace cvl
