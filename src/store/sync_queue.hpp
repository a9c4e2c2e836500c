// The outbox (`sync_queue`) as the web application works it: list the due
// items, report each one synced or failed, clear an entity's create item,
// and count the queue. A finished item is deleted; an item whose retries
// reached its max_retries stays and counts as failed.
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

// Deletes the entity's create items and, for entity type "order", stamps the
// order's synced_at. Error: "Failed to clear sync entity: ...".
Status mark_sync_entity_synced(const DbState& db, const std::string& entity_id, const std::string& entity_type);

// All rows (0 when the count cannot be read). Error: the database's text.
Result<std::int64_t> sync_queue_size(const DbState& db);

// {pending, total, failed, synced}. Errors: "Failed to get pending count: ...",
// "Failed to get total count: ...", "Failed to get failed count: ...".
Result<json> sync_queue_status(const DbState& db);

}  // namespace cvl
