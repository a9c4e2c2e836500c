// Receipts rendered per second: a POS receipt of 40 order lines (some with
// notes or extras) with a discount, a split bill, a card payment and a QR
// code.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "printing/receipt_renderer.hpp"

namespace {

cvl::OrderReceipt forty_line_receipt() {
  cvl::OrderReceipt r;
  r.order_number = "ORD-20261215-A1B2C3";
  r.date = "15/12/2026";
  r.time = "12:34";
  r.restaurant_name = "The Copper Kettle";
  r.address = "12 High Street, Bristol";
  r.postcode = "BS1 4DJ";
  r.phone = "0117 496 0000";
  r.customer_name = "Walk-in";
  r.order_type = "dine_in";
  r.table_number = "7";
  r.source = "pos";
  r.staff_member = cvl::StaffMember{std::nullopt, "Amira", std::nullopt};
  for (int i = 0; i < 40; ++i) {
    cvl::ReceiptItem item;
    item.name = "Menu item " + std::to_string(i);
    item.quantity = static_cast<std::uint32_t>(i % 3 + 1);
    item.price = 4.35 + i;
    if (i % 4 == 0) item.notes = "No onions, well done";
    if (i % 5 == 0)
      item.customized_inventory_items =
          std::vector<cvl::CustomizedInventoryItem>{{"Extra cheese", item.quantity, 0.75}};
    r.items.push_back(item);
  }
  r.subtotal = 98.4;
  // The amounts belong together: 98.40 less the 5.50 discount is 92.90, and split between two
  // people that is 46.45 each. Change them as a set.
  r.total = 92.9;
  r.campaign_discount = 5.5;
  r.payment_method = "Card";
  r.card_info = cvl::hardware::CardInfo{"****4242", "Visa", "09/28", "J SMITH"};
  r.split_bill = true;
  r.number_of_people = 2;
  r.per_person_amount = 46.45;
  // The escapes are UTF-8 bytes for characters outside ASCII. The literal is split before "Best"
  // because B and e are hex digits and would otherwise be read as part of the \x9C escape.
  r.footer_text =
      "Thank you for visiting \xE2\x80\x93 see you soon!\n\xE2\x80\x9C"
      "Best chips in town\xE2\x80\x9D";
  r.qr_payload = "https://copperkettle.example/review?o=ORD-20261215-A1B2C3";
  r.qr_caption = "Tell us how we did";
  return r;
}

void BM_RenderFortyLineReceiptWithQr(benchmark::State& state) {
  const auto receipt = forty_line_receipt();
  // Lives outside the loop so that the last stream is still there for the size and line counters.
  std::string out;
  for (auto _ : state) {
    out = cvl::render_receipt(receipt);
    benchmark::DoNotOptimize(out.data());
  }
  // One item is one whole receipt, so items per second means receipts, not order lines.
  state.SetItemsProcessed(state.iterations());
  state.counters["stream_bytes"] = static_cast<double>(out.size());
  state.counters["paper_lines"] = static_cast<double>(std::count(out.begin(), out.end(), '\n'));
}
BENCHMARK(BM_RenderFortyLineReceiptWithQr);

}  // namespace

BENCHMARK_MAIN();
