// Test helper: the golden receipts in tests/printing/golden. Each fixture is
// a receipt request (NAME.json), the exact bytes it renders to (NAME.bin)
// and their decoded paper view (NAME.txt). Transport tests can send
// `request` through their path and compare what arrives with `bytes`.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/json.hpp"

namespace cvl::testing {

struct GoldenReceipt {
  std::string name;   // file stem, "pos_cash"
  json request;       // the `orderData` object
  std::string bytes;  // NAME.bin, empty when missing
  std::string paper;  // NAME.txt, empty when missing
  std::filesystem::path json_path;
};

std::filesystem::path golden_dir();

// Every fixture, sorted by name. A request that is not valid JSON fails the
// calling test.
std::vector<GoldenReceipt> load_golden_receipts();

std::string read_binary_file(const std::filesystem::path& path);
void write_binary_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace cvl::testing
