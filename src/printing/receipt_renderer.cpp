/*
 * Turns an order receipt into one ESC/POS byte string by appending to the caller's buffer in
 * layout order. ReceiptWriter settles the template, rule length and character sizes when it is
 * built, and write() then runs one section after another. The sections share the output string
 * and, through it, the printer's current alignment and size, so a section that sets neither prints
 * in the state the one before it left. Text lines and raw commands take separate ways into the
 * buffer. Kitchen tickets and customer receipts run the same sections up to the items and part at
 * the ending.
 */
#include "printing/receipt_renderer.hpp"

#include <string_view>

#include "common/text.hpp"
#include "printing/escpos.hpp"
#include "printing/receipt_amounts.hpp"
#include "printing/receipt_text.hpp"

namespace cvl {

namespace {

// Brings the scale into 1 to 3: absent or 0 gives 1, 2 stays 2, and 7 gives 3.
std::uint8_t character_size(const std::optional<std::uint8_t>& scale) {
  const std::uint8_t s = scale.value_or(1);
  return s == 0 ? 1 : (s > 3 ? 3 : s);
}

bool given_and_not_empty(const std::optional<std::string>& value) { return value && !value->empty(); }

// Builds one stream; each section of the layout is one member.
class ReceiptWriter {
 public:
  // Members are initialised in the order they are declared, so `template_` must stay declared
  // before `kitchen_`, which reads it. Half the width is the rule length: 80 gives 40. The receipt
  // and the buffer are held by reference and must outlive the writer. Only `kitchen_` ignores
  // case; the other template comparisons are exact.
  ReceiptWriter(std::uint32_t width, const OrderReceipt& receipt, std::string& out)
      : receipt_(receipt),
        out_(out),
        rule_length_(width / 2),
        template_(receipt.template_name.value_or("POS")),
        kitchen_(ascii_iequals(template_, "KITCHEN")),
        title_size_(character_size(receipt.title_font_scale)),
        body_size_(character_size(receipt.body_font_scale)) {}

  // The initialise command resets the printer's modes, so it has to come before the first
  // alignment and size. Moving a section also changes the alignment and size of those after it.
  void write() {
    out_ += escpos::kInitialise;
    out_ += escpos::kAlignCentre;
    escpos_text_size(out_, title_size_);
    header();
    restaurant();
    order();
    customer_and_table();
    labels();
    items();
    if (kitchen_)
      kitchen_end();
    else
      receipt_end();
  }

 private:
  // Every text line goes through here, so no field can carry a printer
  // command; the renderer's own commands are appended around the lines.
  void line(std::string_view text) {
    // The line feed is added after the text has been filtered, so it is the writer's own line
    // ending and not part of the field.
    out_ += escpos_safe_text(text);
    out_ += '\n';
  }
  void equals_rule() { line(std::string(rule_length_, '=')); }
  void dash_rule() { line(std::string(rule_length_, '-')); }

  // A banner counts only if something is left after trimming; "   " is treated like no banner, and
  // the template's fixed title is used.
  void header() {
    std::string header;
    bool from_banner = false;
    if (receipt_.banner) {
      auto trimmed = trim_unicode_space(*receipt_.banner);
      if (!trimmed.empty()) {
        header = trimmed;
        from_banner = true;
      }
    }
    if (!from_banner) {
      if (template_ == "KIOSK")
        header = "KIOSK ORDER";
      else if (template_ == "MOBILE")
        header = "MOBILE ORDER";
      else if (template_ == "ONLINE")
        header = "ONLINE ORDER";
      else if (template_ == "KITCHEN")
        header = "KITCHEN ORDER";
      else if (template_ == "POS")
        header = "POS ORDER";
    }
    // A template outside the five names has no title. Without a banner one rule is printed here,
    // not two with an empty line between them.
    if (header.empty()) {
      equals_rule();
      return;
    }
    equals_rule();
    line(header);
    // The banner has taken the place of the template's title, so a kitchen ticket gets its own
    // line to stay recognisable.
    if (from_banner && kitchen_) line("KITCHEN ORDER");
    equals_rule();
  }

  // Only the name is in title size. The body size set after it holds for the contact lines and the
  // closing rule.
  void restaurant() {
    out_ += escpos::kAlignCentre;
    escpos_text_size(out_, title_size_);
    line(receipt_.restaurant_name);
    escpos_text_size(out_, body_size_);
    // The address and the postcode: one line each.
    if (!receipt_.address.empty()) line(receipt_.address);
    if (given_and_not_empty(receipt_.postcode)) line(*receipt_.postcode);
    if (!receipt_.phone.empty()) line("Tel: " + receipt_.phone);
    equals_rule();
  }

