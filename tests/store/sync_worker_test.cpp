#include "store/sync_worker.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "common/http_client.hpp"
#include "common/log.hpp"
#include "common/runtime.hpp"
#include "common/text.hpp"
#include "store/sync_backoff.hpp"
#include "store/sync_queue.hpp"
#include "store/sync_trigger.hpp"
#include "store_fixture.hpp"
#include "support/captured_output.hpp"
#include "support/loopback_http_server.hpp"
#include "support/scoped_env.hpp"

namespace cvl {
namespace {

using namespace std::chrono_literals;
using testing_support::CannedResponse;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;
using testing_support::ScopedEnv;

class SyncWorker : public testing::StoreTest {
 protected:
  SyncWorker()
      : server_([this](const RecordedRequest& r) {
          CannedResponse c;
          c.status = status_;
          c.reason = "Whatever";
          c.delay = delay_;
          return c;
        }) {
    env_.unset("CVL_SKIP_REMOTE_SYNC")
        .set("CVL_BACKEND_BASE", server_.base_url())
        .set("CVL_TENANT_ID", "t1")
        .set("CVL_RESTAURANT_ID", "r1");
  }

  void queue(const std::string& id, const char* entity_type = "order", const char* action = "create", int retries = 0,
             int max_retries = 3, int priority = 0, const std::string& queued_at = "2026-01-01") {
    ASSERT_TRUE(db_->execute("INSERT INTO sync_queue (id, entity_id, entity_type, action, payload, priority, retries, "
                             "max_retries, queued_at) VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                             {id, entity_type, action, R"({"client_order_id":")" + id + "\"}", priority, retries,
                              max_retries, queued_at})
                    .ok());
  }

  // One pass with its standard output.
  std::string pass(const SyncSettings& settings = {}) {
    cvl::testing_support::capture_stdout();
    auto r = run_sync_pass(*db_, settings);
    std::string out = cvl::testing_support::captured_stdout();
    EXPECT_TRUE(r) << r.error();
    return out;
  }

  std::optional<SqlRow> item(const std::string& id) {
    auto rows = db_->query(
        "SELECT retries, last_error, next_attempt_at, CAST(strftime('%s', next_attempt_at) AS INTEGER) - "
        "CAST(strftime('%s', 'now') AS INTEGER) AS wait FROM sync_queue WHERE id = ?1",
        {id});
    if (!rows || rows->empty()) return std::nullopt;
    return rows->front();
  }

  ScopedEnv env_;
  std::atomic<int> status_{201};
  std::chrono::milliseconds delay_{0};
  LoopbackHttpServer server_;
};

TEST_F(SyncWorker, OnlyLooksAtTheQueueUnlessRemoteSyncIsSwitchedOn) {
  queue("o1");
  for (const char* value : {static_cast<const char*>(nullptr), "true", "TRUE", "True"}) {
    if (value == nullptr)
      env_.unset("CVL_SKIP_REMOTE_SYNC");
    else
      env_.set("CVL_SKIP_REMOTE_SYNC", value);
    EXPECT_EQ(pass(), "");
  }
  EXPECT_TRUE(server_.requests().empty());
  auto row = item("o1");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->integer("retries"), 0);
}

TEST_F(SyncWorker, PostsCreatesAndDeletesThemOnSuccess) {
  env_.set("CVL_SKIP_REMOTE_SYNC", "false");
  queue("o1");
  queue("res1", "reservation", "create", 0, 3, 0, "2026-01-02");
  EXPECT_EQ(pass(), "\xE2\x9C\x85 Synced order o1 successfully\n");
  status_ = 200;
  EXPECT_EQ(pass(), "\xE2\x9C\x85 Synced reservation res1 successfully\n");
  EXPECT_FALSE(item("o1"));
  EXPECT_FALSE(item("res1"));
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/api/t1/restaurants/r1/orders");
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(seen[0].header("idempotency-key"), "o1");
  EXPECT_EQ(seen[1].header("idempotency-key"), "res1");
  EXPECT_EQ(seen[0].body, R"({"client_order_id":"o1"})");
  EXPECT_EQ(seen[1].target, "/api/t1/restaurants/r1/reservations");
}

TEST_F(SyncWorker, DropsUpdatesAndDeletesWithoutSending) {
  env_.set("CVL_SKIP_REMOTE_SYNC", "false");
  queue("u1", "order", "update");
  queue("p1", "product", "create", 0, 3, 0, "2026-01-02");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(pass(), "");
  EXPECT_FALSE(item("u1"));
  EXPECT_FALSE(item("p1"));
  EXPECT_TRUE(server_.requests().empty());
}

// Only the back end's own refusal spends a retry; every other outcome keeps
// the item's retries and puts it off by at most the unreachable cap.
TEST_F(SyncWorker, OnlyARefusalSpendsARetry) {
  env_.set("CVL_SKIP_REMOTE_SYNC", "false");
  struct Case {
    int status;
    bool refusal;
  };
  const Case cases[] = {{400, true},  {404, true},  {409, true},  {422, true},  {408, false}, {429, false},
                        {500, false}, {502, false}, {503, false}, {202, false}, {204, false}, {302, false}};
  for (const auto& c : cases) {
    const std::string id = "o" + std::to_string(c.status);
    queue(id);
    status_ = c.status;
    std::string out = pass();
    auto row = item(id);
    ASSERT_TRUE(row) << c.status;
    const std::string status_text = http_status_text(c.status);
    if (c.refusal) {
      EXPECT_EQ(out, "\xE2\x9A\xA0\xEF\xB8\x8F  Sync failed for order " + id + ", retrying in 1s (attempt 1/3)\n");
      EXPECT_EQ(row->integer("retries"), 1) << c.status;
      EXPECT_EQ(row->text("last_error"), "HTTP " + status_text + ": " + status_text);
    } else {
      // The cloud answered: the line says what, never that it was not reached.
      EXPECT_EQ(out.rfind("\xE2\x9A\xA0\xEF\xB8\x8F  Cloud answered " + status_text + " for order " + id +
                              ", kept for another try in ",
                          0),
                0u)
          << out;
      EXPECT_EQ(row->integer("retries"), 0) << c.status;
      EXPECT_EQ(row->text("last_error"), std::string(kCloudUnreachablePrefix) + "HTTP " + status_text);
      EXPECT_LE(row->integer("wait").value_or(-1), kUnreachableRetryCapSeconds) << c.status;
    }
    ASSERT_TRUE(db_->execute("DELETE FROM sync_queue").ok());
  }
}

TEST_F(SyncWorker, ARefusedItemIsGivenUpForGoodAndTheRestGoOn) {
  env_.set("CVL_SKIP_REMOTE_SYNC", "false");
  status_ = 422;
  queue("last", "order", "create", 3, 3, 2);
  queue("next", "order", "create", 0, 3, 1);
  EXPECT_EQ(pass(), "\xE2\x9D\x8C Failed to sync order last after 3 retries\n");
  auto given_up = item("last");
  ASSERT_TRUE(given_up);
  EXPECT_EQ(given_up->text("last_error"), "Max retries (3) exceeded. Last status: 422 Unprocessable Entity");
  EXPECT_EQ(given_up->integer("retries"), 3);
  status_ = 201;
  EXPECT_EQ(pass(), "\xE2\x9C\x85 Synced order next successfully\n");
  EXPECT_EQ(pass(), "");
  auto seen = server_.requests();
  EXPECT_EQ(
      std::count_if(seen.begin(), seen.end(), [](const auto& r) { return r.body.find("last") != std::string::npos; }),
      1);
  EXPECT_TRUE(item("last"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue WHERE retries >= max_retries"), 1);
}

TEST_F(SyncWorker, SendErrorsKeepTheItemAndItsRetries) {
  env_.set("CVL_SKIP_REMOTE_SYNC", "false");
  env_.set("CVL_BACKEND_BASE", "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refused_port()));
  queue("spent", "order", "create", 3, 3, 1);
  queue("fresh", "order", "create", 0, 3, 0);
  std::string out = pass();
  EXPECT_EQ(out.rfind("\xE2\x9A\xA0\xEF\xB8\x8F  Cloud not reached for order spent (tcp connect error: connection "
                      "refused), kept as failed after 3 retries, one more try in ",
                      0),
            0u)
      << out;
  EXPECT_EQ(out.find("marked as done"), std::string::npos);
  auto spent = item("spent");
  ASSERT_TRUE(spent);
  // At its limit it keeps what it had; the outage writes nothing over it.
  EXPECT_TRUE(spent->find("last_error")->is_null());
  EXPECT_EQ(spent->integer("retries"), 3);
  EXPECT_LE(spent->integer("wait").value_or(-1), kUnreachableRetryCapSeconds);

  pass();
  auto fresh = item("fresh");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->integer("retries"), 0);

  // Only http and https are spoken: another scheme is a send error too.
  env_.set("CVL_BACKEND_BASE", "file:///etc");
  queue("odd", "order", "create", 0, 3, 5);
  pass();
  auto odd = item("odd");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->text("last_error"),
            std::string(kCloudUnreachablePrefix) + "unsupported URL scheme: only http and https are allowed");
  EXPECT_EQ(odd->integer("retries"), 0);
}

// The cloud stores an order and the link drops before its answer (or the
// station stops): the post after the restart carries the same key, and a
// cloud that keeps one order per key has the order once.
TEST_F(SyncWorker, APostWhoseAnswerWasLostIsTheSameOrderAgain) {
  env_.set("CVL_SKIP_REMOTE_SYNC", "false");
  std::mutex mutex;
  std::map<std::string, std::string> cloud;  // key -> the order's body
  std::atomic<bool> lose_answer{true};
  LoopbackHttpServer keeping([&](const RecordedRequest& r) {
    CannedResponse c;
    std::lock_guard lock(mutex);
    const std::string key = r.header("idempotency-key");
    const bool known = !key.empty() && cloud.count(key) != 0;
    if (!known) cloud[key.empty() ? "unkeyed-" + std::to_string(cloud.size()) : key] = r.body;
    c.status = known ? 200 : 201;
    c.hang_up = lose_answer.exchange(false);
    return c;
  });
  env_.set("CVL_BACKEND_BASE", keeping.base_url());
  auto created = call("create_order_local_first", {{"order",
                                                    {{"id", ""},
                                                     {"items", json::array({{{"product_id", "p1"}, {"quantity", 1}}})},
                                                     {"total", 3.5},
                                                     {"status", "Pending"}}}});
  ASSERT_TRUE(created) << created.error();
  const std::string id = (*created)["order_id"];
  const std::string item_id = *db_->query_one("SELECT id FROM sync_queue")->text("id");

  std::string out = pass();
  EXPECT_EQ(out.rfind("\xE2\x9A\xA0\xEF\xB8\x8F  Cloud not reached for order " + item_id + " (", 0), 0u) << out;
  // The station starts again, and the item is due.
  testing_support::capture_stdout();
  auto restarted = open_local_database(dir_.path());
  (void)testing_support::captured_stdout();
  ASSERT_TRUE(restarted) << restarted.error();
  ASSERT_TRUE(restarted->execute("UPDATE sync_queue SET next_attempt_at = NULL").ok());
  testing_support::capture_stdout();
  auto second = run_sync_pass(*restarted);
  out = testing_support::captured_stdout();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(out, "\xE2\x9C\x85 Synced order " + item_id + " successfully\n");
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue"), 0);

  auto seen = keeping.requests();
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& r : seen) EXPECT_EQ(r.header("idempotency-key"), id);
  std::lock_guard lock(mutex);
  ASSERT_EQ(cloud.size(), 1u);
  EXPECT_EQ(json::parse(cloud.begin()->second)["client_order_id"], id);
}

// An item the page gave up after the cloud's refusals meets the worker in an
// outage: it keeps its refusal, stays given up across a restart, and the
// other items go on.
TEST_F(SyncWorker, ARefusedItemAtItsLimitSurvivesAnOutageGivenUp) {
  env_.set("CVL_SKIP_REMOTE_SYNC", "false");
  env_.set("CVL_BACKEND_BASE", "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refused_port()));
  queue("refused", "order", "create", 2, 3, 2);
  queue("other", "order", "create", 0, 3, 1);
  ASSERT_TRUE(call("mark_sync_item_failed", {{"id", "refused"}, {"error", "Request failed (422): Unknown product"}}));
  ASSERT_TRUE(db_->execute("UPDATE sync_queue SET next_attempt_at = NULL").ok());

  std::string out = pass();
  EXPECT_EQ(out.rfind("\xE2\x9A\xA0\xEF\xB8\x8F  Cloud not reached for order refused (tcp connect error: connection "
                      "refused), kept as failed after 3 retries, one more try in ",
                      0),
            0u)
      << out;
  // The page's own outage report changes nothing either.
  ASSERT_TRUE(
      call("mark_sync_item_failed", {{"id", "refused"}, {"error", "Request timed out."}, {"unreachable", true}}));
  auto row = item("refused");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->text("last_error"), "Request failed (422): Unknown product");
  EXPECT_EQ(row->integer("retries"), 3);
  // It waits like any item in an outage, so it does not hold up the others.
  EXPECT_FALSE(row->find("next_attempt_at")->is_null());
  EXPECT_LE(row->integer("wait").value_or(-1), kUnreachableRetryCapSeconds);

  testing_support::capture_stdout();
  auto restarted = open_local_database(dir_.path());
  (void)testing_support::captured_stdout();
  ASSERT_TRUE(restarted) << restarted.error();
  row = item("refused");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->integer("retries"), 3);
  EXPECT_EQ(row->text("last_error"), "Request failed (422): Unknown product");
  auto failed = call("list_pending_sync_items", {{"failed", true}});
  ASSERT_TRUE(failed) << failed.error();
  ASSERT_EQ(failed->size(), 1u);
  EXPECT_EQ((*failed)[0]["lastError"], "Request failed (422): Unknown product");

