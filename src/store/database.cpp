/*
 * Runs SQL on a SQLite file through a pool of connections, each with its own cache of prepared
 * statements. A DbState call takes a connection from the pool, runs through run_statement and
 * gives the connection back when its DbConnection handle is destroyed. The pool's mutex guards the
 * idle list, the open count and the queue of waiters, but is not held while SQL runs or a file is
 * opened. Transactions need one DbConnection for their whole length.
 */
#include "store/database.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <unordered_map>

namespace cvl {

// ---- values and rows ----

std::optional<double> SqlValue::number() const {
  // Large integers may lose precision here: a double holds whole numbers exactly only up to 2^53.
  if (auto i = integer()) return static_cast<double>(*i);
  if (auto r = real()) return *r;
  return std::nullopt;
}

// With two columns of the same name, as a join can give, the first one wins.
const SqlValue* SqlRow::find(std::string_view name) const {
  for (std::size_t i = 0; i < names_->size() && i < values_.size(); ++i)
    if ((*names_)[i] == name) return &values_[i];
  return nullptr;
}

// There is no conversion: a missing column, an SQL NULL and a value of another type all give none.
std::optional<std::string> SqlRow::text(std::string_view name) const {
  const SqlValue* v = find(name);
  if (v == nullptr || v->text() == nullptr) return std::nullopt;
  return *v->text();
}

std::optional<std::int64_t> SqlRow::integer(std::string_view name) const {
  const SqlValue* v = find(name);
  if (v == nullptr || v->integer() == nullptr) return std::nullopt;
  return *v->integer();
}

// ---- one pooled connection with its statement cache ----

struct PooledConnection {
  sqlite3* db = nullptr;
  unsigned cache_limit = 100;
  // Most recently used at the front.
  std::list<std::pair<std::string, sqlite3_stmt*>> lru;
  // Points into lru. List iterators stay valid when nodes are moved by splice, so an entry changes
  // only when its node is removed.
  std::unordered_map<std::string, std::list<std::pair<std::string, sqlite3_stmt*>>::iterator> cache;
  std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_used = created;

  ~PooledConnection() {
    // Statements belong to the connection, so they are finalized before it is closed.
    for (auto& [sql, stmt] : lru) sqlite3_finalize(stmt);
    if (db != nullptr) sqlite3_close_v2(db);
  }

  std::string last_error() const { return sqlite3_errmsg(db); }

  // A cached text gives back the same statement object, so the same SQL must not be started again
  // on this connection while it is still running.
  Result<sqlite3_stmt*> prepare(std::string_view sql) {
    std::string key(sql);
    if (auto it = cache.find(key); it != cache.end()) {
      lru.splice(lru.begin(), lru, it->second);
      return it->second->second;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, key.c_str(), static_cast<int>(key.size()), &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return error(last_error());
    }
    // SQLite reports success without a statement for text that is blank or only a comment.
    if (stmt == nullptr) return error("empty statement");
    if (cache_limit == 0) return stmt;  // caller finalizes through release()
    if (lru.size() >= cache_limit) {
      // At a limit of 100, the 101st distinct text evicts the least recently used. The map entry
      // goes before the list node, because the key passed to erase lives in that node.
      sqlite3_finalize(lru.back().second);
      cache.erase(lru.back().first);
      lru.pop_back();
    }
    lru.emplace_front(key, stmt);
    cache[key] = lru.begin();
    return stmt;
  }

  void release(sqlite3_stmt* stmt) {
    if (cache_limit == 0) {
      sqlite3_finalize(stmt);
      return;
    }
    // A reset ends the statement's hold on its read snapshot, and clearing the bindings keeps old
    // values out of the next run, where an unbound parameter must read as NULL.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

namespace {

Status bind_all(sqlite3_stmt* stmt, sqlite3* db, const SqlParams& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite counts parameters from 1, so params[0] binds to ?1. A value too many fails with a
    // range error; a missing one stays NULL.
    int index = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    const auto& v = params[i].raw();
    if (std::holds_alternative<std::monostate>(v)) {
      rc = sqlite3_bind_null(stmt, index);
    } else if (auto n = std::get_if<std::int64_t>(&v)) {
      rc = sqlite3_bind_int64(stmt, index, *n);
    } else if (auto d = std::get_if<double>(&v)) {
      rc = sqlite3_bind_double(stmt, index, *d);
    } else {
      const auto& s = std::get<std::string>(v);
      // SQLITE_TRANSIENT makes SQLite copy the text, so the parameters need not outlive the
      // binding.
      rc = sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) return error(sqlite3_errmsg(db));
  }
  return ok_status();
}

SqlValue column_value(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return SqlValue(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
      return SqlValue(sqlite3_column_double(stmt, i));
    case SQLITE_NULL:
      return SqlValue();
    default: {
      // Text and blobs both end up here. The text is fetched before its length, since fetching may
      // convert it and change the byte count. Using the length keeps embedded zero bytes; an empty
      // blob gives a null pointer.
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      int n = sqlite3_column_bytes(stmt, i);
      return SqlValue(std::string(p != nullptr ? p : "", static_cast<std::size_t>(n)));
    }
  }
}

// Runs a prepared statement to its end, collecting rows when asked.
template <class OnRow>
Status run_statement(PooledConnection& c, std::string_view sql, const SqlParams& params, OnRow on_row) {
  CVL_TRY(stmt, c.prepare(sql));
  // Releases the statement on every way out, including a failed binding. Error texts are built
  // before the releaser runs, so the reset cannot change them.
  struct Releaser {
    PooledConnection& c;
    sqlite3_stmt* s;
    ~Releaser() { c.release(s); }
  } releaser{c, stmt};
  CVL_TRY(bound, bind_all(stmt, c.db, params));
  (void)bound;
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      on_row(stmt);
      continue;
    }
    if (rc == SQLITE_DONE) return ok_status();
    return error(c.last_error());
  }
}

}  // namespace

