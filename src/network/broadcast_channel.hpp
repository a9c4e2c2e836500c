// The LAN server's broadcast channel: one sender side, many receivers, a
// fixed ring of `capacity` messages.
//
// Every receiver gets, in order, each message sent after it subscribed. A
// receiver that falls more than `capacity` messages behind is told how many
// it lost and goes on with the oldest message still held, so a slow client
// costs a bounded amount of memory. A send with no receiver fails with
// "channel closed" and the message is dropped.
//
// Thread-safe. Receivers are polled (try_receive) and can ask to be woken
// once when the next message arrives (wait); wake-ups run on the sending
// thread with no lock held and must only post work elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "network/websocket_message.hpp"

namespace cvl {

inline constexpr std::size_t kBroadcastCapacity = 1024;
inline constexpr std::string_view kChannelClosedText = "channel closed";

// A message on the channel, with its JSON text written once for all receivers
// (empty when it could not be written).
struct ChannelMessage {
  WebSocketMessage message;
  std::optional<std::string> text;
};

std::shared_ptr<const ChannelMessage> make_channel_message(WebSocketMessage message);

class BroadcastReceiver;

class BroadcastChannel : public std::enable_shared_from_this<BroadcastChannel> {
 public:
  static std::shared_ptr<BroadcastChannel> create(std::size_t capacity = kBroadcastCapacity);

  // The number of receivers that will see the message, or "channel closed".
  Result<std::size_t> send(std::shared_ptr<const ChannelMessage> message);
  std::unique_ptr<BroadcastReceiver> subscribe();
  std::size_t receiver_count() const;
  std::size_t capacity() const { return ring_.size(); }

 private:
  friend class BroadcastReceiver;
  explicit BroadcastChannel(std::size_t capacity) : ring_(capacity) {}

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<const ChannelMessage>> ring_;
  std::uint64_t tail_ = 0;  // sequence number of the next message sent
  std::size_t receivers_ = 0;
  std::vector<BroadcastReceiver*> waiting_;
};

class BroadcastReceiver {
 public:
  ~BroadcastReceiver();
  BroadcastReceiver(const BroadcastReceiver&) = delete;
  BroadcastReceiver& operator=(const BroadcastReceiver&) = delete;

  struct Received {
    enum Kind { message, lagged, empty } kind = empty;
    std::shared_ptr<const ChannelMessage> value;  // for `message`
    std::uint64_t missed = 0;                     // for `lagged`
  };
  Received try_receive();

  // Nothing to read: keeps `wake` to be called once on the next send and
  // answers true. Something to read already: answers false; `wake` is dropped.
  bool wait(std::function<void()> wake);

 private:
  friend class BroadcastChannel;
  BroadcastReceiver(std::shared_ptr<BroadcastChannel> channel, std::uint64_t next)
      : channel_(std::move(channel)), next_(next) {}

  std::shared_ptr<BroadcastChannel> channel_;
  std::uint64_t next_;
  std::function<void()> wake_;  // guarded by the channel's mutex
};

}  // namespace cvl
