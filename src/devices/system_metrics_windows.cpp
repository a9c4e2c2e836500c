// Metrics on Windows: fixed CIM/PowerShell scripts through the hidden runner;
// none takes a value from outside.
#include "common/json_reader.hpp"
#include "common/text.hpp"
#include "devices/system_metrics_probe.hpp"
#include "platform/powershell_runner.hpp"
#include "platform/powershell_values.hpp"

namespace cvl::system_metrics {

namespace {

// A missing key, null or a number written as text all give 0, so one odd field does not reject the
// whole record.
double number_or_zero(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

std::string text_or(const json& object, const char* key, std::string fallback) {
  auto value = json_text_field(object, key);
  return value ? *value : fallback;
}

// A query that gives no usable list becomes an empty one, so drivers() can go on with its other
// queries.
std::vector<json> entries(const std::string& script) {
  auto list = powershell_json_list(run_powershell_hidden(script));
  return list ? *list : std::vector<json>{};
}

// Holds no state: each query starts its script anew, and drivers() runs four of them one after
// another. Failures turn into defaults here, so the collector sees no errors.
class WindowsMetricsPlatform : public MetricsPlatform {
 public:
  std::optional<DiskInfo> system_disk() override {
    // DriveType 3 means a local fixed disk. PowerShell's 1GB is 2^30 bytes, so the sizes are GiB
    // as on Linux, and the rounding to two decimals is done in the script.
    auto out = run_powershell_hidden(
        "$disk = Get-CimInstance -ClassName Win32_LogicalDisk | Where-Object { $_.DriveType -eq 3 } | Select-Object "
        "-First 1; $total = [math]::Round($disk.Size / 1GB, 2); $free = [math]::Round($disk.FreeSpace / 1GB, 2); "
        "$used = $total - $free; @{ Total = $total; Free = $free; Used = $used; Usage = [math]::Round($used / $total "
        "* 100, 2) } | ConvertTo-Json");
    if (out.exit_code != 0) return std::nullopt;
    auto parsed = parse_json_text(trim_ascii(utf8_lossy(out.out)), false);
    // Output that is not a single JSON object counts as a failure, so the collector gets nullopt
    // and not a disk full of zeros.
    if (!parsed || !parsed->is_object()) return std::nullopt;
    DiskInfo d;
    d.total = number_or_zero(*parsed, "Total");
    d.used = number_or_zero(*parsed, "Used");
    d.free = number_or_zero(*parsed, "Free");
    d.usage = number_or_zero(*parsed, "Usage");
    return d;
  }

  std::string ip_address() override {
    // The script prints 'Unknown' itself when no address passes the filter, the same word as the
    // failure branch below, so callers have one value to test for.
    auto out = run_powershell_hidden(
        "$ip = Get-NetIPAddress -AddressFamily IPv4 | Where-Object { $_.IPAddress -notlike '127.*' -and $_.IPAddress "
        "-notlike '169.254.*' } | Select-Object -First 1 -ExpandProperty IPAddress; if ($ip) { $ip } else { "
        "'Unknown' }");
    if (out.exit_code != 0) return "Unknown";
    return powershell_text(out);
  }

  // Windows ping takes the count with -n, where Linux uses -c. No reply wait is given, so the
  // program's default applies within the collector's ten-second process limit.
  std::vector<std::string> ping_command(const std::string& address) override { return {"ping", "-n", "1", address}; }

  OsInfo os_info() override {
    // The script renames Caption to Name and BuildNumber to Build; these keys must match the ones
    // read below. UpdatesAvailable is true when the Windows Update service exists and is running.
    auto out = run_powershell_hidden(
        "$os = Get-CimInstance -ClassName Win32_OperatingSystem | Select-Object Version, BuildNumber, Caption; $wu = "
        "Get-Service -Name wuauserv -ErrorAction SilentlyContinue; @{ Name = $os.Caption; Version = $os.Version; "
        "Build = $os.BuildNumber; UpdatesAvailable = ($null -ne $wu -and $wu.Status -eq 'Running') } | "
        "ConvertTo-Json");
    // Two sets of defaults apply: a failed run or unreadable output gives "Unknown" for all three
    // texts, while a parsed object that lacks a field gives "Windows", "Unknown" or "0" for it.
    OsInfo os{"Unknown", "Unknown", "Unknown", false};
    if (out.exit_code != 0) return os;
    auto parsed = parse_json_text(trim_ascii(utf8_lossy(out.out)), false);
    if (!parsed || !parsed->is_object()) return os;
    const json& j = *parsed;
    os.name = text_or(j, "Name", "Windows");
    os.version = text_or(j, "Version", "Unknown");
    os.build = "0";
    if (auto it = j.find("Build"); it != j.end()) {
      // The build may arrive as text or as an integer; 19045 becomes "19045" either way. Any other
      // type leaves "0".
      if (it->is_string()) os.build = it->get<std::string>();
      if (it->is_number_integer()) os.build = it->dump();
    }
    if (auto it = j.find("UpdatesAvailable"); it != j.end() && it->is_boolean()) os.updates_available = it->get<bool>();
    return os;
  }

  DriverStatusInfo drivers() override {
    DriverStatusInfo d;
    for (const auto& e : entries("Get-Printer | Select-Object Name, DriverName, @{Name='Status';Expression={$_."
                                 "PrinterStatus}} | ConvertTo-Json")) {
      auto status = e.find("Status");
      // Only a numeric status other than 0 marks the printer as faulty; a missing or textual
      // status counts as installed.
      bool faulty = status != e.end() && status->is_number() && status->get<double>() != 0;
      // The driver's name goes first and the printer's own name becomes device_name. No version is
      // queried here, hence the fixed "Unknown".
      d.printer.push_back(
          {text_or(e, "DriverName", "Unknown"), "Unknown", faulty ? "error" : "installed", json_text_field(e, "Name")});
    }
    // The script puts the InstanceId under the key Driver, so a USB entry's name is its instance
    // id and the friendly name becomes device_name. The limit of ten matches the Linux list.
    for (const auto& e : entries("Get-PnpDevice -Class USB | Where-Object { $_.Status -eq 'OK' } | Select-Object "
                                 "@{Name='Name';Expression={$_.FriendlyName}}, @{Name='Driver';Expression={$_."
                                 "InstanceId}}, Status -First 10 | ConvertTo-Json")) {
      d.usb.push_back({text_or(e, "Driver", "Unknown"), "Unknown", ascii_lower(text_or(e, "Status", "unknown")),
                       json_text_field(e, "Name")});
    }
    // The adapter's name fills both name and device_name, as on Linux. Lower-casing turns "Up"
    // into "up", so both platforms spell the states alike.
    for (const auto& e : entries("Get-NetAdapter | Select-Object Name, DriverVersion, Status | ConvertTo-Json")) {
      d.network.push_back({text_or(e, "Name", "Unknown"), text_or(e, "DriverVersion", "Unknown"),
                           ascii_lower(text_or(e, "Status", "unknown")), json_text_field(e, "Name")});
    }
    // Looks at devices of every class, not just USB, and sets no limit on their number.
    for (const auto& e : entries("Get-PnpDevice | Where-Object { $_.Status -eq 'Error' -or $_.Status -eq 'Unknown' } "
                                 "| Select-Object @{Name='Name';Expression={$_.FriendlyName}}, Class, InstanceId | "
                                 "ConvertTo-Json")) {
      // An id without the USB markers, as a PCI device has, gives two empty values; the device is
      // still listed, with null ids.
      auto [vendor, product] = instance_id_usb_ids(text_or(e, "InstanceId", ""));
      d.missing.push_back(
          {text_or(e, "Name", "Unknown Device"), text_or(e, "Class", "Unknown"), vendor, product, std::nullopt});
    }
    return d;
  }
};

}  // namespace

std::unique_ptr<MetricsPlatform> make_windows_metrics_platform() { return std::make_unique<WindowsMetricsPlatform>(); }

}  // namespace cvl::system_metrics