  // An item the worker put aside for good is not woken by an outage report.
  ASSERT_TRUE(
      db_->execute("UPDATE sync_queue SET next_attempt_at = ?1 WHERE id = 'refused'", {std::string(kSyncGivenUpAt)})
          .ok());
  ASSERT_TRUE(call("mark_sync_item_failed", {{"id", "refused"}, {"error", "e"}, {"unreachable", true}}));
  EXPECT_EQ(item("refused")->text("next_attempt_at"), std::string(kSyncGivenUpAt));
}

TEST_F(SyncWorker, ASilentBackEndTimesOutAsASendError) {
  env_.set("CVL_SKIP_REMOTE_SYNC", "false");
  delay_ = 5s;
  queue("o1", "order", "create", 2, 3);
  SyncSettings quick;
  quick.total_timeout = 200ms;
  auto started = std::chrono::steady_clock::now();
  std::string out = pass(quick);
  EXPECT_EQ(out.rfind("\xE2\x9A\xA0\xEF\xB8\x8F  Cloud not reached for order o1 (operation timed out)", 0), 0u) << out;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  auto row = item("o1");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->text("last_error"), std::string(kCloudUnreachablePrefix) + "operation timed out");
  EXPECT_EQ(row->integer("retries"), 2);
}

// A router restart: the back end refuses connections far longer than every
// retry of every item, then answers 503, then comes back. Each order gets
// there once, and the first success makes every put-off item due at once.
TEST_F(SyncWorker, AnOutageOfAnyLengthLosesNoOrder) {
  env_.set("CVL_SKIP_REMOTE_SYNC", "false");
  env_.set("CVL_BACKEND_BASE", "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refused_port()));
  const std::vector<std::string> orders = {"o1", "o2", "o3"};
  for (std::size_t i = 0; i < orders.size(); ++i)
    queue(orders[i], "order", "create", 0, 3, 0, "2026-01-0" + std::to_string(i + 1));
  auto time_passes = [&] { ASSERT_TRUE(db_->execute("UPDATE sync_queue SET next_attempt_at = NULL").ok()); };
  std::string out;
  for (int round = 0; round < 20; ++round) {
    for (std::size_t i = 0; i < orders.size(); ++i) out += pass();
    time_passes();
  }
  env_.set("CVL_BACKEND_BASE", server_.base_url());
  status_ = 503;
  for (int round = 0; round < 5; ++round) {
    for (std::size_t i = 0; i < orders.size(); ++i) out += pass();
    // Never longer than the cap, however long the outage has lasted.
    EXPECT_LE(count("SELECT MAX(CAST(strftime('%s', next_attempt_at) AS INTEGER) - CAST(strftime('%s', 'now') AS "
                    "INTEGER)) FROM sync_queue"),
              kUnreachableRetryCapSeconds);
    time_passes();
  }
  EXPECT_EQ(out.find("marked as done"), std::string::npos);
  for (const auto& id : orders) {
    auto row = item(id);
    ASSERT_TRUE(row) << id;
    EXPECT_EQ(row->integer("retries"), 0);
  }
  // Back: one more failure puts o1 off, then the first success brings it forward.
  status_ = 503;
  pass();
  ASSERT_TRUE(db_->execute("UPDATE sync_queue SET next_attempt_at = datetime('now', '+40 seconds')").ok());
  ASSERT_TRUE(db_->execute("UPDATE sync_queue SET next_attempt_at = NULL WHERE id = 'o2'").ok());
  const std::size_t before = server_.requests().size();
  status_ = 201;
  for (std::size_t i = 0; i < orders.size(); ++i) pass();
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue"), 0);
  auto seen = server_.requests();
  std::map<std::string, int> posts;
  for (std::size_t i = before; i < seen.size(); ++i) ++posts[seen[i].body];
  ASSERT_EQ(posts.size(), orders.size());
  for (const auto& [body, n] : posts) EXPECT_EQ(n, 1) << body;
}

// The worker's pass and a triggered pass start together over one item, time
// after time; the back end must see each item once.
TEST_F(SyncWorker, AWorkerPassAndATriggeredPassSendOneItemOnce) {
  env_.set("CVL_SKIP_REMOTE_SYNC", "false");
  delay_ = 3ms;  // a slow answer keeps the first send in flight while the other pass looks
  install_sync_pass([](const DbState& d) { return run_sync_pass(d); });
  constexpr int kRounds = 60;
  for (int round = 0; round < kRounds; ++round) {
    const std::string id = "race-" + std::to_string(round);
    queue(id);
    std::atomic<int> ready{0};
    auto together = [&ready] {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
    };
    Status worker = ok_status();
    Status triggered = ok_status();
    testing_support::capture_stdout();
    std::thread a([&] {
      together();
      worker = run_sync_pass(*db_);
    });
    std::thread b([&] {
      together();
      triggered = run_triggered_sync_pass(*db_);
    });
    a.join();
    b.join();
    (void)testing_support::captured_stdout();
    ASSERT_TRUE(worker) << worker.error();
    ASSERT_TRUE(triggered) << triggered.error();
    ASSERT_FALSE(item(id)) << id;
  }
  install_sync_pass(nullptr);
  std::map<std::string, int> posts;
  for (const auto& r : server_.requests()) ++posts[r.body];
  EXPECT_EQ(posts.size(), static_cast<std::size_t>(kRounds));
  for (const auto& [body, n] : posts) EXPECT_EQ(n, 1) << body;
}

TEST(SyncWorkerReport, CountsOfflinePassesAndSaysWhenTheBackEndIsBack) {
  SyncWorkerReport report;
  cvl::testing_support::capture_stderr();
  report.after_pass(error("tcp connect error: connection refused"));
  for (int i = 1; i < 1000; ++i) report.after_pass(error("connection refused"));
  report.after_pass(error("no such table: sync_queue"));
  report.after_pass(ok_status());
  report.after_pass(ok_status());
  std::string err = cvl::testing_support::captured_stderr();
  EXPECT_EQ(err,
            "[SYNC] Backend server not available (this is normal in offline mode). Sync will retry automatically.\n"
            "[SYNC] Still offline. Error count: 1000 (sync will continue when backend is available)\n"
            "[SYNC] sync worker error: no such table: sync_queue\n"
            "[SYNC] Backend connection restored. Sync resumed successfully.\n");
  EXPECT_EQ(report.offline_count(), 0u);
}

TEST_F(SyncWorker, TheWorkerRepeatsPassesAndTheTriggerRunsOne) {
  env_.set("CVL_SKIP_REMOTE_SYNC", "false");
  ASSERT_TRUE(db_->execute("DROP TABLE sync_queue").ok());
  Runtime runtime(1, 2, 1);
  SyncSettings fast;
  fast.period = 30ms;
  cvl::testing_support::capture_stderr();
  start_sync_worker(runtime, *db_, fast);
  std::this_thread::sleep_for(200ms);
  runtime.shutdown();
  std::string err = cvl::testing_support::captured_stderr();
  auto first = err.find("[SYNC] sync worker error: no such table: sync_queue\n");
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_NE(err.find("[SYNC] sync worker error: no such table: sync_queue\n", first + 1), std::string::npos);

  auto triggered = run_triggered_sync_pass(*db_);
  ASSERT_FALSE(triggered);
  EXPECT_EQ(triggered.error(), "no such table: sync_queue");
  install_sync_pass(nullptr);
}

// The passes have a thread of their own: a blocking pool whose every thread
// hangs (a download to a silent server) does not hold them.
TEST_F(SyncWorker, PassesGoOnWhileTheBlockingPoolHangs) {
  env_.set("CVL_SKIP_REMOTE_SYNC", "false");
  queue("o1");
  Runtime runtime(1, 1, 1);
  std::mutex mutex;
  std::condition_variable wake;
  bool released = false;
  ASSERT_FALSE(runtime.post_blocking([&] {
    std::unique_lock lock(mutex);
    wake.wait(lock, [&] { return released; });
  }));
  SyncSettings fast;
  fast.period = 30ms;
  cvl::testing_support::capture_stdout();
  start_sync_worker(runtime, *db_, fast);
  bool sent = false;
  for (auto end = std::chrono::steady_clock::now() + 30s; !sent && std::chrono::steady_clock::now() < end;) {
    sent = !server_.requests().empty();
    if (!sent) std::this_thread::sleep_for(20ms);
  }
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  wake.notify_all();
  runtime.shutdown();
  cvl::testing_support::captured_stdout();
  install_sync_pass(nullptr);
  ASSERT_TRUE(sent) << "no pass reached the back end while the blocking pool hung";
  EXPECT_EQ(server_.requests().front().body, R"({"client_order_id":"o1"})");
}

// Under the system's thread limit no thread can be started for a pass: the
// worker says so once and tries again after its pause, and its passes run
// once a thread can be had. The forked child drops to a user whom the
// process limit holds (root is not held), with a soft limit of none, and
// raises it again after a while; each pass then fails on the missing queue
// table, which the report logs.
TEST(SyncWorkerUnderAThreadLimit, TriesAgainAndSaysSoOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to drop to a user whom the process limit holds";
  testing::TempFolder dir;
  const auto log_path = dir.path() / "stderr.log";
  const std::string failed_pass = "[SYNC] sync worker error: no such table: sync_queue\n";
  auto logged = [&] {
    std::ifstream in(log_path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  log_flush();  // the logger's writer thread is started before the limit, as in a station
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Read back through its own descriptor: the user nobody may not open it.
    const int reader = ::open(log_path.c_str(), O_RDONLY);
    if (fd < 0 || reader < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(9);
    auto passed = [&] {
      std::string seen(1 << 16, '\0');
      const ssize_t n = ::pread(reader, seen.data(), seen.size(), 0);
      return n > 0 && seen.substr(0, static_cast<std::size_t>(n)).find(failed_pass) != std::string::npos;
    };
    auto db = open_local_database(dir.path());
    if (!db || !db->execute("DROP TABLE sync_queue").ok()) ::_exit(8);
    Runtime runtime(1, 1, 1);
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NPROC, &limit);
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = 0;
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    SyncSettings fast;
    fast.period = 5ms;
    start_sync_worker(runtime, *db, fast);
    std::this_thread::sleep_for(200ms);  // several refused passes
    limit.rlim_cur = hard;
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(5);
    for (int i = 0; i < 3000 && !passed(); ++i) std::this_thread::sleep_for(10ms);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string text = logged();
  ASSERT_TRUE(WIFEXITED(status)) << text;
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot drop to the user nobody here";
  ASSERT_EQ(WEXITSTATUS(status), 0) << text;
  const std::string said = "[SYNC] sync pass not started (cannot start a thread: ";
  const auto first = text.find(said);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find(said, first + 1), std::string::npos) << text;
  EXPECT_NE(text.find(failed_pass, first), std::string::npos) << text;
}

}  // namespace
}  // namespace cvl
