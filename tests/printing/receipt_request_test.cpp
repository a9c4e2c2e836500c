/*
 * Checks how JSON becomes an OrderReceipt. Tests copy minimal_request(), change or add keys and
 * pass the result to read_json, then compare either the exact error text or the fields that were
 * read. Refusals, accepted gaps and a fully filled request are tested apart. Ranges and types are
 * enforced here, while replacing missing values is left to later steps.
 */
#include "printing/receipt_request.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace cvl {
namespace {

// The optional keys are left out, so a test adds just the ones it is about.
json minimal_request() {
  return json::parse(R"({
    "order_number": "ORD-1", "date": "15/12/2026", "time": "12:00", "restaurant_name": "Kettle",
    "address": "1 Road", "phone": "0100", "customer_name": "Sam",
    "items": [{"name": "Tea", "quantity": 1, "price": 2.5, "notes": ""}],
    "subtotal": 2.5, "tax": 0, "total": 2.5, "payment_method": "Cash"
  })");
}

// "ok" matches none of the expected error texts, so a malformed request that is accepted shows up
// as a failed comparison.
std::string read_error(const json& request) {
  auto r = read_json<OrderReceipt>(request);
  return r ? "ok" : r.error();
}

TEST(ReceiptRequest, RefusesMalformedRequestsWithTheReaderText) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* text;
  };
  // A removed key is reported as missing, but a required key set to null is a type error.
  // Whole-number fields refuse 1.5 and -2, and 300 is over the 255 of a u8. Numbers in quotes and
  // 1 for true are not converted.
  const Case cases[] = {
      {"no payment method", [](json& j) { j.erase("payment_method"); }, "missing field `payment_method`"},
      {"null required text", [](json& j) { j["order_number"] = nullptr; }, "invalid type: null, expected a string"},
      {"fractional quantity", [](json& j) { j["items"][0]["quantity"] = 1.5; },
       "invalid type: floating point `1.5`, expected u32"},
      {"negative people", [](json& j) { j["number_of_people"] = -2; }, "invalid value: integer `-2`, expected u32"},
      {"title scale 300", [](json& j) { j["title_font_scale"] = 300; }, "invalid value: integer `300`, expected u8"},
      {"staff without name",
       [](json& j) {
         j["staff_member"] = {{"id", "s1"}};
       },
       "missing field `name`"},
      {"card without holder",
       [](json& j) {
         // For nested objects the message gives only the field's name and not the object it
         // belongs to.
         j["card_info"] = {{"card_number", "****1"}, {"card_type", "Visa"}, {"expiry_date", "01/30"}};
       },
       "missing field `holder_name`"},
      {"discount line without amount",
       [](json& j) {
         // json::array is needed to get a list holding one object, as braces alone could be read
         // as an object.
         j["discount_lines"] = json::array({{{"label", "x"}}});
       },
       "missing field `amount`"},
      {"extra without price",
       [](json& j) {
         // A missing price is refused and not taken as 0, so an extra cannot become free by
         // omission.
         j["items"][0]["customized_inventory_items"] = json::array({{{"inventory_item_name", "x"}, {"quantity", 1}}});
       },
       "missing field `customization_price`"},
      {"items as a map", [](json& j) { j["items"] = json::object(); }, "invalid type: map, expected a sequence"},
      {"item as a text", [](json& j) { j["items"] = json::array({"Tea"}); },
       "invalid type: string \"Tea\", expected struct ReceiptItem"},
      {"money as text", [](json& j) { j["subtotal"] = "2.50"; }, "invalid type: string \"2.50\", expected f64"},
      {"flag as number", [](json& j) { j["vat_inclusive"] = 1; }, "invalid type: integer `1`, expected a boolean"},
  };
  for (const auto& c : cases) {
    // Each row starts from a fresh request, so one fault cannot hide another.
    json request = minimal_request();
    c.change(request);
    EXPECT_EQ(read_error(request), c.text) << c.what;
  }
  EXPECT_EQ(read_error(json::array()), "invalid type: sequence, expected struct OrderReceipt");
  // Repeated keys have to be caught while the text is parsed: a finished json object holds one
  // value per key, and read_json could no longer see the second total.
  EXPECT_EQ(parse_json_text(R"({"total": 1, "total": 2})").error(), "duplicate field `total`");
}

