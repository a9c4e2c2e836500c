// The metrics snapshot: CPU, memory, disk, network, operating system and the
// installed drivers, with the time it was taken. An `InstalledDriver` is one
// installed-driver line. `to_json` writes every record with its keys in field order and
// absent optional values as null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"

namespace cvl::system_metrics {

struct CpuInfo {
  std::string model;
  std::uint32_t cores = 0;
  double usage = 0;  // percent
  std::optional<double> temperature;
};

// Sizes in GiB, usage in percent.
struct MemoryInfo {
  double total = 0;
  double used = 0;
  double free = 0;
  double usage = 0;
};

struct DiskInfo {
  double total = 0;
  double used = 0;
  double free = 0;
  double usage = 0;
  std::optional<double> read_speed;
  std::optional<double> write_speed;
};

struct NetworkInfo {
  std::string ip;
  std::optional<double> speed;
  std::optional<double> ping;
  std::optional<double> packet_loss;
};

struct OsInfo {
  std::string name;
  std::string version;
  std::string build;
  bool updates_available = false;
};

struct InstalledDriver {
  std::string name;
  std::string version;
  std::string status;  // "installed", "error" or the device's own status
  std::optional<std::string> device_name;
};

struct MissingDriver {
  std::string device_name;
  std::string device_type;
  std::optional<std::string> vendor_id;
  std::optional<std::string> product_id;
  std::optional<std::string> recommended_driver;
};

struct DriverStatusInfo {
  std::vector<InstalledDriver> printer;
  std::vector<InstalledDriver> usb;
  std::vector<InstalledDriver> network;
  std::vector<MissingDriver> missing;
};

struct SystemMetrics {
  CpuInfo cpu;
  MemoryInfo memory;
  DiskInfo disk;
  NetworkInfo network;
  OsInfo os;
  DriverStatusInfo drivers;
  std::string timestamp;  // RFC 3339 UTC
};

json to_json(const CpuInfo& cpu);
json to_json(const MemoryInfo& memory);
json to_json(const DiskInfo& disk);
json to_json(const NetworkInfo& network);
json to_json(const OsInfo& os);
json to_json(const InstalledDriver& driver);
json to_json(const MissingDriver& missing);
json to_json(const DriverStatusInfo& drivers);
json to_json(const SystemMetrics& metrics);

}  // namespace cvl::system_metrics
