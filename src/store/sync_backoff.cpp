/*
 * Computes an exponential retry delay with clock-based jitter; the overload that takes the time
 * gives repeatable results.
 */
#include "store/sync_backoff.hpp"

#include <algorithm>
#include <chrono>

namespace cvl {

std::int64_t sync_backoff_seconds(std::int64_t attempts, std::int64_t unix_millis) {
  const std::int64_t k = std::clamp<std::int64_t>(attempts, 0, 10);
  const std::int64_t base = std::int64_t{1} << k;
  const std::int64_t half = base / 2;
  const std::int64_t millis = std::max<std::int64_t>(unix_millis, 0);
  // The modulus half + 1 lets the jitter reach half itself and is never zero. Example: 3 attempts
  // at 1004 ms give base 8, half 4, jitter 1004 % 5 = 4, so 12 seconds.
  return base + millis % (half + 1);
}

std::int64_t sync_backoff_seconds(std::int64_t attempts) {
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                 .count();
  return sync_backoff_seconds(attempts, static_cast<std::int64_t>(now));
}

std::int64_t sync_backoff_longest_seconds() {
  // 512 ms past a multiple of 513 ms is the largest jitter at k = 10.
  return sync_backoff_seconds(10, 512);
}

}  // namespace cvl
