// Golden receipts: each request in golden/ renders to the bytes stored beside
// it, and those bytes decode to the stored paper view. Set
// CVL_UPDATE_GOLDEN=1 to rewrite the .bin and .txt files after a deliberate
// layout change (then read the .txt diff before committing).
#include <gtest/gtest.h>

#include <cstdlib>

#include "escpos_decoder.hpp"
#include "golden_fixtures.hpp"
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

}  // namespace
}  // namespace cvl
