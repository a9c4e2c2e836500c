// The LAN server's shared state, a managed state under the key `state`: its
// sender slot, running flag and replay history. Created empty by the
// database setup; the server and the broadcast commands work on it. Each
// member is shared by handle so that the server's tasks can keep it.
//
// Lock order: the sender lock before the history lock. The broadcast
// commands hold the sender lock for their whole run; a new connection takes
// only the history lock, only while it copies the list; the start command
// takes only the sender lock. Neither lock is held across a network wait.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "network/broadcast_channel.hpp"
#include "network/websocket_message.hpp"

namespace cvl {

inline constexpr std::size_t kMaxHistory = 100;

// The sending handle of the broadcast channel; empty until the first successful start.
struct WebSocketSenderSlot {
  std::mutex mutex;
  std::shared_ptr<BroadcastChannel> channel;
};

// The restaurant's station key, when one is set: a connecting peer must carry
// it. Empty admits every peer. Set by each start of the server.
struct StationKeySlot {
  std::mutex mutex;
  std::string key;
};

// Only "new_order" messages, oldest first, at most kMaxHistory.
struct WebSocketHistory {
  std::mutex mutex;
  std::deque<WebSocketMessage> messages;
};

struct WebSocketState {
  std::shared_ptr<WebSocketSenderSlot> sender = std::make_shared<WebSocketSenderSlot>();
  // Set by a successful start. Cleared again only if the accept loop meets
  // an error it cannot recover from, so that the next start binds anew.
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<WebSocketHistory> history = std::make_shared<WebSocketHistory>();
  std::shared_ptr<StationKeySlot> station_key = std::make_shared<StationKeySlot>();
};

}  // namespace cvl
