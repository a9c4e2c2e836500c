// Local-first order creation with durable commits (WAL, synchronous=FULL):
// orders per second through the command body, the latency distribution of
// one create_order_local_first, and raw SQLite inserts of the same two rows
// on the same file system as a baseline: once on a minimal schema, and once
// on the station's own migrated schema with the host's statements, which is
// the pair that shows what the host adds.
//
// Paired runs, A B A B in one process:
//   store_orders --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/command.hpp"
#include "common/ids.hpp"
#include "host/command_table.hpp"
#include "store/database_setup.hpp"
#include "store/local_orders.hpp"
#include "store/store_commands.hpp"

namespace {

using namespace cvl;

// A scratch folder for one benchmark run. Declare it before any database in the same scope: locals
// are destroyed in reverse order, so the database is closed before its folder is deleted.
class BenchFolder {
 public:
  explicit BenchFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / ("cvl-bench-" + name + "-" + std::to_string(::getpid()))) {
    // The library may call a benchmark function several times while it settles on an iteration
    // count, and the path is the same each time within a process. Clearing it first gives every
    // call an empty database.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~BenchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The raw benchmarks repeat the total 13.5 as a literal in their SQL, and the same-schema one also
// repeats table 7 and the status. Change them together, or the rows stop matching.
json sample_order() {
  return {{"id", ""},
          {"table_number", 7},
          {"items", json::array({{{"product_id", "p1"}, {"quantity", 2}, {"unit_price", 4.5}, {"line_total", 9.0}},
                                 {{"product_id", "p2"}, {"quantity", 1}, {"modifications", {"no onion"}}}})},
          {"total", 13.5},
          {"status", "Pending"},
          {"payment_method", "card"}};
}

// Sorts the caller's samples in place, so their time order is lost. With no samples it adds no
// counters.
void report_latency(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  // For 1,000 samples these are the sorted elements 500 and 990; for an even count the median is
  // the upper of the two middle values, not their mean.
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_CreateOrderCommand(benchmark::State& state) {
  BenchFolder dir("command");
  CommandRegistry registry(host_command_table());
  // The store's commands are registered before the lookup, because the loop dereferences entry and
  // its body without a check.
  register_store_commands(registry);
  ManagedStates states;
  // The command body gets at the database through these managed states, which each context
  // receives by pointer.
  states.manage(std::make_shared<DbState>(*open_local_database(dir.path())));
  auto entry = registry.find("create_order_local_first");
  const json args = {{"order", sample_order()}};
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // Building the context is part of the timed span; building the JSON arguments is not.
    CommandContext ctx(*entry->row, args, &states, nullptr, "main");
    auto answer = (*entry->body)(ctx);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (!answer) state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
  report_latency(state, micros);
}
// Wall time is used because a durable commit spends much of its time waiting for the disk, which
// CPU time would leave out.
BENCHMARK(BM_CreateOrderCommand)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Calls the store function directly with an order parsed once before the loop, so the gap to
// BM_CreateOrderCommand is the cost of the command layer around it.
void BM_CreateOrderLatency(benchmark::State& state) {
  BenchFolder dir("latency");
  auto db = *open_local_database(dir.path());
  auto order = *read_json<Order>(sample_order());
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto r = create_order_local_first(db, order);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (!r) state.SkipWithError(r.error().c_str());
  }
  state.SetItemsProcessed(state.iterations());
  report_latency(state, micros);
}
BENCHMARK(BM_CreateOrderLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same two rows with plain SQLite: one prepared insert each, in one
// transaction, same journal and sync settings, no number check.
void BM_RawSqliteOrderAndOutbox(benchmark::State& state) {
  BenchFolder dir("raw");
  sqlite3* db = nullptr;
  sqlite3_open((dir.path() / "raw.sqlite").string().c_str(), &db);
  // The tables must exist before the inserts are prepared, since SQLite compiles a statement
  // against the current schema. The text primary keys and the UNIQUE number each bring an
  // automatic index that every insert has to maintain.
  sqlite3_exec(db,
               "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
               "CREATE TABLE orders (id TEXT PRIMARY KEY, order_number TEXT UNIQUE NOT NULL, items TEXT NOT NULL,"
               " total REAL NOT NULL, created_at TEXT NOT NULL);"
               "CREATE TABLE sync_queue (id TEXT PRIMARY KEY, entity_id TEXT, payload TEXT NOT NULL,"
               " priority INTEGER NOT NULL, queued_at TEXT NOT NULL);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* order = nullptr;
  sqlite3_stmt* item = nullptr;
  // BEGIN and COMMIT are prepared as well, so no SQL is parsed inside the timed loop. IMMEDIATE
  // takes the write lock at the start and not at the first insert.
  sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
  sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO orders VALUES (?1, ?2, ?3, 13.5, '2026-12-15T10:00:00Z')", -1, &order, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO sync_queue VALUES (?1, ?2, ?3, 2, '2026-12-15T10:00:00Z')", -1, &item, nullptr);
  const std::string items = sample_order()["items"].dump();
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // A fresh id in each pass keeps the primary key and the unique order number from colliding;
    // generating it counts towards the time.
    std::string id = new_uuid_v4();
    std::string number = "ORD-" + id;
    sqlite3_step(begin);
    sqlite3_reset(begin);
    // The length -1 makes SQLite read up to the terminating NUL, and SQLITE_TRANSIENT makes it
    // take its own copy of the text.
    sqlite3_bind_text(order, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(order, 2, number.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(order, 3, items.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(order) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    // A stepped statement must be reset before the next pass binds to it again; without that,
    // sqlite3_bind_text fails with SQLITE_MISUSE.
    sqlite3_reset(order);
    std::string item_id = new_uuid_v4();
    sqlite3_bind_text(item, 1, item_id.c_str(), -1, SQLITE_TRANSIENT);
    // The queue row points back to the order through the order's id, while its own key is a
    // separate UUID.
    sqlite3_bind_text(item, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(item, 3, items.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(item) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(item);
    // With WAL and synchronous=FULL the log is synced to disk here, so the commit has to stay
    // inside the timed span.
    sqlite3_step(commit);
    sqlite3_reset(commit);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  // Statements are finalized first, because sqlite3_close refuses with SQLITE_BUSY while any
  // remain and leaves the connection open.
  for (auto* s : {begin, commit, order, item}) sqlite3_finalize(s);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
  report_latency(state, micros);
}
BENCHMARK(BM_RawSqliteOrderAndOutbox)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The host's two rows, byte for byte as the host writes them, with the host's
// statements on a file migrated by the host: same columns, indexes, pragmas
// and transaction, but no order-number check and no JSON work.
void BM_RawSqliteSameSchema(benchmark::State& state) {
  BenchFolder dir("raw-same");
  // Opening through the host creates and migrates the file. This handle stays open during the run,
  // so the raw connection below is a second one on the same database.
  auto migrated = open_local_database(dir.path());
  if (!migrated) {
    state.SkipWithError(migrated.error().c_str());
    return;
  }
  sqlite3* db = nullptr;
  sqlite3_open(migrated->options().file.string().c_str(), &db);
  // foreign_keys and synchronous belong to a connection, not to the file, so the host's settings
  // do not carry over and are set again here.
  sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr,
               nullptr);
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* order = nullptr;
  sqlite3_stmt* item = nullptr;
  sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
  sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
  // ?4 is used twice, so one bound timestamp fills both created_at and updated_at.
  sqlite3_prepare_v2(db,
                     "INSERT INTO orders (id, order_number, table_number, customer_name, customer_phone, "
                     "customer_address, items, total, status, source, staff_member, created_at, updated_at) "
                     "VALUES (?1, ?2, 7, NULL, NULL, NULL, ?3, 13.5, 'pending', 'pos', NULL, ?4, ?4)",
                     -1, &order, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO sync_queue (id, entity_id, entity_type, action, payload, priority, retries, "
                     "queued_at) VALUES (?1, ?2, 'order', 'create', ?3, 2, 0, ?4)",
                     -1, &item, nullptr);
  // The bytes the host writes for the sample order: its items text and sync
  // payload, taken from one order the host stored in a scratch database.
  std::string items;
  std::string payload;
  {
    // The block ends before the timing starts, which closes the scratch database and removes its
    // folder. The database holds a single order, so the SELECTs need no WHERE clause.
    BenchFolder scratch("raw-same-row");
    auto host = *open_local_database(scratch.path());
    if (auto r = create_order_local_first(host, *read_json<Order>(sample_order())); !r) {
      state.SkipWithError(r.error().c_str());
      return;
    }
    auto row = host.query_one("SELECT items FROM orders");
    // Within this block the name item means the queue row and hides the prepared statement of the
    // same name.
    auto item = host.query_one("SELECT payload FROM sync_queue");
    if (!row || !item || !row->text("items") || !item->text("payload")) {
      state.SkipWithError("the host's sample row cannot be read back");
      return;
    }
    items = *row->text("items");
    payload = *item->text("payload");
  }
  // Taken once, so formatting a timestamp is not timed and all rows share the same one.
  const std::string now = utc_now_rfc3339();
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::string id = new_uuid_v4();
    std::string number = "ORD-" + id;
    sqlite3_step(begin);
    sqlite3_reset(begin);
    sqlite3_bind_text(order, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(order, 2, number.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(order, 3, items.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(order, 4, now.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(order) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(order);
    std::string item_id = new_uuid_v4();
    sqlite3_bind_text(item, 1, item_id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(item, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    // Binds the host's real sync payload, where the minimal-schema benchmark reuses the items text
    // for this column.
    sqlite3_bind_text(item, 3, payload.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(item, 4, now.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(item) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(item);
    sqlite3_step(commit);
    sqlite3_reset(commit);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  // As in the minimal benchmark, statements go before the connection, and the connection before
  // dir removes the files.
  for (auto* s : {begin, commit, order, item}) sqlite3_finalize(s);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
  report_latency(state, micros);
}
BENCHMARK(BM_RawSqliteSameSchema)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
