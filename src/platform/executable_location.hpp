// Where the running program lives, for relaunching it and pointing
// shortcuts at it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace cvl {

// The running executable's full path, or the system's error text.
Result<std::filesystem::path> current_executable_path();

// The arguments this process was started with, exactly as the system holds
// them (program name first); empty when they cannot be read.
std::vector<std::string> current_process_argv();

}  // namespace cvl
