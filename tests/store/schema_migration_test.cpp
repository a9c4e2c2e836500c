/*
 * Puts database files in different states on disk, takes them through start-up and inspects what
 * comes out: tables, columns, indexes, rewritten rows, error texts and file permissions. Older
 * layouts are written through a plain DbState::open, which leaves them unmigrated, and then opened
 * again by the start-up path. That works only while the seeded file has the name start-up looks
 * for, corvella.local.sqlite. Each test has a temporary folder of its own, so no state passes
 * between them.
 */
#include "store/schema_migration.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "common/private_files.hpp"
#include "common/runtime.hpp"
#include "store/database_setup.hpp"
#include "store_fixture.hpp"
#include "support/captured_output.hpp"

namespace cvl {
namespace {

// The query must return a column called `name` without nulls, because each value is unwrapped
// unchecked. The set drops order and duplicates, so results compare directly with a literal set.
std::set<std::string> names(const DbState& db, const std::string& sql) {
  std::set<std::string> out;
  auto rows = db.query(sql);
  EXPECT_TRUE(rows.ok());
  for (const auto& row : *rows) out.insert(*row.text("name"));
  return out;
}

// The table name is pasted into the SQL, so pass fixed names only. A table that does not exist
// gives an empty set, not an error.
std::set<std::string> columns(const DbState& db, const std::string& table) {
  return names(db, "SELECT name FROM pragma_table_info('" + table + "')");
}

// Sorting by name makes two dumps comparable as text. SQLite keeps no SQL for the indexes it
// creates itself, hence the empty string in place of null.
std::string schema_dump(const DbState& db) {
  std::string out;
  auto rows = db.query("SELECT type, name, sql FROM sqlite_master ORDER BY name");
  for (const auto& row : *rows) out += row.text("name").value_or("") + ":" + row.text("sql").value_or("") + "\n";
  return out;
}

TEST(SchemaMigration, NewFileGetsEveryTableAndIndex) {
  testing::TempFolder dir;
  // Neither `nested` nor `folder` exists yet, so opening has to create the whole path.
  auto db = testing::open_migrated(dir.path() / "nested" / "folder");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "nested" / "folder" / "corvella.local.sqlite"));
  // The sets are compared whole, so a table or index added to the schema must be added here too.
  EXPECT_EQ(
      names(db, "SELECT name FROM sqlite_master WHERE type = 'table'"),
      (std::set<std::string>{"orders", "print_jobs", "products", "reservations", "staff", "sync_queue", "tables"}));
  std::set<std::string> indexes;
  // SQLite makes its own sqlite_autoindex entries for PRIMARY KEY and UNIQUE columns. They are
  // left out so that only indexes the schema names are compared.
  for (const auto& n : names(db, "SELECT name FROM sqlite_master WHERE type = 'index'"))
    if (n.rfind("sqlite_autoindex", 0) != 0) indexes.insert(n);
  // The UNIQUE column of a new orders table does the work of idx_orders_order_number.
  EXPECT_EQ(indexes,
            (std::set<std::string>{"idx_orders_created_at", "idx_orders_server_order_id", "idx_orders_status",
                                   "idx_print_jobs_status", "idx_reservations_date", "idx_reservations_table",
                                   "idx_sync_queue_entity", "idx_sync_queue_next_attempt", "idx_sync_queue_priority"}));
  EXPECT_TRUE(columns(db, "orders").count("server_order_id"));
  EXPECT_TRUE(columns(db, "reservations").count("payload"));
  EXPECT_TRUE(columns(db, "reservations").count("restaurant_id"));
  EXPECT_EQ(columns(db, "sync_queue").size(), 12u);
  EXPECT_EQ(columns(db, "print_jobs").size(), 12u);

  // A second start changes nothing.
  const std::string before = schema_dump(db);
  // open_migrated has already run the migration, so this call meets a finished schema. The
  // comparison covers the SQL of tables and indexes, not the rows.
  ASSERT_TRUE(migrate_local_database(db).ok());
  EXPECT_EQ(schema_dump(db), before);
}

// A file from an early layout: orders without numbers or times, equal id
// prefixes, and an outbox without entity ids or retry columns.
void write_old_layout(const std::filesystem::path& file) {
  // Opened without the start-up steps, so the file keeps exactly the layout written below. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  DbOptions options;
  options.file = file;
  auto db = DbState::open(options);
  ASSERT_TRUE(db.ok());
  auto conn = db->acquire();
  ASSERT_TRUE(conn->execute_script(R"(
    CREATE TABLE orders (id TEXT PRIMARY KEY, status TEXT NOT NULL DEFAULT 'pending');
    INSERT INTO orders (id, status) VALUES ('abcdef-1', 'ready'), ('abcdef-2', 'pending'), ('zz9', 'served');
    CREATE TABLE reservations (id TEXT PRIMARY KEY, customer_name TEXT NOT NULL, customer_phone TEXT NOT NULL,
      party_size INTEGER NOT NULL, status TEXT NOT NULL DEFAULT 'confirmed', created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL);
    CREATE TABLE sync_queue (id TEXT PRIMARY KEY, entity_type TEXT NOT NULL, action TEXT NOT NULL,
      payload TEXT NOT NULL, retries INTEGER NOT NULL DEFAULT 0, queued_at TEXT NOT NULL);
    INSERT INTO sync_queue (id, entity_type, action, payload, queued_at) VALUES ('q1', 'order', 'create', '{}', 'x');
  )")
                  .ok());
}

