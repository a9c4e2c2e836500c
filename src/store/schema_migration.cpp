/*
 * Brings the local SQLite file to the current table layout, whether it is new or was written with
 * fewer columns. Each table is first created if absent; for orders, reservations and sync_queue
 * the existing columns are then read and the missing ones added, and indexes follow once their
 * columns should exist. All steps share one connection and can be repeated on every start. A
 * required step that fails ends the run with its message, while an optional one is passed over.
 */
#include "store/schema_migration.hpp"

#include <set>
#include <string>

#include "common/clock.hpp"

namespace cvl {

namespace {

// IF NOT EXISTS leaves an existing table as it is, so a column added to this text reaches new
// files only. An older file needs an ALTER step as well, and products, staff, tables and
// print_jobs have none at present.
constexpr const char* kCreateProducts = R"(CREATE TABLE IF NOT EXISTS products (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    price REAL NOT NULL,
    category TEXT NOT NULL,
    description TEXT,
    image_url TEXT,
    is_available INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced_at TEXT
))";

constexpr const char* kCreateStaff = R"(CREATE TABLE IF NOT EXISTS staff (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    email TEXT UNIQUE NOT NULL,
    phone TEXT,
    role TEXT NOT NULL,
    permissions TEXT NOT NULL, -- JSON array
    pin TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced_at TEXT
))";

constexpr const char* kCreateTables = R"(CREATE TABLE IF NOT EXISTS tables (
    id TEXT PRIMARY KEY,
    table_number INTEGER UNIQUE NOT NULL,
    capacity INTEGER NOT NULL,
    status TEXT NOT NULL DEFAULT 'Available',
    current_order_id TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced_at TEXT
))";

// The table has no server_order_id here: a new file also gets it from the ALTER in migrate_orders,
// so the column steps matter for fresh databases too. UNIQUE on order_number makes SQLite build an
// index of its own, which order_number_has_unique_index finds, so no second one is created.
constexpr const char* kCreateOrders = R"(CREATE TABLE IF NOT EXISTS orders (
    id TEXT PRIMARY KEY,
    order_number TEXT UNIQUE NOT NULL,
    table_number INTEGER,
    customer_name TEXT,
    customer_phone TEXT,
    customer_address TEXT,
    items TEXT NOT NULL, -- JSON array of order items
    total REAL NOT NULL,
    status TEXT NOT NULL DEFAULT 'pending',
    source TEXT DEFAULT 'pos', -- pos, website, mobile
    staff_member TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced_at TEXT
))";

// As with orders, two columns, restaurant_id and payload, come from migrate_reservations even in a
// new file.
constexpr const char* kCreateReservations = R"(CREATE TABLE IF NOT EXISTS reservations (
    id TEXT PRIMARY KEY,
    table_number INTEGER NOT NULL,
    customer_name TEXT NOT NULL,
    customer_phone TEXT NOT NULL,
    customer_email TEXT,
    reservation_date TEXT NOT NULL,
    reservation_time TEXT NOT NULL,
    reservation_end_time TEXT,
    party_size INTEGER NOT NULL,
    status TEXT NOT NULL DEFAULT 'confirmed',
    special_requests TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced_at TEXT
))";

constexpr const char* kCreateSyncQueue = R"(CREATE TABLE IF NOT EXISTS sync_queue (
    id TEXT PRIMARY KEY,
    entity_id TEXT, -- local id of the order/reservation being synced
    entity_type TEXT NOT NULL, -- order, reservation, table, staff, product
    action TEXT NOT NULL, -- create, update, delete
    payload TEXT NOT NULL, -- JSON text sent to the cloud
    priority INTEGER NOT NULL DEFAULT 0, -- 0 normal, 1 high, 2 urgent
    retries INTEGER NOT NULL DEFAULT 0,
    max_retries INTEGER NOT NULL DEFAULT 3,
    last_error TEXT,
    queued_at TEXT NOT NULL,
    next_attempt_at TEXT, -- SQLite datetime text; empty means at once
    synced_at TEXT
))";

