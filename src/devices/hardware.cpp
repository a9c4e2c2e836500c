#include "devices/hardware.hpp"

#include "common/json_fields.hpp"

namespace cvl::hardware {

json to_json(const HardwareDevice& device) {
  json j = json::object();
  j["connected"] = device.connected;
  j["name"] = device.name;
  j["driver"] = json_or_null(device.driver);
  j["connection"] = json_or_null(device.connection);
  j["status"] = device.status;
  j["paper_level"] = json_or_null(device.paper_level);
  j["last_print"] = json_or_null(device.last_print);
  j["last_opened"] = json_or_null(device.last_opened);
  j["supported_cards"] = json_or_null(device.supported_cards);
  j["scan_mode"] = json_or_null(device.scan_mode);
  return j;
}

json to_json(const HardwareStatus& status) {
  json j = json::object();
  j["printer"] = to_json(status.printer);
  j["cash_drawer"] = to_json(status.cash_drawer);
  j["card_reader"] = to_json(status.card_reader);
  j["pos_terminal"] = json_or_null(status.pos_terminal, [](const HardwareDevice& d) { return to_json(d); });
  j["barcode_scanner"] = to_json(status.barcode_scanner);
  j["scale"] = to_json(status.scale);
  return j;
}

json to_json(const ScaleReading& reading) {
  json j = json::object();
  j["weight"] = reading.weight;
  j["unit"] = reading.unit;
  j["stable"] = reading.stable;
  j["timestamp"] = reading.timestamp;
  return j;
}

json to_json(const PaymentResult& result) {
  json j = json::object();
  j["success"] = result.success;
  j["transaction_id"] = json_or_null(result.transaction_id);
  j["error"] = json_or_null(result.error);
  j["method"] = result.method;
  j["terminal"] = json_or_null(result.terminal);
  j["amount"] = result.amount;
  j["timestamp"] = result.timestamp;
  return j;
}

Result<SerialConfig> read_json_record(const json& value, SerialConfig*) {
  CVL_TRY(r, ObjectReader::open(value, "struct SerialConfig"));
  SerialConfig config;
  CVL_TRY(port, r.required<std::string>("port"));
  CVL_TRY(baud_rate, r.required<std::uint32_t>("baud_rate"));
  CVL_TRY(data_bits, r.maybe<std::uint8_t>("data_bits"));
  CVL_TRY(stop_bits, r.maybe<std::uint8_t>("stop_bits"));
  CVL_TRY(parity, r.maybe<std::string>("parity"));
  CVL_TRY(flow_control, r.maybe<std::string>("flow_control"));
  CVL_TRY(timeout_ms, r.maybe<std::uint64_t>("timeout_ms"));
  config.port = std::move(port);
  config.baud_rate = baud_rate;
  config.data_bits = data_bits;
  config.stop_bits = stop_bits;
  config.parity = std::move(parity);
  config.flow_control = std::move(flow_control);
  config.timeout_ms = timeout_ms;
  return config;
}

}  // namespace cvl::hardware
