#include "printing/receipt_request.hpp"

#include <string_view>
#include <utility>

namespace cvl {

namespace {

// Reads the fields of one object in order and keeps the first error, so each
// record reader reads as a plain list of its fields.
class Fields {
 public:
  explicit Fields(const ObjectReader& reader) : reader_(reader) {}

  template <class T>
  void required(std::string_view key, T& into) {
    if (error_) return;
    auto value = reader_.required<T>(key);
    if (!value) {
      error_ = value.error();
      return;
    }
    into = std::move(value).value();
  }

  template <class T>
  void optional(std::string_view key, std::optional<T>& into) {
    if (error_) return;
    auto value = reader_.maybe<T>(key);
    if (!value) {
      error_ = value.error();
      return;
    }
    into = std::move(value).value();
  }

  template <class T>
  Result<T> finish(T record) {
    if (error_) return error(*error_);
    return record;
  }

 private:
  const ObjectReader& reader_;
  std::optional<std::string> error_;
};

}  // namespace

Result<CustomizedInventoryItem> read_json_record(const json& value, CustomizedInventoryItem*) {
  CVL_TRY(reader, ObjectReader::open(value, "struct CustomizedInventoryItem"));
  Fields f(reader);
  CustomizedInventoryItem out;
  f.required("inventory_item_name", out.inventory_item_name);
  f.required("quantity", out.quantity);
  f.required("customization_price", out.customization_price);
  return f.finish(std::move(out));
}

Result<RemovedInventoryItem> read_json_record(const json& value, RemovedInventoryItem*) {
  CVL_TRY(reader, ObjectReader::open(value, "struct RemovedInventoryItem"));
  Fields f(reader);
  RemovedInventoryItem out;
  f.required("inventory_item_name", out.inventory_item_name);
  return f.finish(std::move(out));
}

Result<ReceiptItem> read_json_record(const json& value, ReceiptItem*) {
  CVL_TRY(reader, ObjectReader::open(value, "struct ReceiptItem"));
  Fields f(reader);
  ReceiptItem out;
  f.required("name", out.name);
  f.required("quantity", out.quantity);
  f.required("price", out.price);
  f.required("notes", out.notes);
  f.optional("customized_inventory_items", out.customized_inventory_items);
  f.optional("removed_inventory_items", out.removed_inventory_items);
  return f.finish(std::move(out));
}

Result<ReceiptDiscountLine> read_json_record(const json& value, ReceiptDiscountLine*) {
  CVL_TRY(reader, ObjectReader::open(value, "struct ReceiptDiscountLine"));
  Fields f(reader);
  ReceiptDiscountLine out;
  f.required("label", out.label);
  f.required("amount", out.amount);
  return f.finish(std::move(out));
}

Result<StaffMember> read_json_record(const json& value, StaffMember*) {
  CVL_TRY(reader, ObjectReader::open(value, "struct StaffMember"));
  Fields f(reader);
  StaffMember out;
  f.optional("id", out.id);
  f.required("name", out.name);
  f.optional("role", out.role);
  return f.finish(std::move(out));
}

Result<OrderReceipt> read_json_record(const json& value, OrderReceipt*) {
  CVL_TRY(reader, ObjectReader::open(value, "struct OrderReceipt"));
  Fields f(reader);
  OrderReceipt out;
  f.required("order_number", out.order_number);
  f.required("date", out.date);
  f.required("time", out.time);
  f.required("restaurant_name", out.restaurant_name);
  f.required("address", out.address);
  f.required("phone", out.phone);
  f.optional("postcode", out.postcode);
  f.required("customer_name", out.customer_name);
  f.optional("order_type", out.order_type);
  f.optional("table_number", out.table_number);
  f.required("items", out.items);
  f.required("subtotal", out.subtotal);
  f.required("tax", out.tax);
  f.required("total", out.total);
  f.optional("campaign_discount", out.campaign_discount);
  f.optional("discount_lines", out.discount_lines);
  f.optional("vat_rate", out.vat_rate);
  f.optional("vat_inclusive", out.vat_inclusive);
  f.optional("show_vat", out.show_vat);
  f.required("payment_method", out.payment_method);
  f.optional("card_info", out.card_info);
  f.optional("staff_member", out.staff_member);
  f.optional("template", out.template_name);
  f.optional("banner", out.banner);
  f.optional("source", out.source);
  f.optional("split_bill", out.split_bill);
  f.optional("number_of_people", out.number_of_people);
  f.optional("per_person_amount", out.per_person_amount);
  f.optional("footer_text", out.footer_text);
  f.optional("qr_payload", out.qr_payload);
  f.optional("qr_caption", out.qr_caption);
  f.optional("title_font_scale", out.title_font_scale);
  f.optional("body_font_scale", out.body_font_scale);
  return f.finish(std::move(out));
}

}  // namespace cvl