// ---- the pool ----

class DbPool : public std::enable_shared_from_this<DbPool> {
 public:
  explicit DbPool(DbOptions options) : options_(std::move(options)) {}

  const DbOptions& options() const { return options_; }

  // -1 unknown, else 0 or 1.
  std::atomic<int> orders_payload_column{-1};

  Result<std::unique_ptr<PooledConnection>> open_connection() const {
    auto c = std::make_unique<PooledConnection>();
    c->cache_limit = options_.statement_cache;
    // NOMUTEX turns off SQLite's own lock per connection, so a connection may be used by only one
    // thread at a time; the pool lends each to one holder.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(options_.file.string().c_str(), &c->db, flags, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still leaves a handle, which carries the message and is closed by
      // the connection's destructor.
      std::string text = c->db != nullptr ? sqlite3_errmsg(c->db) : sqlite3_errstr(rc);
      return error(text);
    }
    sqlite3_extended_result_codes(c->db, 1);
    sqlite3_busy_timeout(c->db, static_cast<int>(options_.busy_timeout.count()));
    // WAL with FULL sync: every commit is on disk before it returns, and
    // readers never block the writer.
    char* message = nullptr;
    rc = sqlite3_exec(c->db, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr,
                      nullptr, &message);
    if (rc != SQLITE_OK) {
      std::string text = message != nullptr ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
      return error(text);
    }
    return c;
  }

  // Callers are served in order of arrival: a ticket may go only when it is at the front and a
  // connection is idle or may still be opened.
  Result<std::unique_ptr<PooledConnection>> take() {
    auto deadline = std::chrono::steady_clock::now() + options_.acquire_timeout;
    std::unique_lock lock(mutex_);
    std::uint64_t ticket = next_ticket_++;
    waiters_.push_back(ticket);
    bool ready = cv_.wait_until(lock, deadline, [&] {
      return waiters_.front() == ticket && (!idle_.empty() || open_ < options_.max_connections);
    });
    if (!ready) {
      // A ticket that gave up must leave the queue, or those behind it would never reach the
      // front. All waiters are woken because only the new front one can go on.
      waiters_.erase(std::find(waiters_.begin(), waiters_.end(), ticket));
      cv_.notify_all();
      return error(std::string(kPoolTimedOutText));
    }
    waiters_.pop_front();
    std::unique_ptr<PooledConnection> conn;
    auto now = std::chrono::steady_clock::now();
    // The most recently returned connection is tried first. With 5 open and 2 idle but expired,
    // both are closed and the count drops to 3, then the line after the loop reserves a place,
    // making 4.
    while (!idle_.empty()) {
      conn = std::move(idle_.back());
      idle_.pop_back();
      if (now - conn->created < options_.max_lifetime && now - conn->last_used < options_.idle_timeout) break;
      conn.reset();  // too old or idle too long: closed, a fresh one is opened
      --open_;
    }
    // The place is counted before the lock is released, so other threads cannot exceed the limit
    // while this one opens the file.
    if (!conn) ++open_;
    cv_.notify_all();
    lock.unlock();
    if (conn) return conn;
    auto fresh = open_connection();
    if (!fresh) {
      lock.lock();
      // Gives up the reserved place and wakes the waiters, who may now open a connection
      // themselves.
      --open_;
      cv_.notify_all();
    }
    return fresh;
  }

  void give_back(std::unique_ptr<PooledConnection> conn) {
    // A connection must never come back inside a transaction.
    if (sqlite3_get_autocommit(conn->db) == 0) sqlite3_exec(conn->db, "ROLLBACK", nullptr, nullptr, nullptr);
    conn->last_used = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // The open count stays the same, since idle connections are part of it.
    idle_.push_back(std::move(conn));
    cv_.notify_all();
  }

 private:
  DbOptions options_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<PooledConnection>> idle_;
  // Connections lent out, idle or just being opened.
  unsigned open_ = 0;
  std::deque<std::uint64_t> waiters_;
  std::uint64_t next_ticket_ = 0;
};

// ---- connection handle ----

DbConnection::DbConnection(std::shared_ptr<DbPool> pool, std::unique_ptr<PooledConnection> conn)
    : pool_(std::move(pool)), conn_(std::move(conn)) {}