TEST(ReceiptRequest, AcceptsAbsentNullAndUnknownKeys) {
  json request = minimal_request();
  // Unknown keys are ignored both at the top level and inside an item.
  request["order_id"] = "ignored";
  request["items"][0]["sku"] = "ignored";
  request["items"][0]["quantity"] = 0;
  // For an optional field, null means the same as leaving it out.
  request["postcode"] = nullptr;
  request["staff_member"] = {{"name", "Amira"}};
  // The scale is kept as sent. Raising 0 to the normal size is the renderer's work.
  request["title_font_scale"] = 0;
  auto r = read_json<OrderReceipt>(request);
  // ASSERT stops here on an error, since the lines below reach into the value.
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->postcode);
  EXPECT_EQ(r->items[0].quantity, 0u);
  EXPECT_EQ(r->staff_member->name, "Amira");
  EXPECT_FALSE(r->staff_member->id);
  EXPECT_EQ(r->title_font_scale, std::uint8_t{0});
  // Optional fields keep no defaults of their own.
  EXPECT_FALSE(r->template_name);
  // An unset rate must stay distinguishable from a given one: the renderer applies its 20% only
  // when nothing was sent.
  EXPECT_FALSE(r->vat_rate);
  EXPECT_FALSE(r->vat_inclusive);
}

TEST(ReceiptRequest, ReadsEveryField) {
  json request = minimal_request();
  // update() adds these keys to the minimal ones. 4294967295 and 255 are the highest values of u32
  // and u8, so they show that the limits themselves are accepted.
  request.update(json::parse(R"({
    "postcode": "BS1", "order_type": "takeaway", "table_number": "4", "campaign_discount": 1.5,
    "discount_lines": [{"label": "Promo", "amount": 0.5}], "vat_rate": 12.5, "vat_inclusive": false,
    "show_vat": false, "card_info": {"card_number": "****4242", "card_type": "Visa", "expiry_date": "09/28",
    "holder_name": "J SMITH"}, "staff_member": {"id": "s1", "name": "Tom", "role": "waiter"},
    "template": "KIOSK", "banner": "B", "source": "kiosk", "split_bill": true, "number_of_people": 4294967295,
    "per_person_amount": 1.25, "footer_text": "F", "qr_payload": "Q", "qr_caption": "C",
    "title_font_scale": 3, "body_font_scale": 255
  })"));
  request["items"][0]["customized_inventory_items"] =
      json::array({{{"inventory_item_name", "Milk"}, {"quantity", 2}, {"customization_price", 0.3}}});
  request["items"][0]["removed_inventory_items"] = json::array({{{"inventory_item_name", "Sugar"}}});
  auto r = read_json<OrderReceipt>(request);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r->postcode, "BS1");
  EXPECT_EQ(*r->order_type, "takeaway");
  EXPECT_EQ(*r->table_number, "4");
  EXPECT_EQ(*r->campaign_discount, 1.5);
  // at(0) throws on an empty list, which fails the test instead of reading past the end.
  EXPECT_EQ(r->discount_lines->at(0).label, "Promo");
  EXPECT_EQ(*r->vat_rate, 12.5);
  EXPECT_EQ(*r->vat_inclusive, false);
  EXPECT_EQ(*r->show_vat, false);
  EXPECT_EQ(r->card_info->holder_name, "J SMITH");
  EXPECT_EQ(*r->staff_member->role, "waiter");
  // The JSON key is "template", a reserved word in C++, so the member has another name.
  EXPECT_EQ(*r->template_name, "KIOSK");
  EXPECT_EQ(*r->banner, "B");
  EXPECT_EQ(*r->source, "kiosk");
  EXPECT_EQ(*r->split_bill, true);
  EXPECT_EQ(*r->number_of_people, 4294967295u);
  EXPECT_EQ(*r->per_person_amount, 1.25);
  EXPECT_EQ(*r->footer_text, "F");
  EXPECT_EQ(*r->qr_payload, "Q");
  EXPECT_EQ(*r->qr_caption, "C");
  EXPECT_EQ(*r->title_font_scale, 3);
  EXPECT_EQ(*r->body_font_scale, 255);
  const auto& item = r->items[0];
  EXPECT_EQ(item.customized_inventory_items->at(0).inventory_item_name, "Milk");
  EXPECT_EQ(item.customized_inventory_items->at(0).quantity, 2u);
  // Both sides are the double nearest to 0.3, so an exact comparison works.
  EXPECT_EQ(item.customized_inventory_items->at(0).customization_price, 0.3);
  EXPECT_EQ(item.removed_inventory_items->at(0).inventory_item_name, "Sugar");
}

}  // namespace
}  // namespace cvl
