// The host's own outbox worker: every 1.5 s one pass takes the most urgent
// due `sync_queue` item and, for order and reservation creates, posts its
// payload to the back end named by the CVL_ environment variables. It sends
// nothing unless CVL_SKIP_REMOTE_SYNC holds something other than "true" (in
// any case; unset counts as "true"), so by default it only looks at the
// queue. Other updates and deletes are dropped from the queue unsent.
//
// Every request has a finite time-out; a time-out is a send error retried
// with back-off. An item given up after its last attempt stays in the table
// (counted as failed) with its next attempt set beyond any date, so no later
// pass sends it again or lets it hold up the items behind it. A refused
// connection never gives an item up: at its limit it keeps the refusal it
// was given up with, waits the longest back-off and goes once the back end
// is back.
//
// The worker's pass and a triggered pass claim an item before sending it, so
// the host never has one item in flight twice. The page's drain is not part
// of that claim; every post carries the header Idempotency-Key with the
// item's entity id (the order's client id), as the page's post does, and
// the cloud keeps one order per key.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "common/result.hpp"
#include "store/database.hpp"

namespace cvl {

class Runtime;

struct SyncSettings {
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds total_timeout{15000};
  std::chrono::milliseconds period{1500};  // the pause after each pass
};

// The next-attempt value of an item given up for good.
inline constexpr std::string_view kSyncGivenUpAt = "9999-12-31 23:59:59";

// One pass. An error only when a database statement it depends on failed.
Status run_sync_pass(const DbState& db, const SyncSettings& settings = {});

// Reports each pass's outcome the way the worker does: a restored
// connection, the first and every 1000th offline failure, other errors.
class SyncWorkerReport {
 public:
  void after_pass(const Status& pass);
  std::uint32_t offline_count() const { return offline_; }

 private:
  std::uint32_t offline_ = 0;
};

// Installs run_sync_pass for `trigger_sync_now` and starts the endless
// pass-then-pause loop on `runtime` (passes on its blocking pool, pauses on
// its timers). Nothing waits for it; it never stops.
void start_sync_worker(Runtime& runtime, DbState db, SyncSettings settings = {});

}  // namespace cvl
