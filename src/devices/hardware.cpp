/*
 * Converts the device records to JSON for the page and reads the serial settings that the page
 * sends. The status writer uses the single-device writer for its slots, so they share one shape.
 */
#include "devices/hardware.hpp"

#include "common/json_fields.hpp"

namespace cvl::hardware {

// The keys are written by hand, so a field added to the record reaches the page only once it gets
// a line here.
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
  // The converter runs only when a terminal is present; otherwise the key holds null.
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

// The unnamed pointer only selects this overload by type and is not read. The port and baud rate
// must be present, while the other settings stay empty when absent, so the opener can tell unset
// from given.
Result<SerialConfig> read_json_record(const json& value, SerialConfig*) {
  CVL_TRY(f, FieldReader::open(value, "struct SerialConfig"));
  SerialConfig config;
  f.required("port", config.port);
  f.required("baud_rate", config.baud_rate);
  f.maybe("data_bits", config.data_bits);
  f.maybe("stop_bits", config.stop_bits);
  f.maybe("parity", config.parity);
  f.maybe("flow_control", config.flow_control);
  f.maybe("timeout_ms", config.timeout_ms);
  // The field calls above are not checked one by one; a missing or mistyped field comes out as the
  // error of this last step.
  return f.finish(std::move(config));
}

}  // namespace cvl::hardware
