// Order numbers: "ORD-", the UTC date as YYYYMMDD, "-", and a code of the
// first six ASCII letters or digits of the order's id, upper-cased. When a
// number is taken the next candidates add "-1", "-2", ... "-1000", and after
// that "ORD-" and the Unix seconds. These functions only build candidates;
// the store checks them against the orders table.
#pragma once

#include <string>
#include <string_view>

#include "common/clock.hpp"

namespace cvl {

inline constexpr int kMaxOrderNumberSuffix = 1000;

// The first six ASCII letters or digits of `id`, upper-cased; others skipped.
std::string order_number_code(std::string_view id);

// Candidate `attempt` for `code` at time `now`: 0 is the first try (an empty
// code becomes "000001"); 1 to 1000 add "-attempt" to the unchanged code;
// above 1000 the seconds form "ORD-<unix seconds>".
std::string order_number_candidate(std::string_view code, int attempt, SystemTime now);

}  // namespace cvl
