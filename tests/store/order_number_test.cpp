#include "store/order_number.hpp"

#include <gtest/gtest.h>

namespace cvl {
namespace {

// 2026-12-14 23:30:00 UTC: in a zone ahead of UTC it is already the 15th
// locally, but the number carries the UTC date.
const SystemTime kLateEvening = std::chrono::system_clock::from_time_t(1797291000);

TEST(OrderNumber, CodeAndCandidates) {
  struct Case {
    const char* id;
    int attempt;
    const char* number;
  };
  const Case cases[] = {
      {"3f2a9c10-aaaa-4bbb-8ccc-000000000000", 0, "ORD-20261214-3F2A9C"},
      {"3f2a9c10-aaaa-4bbb-8ccc-000000000000", 1, "ORD-20261214-3F2A9C-1"},
      {"ab-cd-ef-12", 0, "ORD-20261214-ABCDEF"},
      {"x_y", 0, "ORD-20261214-XY"},
      {"é-ü-1", 0, "ORD-20261214-1"},
      {"--__--", 0, "ORD-20261214-000001"},
      {"--__--", 1, "ORD-20261214--1"},
      {"abc", 1000, "ORD-20261214-ABC-1000"},
      {"abc", 1001, "ORD-1797291000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(order_number_candidate(order_number_code(c.id), c.attempt, kLateEvening), c.number) << c.id;
}

}  // namespace
}  // namespace cvl
