/*
 * Keeps the outbox rows through their life: queued with zero retries, listed when due, then
 * deleted on success or rescheduled on failure. Two failure paths stay apart: a refusal raises the
 * row's retries, while an outage leaves them alone and marks last_error with a fixed prefix. That
 * prefix is what later lets a successful send find the rows an outage put off and make them due at
 * once. The length of the current outage is a counter in memory, shared by all senders of the
 * process and back at zero after a restart.
 */
#include "store/sync_queue.hpp"

#include <algorithm>
#include <atomic>

#include "common/clock.hpp"
#include "common/ids.hpp"
#include "store/sync_backoff.hpp"

namespace cvl {

Status enqueue_sync_item(DbConnection& conn, const SyncQueueEntry& entry) {
  // Two statements are needed because binding NULL for an absent priority would override the
  // column's default; leaving the column out lets the default apply. The parameter numbers differ
  // after ?5 for the same reason.
  auto queued =
      entry.priority
          ? conn.execute(
                "INSERT INTO sync_queue (id, entity_id, entity_type, action, payload, priority, retries, "
                "queued_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7)",
                {new_uuid_v4(), entry.entity_id, entry.entity_type, entry.action, entry.payload, *entry.priority,
                 entry.queued_at})
          : conn.execute(
                "INSERT INTO sync_queue (id, entity_id, entity_type, action, payload, retries, queued_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6)",
                {new_uuid_v4(), entry.entity_id, entry.entity_type, entry.action, entry.payload, entry.queued_at});
  if (!queued) return error("Queue insert failed: " + queued.error());
  return ok_status();
}

namespace {

// Shared by the pending list and the pending count so that they agree. The parentheses matter: AND
// binds tighter than OR, so without them a row with no next attempt would count as due even at its
// retry limit.
constexpr const char* kDueCondition =
    "(next_attempt_at IS NULL OR next_attempt_at <= datetime('now')) AND retries < max_retries";

// A failed query is passed on as an error, while a missing or non-integer count reads as 0.
Result<std::int64_t> count_of(const DbState& db, const std::string& sql) {
  CVL_TRY(row, db.query_one(sql));
  const SqlValue* n = row.find("count");
  return n != nullptr && n->integer() != nullptr ? *n->integer() : 0;
}

// Sends in a row, by any sender of this process, that did not reach the
// cloud; the wait between attempts grows with it up to its cap.
std::atomic<std::int64_t>& outage_failures() {
  static std::atomic<std::int64_t> n{0};
  return n;
}

}  // namespace

// Examples: 404 and 422 are refusals and cost a retry; 408, 429 and 503 are not, and the item
// keeps its retries.
bool is_cloud_refusal(int status) { return status >= 400 && status <= 499 && status != 408 && status != 429; }

// The cap starts to bite at 5 failures, where the back-off is 32 to 48 seconds; from 6 on it is at
// least 64, so the wait is always 45.
std::int64_t unreachable_retry_seconds(std::int64_t failures) {
  return std::min(sync_backoff_seconds(failures), kUnreachableRetryCapSeconds);
}

// The worker may still send an item that is at its limit, so the update has to cover such rows
// too. One whose next attempt lies in the future does not match the WHERE clause, which keeps a
// given-up item from being pulled back into rotation.
Result<std::int64_t> mark_sync_item_unreachable(const DbState& db, const std::string& id, const std::string& cause) {
  // fetch_add answers the count before this failure, so the first failure of an outage waits 1
  // second. The counter moves on even when the id matches no row, because it measures the outage
  // and not the item.
  const std::int64_t delay = unreachable_retry_seconds(outage_failures().fetch_add(1));
  // An item at its limit keeps the refusal it was given up with (start-up
  // recovery must not take it for an outage's casualty); a due one only waits,
  // and one put aside for good stays aside.
  auto r = db.execute(
      "UPDATE sync_queue SET last_error = CASE WHEN retries < max_retries THEN ?2 ELSE last_error END, "
      "next_attempt_at = datetime('now', ?3 || ' seconds') WHERE id = ?1 AND (retries < max_retries OR "
      "next_attempt_at IS NULL OR next_attempt_at <= datetime('now'))",
      {id, std::string(kCloudUnreachablePrefix) + cause, delay});
  if (!r) return error("Failed to record sync failure: " + r.error());
  return delay;
}

Status release_outage_deferred_items(const DbState& db) {
  // Reset before the update, so that the next outage starts with short waits again even if the
  // update fails.
  outage_failures().store(0);
  // Only rows bearing the outage prefix are released; one that waits after a refusal keeps its
  // back-off. The prefix is plain ASCII, so its byte size equals the character count that substr
  // expects.
  auto r = db.execute(
      "UPDATE sync_queue SET next_attempt_at = NULL WHERE next_attempt_at > datetime('now') AND retries < "
      "max_retries AND substr(last_error, 1, ?1) = ?2",
      {static_cast<std::int64_t>(kCloudUnreachablePrefix.size()), std::string(kCloudUnreachablePrefix)});
  if (!r) return r.take_error();
  return ok_status();
}

// IS NOT also holds for a NULL last_error, but the text tests then yield NULL, so a row without an
// error text is left alone. In the patterns % stands for the retry limit and _ for one digit, as
// in 502. Resetting retries to 0 gives the item its full allowance again.
Result<std::int64_t> recover_stranded_sync_items(const DbState& db) {
  // The texts earlier versions left: the host's client and worker, and the
  // page's request errors, expired sessions and status texts. The page kept
  // only the message of an answer whose body carried one, so such a 5xx is
  // known by the words servers and proxies use for it, matched whole in any
  // case; a refusal's own words stay given up. An item at its limit that
  // bears the outage mark only ever got it written over its refusal: it stays.
  static constexpr const char* kStranded =
      "UPDATE sync_queue SET retries = 0, next_attempt_at = NULL WHERE retries >= max_retries AND "
      "substr(last_error, 1, ?1) IS NOT ?2 AND ("
      "last_error LIKE '%tcp connect error%' OR last_error LIKE '%connection refused%' OR "
      "last_error LIKE '%Hedef makine etkin olarak reddetti%' OR last_error LIKE '%operation timed out%' OR "
      "last_error LIKE 'dns error%' OR last_error LIKE 'Backend unavailable, local-only mode:%' OR "
      "last_error LIKE 'Network error%' OR last_error LIKE 'Request timed out%' OR "
      "last_error LIKE 'Session expired. Please login again.' OR "
      "last_error LIKE 'Max retries (%) exceeded. Last status: 5%' OR "
      "last_error LIKE 'Max retries (%) exceeded. Last status: 408 %' OR "
      "last_error LIKE 'Max retries (%) exceeded. Last status: 429 %' OR "
      "last_error LIKE 'HTTP 5%' OR last_error LIKE 'HTTP 408 %' OR last_error LIKE 'HTTP 429 %' OR "
      "last_error LIKE 'Request failed (5%' OR last_error LIKE 'Request failed (408)%' OR "
      "last_error LIKE 'Request failed (429)%' OR "
      "TRIM(last_error, ' .!') COLLATE NOCASE IN ('Service Unavailable', 'Service temporarily unavailable', "
      "'Bad Gateway', 'Gateway Timeout', 'Gateway Time-out', 'Internal Server Error') OR "
      "last_error LIKE '%<title>50_ %' OR last_error LIKE '%<h1>50_ %')";
  return db.execute(kStranded,
                    {static_cast<std::int64_t>(kCloudUnreachablePrefix.size()), std::string(kCloudUnreachablePrefix)});
}

Result<json> list_failed_sync_items(const DbState& db) {
  // The order type is tested in the join condition, not in WHERE, so reservations and items whose
  // order is gone stay in the list with a null order number. The cap of 200 keeps the oldest.
  auto rows = db.query(
      "SELECT s.id, COALESCE(s.entity_id, s.id) AS entity_id, s.entity_type, s.action, s.last_error, "
      "o.order_number FROM sync_queue s LEFT JOIN orders o ON s.entity_type = 'order' AND o.id = s.entity_id "
      "WHERE s.retries >= s.max_retries ORDER BY s.queued_at ASC LIMIT 200");
  if (!rows) return error("Failed to list sync queue: " + rows.error());
  json items = json::array();
  for (const auto& row : *rows) {
    json item = json::object();
    item["id"] = row.text("id").value_or("");
    item["entityId"] = row.text("entity_id").value_or("");
    item["entityType"] = row.text("entity_type").value_or("");
    item["action"] = row.text("action").value_or("");
    auto number = row.text("order_number");
    item["orderNumber"] = number ? json(*number) : json(nullptr);
    item["lastError"] = row.text("last_error").value_or("");
    items.push_back(std::move(item));
  }
  return items;
}

// Out-of-range requests are adjusted, not rejected: 0 or -5 becomes 1, and 500 becomes 200. The
// lower bound matters because SQLite takes a negative LIMIT as no limit.
std::int64_t sync_list_limit(std::optional<std::int64_t> requested) {
  return std::clamp<std::int64_t>(requested.value_or(25), 1, 200);
}

Result<json> list_pending_sync_items(const DbState& db, std::optional<std::int64_t> limit) {
  auto rows =
      db.query(std::string("SELECT id, COALESCE(entity_id, id) AS entity_id, entity_type, action, payload, retries, "
                           "max_retries FROM sync_queue WHERE ") +
                   kDueCondition + " ORDER BY priority DESC, queued_at ASC LIMIT ?1",
               {sync_list_limit(limit)});
  if (!rows) return error("Failed to list sync queue: " + rows.error());
  json items = json::array();
  for (const auto& row : *rows) {
    json item = json::object();
    item["id"] = row.text("id").value_or("");
    item["entityId"] = row.text("entity_id").value_or("");
    item["entityType"] = row.text("entity_type").value_or("");
    item["action"] = row.text("action").value_or("");
    item["payload"] = row.text("payload").value_or("");
    item["retries"] = row.integer("retries").value_or(0);
    item["maxRetries"] = row.integer("max_retries").value_or(3);
    items.push_back(std::move(item));
  }
  return items;
}

Status mark_sync_item_synced(const DbState& db, const std::string& id) {
  if (auto r = db.execute("DELETE FROM sync_queue WHERE id = ?1", {id}); !r)
    return error("Failed to clear sync item: " + r.error());
  // The cloud took a write: whatever an outage put off goes now.
  (void)release_outage_deferred_items(db);
  return ok_status();
}

Status mark_sync_item_failed(const DbState& db, const std::string& id, const std::string& message) {
  CVL_TRY(rows, db.query("SELECT retries FROM sync_queue WHERE id = ?1", {id}));
  // Another sender may have removed the row meanwhile, so a missing one is a success with nothing
  // to record.
  if (rows.empty()) return ok_status();
  const std::int64_t retries = rows.front().integer("retries").value_or(0);
  // Uses the count before this failure. With retries at 2 the wait is 4 to 6 seconds and the row
  // gets 3; if max_retries is 3, it then leaves the pending list and counts as failed.
  const std::int64_t delay = sync_backoff_seconds(retries);
  auto r = db.execute(
      "UPDATE sync_queue\nSET retries = ?2, last_error = ?3, next_attempt_at = datetime('now', ?4 || ' seconds')\n"
      "WHERE id = ?1",
      {id, retries + 1, message, delay});
  if (!r) return error("Failed to record sync failure: " + r.error());
  return ok_status();
}

Status mark_sync_entity_synced(const DbState& db, const std::string& entity_id, const std::string& entity_type) {
  // Limited to create items, so an update queued for the same entity still goes out.
  auto r = db.execute("DELETE FROM sync_queue WHERE entity_id = ?1 AND entity_type = ?2 AND action = 'create'",
                      {entity_id, entity_type});
  if (!r) return error("Failed to clear sync entity: " + r.error());
  (void)release_outage_deferred_items(db);
  // Best effort: the queue row is already gone, so a failed stamp does not turn the answer into an
  // error.
  if (entity_type == "order")
    (void)db.execute("UPDATE orders SET synced_at = ?2 WHERE id = ?1", {entity_id, utc_now_rfc3339()});
  return ok_status();
}

Result<std::int64_t> sync_queue_size(const DbState& db) {
  return count_of(db, "SELECT COUNT(*) as count FROM sync_queue");
}

// The first count that fails ends the call with its own message. Pending and failed cannot
// overlap, since one needs retries below the limit and the other at or above it.
Result<json> sync_queue_status(const DbState& db) {
  auto pending = count_of(db, std::string("SELECT COUNT(*) as count FROM sync_queue WHERE ") + kDueCondition);
  if (!pending) return error("Failed to get pending count: " + pending.error());
  auto total = count_of(db, "SELECT COUNT(*) as count FROM sync_queue");
  if (!total) return error("Failed to get total count: " + total.error());
  auto failed = count_of(db, "SELECT COUNT(*) as count FROM sync_queue WHERE retries >= max_retries");
  if (!failed) return error("Failed to get failed count: " + failed.error());
  json status = json::object();
  status["pending"] = *pending;
  status["total"] = *total;
  status["failed"] = *failed;
  status["synced"] = *total - *pending - *failed;
  return status;
}

}  // namespace cvl
