// Private temporary files: a fresh, unpredictable name in the system's
// temporary folder, created exclusively (never following a link planted
// there) and readable by this user only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace cvl {

// Creates `prefix` + random + `suffix` holding `content`; answers its path or
// the system's error text.
Result<std::filesystem::path> write_private_temp_file(std::string_view prefix, std::string_view suffix,
                                                      std::string_view content);

}  // namespace cvl
