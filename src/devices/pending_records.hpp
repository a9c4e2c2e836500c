// Stand-in for the shared device records until their module lands; the same
// names and fields, only what this folder uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.hpp"
#include "common/json_reader.hpp"

namespace cvl::hardware {

struct CardInfo {
  std::string card_number;
  std::string card_type;
  std::string expiry_date;
  std::string holder_name;
};

// The fields a serial session is configured from. Optional fields left empty get their defaults
// later, in serial_line_settings.
struct SerialConfig {
  std::string port;
  std::uint32_t baud_rate = 0;
  std::optional<std::uint8_t> data_bits;
  std::optional<std::uint8_t> stop_bits;
  std::optional<std::string> parity;
  std::optional<std::string> flow_control;
  std::optional<std::uint64_t> timeout_ms;
};

// The weight is expressed in `unit`. The scale parsers leave `timestamp` empty; read_scale_weight
// fills it in.
struct ScaleReading {
  double weight = 0;
  std::string unit;
  bool stable = false;
  std::string timestamp;
};

// For a scale, `connection` must be exactly "serial" or "usb", and `port` is needed only for
// "serial".
struct DeviceConfig {
  std::string device_type;
  std::string connection;
  std::string protocol;
  std::optional<std::string> port;
};

inline json to_json(const CardInfo& card) {
  json j = json::object();
  j["card_number"] = card.card_number;
  j["card_type"] = card.card_type;
  j["expiry_date"] = card.expiry_date;
  j["holder_name"] = card.holder_name;
  return j;
}

inline json to_json(const ScaleReading& reading) {
  json j = json::object();
  j["weight"] = reading.weight;
  j["unit"] = reading.unit;
  j["stable"] = reading.stable;
  j["timestamp"] = reading.timestamp;
  return j;
}

// The unnamed pointer is never read; its type selects this overload. The first field that fails
// ends the read with its error, so a caller gets a complete record or none. Values are not
// range-checked here: 9 data bits pass and become 8 in serial_line_settings.
inline Result<SerialConfig> read_json_record(const json& value, SerialConfig*) {
  CVL_TRY(r, ObjectReader::open(value, "struct SerialConfig"));
  SerialConfig c;
  CVL_TRY(port, r.required<std::string>("port"));
  c.port = port;
  CVL_TRY(baud, r.required<std::uint32_t>("baud_rate"));
  c.baud_rate = baud;
  CVL_TRY(db, r.maybe<std::uint8_t>("data_bits"));
  c.data_bits = db;
  CVL_TRY(sb, r.maybe<std::uint8_t>("stop_bits"));
  c.stop_bits = sb;
  CVL_TRY(p, r.maybe<std::string>("parity"));
  c.parity = p;
  CVL_TRY(f, r.maybe<std::string>("flow_control"));
  c.flow_control = f;
  CVL_TRY(t, r.maybe<std::uint64_t>("timeout_ms"));
  c.timeout_ms = t;
  return c;
}

}  // namespace cvl::hardware
