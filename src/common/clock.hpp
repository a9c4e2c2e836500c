// UTC time as text. Stored and sent times are RFC 3339 in UTC.
#pragma once

#include <chrono>
#include <string>

namespace cvl {

using SystemTime = std::chrono::system_clock::time_point;

// "2026-12-15T09:50:53.123456+00:00"
std::string rfc3339_utc(SystemTime t);
std::string utc_now_rfc3339();

// SQLite's datetime() form, "2026-12-15 09:50:53", used by the outbox's retry times.
std::string sqlite_datetime_utc(SystemTime t);

// "20261215": the UTC date as used in order numbers.
std::string utc_date_compact(SystemTime t);

}  // namespace cvl
