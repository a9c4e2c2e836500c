// The outbox retry delay, shared by the sync-queue commands and the sync
// worker: 2^k seconds plus a jitter of up to half of that, where k is the
// number of failed attempts so far, kept within 0 ... 10.
#pragma once

#include <cstdint>

namespace cvl {

// The delay in whole seconds before the next attempt; the jitter is the
// current Unix time in milliseconds modulo (2^k / 2 + 1).
std::int64_t sync_backoff_seconds(std::int64_t attempts);
// The same with the clock reading given (a time before 1970 counts as 0).
std::int64_t sync_backoff_seconds(std::int64_t attempts, std::int64_t unix_millis);
// The longest delay it gives: 2^10 seconds and the whole jitter of 2^9.
std::int64_t sync_backoff_longest_seconds();

}  // namespace cvl