  // Sets alignment and size itself. The left alignment then holds through the customer, label and
  // item sections, which set none.
  void order() {
    out_ += escpos::kAlignLeft;
    escpos_text_size(out_, body_size_);
    line("Order No: " + receipt_.order_number);
    line("Date: " + receipt_.date);
    line("Time: " + receipt_.time);
  }

  void customer_and_table() {
    // A table number of "-" means no table, just like an absent or empty one.
    const bool table_usable = receipt_.table_number && !receipt_.table_number->empty() && *receipt_.table_number != "-";
    // Prints at most one line, and the table wins: table "5" with a customer name gives "Customer:
    // Table-5" and the name is left out.
    if (template_ == "MOBILE") {
      if (table_usable)
        line("Customer: Table-" + *receipt_.table_number);
      else if (!receipt_.customer_name.empty())
        line("Customer: " + receipt_.customer_name);
      return;
    }
    // KIOSK and ONLINE print the customer line even when the name is empty; other templates print
    // it only with a name.
    if (template_ == "KIOSK" || template_ == "ONLINE" || !receipt_.customer_name.empty())
      line("Customer: " + receipt_.customer_name);
    if (table_usable) line("Table: " + *receipt_.table_number);
  }

  void labels() {
    std::string_view order_type;
    if (receipt_.order_type) {
      const auto& t = *receipt_.order_type;
      if (t == "dine_in")
        order_type = "Dine-In";
      else if (t == "takeaway")
        order_type = "Takeaway";
      else if (t == "delivery")
        order_type = "Delivery";
    }
    // An order type that is not one of the three known values is handled like an absent one:
    // "pickup" prints "Kiosk" under KIOSK and no line at all under POS.
    if (order_type.empty()) {
      if (template_ == "KIOSK")
        order_type = "Kiosk";
      else if (template_ == "MOBILE")
        order_type = "Mobile";
      else if (template_ == "ONLINE")
        order_type = "Online";
    }
    if (!order_type.empty()) line("Order Type: " + std::string(order_type));

    if (receipt_.source) line("Source: " + source_label(*receipt_.source));

    if (receipt_.staff_member) {
      // Templates other than these three print no staff line, even when a staff member is given.
      if (template_ == "POS")
        line("Cashier: " + receipt_.staff_member->name);
      else if (template_ == "MOBILE" || template_ == "KITCHEN")
        line("Staff: " + receipt_.staff_member->name);
    }
    dash_rule();
  }

  void items() {
    for (const auto& item : receipt_.items) {
      line(item.name + " x" + std::to_string(item.quantity));
      if (!item.notes.empty()) line("  Not: " + item.notes);
      if (item.customized_inventory_items && !item.customized_inventory_items->empty()) {
        line("  Added:");
        for (const auto& extra : *item.customized_inventory_items) added_line(extra);
      }
      if (item.removed_inventory_items && !item.removed_inventory_items->empty()) {
        line("  Removed:");
        for (const auto& removed : *item.removed_inventory_items) line("    - " + removed.inventory_item_name);
      }
      // The unit price already includes the extras, so the amount is quantity times price alone: 3
      // at 2.50 gives 7.50. Adding the amounts from added_line() would count the extras twice.
      if (!kitchen_) line("  " + money_text(static_cast<double>(item.quantity) * item.price));
    }
    dash_rule();
  }

  // Two extras at 0.50 print " x2" and the amount 1.00. A quantity of 0 or 1 prints no multiplier
  // and shows the unit price.
  void added_line(const CustomizedInventoryItem& extra) {
    const std::uint32_t q = extra.quantity;
    const double p = extra.customization_price;
    std::string text = "    + " + extra.inventory_item_name;
    if (q >= 2) text += " x" + std::to_string(q);
    // A price that is zero, negative or not a number fails `p > 0`.
    if (p > 0) text += " (+" + money_text(q >= 2 ? p * static_cast<double>(q) : p) + ")";
    line(text);
  }

  // The PREPARE line comes before the centring command, so it is still left-aligned from order().
  void kitchen_end() {
    line("*** PREPARE ***");
    out_ += escpos::kAlignCentre;
    equals_rule();
    out_ += "\n\n\n";
    out_ += escpos::kFeedAndCut;
  }

