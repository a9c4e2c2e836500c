/*
 * Converts the store's records to and from JSON and translates order statuses between their
 * enumeration, their JSON word and their column text. Each reader opens a field reader on the
 * value, pulls the fields into a fresh record and hands that record to finish, which answers the
 * record or an error. The writers emit absent optionals as null instead of dropping the key. Item
 * JSON is also what the orders table stores, so the item reader and writer must keep agreeing on
 * their keys.
 */
#include "store/order_records.hpp"

#include <utility>

#include "common/clock.hpp"
#include "common/json_fields.hpp"
#include "common/json_reader.hpp"
#include "common/text.hpp"

namespace cvl {

namespace {

// The list order_status_from_column searches. A new status must be added here and in both switches
// below; left out, it would be read back or written as pending.
constexpr OrderStatus kAllStatuses[] = {OrderStatus::pending, OrderStatus::preparing, OrderStatus::ready,
                                        OrderStatus::served, OrderStatus::cancelled};

}  // namespace

// The capitalised form, used in JSON. `default` shares the pending case, so a value outside the
// enumeration, such as one made by a cast, still gets a word.
std::string_view order_status_word(OrderStatus status) {
  switch (status) {
    case OrderStatus::preparing:
      return "Preparing";
    case OrderStatus::ready:
      return "Ready";
    case OrderStatus::served:
      return "Served";
    case OrderStatus::cancelled:
      return "Cancelled";
    case OrderStatus::pending:
    default:
      return "Pending";
  }
}

// The lower-case form, used in the database. Reading compares against these same texts, so after
// changing one, rows stored with the old text would read as pending.
std::string_view order_status_column(OrderStatus status) {
  switch (status) {
    case OrderStatus::preparing:
      return "preparing";
    case OrderStatus::ready:
      return "ready";
    case OrderStatus::served:
      return "served";
    case OrderStatus::cancelled:
      return "cancelled";
    case OrderStatus::pending:
    default:
      return "pending";
  }
}

// Folds ASCII case first, so Ready, READY and ready all give the same status.
OrderStatus order_status_from_text(std::string_view text) { return order_status_from_column(ascii_lower(text)); }

// Compares exactly, case included: ready is found, Ready falls through to pending. Unknown text is
// not reported, so callers cannot tell it from a real pending.
OrderStatus order_status_from_column(std::string_view text) {
  for (auto s : kAllStatuses)
    if (order_status_column(s) == text) return s;
  return OrderStatus::pending;
}

// The unnamed pointer is never read; its type only selects the overload, here and in the readers
// below. A value that is not a string is an error, but a string naming no status becomes pending.
Result<OrderStatus> read_json_record(const json& value, OrderStatus*) {
  if (!value.is_string()) return error(invalid_type_text(value, "a string"));
  return order_status_from_text(value.get<std::string>());
}

// The field calls are not checked one by one, so a failure can only come out through finish. Items
// stored earlier are read back here as well: a newly required key would make their orders
// unreadable, and with them the whole list.
Result<OrderItem> read_json_record(const json& value, OrderItem*) {
  CVL_TRY(in, FieldReader::open(value, "struct OrderItem"));
  OrderItem item;
  in.required("product_id", item.product_id);
  in.required("quantity", item.quantity);
  in.maybe("notes", item.notes);
  in.optional("modifications", item.modifications, {});
  in.maybe("product_name", item.product_name);
  in.maybe("unit_price", item.unit_price);
  in.maybe("line_total", item.line_total);
  // These three default to JSON null when the key is absent, and the writer puts them out again
  // unchanged.
  in.optional("pizza_ingredients", item.pizza_ingredients, nullptr);
  in.optional("customized_inventory_items", item.customized_inventory_items, nullptr);
  in.optional("removed_inventory_items", item.removed_inventory_items, nullptr);
  return in.finish(std::move(item));
}

// The id must be present, but create_order_local_first replaces an empty one with a new UUID. The
// status is required too, although a new order is stored as pending whatever it says.
Result<Order> read_json_record(const json& value, Order*) {
  CVL_TRY(in, FieldReader::open(value, "struct Order"));
  Order order;
  in.required("id", order.id);
  in.maybe("order_number", order.order_number);
  in.maybe("table_number", order.table_number);
  in.maybe("customer_name", order.customer_name);
  in.maybe("customer_phone", order.customer_phone);
  in.maybe("customer_address", order.customer_address);
  in.maybe("customer_email", order.customer_email);
  in.maybe("notes", order.notes);
  // `special_notes` is a second name for the notes, looked at only when `notes` gave nothing. An
  // empty string in `notes` counts as given and wins.
  if (!order.notes) in.maybe("special_notes", order.notes);
  in.required("items", order.items);
  in.required("total", order.total);
  in.required("status", order.status);
  in.maybe("source", order.source);
  in.maybe("staff_member", order.staff_member);
  in.maybe("order_type", order.order_type);
  in.maybe("payment_method", order.payment_method);
  in.maybe("payment_status", order.payment_status);
  // The default is an argument, so the clock is read even when the key is present.
  in.optional("created_at", order.created_at, utc_now_rfc3339());
  in.optional("updated_at", order.updated_at, utc_now_rfc3339());
  return in.finish(std::move(order));
}

Result<Product> read_json_record(const json& value, Product*) {
  CVL_TRY(in, FieldReader::open(value, "struct Product"));
  Product p;
  in.required("id", p.id);
  in.required("name", p.name);
  in.required("price", p.price);
  in.required("category", p.category);
  in.maybe("description", p.description);
  in.maybe("image_url", p.image_url);
  in.required("is_available", p.is_available);
  return in.finish(std::move(p));
}

Result<Customer> read_json_record(const json& value, Customer*) {
  CVL_TRY(in, FieldReader::open(value, "struct Customer"));
  Customer c;
  in.required("name", c.name);
  in.required("phone", c.phone);
  in.maybe("email", c.email);
  return in.finish(std::move(c));
}

// The id and both times are required here, although create_reservation_local_first replaces them
// with its own.
Result<Reservation> read_json_record(const json& value, Reservation*) {
  CVL_TRY(in, FieldReader::open(value, "struct Reservation"));
  Reservation r;
  in.required("id", r.id);
  in.required("restaurant_id", r.restaurant_id);
  in.required("table_number", r.table_number);
  in.required("party_size", r.party_size);
  in.required("reservation_date", r.reservation_date);
  in.required("reservation_time", r.reservation_time);
  in.required("reservation_end_time", r.reservation_end_time);
  in.required("customer", r.customer);
  in.required("status", r.status);
  in.maybe("notes", r.notes);
  in.required("created_at", r.created_at);
  in.required("updated_at", r.updated_at);
  return in.finish(std::move(r));
}

Result<CreateOrderResult> read_json_record(const json& value, CreateOrderResult*) {
  CVL_TRY(in, FieldReader::open(value, "struct CreateOrderResult"));
  CreateOrderResult r;
  in.required("order_id", r.order_id);
  in.required("order_number", r.order_number);
  return in.finish(std::move(r));
}

json to_json(OrderStatus status) { return json(std::string(order_status_word(status))); }

json to_json(const OrderItem& item) {
  json j = json::object();
  j["product_id"] = item.product_id;
  j["quantity"] = item.quantity;
  j["notes"] = json_or_null(item.notes);
  j["modifications"] = item.modifications;
  j["product_name"] = json_or_null(item.product_name);
  j["unit_price"] = json_or_null(item.unit_price);
  j["line_total"] = json_or_null(item.line_total);
  j["pizza_ingredients"] = item.pizza_ingredients;
  j["customized_inventory_items"] = item.customized_inventory_items;
  j["removed_inventory_items"] = item.removed_inventory_items;
  return j;
}

// Starts from an explicit array so that an empty list is written as [] and not as null.
json to_json(const std::vector<OrderItem>& items) {
  json j = json::array();
  for (const auto& item : items) j.push_back(to_json(item));
  return j;
}

json to_json(const Order& order) {
  json j = json::object();
  j["id"] = order.id;
  j["order_number"] = json_or_null(order.order_number);
  j["table_number"] = json_or_null(order.table_number);
  j["customer_name"] = json_or_null(order.customer_name);
  j["customer_phone"] = json_or_null(order.customer_phone);
  j["customer_address"] = json_or_null(order.customer_address);
  j["items"] = to_json(order.items);
  j["total"] = order.total;
  // Written as the capitalised word, unlike the lower-case status in the orders table and the sync
  // payload.
  j["status"] = to_json(order.status);
  j["source"] = json_or_null(order.source);
  j["staff_member"] = json_or_null(order.staff_member);
  j["order_type"] = json_or_null(order.order_type);
  j["payment_method"] = json_or_null(order.payment_method);
  j["payment_status"] = json_or_null(order.payment_status);
  j["created_at"] = order.created_at;
  j["updated_at"] = order.updated_at;
  return j;
}

json to_json(const Product& p) {
  json j = json::object();
  j["id"] = p.id;
  j["name"] = p.name;
  j["price"] = p.price;
  j["category"] = p.category;
  j["description"] = json_or_null(p.description);
  j["image_url"] = json_or_null(p.image_url);
  j["is_available"] = p.is_available;
  return j;
}

json to_json(const Customer& c) {
  json j = json::object();
  j["name"] = c.name;
  j["phone"] = c.phone;
  j["email"] = json_or_null(c.email);
  return j;
}

// For a new reservation this JSON goes both into the row's payload column and into the outbox
// item, so a changed key alters the two alike.
json to_json(const Reservation& r) {
  json j = json::object();
  j["id"] = r.id;
  j["restaurant_id"] = r.restaurant_id;
  j["table_number"] = r.table_number;
  j["party_size"] = r.party_size;
  j["reservation_date"] = r.reservation_date;
  j["reservation_time"] = r.reservation_time;
  j["reservation_end_time"] = r.reservation_end_time;
  j["customer"] = to_json(r.customer);
  j["status"] = r.status;
  j["notes"] = json_or_null(r.notes);
  j["created_at"] = r.created_at;
  j["updated_at"] = r.updated_at;
  return j;
}

json to_json(const CreateOrderResult& r) {
  json j = json::object();
  j["order_id"] = r.order_id;
  j["order_number"] = r.order_number;
  return j;
}

}  // namespace cvl
