// Device records that the hardware, payment and card/scale commands exchange
// with the page: the hardware status summary, a scale reading,
// a terminal payment result, and the serial-port settings the page sends.
//
// Each sent record has a `to_json` that writes its keys in the record's field
// order, absent optional fields as null. Records that the page sends are read
// through `read_json<T>` (read_json_record overloads below), with the typed
// reader's texts ("missing field `port`", "invalid type: ...").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/json_reader.hpp"
#include "common/result.hpp"
#include "printing/card_info.hpp"

namespace cvl::hardware {

// One slot of the hardware status summary.
struct HardwareDevice {
  bool connected = false;
  std::string name;
  std::optional<std::string> driver;
  std::optional<std::string> connection;
  std::string status;  // "ready", "disconnected" or "needs_driver"
  std::optional<std::uint32_t> paper_level;
  std::optional<std::string> last_print;
  std::optional<std::string> last_opened;
  std::optional<std::vector<std::string>> supported_cards;
  std::optional<std::string> scan_mode;
};

// The hardware status answer: six slots; `pos_terminal` is null when no
// terminal was found but its key is always written.
struct HardwareStatus {
  HardwareDevice printer;
  HardwareDevice cash_drawer;
  HardwareDevice card_reader;
  std::optional<HardwareDevice> pos_terminal;
  HardwareDevice barcode_scanner;
  HardwareDevice scale;
};

// The settings of opening a serial port; only ever read. Absent values mean
// the opener's defaults (8 data bits, 1 stop bit, no parity, no flow control,
// 1000 ms).
struct SerialConfig {
  std::string port;
  std::uint32_t baud_rate = 0;
  std::optional<std::uint8_t> data_bits;
  std::optional<std::uint8_t> stop_bits;
  std::optional<std::string> parity;
  std::optional<std::string> flow_control;
  std::optional<std::uint64_t> timeout_ms;
};

struct ScaleReading {
  double weight = 0;  // kilograms unless `unit` says otherwise
  std::string unit;
  bool stable = false;
  std::string timestamp;  // RFC 3339 UTC
};

struct PaymentResult {
  bool success = false;
  std::optional<std::string> transaction_id;
  std::optional<std::string> error;
  std::string method = "terminal";
  std::optional<std::string> terminal;
  double amount = 0;      // major units
  std::string timestamp;  // RFC 3339 UTC
};

// One entry of the built-in device lists of the scanner, card-reader and
// scale commands; never sent.
struct DeviceConfig {
  std::string device_type;
  std::string connection;  // "usb", "serial", "bluetooth", ...
  std::string protocol;    // "hid", "magnetic_stripe", ...
  std::optional<std::string> port;
};

json to_json(const HardwareDevice& device);
json to_json(const HardwareStatus& status);
json to_json(const ScaleReading& reading);
json to_json(const PaymentResult& result);

Result<SerialConfig> read_json_record(const json& value, SerialConfig*);

}  // namespace cvl::hardware
