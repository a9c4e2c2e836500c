#include "store/order_records.hpp"

#include "common/clock.hpp"
#include "common/json_fields.hpp"
#include "common/json_reader.hpp"
#include "common/text.hpp"

namespace cvl {

namespace {

constexpr OrderStatus kAllStatuses[] = {OrderStatus::pending, OrderStatus::preparing, OrderStatus::ready,
                                        OrderStatus::served, OrderStatus::cancelled};

// Field by field, stopping at the first error.
#define CVL_FIELD(target, expr)      \
  do {                               \
    auto r_ = (expr);                \
    if (!r_) return r_.take_error(); \
    target = std::move(r_).value();  \
  } while (0)

}  // namespace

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

OrderStatus order_status_from_text(std::string_view text) { return order_status_from_column(ascii_lower(text)); }

OrderStatus order_status_from_column(std::string_view text) {
  for (auto s : kAllStatuses)
    if (order_status_column(s) == text) return s;
  return OrderStatus::pending;
}

Result<OrderStatus> read_json_record(const json& value, OrderStatus*) {
  if (!value.is_string()) return error(invalid_type_text(value, "a string"));
  return order_status_from_text(value.get<std::string>());
}

Result<OrderItem> read_json_record(const json& value, OrderItem*) {
  CVL_TRY(in, ObjectReader::open(value, "struct OrderItem"));
  OrderItem item;
  CVL_FIELD(item.product_id, in.required<std::string>("product_id"));
  CVL_FIELD(item.quantity, in.required<std::uint32_t>("quantity"));
  CVL_FIELD(item.notes, in.maybe<std::string>("notes"));
  CVL_FIELD(item.modifications, in.optional<std::vector<std::string>>("modifications", {}));
  CVL_FIELD(item.product_name, in.maybe<std::string>("product_name"));
  CVL_FIELD(item.unit_price, in.maybe<double>("unit_price"));
  CVL_FIELD(item.line_total, in.maybe<double>("line_total"));
  for (auto [target, key] : {std::pair{&item.pizza_ingredients, "pizza_ingredients"},
                             std::pair{&item.customized_inventory_items, "customized_inventory_items"},
                             std::pair{&item.removed_inventory_items, "removed_inventory_items"}}) {
    const json* v = in.find(key);
    *target = v != nullptr ? *v : json(nullptr);
  }
  return item;
}

Result<Order> read_json_record(const json& value, Order*) {
  CVL_TRY(in, ObjectReader::open(value, "struct Order"));
  Order order;
  CVL_FIELD(order.id, in.required<std::string>("id"));
  CVL_FIELD(order.order_number, in.maybe<std::string>("order_number"));
  CVL_FIELD(order.table_number, in.maybe<std::uint32_t>("table_number"));
  CVL_FIELD(order.customer_name, in.maybe<std::string>("customer_name"));
  CVL_FIELD(order.customer_phone, in.maybe<std::string>("customer_phone"));
  CVL_FIELD(order.customer_address, in.maybe<std::string>("customer_address"));
  CVL_FIELD(order.items, in.required<std::vector<OrderItem>>("items"));
  CVL_FIELD(order.total, in.required<double>("total"));
  CVL_FIELD(order.status, in.required<OrderStatus>("status"));
  CVL_FIELD(order.source, in.maybe<std::string>("source"));
  CVL_FIELD(order.staff_member, in.maybe<std::string>("staff_member"));
  CVL_FIELD(order.order_type, in.maybe<std::string>("order_type"));
  CVL_FIELD(order.payment_method, in.maybe<std::string>("payment_method"));
  CVL_FIELD(order.payment_status, in.maybe<std::string>("payment_status"));
  if (in.has("created_at")) {
    CVL_FIELD(order.created_at, in.required<std::string>("created_at"));
  } else {
    order.created_at = utc_now_rfc3339();
  }
  if (in.has("updated_at")) {
    CVL_FIELD(order.updated_at, in.required<std::string>("updated_at"));
  } else {
    order.updated_at = utc_now_rfc3339();
  }
  return order;
}

Result<Product> read_json_record(const json& value, Product*) {
  CVL_TRY(in, ObjectReader::open(value, "struct Product"));
  Product p;
  CVL_FIELD(p.id, in.required<std::string>("id"));
  CVL_FIELD(p.name, in.required<std::string>("name"));
  CVL_FIELD(p.price, in.required<double>("price"));
  CVL_FIELD(p.category, in.required<std::string>("category"));
  CVL_FIELD(p.description, in.maybe<std::string>("description"));
  CVL_FIELD(p.image_url, in.maybe<std::string>("image_url"));
  CVL_FIELD(p.is_available, in.required<bool>("is_available"));
  return p;
}

Result<Customer> read_json_record(const json& value, Customer*) {
  CVL_TRY(in, ObjectReader::open(value, "struct Customer"));
  Customer c;
  CVL_FIELD(c.name, in.required<std::string>("name"));
  CVL_FIELD(c.phone, in.required<std::string>("phone"));
  CVL_FIELD(c.email, in.maybe<std::string>("email"));
  return c;
}

Result<Reservation> read_json_record(const json& value, Reservation*) {
  CVL_TRY(in, ObjectReader::open(value, "struct Reservation"));
  Reservation r;
  CVL_FIELD(r.id, in.required<std::string>("id"));
  CVL_FIELD(r.restaurant_id, in.required<std::string>("restaurant_id"));
  CVL_FIELD(r.table_number, in.required<std::uint32_t>("table_number"));
  CVL_FIELD(r.party_size, in.required<std::uint32_t>("party_size"));
  CVL_FIELD(r.reservation_date, in.required<std::string>("reservation_date"));
  CVL_FIELD(r.reservation_time, in.required<std::string>("reservation_time"));
  CVL_FIELD(r.reservation_end_time, in.required<std::string>("reservation_end_time"));
  CVL_FIELD(r.customer, in.required<Customer>("customer"));
  CVL_FIELD(r.status, in.required<std::string>("status"));
  CVL_FIELD(r.notes, in.maybe<std::string>("notes"));
  CVL_FIELD(r.created_at, in.required<std::string>("created_at"));
  CVL_FIELD(r.updated_at, in.required<std::string>("updated_at"));
  return r;
}

Result<CreateOrderResult> read_json_record(const json& value, CreateOrderResult*) {
  CVL_TRY(in, ObjectReader::open(value, "struct CreateOrderResult"));
  CreateOrderResult r;
  CVL_FIELD(r.order_id, in.required<std::string>("order_id"));
  CVL_FIELD(r.order_number, in.required<std::string>("order_number"));
  return r;
}

json write_json(OrderStatus status) { return json(std::string(order_status_word(status))); }

json write_json(const OrderItem& item) {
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

json write_json(const std::vector<OrderItem>& items) {
  json j = json::array();
  for (const auto& item : items) j.push_back(write_json(item));
  return j;
}

json write_json(const Order& order) {
  json j = json::object();
  j["id"] = order.id;
  j["order_number"] = json_or_null(order.order_number);
  j["table_number"] = json_or_null(order.table_number);
  j["customer_name"] = json_or_null(order.customer_name);
  j["customer_phone"] = json_or_null(order.customer_phone);
  j["customer_address"] = json_or_null(order.customer_address);
  j["items"] = write_json(order.items);
  j["total"] = order.total;
  j["status"] = write_json(order.status);
  j["source"] = json_or_null(order.source);
  j["staff_member"] = json_or_null(order.staff_member);
  j["order_type"] = json_or_null(order.order_type);
  j["payment_method"] = json_or_null(order.payment_method);
  j["payment_status"] = json_or_null(order.payment_status);
  j["created_at"] = order.created_at;
  j["updated_at"] = order.updated_at;
  return j;
}

json write_json(const Product& p) {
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

json write_json(const Customer& c) {
  json j = json::object();
  j["name"] = c.name;
  j["phone"] = c.phone;
  j["email"] = json_or_null(c.email);
  return j;
}

json write_json(const Reservation& r) {
  json j = json::object();
  j["id"] = r.id;
  j["restaurant_id"] = r.restaurant_id;
  j["table_number"] = r.table_number;
  j["party_size"] = r.party_size;
  j["reservation_date"] = r.reservation_date;
  j["reservation_time"] = r.reservation_time;
  j["reservation_end_time"] = r.reservation_end_time;
  j["customer"] = write_json(r.customer);
  j["status"] = r.status;
  j["notes"] = json_or_null(r.notes);
  j["created_at"] = r.created_at;
  j["updated_at"] = r.updated_at;
  return j;
}

json write_json(const CreateOrderResult& r) {
  json j = json::object();
  j["order_id"] = r.order_id;
  j["order_number"] = r.order_number;
  return j;
}

}  // namespace cvl
