/*
 * Turns a metrics snapshot into JSON through overloads that nest: the one for the whole snapshot
 * calls those for its parts, and the driver record sends its vectors through a shared helper. Each
 * key is written by hand, so a field added to a struct reaches the JSON only when its overload is
 * extended too.
 */
#include "devices/system_metrics.hpp"

#include "common/json_fields.hpp"

namespace cvl::system_metrics {

namespace {
// The overload is picked by the element type. Starting from an array makes an empty vector come
// out as [] rather than null.
template <class T>
json list(const std::vector<T>& items) {
  json out = json::array();
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}
}  // namespace

json to_json(const CpuInfo& cpu) {
  json j = json::object();
  j["model"] = cpu.model;
  j["cores"] = cpu.cores;
  j["usage"] = cpu.usage;
  // collect_system_metrics does not set a temperature, so its snapshots carry null here.
  j["temperature"] = json_or_null(cpu.temperature);
  return j;
}

json to_json(const MemoryInfo& memory) {
  json j = json::object();
  j["total"] = memory.total;
  j["used"] = memory.used;
  j["free"] = memory.free;
  j["usage"] = memory.usage;
  return j;
}

json to_json(const DiskInfo& disk) {
  json j = json::object();
  j["total"] = disk.total;
  j["used"] = disk.used;
  j["free"] = disk.free;
  j["usage"] = disk.usage;
  // Null in collected snapshots, because the collector clears both speeds.
  j["read_speed"] = json_or_null(disk.read_speed);
  j["write_speed"] = json_or_null(disk.write_speed);
  return j;
}

json to_json(const NetworkInfo& network) {
  json j = json::object();
  j["ip"] = network.ip;
  // Of the three optional network figures the collector fills only the ping.
  j["speed"] = json_or_null(network.speed);
  j["ping"] = json_or_null(network.ping);
  j["packet_loss"] = json_or_null(network.packet_loss);
  return j;
}

json to_json(const OsInfo& os) {
  json j = json::object();
  j["name"] = os.name;
  j["version"] = os.version;
  j["build"] = os.build;
  j["updates_available"] = os.updates_available;
  return j;
}

json to_json(const InstalledDriver& driver) {
  json j = json::object();
  j["name"] = driver.name;
  j["version"] = driver.version;
  j["status"] = driver.status;
  j["device_name"] = json_or_null(driver.device_name);
  return j;
}

json to_json(const MissingDriver& missing) {
  json j = json::object();
  j["device_name"] = missing.device_name;
  j["device_type"] = missing.device_type;
  j["vendor_id"] = json_or_null(missing.vendor_id);
  j["product_id"] = json_or_null(missing.product_id);
  j["recommended_driver"] = json_or_null(missing.recommended_driver);
  return j;
}

json to_json(const DriverStatusInfo& drivers) {
  json j = json::object();
  j["printer"] = list(drivers.printer);
  j["usb"] = list(drivers.usb);
  j["network"] = list(drivers.network);
  // The Linux platform adds nothing to this list, so it is [] there; the Windows one fills it.
  j["missing"] = list(drivers.missing);
  return j;
}

json to_json(const SystemMetrics& metrics) {
  json j = json::object();
  j["cpu"] = to_json(metrics.cpu);
  j["memory"] = to_json(metrics.memory);
  j["disk"] = to_json(metrics.disk);
  j["network"] = to_json(metrics.network);
  j["os"] = to_json(metrics.os);
  j["drivers"] = to_json(metrics.drivers);
  j["timestamp"] = metrics.timestamp;
  return j;
}

}  // namespace cvl::system_metrics
