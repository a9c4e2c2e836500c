/*
 * Builds order number texts without checking whether they are taken; the caller raises the attempt
 * until one is free.
 */
#include "store/order_number.hpp"

#include <chrono>

#include "common/text.hpp"

namespace cvl {

// The id 3f2a-9bc1 gives 3F2A9B; an id with fewer usable characters gives a shorter code, or an
// empty one.
std::string order_number_code(std::string_view id) {
  std::string code;
  for (char c : id) {
    if (code.size() == 6) break;
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alnum) code.push_back(c);
  }
  return ascii_upper(code);
}

std::string order_number_candidate(std::string_view code, int attempt, SystemTime now) {
  // Past the last suffix, date and code are both dropped.
  if (attempt > kMaxOrderNumberSuffix) {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return "ORD-" + std::to_string(secs);
  }
  std::string number = "ORD-" + utc_date_compact(now) + "-";
  if (attempt == 0) return number + (code.empty() ? std::string("000001") : std::string(code));
  return number + std::string(code) + "-" + std::to_string(attempt);
}

}  // namespace cvl