// The default of 5 for max_retries agrees with the value enqueue_print_job inserts and with the
// fallback used when a job is read; change them together.
constexpr const char* kCreatePrintJobs = R"(CREATE TABLE IF NOT EXISTS print_jobs (
    id TEXT PRIMARY KEY,
    order_id TEXT NOT NULL,
    order_number TEXT,
    template TEXT NOT NULL DEFAULT 'POS',
    payload TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'pending',
    retries INTEGER NOT NULL DEFAULT 0,
    max_retries INTEGER NOT NULL DEFAULT 5,
    last_error TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    printed_at TEXT
))";

// Sorts the statements of a migration into those that may stop it and those that may fail. It only
// borrows the connection, which must outlive it.
class Migration {
 public:
  explicit Migration(DbConnection& conn) : conn_(conn) {}

  // A step start-up depends on: its failure ends the migration.
  Status required(const char* sql, std::string_view message, const SqlParams& params = {}) {
    auto r = conn_.execute(sql, params);
    if (!r) return error(std::string(message) + ": " + r.error());
    return ok_status();
  }

  // A step whose failure is dropped.
  bool optional(const char* sql, const SqlParams& params = {}) { return conn_.execute(sql, params).ok(); }

  // The table's column names; a failed read counts as no columns.
  std::set<std::string> columns(const char* pragma) {
    std::set<std::string> names;
    auto rows = conn_.query(pragma);
    // With an empty set every column looks missing and each ALTER is tried. SQLite refuses to add
    // a column that exists, and optional() drops that error, so a failed read does no harm to
    // existing columns.
    if (!rows) return names;
    for (const auto& row : *rows)
      if (auto name = row.text("name")) names.insert(*name);
    return names;
  }

  // An unreadable result is an error and not 0, so each caller decides what not knowing means.
  Result<std::int64_t> count(const char* sql) {
    CVL_TRY(row, conn_.query_one(sql));
    if (row.size() == 0 || row.at(0).integer() == nullptr) return error("unreadable count");
    return *row.at(0).integer();
  }

 private:
  DbConnection& conn_;
};

// Old files may hold equal order numbers (the first fill used only six
// characters of the id); suffix every repeat with its rowid until all are
// distinct, so that the unique index can be built.
void make_order_numbers_distinct(Migration& m) {
  // One pass may not be enough, because a suffixed number can equal one already stored. If rows 1
  // and 2 hold 'A' and row 3 holds 'A-2', the first pass turns row 2 into 'A-2', and the second
  // turns row 3 into 'A-2-3'. The bound ends the loop even when the UPDATE fails each time, since
  // its error is dropped.
  for (int pass = 0; pass < 8; ++pass) {
    // Nulls are left out here and in the UPDATE because a SQLite unique index accepts any number
    // of them.
    auto dups = m.count(
        "SELECT COUNT(*) FROM (SELECT order_number FROM orders WHERE order_number IS NOT NULL "
        "GROUP BY order_number HAVING COUNT(*) > 1)");
    if (!dups || *dups == 0) return;
    // The lowest rowid of each group keeps its number unchanged.
    m.optional(
        "UPDATE orders SET order_number = order_number || '-' || rowid WHERE order_number IS NOT NULL AND rowid NOT IN "
        "(SELECT MIN(rowid) FROM orders WHERE order_number IS NOT NULL GROUP BY order_number)");
  }
}

// Counts only unique indexes whose single column is order_number; one over several columns would
// still allow equal numbers. A failed count reads as no index, which leads to the repair, and that
// changes nothing when the numbers are already distinct.
bool order_number_has_unique_index(Migration& m) {
  auto n = m.count(
      "SELECT COUNT(*) FROM pragma_index_list('orders') AS il WHERE il.\"unique\" = 1 "
      "AND (SELECT COUNT(*) FROM pragma_index_info(il.name)) = 1 "
      "AND (SELECT name FROM pragma_index_info(il.name)) = 'order_number'");
  return n && *n > 0;
}