TEST(SchemaMigration, OldLayoutIsBroughtUpToDate) {
  testing::TempFolder dir;
  write_old_layout(dir.path() / "corvella.local.sqlite");
  auto db = testing::open_migrated(dir.path());

  // The old orders table had only `id` and `status`; every column in this list has to be added to
  // a table that already holds rows.
  for (const char* c : {"items", "total", "table_number", "customer_name", "order_number", "created_at", "updated_at",
                        "staff_member", "source", "synced_at", "server_order_id"})
    EXPECT_TRUE(columns(db, "orders").count(c)) << c;
  // Equal six-character prefixes were made distinct, so the unique index exists.
  auto numbers = db.query("SELECT id, order_number, items, total, created_at, source FROM orders ORDER BY id");
  // A missing number is built from the first six characters of the id. 'abcdef-1' and 'abcdef-2'
  // both give ORD-abcdef, so the second gets a suffix, while the shorter 'zz9' is used whole.
  ASSERT_EQ(numbers->size(), 3u);
  EXPECT_EQ((*numbers)[0].text("order_number"), "ORD-abcdef");
  EXPECT_EQ((*numbers)[1].text("order_number"), "ORD-abcdef-2");
  EXPECT_EQ((*numbers)[2].text("order_number"), "ORD-zz9");
  EXPECT_EQ((*numbers)[0].text("items"), "[]");
  EXPECT_EQ((*numbers)[0].text("source"), "pos");
  EXPECT_FALSE((*numbers)[0].text("created_at").value_or("").empty());
  EXPECT_TRUE(names(db, "SELECT name FROM sqlite_master WHERE type = 'index'").count("idx_orders_order_number"));
  // Checks that the index really enforces uniqueness: ORD-zz9 belongs to another row, so the
  // update must fail.
  EXPECT_FALSE(db.execute("UPDATE orders SET order_number = 'ORD-zz9' WHERE id = 'abcdef-1'").ok());

  for (const char* c : {"reservation_date", "table_number", "reservation_time", "reservation_end_time"})
    EXPECT_TRUE(columns(db, "reservations").count(c)) << c;
  auto item = db.query_one("SELECT entity_id, priority, max_retries, next_attempt_at FROM sync_queue");
  // An old outbox row has no entity id and takes its own id, q1, instead. The retry columns get
  // their defaults, and the next attempt stays null, so no wait is set.
  EXPECT_EQ(item->text("entity_id"), "q1");
  EXPECT_EQ(item->integer("priority"), 0);
  EXPECT_EQ(item->integer("max_retries"), 3);
  EXPECT_TRUE(item->find("next_attempt_at")->is_null());
}

TEST(SchemaMigration, MissingUniqueIndexFromAnEarlierRunIsRepaired) {
  testing::TempFolder dir;
  {
    // The inner scope closes this unmigrated database before start-up opens the file.
    DbOptions options;
    options.file = dir.path() / "corvella.local.sqlite";
    auto db = DbState::open(options);
    // `order_number` exists but is not UNIQUE, and two rows share ORD-a1. A unique index cannot be
    // created over them until one is renamed, so the repair of the rows has to come before the
    // index.
    ASSERT_TRUE(db->acquire()
                    ->execute_script(R"(
      CREATE TABLE orders (id TEXT PRIMARY KEY, order_number TEXT, items TEXT NOT NULL DEFAULT '[]',
        total REAL NOT NULL DEFAULT 0, status TEXT NOT NULL DEFAULT 'pending', created_at TEXT NOT NULL DEFAULT '',
        updated_at TEXT NOT NULL DEFAULT '');
      INSERT INTO orders (id, order_number) VALUES ('a1', 'ORD-a1'), ('a2', 'ORD-a1');
    )")
                    .ok());
  }
  auto db = testing::open_migrated(dir.path());
  EXPECT_EQ(*db.query_one("SELECT order_number FROM orders WHERE id = 'a2'")->text("order_number"), "ORD-a1-2");
  EXPECT_TRUE(names(db, "SELECT name FROM sqlite_master WHERE type = 'index'").count("idx_orders_order_number"));
}