  // Subtotal, discount, VAT and total come from a single computation, so they belong together. The
  // size is raised for the total line only and must be put back for the lines below it.
  void receipt_end() {
    const ReceiptAmounts amounts = compute_receipt_amounts(receipt_);
    line("Subtotal: " + money_text(amounts.subtotal));
    // A given list replaces the single discount line even when it is empty, so an empty list
    // prints no discount at all.
    if (receipt_.discount_lines) {
      // An amount of 0.004 is skipped and 0.01 is printed; negative amounts and NaN fail the
      // comparison too.
      for (const auto& d : *receipt_.discount_lines)
        if (d.amount > 0.005) line(d.label + ": -" + money_text(d.amount));
    } else if (amounts.discount > 0.005) {
      line("Discount: -" + money_text(amounts.discount));
    }
    // An absent flag means the VAT line is shown; only an explicit false hides it.
    if (receipt_.show_vat.value_or(true))
      line("VAT (" + std::to_string(printed_vat_rate(amounts.rate)) + "%): " + money_text(amounts.vat));
    equals_rule();
    escpos_text_size(out_, title_size_);
    line("TOTAL: " + money_text(amounts.total));
    escpos_text_size(out_, body_size_);

    split_bill();
    payment();

    equals_rule();
    out_ += escpos::kAlignCentre;
    footer();
    qr_code();
    equals_rule();
    out_ += "\n\n";
    out_ += escpos::kFeedAndCut;
  }

  void split_bill() {
    // Needs the flag set and a count of at least 2; an absent flag or count prints nothing.
    if (!receipt_.split_bill.value_or(false) || !receipt_.number_of_people || *receipt_.number_of_people <= 1) return;
    dash_rule();
    out_ += escpos::kAlignCentre;
    line("SPLIT BILL");
    // payment() sets no alignment of its own, so the left alignment must be back before this
    // section ends.
    out_ += escpos::kAlignLeft;
    line("Split between " + std::to_string(*receipt_.number_of_people) + " people");
    if (receipt_.per_person_amount) line("Per Person: " + money_text(*receipt_.per_person_amount));
    dash_rule();
  }

  void payment() {
    const auto& method = receipt_.payment_method;
    // Leaving here drops the card line as well, even if card details were given.
    if (method.empty() || method == "INFO") return;
    line("Payment: " + method);
    // A number ending in 1234 prints "****1234"; one with fewer than four characters prints eight
    // asterisks, the fixed four and the fallback.
    if (receipt_.card_info) line("Card: ****" + last_characters(receipt_.card_info->card_number, 4, "****"));
  }

  // A footer that is blank after trimming counts as absent. Lines are trimmed one by one because
  // indentation inside the text would shift them off centre.
  void footer() {
    std::string_view text;
    if (receipt_.footer_text) text = trim_unicode_space(*receipt_.footer_text);
    if (text.empty()) text = "Thank you!";
    for (auto l : split_receipt_lines(text)) line(replace_typographic_punctuation(trim_unicode_space(l)));
  }

  void qr_code() {
    if (!receipt_.qr_payload) return;
    const std::string_view payload = trim_unicode_space(*receipt_.qr_payload);
    if (payload.empty()) return;
    // A payload the store command cannot describe would turn its tail into
    // printer commands; leave the whole code out instead.
    if (payload.size() > escpos::kQrMaxDataBytes) return;
    out_ += '\n';
    if (receipt_.qr_caption) {
      // The caption needs a named string: split_receipt_lines() returns views into it, and they
      // would dangle if it were a temporary in the loop header.
      const std::string caption = replace_dashes(trim_unicode_space(*receipt_.qr_caption));
      for (auto l : split_receipt_lines(caption)) line(trim_unicode_space(l));
    }
    out_ += escpos::kAlignCentre;
    // Model, module size and error correction are set before the data is stored, and printing
    // comes last because it prints the stored symbol.
    out_ += escpos::kQrModel2;
    out_ += escpos::kQrModuleSize6;
    out_ += escpos::kQrErrorCorrectionM;
    escpos::append_qr_store(out_, payload);
    out_ += escpos::kQrPrint;
    out_ += '\n';
  }

  const OrderReceipt& receipt_;
  std::string& out_;
  std::size_t rule_length_;
  std::string template_;
  bool kitchen_;
  std::uint8_t title_size_;
  std::uint8_t body_size_;
};

}  // namespace

void generate_receipt_content(std::uint32_t width, const OrderReceipt& receipt, std::string& out) {
  ReceiptWriter(width, receipt, out).write();
}

std::string render_receipt(const OrderReceipt& receipt) {
  std::string out;
  out.reserve(1024);
  generate_receipt_content(kReceiptPaperWidth, receipt, out);
  return out;
}

// Uses the same default and comparison as the writer's `kitchen_`; the two must change together,
// or callers would be told a different kind from the one rendered.
bool is_kitchen_ticket(const OrderReceipt& receipt) {
  return ascii_iequals(receipt.template_name.value_or("POS"), "KITCHEN");
}

}  // namespace cvl
