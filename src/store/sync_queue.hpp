// The outbox (`sync_queue`) as the web application works it: list the due
// items, report each one synced or failed, clear an entity's create item,
// and count the queue. A finished item is deleted; an item whose retries
// reached its max_retries stays and counts as failed.
//
// Only the cloud's own refusal of an item (an HTTP answer 400-499 other than
// 408 and 429) spends one of its retries. A send that does not reach the
// cloud, and a 408, 429 or 5xx, keeps the item with its retries untouched,
// due again within kUnreachableRetryCapSeconds; the first successful send
// afterwards makes every item so put off due at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"
#include "store/database.hpp"

namespace cvl {

// One outbox row to queue; it starts with no retries. The texts are read
// only during the call.
struct SyncQueueEntry {
  std::string_view entity_id;
  std::string_view entity_type;  // "order", "reservation"
  std::string_view action;       // "create", "update"
  std::string_view payload;
  std::string_view queued_at;
  // Absent: the table's default.
  std::optional<std::int64_t> priority = std::nullopt;
};

// Queues `entry` on the caller's connection, so that it lands in the same
// transaction as the change it reports. Error: "Queue insert failed: ...".
Status enqueue_sync_item(DbConnection& conn, const SyncQueueEntry& entry);

// The limit as the listing applies it: 25 when absent, then kept within 1 ... 200.
std::int64_t sync_list_limit(std::optional<std::int64_t> requested);

// Due items (no next attempt or one not later than now, retries below
// max_retries), most urgent first, then oldest; each as {id, entityId,
// entityType, action, payload, retries, maxRetries}.
// Error: "Failed to list sync queue: ...".
Result<json> list_pending_sync_items(const DbState& db, std::optional<std::int64_t> limit);

// Deletes one item. Error: "Failed to clear sync item: ...".
Status mark_sync_item_synced(const DbState& db, const std::string& id);

// Counts one failed attempt and schedules the next after
// sync_backoff_seconds(retries). An unknown id changes nothing. Errors: the
// database's text when the item cannot be read, "Failed to record sync
// failure: ..." when the update fails.
Status mark_sync_item_failed(const DbState& db, const std::string& id, const std::string& message);

// True when an HTTP status is the cloud refusing the item itself.
bool is_cloud_refusal(int status);

// The start of `last_error` for an item put off because the cloud was not
// reached; the cause follows it.
inline constexpr std::string_view kCloudUnreachablePrefix = "Cloud unreachable, kept for retry: ";
// The longest wait between attempts while the cloud cannot be reached. It
// stays below the page's drain period, so each drain run finds the item due.
inline constexpr std::int64_t kUnreachableRetryCapSeconds = 45;

// The wait before the next attempt after `outage_failures` sends in a row
// that did not reach the cloud: the retry back-off, capped.
std::int64_t unreachable_retry_seconds(std::int64_t outage_failures);

// Records a send that did not reach the cloud (or got 408, 429 or 5xx):
// retries stay, last_error becomes kCloudUnreachablePrefix + cause, and the
// next attempt follows unreachable_retry_seconds of the failures in a row so
// far. An item at its limit keeps its last_error (the refusal it was given
// up with) and only waits, and only when it was due. Answers that wait. An
// unknown id changes nothing. Error: "Failed to record sync failure: ...".
Result<std::int64_t> mark_sync_item_unreachable(const DbState& db, const std::string& id, const std::string& cause);

// After a send reached the cloud: the run of failures ends, and every item
// put off by it (not given up) is due at once. Error: the database's text.
Status release_outage_deferred_items(const DbState& db);

// Start-up: items that earlier versions gave up because the cloud could not
// be reached (a connection failure, a time-out, the local-only text, an
// expired session, or a 408, 429 or 5xx answer, also one whose message hid
// its status) are due again with their retries reset. Items the cloud
// refused stay given up. Answers how many came back.
Result<std::int64_t> recover_stranded_sync_items(const DbState& db);

// Items whose retries reached max_retries, oldest first, each as {id,
// entityId, entityType, action, orderNumber (text or null), lastError}.
// Error: "Failed to list sync queue: ...".
Result<json> list_failed_sync_items(const DbState& db);

// Deletes the entity's create items and, for entity type "order", stamps the
// order's synced_at. Error: "Failed to clear sync entity: ...".
Status mark_sync_entity_synced(const DbState& db, const std::string& entity_id, const std::string& entity_type);

// All rows (0 when the count cannot be read). Error: the database's text.
Result<std::int64_t> sync_queue_size(const DbState& db);

// {pending, total, failed, synced}. Errors: "Failed to get pending count: ...",
// "Failed to get total count: ...", "Failed to get failed count: ...".
Result<json> sync_queue_status(const DbState& db);

}  // namespace cvl