TEST(SchemaMigration, StartUpFailuresCarryTheirMessage) {
  testing::TempFolder dir;
  // A folder that cannot be created: reported, then the open fails.
  std::filesystem::path blocked = dir.path() / "file";
  { std::ofstream(blocked) << "x"; }
  // The folder failure goes only to stderr, so capturing must start before the call. The result
  // carries just the later failure to open the database.
  cvl::testing_support::capture_stderr();
  // `blocked` is a regular file, so no folder can be made beneath it, whatever the user's rights.
  auto r = open_local_database(blocked / "sub");
  std::string err = cvl::testing_support::captured_stderr();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "failed to open local sqlite db: unable to open database file");
  // Only the start is compared, because the rest is the system's own wording.
  EXPECT_EQ(err.rfind("Failed to create app data dir: ", 0), 0u) << err;

  // A file that is not a database stops at the first statement.
  { std::ofstream(dir.path() / "corvella.local.sqlite") << std::string(4096, 'x'); }
  // The file must not be empty, since SQLite takes an empty file for a new database. It checks the
  // header only when it first reads, so the error comes from the first statement and not from
  // opening.
  auto bad = open_local_database(dir.path());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("failed to open local sqlite db: file is not a database", 0), 0u) << bad.error();
}

// Reads a link's own mode instead of its target's. The mask keeps the set-id and sticky bits too,
// so one of those would also break an exact comparison.
std::filesystem::perms mode_of(const std::filesystem::path& path) {
  return std::filesystem::symlink_status(path).permissions() & std::filesystem::perms::mask;
}

// The store holds customers' names and addresses: its folder and files are
// the station user's alone, when made and again at a start that finds them
// open to others.
TEST(DatabaseSetup, TheStoresFolderAndFilesArePrivate) {
  namespace fs = std::filesystem;
  using fs::perms;
  testing::TempFolder dir;
  const fs::path folder = dir.path() / "station";
  const fs::path file = folder / "corvella.local.sqlite";
  // Checked while open: the WAL and its index go when the last connection closes.
  const auto open_and_check = [&] {
    // Runs twice on the same folder, hence IF NOT EXISTS. The insert makes sure something is
    // written, so that the -wal and -shm files exist when their modes are read.
    auto db = open_local_database(folder);
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(db->execute("CREATE TABLE IF NOT EXISTS t (x)").ok());
    ASSERT_TRUE(db->execute("INSERT INTO t VALUES (1)").ok());
    EXPECT_EQ(mode_of(folder), perms::owner_all);
    for (const char* suffix : {"", "-wal", "-shm"})
      EXPECT_EQ(mode_of(file.string() + suffix), perms::owner_read | perms::owner_write) << suffix;
  };
  open_and_check();
  const perms open_to_all = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  // Loosens the folder to 0755 and the file to 0644, so the second pass shows that start-up
  // tightens existing modes and not just those of files it creates.
  fs::permissions(folder,
                  perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec);
  fs::permissions(file, open_to_all);
  // A WAL left by a station that ended without closing, readable by all.
  { std::ofstream(file.string() + "-wal"); }
  // Set explicitly, because the mode of a newly created file depends on the umask.
  fs::permissions(file.string() + "-wal", open_to_all);
  open_and_check();

  // The web view's storage below the data folder, as an earlier run left it.
  const fs::path web = folder / "webview";
  fs::create_directories(web / "data" / "localstorage");
  { std::ofstream(web / "data" / "localstorage" / "origin.sqlite3") << "x"; }
  const fs::path outside = dir.path() / "outside.txt";
  { std::ofstream(outside) << "x"; }
  // Mode 0604 differs from the 0600 given to private files, so a change made through the link
  // below would show.
  fs::permissions(outside, perms::owner_read | perms::owner_write | perms::others_read);
  fs::create_symlink(outside, web / "link");
  // Has to reach every level: the file checked below lies two folders down. Folders end as 0700
  // and files as 0600.
  make_private_tree(web);
  EXPECT_EQ(mode_of(web / "data" / "localstorage"), perms::owner_all);
  EXPECT_EQ(mode_of(web / "data" / "localstorage" / "origin.sqlite3"), perms::owner_read | perms::owner_write);
  EXPECT_EQ(mode_of(outside), perms::owner_read | perms::owner_write | perms::others_read);  // links are not followed
}

TEST(DatabaseSetup, RegistersTheDatabaseOrEndsTheProgram) {
  testing::TempFolder dir;
  ManagedStates states;
  HostContext context{states, Runtime::instance(), nullptr, dir.path()};
  database_setup(context);
  EXPECT_NE(states.get<DbState>(), nullptr);

  std::filesystem::path blocked = dir.path() / "file";
  { std::ofstream(blocked) << "x"; }
  // This style runs the test binary again for the child process instead of only forking, which
  // matters when other threads may be running. The child repeats the test from its start up to the
  // death check.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Kept in a lambda because the commas in the braces would be split as arguments of the macro
  // below.
  auto setup_in_blocked_folder = [&] {
    ManagedStates other;
    HostContext bad{other, Runtime::instance(), nullptr, blocked / "sub"};
    database_setup(bad);
  };
  // Expects an ordinary exit with code 1, not an abort, and looks for the message in the child's
  // stderr.
  EXPECT_EXIT(setup_in_blocked_folder(), ::testing::ExitedWithCode(1),
              "failed to open local sqlite db: unable to open database file");
}

}  // namespace
}  // namespace cvl
