/*
 * Reads JSON text into the store's record types with read_json, writes the records back with
 * to_json and compares the dumped text as a whole, so key order, nulls and number form are all
 * fixed by these expectations. Input that does not fit is refused through the result's error,
 * whose exact wording is checked as well. Order status has separate readers for text and for the
 * column, tested side by side.
 */
#include "store/order_records.hpp"

#include <gtest/gtest.h>

#include "common/json_reader.hpp"

namespace cvl {
namespace {

json parse(const char* text) { return json::parse(text); }

TEST(OrderRecords, OrderReadsAndWritesEveryKeyInOrder) {
  // The input strays from the written form on purpose. `unknown_key` and the item's `extra` are
  // dropped, absent optional values come back as null, absent `modifications` becomes an empty
  // list, the whole number 7 is written as 7.0 and "PREPARING" as "Preparing". `staff_member` is
  // JSON held in a string and must stay a string, not become an object.
  auto order = read_json<Order>(parse(R"({
    "id": "o-1", "table_number": 4, "items": [{"product_id": "p1", "quantity": 2, "unit_price": 3.5,
    "pizza_ingredients": {"base": ["thin"]}, "extra": true}], "total": 7, "status": "PREPARING",
    "staff_member": "{\"id\":\"s1\"}", "unknown_key": 1})"));
  ASSERT_TRUE(order.ok()) << order.error();
  // The input has no times, so reading filled in the current ones. Fixed values replace them, or
  // the exact comparison below could not hold.
  order->created_at = "2026-12-14T10:00:00.000000+00:00";
  order->updated_at = "2026-12-14T10:00:01.000000+00:00";
  EXPECT_EQ(to_json(*order).dump(),
            R"({"id":"o-1","order_number":null,"table_number":4,"customer_name":null,"customer_phone":null,)"
            R"("customer_address":null,"items":[{"product_id":"p1","quantity":2,"notes":null,"modifications":[],)"
            R"("product_name":null,"unit_price":3.5,"line_total":null,"pizza_ingredients":{"base":["thin"]},)"
            R"("customized_inventory_items":null,"removed_inventory_items":null}],"total":7.0,"status":"Preparing",)"
            R"("source":null,"staff_member":"{\"id\":\"s1\"}","order_type":null,"payment_method":null,)"
            R"("payment_status":null,"created_at":"2026-12-14T10:00:00.000000+00:00",)"
            R"("updated_at":"2026-12-14T10:00:01.000000+00:00"})");
}

TEST(OrderRecords, OrderWithoutTimesTakesTheCurrentTime) {
  auto order = read_json<Order>(parse(R"({"id": "", "items": [], "total": 0, "status": "x"})"));
  ASSERT_TRUE(order.ok()) << order.error();
  // The current time cannot be predicted, so only its length is compared: 32 characters, which
  // needs six fraction digits and a numeric offset.
  EXPECT_EQ(order->created_at.size(), std::string("2026-12-14T10:00:00.000000+00:00").size());
  EXPECT_FALSE(order->updated_at.empty());
  // An unknown status text does not refuse the order; "x" becomes pending. A status that is
  // missing or not a string is refused, as the next test shows.
  EXPECT_EQ(order->status, OrderStatus::pending);
}

TEST(OrderRecords, RefusalsNameTheFirstFault) {
  struct Case {
    const char* order;
    const char* error;
  };
  // A wrong JSON type gives "invalid type", while -1 is an integer outside the range of u32 and
  // gives "invalid value". Rows without `table_number` get past it to their own fault, so that key
  // may be absent but not malformed.
  const Case cases[] = {
      {R"({"items": [], "total": 1, "status": "Ready"})", "missing field `id`"},
      {R"({"id": "a", "total": 1, "status": "Ready"})", "missing field `items`"},
      {R"({"id": "a", "items": [], "status": "Ready"})", "missing field `total`"},
      {R"({"id": "a", "items": [], "total": 1})", "missing field `status`"},
      {R"({"id": "a", "items": [], "total": 1, "status": 3})", "invalid type: integer `3`, expected a string"},
      // Text or fractions where whole numbers belong would corrupt the row.
      {R"({"id": "a", "table_number": "4", "items": [], "total": 1, "status": "Ready"})",
       "invalid type: string \"4\", expected u32"},
      {R"({"id": "a", "table_number": 2.5, "items": [], "total": 1, "status": "Ready"})",
       "invalid type: floating point `2.5`, expected u32"},
      {R"({"id": "a", "items": [{"product_id": "p", "quantity": 1.5}], "total": 1, "status": "Ready"})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"id": "a", "items": [{"product_id": "p", "quantity": -1}], "total": 1, "status": "Ready"})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"id": "a", "items": [{"product_id": "p", "quantity": "2"}], "total": 1, "status": "Ready"})",
       "invalid type: string \"2\", expected u32"},
      {R"({"id": "a", "items": [{"product_id": "p"}], "total": 1, "status": "Ready"})", "missing field `quantity`"},
      {R"([1])", "invalid type: sequence, expected struct Order"},
  };
  for (const auto& c : cases) {
    auto r = read_json<Order>(parse(c.order));
    // Stops here if the order was accepted, since there would be no error to read on the next
    // line.
    ASSERT_FALSE(r.ok()) << c.order;
    EXPECT_EQ(r.error(), c.error) << c.order;
  }
}

TEST(OrderRecords, StatusReadingRules) {
  struct Case {
    const char* text;
    OrderStatus from_page;
    OrderStatus from_column;
  };
  // The text reader ignores letter case, the column reader takes lower case only: "READY" is ready
  // for the first and pending for the second. Neither knows "canceled" with one l, and both turn
  // unknown text into pending.
  const Case cases[] = {
      {"Cancelled", OrderStatus::cancelled, OrderStatus::pending},
      {"cancelled", OrderStatus::cancelled, OrderStatus::cancelled},
      {"CANCELLED", OrderStatus::cancelled, OrderStatus::pending},
      {"canceled", OrderStatus::pending, OrderStatus::pending},
      {"READY", OrderStatus::ready, OrderStatus::pending},
      {"served", OrderStatus::served, OrderStatus::served},
      {"done", OrderStatus::pending, OrderStatus::pending},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(order_status_from_text(c.text), c.from_page) << c.text;
    EXPECT_EQ(order_status_from_column(c.text), c.from_column) << c.text;
  }
  // The two written forms are not interchangeable. A capitalised JSON name stored in the column
  // would be read back as pending, as "Cancelled" is above.
  EXPECT_EQ(to_json(OrderStatus::ready).dump(), "\"Ready\"");
  EXPECT_EQ(order_status_column(OrderStatus::preparing), "preparing");
}

TEST(OrderRecords, ReservationCustomerProductAndResult) {
  const char* base = R"({"id": "x", "restaurant_id": "r1", "table_number": 3, "party_size": 4,
    "reservation_date": "2026-12-24", "reservation_time": "19:00", "reservation_end_time": "21:00",
    "customer": {"name": "Ann", "phone": "0123"}, "status": "booked",
    "created_at": "a", "updated_at": "b"})";
  // Status and times are kept as plain text here: "booked", "a" and "b" pass through unchanged,
  // unlike an order's status.
  auto r = read_json<Reservation>(parse(base));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(to_json(*r).dump(),
            R"({"id":"x","restaurant_id":"r1","table_number":3,"party_size":4,"reservation_date":"2026-12-24",)"
            R"("reservation_time":"19:00","reservation_end_time":"21:00",)"
            R"("customer":{"name":"Ann","phone":"0123","email":null},"status":"booked","notes":null,)"
            R"("created_at":"a","updated_at":"b"})");
  // Removes one key from an otherwise valid reservation, so the end time is the only possible
  // fault. Unlike `notes` and the customer's `email`, it may not be left out.
  auto without_end = parse(base);
  without_end.erase("reservation_end_time");
  EXPECT_EQ(read_json<Reservation>(without_end).error(), "missing field `reservation_end_time`");

  Product p{"p1", "Tea", 1.5, "Drinks", std::nullopt, "http://x/tea.png", true};
  EXPECT_EQ(to_json(p).dump(), R"({"id":"p1","name":"Tea","price":1.5,"category":"Drinks","description":null,)"
                               R"("image_url":"http://x/tea.png","is_available":true})");
  EXPECT_EQ(to_json(CreateOrderResult{"id1", "ORD-1"}).dump(), R"({"order_id":"id1","order_number":"ORD-1"})");
}

}  // namespace
}  // namespace cvl
