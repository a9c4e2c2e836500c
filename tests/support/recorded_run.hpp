// Test fixture helpers shared by the fake programs: a recorded run is its
// program name and arguments, each ended by a NUL byte, in one file.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cvl::testing_support {

// A whole file as bytes ("" when it cannot be read).
inline std::string read_file_bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Splits a recorded command line into the program name and its arguments.
inline void split_recorded_run(const std::string& all, std::string& program, std::vector<std::string>& args) {
  std::size_t start = 0;
  bool first = true;
  while (start < all.size()) {
    auto end = all.find('\0', start);
    std::string part = all.substr(start, end - start);
    if (first)
      program = part;
    else
      args.push_back(part);
    first = false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace cvl::testing_support
