/*
 * Builds the two kinds of order message, sends them on the channel and keeps the replay history in
 * step. New orders are added to the history as well as sent; status updates are only sent, but a
 * finished status first removes the order's entries from the history. Both functions take the
 * sender lock before the history lock, and other code that needs both must use the same order to
 * avoid a deadlock.
 */
#include "network/broadcast_commands.hpp"

#include <algorithm>

#include "common/log.hpp"
#include "common/text.hpp"

namespace cvl {

Result<json> broadcast_order(WebSocketState& state, json order, std::string source) {
  std::lock_guard sender_lock(state.sender->mutex);
  if (!state.sender->channel) {
    log_out("⚠️ [broadcast_order] WebSocket server başlatılmamış, mesaj gönderilemedi");
    return error(std::string(kServerNotStartedText));
  }
  WebSocketMessage message{std::string(kNewOrderType), std::move(order), std::move(source), websocket_timestamp_now()};
  // Passes a copy, because the original is moved into the history below.
  auto channel_message = make_channel_message(message);
  if (channel_message->text) log_out("📤 [broadcast_order] Sending message: " + *channel_message->text);
  {
    std::lock_guard history_lock(state.history->mutex);
    auto& list = state.history->messages;
    list.push_back(std::move(message));
    // One entry is added per call, so removing one from the front is enough to hold the limit.
    if (list.size() > kMaxHistory) list.pop_front();
  }
  auto sent = state.sender->channel->send(std::move(channel_message));
  // A send without receivers is only logged. The order is already in the history, so the caller
  // still gets null as a success.
  if (sent)
    log_out("✅ [broadcast_order] Message sent successfully to " + std::to_string(*sent) + " receivers");
  else
    log_out("⚠️ [broadcast_order] No active receivers (channel closed), but message saved to history: " +
            sent.error());
  return json(nullptr);
}

Result<json> broadcast_order_status_update(WebSocketState& state, const std::string& order_id,
                                           const std::string& status) {
  std::lock_guard sender_lock(state.sender->mutex);
  if (!state.sender->channel) return error(std::string(kServerNotStartedText));
  json data = json::object();
  data["order_id"] = order_id;
  data["status"] = status;
  WebSocketMessage message{std::string(kOrderStatusUpdateType), std::move(data), "kitchen", websocket_timestamp_now()};
  if (is_finished_status(status)) {
    const std::string lower = ascii_lower(status);
    std::lock_guard history_lock(state.history->mutex);
    auto& list = state.history->messages;
    // The test runs once for each entry, so there is one log line per removed message. Entries
    // that stay keep their order.
    auto end = std::remove_if(list.begin(), list.end(), [&](const WebSocketMessage& entry) {
      if (keep_history_entry(entry, order_id)) return false;
      log_out("🗑️ [broadcast_order_status_update] Removing " + lower + " order from history: " + order_id);
      return true;
    });
    list.erase(end, list.end());
    log_out("✅ [broadcast_order_status_update] History cleaned, remaining messages: " + std::to_string(list.size()));
  }
  (void)state.sender->channel->send(make_channel_message(std::move(message)));
  // The send result is dropped above: having nobody connected is not an error for a status update.
  return json(nullptr);
}

}  // namespace cvl
