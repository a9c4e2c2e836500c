/*
 * Turns a time point into UTC text: utc_tm breaks it into calendar fields, which the formatters
 * print into a stack buffer and return as a string.
 */
#include "common/clock.hpp"

#include <cstdio>
#include <ctime>

namespace cvl {

namespace {
std::tm utc_tm(SystemTime t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // gmtime_r fills the caller's struct rather than a shared static one, so threads can format at
  // once.
  gmtime_r(&secs, &tm);
  return tm;
}
}  // namespace

std::string rfc3339_utc(SystemTime t) {
  auto tm = utc_tm(t);
  auto since_epoch = t.time_since_epoch();
  // The remainder is the part below a second: 1500000 microseconds leave 500000, printed as
  // .500000.
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count() % 1000000;
  if (micros < 0) micros += 1000000;
  char buf[64];
  // tm_year counts from 1900 and tm_mon from 0, so December 2026 is 126 and 11.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld+00:00", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(micros));
  return buf;
}

std::string utc_now_rfc3339() { return rfc3339_utc(std::chrono::system_clock::now()); }

std::string sqlite_datetime_utc(SystemTime t) {
  auto tm = utc_tm(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string utc_date_compact(SystemTime t) {
  auto tm = utc_tm(t);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

}  // namespace cvl
