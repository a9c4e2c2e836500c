/*
 * Runs the outbox commands by name against a real migrated database, with rows seeded directly
 * through SQL. An item is listed while it is due and has retries left; marking it synced deletes
 * the row, and marking it failed moves its next attempt into the future. An ordinary failure also
 * spends a retry, and at max_retries the item counts as given up, whereas a report that the cloud
 * was unreachable spends none. Start-up can bring given-up items back, judging by their last error
 * text. The installed sync pass is the one piece of state that outlives a test.
 */
#include <gtest/gtest.h>

#include "store/sync_backoff.hpp"
#include "store/sync_queue.hpp"
#include "store/sync_trigger.hpp"
#include "store_fixture.hpp"
#include "support/captured_output.hpp"

namespace cvl {
namespace {

TEST(SyncBackoff, DelayLiesBetweenBaseAndBaseAndAHalf) {
  struct Case {
    std::int64_t attempts, millis, delay;
  };
  // The base is 2 to the power of attempts, held between 1 and 1024, and the extra is millis
  // modulo half the base plus one. For 2 attempts and 5 ms that is 4 + 5 % 3 = 6; for 10 attempts,
  // 512 ms gives the full extra of 512 and 513 ms wraps round to none. Negative millis add
  // nothing, so 4 attempts at -700 give 16.
  const Case cases[] = {
      {0, 123456, 1}, {-3, 99, 1},     {1, 0, 2},       {1, 1, 3},     {2, 5, 4 + 5 % 3},
      {2, 2, 6},      {10, 512, 1536}, {10, 513, 1024}, {15, 0, 1024}, {4, -700, 16},
  };
  for (const auto& c : cases) EXPECT_EQ(sync_backoff_seconds(c.attempts, c.millis), c.delay) << c.attempts;
}

class SyncQueueCommands : public testing::StoreTest {
 protected:
  // `max_retries` is not set, so the table's default of 3 decides when a row counts as given up.
  // `next_attempt` is an SQLite time modifier such as "+60 seconds", counted from the database's
  // own clock; null leaves the item due at once. Without an `entity_id` the column stays null, as
  // in rows from before it existed.
  void queue(const std::string& id, int priority, const std::string& queued_at, int retries = 0,
             const char* next_attempt = nullptr, const char* entity_type = "order", const char* action = "create",
             const char* entity_id = nullptr) {
    ASSERT_TRUE(
        db_->execute("INSERT INTO sync_queue (id, entity_id, entity_type, action, payload, priority, retries, "
                     "queued_at, next_attempt_at) VALUES (?1, ?2, ?3, ?4, '{}', ?5, ?6, ?7, "
                     "CASE WHEN ?8 IS NULL THEN NULL ELSE datetime('now', ?8) END)",
                     {id, entity_id == nullptr ? SqlValue() : SqlValue(entity_id), entity_type, action, priority,
                      retries, queued_at, next_attempt == nullptr ? SqlValue() : SqlValue(next_attempt)})
            .ok());
  }
  // SQLite does the subtraction, so both times come from one clock in whole seconds; a time
  // already past gives a negative number. The row must have a next attempt set, because count
  // unwraps the value as an integer.
  std::int64_t seconds_until_next_attempt(const std::string& id) {
    return count(
        "SELECT CAST(strftime('%s', next_attempt_at) AS INTEGER) - CAST(strftime('%s', 'now') AS INTEGER) "
        "FROM sync_queue WHERE id = ?1",
        {id});
  }
};

TEST_F(SyncQueueCommands, ListsDueItemsMostUrgentFirstWithinTheLimit) {
  EXPECT_EQ(call("get_sync_queue_status")->dump(), R"({"pending":0,"total":0,"failed":0,"synced":0})");
  queue("late", 0, "2026-01-01T00:00:02");
  queue("urgent", 2, "2026-01-01T00:00:03");
  queue("early", 0, "2026-01-01T00:00:01");
  // These two have top priority and the earliest queue time, so only the running wait of one and
  // the spent retries of the other keep them off the list.
  queue("waiting", 2, "2026-01-01T00:00:00", 1, "+60 seconds");
  queue("given-up", 2, "2026-01-01T00:00:00", 3);
  auto items = call("list_pending_sync_items");
  ASSERT_TRUE(items.ok()) << items.error();
  std::vector<std::string> ids;
  for (const auto& i : *items) ids.push_back(i["id"]);
  // Priority decides first, so "urgent" leads although it was queued last. Equal priorities go by
  // queue time, which puts "early" before "late" against their order of insertion.
  EXPECT_EQ(ids, (std::vector<std::string>{"urgent", "early", "late"}));
  // The row has no entity id, so the listing gives the item's own id in its place.
  EXPECT_EQ((*items)[0].dump(),
            R"({"id":"urgent","entityId":"urgent","entityType":"order","action":"create","payload":"{}",)"
            R"("retries":0,"maxRetries":3})");
  // Nothing has been synced yet. The 1 under `synced` is what remains of the total after the other
  // two counts, 5 - 3 - 1, and here that is the waiting item.
  EXPECT_EQ(call("get_sync_queue_status")->dump(), R"({"pending":3,"total":5,"failed":1,"synced":1})");
  // The size counts every row, including those waiting or given up.
  EXPECT_EQ(*call("get_sync_queue_size"), 5);

  // Together with the three due items this makes 213, enough to exceed the upper limit of 200.
  for (int i = 0; i < 210; ++i) queue("bulk-" + std::to_string(i), 0, "2026-02-01");
  struct Case {
    json args;
    std::size_t listed;
  };
  // An absent or null limit means 25. Other values are brought into the range 1 to 200, so 0 and
  // -5 list one item and 1000 lists 200.
  const Case cases[] = {{json::object(), 25u}, {{{"limit", nullptr}}, 25u}, {{{"limit", 0}}, 1u},
                        {{{"limit", -5}}, 1u}, {{{"limit", 1000}}, 200u},   {{{"limit", 7}}, 7u}};
  for (const auto& c : cases) EXPECT_EQ(call("list_pending_sync_items", c.args)->size(), c.listed) << c.args;
  EXPECT_EQ(call("list_pending_sync_items", {{"limit", "5"}}).error(),
            "invalid args `limit` for command `list_pending_sync_items`: invalid type: string \"5\", expected i64");
}

TEST_F(SyncQueueCommands, FailedItemsBackOff) {
  queue("fresh", 0, "t", 0);
  queue("twice", 0, "t", 2);
  // Already far beyond max_retries, which does not stop a further failure from being recorded; it
  // is here to reach the cap on the delay.
  queue("many", 0, "t", 12);
  for (const char* id : {"fresh", "twice", "many"})
    ASSERT_TRUE(call("mark_sync_item_failed", {{"id", id}, {"error", "HTTP 500"}})->is_null());
  struct Case {
    const char* id;
    std::int64_t retries, min_delay, max_delay;
  };
  // The delay follows the retries before this failure, not after it: 0 gives exactly 1 second, 2
  // gives 4 to 6, and 12 is capped at 1024 to 1536.
  for (const auto& c : {Case{"fresh", 1, 1, 1}, Case{"twice", 3, 4, 6}, Case{"many", 13, 1024, 1536}}) {
    EXPECT_EQ(count("SELECT retries FROM sync_queue WHERE id = ?1", {c.id}), c.retries) << c.id;
    auto delay = seconds_until_next_attempt(c.id);
    EXPECT_GE(delay, c.min_delay - 1) << c.id;  // a second may tick between the update and the check
    EXPECT_LE(delay, c.max_delay) << c.id;
  }
  EXPECT_EQ(db_->query_one("SELECT last_error FROM sync_queue WHERE id = 'fresh'")->text("last_error"), "HTTP 500");
  // An id that matches no row is not an error; the answer is null as usual.
  EXPECT_TRUE(call("mark_sync_item_failed", {{"id", "nobody"}, {"error", "x"}})->is_null());
  // The one with retries now at max_retries is no longer listed.
  EXPECT_EQ(call("list_pending_sync_items")->size(), 0u);
  // "twice" now has 3 retries and "many" 13, so both are given up, while "fresh" with 1 is only
  // waiting.
  EXPECT_EQ((*call("get_sync_queue_status"))["failed"], 2);
}

TEST_F(SyncQueueCommands, AnUnreachableCloudSpendsNoRetryAndItsReturnReleasesTheQueue) {
  // One retry short of being given up, so a single counted failure in the loop below would show.
  queue("a", 0, "t1", 2);
  queue("b", 0, "t2", 0);
  queue("refused", 0, "t3", 1, "+30 seconds");
  // However long the outage lasts, the retries stay and the wait stays capped.
  for (int attempt = 0; attempt < 12; ++attempt)
    for (const char* id : {"a", "b"})
      ASSERT_TRUE(call("mark_sync_item_failed", {{"id", id}, {"error", "Request timed out."}, {"unreachable", true}})
                      ->is_null());
  for (const char* id : {"a", "b"}) {
    EXPECT_EQ(count("SELECT retries FROM sync_queue WHERE id = ?1", {id}), id == std::string("a") ? 2 : 0) << id;
    // After twelve reports the wait has reached its cap, and no random extra may push it beyond.
    // The lower bound allows for a second ticking over before the check.
    EXPECT_GE(seconds_until_next_attempt(id), kUnreachableRetryCapSeconds - 1) << id;
    EXPECT_LE(seconds_until_next_attempt(id), kUnreachableRetryCapSeconds) << id;
  }
  // The prefix in the stored error marks an item as put off by an outage, unlike one the cloud
  // refused.
  EXPECT_EQ(db_->query_one("SELECT last_error FROM sync_queue WHERE id = 'a'")->text("last_error"),
            std::string(kCloudUnreachablePrefix) + "Request timed out.");
  // None is given up and yet none is listed: all three are only waiting.
  EXPECT_EQ((*call("get_sync_queue_status"))["failed"], 0);
  EXPECT_EQ(call("list_pending_sync_items")->size(), 0u);
  // An explicit false is an ordinary failure.
  queue("plain", 0, "t4", 0);
  ASSERT_TRUE(call("mark_sync_item_failed", {{"id", "plain"}, {"error", "x"}, {"unreachable", false}})->is_null());
  EXPECT_EQ(count("SELECT retries FROM sync_queue WHERE id = 'plain'"), 1);

  // The first write that reaches the cloud makes the put-off items due; an
  // item waiting after a refusal keeps its back-off.
  queue("sent", 0, "t0", 0);
  // Success on one item acts on others as well: it shows that the cloud can be reached, which ends
  // the wait of the items put off.
  ASSERT_TRUE(call("mark_sync_item_synced", {{"id", "sent"}})->is_null());
  auto listed = call("list_pending_sync_items");
  ASSERT_TRUE(listed) << listed.error();
  std::vector<std::string> ids;
  for (const auto& i : *listed) ids.push_back(i["id"]);
  // "plain" stays off the list because its failure was an ordinary one, so its wait is not
  // released.
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
  EXPECT_GE(seconds_until_next_attempt("refused"), 29);
  // The run of failures is over: the next one waits the shortest back-off again.
  ASSERT_TRUE(call("mark_sync_item_failed", {{"id", "b"}, {"error", "e"}, {"unreachable", true}})->is_null());
  // Without the reset this wait would be at the cap again, as it was after the twelve reports.
  EXPECT_LE(seconds_until_next_attempt("b"), 1);
}

// Items earlier versions gave up during an outage come back at start-up,
// with their retries reset; items the cloud refused stay given up.
TEST_F(SyncQueueCommands, StrandedItemsComeBackOnce) {
  struct Case {
    const char* last_error;
    bool back;
  };
  // The last error text alone decides. Server errors, 429 and connection failures count as an
  // outage, other 4xx answers as a refusal. A shared phrase is not enough: "Service temporarily
  // unavailable" comes back, "Product temporarily unavailable" does not.
  const Case cases[] = {
      {"Backend unavailable, local-only mode: tcp connect error: connection refused", true},
      {"tcp connect error: connection refused", true},
      {"operation timed out", true},
      {"dns error: failed to lookup address information", true},
      {"Network error \xE2\x80\x94 could not reach http://127.0.0.1:5000/api/orders. Load failed", true},
      {"Request timed out. Please try again.", true},
      {"Max retries (3) exceeded. Last status: 503 Service Unavailable", true},
      {"Max retries (3) exceeded. Last status: 429 Too Many Requests", true},
      {"HTTP 500 Internal Server Error: 500 Internal Server Error", true},
      {"Request failed (502)", true},
      // The page's expired session, and 5xx answers whose body gave only a message.
      {"Session expired. Please login again.", true},
      {"Service temporarily unavailable", true},
      {"service unavailable.", true},
      {"Bad Gateway", true},
      {"<html> <head><title>502 Bad Gateway</title></head> <body> <center><h1>502 Bad Gateway</h1></center> "
       "<hr><center>nginx</center> </body> </html>",
       true},
      {"Max retries (3) exceeded. Last status: 422 Unprocessable Entity", false},
      {"HTTP 400 Bad Request: 400 Bad Request", false},
      {"Request failed (409): Conflict", false},
      {"Unknown product", false},
      {"Product temporarily unavailable", false},
      {"Session expired for this voucher", false},
      {"<html><head><title>404 Not Found</title></head></html>", false},
      // A refusal that an outage report later wrote over.
      {"Cloud unreachable, kept for retry: tcp connect error: connection refused", false},
      {"Cloud unreachable, kept for retry: HTTP 503 Service Unavailable", false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string id = "s" + std::to_string(i);
    queue(id, 0, "t", 3);
    // The far-off next attempt shows that recovery must make the item due as well as reset its
    // retries; otherwise it would still be missing from the list below.
    ASSERT_TRUE(db_->execute("UPDATE sync_queue SET last_error = ?2, next_attempt_at = '9999-12-31 23:59:59' "
                             "WHERE id = ?1",
                             {id, cases[i].last_error})
                    .ok());
  }
  // Still has retries left, so it is not stranded and recovery must leave its count alone.
  queue("waiting", 0, "t", 1, "+60 seconds");
  // Start-up brings them back.
  testing_support::capture_stdout();
  // Opens a second handle on the same file while the fixture's stays open; the checks below read
  // the result through the fixture's.
  auto reopened = open_local_database(dir_.path());
  const std::string out = testing_support::captured_stdout();
  ASSERT_TRUE(reopened) << reopened.error();
  // 15 is the number of rows above marked true. A new case of that kind changes this text and the
  // list size below.
  EXPECT_NE(out.find("15 outbox item(s) given up during an outage are due again"), std::string::npos) << out;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string id = "s" + std::to_string(i);
    EXPECT_EQ(count("SELECT retries FROM sync_queue WHERE id = ?1", {id}), cases[i].back ? 0 : 3)
        << cases[i].last_error;
  }
  EXPECT_EQ(count("SELECT retries FROM sync_queue WHERE id = 'waiting'"), 1);
  // No limit is passed, which works because 15 is below the default of 25.
  EXPECT_EQ(call("list_pending_sync_items")->size(), 15u);
  // Returns how many items were brought back. The second run finds none, since the recovered ones
  // have no spent retries and the rest are still judged refusals.
  EXPECT_EQ(*recover_stranded_sync_items(*db_), 0);
}

TEST_F(SyncQueueCommands, GivenUpItemsAreListedWithTheirOrderAndAnswer) {
  ASSERT_TRUE(db_->execute("INSERT INTO orders (id, order_number, items, total, created_at, updated_at) "
                           "VALUES ('o1', 'ORD-20261217-ABC123', '[]', 0, 't', 't')")
                  .ok());
  queue("c", 0, "t2", 3, nullptr, "order", "create", "o1");
  queue("r", 0, "t1", 3, nullptr, "reservation", "create", "r1");
  queue("due", 0, "t0", 0);
  // Without a WHERE clause this gives "due" the same error, so it is its unspent retries that keep
  // it off the list of failures.
  ASSERT_TRUE(db_->execute("UPDATE sync_queue SET last_error = 'Request failed (422): Unknown product'").ok());
  auto failed = call("list_pending_sync_items", {{"failed", true}});
  ASSERT_TRUE(failed) << failed.error();
  // "r" comes first because it was queued at t1, before t2. The order number is looked up through
  // the entity id: o1 has an order, while the reservation's r1 has none and gives null. These
  // entries have an answer to show in place of the payload and retry counts.
  EXPECT_EQ(failed->dump(),
            R"([{"id":"r","entityId":"r1","entityType":"reservation","action":"create","orderNumber":null,)"
            R"("lastError":"Request failed (422): Unknown product"},)"
            R"({"id":"c","entityId":"o1","entityType":"order","action":"create",)"
            R"("orderNumber":"ORD-20261217-ABC123","lastError":"Request failed (422): Unknown product"}])");
}

TEST_F(SyncQueueCommands, SyncedItemsAndEntitiesAreCleared) {
  ASSERT_TRUE(db_->execute("INSERT INTO orders (id, order_number, items, total, created_at, updated_at) "
                           "VALUES ('o1', 'N1', '[]', 0, 't', 't')")
                  .ok());
  // The create and the update share one order, to show that marking the entity synced clears only
  // the create. The update may hold later changes that have yet to be sent.
  queue("c", 0, "t", 0, nullptr, "order", "create", "o1");
  queue("u", 0, "t", 0, nullptr, "order", "update", "o1");
  queue("other", 0, "t");

  // Letter case matters: "Order" is another entity type.
  ASSERT_TRUE(call("mark_sync_entity_synced", {{"entityId", "o1"}, {"entityType", "Order"}})->is_null());
  // The mismatched type is answered with null like a success, so only the untouched rows and the
  // empty `synced_at` show that nothing happened.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue"), 3);
  EXPECT_TRUE(db_->query_one("SELECT synced_at FROM orders")->find("synced_at")->is_null());

  ASSERT_TRUE(call("mark_sync_entity_synced", {{"entityId", "o1"}, {"entityType", "order"}})->is_null());
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue WHERE entity_id = 'o1'"), 1);  // the update stays
  EXPECT_FALSE(db_->query_one("SELECT synced_at FROM orders")->find("synced_at")->is_null());

  ASSERT_TRUE(call("mark_sync_item_synced", {{"id", "other"}})->is_null());
  // Marking the same item again finds no row and still succeeds, so a repeated report does no
  // harm.
  ASSERT_TRUE(call("mark_sync_item_synced", {{"id", "other"}})->is_null());
  // Only the order's update is left.
  EXPECT_EQ(*call("get_sync_queue_size"), 1);
}

TEST_F(SyncQueueCommands, TriggerRunsTheInstalledPass) {
  // With no pass installed, the trigger does nothing and answers null.
  EXPECT_TRUE(call("trigger_sync_now")->is_null());
  // The pass is installed for the whole process and not for this fixture, so it has to be removed
  // at the end or it would still run in later tests.
  install_sync_pass([](const DbState&) -> Status { return error("database is locked"); });
  EXPECT_EQ(call("trigger_sync_now").error(), "database is locked");
  install_sync_pass(nullptr);
}

TEST_F(SyncQueueCommands, DatabaseErrorsCarryTheirPrefix) {
  // With the table gone, each command fails at its first statement on it, which brings out that
  // command's own wording.
  ASSERT_TRUE(db_->execute("DROP TABLE sync_queue").ok());
  EXPECT_EQ(call("list_pending_sync_items").error(), "Failed to list sync queue: no such table: sync_queue");
  EXPECT_EQ(call("mark_sync_item_synced", {{"id", "x"}}).error(),
            "Failed to clear sync item: no such table: sync_queue");
  // This command and the size query pass SQLite's text on without a prefix, unlike the others
  // here.
  EXPECT_EQ(call("mark_sync_item_failed", {{"id", "x"}, {"error", "e"}}).error(), "no such table: sync_queue");
  EXPECT_EQ(call("mark_sync_entity_synced", {{"entityId", "x"}, {"entityType", "order"}}).error(),
            "Failed to clear sync entity: no such table: sync_queue");
  EXPECT_EQ(call("get_sync_queue_size").error(), "no such table: sync_queue");
  // The message names the pending count, the step of the status query that fails.
  EXPECT_EQ(call("get_sync_queue_status").error(), "Failed to get pending count: no such table: sync_queue");
}

}  // namespace
}  // namespace cvl
