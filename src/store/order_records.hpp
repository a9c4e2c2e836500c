// The order data exchanged with the web application: orders and their lines,
// products, reservations and the answer of a local-first order creation.
//
// Each record reads from a JSON object with the typed reader (read_json<T>):
// a field that may be null is optional and reads as nullopt when missing; a
// missing required field or a value of the wrong type refuses the whole
// record with the reader's text. Keys not listed are ignored. Writing a record
// gives an object with every key present, in the record's field order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"

namespace cvl {

enum class OrderStatus { pending, preparing, ready, served, cancelled };

// "Pending", "Preparing", ... as the page sees a status.
std::string_view order_status_word(OrderStatus status);
// "pending", "preparing", ...: the stored form.
std::string_view order_status_column(OrderStatus status);
// A status text from the page: compared without letter case; anything else is pending.
OrderStatus order_status_from_text(std::string_view text);
// A stored status: exact lower-case words only; anything else is pending.
OrderStatus order_status_from_column(std::string_view text);

struct OrderItem {
  std::string product_id;
  std::uint32_t quantity = 0;
  std::optional<std::string> notes;
  std::vector<std::string> modifications;
  std::optional<std::string> product_name;
  std::optional<double> unit_price;
  std::optional<double> line_total;
  // Passed through unchanged; null when absent.
  json pizza_ingredients;
  json customized_inventory_items;
  json removed_inventory_items;
};

struct Order {
  std::string id;
  std::optional<std::string> order_number;
  std::optional<std::uint32_t> table_number;
  std::optional<std::string> customer_name;
  std::optional<std::string> customer_phone;
  std::optional<std::string> customer_address;
  // Not stored in the row: carried to the cloud in the outbox payload only.
  std::optional<std::string> customer_email;
  std::optional<std::string> notes;  // read from `notes`, else `special_notes`
  std::vector<OrderItem> items;
  double total = 0;
  OrderStatus status = OrderStatus::pending;
  std::optional<std::string> source;
  std::optional<std::string> staff_member;
  std::optional<std::string> order_type;
  std::optional<std::string> payment_method;
  std::optional<std::string> payment_status;
  std::string created_at;
  std::string updated_at;
};

struct Product {
  std::string id;
  std::string name;
  double price = 0;
  std::string category;
  std::optional<std::string> description;
  std::optional<std::string> image_url;
  bool is_available = true;
};

struct Customer {
  std::string name;
  std::string phone;
  std::optional<std::string> email;
};

struct Reservation {
  std::string id;
  std::string restaurant_id;
  std::uint32_t table_number = 0;
  std::uint32_t party_size = 0;
  std::string reservation_date;
  std::string reservation_time;
  std::string reservation_end_time;
  Customer customer;
  std::string status;
  std::optional<std::string> notes;
  std::string created_at;
  std::string updated_at;
};

struct CreateOrderResult {
  std::string order_id;
  std::string order_number;
};

// Readers for read_json<T>. An Order without `created_at` / `updated_at`
// takes the current UTC time in each.
Result<OrderStatus> read_json_record(const json& value, OrderStatus*);
Result<OrderItem> read_json_record(const json& value, OrderItem*);
Result<Order> read_json_record(const json& value, Order*);
Result<Product> read_json_record(const json& value, Product*);
Result<Customer> read_json_record(const json& value, Customer*);
Result<Reservation> read_json_record(const json& value, Reservation*);
Result<CreateOrderResult> read_json_record(const json& value, CreateOrderResult*);

// Writers: every key present, in field order.
json to_json(OrderStatus status);
json to_json(const OrderItem& item);
json to_json(const Order& order);
json to_json(const Product& product);
json to_json(const Customer& customer);
json to_json(const Reservation& reservation);
json to_json(const CreateOrderResult& result);
json to_json(const std::vector<OrderItem>& items);

}  // namespace cvl
