// The LAN server's refusal lines, kept to one a minute per peer address and
// kind of refusal: a peer that reconnects past its share as fast as it can
// otherwise writes a line per attempt. The line written after a quiet spell
// carries the count of refusals it stands for (itself included) as
// " ({n} refused since the last line)", so nothing goes uncounted.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace cvl {

class RefusalLog {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `now` is steady_clock::now when empty. At most `max_entries` peers are
  // remembered; past that the ones whose minute has passed are forgotten
  // first, then the one written longest ago.
  explicit RefusalLog(std::chrono::steady_clock::duration interval = std::chrono::minutes(1), Clock now = {},
                      std::size_t max_entries = 4096);

  // A refusal of `kind` for the peer address `address`: the line to write
  // (`line` with the count when it stands for more than itself), or nothing
  // while that peer's last line of this kind is younger than the interval.
  std::optional<std::string> refused(const std::string& kind, const std::string& address, const std::string& line);

  std::size_t remembered() const;

 private:
  struct Entry {
    std::chrono::steady_clock::time_point written;
    std::size_t unwritten = 0;  // refusals since that line
  };

  void make_room(std::chrono::steady_clock::time_point now);

  const std::chrono::steady_clock::duration interval_;
  const Clock now_;
  const std::size_t max_entries_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace cvl
