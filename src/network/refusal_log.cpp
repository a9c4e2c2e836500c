#include "network/refusal_log.hpp"

#include <algorithm>

namespace cvl {

RefusalLog::RefusalLog(std::chrono::steady_clock::duration interval, Clock now, std::size_t max_entries)
    : interval_(interval),
      now_(now ? std::move(now) : Clock([] { return std::chrono::steady_clock::now(); })),
      max_entries_(std::max<std::size_t>(max_entries, 1)) {}

std::optional<std::string> RefusalLog::refused(const std::string& kind, const std::string& address,
                                               const std::string& line) {
  const auto now = now_();
  // A NUL cannot occur in an address text, so the key is unambiguous.
  std::string key = kind;
  key += '\0';
  key += address;
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it != entries_.end() && now - it->second.written < interval_) {
    ++it->second.unwritten;
    return std::nullopt;
  }
  std::size_t count = 1;
  if (it != entries_.end()) {
    count += it->second.unwritten;
    it->second = Entry{now, 0};
  } else {
    if (entries_.size() >= max_entries_) make_room(now);
    entries_.emplace(std::move(key), Entry{now, 0});
  }
  if (count == 1) return line;
  return line + " (" + std::to_string(count) + " refused since the last line)";
}

std::size_t RefusalLog::remembered() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

// A forgotten peer's refusals not yet counted in a line are dropped with it;
// its next refusal writes a line at once.
void RefusalLog::make_room(std::chrono::steady_clock::time_point now) {
  std::erase_if(entries_, [&](const auto& e) { return now - e.second.written >= interval_; });
  if (entries_.size() < max_entries_) return;
  auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                 [](const auto& a, const auto& b) { return a.second.written < b.second.written; });
  entries_.erase(oldest);
}

}  // namespace cvl
