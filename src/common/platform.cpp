/*
 * Answers windows on a Windows build; elsewhere it reads CVL_PLATFORM at each call, and only the
 * exact text "windows" changes the answer.
 */
#include "common/platform.hpp"

#include <cstdlib>
#include <string_view>

namespace cvl {

Platform current_platform() {
#ifdef _WIN32
  return Platform::windows;
#else
  const char* forced = std::getenv("CVL_PLATFORM");
  if (forced != nullptr && std::string_view(forced) == "windows") return Platform::windows;
  return Platform::linux;
#endif
}

}  // namespace cvl
