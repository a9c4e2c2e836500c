/*
 * Follows a receipt from its amounts to the bytes sent to the printer. The money and text helpers
 * are called directly, while whole receipts start from sample(), get a few fields changed and go
 * through the renderer. To check wording, flat_paper decodes the bytes back to text and has_line
 * looks for complete lines. Where the control sequences themselves matter, the raw output is
 * compared or searched instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "escpos_decoder.hpp"
#include "printing/escpos.hpp"
#include "printing/receipt_amounts.hpp"
#include "printing/receipt_renderer.hpp"
#include "printing/receipt_text.hpp"

namespace cvl {
namespace {

// Template, VAT rate and VAT mode stay unset, so tests on this receipt also show the renderer's
// own choices: POS, 20% and prices that include VAT. The figures agree with each other: 2 x 1.25 =
// 2.5.
OrderReceipt sample() {
  OrderReceipt r;
  r.order_number = "ORD-1";
  r.date = "15/12/2026";
  r.time = "12:00";
  r.restaurant_name = "Kettle";
  r.customer_name = "Sam";
  r.items.push_back({"Tea", 2, 1.25, "", std::nullopt, std::nullopt});
  r.subtotal = 2.5;
  r.total = 2.5;
  r.payment_method = "Cash";
  return r;
}

std::string paper(const OrderReceipt& r) {
  auto decoded = testing::decode_escpos(render_receipt(r));
  EXPECT_TRUE(decoded) << decoded.error();
  return decoded ? *decoded : std::string();
}

// The added line break lets the first line match too. Both ends are bounded, so "Table: 3" is not
// found in "Table: 31". A last line without a line break does not match.
bool has_line(const std::string& text, std::string_view line) {
  return ("\n" + text).find("\n" + std::string(line) + "\n") != std::string::npos;
}

// The paper with centring removed, so tests can look for whole lines.
std::string flat_paper(const OrderReceipt& r) {
  auto decoded = testing::decode_escpos(render_receipt(r), 0);
  EXPECT_TRUE(decoded) << decoded.error();
  // A failed decoding gives empty text, in which checks for absent lines would pass. The EXPECT
  // above has already failed the test by then.
  return decoded ? *decoded : std::string();
}

TEST(Money, TwoDecimalsFromTheExactValueTiesToEven) {
  // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit: 0.12 and
  // 0.38. 2.675, 1.005 and 0.015 are stored slightly below their written value and round down. A
  // result of zero loses its minus sign, and NaN and infinity print as 0.00.
  const std::pair<double, const char*> cases[] = {
      {12, "12.00"},          {12.5, "12.50"},
      {0.125, "0.12"},        {0.375, "0.38"},
      {2.675, "2.67"},        {1.005, "1.00"},
      {0.015, "0.01"},        {-2.5, "-2.50"},
      {-0.001, "0.00"},       {1e9 + 0.125, "1000000000.12"},
      {std::nan(""), "0.00"}, {std::numeric_limits<double>::infinity(), "0.00"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(money_text(value), text) << value;
}

TEST(Money, VatCentsRoundHalfAwayFromZero) {
  // The rule differs from money_text on purpose of the VAT figure: 0.125 becomes 0.13 here but
  // prints as 0.12 there. Rounding must therefore happen before the amount is turned into text.
  const std::pair<double, double> cents[] = {{0.125, 0.13}, {-0.125, -0.13}, {1.666666, 1.67}, {2.0, 2.0}};
  for (auto [value, rounded] : cents) EXPECT_DOUBLE_EQ(round_to_cents(value), rounded) << value;
  // The printed rate is cut towards zero, not rounded. Values beyond 32 bits stop at the limits
  // and NaN gives 0, because converting them directly to an integer is undefined in C++.
  const std::pair<double, std::int32_t> rates[] = {{20, 20},
                                                   {12.5, 12},
                                                   {-12.5, -12},
                                                   {std::nan(""), 0},
                                                   {1e12, std::numeric_limits<std::int32_t>::max()},
                                                   {-1e12, std::numeric_limits<std::int32_t>::min()}};
  for (auto [rate, printed] : rates) EXPECT_EQ(printed_vat_rate(rate), printed) << rate;
}

TEST(Money, AmountsBlockFigures) {
  struct Case {
    const char* what;
    double subtotal, tax, total;
    std::optional<double> discount, rate;
    std::optional<bool> inclusive;
    bool empty_lines;
    double vat, printed_total;
    bool discounted;
  };
  const double nan = std::nan("");
  // VAT contained in a price is price x rate / (100 + rate): 12 x 20 / 120 = 2.00. With a discount
  // and a total of 0, the total is worked out as 10 - 2.5 = 7.50, and its VAT is 1.25. A discount
  // above the subtotal stops at 0. In the inclusive row with 10, 2 and 12, the given total is
  // passed over for the subtotal, so 10.00 is printed. The last row gives a VAT of exactly 0.125,
  // which becomes 0.13.
  const Case cases[] = {
      {"inclusive, no discount", 12, 0, 12, {}, 20, {}, false, 2.00, 12.00, false},
      {"discount, no total", 10, 0, 0, 2.5, 20, true, false, 1.25, 7.50, true},
      {"discount, total given", 10, 0, 9, 1, 20, true, false, 1.50, 9.00, true},
      {"discount above subtotal", 2, 0, 0, 5, 20, true, false, 0.00, 0.00, true},
      {"exclusive", 10, 2, 12, {}, 20, false, false, 2.00, 12.00, false},
      {"same numbers inclusive", 10, 2, 12, {}, 20, true, false, 1.67, 10.00, false},
      {"empty named lines", 10, 0, 0, {}, 20, true, true, 1.67, 10.00, false},
      {"tiny discount", 10, 0, 0, 0.004, 20, true, false, 1.67, 10.00, false},
      {"NaN discount", 10, 0, 0, nan, 20, true, false, 1.67, 10.00, false},
      {"VAT tie rounds up", 0.625, 0, 0.625, {}, 25, true, false, 0.13, 0.625, false},
  };
  for (const auto& c : cases) {
    OrderReceipt r = sample();
    r.subtotal = c.subtotal;
    r.tax = c.tax;
    r.total = c.total;
    r.campaign_discount = c.discount;
    r.vat_rate = c.rate;
    r.vat_inclusive = c.inclusive;
    // emplace() makes a list that is present but empty, which is a different input from no list at
    // all.
    if (c.empty_lines) r.discount_lines.emplace();
    auto a = compute_receipt_amounts(r);
    EXPECT_DOUBLE_EQ(a.vat, c.vat) << c.what;
    EXPECT_DOUBLE_EQ(a.total, c.printed_total) << c.what;
    // An empty list of named lines does not discount by itself.
    EXPECT_EQ(a.discounted, c.discounted) << c.what;
  }
}

TEST(Rendering, DiscountLinesReplaceTheSingleDiscount) {
  OrderReceipt r = sample();
  r.subtotal = 10;
  r.total = 0;
  r.campaign_discount = 3;
  // The empty list is enough to suppress the "Discount" line, but the 3 still comes off the total:
  // 10 - 3 = 7.00.
  r.discount_lines.emplace();
  auto text = flat_paper(r);
  EXPECT_EQ(text.find("Discount"), std::string::npos);
  EXPECT_TRUE(has_line(text, "TOTAL: 7.00")) << text;

  // An amount of 0.004 would show as zero, so Promo gets no line. The named amounts do not lower
  // the VAT base either: taking off Staff's 1 would give 1.50, not 1.67.
  r.discount_lines = std::vector<ReceiptDiscountLine>{{"Promo", 0.004}, {"Staff", 1}};
  r.campaign_discount.reset();
  r.total = 0;
  text = flat_paper(r);
  EXPECT_EQ(text.find("Promo"), std::string::npos);
  EXPECT_TRUE(has_line(text, "Staff: -1.00")) << text;
  // Still discounted by the tiny line: the base is max(10 - 0, 0).
  EXPECT_TRUE(has_line(text, "VAT (20%): 1.67")) << text;

  // Without a list the single discount is printed again. The total is still 0 from above, so it is
  // worked out as 7.50.
  r.discount_lines.reset();
  r.campaign_discount = 2.5;
  text = flat_paper(r);
  EXPECT_TRUE(has_line(text, "Discount: -2.50")) << text;
  EXPECT_TRUE(has_line(text, "TOTAL: 7.50")) << text;
}

TEST(Rendering, HeaderCustomerAndLabelsFollowTheTemplate) {
  struct Case {
    const char* what;
    std::function<void(OrderReceipt&)> change;
    std::vector<std::string> lines;
    std::vector<std::string> absent;
  };
  // Each row changes one fresh sample. A banner replaces the title unless it is blank, and a
  // no-break space counts as blank. Source names are matched without regard to case by Unicode
  // rules: the Kelvin sign lowers to "k", which ASCII lowering would miss. An unknown source is
  // printed as it came.
  const Case cases[] = {
      {"no template",
       [](OrderReceipt& r) {
         r.staff_member = StaffMember{{}, "Amira", {}};
       },
       {"POS ORDER", "Cashier: Amira"},
       {"Order Type: "}},
      {"banner on POS",
       [](OrderReceipt& r) { r.banner = "*** ORDER UPDATED ***"; },
       {"*** ORDER UPDATED ***"},
       {"POS ORDER", "KITCHEN ORDER"}},
      {"blank banner", [](OrderReceipt& r) { r.banner = " \t\xC2\xA0"; }, {"POS ORDER"}, {}},
      {"unknown template",
       [](OrderReceipt& r) {
         // Template names are matched with their case. "pos" is not "POS", so the receipt has
         // neither the title nor a staff line.
         r.template_name = "pos";
         r.staff_member = StaffMember{{}, "A", {}};
       },
       {},
       {"POS ORDER", "Cashier: A", "Staff: A"}},
      {"mobile, no table",
       [](OrderReceipt& r) {
         r.template_name = "MOBILE";
         // A dash means no table, so the customer's name is printed.
         r.table_number = "-";
       },
       {"Customer: Sam", "Order Type: Mobile"},
       {"Table: -"}},
      {"mobile, table",
       [](OrderReceipt& r) {
         r.template_name = "MOBILE";
         // On a mobile order the table takes the place of the customer's name and gets no line of
         // its own.
         r.table_number = "9";
       },
       {"Customer: Table-9"},
       {"Customer: Sam", "Table: 9"}},
      {"online, empty name",
       [](OrderReceipt& r) {
         r.template_name = "ONLINE";
         // ONLINE keeps the customer line even with nothing to put in it, whereas the POS receipt
         // in the next row leaves it out.
         r.customer_name = "";
       },
       {"Customer: ", "ONLINE ORDER", "Order Type: Online"},
       {}},
      {"pos, empty name, table",
       [](OrderReceipt& r) {
         r.customer_name = "";
         r.table_number = "3";
       },
       {"Table: 3"},
       {"Customer: "}},
      {"unknown order type", [](OrderReceipt& r) { r.order_type = "collection"; }, {}, {"Order Type: "}},
      {"source in capitals", [](OrderReceipt& r) { r.source = "UBER_EATS"; }, {"Source: Uber Eats"}, {}},
      {"source with a Kelvin sign", [](OrderReceipt& r) { r.source = "\xE2\x84\xAAIOSK"; }, {"Source: Kiosk"}, {}},
      {"unknown source", [](OrderReceipt& r) { r.source = "PhoneIn"; }, {"Source: PhoneIn"}, {}},
      {"empty source", [](OrderReceipt& r) { r.source = ""; }, {"Source: "}, {}},
      {"INFO payment",
       [](OrderReceipt& r) {
         // "INFO" hides the payment line and the card line with it, although card details are
         // present.
         r.payment_method = "INFO";
         r.card_info = hardware::CardInfo{"****4242", "Visa", "09/28", "J"};
       },
       {},
       {"Payment: INFO", "Card: ****4242"}},
      {"card",
       [](OrderReceipt& r) {
         r.card_info = hardware::CardInfo{"****4242", "Visa", "09/28", "J"};
       },
       {"Payment: Cash", "Card: ****4242"},
       {}},
      {"split bill of one",
       [](OrderReceipt& r) {
         r.split_bill = true;
         // A bill shared by one person is not treated as split, even with the flag set.
         r.number_of_people = 1;
       },
       {},
       {"SPLIT BILL"}},
      {"hidden VAT", [](OrderReceipt& r) { r.show_vat = false; }, {"Subtotal: 2.50"}, {"VAT (20%): 0.42"}},
  };
  for (const auto& c : cases) {
    OrderReceipt r = sample();
    c.change(r);
    const auto text = flat_paper(r);
    for (const auto& l : c.lines) EXPECT_TRUE(has_line(text, l)) << c.what << ": missing " << l << "\n" << text;
    for (const auto& l : c.absent) EXPECT_FALSE(has_line(text, l)) << c.what << ": unexpected " << l << "\n" << text;
  }
}

TEST(Rendering, KitchenTicketBytes) {
  OrderReceipt r = sample();
  r.template_name = "KITCHEN";
  r.restaurant_name = "K";
  r.customer_name = "";
  // The price is set although a kitchen ticket shows none. The comparison of all bytes would
  // reveal it.
  r.items = {{"Tea", 1, 9.99, "Hot", std::nullopt, std::nullopt}};
  std::string expected;
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // The bytes are ESC @ (reset), ESC a 1 (centre) and GS ! 0 (normal size).
  expected += std::string_view("\x1B\x40\x1B\x61\x01\x1D\x21\x00", 8);
  const std::string rule8 = "========\n", dash8 = "--------\n";
  expected += rule8 + "KITCHEN ORDER\n" + rule8;
  expected += std::string_view("\x1B\x61\x01\x1D\x21\x00", 6);
  expected += "K\n";
  expected += std::string_view("\x1D\x21\x00", 3);
  expected += rule8;
  expected += std::string_view("\x1B\x61\x00\x1D\x21\x00", 6);
  expected += "Order No: ORD-1\nDate: 15/12/2026\nTime: 12:00\n" + dash8;
  expected += "Tea x1\n  Not: Hot\n" + dash8 + "*** PREPARE ***\n";
  expected += std::string_view("\x1B\x61\x01", 3);
  expected += rule8 + "\n\n\n";
  // GS V feeds the paper and cuts it, so it has to come after the last line.
  expected += std::string_view("\x1D\x56\x41\x02", 4);

  std::string out;
  generate_receipt_content(17, r, out);  // rules are half the width, rounded down
  EXPECT_TRUE(testing::hex_diff(expected, out).empty()) << testing::hex_diff(expected, out);
  EXPECT_TRUE(is_kitchen_ticket(r));
}

TEST(Rendering, CharacterSizes) {
  std::string out;
  // GS ! keeps the width in the upper four bits and the height in the lower four, each as the
  // factor minus one. Size 2 therefore gives 0x11 and size 3 gives 0x22. 0 is raised to 1, and
  // anything above 3 is lowered to 3.
  for (std::uint8_t s : {0, 1, 2, 3, 4, 255}) escpos_text_size(out, s);
  EXPECT_EQ(out, std::string_view("\x1D\x21\x00\x1D\x21\x00\x1D\x21\x11\x1D\x21\x22\x1D\x21\x22\x1D\x21\x22", 18));

  OrderReceipt r = sample();
  r.title_font_scale = 0;
  // The body size of 9 ends up as 0x22, and it is sent right after the restaurant name, where the
  // title size ends.
  r.body_font_scale = 9;
  const auto bytes = render_receipt(r);
  EXPECT_TRUE(bytes.starts_with(std::string_view("\x1B\x40\x1B\x61\x01\x1D\x21\x00", 8)));
  EXPECT_NE(bytes.find(std::string_view("Kettle\n\x1D\x21\x22", 10)), std::string::npos);
}

TEST(Rendering, ItemLinesWithExtras) {
  OrderReceipt r = sample();
  // An extra shows its price times its quantity, 3 x 0.5 = 1.50, and a count only above 1. Zero,
  // negative and NaN prices show no amount.
  r.items = {{"Burger", 2, 9.5, "No pickles",
              std::vector<CustomizedInventoryItem>{
                  {"Cheese", 3, 0.5}, {"Bacon", 1, 1.2}, {"Ketchup", 2, 0}, {"Mayo", 0, -1}, {"Salt", 1, std::nan("")}},
              std::vector<RemovedInventoryItem>{{"Onion"}}},
             {"Water", 0, 1, "", std::vector<CustomizedInventoryItem>{}, std::nullopt}};
  const auto text = flat_paper(r);
  // The item's amount is 2 x 9.5 = 19.00, without the extras. Water has an empty list of extras,
  // so no "Added:" heading appears.
  EXPECT_NE(text.find("Burger x2\n  Not: No pickles\n  Added:\n    + Cheese x3 (+1.50)\n    + Bacon (+1.20)\n"
                      "    + Ketchup x2\n    + Mayo\n    + Salt\n  Removed:\n    - Onion\n  19.00\n"
                      "Water x0\n  0.00\n"),
            std::string::npos)
      << text;
}

TEST(Rendering, QrCodeStoreLength) {
  OrderReceipt r = sample();
  r.qr_caption = " Scan \xE2\x80\x94 review\n  \xE2\x80\x9Cus\xE2\x80\x9D ";
  // 65532 is the largest payload that fits: with the 3 bytes added below it makes 65535, the most
  // two length bytes can hold.
  for (std::size_t size : {300u, 65532u}) {
    r.qr_payload = " " + std::string(size, 'q') + "\n";
    const auto bytes = render_receipt(r);
    // The length also counts the three bytes 31 50 30 before the data, and its low byte goes
    // first. For 300 it is 303, sent as 2F 01. The blanks around the payload are trimmed and not
    // counted.
    const char lo = static_cast<char>((size + 3) & 0xFF), hi = static_cast<char>((size + 3) >> 8);
    const std::string store = std::string("\x1D\x28\x6B", 3) + lo + hi + "\x31\x50\x30" + std::string(size, 'q');
    EXPECT_NE(bytes.find(store + std::string("\x1D\x28\x6B\x03\x00\x31\x51\x30\n", 9)), std::string::npos) << size;
    // The caption keeps curly quotes: only the dashes are replaced there.
    EXPECT_NE(bytes.find("Scan - review\n\xE2\x80\x9Cus\xE2\x80\x9D\n"), std::string::npos);
  }
  // The receipt still holds the larger payload from the last round, so both length bytes are FF.
  EXPECT_NE(render_receipt(r).find(std::string_view("\x1D\x28\x6B\xFF\xFF\x31\x50\x30", 8)), std::string::npos);
}

TEST(Rendering, OversizedQrPayloadIsLeftOutAndTheReceiptKept) {
  OrderReceipt r = sample();
  r.qr_caption = "Scan me";
  // One byte over the limit would overflow the length field, so the code is dropped rather than
  // shortened.
  r.qr_payload = std::string(escpos::kQrMaxDataBytes + 1, 'q');
  const auto bytes = render_receipt(r);
  EXPECT_EQ(bytes.find(std::string_view("\x1D\x28\x6B", 3)), std::string::npos);
  EXPECT_EQ(bytes.find("Scan me"), std::string::npos);

  OrderReceipt without = sample();
  // The caption goes with the code, and no blank line or control byte stays behind.
  EXPECT_EQ(bytes, render_receipt(without));
  auto decoded = testing::decode_escpos(bytes);
  EXPECT_TRUE(decoded) << decoded.error();
}

TEST(Rendering, FooterLines) {
  OrderReceipt r = sample();
  // The outer blank lines go and the one in the middle stays, with each line trimmed. Unlike the
  // QR caption, the footer also gets straight quotes.
  r.footer_text =
      "\n  Thanks \xE2\x80\x93 \xE2\x80\x98see\xE2\x80\x99 you\r\n\r\n  \xE2\x80\x9Csoon\xE2\x80\x9D \xE2\x80\x94 x  "
      "\n";
  auto text = flat_paper(r);
  EXPECT_NE(text.find("\nThanks - 'see' you\n\n\"soon\" - x\n"), std::string::npos) << text;
  // A footer of blanks only is replaced by the standard thanks.
  r.footer_text = " \n\t ";
  EXPECT_TRUE(has_line(flat_paper(r), "Thank you!"));
}

// Receipt text goes out as its UTF-8 bytes, for printers set to UTF-8; the
// stream never selects a code page (ESC t) that would reinterpret them.
TEST(Rendering, NonAsciiTextGoesOutAsUtf8) {
  // Some literals are split because a hex escape takes in every hex digit that follows: "\xA3"
  // directly before "4.50" would swallow the 4.
  const char* texts[] = {
      "\xC2\xA3"
      "4.50 Caf\xC3\xA9",
      "\xC3\x87i\xC4\x9F K\xC3\xB6"
      "fte",
      "\xD8\xB4\xD8\xA7\xD9\x88\xD8\xB1\xD9\x85\xD8\xA7", "\xDA\xA9\xD9\x88\xD8\xB1\xD8\xAF\xDB\x8C"};
  OrderReceipt r = sample();
  r.restaurant_name = texts[0];
  r.customer_name = texts[1];
  r.items = {{texts[2], 1, 4.5, texts[3], std::nullopt, std::nullopt}};
  const auto bytes = render_receipt(r);
  for (const char* text : texts) EXPECT_NE(bytes.find(text), std::string::npos) << text;
  EXPECT_EQ(bytes.find(std::string_view("\x1B\x74", 2)), std::string::npos);
}

TEST(ReceiptText, CharactersNotBytes) {
  // With fewer than four characters the substitute is shown. Three accented letters take six
  // bytes, so a count of bytes would wrongly accept them.
  const std::pair<const char*, const char*> last_four[] = {
      {"****4242", "4242"},
      {"42", "****"},
      {"", "****"},
      {"\xE2\x82\xAC"
       "1234",
       "1234"},
      {"x\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", "****"}};
  for (auto [number, shown] : last_four) EXPECT_EQ(last_characters(number, 4, "****"), shown) << number;

  // No-break, ideographic and em spaces are trimmed along with the ASCII ones.
  EXPECT_EQ(trim_unicode_space("\xC2\xA0\xE3\x80\x80 \tCaf\xC3\xA9\xE2\x80\x83\r\n"), "Caf\xC3\xA9");
  EXPECT_EQ(trim_unicode_space("\xE2\x80\x93"), "\xE2\x80\x93");  // a dash is no space
  // A line break at the end opens no further line, while an empty line in between is kept. The
  // carriage return is removed with the break.
  EXPECT_EQ(split_receipt_lines("a\r\n\nb\n"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_TRUE(split_receipt_lines("").empty());
}

}  // namespace
}  // namespace cvl
