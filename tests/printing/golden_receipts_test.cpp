// Golden receipts: each request in golden/ renders to the bytes stored beside
// it, and those bytes decode to the stored paper view. Set
// CVL_UPDATE_GOLDEN=1 to rewrite the .bin and .txt files after a deliberate
// layout change (then read the .txt diff before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/json_reader.hpp"
#include "escpos_decoder.hpp"
#include "printing/receipt_renderer.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;

fs::path golden_dir() {
  if (const char* root = std::getenv("CVL_SOURCE_DIR")) return fs::path(root) / "tests" / "printing" / "golden";
  return fs::path(__FILE__).parent_path() / "golden";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::size_t count_of(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  for (auto pos = haystack.find(needle); pos != std::string_view::npos; pos = haystack.find(needle, pos + 1)) ++n;
  return n;
}

TEST(GoldenReceipts, RenderToTheStoredBytesAndPaper) {
  const bool update = std::getenv("CVL_UPDATE_GOLDEN") != nullptr;
  std::vector<fs::path> requests;
  for (const auto& entry : fs::directory_iterator(golden_dir()))
    if (entry.path().extension() == ".json") requests.push_back(entry.path());
  std::sort(requests.begin(), requests.end());
  ASSERT_GE(requests.size(), 5u) << golden_dir();

  for (const auto& request : requests) {
    SCOPED_TRACE(request.filename().string());
    auto parsed = parse_json_text(read_file(request));
    ASSERT_TRUE(parsed) << parsed.error();
    auto receipt = read_json<OrderReceipt>(*parsed);
    ASSERT_TRUE(receipt) << receipt.error();

    const std::string bytes = render_receipt(*receipt);
    EXPECT_TRUE(bytes.starts_with(std::string_view("\x1B\x40", 2)));
    EXPECT_TRUE(bytes.ends_with(std::string_view("\x1D\x56\x41\x02", 4)));
    EXPECT_EQ(count_of(bytes, std::string_view("\x1D\x56\x41\x02", 4)), 1u);

    auto paper = testing::decode_escpos(bytes);
    ASSERT_TRUE(paper) << paper.error();

    fs::path bin = request, txt = request;
    bin.replace_extension(".bin");
    txt.replace_extension(".txt");
    if (update) {
      write_file(bin, bytes);
      write_file(txt, *paper);
      continue;
    }
    ASSERT_TRUE(fs::exists(bin)) << bin;
    const std::string diff = testing::hex_diff(read_file(bin), bytes);
    EXPECT_TRUE(diff.empty()) << diff;
    EXPECT_EQ(*paper, read_file(txt));
  }
}

}  // namespace
}  // namespace cvl
