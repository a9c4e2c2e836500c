/*
 * Compares small text, number, clock and identifier helpers with exact expected results. The cases
 * stand alone, but the first one changes the locale of the whole process and has to put it back
 * before it ends.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <regex>

#include "common/clock.hpp"
#include "common/ids.hpp"
#include "common/number_format.hpp"
#include "common/text.hpp"

namespace cvl {
namespace {

TEST(NumberFormat, IgnoresTheProcessLocale) {
  // A comma-decimal locale must not leak into texts the host builds.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The text setlocale returns may be overwritten by the next setlocale call, so the name is
  // copied before the locale changes.
  std::string saved = previous ? previous : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(format_fixed(12.5, 2), "12.50");
  // The value rounds to zero at two places, and the zero is expected without its minus sign.
  EXPECT_EQ(format_fixed(-0.001, 2), "0.00");
  EXPECT_EQ(format_shortest(0.1), "0.1");
  EXPECT_EQ(parse_double("12.50"), 12.5);
  EXPECT_EQ(parse_double("12,50"), std::nullopt);
  EXPECT_EQ(parse_integer("+42"), 42);
  EXPECT_EQ(parse_integer("4x"), std::nullopt);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Text, AsciiOnlyCaseMapping) {
  EXPECT_EQ(ascii_upper("abc-ç-İ-z"), "ABC-ç-İ-Z");
  EXPECT_EQ(ascii_lower("ÇAB"), "Çab");
  EXPECT_TRUE(ascii_iequals("Kiosk", "kIOSK"));
  EXPECT_EQ(trim_ascii("  a b \n"), "a b");
  // The literals are split because a hex escape takes in every hex digit that follows, so b would
  // become part of \xFF.
  EXPECT_EQ(utf8_lossy("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_FALSE(is_valid_utf8("\xC3"));
  EXPECT_TRUE(is_valid_utf8("ü"));
}

TEST(Clock, Rfc3339AndDates) {
  using namespace std::chrono;
  SystemTime t = sys_days{year{2026} / 12 / 15} + hours{9} + minutes{5} + seconds{7} + microseconds{42};
  EXPECT_EQ(rfc3339_utc(t), "2026-12-15T09:05:07.000042+00:00");
  EXPECT_EQ(sqlite_datetime_utc(t), "2026-12-15 09:05:07");
  EXPECT_EQ(utc_date_compact(t), "20261215");
}

TEST(Ids, UuidVersionFour) {
  std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  auto a = new_uuid_v4();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_NE(a, new_uuid_v4());
  EXPECT_EQ(random_hex(16).size(), 32u);
}

}  // namespace
}  // namespace cvl
