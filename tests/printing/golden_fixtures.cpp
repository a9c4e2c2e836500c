/*
 * Finds the stored receipts, reads and writes them as raw bytes and hands them out as a sorted
 * list. Each .json file makes one entry, and the .bin and .txt files with the same stem are added
 * when they exist.
 */
#include "golden_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/json_reader.hpp"

namespace cvl::testing {

namespace fs = std::filesystem;

fs::path golden_dir() {
  if (const char* root = std::getenv("CVL_SOURCE_DIR")) return fs::path(root) / "tests" / "printing" / "golden";
  return fs::path(__FILE__).parent_path() / "golden";
}

std::string read_binary_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_binary_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<GoldenReceipt> load_golden_receipts() {
  std::vector<GoldenReceipt> out;
  for (const auto& entry : fs::directory_iterator(golden_dir())) {
    if (entry.path().extension() != ".json") continue;
    GoldenReceipt g;
    g.name = entry.path().stem().string();
    g.json_path = entry.path();
    auto parsed = parse_json_text(read_binary_file(entry.path()));
    EXPECT_TRUE(parsed.ok()) << g.name << ": " << (parsed ? "" : parsed.error());
    if (parsed) g.request = std::move(parsed).value();
    // replace_extension changes the path in place, so each lookup gets its own copy.
    fs::path bin = entry.path(), txt = entry.path();
    if (fs::exists(bin.replace_extension(".bin"))) g.bytes = read_binary_file(bin);
    if (fs::exists(txt.replace_extension(".txt"))) g.paper = read_binary_file(txt);
    out.push_back(std::move(g));
  }
  // Directory order is unspecified; sorting gives callers a stable order to match by index.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

}  // namespace cvl::testing
