/*
 * Passes each sent message to all current receivers through one shared ring, in which every
 * receiver keeps only its own position. Positions are sequence numbers that never go back: head_
 * is the oldest message held and tail_ the next to be sent, so held_ has tail_ - head_ entries.
 * Sending moves tail_, while trimming and reading move head_, all under the channel's mutex.
 */
#include "network/broadcast_channel.hpp"

#include <algorithm>
#include <utility>

namespace cvl {

namespace {
// A message without text counts as zero bytes, so only the capacity limits how many of those are
// held.
std::size_t text_bytes(const ChannelMessage& m) { return m.text ? m.text->size() : 0; }
}  // namespace

std::shared_ptr<const ChannelMessage> make_channel_message(WebSocketMessage message) {
  auto out = std::make_shared<ChannelMessage>();
  auto text = websocket_message_text(message);
  if (text) out->text = std::move(*text);
  out->message_type = std::move(message.message_type);
  return out;
}

std::shared_ptr<BroadcastChannel> BroadcastChannel::create(std::size_t capacity, std::size_t max_bytes) {
  return std::shared_ptr<BroadcastChannel>(new BroadcastChannel(std::max<std::size_t>(1, capacity), max_bytes));
}

void BroadcastChannel::drop_oldest() {
  bytes_ -= text_bytes(*held_.front());
  held_.pop_front();
  ++head_;
}

// The slowest position starts at tail_, so with no receivers left the whole ring is emptied. With
// head_ 3 and receivers at 5 and 7, messages 3 and 4 go and head_ becomes 5.
void BroadcastChannel::release_read() {
  std::uint64_t slowest = tail_;
  for (const auto* r : receivers_) slowest = std::min(slowest, r->next_);
  while (head_ < slowest && !held_.empty()) drop_oldest();
}

Result<std::size_t> BroadcastChannel::send(std::shared_ptr<const ChannelMessage> message) {
  std::vector<std::function<void()>> wakes;
  std::size_t receivers = 0;
  {
    std::lock_guard lock(mutex_);
    if (receivers_.empty()) return error(std::string(kChannelClosedText));
    bytes_ += text_bytes(*message);
    held_.push_back(std::move(message));
    ++tail_;
    // The newest message always stays, whatever its size.
    while (held_.size() > capacity_ || (bytes_ > max_bytes_ && held_.size() > 1)) drop_oldest();
    receivers = receivers_.size();
    wakes.reserve(waiting_.size());
    // Taking the callback out leaves wake_ empty, which is how the next wait knows that it must
    // join waiting_ again.
    for (auto* r : waiting_) wakes.push_back(std::exchange(r->wake_, nullptr));
    waiting_.clear();
  }
  // Runs after the lock is released, because a callback that touched the channel would lock the
  // same mutex twice. A callback may still run after its receiver is gone.
  for (auto& w : wakes)
    if (w) w();
  return receivers;
}

std::unique_ptr<BroadcastReceiver> BroadcastChannel::subscribe() {
  std::lock_guard lock(mutex_);
  std::unique_ptr<BroadcastReceiver> r(new BroadcastReceiver(shared_from_this(), tail_));
  receivers_.push_back(r.get());
  return r;
}

std::size_t BroadcastChannel::receiver_count() const {
  std::lock_guard lock(mutex_);
  return receivers_.size();
}

std::size_t BroadcastChannel::held_count() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

std::size_t BroadcastChannel::held_bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

BroadcastReceiver::~BroadcastReceiver() {
  // Both lists hold plain pointers, so the receiver must leave them before its memory goes. It may
  // have been the slowest reader, hence the release at the end.
  std::lock_guard lock(channel_->mutex_);
  auto& all = channel_->receivers_;
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  auto& w = channel_->waiting_;
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
  channel_->release_read();
}

BroadcastReceiver::Received BroadcastReceiver::try_receive() {
  std::lock_guard lock(channel_->mutex_);
  if (next_ == channel_->tail_) return {};
  // With next_ 2 and head_ 5, three messages are reported missed and the next call reads message
  // 5.
  if (next_ < channel_->head_) {
    Received r;
    r.kind = Received::lagged;
    r.missed = channel_->head_ - next_;
    next_ = channel_->head_;
    return r;
  }
  Received r;
  r.kind = Received::message;
  r.value = channel_->held_[static_cast<std::size_t>(next_ - channel_->head_)];
  ++next_;
  channel_->release_read();
  return r;
}

bool BroadcastReceiver::wait(std::function<void()> wake) {
  // Checking and registering under one lock means no send can slip in between and leave the
  // receiver asleep.
  std::lock_guard lock(channel_->mutex_);
  if (next_ != channel_->tail_) return false;
  // A second wait before any send replaces the callback but must not list the receiver twice.
  bool already = static_cast<bool>(wake_);
  wake_ = std::move(wake);
  if (!already) channel_->waiting_.push_back(this);
  return true;
}

}  // namespace cvl
