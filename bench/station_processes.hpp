// The station's processes as the memory benches read them: the driver's
// children and theirs, and their /proc status lines.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "shell/station_harness.hpp"

namespace cvl::testing {

// A field of /proc/<pid>/status in kB ("VmRSS", "VmHWM"), 0 when the process is gone.
inline long proc_status_kb(const std::string& pid, const std::string& field) {
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return 0;
}

// The program and its WebKit processes as (name, pid); the kernel cuts
// names to 15 characters.
inline std::vector<std::pair<std::string, std::string>> station_processes(const WebDriver& driver) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& program : driver.programs()) {  // "name (pid)"
    const auto open = program.rfind(" (");
    if (open != std::string::npos)
      found.emplace_back(program.substr(0, open), program.substr(open + 2, program.size() - open - 3));
  }
  return found;
}

}  // namespace cvl::testing
