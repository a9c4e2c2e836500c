/*
 * Tests the store's commands for orders, reservations and products against a real SQLite file. A
 * command is called by name with JSON arguments, and the test then reads both the answer and the
 * tables behind it. The rule behind most of the checks is that a record and its sync_queue item,
 * the outbox entry for the cloud, are written together or not at all. The stored row, the queued
 * payload and the list read back differ on purpose in status and source, so each is checked
 * separately.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "common/clock.hpp"
#include "common/dispatcher.hpp"
#include "common/runtime.hpp"
#include "host/host_service_commands.hpp"
#include "store/app_state.hpp"
#include "store/local_orders.hpp"
#include "store/schema_migration.hpp"
#include "store_fixture.hpp"
#include "support/loopback_listener.hpp"

namespace cvl {
namespace {

using testing::StoreTest;

// Polls up to 500 times with 10 ms between, about five seconds, then asks once more for the
// answer. The condition is called repeatedly, so it must be harmless to repeat.
bool eventually_true(const std::function<bool()>& condition) {
  for (int i = 0; i < 500 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return condition();
}

// An order as the page sends it. Its status "Ready" and source "kiosk" differ from the "pending"
// and "pos" that the row gets, so a test can tell a value the store set from one it copied.
json an_order(const std::string& id) {
  return {{"id", id},
          {"table_number", 12},
          {"customer_name", "Ann"},
          {"items", json::array({{{"product_id", "p1"}, {"quantity", 2}, {"line_total", 9.5}}})},
          {"total", 9.5},
          {"status", "Ready"},
          {"source", "kiosk"},
          {"payment_method", "card"}};
}

// An order is taken while every blocking thread waits on a download from a
// server that never answers: the store's commands have threads of their own.
TEST_F(StoreTest, OrdersAreTakenWhileDownloadsHang) {
  register_host_service_commands(registry_);
  Runtime runtime(2, 2, 1, 2, 1);
  // Must stay declared below the runtime: locals are destroyed in reverse order, and the runtime
  // cannot join its threads while a download still waits on this listener.
  testing_support::LoopbackListener silent;
  ASSERT_TRUE(silent.listening());
  Dispatcher dispatcher(registry_, states_, runtime, nullptr);
  std::vector<std::future<Result<json>>> downloads;
  auto invoke = [&](const std::string& name, json args) {
    // Shared with the callback, because the answer may arrive after this lambda has returned.
    auto answer = std::make_shared<std::promise<Result<json>>>();
    auto future = answer->get_future();
    dispatcher.invoke({name, std::move(args), "main", [answer](Result<json> r) { answer->set_value(std::move(r)); }});
    return future;
  };
  for (int i = 0; i < 4; ++i)
    downloads.push_back(
        invoke("download_file", {{"url", "http://127.0.0.1:" + std::to_string(silent.port()) + "/big"}}));
  // Orders are sent once a download has really reached the silent server; before that the test
  // could pass without any thread being held up.
  ASSERT_TRUE(eventually_true([&] { return silent.connections_seen() >= 1; }));

  for (const char* id : {"d1", "d2", "d3"}) {
    auto created = invoke("create_order_local_first", {{"order", an_order(id)}});
    // The limited wait turns a stuck order into a failure. It must come before get, which would
    // block without end.
    ASSERT_EQ(created.wait_for(std::chrono::seconds(10)), std::future_status::ready) << id;
    EXPECT_TRUE(created.get().ok()) << id;
  }
  // A wait of zero only asks for the state. Still pending means that the orders were finished
  // while the downloads hung.
  for (auto& d : downloads) EXPECT_EQ(d.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // The listener goes first; the downloads then fail and the runtime can join.
}

// Adds a short way to create an order through its command, and the UTC date in the compact form
// that generated order numbers contain.
class OrderCommands : public StoreTest {
 protected:
  Result<json> create(json order) { return call("create_order_local_first", {{"order", std::move(order)}}); }
  std::string today() { return utc_date_compact(std::chrono::system_clock::now()); }
};

TEST_F(OrderCommands, CreateStoresTheOrderAndItsUrgentOutboxItem) {
  auto answer = create(an_order(""));
  ASSERT_TRUE(answer.ok()) << answer.error();
  const std::string id = (*answer)["order_id"];
  // The order came without an id, so the command made one: 36 characters, the length of a UUID
  // with its hyphens.
  ASSERT_EQ(id.size(), 36u);
  std::string code;
  // Builds the expected code from the first six characters of the id, skipping hyphens and raising
  // letters to upper case. An id starting "3f2a9c1b-" gives "3F2A9C".
  for (char c : id)
    if (code.size() < 6 && c != '-') code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(answer->dump(), json({{"order_id", id}, {"order_number", "ORD-" + today() + "-" + code}}).dump());

  auto row = db_->query_one("SELECT status, source, table_number, items FROM orders WHERE id = ?1", {id});
  // A new order starts as pending whatever status the page sent.
  EXPECT_EQ(row->text("status"), "pending");
  EXPECT_EQ(row->text("source"), "pos");
  EXPECT_EQ(row->integer("table_number"), 12);
  // Items are written with all their keys: what the page left out becomes null, except
  // modifications, which becomes an empty list.
  EXPECT_EQ(row->text("items"),
            R"([{"product_id":"p1","quantity":2,"notes":null,"modifications":[],"product_name":null,)"
            R"("unit_price":null,"line_total":9.5,"pizza_ingredients":null,"customized_inventory_items":null,)"
            R"("removed_inventory_items":null}])");

  auto item = db_->query_one("SELECT * FROM sync_queue WHERE entity_id = ?1", {id});
  ASSERT_TRUE(item.ok());
  EXPECT_EQ(item->text("entity_type"), "order");
  EXPECT_EQ(item->text("action"), "create");
  // Creation is queued with priority 2; a status update gets 0.
  EXPECT_EQ(item->integer("priority"), 2);
  EXPECT_EQ(item->integer("retries"), 0);
  EXPECT_EQ(item->integer("max_retries"), 3);
  EXPECT_TRUE(item->find("next_attempt_at")->is_null());
  auto payload = json::parse(*item->text("payload"));
  std::vector<std::string> keys;
  // The keys are collected in the order they are stored, so the comparison fixes the order of the
  // payload's fields as well as their names.
  for (const auto& [k, v] : payload.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id",
                                            "order_number",
                                            "table_number",
                                            "customer_name",
                                            "customer_phone",
                                            "customer_address",
                                            "items",
                                            "total",
                                            "total_amount",
                                            "status",
                                            "source",
                                            "order_type",
                                            "payment_method",
                                            "payment_status",
                                            "client_order_id",
                                            "staff_member",
                                            "created_at",
                                            "updated_at",
                                            "customer_email",
                                            "notes"}));
  EXPECT_EQ(payload["status"], "pending");
  // The row keeps "pos"; the cloud hears which screen took the order.
  EXPECT_EQ(payload["source"], "kiosk");
  EXPECT_TRUE(payload["customer_email"].is_null());
  EXPECT_TRUE(payload["notes"].is_null());
  EXPECT_EQ(payload["payment_status"], "unpaid");
  EXPECT_EQ(payload["payment_method"], "card");
  // The order's own id is sent a second time under this key.
  EXPECT_EQ(payload["client_order_id"], id);
  EXPECT_EQ(payload["total_amount"], 9.5);
  // The order and its queue item carry the same time, not two readings of the clock.
  EXPECT_EQ(payload["created_at"], item->text("queued_at"));

  auto orders = call("get_orders");
  ASSERT_TRUE(orders.ok()) << orders.error();
  ASSERT_EQ(orders->size(), 1u);
  const json& o = (*orders)[0];
  // The list spells the status with a capital, while the row holds it in lower case.
  EXPECT_EQ(o["status"], "Pending");
  EXPECT_EQ(o["source"], "pos");
  // These three come back as null from the list even though the page sent a payment method and the
  // payload carries it.
  EXPECT_TRUE(o["order_type"].is_null());
  EXPECT_TRUE(o["payment_method"].is_null());
  EXPECT_TRUE(o["payment_status"].is_null());
  EXPECT_EQ(o["items"][0]["modifications"], json::array());
}

// The outbox carries what the online post carries: the note (under either
// name), the guest's e-mail and the screen that took the order.
TEST_F(OrderCommands, ThePayloadCarriesTheNoteTheEmailAndTheSource) {
  // Fields laid over a plain order, and the three payload values expected from them.
  struct Case {
    json extra;
    json notes, email, source;
  };
  const Case cases[] = {
      {{{"notes", "ring the back door"}, {"customer_email", "ann@example.test"}, {"source", "kiosk"}},
       "ring the back door",
       "ann@example.test",
       "kiosk"},
      {{{"special_notes", "no onions"}, {"source", "waiter"}}, "no onions", nullptr, "waiter"},
      {{{"notes", "first"}, {"special_notes", "second"}, {"source", "online"}}, "first", nullptr, "online"},
      {{{"notes", nullptr}, {"special_notes", "kept"}, {"source", ""}}, "kept", nullptr, "pos"},
      {{{"source", nullptr}, {"customer_email", nullptr}}, nullptr, nullptr, "pos"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "note-" + std::to_string(++n);
    json order = an_order(id);
    // The order helper sets "kiosk"; without this line a case that gives no source of its own
    // would not test the fallback.
    order.erase("source");
    order.update(c.extra);
    auto answer = create(order);
    ASSERT_TRUE(answer.ok()) << answer.error();
    auto item = db_->query_one("SELECT payload FROM sync_queue WHERE entity_id = ?1", {id});
    ASSERT_TRUE(item.ok()) << c.extra;
    auto payload = json::parse(*item->text("payload"));
    // "notes" wins when both names are given, so "first" beats "second". A null "notes" counts as
    // absent, and "special_notes" is then used.
    EXPECT_EQ(payload["notes"], c.notes) << c.extra;
    EXPECT_EQ(payload["customer_email"], c.email) << c.extra;
    EXPECT_EQ(payload["source"], c.source) << c.extra;
    // The screen is named in the payload alone; the row says "pos" in all the cases.
    EXPECT_EQ(count("SELECT COUNT(*) FROM orders WHERE id = ?1 AND source = 'pos'", {id}), 1);
  }
}

TEST_F(OrderCommands, NumbersStayUniqueWhenTaken) {
  auto own = an_order("own-1");
  own["order_number"] = "TABLE-7";
  // A number given by the caller is kept as it is while it is free.
  EXPECT_EQ((*create(own))["order_number"], "TABLE-7");
  // The same number again: the next candidate comes from the id, not from the given number.
  own["id"] = "own-2";
  // The hyphen is dropped from "own-2", giving OWN2. The suffix starts at 1 at once, because the
  // number the caller gave already counted as the first try.
  EXPECT_EQ((*create(own))["order_number"], "ORD-" + today() + "-OWN2-1");

  // Two ids whose first six letters or digits agree.
  EXPECT_EQ((*create(an_order("abcdef-1")))["order_number"], "ORD-" + today() + "-ABCDEF");
  // Both ids shorten to ABCDEF. The plain number went to the first order, so the second gets -1.
  EXPECT_EQ((*create(an_order("abcdef-2")))["order_number"], "ORD-" + today() + "-ABCDEF-1");

  // The same id twice is refused and queues nothing.
  auto again = create(an_order("abcdef-1"));
  // A taken number leads to another try, but a taken id is an error, so the retry must tell the
  // two apart.
  EXPECT_EQ(again.error(), "DB insert failed: UNIQUE constraint failed: orders.id");
  // The one item comes from the first, successful creation.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue WHERE entity_id = 'abcdef-1'"), 1);
}

TEST_F(OrderCommands, AllSuffixesTakenFallsBackToSecondsAndStaysUnique) {
  // The id "xyz" has fewer than six characters, so its code is simply XYZ.
  const std::string first = "ORD-" + today() + "-XYZ";
  // Read before the rows are inserted, so it is the earliest second the command can fall back to.
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  {
    // One transaction for all 1004 rows, which avoids a separate commit for each.
    auto conn = db_->acquire();
    auto tx = DbTransaction::begin(*conn);
    // The number also serves as the row's id, so the ids are as distinct as the numbers.
    auto insert = [&](const std::string& number) {
      ASSERT_TRUE(conn->execute("INSERT INTO orders (id, order_number, items, total, created_at, updated_at) "
                                "VALUES (?1, ?1, '[]', 0, '', '')",
                                {number})
                      .ok());
    };
    insert(first);
    // Together with the plain number this takes each candidate from XYZ to XYZ-1000 and forces the
    // fallback.
    for (int n = 1; n <= 1000; ++n) insert(first + "-" + std::to_string(n));
    // The seconds form is taken too (for the next few seconds).
    for (int s = 0; s < 3; ++s) insert("ORD-" + std::to_string(secs.count() + s));
    ASSERT_TRUE(tx->commit().ok());
  }
  auto answer = create(an_order("xyz"));
  ASSERT_TRUE(answer.ok()) << answer.error();
  const std::string number = (*answer)["order_number"];
  bool suffixed_seconds = false;
  // The clock may have moved on since it was read, so any of the three seconds will do. If the
  // second was 1700000000, ORD-1700000000 is taken and ORD-1700000000-1 is expected.
  for (int s = 0; s < 3; ++s) suffixed_seconds |= number == "ORD-" + std::to_string(secs.count() + s) + "-1";
  EXPECT_TRUE(suffixed_seconds) << number;
}

TEST_F(OrderCommands, ConcurrentCollidingOrdersAreAllKept) {
  // All 48 ids begin with "samepfx", so each order wants the code SAMEPF and they compete for the
  // same numbers.
  constexpr int kThreads = 6, kEach = 8;
  std::vector<std::thread> threads;
  // The threads just count failures; the checks run on the main thread after the join.
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        if (!create(an_order("samepfx-" + std::to_string(t) + "-" + std::to_string(i)))) ++failures;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // 48 distinct numbers prove both that no order was lost and that none shares a number.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT order_number) FROM orders"), kThreads * kEach);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue WHERE action = 'create'"), kThreads * kEach);
}

TEST_F(OrderCommands, OrderAndOutboxItemAreWrittenTogether) {
  // Makes each insert into the outbox fail, which is the way to break the second half of the write
  // after the order itself went in.
  ASSERT_TRUE(db_->execute("CREATE TRIGGER broken BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'queue "
                           "broken'); END")
                  .ok());
  EXPECT_EQ(create(an_order("o-1")).error(), "Queue insert failed: queue broken");
  // The order does not exist, but a status update queues an item anyway and so meets the same
  // failure.
  EXPECT_EQ(call("update_order_status", {{"orderId", "o-1"}, {"status", "Ready"}}).error(),
            "Queue insert failed: queue broken");
  // The order's insert was rolled back together with the failed queue item.
  EXPECT_EQ(count("SELECT COUNT(*) FROM orders"), 0);

  // Once the outbox works again the page's retry with the same id succeeds.
  ASSERT_TRUE(db_->execute("DROP TRIGGER broken").ok());
  // This works because the failed try left no row; a leftover one would be refused as a duplicate
  // id.
  ASSERT_TRUE(create(an_order("o-1")).ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue WHERE entity_id = 'o-1'"), 1);
}

TEST_F(OrderCommands, OldFilesWithAPayloadColumnGetTheShortPayload) {
  // Imitates an older file whose orders table has a payload column of its own.
  ASSERT_TRUE(db_->execute("ALTER TABLE orders ADD COLUMN payload TEXT NOT NULL DEFAULT ''").ok());
  // The column is learnt at migration, which runs when such a file is opened.
  ASSERT_TRUE(migrate_local_database(*db_).ok());
  ASSERT_TRUE(create(an_order("p-1")).ok());
  auto row = db_->query_one("SELECT order_number, payload FROM orders WHERE id = 'p-1'");
  auto payload = json::parse(*row->text("payload"));
  // This column gets four fields, not the full payload that goes to the outbox; the id comes first
  // and the order number matches the row's.
  EXPECT_EQ(payload.size(), 4u);
  EXPECT_EQ(payload.begin().key(), "id");
  EXPECT_EQ(payload["order_number"], *row->text("order_number"));
  EXPECT_EQ(payload["total"], 9.5);
}

TEST_F(OrderCommands, APoolThatWasNotMigratedReadsThePayloadColumnItself) {
  ASSERT_TRUE(db_->execute("ALTER TABLE orders ADD COLUMN payload TEXT NOT NULL DEFAULT ''").ok());
  // The same file opened as a second pool. It did not go through the migration, so creating an
  // order has to find out about the column by itself.
  DbOptions options = db_->options();
  auto fresh = DbState::open(options);
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  Order order;
  order.id = "p-2";
  order.total = 3.0;
  // Calls the function behind the command directly, because the commands use the fixture's pool
  // and not this one.
  ASSERT_TRUE(create_order_local_first(*fresh, order).ok());
  auto row = fresh->query_one("SELECT payload FROM orders WHERE id = 'p-2'");
  EXPECT_EQ(json::parse(*row->text("payload"))["id"], "p-2");
}

TEST_F(OrderCommands, ArgumentErrorsStoreNothing) {
  auto text_table = an_order("t-1");
  // A number written as text is refused, not converted.
  text_table["table_number"] = "12";
  EXPECT_EQ(create(text_table).error(),
            "invalid args `order` for command `create_order_local_first`: invalid type: string \"12\", expected u32");
  auto no_items = an_order("t-2");
  no_items.erase("items");
  EXPECT_EQ(create(no_items).error(),
            "invalid args `order` for command `create_order_local_first`: missing field `items`");
  // With the whole argument missing the text names the command's key; with a field missing inside
  // the order, as above, it names the field.
  EXPECT_EQ(call("create_order_local_first").error(),
            "invalid args `order` for command `create_order_local_first`: command create_order_local_first missing "
            "required key order");
  // Arguments are read before the database is touched, so none of the three calls leaves a row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM orders"), 0);
}

TEST_F(OrderCommands, StatusUpdateStoresTheWordAndQueuesIt) {
  ASSERT_TRUE(create(an_order("s-1")).ok());
  // Upper and lower case do not matter: "READY" is read back as "Ready". Success is answered with
  // null.
  EXPECT_TRUE(call("update_order_status", {{"orderId", "s-1"}, {"status", "READY"}})->is_null());
  EXPECT_EQ((*call("get_orders"))[0]["status"], "Ready");
  auto item = db_->query_one("SELECT payload, priority, max_retries FROM sync_queue WHERE action = 'update'");
  // The payload is the status as a JSON string, so the quotes are part of the stored text.
  EXPECT_EQ(item->text("payload"), "\"Ready\"");
  EXPECT_EQ(item->integer("priority"), 0);
  EXPECT_EQ(item->integer("max_retries"), 3);

  ASSERT_TRUE(call("update_order_status", {{"orderId", "s-1"}, {"status", "done"}}).ok());
  // A word that is not a known status is stored as pending and is not reported as an error.
  EXPECT_EQ(db_->query_one("SELECT status FROM orders")->text("status"), "pending");
  // An unknown order changes no row but still queues the item.
  ASSERT_TRUE(call("update_order_status", {{"orderId", "nobody"}, {"status", "Served"}}).ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue WHERE entity_id = 'nobody'"), 1);
  EXPECT_EQ(call("update_order_status", {{"orderId", "s-1"}}).error(),
            "invalid args `status` for command `update_order_status`: command update_order_status missing required "
            "key status");
}

TEST_F(OrderCommands, StoredRowsThatCannotBeReadAreReported) {
  // Valid JSON of the wrong shape: product_id is a number where a string is expected. It is
  // written directly, since the command would refuse it.
  ASSERT_TRUE(db_->execute("INSERT INTO orders (id, order_number, items, total, created_at, updated_at) "
                           "VALUES ('b', 'N', '[{\"product_id\": 1}]', 1, 'x', 'x')")
                  .ok());
  EXPECT_EQ(call("get_orders").error(), "Failed to parse order items: invalid type: integer `1`, expected a string");
  // The items are repaired first, so that the error below can come from the table number alone.
  // One unreadable row fails the whole list.
  ASSERT_TRUE(db_->execute("UPDATE orders SET items = '[]', table_number = -4").ok());
  EXPECT_EQ(call("get_orders").error(),
            "Failed to fetch orders: column `table_number` does not hold an unsigned 32-bit integer");
}

TEST_F(OrderCommands, EmptyListsAndKitchenOrders) {
  EXPECT_EQ(call("get_orders")->dump(), "[]");
  // Kitchen orders need the AppState, which is not managed yet, while get_orders above already
  // works on the database.
  EXPECT_EQ(call("get_kitchen_orders").error(),
            "state not managed for field `state` on command `get_kitchen_orders`. You must call `.manage()` before "
            "using this command");
  auto app = std::make_shared<AppState>();
  Order cooking;
  cooking.id = "k1";
  cooking.status = OrderStatus::preparing;
  Order done = cooking;
  done.id = "k2";
  done.status = OrderStatus::served;
  // The kitchen list is read from this map in memory; neither order is in the database.
  app->order_map = {{"k1", cooking}, {"k2", done}};
  states_.manage(app);
  auto kitchen = call("get_kitchen_orders");
  // The order being prepared is listed and the served one is left out.
  ASSERT_EQ(kitchen->size(), 1u);
  EXPECT_EQ((*kitchen)[0]["id"], "k1");
}

// A reservation as the page sends it. Its id, status and times are ones the store replaces in the
// row, so that a copied value would show.
json a_reservation() {
  return {{"id", "caller-id"},
          {"restaurant_id", "r-9"},
          {"table_number", 5},
          {"party_size", 4},
          {"reservation_date", "2026-12-24"},
          {"reservation_time", "19:00"},
          {"reservation_end_time", "21:00"},
          {"customer", {{"name", "Bo"}, {"phone", "0700"}, {"email", "bo@example.test"}}},
          {"status", "pending"},
          {"notes", "window seat"},
          {"created_at", "old"},
          {"updated_at", "old"}};
}

TEST_F(OrderCommands, ReservationIsStoredWholeAndQueued) {
  auto id = call("create_reservation_local_first", {{"reservation", a_reservation()}});
  ASSERT_TRUE(id.ok()) << id.error();
  ASSERT_TRUE(id->is_string());
  // The caller's id is replaced by a new one, and the answer is that id as a plain string.
  EXPECT_NE(*id, "caller-id");

  auto row = db_->query_one("SELECT * FROM reservations WHERE id = ?1", {id->get<std::string>()});
  ASSERT_TRUE(row.ok());
  // The row is confirmed at once, while the payload further down keeps the caller's "pending".
  EXPECT_EQ(row->text("status"), "confirmed");
  EXPECT_EQ(row->text("restaurant_id"), "r-9");
  EXPECT_EQ(row->integer("table_number"), 5);
  EXPECT_EQ(row->integer("party_size"), 4);
  EXPECT_EQ(row->text("customer_email"), "bo@example.test");
  // The caller's notes are stored in the special_requests column.
  EXPECT_EQ(row->text("special_requests"), "window seat");
  EXPECT_EQ(row->text("reservation_end_time"), "21:00");
  EXPECT_NE(row->text("created_at"), "old");
  // The full record, the caller's status included, reads back from the row.
  auto stored = read_json<Reservation>(json::parse(*row->text("payload")));
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(stored->status, "pending");
  // The new id and time are set before the record is turned into text, so the payload agrees with
  // its row on both.
  EXPECT_EQ(stored->id, *id);
  EXPECT_EQ(stored->created_at, row->text("created_at"));

  auto item = db_->query_one("SELECT * FROM sync_queue WHERE entity_id = ?1", {id->get<std::string>()});
  EXPECT_EQ(item->text("entity_type"), "reservation");
  EXPECT_EQ(item->text("action"), "create");
  EXPECT_EQ(item->integer("priority"), 0);
  // The outbox gets the very text stored in the row, with the same time, so the two cannot differ.
  EXPECT_EQ(item->text("payload"), row->text("payload"));
  EXPECT_EQ(item->text("queued_at"), row->text("created_at"));

  auto bad = a_reservation();
  // A fraction is refused, not rounded.
  bad["party_size"] = 2.5;
  EXPECT_EQ(call("create_reservation_local_first", {{"reservation", bad}}).error(),
            "invalid args `reservation` for command `create_reservation_local_first`: invalid type: floating point "
            "`2.5`, expected u32");
  ASSERT_TRUE(
      db_->execute("CREATE TRIGGER broken BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'full'); END").ok());
  EXPECT_EQ(call("create_reservation_local_first", {{"reservation", a_reservation()}}).error(),
            "Queue insert failed: full");
  // The one row is from the first call: the reservation whose queue insert failed was rolled back.
  EXPECT_EQ(count("SELECT COUNT(*) FROM reservations"), 1);
}

TEST_F(OrderCommands, Products) {
  // Availability is 1 for two products and 2 for "c", to show how the list and the single lookup
  // treat a value other than 0 and 1.
  ASSERT_TRUE(db_->execute(R"(INSERT INTO products (id, name, price, category, is_available, created_at, updated_at)
      VALUES ('b', 'Bun', 2, 'Bakery', 1, 't', 't'), ('a', 'Tea', 1.5, 'Drinks', 1, 't', 't'),
             ('c', 'Cake', 3, 'Bakery', 2, 't', 't'))")
                  .ok());
  // "c" is missing because its 2 is not taken as available here. The order is not by id, and the
  // whole price 2 is written as 2.0.
  EXPECT_EQ(call("get_products")->dump(),
            R"([{"id":"b","name":"Bun","price":2.0,"category":"Bakery","description":null,"image_url":null,)"
            R"("is_available":true},{"id":"a","name":"Tea","price":1.5,"category":"Drinks","description":null,)"
            R"("image_url":null,"is_available":true}])");
  // The single lookup reads the same 2 as true.
  EXPECT_EQ((*call("get_product_by_id", {{"productId", "c"}}))["is_available"], true);
  EXPECT_EQ(call("get_product_by_id", {{"productId", "zz"}}).error(),
            "Failed to fetch product: no rows returned by a query that expected to return at least one row");
  EXPECT_TRUE(call("update_product_availability", {{"productId", "a"}, {"isAvailable", false}})->is_null());
  EXPECT_EQ(count("SELECT is_available FROM products WHERE id = 'a'"), 0);
  // With "a" switched off and "c" still left out, just "b" remains.
  EXPECT_EQ(call("get_products")->size(), 1u);
  // An unknown product changes no row and is not an error.
  EXPECT_TRUE(call("update_product_availability", {{"productId", "none"}, {"isAvailable", true}})->is_null());
  EXPECT_TRUE(call("sync_products_from_backend")->is_null());
}

TEST_F(OrderCommands, ExhaustedPoolAnswersItsTimeOut) {
  DbOptions options;
  options.acquire_timeout = std::chrono::milliseconds(50);
  // A second pool on the fixture's own folder, with a wait of 50 ms so that the test need not sit
  // through a long timeout.
  auto quick = std::make_shared<DbState>(*open_local_database(dir_.path(), options));
  // The command takes its pool from the states it is given, so these must hold the quick one
  // instead of the fixture's.
  ManagedStates states;
  states.manage(quick);
  std::vector<DbConnection> held;
  // Holds all five connections until the test ends, so the command can get none.
  for (int i = 0; i < 5; ++i) held.push_back(std::move(quick->acquire()).value());
  auto entry = registry_.find("create_order_local_first");
  CommandContext ctx(*entry->row, {{"order", an_order("late")}}, &states, nullptr, "main");
  // The time-out is reported under the insert's own prefix, the same one a duplicate id gets.
  EXPECT_EQ((*entry->body)(ctx).error(), "DB insert failed: pool timed out while waiting for an open connection");
}

}  // namespace
}  // namespace cvl