// Leaves the source empty, so its destructor gives nothing back and the connection returns to the
// pool once.
DbConnection::DbConnection(DbConnection&& other) noexcept
    : pool_(std::move(other.pool_)), conn_(std::move(other.conn_)) {}

DbConnection::~DbConnection() {
  if (pool_ && conn_) pool_->give_back(std::move(conn_));
}

sqlite3* DbConnection::raw() const { return conn_->db; }

Result<std::int64_t> DbConnection::execute(std::string_view sql, const SqlParams& params) {
  CVL_TRY(done, run_statement(*conn_, sql, params, [](sqlite3_stmt*) {}));
  (void)done;
  // Meaningful after INSERT, UPDATE or DELETE; other statements leave the count of an earlier one
  // in place.
  return static_cast<std::int64_t>(sqlite3_changes64(conn_->db));
}

Result<std::vector<SqlRow>> DbConnection::query(std::string_view sql, const SqlParams& params) {
  std::vector<SqlRow> rows;
  std::shared_ptr<std::vector<std::string>> names;
  CVL_TRY(done, run_statement(*conn_, sql, params, [&](sqlite3_stmt* stmt) {
            int n = sqlite3_column_count(stmt);
            // The names are built at the first row and shared by all rows of the result, so no row
            // carries its own copy.
            if (!names) {
              names = std::make_shared<std::vector<std::string>>();
              for (int i = 0; i < n; ++i) names->emplace_back(sqlite3_column_name(stmt, i));
            }
            std::vector<SqlValue> values;
            values.reserve(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) values.push_back(column_value(stmt, i));
            rows.emplace_back(names, std::move(values));
          }));
  (void)done;
  return rows;
}

Result<SqlRow> DbConnection::query_one(std::string_view sql, const SqlParams& params) {
  // All rows are read and the first is kept, so a query that may match many should carry its own
  // LIMIT.
  CVL_TRY(rows, query(sql, params));
  if (rows.empty()) return error(std::string(kNoRowsText));
  return std::move(rows.front());
}

// Runs several statements in one text, past the cache and without parameters. It stops at the
// first failure, and what ran before stays unless the script opened a transaction.
Status DbConnection::execute_script(std::string_view sql) {
  char* message = nullptr;
  std::string text(sql);
  int rc = sqlite3_exec(conn_->db, text.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return ok_status();
  std::string err = message != nullptr ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return error(err);
}

// ---- transaction ----

Result<DbTransaction> DbTransaction::begin(DbConnection& conn) {
  // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
  // halfway through, at the first write.
  CVL_TRY(started, conn.execute("BEGIN IMMEDIATE"));
  (void)started;
  // Only a pointer is kept, so the connection must outlive the transaction.
  return DbTransaction(&conn);
}

DbTransaction::~DbTransaction() {
  // SQLite may have rolled back by itself after some errors; the autocommit check avoids a second
  // ROLLBACK then.
  if (conn_ != nullptr && sqlite3_get_autocommit(conn_->raw()) == 0) (void)conn_->execute("ROLLBACK");
}

Status DbTransaction::commit() {
  if (conn_ == nullptr) return error("transaction already finished");
  auto r = conn_->execute("COMMIT");
  if (!r) return r.take_error();  // still open: the destructor rolls it back
  conn_ = nullptr;
  return ok_status();
}

// ---- pool handle ----

Result<DbState> DbState::open(const DbOptions& options) {
  auto pool = std::make_shared<DbPool>(options);
  CVL_TRY(first, pool->take());
  // The first connection proves the file can be opened; keep it in the pool.
  pool->give_back(std::move(first));
  return DbState(std::move(pool));
}

Result<DbConnection> DbState::acquire() const {
  CVL_TRY(conn, pool_->take());
  return DbConnection(pool_, std::move(conn));
}

// Each call on the pool handle may get a different connection, so a BEGIN sent this way would not
// cover the next call. A caller already holding a connection takes a second one here, and with a
// limit of 1 waits until the timeout.
Result<std::int64_t> DbState::execute(std::string_view sql, const SqlParams& params) const {
  CVL_TRY(conn, acquire());
  return conn.execute(sql, params);
}

Result<std::vector<SqlRow>> DbState::query(std::string_view sql, const SqlParams& params) const {
  CVL_TRY(conn, acquire());
  return conn.query(sql, params);
}

Result<SqlRow> DbState::query_one(std::string_view sql, const SqlParams& params) const {
  CVL_TRY(conn, acquire());
  return conn.query_one(sql, params);
}

const DbOptions& DbState::options() const { return pool_->options(); }

// None means not looked up yet. The answer is kept in the pool, so all handles on it share it.
std::optional<bool> DbState::orders_payload_column() const {
  int known = pool_->orders_payload_column.load(std::memory_order_relaxed);
  if (known < 0) return std::nullopt;
  return known == 1;
}

void DbState::note_orders_payload_column(bool present) const {
  // Relaxed order is enough, because the flag stands alone and no other data is published through
  // it.
  pool_->orders_payload_column.store(present ? 1 : 0, std::memory_order_relaxed);
}

}  // namespace cvl
