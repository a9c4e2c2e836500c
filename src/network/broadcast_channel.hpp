// The LAN server's broadcast channel: one sender side, many receivers, a
// ring of at most `capacity` messages and `max_bytes` of their text.
//
// Every receiver gets, in order, each message sent after it subscribed. A
// receiver that falls behind what the ring holds is told how many it lost and
// goes on with the oldest message still held, so a slow client costs a
// bounded amount of memory. A message every receiver has read is let go at
// once, and the ring is emptied when the last receiver leaves: a peer's large
// frames are not kept after they were delivered. A send with no receiver
// fails with "channel closed" and the message is dropped.
//
// Thread-safe. Receivers are polled (try_receive) and can ask to be woken
// once when the next message arrives (wait); wake-ups run on the sending
// thread with no lock held and must only post work elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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
inline constexpr std::size_t kBroadcastMaxBytes = 8u << 20;
inline constexpr std::string_view kChannelClosedText = "channel closed";

// A message on the channel: its type for the log and its JSON text, written
// once for all receivers (empty when it could not be written). The parsed
// value is not kept; it would cost several times the text.
struct ChannelMessage {
  std::string message_type;
  std::optional<std::string> text;
};

std::shared_ptr<const ChannelMessage> make_channel_message(WebSocketMessage message);

class BroadcastReceiver;

class BroadcastChannel : public std::enable_shared_from_this<BroadcastChannel> {
 public:
  static std::shared_ptr<BroadcastChannel> create(std::size_t capacity = kBroadcastCapacity,
                                                  std::size_t max_bytes = kBroadcastMaxBytes);

  // The number of receivers that will see the message, or "channel closed".
  Result<std::size_t> send(std::shared_ptr<const ChannelMessage> message);
  std::unique_ptr<BroadcastReceiver> subscribe();
  std::size_t receiver_count() const;
  std::size_t capacity() const { return capacity_; }
  // What the ring holds now: messages and bytes of their text.
  std::size_t held_count() const;
  std::size_t held_bytes() const;

 private:
  friend class BroadcastReceiver;
  BroadcastChannel(std::size_t capacity, std::size_t max_bytes) : capacity_(capacity), max_bytes_(max_bytes) {}

  void drop_oldest();
  // Lets go of the messages every receiver has read. Holds mutex_.
  void release_read();

  const std::size_t capacity_;
  const std::size_t max_bytes_;
  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<const ChannelMessage>> held_;  // sequence numbers head_ .. tail_ - 1
  std::uint64_t head_ = 0;
  std::uint64_t tail_ = 0;  // sequence number of the next message sent
  std::size_t bytes_ = 0;
  std::vector<BroadcastReceiver*> receivers_;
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
