/*
 * Drives the print job commands through the command registry against a database in a temporary
 * directory, a new one for each test. The fixture opens the database, registers the command bodies
 * and shares the database through the managed states; call then looks a command up by name and
 * runs its body directly. Jobs go in through the enqueue command or plain SQL and come back
 * through the listing or straight from the table, so the tests can compare what the page gets with
 * what is stored.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "common/command.hpp"
#include "host/command_table.hpp"
#include "printing/printing_commands.hpp"
#include "store/database_setup.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;

class PrintQueue : public ::testing::Test {
 protected:
  PrintQueue() : registry_(host_command_table()) {
    static std::atomic<int> counter{0};
    // The process id separates test programs that run at the same time, and the counter separates
    // tests within one program.
    dir_ =
        fs::temp_directory_path() / ("cvl-print-queue-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A process id can come round again, so a directory left by an earlier run is cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    register_printing_commands(registry_);
    auto db = open_local_database(dir_);
    EXPECT_TRUE(db.ok()) << (db ? "" : db.error());
    db_ = std::make_shared<DbState>(std::move(db).value());
    states_.manage(db_);
  }
  ~PrintQueue() override {
    db_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the body in place, as the dispatcher's task would.
  Result<json> call(const std::string& name, json args = json::object(), ManagedStates* states = nullptr) {
    auto entry = registry_.find(name);
    if (!entry) return error(command_not_found_text(name));
    // A test can pass its own states to run a command without a database; otherwise the fixture's
    // are used.
    CommandContext ctx(*entry->row, std::move(args), states != nullptr ? states : &states_, nullptr, "main");
    return (*entry->body)(ctx);
  }

  std::string enqueue(const std::string& order_id) {
    auto id = call("enqueue_print_job", {{"orderId", order_id}, {"payload", "{}"}});
    EXPECT_TRUE(id.ok()) << (id ? "" : id.error());
    return id ? id->get<std::string>() : "";
  }

  std::vector<std::string> listed_order_ids(json args = json::object()) {
    auto jobs = call("list_pending_print_jobs", std::move(args));
    // ASSERT needs a void function, so a failed listing is recorded here and an empty list is
    // returned.
    EXPECT_TRUE(jobs.ok()) << (jobs ? "" : jobs.error());
    std::vector<std::string> ids;
    if (jobs)
      for (const auto& j : *jobs) ids.push_back(j["orderId"]);
    return ids;
  }

  SqlRow row(const std::string& id) {
    auto r = db_->query_one("SELECT * FROM print_jobs WHERE id = ?1", {id});
    EXPECT_TRUE(r.ok()) << (r ? "" : r.error());
    return std::move(r).value();
  }

  fs::path dir_;
  CommandRegistry registry_;
  ManagedStates states_;
  std::shared_ptr<DbState> db_;
};

TEST_F(PrintQueue, EnqueuedJobsAreListedInThePageForm) {
  const std::string id = enqueue("order-1");
  EXPECT_EQ(id.size(), 36u);
  // The text form of a UUID has 36 characters, and its version digit follows 8 + 1 + 4 + 1 of
  // them, at index 14.
  EXPECT_EQ(id[14], '4');
  auto second = call("enqueue_print_job", {{"orderId", "order-2"},
                                           {"orderNumber", "ORD-20261215-ABC123"},
                                           {"template", "KITCHEN"},
                                           {"payload", R"({"items":[]})"}});
  ASSERT_TRUE(second.ok()) << second.error();

  auto jobs = call("list_pending_print_jobs");
  ASSERT_TRUE(jobs.ok()) << jobs.error();
  ASSERT_EQ(jobs->size(), 2u);
  // Comparing the dump pins the key order, the values for an omitted order number and template,
  // and that the payload stays a string.
  EXPECT_EQ((*jobs)[0].dump(), R"({"id":")" + id +
                                   R"(","orderId":"order-1","orderNumber":null,"template":"POS","payload":"{}",)"
                                   R"("status":"pending","retries":0,"maxRetries":5,"lastError":null})");
  EXPECT_EQ((*jobs)[1]["orderNumber"], "ORD-20261215-ABC123");
  EXPECT_EQ((*jobs)[1]["template"], "KITCHEN");
  EXPECT_EQ((*jobs)[1]["payload"], R"({"items":[]})");

  const SqlRow stored = row(id);
  EXPECT_EQ(stored.text("created_at"), stored.text("updated_at"));
  EXPECT_TRUE(stored.text("created_at")->ends_with("+00:00"));
  EXPECT_FALSE(stored.text("printed_at"));
}

TEST_F(PrintQueue, LimitIsClampedAndOldestComesFirst) {
  {
    // One transaction, so the 120 rows cost one sync.
    auto conn = db_->acquire();
    ASSERT_TRUE(conn.ok()) << conn.error();
    auto tx = DbTransaction::begin(*conn);
    ASSERT_TRUE(tx.ok()) << tx.error();
    // Rows go in newest first: i = 0 is order-119 at 10:01:59 and i = 119 is order-0 at 10:00:00.
    // Insertion order therefore cannot pass for age order.
    for (int i = 0; i < 120; ++i) {
      char created[32];
      std::snprintf(created, sizeof created, "2026-12-15T10:%02d:%02d+00:00", (119 - i) / 60, (119 - i) % 60);
      ASSERT_TRUE(conn->execute("INSERT INTO print_jobs (id, order_id, payload, created_at, updated_at) "
                                "VALUES (?1, ?2, '{}', ?3, ?3)",
                                {"job-" + std::to_string(i), "order-" + std::to_string(119 - i), std::string(created)})
                      .ok());
    }
    ASSERT_TRUE(tx->commit().ok());
  }
  // Limits below 1 act as 1 and those above 100 act as 100; null counts as not given and yields
  // 20.
  EXPECT_EQ(listed_order_ids({{"limit", 0}}), std::vector<std::string>{"order-0"});
  EXPECT_EQ(listed_order_ids({{"limit", -7}}).size(), 1u);
  EXPECT_EQ(listed_order_ids({{"limit", 500}}).size(), 100u);
  const auto twenty = listed_order_ids({{"limit", nullptr}});
  ASSERT_EQ(twenty.size(), 20u);
  EXPECT_EQ(twenty.front(), "order-0");
  EXPECT_EQ(twenty.back(), "order-19");
  EXPECT_EQ(listed_order_ids({{"limit", 3}}), (std::vector<std::string>{"order-0", "order-1", "order-2"}));
}

TEST_F(PrintQueue, FailuresCountUntilTheJobIsNoLongerListed) {
  const std::string id = enqueue("order-1");
  // The listing runs before each failure, so the fifth pass still sees the job with 4 retries; the
  // fifth failure then brings it to the limit of 5.
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(listed_order_ids().size(), 1u) << i;
    auto marked = call("mark_print_job_failed", {{"id", id}, {"error", "Printer offline " + std::to_string(i)}});
    ASSERT_TRUE(marked.ok()) << marked.error();
    EXPECT_TRUE(marked->is_null());
  }
  EXPECT_TRUE(listed_order_ids().empty());
  SqlRow stored = row(id);
  EXPECT_EQ(stored.text("status"), "failed");
  EXPECT_EQ(stored.integer("retries"), 5);
  EXPECT_EQ(stored.text("last_error"), "Printer offline 5");

  // Printed clears the error; a later failure makes it eligible again while retries < 5.
  const std::string other = enqueue("order-2");
  ASSERT_TRUE(call("mark_print_job_failed", {{"id", other}, {"error", "Paper out"}}).ok());
  EXPECT_TRUE(call("mark_print_job_printed", {{"id", other}})->is_null());
  stored = row(other);
  EXPECT_EQ(stored.text("status"), "printed");
  EXPECT_FALSE(stored.text("last_error"));
  EXPECT_EQ(stored.text("printed_at"), stored.text("updated_at"));
  EXPECT_TRUE(listed_order_ids().empty());
  ASSERT_TRUE(call("mark_print_job_failed", {{"id", other}, {"error", "Jammed"}}).ok());
  auto jobs = call("list_pending_print_jobs");
  // Printing keeps the retry count: one failure before it and one after make 2, so this job is
  // listed again, while order-1 stays out with 5.
  ASSERT_EQ(jobs->size(), 1u);
  EXPECT_EQ((*jobs)[0]["status"], "failed");
  EXPECT_EQ((*jobs)[0]["retries"], 2);
  EXPECT_EQ((*jobs)[0]["lastError"], "Jammed");

  // Ids that match no row change nothing and still answer null.
  EXPECT_TRUE(call("mark_print_job_printed", {{"id", "missing"}})->is_null());
  EXPECT_TRUE(call("mark_print_job_failed", {{"id", "missing"}, {"error", "x"}})->is_null());
  // Still the two jobs enqueued above: marking an unknown id adds no row.
  EXPECT_EQ(db_->query_one("SELECT COUNT(*) FROM print_jobs")->integer("COUNT(*)"), 2);
}

TEST_F(PrintQueue, ConcurrentFailureReportsAreAllCounted) {
  const std::string id = enqueue("order-1");
  // Raised far above the 40 failures to come, so the retry limit plays no part.
  ASSERT_TRUE(db_->execute("UPDATE print_jobs SET max_retries = 1000 WHERE id = ?1", {id}).ok());
  std::vector<std::thread> drains;
  for (int t = 0; t < 4; ++t)
    drains.emplace_back([&] {
      for (int i = 0; i < 10; ++i) EXPECT_TRUE(call("mark_print_job_failed", {{"id", id}, {"error", "busy"}}).ok());
    });
  for (auto& d : drains) d.join();
  // Four threads report 10 failures each; a count read and written back in separate steps could
  // lose some of them.
  EXPECT_EQ(row(id).integer("retries"), 40);
}

TEST_F(PrintQueue, RetryValuesThatAreNotIntegers) {
  const std::string id = enqueue("order-1");
  // An ordinary SQLite table accepts values that do not fit the declared column type, so rows like
  // this can exist.
  ASSERT_TRUE(db_->execute("UPDATE print_jobs SET retries = 1.5, max_retries = 'many' WHERE id = ?1", {id}).ok());
  auto jobs = call("list_pending_print_jobs");
  ASSERT_EQ(jobs->size(), 1u);
  // A value that is not an integer reads as the default, 0 retries and 5 at most. The failure
  // below then counts from 0, which gives 1 and not 2.5.
  EXPECT_EQ((*jobs)[0]["retries"], 0);
  EXPECT_EQ((*jobs)[0]["maxRetries"], 5);
  ASSERT_TRUE(call("mark_print_job_failed", {{"id", id}, {"error", "x"}}).ok());
  EXPECT_EQ(row(id).integer("retries"), 1);
}

TEST_F(PrintQueue, ErrorTexts) {
  EXPECT_EQ(call("enqueue_print_job", {{"orderId", "o"}}).error(),
            "invalid args `payload` for command `enqueue_print_job`: command enqueue_print_job missing required key "
            "payload");
  EXPECT_EQ(call("list_pending_print_jobs", {{"limit", "ten"}}).error(),
            "invalid args `limit` for command `list_pending_print_jobs`: invalid type: string \"ten\", expected i64");
  ManagedStates none;
  EXPECT_EQ(call("mark_print_job_printed", {{"id", "x"}}, &none).error(),
            "state not managed for field `db` on command `mark_print_job_printed`. You must call `.manage()` before "
            "using this command");

  // With the table gone, each command fails inside the database, which shows its own prefix in
  // front of SQLite's message. The drop stays within this test, as each test has its own database.
  ASSERT_TRUE(db_->execute("DROP TABLE print_jobs").ok());
  EXPECT_EQ(call("enqueue_print_job", {{"orderId", "o"}, {"payload", "{}"}}).error(),
            "Failed to enqueue print job: no such table: print_jobs");
  EXPECT_EQ(call("list_pending_print_jobs").error(), "Failed to list print jobs: no such table: print_jobs");
  EXPECT_EQ(call("mark_print_job_printed", {{"id", "x"}}).error(),
            "Failed to mark print job printed: no such table: print_jobs");
  EXPECT_EQ(call("mark_print_job_failed", {{"id", "x"}, {"error", "e"}}).error(),
            "Failed to mark print job failed: no such table: print_jobs");
}

}  // namespace
}  // namespace cvl
