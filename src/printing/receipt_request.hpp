// The receipt request: the one record from which every receipt and kitchen
// ticket is printed. The page builds it from an order and sends it as JSON;
// `read_json<OrderReceipt>` reads it with the typed reader's texts ("missing
// field `payment_method`", "invalid type: floating point `1.5`, expected
// u32"). Keys that name no field are ignored at every level; optional fields
// may be absent or null, and both mean "not given". The record holds no
// defaults of its own: what an absent value means is the renderer's rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/json_reader.hpp"
#include "common/result.hpp"
#include "printing/card_info.hpp"

namespace cvl {

struct CustomizedInventoryItem {
  std::string inventory_item_name;
  std::uint32_t quantity = 0;
  double customization_price = 0;  // unit price of the extra
};

struct RemovedInventoryItem {
  std::string inventory_item_name;
};

struct ReceiptItem {
  std::string name;
  std::uint32_t quantity = 0;
  double price = 0;  // unit price, extras included
  std::string notes;
  std::optional<std::vector<CustomizedInventoryItem>> customized_inventory_items;
  std::optional<std::vector<RemovedInventoryItem>> removed_inventory_items;
};

struct ReceiptDiscountLine {
  std::string label;
  double amount = 0;  // positive; subtracted
};

struct StaffMember {
  std::optional<std::string> id;
  std::string name;
  std::optional<std::string> role;
};

struct OrderReceipt {
  std::string order_number;
  std::string date;
  std::string time;
  std::string restaurant_name;
  std::string address;
  std::string phone;
  std::optional<std::string> postcode;
  std::string customer_name;
  std::optional<std::string> order_type;  // "dine_in", "takeaway", "delivery"
  std::optional<std::string> table_number;
  std::vector<ReceiptItem> items;
  double subtotal = 0;
  double tax = 0;
  double total = 0;
  std::optional<double> campaign_discount;
  std::optional<std::vector<ReceiptDiscountLine>> discount_lines;
  std::optional<double> vat_rate;  // percent
  std::optional<bool> vat_inclusive;
  std::optional<bool> show_vat;
  std::string payment_method;
  std::optional<hardware::CardInfo> card_info;
  std::optional<StaffMember> staff_member;
  std::optional<std::string> template_name;  // the `template` key: "POS", "KITCHEN", "KIOSK", "MOBILE", "ONLINE"
  std::optional<std::string> banner;
  std::optional<std::string> source;
  std::optional<bool> split_bill;
  std::optional<std::uint32_t> number_of_people;
  std::optional<double> per_person_amount;
  std::optional<std::string> footer_text;
  std::optional<std::string> qr_payload;
  std::optional<std::string> qr_caption;
  std::optional<std::uint8_t> title_font_scale;
  std::optional<std::uint8_t> body_font_scale;
};

Result<CustomizedInventoryItem> read_json_record(const json& value, CustomizedInventoryItem*);
Result<RemovedInventoryItem> read_json_record(const json& value, RemovedInventoryItem*);
Result<ReceiptItem> read_json_record(const json& value, ReceiptItem*);
Result<ReceiptDiscountLine> read_json_record(const json& value, ReceiptDiscountLine*);
Result<StaffMember> read_json_record(const json& value, StaffMember*);
Result<OrderReceipt> read_json_record(const json& value, OrderReceipt*);

}  // namespace cvl
