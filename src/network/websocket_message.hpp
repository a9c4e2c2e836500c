// The LAN station message: one JSON object in one WebSocket text frame, and
// one entry of the server's replay history.
//
// Written with its keys in the order message_type, data, source, timestamp.
// A client frame is read by parse_websocket_message: an object with all four
// keys (three strings, `data` any value including null; other keys ignored;
// a key given twice refused), or an array of exactly four values in that
// order. Nothing else is checked.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"

namespace cvl {

inline constexpr std::string_view kNewOrderType = "new_order";
inline constexpr std::string_view kOrderStatusUpdateType = "order_status_update";

struct WebSocketMessage {
  std::string message_type;
  json data;
  std::string source;
  std::string timestamp;
};

json to_json(const WebSocketMessage& message);
// The message as JSON text; an error when it cannot be written (invalid UTF-8 inside).
Result<std::string> websocket_message_text(const WebSocketMessage& message);
Result<WebSocketMessage> parse_websocket_message(std::string_view text);

// UTC RFC 3339 with "+00:00" and the shortest fraction of 0, 3, 6 or 9 digits
// that holds the instant exactly: "2025-03-01T18:04:05.123456700+00:00".
std::string websocket_timestamp(std::chrono::system_clock::time_point t);
std::string websocket_timestamp_now();

// True when `status` lower-cased is "cancelled" or "served": the kitchen is done with the order.
bool is_finished_status(std::string_view status);

// Replay filter: false only for a "new_order" whose data.status is a string
// naming a finished status.
bool is_replayable_message(const WebSocketMessage& message);

// History purge: false for a "new_order" whose data.id is a string equal to `order_id`.
bool keep_history_entry(const WebSocketMessage& message, std::string_view order_id);

}  // namespace cvl
