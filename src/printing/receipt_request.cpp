/*
 * Reads the JSON of a receipt request into its records, with one overload of the same function for
 * each record type. An overload opens the value through a FieldReader, names the keys it wants and
 * where they go, and returns what finish() makes of the filled record. No outcome is looked at
 * between the field calls. The unnamed pointer parameter carries no data; it tells apart overloads
 * whose other parameter is the same.
 */
#include "printing/receipt_request.hpp"

#include <utility>

namespace cvl {

// The key strings are the format senders must follow. Renaming a member leaves that format alone;
// changing a string does not.
Result<CustomizedInventoryItem> read_json_record(const json& value, CustomizedInventoryItem*) {
  CVL_TRY(f, FieldReader::open(value, "struct CustomizedInventoryItem"));
  CustomizedInventoryItem out;
  f.required("inventory_item_name", out.inventory_item_name);
  f.required("quantity", out.quantity);
  f.required("customization_price", out.customization_price);
  return f.finish(std::move(out));
}

Result<RemovedInventoryItem> read_json_record(const json& value, RemovedInventoryItem*) {
  CVL_TRY(f, FieldReader::open(value, "struct RemovedInventoryItem"));
  RemovedInventoryItem out;
  f.required("inventory_item_name", out.inventory_item_name);
  return f.finish(std::move(out));
}

Result<ReceiptItem> read_json_record(const json& value, ReceiptItem*) {
  CVL_TRY(f, FieldReader::open(value, "struct ReceiptItem"));
  ReceiptItem out;
  f.required("name", out.name);
  f.required("quantity", out.quantity);
  f.required("price", out.price);
  // The key must be there even for an item without notes; an empty string then makes the renderer
  // skip the line.
  f.required("notes", out.notes);
  f.maybe("customized_inventory_items", out.customized_inventory_items);
  f.maybe("removed_inventory_items", out.removed_inventory_items);
  return f.finish(std::move(out));
}

Result<ReceiptDiscountLine> read_json_record(const json& value, ReceiptDiscountLine*) {
  CVL_TRY(f, FieldReader::open(value, "struct ReceiptDiscountLine"));
  ReceiptDiscountLine out;
  f.required("label", out.label);
  f.required("amount", out.amount);
  return f.finish(std::move(out));
}

// The name is the only required key, and the only one of the three the renderer prints.
Result<StaffMember> read_json_record(const json& value, StaffMember*) {
  CVL_TRY(f, FieldReader::open(value, "struct StaffMember"));
  StaffMember out;
  f.maybe("id", out.id);
  f.required("name", out.name);
  f.maybe("role", out.role);
  return f.finish(std::move(out));
}

Result<OrderReceipt> read_json_record(const json& value, OrderReceipt*) {
  CVL_TRY(f, FieldReader::open(value, "struct OrderReceipt"));
  OrderReceipt out;
  f.required("order_number", out.order_number);
  f.required("date", out.date);
  f.required("time", out.time);
  f.required("restaurant_name", out.restaurant_name);
  // Required means present, not filled: the renderer omits the address or phone line when the text
  // is empty.
  f.required("address", out.address);
  f.required("phone", out.phone);
  f.maybe("postcode", out.postcode);
  f.required("customer_name", out.customer_name);
  f.maybe("order_type", out.order_type);
  f.maybe("table_number", out.table_number);
  f.required("items", out.items);
  f.required("subtotal", out.subtotal);
  f.required("tax", out.tax);
  f.required("total", out.total);
  f.maybe("campaign_discount", out.campaign_discount);
  f.maybe("discount_lines", out.discount_lines);
  f.maybe("vat_rate", out.vat_rate);
  f.maybe("vat_inclusive", out.vat_inclusive);
  f.maybe("show_vat", out.show_vat);
  f.required("payment_method", out.payment_method);
  f.maybe("card_info", out.card_info);
  f.maybe("staff_member", out.staff_member);
  // `template` is a C++ keyword, so the member has a different name from the key.
  f.maybe("template", out.template_name);
  f.maybe("banner", out.banner);
  f.maybe("source", out.source);
  f.maybe("split_bill", out.split_bill);
  f.maybe("number_of_people", out.number_of_people);
  f.maybe("per_person_amount", out.per_person_amount);
  f.maybe("footer_text", out.footer_text);
  f.maybe("qr_payload", out.qr_payload);
  f.maybe("qr_caption", out.qr_caption);
  // The scales' range is not checked here; the renderer brings 0 up to 1 and anything above 3 down
  // to 3.
  f.maybe("title_font_scale", out.title_font_scale);
  f.maybe("body_font_scale", out.body_font_scale);
  return f.finish(std::move(out));
}

}  // namespace cvl