Status migrate_orders(Migration& m, const DbState& db) {
  if (auto s_ = m.required(kCreateOrders, "failed creating orders table"); !s_) return s_;
  auto cols = m.columns("PRAGMA table_info(orders)");
  // No step below adds or drops `payload`.
  db.note_orders_payload_column(cols.count("payload") > 0);
  // Answers from the snapshot in `cols`, which is not refreshed as columns are added below.
  auto missing = [&](const char* name) { return cols.count(name) == 0; };
  // SQLite adds a NOT NULL column only with a non-null default; existing orders then read as
  // having an empty item list.
  if (missing("items")) m.optional("ALTER TABLE orders ADD COLUMN items TEXT NOT NULL DEFAULT '[]'");
  if (missing("total")) m.optional("ALTER TABLE orders ADD COLUMN total REAL NOT NULL DEFAULT 0");
  if (missing("table_number")) m.optional("ALTER TABLE orders ADD COLUMN table_number INTEGER");
  if (missing("customer_name")) m.optional("ALTER TABLE orders ADD COLUMN customer_name TEXT");
  if (missing("customer_phone")) m.optional("ALTER TABLE orders ADD COLUMN customer_phone TEXT");
  if (missing("customer_address")) m.optional("ALTER TABLE orders ADD COLUMN customer_address TEXT");
  if (missing("order_number")) {
    // SQLite cannot add a column declared UNIQUE, so uniqueness comes from the separate index. The
    // order is fixed: fill, make distinct, then index. An id 'a1b2c3d4' gives 'ORD-a1b2c3', so ids
    // that share six characters collide, and the index could not be built over them.
    m.optional("ALTER TABLE orders ADD COLUMN order_number TEXT");
    m.optional("UPDATE orders SET order_number = 'ORD-' || substr(id, 1, 6) WHERE order_number IS NULL");
    make_order_numbers_distinct(m);
    m.optional("CREATE UNIQUE INDEX IF NOT EXISTS idx_orders_order_number ON orders(order_number)");
  } else if (!order_number_has_unique_index(m)) {
    // A file whose earlier migration could not build the index because of
    // equal numbers: repair it now.
    make_order_numbers_distinct(m);
    m.optional("CREATE UNIQUE INDEX IF NOT EXISTS idx_orders_order_number ON orders(order_number)");
  }
  // SQLite cannot add a column with a non-constant default: add it with an
  // empty constant, then stamp the existing rows with the migration time.
  const std::string now = utc_now_rfc3339();
  // The && ties the stamp to a column that was really added. If it only looked missing after a
  // failed read, the ALTER fails and the stored rows are left alone.
  if (missing("created_at") && m.optional("ALTER TABLE orders ADD COLUMN created_at TEXT NOT NULL DEFAULT ''"))
    m.optional("UPDATE orders SET created_at = ?1 WHERE created_at = ''", {now});
  if (missing("updated_at") && m.optional("ALTER TABLE orders ADD COLUMN updated_at TEXT NOT NULL DEFAULT ''"))
    m.optional("UPDATE orders SET updated_at = ?1 WHERE updated_at = ''", {now});
  if (missing("staff_member")) m.optional("ALTER TABLE orders ADD COLUMN staff_member TEXT");
  if (missing("source")) m.optional("ALTER TABLE orders ADD COLUMN source TEXT DEFAULT 'pos'");
  if (missing("synced_at")) m.optional("ALTER TABLE orders ADD COLUMN synced_at TEXT");
  if (missing("server_order_id")) m.optional("ALTER TABLE orders ADD COLUMN server_order_id TEXT");
  if (auto s_ = m.required("CREATE INDEX IF NOT EXISTS idx_orders_status ON orders(status)",
                           "failed creating orders status index");
      !s_)
    return s_;
  // Adding created_at was optional, but this index needs the column, so a failed ALTER surfaces
  // here and ends the migration.
  if (auto s_ = m.required("CREATE INDEX IF NOT EXISTS idx_orders_created_at ON orders(created_at)",
                           "failed creating orders created_at index");
      !s_)
    return s_;
  // Has to come after the step that adds server_order_id, which the CREATE text lacks.
  m.optional("CREATE INDEX IF NOT EXISTS idx_orders_server_order_id ON orders(server_order_id)");
  return ok_status();
}

