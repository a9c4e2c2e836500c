/*
 * Checks the SQLite pool on real files in temporary folders: binding and reading values, the
 * settings of its connections, transactions, waiting for a connection and failing to open.
 * Statements run on the pool itself borrow a connection for the call, while a transaction needs
 * one acquired and held until it ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "store/database.hpp"
#include "temp_folder.hpp"

namespace cvl {
namespace {

DbState open_pool(const std::filesystem::path& dir, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  DbOptions options;
  options.file = dir / "pool.sqlite";
  options.acquire_timeout = timeout;
  auto db = DbState::open(options);
  EXPECT_TRUE(db.ok()) << (db ? "" : db.error());
  return std::move(db).value();
}

TEST(DatabasePool, BoundStatementsRoundTripEveryValueKind) {
  testing::TempFolder dir;
  auto db = open_pool(dir.path());
  ASSERT_TRUE(db.execute("CREATE TABLE t (a TEXT, b INTEGER, c REAL, d TEXT)").ok());
  // A quote in a bound text is data, never SQL.
  const std::string tricky = "x'); DROP TABLE t; --";
  // One value of each kind: text, integer, real and null. The answer is the number of rows
  // changed.
  ASSERT_EQ(*db.execute("INSERT INTO t VALUES (?1, ?2, ?3, ?4)", {tricky, 42, 2.5, nullptr}), 1);
  auto row = db.query_one("SELECT * FROM t WHERE a = ?1", {tricky});
  ASSERT_TRUE(row.ok()) << row.error();
  EXPECT_EQ(row->text("a"), tricky);
  EXPECT_EQ(row->integer("b"), 42);
  EXPECT_EQ(row->find("c")->number(), 2.5);
  EXPECT_TRUE(row->find("d")->is_null());
  // An unknown column gives a null pointer, unlike a column that holds NULL, which gives a value
  // whose is_null is true.
  EXPECT_EQ(row->find("nope"), nullptr);

  // No matching row is an error here, not an empty row.
  EXPECT_EQ(db.query_one("SELECT * FROM t WHERE a = ?1", {"absent"}).error(), kNoRowsText);
  EXPECT_EQ(db.execute("INSERT INTO missing VALUES (1)").error(), "no such table: missing");
}

TEST(DatabasePool, ConnectionsAreDurableWal) {
  testing::TempFolder dir;
  auto db = open_pool(dir.path());
  EXPECT_EQ(db.query_one("PRAGMA journal_mode")->text("journal_mode"), "wal");
  EXPECT_EQ(db.query_one("PRAGMA synchronous")->integer("synchronous"), 2);  // FULL
  EXPECT_EQ(db.query_one("PRAGMA foreign_keys")->integer("foreign_keys"), 1);
}

TEST(DatabasePool, TransactionRollsBackUnlessCommitted) {
  testing::TempFolder dir;
  auto db = open_pool(dir.path());
  ASSERT_TRUE(db.execute("CREATE TABLE t (a INTEGER PRIMARY KEY)").ok());
  {
    auto conn = db.acquire();
    ASSERT_TRUE(conn.ok());
    // Declared after conn, so it is destroyed first and can roll back while the connection is
    // still held.
    auto tx = DbTransaction::begin(*conn);
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(conn->execute("INSERT INTO t VALUES (1)").ok());
  }
  EXPECT_EQ(db.query_one("SELECT COUNT(*) AS n FROM t")->integer("n"), 0);
  {
    auto conn = db.acquire();
    auto tx = DbTransaction::begin(*conn);
    ASSERT_TRUE(conn->execute("INSERT INTO t VALUES (2)").ok());
    ASSERT_TRUE(tx->commit().ok());
  }
  EXPECT_EQ(db.query_one("SELECT COUNT(*) AS n FROM t")->integer("n"), 1);
}

// A second of pool wait leaves a loaded machine ample time to run the releaser.
TEST(DatabasePool, SixthWaiterTimesOutThenGetsAFreedConnection) {
  testing::TempFolder dir;
  auto db = open_pool(dir.path(), std::chrono::milliseconds(1000));
  std::vector<DbConnection> held;
  // Five connections are the whole pool, so the next statement finds none to borrow.
  for (int i = 0; i < 5; ++i) {
    auto c = db.acquire();
    ASSERT_TRUE(c.ok()) << c.error();
    held.push_back(std::move(c).value());
  }
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(db.execute("SELECT 1").error(), kPoolTimedOutText);
  // The waiter must use up its whole timeout before it gives up.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));

  // A connection handed back wakes the next waiter.
  std::thread releaser([&] {
    // The short sleep lets the main thread start waiting first, and is far below the 1000 ms
    // limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    held.pop_back();
  });
  EXPECT_TRUE(db.execute("SELECT 1").ok());
  releaser.join();
}

TEST(DatabasePool, UnopenableFileFailsAtOpen) {
  testing::TempFolder dir;
  DbOptions options;
  // SQLite can create a missing file but not the folders above it.
  options.file = dir.path() / "no" / "such" / "folder" / "x.sqlite";
  auto db = DbState::open(options);
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.error(), "unable to open database file");
}

}  // namespace
}  // namespace cvl
