// The local database pool, a managed state under the argument key `db`.
//
// `DbState` is a shared handle to one pool of at most 5 SQLite connections
// (copies share the pool). `acquire()` hands out a `DbConnection`, an RAII
// handle that goes back to the pool when it is destroyed; waiters are served
// in arrival order and give up after the acquire time-out (30 s) with
// kPoolTimedOutText. Every statement runs with bound parameters through
// `execute` / `query`; `DbTransaction` groups statements that must be written
// together. Errors are the database's own text (sqlite3_errmsg).
//
// Each connection: the file created when missing, foreign keys on, WAL
// journal with synchronous=FULL (a committed write survives a killed process
// or a power cut), 5 s busy time-out, up to 100 cached prepared statements.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/result.hpp"

struct sqlite3;

namespace cvl {

inline constexpr std::string_view kPoolTimedOutText = "pool timed out while waiting for an open connection";
inline constexpr std::string_view kNoRowsText = "no rows returned by a query that expected to return at least one row";

// One bound parameter or column value: NULL, integer, real or text.
class SqlValue {
 public:
  SqlValue() = default;
  SqlValue(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  SqlValue(T v) : v_(static_cast<std::int64_t>(v)) {}             // NOLINT(google-explicit-constructor)
  SqlValue(bool v) : v_(static_cast<std::int64_t>(v ? 1 : 0)) {}  // NOLINT(google-explicit-constructor)
  SqlValue(double v) : v_(v) {}                                   // NOLINT(google-explicit-constructor)
  SqlValue(std::string v) : v_(std::move(v)) {}                   // NOLINT(google-explicit-constructor)
  SqlValue(std::string_view v) : v_(std::string(v)) {}            // NOLINT(google-explicit-constructor)
  SqlValue(const char* v) : v_(std::string(v)) {}                 // NOLINT(google-explicit-constructor)
  template <class T>
  SqlValue(const std::optional<T>& v) {  // NOLINT(google-explicit-constructor)
    if (v) *this = SqlValue(*v);
  }

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&v_); }
  const double* real() const { return std::get_if<double>(&v_); }
  const std::string* text() const { return std::get_if<std::string>(&v_); }
  // An integer or real column as a double.
  std::optional<double> number() const;

  const std::variant<std::monostate, std::int64_t, double, std::string>& raw() const { return v_; }

 private:
  std::variant<std::monostate, std::int64_t, double, std::string> v_;
};

using SqlParams = std::vector<SqlValue>;

// One result row; values are looked up by column name (or index).
class SqlRow {
 public:
  SqlRow(std::shared_ptr<const std::vector<std::string>> names, std::vector<SqlValue> values)
      : names_(std::move(names)), values_(std::move(values)) {}

  const std::vector<std::string>& names() const { return *names_; }
  std::size_t size() const { return values_.size(); }
  const SqlValue& at(std::size_t index) const { return values_.at(index); }
  // The value of the first column named `name`, or nullptr when there is none.
  const SqlValue* find(std::string_view name) const;
  // Convenience: the column's text / integer, nullopt when NULL, missing or of another type.
  std::optional<std::string> text(std::string_view name) const;
  std::optional<std::int64_t> integer(std::string_view name) const;

 private:
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<SqlValue> values_;
};

class DbPool;
struct PooledConnection;

// A connection borrowed from the pool; returned when destroyed. Use from one
// thread at a time.
class DbConnection {
 public:
  DbConnection(DbConnection&& other) noexcept;
  DbConnection& operator=(DbConnection&&) = delete;
  ~DbConnection();

  // Runs one statement; answers the number of rows it changed.
  Result<std::int64_t> execute(std::string_view sql, const SqlParams& params = {});
  // Runs one statement and collects its rows.
  Result<std::vector<SqlRow>> query(std::string_view sql, const SqlParams& params = {});
  // The first row, or kNoRowsText when the statement answers none.
  Result<SqlRow> query_one(std::string_view sql, const SqlParams& params = {});
  // Runs a text of several statements without parameters (schema work).
  Status execute_script(std::string_view sql);

  sqlite3* raw() const;

 private:
  friend class DbPool;
  friend class DbState;
  DbConnection(std::shared_ptr<DbPool> pool, std::unique_ptr<PooledConnection> conn);
  std::shared_ptr<DbPool> pool_;
  std::unique_ptr<PooledConnection> conn_;
};

// BEGIN IMMEDIATE ... COMMIT on one connection. Taking the write lock at the
// start serialises writers, so a check-then-insert inside it cannot race.
// Destroyed without commit(): rolled back.
class DbTransaction {
 public:
  static Result<DbTransaction> begin(DbConnection& conn);
  DbTransaction(DbTransaction&& other) noexcept : conn_(other.conn_) { other.conn_ = nullptr; }
  DbTransaction& operator=(DbTransaction&&) = delete;
  ~DbTransaction();
  Status commit();

 private:
  explicit DbTransaction(DbConnection* conn) : conn_(conn) {}
  DbConnection* conn_;
};

struct DbOptions {
  std::filesystem::path file;
  unsigned max_connections = 5;
  std::chrono::milliseconds acquire_timeout{30000};
  std::chrono::milliseconds busy_timeout{5000};
  std::chrono::seconds idle_timeout{600};
  std::chrono::seconds max_lifetime{1800};
  unsigned statement_cache = 100;
};

class DbState {
 public:
  // Opens the pool and its first connection, so that a file that cannot be
  // opened fails here. Error: the database's text.
  static Result<DbState> open(const DbOptions& options);

  // Waits (fairly, up to the acquire time-out) for a free connection.
  Result<DbConnection> acquire() const;

  // One statement on a connection of its own.
  Result<std::int64_t> execute(std::string_view sql, const SqlParams& params = {}) const;
  Result<std::vector<SqlRow>> query(std::string_view sql, const SqlParams& params = {}) const;
  Result<SqlRow> query_one(std::string_view sql, const SqlParams& params = {}) const;

  const DbOptions& options() const;

  // Whether `orders` has the `payload` column of an older layout. Learnt once,
  // at migration, so that an insert need not ask SQLite each time; empty on a
  // pool whose schema nobody has read yet.
  std::optional<bool> orders_payload_column() const;
  void note_orders_payload_column(bool present) const;

 private:
  explicit DbState(std::shared_ptr<DbPool> pool) : pool_(std::move(pool)) {}
  std::shared_ptr<DbPool> pool_;
};

}  // namespace cvl
