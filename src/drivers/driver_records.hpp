// Device and driver catalogue records: a device found by a scan or listed in
// the catalogue (`DeviceInfo`), the state of its driver (`DriverStatus`) and
// the driver package it needs (`DriverPackage`).
//
// `to_json` writes each record with its keys in field order; `read_json<T>`
// reads the forms the page sends back (a `deviceData` argument).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/json_reader.hpp"
#include "common/result.hpp"

namespace cvl::drivers {

// Six states; only `error` carries a text. Travels as "Installed",
// "Available", "NotAvailable", "NeedsUpdate", "Installing", or {"Error": text}.
struct DriverStatus {
  enum class Kind { installed, available, not_available, needs_update, installing, error };
  Kind kind = Kind::not_available;
  std::string error_text;  // only for Kind::error

  static DriverStatus installed() { return {Kind::installed, {}}; }
  static DriverStatus available() { return {Kind::available, {}}; }
  static DriverStatus not_available() { return {Kind::not_available, {}}; }
  static DriverStatus with_error(std::string text) { return {Kind::error, std::move(text)}; }

  bool operator==(const DriverStatus&) const = default;
};

struct DriverPackage {
  std::string name;
  std::string version;
  std::optional<std::string> download_url;
  std::optional<std::string> installation_script;
  std::vector<std::string> requirements;  // "usb", "hidapi", "serialport", "bluetooth"
  std::vector<std::string> supported_os;  // "windows", "linux", "macos"
};

struct DeviceInfo {
  std::string vendor_id;   // four upper-case hex digits, or "Unknown"
  std::string product_id;  // same form
  std::string vendor_name;
  std::string product_name;     // the key by which scans recognise a device
  std::string device_type;      // "printer", "scanner", "card_reader", "scale", "cash_drawer"
  std::string connection_type;  // "usb", "serial", "network", "unknown"
  DriverStatus driver_status;
  std::optional<DriverPackage> driver_info;
};

// The driver catalogue: catalogue devices by model key ("Epson TM-T20") and
// generic drivers by key ("generic_usb_hid"). Built by each command that
// needs it and dropped afterwards; never sent.
struct DriverCatalogue {
  std::map<std::string, DeviceInfo> devices;
  std::map<std::string, DriverPackage> generic_drivers;
};

json to_json(const DriverStatus& status);
json to_json(const DriverPackage& driver);
json to_json(const DeviceInfo& device);

Result<DriverStatus> read_json_record(const json& value, DriverStatus*);
Result<DriverPackage> read_json_record(const json& value, DriverPackage*);
Result<DeviceInfo> read_json_record(const json& value, DeviceInfo*);

}  // namespace cvl::drivers
