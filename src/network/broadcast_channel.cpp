#include "network/broadcast_channel.hpp"

#include <algorithm>
#include <utility>

namespace cvl {

std::shared_ptr<const ChannelMessage> make_channel_message(WebSocketMessage message) {
  auto out = std::make_shared<ChannelMessage>();
  auto text = websocket_message_text(message);
  if (text) out->text = std::move(*text);
  out->message = std::move(message);
  return out;
}

std::shared_ptr<BroadcastChannel> BroadcastChannel::create(std::size_t capacity) {
  return std::shared_ptr<BroadcastChannel>(new BroadcastChannel(std::max<std::size_t>(1, capacity)));
}

Result<std::size_t> BroadcastChannel::send(std::shared_ptr<const ChannelMessage> message) {
  std::vector<std::function<void()>> wakes;
  std::size_t receivers = 0;
  {
    std::lock_guard lock(mutex_);
    if (receivers_ == 0) return error(std::string(kChannelClosedText));
    ring_[tail_ % ring_.size()] = std::move(message);
    ++tail_;
    receivers = receivers_;
    wakes.reserve(waiting_.size());
    for (auto* r : waiting_) wakes.push_back(std::exchange(r->wake_, nullptr));
    waiting_.clear();
  }
  for (auto& w : wakes)
    if (w) w();
  return receivers;
}

std::unique_ptr<BroadcastReceiver> BroadcastChannel::subscribe() {
  std::lock_guard lock(mutex_);
  ++receivers_;
  return std::unique_ptr<BroadcastReceiver>(new BroadcastReceiver(shared_from_this(), tail_));
}

std::size_t BroadcastChannel::receiver_count() const {
  std::lock_guard lock(mutex_);
  return receivers_;
}

BroadcastReceiver::~BroadcastReceiver() {
  std::lock_guard lock(channel_->mutex_);
  --channel_->receivers_;
  auto& w = channel_->waiting_;
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
}

BroadcastReceiver::Received BroadcastReceiver::try_receive() {
  std::lock_guard lock(channel_->mutex_);
  const std::uint64_t tail = channel_->tail_;
  const std::uint64_t capacity = channel_->ring_.size();
  if (next_ == tail) return {};
  if (tail - next_ > capacity) {
    Received r;
    r.kind = Received::lagged;
    r.missed = tail - capacity - next_;
    next_ = tail - capacity;
    return r;
  }
  Received r;
  r.kind = Received::message;
  r.value = channel_->ring_[next_ % capacity];
  ++next_;
  return r;
}

bool BroadcastReceiver::wait(std::function<void()> wake) {
  std::lock_guard lock(channel_->mutex_);
  if (next_ != channel_->tail_) return false;
  bool already = static_cast<bool>(wake_);
  wake_ = std::move(wake);
  if (!already) channel_->waiting_.push_back(this);
  return true;
}

}  // namespace cvl
