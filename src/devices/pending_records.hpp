// Stand-in for the shared device records until their module lands; only the
// fields this folder reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json_reader.hpp"

namespace cvl {

struct SerialConfig {
  std::string port;
  std::uint32_t baud_rate = 0;
  std::optional<std::uint8_t> data_bits;
  std::optional<std::uint8_t> stop_bits;
  std::optional<std::string> parity;
  std::optional<std::string> flow_control;
  std::optional<std::uint64_t> timeout_ms;
};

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

}  // namespace cvl