Status migrate_reservations(Migration& m) {
  if (auto s_ = m.required(kCreateReservations, "failed creating reservations table"); !s_) return s_;
  auto cols = m.columns("PRAGMA table_info(reservations)");
  auto missing = [&](const char* name) { return cols.count(name) == 0; };
  // These columns are added nullable, although the CREATE text declares some of them NOT NULL:
  // there is no default to give older rows, which therefore hold null.
  if (missing("reservation_date")) m.optional("ALTER TABLE reservations ADD COLUMN reservation_date TEXT");
  if (missing("table_number")) m.optional("ALTER TABLE reservations ADD COLUMN table_number INTEGER");
  if (missing("reservation_time")) m.optional("ALTER TABLE reservations ADD COLUMN reservation_time TEXT");
  if (missing("reservation_end_time")) m.optional("ALTER TABLE reservations ADD COLUMN reservation_end_time TEXT");
  // The two fields of a reservation that have no column of their own, so
  // that a stored reservation reads back whole.
  if (missing("restaurant_id")) m.optional("ALTER TABLE reservations ADD COLUMN restaurant_id TEXT");
  if (missing("payload")) m.optional("ALTER TABLE reservations ADD COLUMN payload TEXT");
  return ok_status();
}

// Expects the table to exist already; migrate_local_database creates it first.
Status migrate_sync_queue(Migration& m) {
  auto cols = m.columns("PRAGMA table_info(sync_queue)");
  auto missing = [&](const char* name) { return cols.count(name) == 0; };
  // The constant defaults also apply to entries already queued, which become normal priority with
  // 3 retries allowed.
  if (missing("priority")) m.optional("ALTER TABLE sync_queue ADD COLUMN priority INTEGER NOT NULL DEFAULT 0");
  if (missing("max_retries")) m.optional("ALTER TABLE sync_queue ADD COLUMN max_retries INTEGER NOT NULL DEFAULT 3");
  if (missing("last_error")) m.optional("ALTER TABLE sync_queue ADD COLUMN last_error TEXT");
  if (missing("next_attempt_at")) m.optional("ALTER TABLE sync_queue ADD COLUMN next_attempt_at TEXT");
  if (missing("entity_id")) {
    m.optional("ALTER TABLE sync_queue ADD COLUMN entity_id TEXT");
    // Entries queued before the column existed take their own id as entity_id. The IS NULL test
    // keeps any value already set.
    m.optional("UPDATE sync_queue SET entity_id = id WHERE entity_id IS NULL");
  }
  if (missing("synced_at")) m.optional("ALTER TABLE sync_queue ADD COLUMN synced_at TEXT");
  m.optional("CREATE INDEX IF NOT EXISTS idx_sync_queue_priority ON sync_queue(priority)");
  // Required, unlike its two neighbours, so a next_attempt_at column that could not be added is
  // reported here.
  if (auto s_ = m.required("CREATE INDEX IF NOT EXISTS idx_sync_queue_next_attempt ON sync_queue(next_attempt_at)",
                           "failed creating sync_queue next_attempt index");
      !s_)
    return s_;
  m.optional("CREATE INDEX IF NOT EXISTS idx_sync_queue_entity ON sync_queue(entity_id)");
  return ok_status();
}

}  // namespace

Status migrate_local_database(const DbState& db) {
  // The connection is held until the function returns, and `m` refers to it throughout.
  CVL_TRY(conn, db.acquire());
  Migration m(conn);
  if (auto s_ = m.required(kCreateProducts, "failed creating products table"); !s_) return s_;
  if (auto s_ = m.required(kCreateStaff, "failed creating staff table"); !s_) return s_;
  if (auto s_ = m.required(kCreateTables, "failed creating tables table"); !s_) return s_;
  // Takes `db` besides the migration because it records there whether orders has a payload column.
  if (auto s_ = migrate_orders(m, db); !s_) return s_;
  if (auto s_ = migrate_reservations(m); !s_) return s_;
  if (auto s_ = m.required(kCreateSyncQueue, "failed creating sync_queue table"); !s_) return s_;
  if (auto s_ = m.required(kCreatePrintJobs, "failed creating print_jobs table"); !s_) return s_;
  // These indexes are not unique and only speed up lookups, so the migration can go on without
  // them.
  m.optional("CREATE INDEX IF NOT EXISTS idx_print_jobs_status ON print_jobs(status)");
  m.optional("CREATE INDEX IF NOT EXISTS idx_reservations_date ON reservations(reservation_date)");
  m.optional("CREATE INDEX IF NOT EXISTS idx_reservations_table ON reservations(table_number)");
  if (auto s_ = migrate_sync_queue(m); !s_) return s_;
  return ok_status();
}

}  // namespace cvl
