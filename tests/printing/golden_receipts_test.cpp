// Golden receipts: each request in golden/ renders to the bytes stored beside
// it, and those bytes decode to the stored paper view. Set
// CVL_UPDATE_GOLDEN=1 to rewrite the .bin and .txt files after a deliberate
// layout change (then read the .txt diff before committing).
#include <gtest/gtest.h>

#include <cstdlib>

#include "escpos_decoder.hpp"
#include "golden_fixtures.hpp"
#include "printing/escpos.hpp"
#include "printing/receipt_renderer.hpp"

namespace cvl {
namespace {

std::size_t count_of(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  for (auto pos = haystack.find(needle); pos != std::string_view::npos; pos = haystack.find(needle, pos + 1)) ++n;
  return n;
}

TEST(GoldenReceipts, RenderToTheStoredBytesAndPaper) {
  const bool update = std::getenv("CVL_UPDATE_GOLDEN") != nullptr;
  const auto fixtures = testing::load_golden_receipts();
  ASSERT_GE(fixtures.size(), 5u) << testing::golden_dir();

  for (const auto& golden : fixtures) {
    SCOPED_TRACE(golden.name);
    auto receipt = read_json<OrderReceipt>(golden.request);
    ASSERT_TRUE(receipt) << receipt.error();

    const std::string bytes = render_receipt(*receipt);
    EXPECT_TRUE(bytes.starts_with(std::string_view("\x1B\x40", 2)));
    EXPECT_TRUE(bytes.ends_with(std::string_view("\x1D\x56\x41\x02", 4)));
    EXPECT_EQ(count_of(bytes, std::string_view("\x1D\x56\x41\x02", 4)), 1u);

    auto paper = testing::decode_escpos(bytes);
    ASSERT_TRUE(paper) << paper.error();

    if (update) {
      auto path = golden.json_path;
      testing::write_binary_file(path.replace_extension(".bin"), bytes);
      testing::write_binary_file(path.replace_extension(".txt"), *paper);
      continue;
    }
    ASSERT_FALSE(golden.bytes.empty()) << "no .bin beside " << golden.json_path;
    const std::string diff = testing::hex_diff(golden.bytes, bytes);
    EXPECT_TRUE(diff.empty()) << diff;
    EXPECT_EQ(*paper, golden.paper);
  }
}

// Every text field of every golden request, given every control byte: the
// stream is byte for byte the one for the same text with those bytes gone
// (tabs and line breaks as spaces), so none reaches the printer beyond the
// renderer's own commands. A note of ESC p 0 25 25 would open the drawer.
TEST(GoldenReceipts, ControlBytesInTheirTextNeverReachThePrinter) {
  using namespace std::string_literals;
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  controls += '\x7F';
  const std::string hostile = "Ann" + controls + "\x1Bp\x00\x19\x19Lee\x1DV\x00"s;
  const std::string printable = "Ann   pLeeV";
  ASSERT_EQ(escpos_safe_text(hostile), printable);

  const auto with_text = [](json request, const std::string& text) {
    for (const char* key : {"customer_name", "address", "postcode", "restaurant_name", "phone", "banner"})
      request[key] = text;
    request["staff_member"] = {{"name", text}};
    request["discount_lines"] = json::array({{{"label", text}, {"amount", 1.0}}});
    for (auto& item : request["items"]) {
      item["name"] = text;
      item["notes"] = text;
      item["customized_inventory_items"] =
          json::array({{{"inventory_item_name", text}, {"quantity", 1}, {"customization_price", 0.5}}});
      item["removed_inventory_items"] = json::array({{{"inventory_item_name", text}}});
    }
    return request;
  };
  for (const auto& golden : testing::load_golden_receipts()) {
    SCOPED_TRACE(golden.name);
    auto dirty = read_json<OrderReceipt>(with_text(golden.request, hostile));
    auto clean = read_json<OrderReceipt>(with_text(golden.request, printable));
    ASSERT_TRUE(dirty) << dirty.error();
    ASSERT_TRUE(clean) << clean.error();
    // The footer is split at its line breaks, so it gets its control bytes alone.
    dirty->footer_text = "Thank\x1Bp\x00\x19\x19 you"s;
    clean->footer_text = "Thankp you";
    const std::string diff = testing::hex_diff(render_receipt(*clean), render_receipt(*dirty));
    EXPECT_TRUE(diff.empty()) << diff;
  }
}

}  // namespace
}  // namespace cvl
