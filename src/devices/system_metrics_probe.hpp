// The system metrics snapshot and where its figures come from. Processor,
// memory and the fallback disk figures are read from the system itself
// (/proc, statvfs); the system disk, address, operating system and driver
// lists come from a MetricsPlatform: PowerShell/CIM scripts on Windows,
// statvfs, getifaddrs, /etc/os-release, CUPS and sysfs on Linux. Every
// platform step that fails gives its fallback; only a machine without
// processor cores fails the snapshot ("No CPU cores detected").
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "devices/system_metrics.hpp"

namespace cvl::system_metrics {

class MetricsPlatform {
 public:
  virtual ~MetricsPlatform() = default;
  // The first local fixed disk; nullopt sends the collector to its fallback.
  virtual std::optional<DiskInfo> system_disk() = 0;
  // The first IPv4 address that is neither loopback nor link-local, or "Unknown".
  virtual std::string ip_address() = 0;
  // The ping program's arguments for one echo to `address`.
  virtual std::vector<std::string> ping_command(const std::string& address) = 0;
  virtual OsInfo os_info() = 0;
  virtual DriverStatusInfo drivers() = 0;
};

std::unique_ptr<MetricsPlatform> make_windows_metrics_platform();
std::unique_ptr<MetricsPlatform> make_linux_metrics_platform();
std::unique_ptr<MetricsPlatform> make_metrics_platform();

struct MetricsOptions {
  // The address pinged: CVL_METRICS_PING_ADDRESS, else a public resolver.
  std::string ping_address;
  std::chrono::milliseconds cpu_sample{500};
};
MetricsOptions default_metrics_options();

Result<SystemMetrics> collect_system_metrics(MetricsPlatform& platform, const MetricsOptions& options);

// The number after the first "time=" up to the next "ms", or nullopt.
std::optional<double> parse_ping_time(std::string_view output);

// Vendor and product id of a faulty device's instance id (the text after
// "VID_" up to "&", after the next "PID_" up to a backslash); both nullopt
// when a marker is missing.
std::pair<std::optional<std::string>, std::optional<std::string>> instance_id_usb_ids(std::string_view instance_id);

}  // namespace cvl::system_metrics
