/*
 * Writes orders and reservations to SQLite together with the outbox items that announce them, and
 * reads stored orders back. The three writers share one course: acquire a connection, begin a
 * transaction on it, write the row, queue the item on that same connection, commit. A return
 * before the commit leaves the rollback to the transaction's destructor. Creating an order also
 * settles a free order number and finds out which table layout is in use. Listing converts row by
 * row and stops at the first one that does not fit.
 */
#include "store/local_orders.hpp"

#include <chrono>
#include <limits>

#include "common/clock.hpp"
#include "common/ids.hpp"
#include "common/json_reader.hpp"
#include "store/order_number.hpp"
#include "store/sync_queue.hpp"

namespace cvl {

namespace {

// Single-line JSON with non-ASCII text left as UTF-8. The replace handler matters: with the
// default one, dump throws on bytes that are not valid UTF-8, such as a badly encoded customer
// name. Here U+FFFD takes their place and the record can still be stored.
std::string compact(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// An empty optional becomes an explicit null, so the sync payload has the same keys for every
// order.
template <class T>
json optional_json(const std::optional<T>& v) {
  return v ? json(*v) : json(nullptr);
}

// The first free candidate. Runs inside the caller's write transaction, so
// no other writer can take the number between this check and the insert.
std::string allocate_order_number(DbConnection& conn, const Order& order, const std::string& id) {
  auto taken = [&](const std::string& candidate) {
    auto row = conn.query_one("SELECT COUNT(*) FROM orders WHERE order_number = ?1", {candidate});
    // An unreadable count accepts the candidate, as a free number would be.
    return row && row->size() > 0 && row->at(0).integer() != nullptr && *row->at(0).integer() > 0;
  };
  const std::string code = order_number_code(id);
  // A number the caller brings is tried first; an empty one counts as none. If it is taken, the
  // search goes on with the id's code and suffix 1, so the plain form without a suffix is not
  // tried in that case.
  std::string candidate = order.order_number && !order.order_number->empty()
                              ? *order.order_number
                              : order_number_candidate(code, 0, std::chrono::system_clock::now());
  // For the code 3F2A9B the endings tried are 3F2A9B, 3F2A9B-1, 3F2A9B-2 and so on to 3F2A9B-1000.
  // At attempt 1001 the candidate is the seconds form and the inner loop takes over.
  for (int attempt = 1; taken(candidate); ++attempt) {
    candidate = order_number_candidate(code, attempt, std::chrono::system_clock::now());
    if (attempt > kMaxOrderNumberSuffix) {
      // Even the seconds form can be taken (two such orders in one second):
      // suffix it rather than refuse the order.
      const std::string seconds = candidate;
      // Builds on the fixed copy in `seconds`; appending to the candidate itself would pile the
      // suffixes up, as in -1-2-3.
      for (int n = 1; taken(candidate); ++n) candidate = seconds + "-" + std::to_string(n);
      break;
    }
  }
  return candidate;
}

// Known from the migration; a pool nobody migrated reads it once here.
bool orders_have_payload_column(const DbState& db, DbConnection& conn) {
  if (auto known = db.orders_payload_column()) return *known;
  // Runs on the caller's connection; acquiring another here would tie up two of the pool's few
  // connections for one order.
  auto rows = conn.query("PRAGMA table_info(orders)");
  // A failed read is not noted, so the next order asks again, while this one goes in without the
  // payload column.
  if (!rows) return false;
  bool present = false;
  for (const auto& row : *rows)
    if (row.text("name") == "payload") present = true;
  db.note_orders_payload_column(present);
  return present;
}

// Values are bound by position, so this column list and the order of `row` in
// create_order_local_first must change together.
constexpr const char* kInsertOrder13 =
    "INSERT INTO orders (id, order_number, table_number, customer_name, customer_phone, customer_address, items, "
    "total, status, source, staff_member, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";
// Keeps the thirteen places of kInsertOrder13, so the caller only has to append the payload value.
constexpr const char* kInsertOrder14 =
    "INSERT INTO orders (id, order_number, table_number, customer_name, customer_phone, customer_address, items, "
    "total, status, source, staff_member, created_at, updated_at, payload) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";

// Takes the settled id, number and times as arguments, because `order` still holds what the caller
// sent, where the id or the number may be empty.
json order_sync_payload(const Order& order, const json& items, const std::string& id, const std::string& number,
                        const std::string& created_at, const std::string& updated_at) {
  json p = json::object();
  p["id"] = id;
  p["order_number"] = number;
  p["table_number"] = optional_json(order.table_number);
  p["customer_name"] = optional_json(order.customer_name);
  p["customer_phone"] = optional_json(order.customer_phone);
  p["customer_address"] = optional_json(order.customer_address);
  p["items"] = items;
  p["total"] = order.total;
  p["total_amount"] = order.total;
  // Matches the status the row gets, whatever order.status says.
  p["status"] = "pending";
  // The screen that took the order (kiosk, waiter, online...), as the online post says it.
  p["source"] = order.source && !order.source->empty() ? *order.source : std::string("pos");
  p["order_type"] = optional_json(order.order_type);
  p["payment_method"] = optional_json(order.payment_method);
  // Only an absent payment status becomes unpaid; an empty string goes out as it is, unlike
  // `source` above, where empty counts as absent.
  p["payment_status"] = order.payment_status ? *order.payment_status : std::string("unpaid");
  p["client_order_id"] = id;
  p["staff_member"] = optional_json(order.staff_member);
  p["created_at"] = created_at;
  p["updated_at"] = updated_at;
  // Newer keys go last; the earlier ones keep their places.
  p["customer_email"] = optional_json(order.customer_email);
  p["notes"] = optional_json(order.notes);
  return p;
}

// ---- reading stored orders ----

Result<std::optional<std::string>> text_column(const SqlRow& row, const char* name) {
  const SqlValue* v = row.find(name);
  // A column the table lacks reads like a NULL one, so tables of different layouts pass through
  // the same code.
  if (v == nullptr || v->is_null()) return std::optional<std::string>{};
  if (v->text() == nullptr) return error(std::string("column `") + name + "` does not hold text");
  return std::optional<std::string>{*v->text()};
}

// A missing column is reported as NULL too, since text_column answers empty for both.
Result<std::string> required_text(const SqlRow& row, const char* name) {
  CVL_TRY(v, text_column(row, name));
  if (!v) return error(std::string("column `") + name + "` is NULL");
  return *v;
}

// Leaves at the first column that does not fit. `items_error` is filled only when the items text
// is not valid JSON or does not match the item record, so that the caller can tell this failure
// from the others. Order type, payment method, e-mail and notes are not read from the row and keep
// their defaults.
Result<Order> order_from_row(const SqlRow& row, std::string* items_error) {
  Order o;
  CVL_TRY(id, required_text(row, "id"));
  o.id = id;
  CVL_TRY(number, text_column(row, "order_number"));
  o.order_number = number;
  if (const SqlValue* t = row.find("table_number"); t != nullptr && !t->is_null()) {
    const std::int64_t* n = t->integer();
    // Checked before the cast, which would otherwise wrap: 4294967296 would turn into table 0.
    if (n == nullptr || *n < 0 || *n > std::numeric_limits<std::uint32_t>::max())
      return error("column `table_number` does not hold an unsigned 32-bit integer");
    o.table_number = static_cast<std::uint32_t>(*n);
  }
  CVL_TRY(name, text_column(row, "customer_name"));
  CVL_TRY(phone, text_column(row, "customer_phone"));
  CVL_TRY(address, text_column(row, "customer_address"));
  o.customer_name = name;
  o.customer_phone = phone;
  o.customer_address = address;
  CVL_TRY(items_text, required_text(row, "items"));
  // Parsing and record reading fold into one Result, so malformed text and JSON of the wrong shape
  // take the same error path.
  auto parsed = parse_json_text(items_text);
  auto items =
      parsed ? read_json<std::vector<OrderItem>>(*parsed) : Result<std::vector<OrderItem>>(parsed.take_error());
  if (!items) {
    *items_error = items.error();
    return error("items");
  }
  o.items = std::move(items).value();
  const SqlValue* total = row.find("total");
  // An integer is accepted as well as a real, so a total stored as 12 reads as 12.0.
  if (total == nullptr || !total->number()) return error("column `total` does not hold a number");
  o.total = *total->number();
  CVL_TRY(status, text_column(row, "status"));
  // A NULL status reads as pending, as does text that is not an exact lower-case status name.
  o.status = order_status_from_column(status.value_or(""));
  CVL_TRY(source, text_column(row, "source"));
  CVL_TRY(staff, text_column(row, "staff_member"));
  CVL_TRY(payment_status, text_column(row, "payment_status"));
  o.source = source;
  o.staff_member = staff;
  o.payment_status = payment_status;
  CVL_TRY(created, required_text(row, "created_at"));
  CVL_TRY(updated, required_text(row, "updated_at"));
  o.created_at = created;
  o.updated_at = updated;
  return o;
}

}  // namespace

// `conn` must stay declared before `tx`: locals are destroyed in reverse, so the transaction ends
// before its connection goes back to the pool. `order` is not modified, so the caller learns the
// id and number really used from the answer.
Result<CreateOrderResult> create_order_local_first(const DbState& db, const Order& order) {
  const std::string id = order.id.empty() ? new_uuid_v4() : order.id;
  auto conn = db.acquire();
  if (!conn) return error("DB insert failed: " + conn.error());
  auto tx = DbTransaction::begin(*conn);
  if (!tx) return error("DB insert failed: " + tx.error());

  const std::string number = allocate_order_number(*conn, order, id);
  const std::string created_at = utc_now_rfc3339();
  const std::string updated_at = utc_now_rfc3339();
  // The items go into the row, its payload and the sync payload: built once.
  const json items = to_json(order.items);
  const std::string items_text = compact(items);

  // Positions follow ?1 to ?13. The status and source columns get fixed values; the order's own
  // source reaches only the sync payload.
  SqlParams row{id,
                number,
                order.table_number,
                order.customer_name,
                order.customer_phone,
                order.customer_address,
                items_text,
                order.total,
                "pending",
                "pos",
                order.staff_member,
                created_at,
                updated_at};
  const char* insert = kInsertOrder13;
  // With this column present, a short record of the order becomes ?14, so the appended value and
  // the longer insert have to be chosen together.
  if (orders_have_payload_column(db, *conn)) {
    json p = json::object();
    p["id"] = id;
    p["order_number"] = number;
    p["items"] = items;
    p["total"] = order.total;
    row.emplace_back(compact(p));
    insert = kInsertOrder14;
  }
  if (auto r = conn->execute(insert, row); !r) return error("DB insert failed: " + r.error());

  // Built from the same id, number and times as the row, so that the queued order agrees with the
  // stored one.
  const std::string payload = compact(order_sync_payload(order, items, id, number, created_at, updated_at));
  auto queued = enqueue_sync_item(*conn, {.entity_id = id,
                                          .entity_type = "order",
                                          .action = "create",
                                          .payload = payload,
                                          .queued_at = created_at,
                                          .priority = 2});
  if (!queued) return queued.take_error();
  if (auto c = tx->commit(); !c) return error("DB insert failed: " + c.error());
  return CreateOrderResult{id, number};
}

Result<std::vector<Order>> list_local_orders(const DbState& db) {
  // Selects every column instead of naming them, because layouts differ: naming a column the table
  // lacks would fail the statement, while an optional one that is missing is simply read as empty.
  auto rows = db.query("SELECT * FROM orders ORDER BY created_at DESC");
  if (!rows) return error("Failed to fetch orders: " + rows.error());
  std::vector<Order> orders;
  orders.reserve(rows->size());
  for (const auto& row : *rows) {
    std::string items_error;
    auto order = order_from_row(row, &items_error);
    // Has to come before the check of `order`, which has failed as well in this case and would
    // report only the word items under the other prefix.
    if (!items_error.empty()) return error("Failed to parse order items: " + items_error);
    if (!order) return error("Failed to fetch orders: " + order.error());
    orders.push_back(std::move(order).value());
  }
  return orders;
}

Status update_local_order_status(const DbState& db, const std::string& order_id, OrderStatus status) {
  // One clock reading serves both the row's updated_at and the item's queued_at.
  const std::string now = utc_now_rfc3339();
  auto conn = db.acquire();
  if (!conn) return error("DB update failed: " + conn.error());
  auto tx = DbTransaction::begin(*conn);
  if (!tx) return error("DB update failed: " + tx.error());
  // The column takes the lower-case form, such as ready, while the payload queued below carries
  // the capitalised word in JSON quotes.
  auto updated = conn->execute("UPDATE orders SET status = ?1, updated_at = ?2 WHERE id = ?3",
                               {order_status_column(status), now, order_id});
  if (!updated) return error("DB update failed: " + updated.error());
  auto queued = enqueue_sync_item(*conn, {.entity_id = order_id,
                                          .entity_type = "order",
                                          .action = "update",
                                          .payload = compact(to_json(status)),
                                          .queued_at = now});
  if (!queued) return queued.take_error();
  if (auto c = tx->commit(); !c) return error("DB update failed: " + c.error());
  return ok_status();
}

// Works on its own copy, whose id and times are replaced even when the caller filled them in. The
// JSON is made after that, so it agrees with the columns on them, and before a connection is
// acquired, so the write lock is not held meanwhile.
Result<std::string> create_reservation_local_first(const DbState& db, Reservation reservation) {
  reservation.id = new_uuid_v4();
  reservation.created_at = utc_now_rfc3339();
  reservation.updated_at = utc_now_rfc3339();
  const std::string payload = compact(to_json(reservation));

  auto conn = db.acquire();
  if (!conn) return error("DB insert failed: " + conn.error());
  auto tx = DbTransaction::begin(*conn);
  if (!tx) return error("DB insert failed: " + tx.error());
  // Every field has its column (notes in special_requests); restaurant_id and
  // the caller's own status live only in the payload column's full record.
  auto stored = conn->execute(
      "INSERT INTO reservations (id, restaurant_id, table_number, party_size, reservation_date, reservation_time, "
      "reservation_end_time, customer_name, customer_phone, customer_email, status, special_requests, created_at, "
      "updated_at, payload) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)",
      {reservation.id, reservation.restaurant_id, reservation.table_number, reservation.party_size,
       reservation.reservation_date, reservation.reservation_time, reservation.reservation_end_time,
       reservation.customer.name, reservation.customer.phone, reservation.customer.email, "confirmed",
       reservation.notes, reservation.created_at, reservation.updated_at, payload});
  if (!stored) return error("DB insert failed: " + stored.error());
  auto queued = enqueue_sync_item(*conn, {.entity_id = reservation.id,
                                          .entity_type = "reservation",
                                          .action = "create",
                                          .payload = payload,
                                          .queued_at = reservation.created_at});
  if (!queued) return queued.take_error();
  if (auto c = tx->commit(); !c) return error("DB insert failed: " + c.error());
  return reservation.id;
}

}  // namespace cvl
