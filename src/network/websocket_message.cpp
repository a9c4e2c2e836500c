/*
 * Turns station messages into JSON text and back, formats their timestamps, and decides which
 * history entries are replayed or kept. A received frame is parsed into a WebSocketMessage before
 * it is broadcast; a newly connected client gets the stored entries that pass
 * is_replayable_message, written by websocket_message_text. The functions share no state.
 */
#include "network/websocket_message.hpp"

#include <cstdio>
#include <ctime>
#include <utility>

#include "common/json_reader.hpp"
#include "common/text.hpp"

namespace cvl {

json to_json(const WebSocketMessage& message) {
  json out = json::object();
  out["message_type"] = message.message_type;
  out["data"] = message.data;
  out["source"] = message.source;
  out["timestamp"] = message.timestamp;
  return out;
}

Result<std::string> websocket_message_text(const WebSocketMessage& message) {
  try {
    // dump throws on invalid UTF-8. Turning that into an error lets the replay loop leave out one
    // bad entry and go on with the rest.
    return to_json(message).dump();
  } catch (const std::exception& e) {
    return error(e.what());
  }
}

Result<WebSocketMessage> parse_websocket_message(std::string_view text) {
  auto parsed = parse_json_text(text, true);
  if (!parsed) return parsed.take_error();
  json& v = *parsed;
  WebSocketMessage m;
  // The data is moved out rather than copied: it may be most of a mebibyte.
  if (v.is_array()) {
    // The size is checked before indexing, since operator[] on a non-const array would fill
    // missing places with nulls instead of failing.
    if (v.size() != 4) return error("invalid length, expected 4 elements");
    if (!v[0].is_string() || !v[2].is_string() || !v[3].is_string()) return error("invalid type, expected a string");
    m.message_type = v[0].get<std::string>();
    m.data = std::move(v[1]);
    m.source = v[2].get<std::string>();
    m.timestamp = v[3].get<std::string>();
    return m;
  }
  json data;
  if (v.is_object())
    if (auto it = v.find("data"); it != v.end()) data = std::exchange(*it, json());
  CVL_TRY(f, FieldReader::open(v, "struct WebSocketMessage"));
  f.required("message_type", m.message_type);
  f.required("data", m.data);
  f.required("source", m.source);
  f.required("timestamp", m.timestamp);
  // This has to follow the required("data") call, which sets m.data to the null left behind.
  m.data = std::move(data);
  return f.finish(std::move(m));
}

std::string websocket_timestamp(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto ns_total = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  long long secs = ns_total / 1000000000;
  long long nanos = ns_total % 1000000000;
  // Division truncates toward zero, so an instant before 1970 leaves a negative remainder. One
  // nanosecond before the epoch gives 0 s and -1 ns, which becomes -1 s and 999999999 ns:
  // 1969-12-31T23:59:59.999999999.
  if (nanos < 0) {
    nanos += 1000000000;
    secs -= 1;
  }
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char base[64];
  std::snprintf(base, sizeof base, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out = base;
  if (nanos != 0) {
    char frac[16];
    // The coarsest unit is tried first: 500000000 ns gives .500, 123456000 gives .123456, and
    // 123456700 needs all nine digits. The zero padding keeps 5000000 as .005.
    if (nanos % 1000000 == 0)
      std::snprintf(frac, sizeof frac, ".%03lld", nanos / 1000000);
    else if (nanos % 1000 == 0)
      std::snprintf(frac, sizeof frac, ".%06lld", nanos / 1000);
    else
      std::snprintf(frac, sizeof frac, ".%09lld", nanos);
    out += frac;
  }
  out += "+00:00";
  return out;
}

std::string websocket_timestamp_now() { return websocket_timestamp(std::chrono::system_clock::now()); }

bool is_finished_status(std::string_view status) {
  // ASCII lower-casing decides this exactly as full Unicode lower-casing
  // would: the only non-ASCII letter that lower-cases to an ASCII one is the
  // Kelvin sign (to "k"), which neither word holds.
  std::string lower = ascii_lower(status);
  // The match is on the whole word: "SERVED" counts, "canceled" or a status with a trailing space
  // does not.
  return lower == "cancelled" || lower == "served";
}

bool is_replayable_message(const WebSocketMessage& message) {
  if (message.message_type != kNewOrderType || !message.data.is_object()) return true;
  auto it = message.data.find("status");
  // An order without a string status cannot be shown to be finished, so it is replayed.
  if (it == message.data.end() || !it->is_string()) return true;
  return !is_finished_status(it->get_ref<const std::string&>());
}

bool keep_history_entry(const WebSocketMessage& message, std::string_view order_id) {
  if (message.message_type != kNewOrderType || !message.data.is_object()) return true;
  auto it = message.data.find("id");
  if (it == message.data.end() || !it->is_string()) return true;
  // Only a string id can match: a numeric 42 is kept when order_id is "42". Status updates for the
  // same order stay too, as they returned true above.
  return it->get_ref<const std::string&>() != order_id;
}

}  // namespace cvl
