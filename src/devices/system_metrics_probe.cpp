/*
 * Takes one snapshot of the machine by sampling the processor counters twice around a sleep,
 * reading memory, and then asking the platform object for disk, address, system and drivers. The
 * call blocks for the sample time, the ping and the platform's own queries. A missing disk answer
 * is replaced by the sum of the mounted volumes, and a failed ping only leaves its figure absent.
 */
#include "devices/system_metrics_probe.hpp"

#include <sys/statvfs.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/clock.hpp"
#include "common/number_format.hpp"
#include "common/platform.hpp"
#include "common/process.hpp"
#include "common/text.hpp"

namespace cvl::system_metrics {

namespace {

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// Counters that have grown since boot, so only the difference between two samples tells the
// current load.
struct CoreTimes {
  unsigned long long busy = 0;
  unsigned long long total = 0;
};

std::vector<CoreTimes> read_core_times() {
  std::vector<CoreTimes> cores;
  std::ifstream in("/proc/stat");
  std::string line;
  while (std::getline(in, line)) {
    // Keeps "cpu0" and its like and skips the "cpu " total line, whose fourth character is a
    // space. The length test must come before line[3].
    if (!starts_with(line, "cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
    std::istringstream fields(line.substr(line.find(' ')));
    std::vector<unsigned long long> v;
    unsigned long long x;
    while (fields >> x) v.push_back(x);
    CoreTimes t;
    // Stops after eight fields because the guest times that follow are already contained in the
    // user and nice times.
    for (std::size_t i = 0; i < v.size() && i < 8; ++i) t.total += v[i];
    // Idle and I/O wait both count as not busy: for "100 0 50 800 50" the total is 1000, idle 850
    // and busy 150.
    unsigned long long idle = (v.size() > 3 ? v[3] : 0) + (v.size() > 4 ? v[4] : 0);
    t.busy = t.total - idle;
    cores.push_back(t);
  }
  return cores;
}

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (starts_with(line, "model name")) {
      auto colon = line.find(':');
      if (colon != std::string::npos) return std::string(trim_ascii(line.substr(colon + 1)));
    }
  }
  // Some architectures have no "model name" line; the model is then empty and the snapshot still
  // goes on.
  return {};
}

// MemTotal and MemAvailable in bytes.
std::pair<double, double> memory_bytes() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  double total = 0, available = 0, value = 0;
  std::string unit;
  // The rest of the line is consumed each time so that the next key starts cleanly. The values are
  // in units of 1024 bytes; if the file cannot be read, both results stay 0.
  while (in >> key >> value) {
    std::getline(in, unit);
    if (key == "MemTotal:") total = value * 1024;
    if (key == "MemAvailable:") available = value * 1024;
  }
  return {total, available};
}

// Every mounted block-device volume, summed.
DiskInfo volumes_disk() {
  std::ifstream in("/proc/mounts");
  std::string device, mount, rest;
  double total = 0, available = 0;
  std::vector<std::string> seen;
  while (in >> device >> mount && std::getline(in, rest)) {
    if (!starts_with(device, "/dev/")) continue;
    bool again = false;
    // A device mounted in several places is counted once, at its first mount point. It is noted
    // before statvfs, so a failed query is not retried through another mount.
    for (const auto& s : seen) again = again || s == device;
    if (again) continue;
    seen.push_back(device);
    struct statvfs st {};
    if (::statvfs(mount.c_str(), &st) != 0) continue;
    total += static_cast<double>(st.f_blocks) * st.f_frsize;
    available += static_cast<double>(st.f_bavail) * st.f_frsize;
  }
  DiskInfo d;
  d.total = total / kGiB;
  d.used = (total - available) / kGiB;
  d.free = d.total - d.used;
  d.usage = total > 0 ? d.used / d.total * 100 : 0;
  return d;
}

}  // namespace

std::optional<double> parse_ping_time(std::string_view output) {
  // "time=12.4 ms" gives 12.4. Output with "time<1ms" has no "time=" and gives nullopt.
  auto at = output.find("time=");
  if (at == std::string_view::npos) return std::nullopt;
  auto rest = output.substr(at + 5);
  auto ms = rest.find("ms");
  if (ms == std::string_view::npos) return std::nullopt;
  return parse_double(trim_ascii(rest.substr(0, ms)));
}

std::pair<std::optional<std::string>, std::optional<std::string>> instance_id_usb_ids(std::string_view id) {
  auto vid = id.find("VID_");
  if (vid == std::string_view::npos) return {};
  auto amp = id.find('&', vid + 4);
  if (amp == std::string_view::npos) return {};
  auto pid = id.find("PID_", amp);
  if (pid == std::string_view::npos) return {};
  auto slash = id.find('\\', pid + 4);
  if (slash == std::string_view::npos) return {};
  // For "USB\VID_1234&PID_ABCD\5" the markers are at 4, 12, 13 and 21, so the lengths are 12 - 4 -
  // 4 = 4 and 21 - 13 - 4 = 4, giving "1234" and "ABCD".
  return {std::string(id.substr(vid + 4, amp - vid - 4)), std::string(id.substr(pid + 4, slash - pid - 4))};
}

MetricsOptions default_metrics_options() {
  MetricsOptions o;
  const char* address = std::getenv("CVL_METRICS_PING_ADDRESS");
  // A variable that is set but empty counts as unset.
  o.ping_address = address != nullptr && *address != '\0' ? address : "1.1.1.1";
  return o;
}

std::unique_ptr<MetricsPlatform> make_metrics_platform() {
  if (current_platform() == Platform::windows) return make_windows_metrics_platform();
  return make_linux_metrics_platform();
}

Result<SystemMetrics> collect_system_metrics(MetricsPlatform& platform, const MetricsOptions& options) {
  SystemMetrics m;
  auto first = read_core_times();
  // Without this pause the two samples would hardly differ and the load would be meaningless.
  std::this_thread::sleep_for(options.cpu_sample);
  auto second = read_core_times();
  if (second.empty()) return error("No CPU cores detected");
  m.cpu.model = cpu_model();
  m.cpu.cores = static_cast<std::uint32_t>(second.size());
  double sum = 0;
  for (std::size_t i = 0; i < second.size(); ++i) {
    // A core that appears only in the second sample is compared with zeros, which gives its
    // average since boot.
    CoreTimes before = i < first.size() ? first[i] : CoreTimes{};
    double total = static_cast<double>(second[i].total - before.total);
    double busy = static_cast<double>(second[i].busy - before.busy);
    // A core with 20 busy of 50 ticks adds 40; together with an idle one the mean is 20 percent.
    // The test avoids dividing by zero when no tick has passed.
    sum += total > 0 ? busy / total * 100 : 0;
  }
  m.cpu.usage = sum / static_cast<double>(second.size());

  auto [total, available] = memory_bytes();
  m.memory.total = total / kGiB;
  m.memory.used = (total - available) / kGiB;
  m.memory.free = available / kGiB;
  // With 16 GiB in total and 4 available, used is 12 and usage 75 percent.
  m.memory.usage = total > 0 ? (total - available) / total * 100 : 0;

  auto disk = platform.system_disk();
  m.disk = disk ? *disk : volumes_disk();
  // Both speeds are cleared whatever the platform returned.
  m.disk.read_speed.reset();
  m.disk.write_speed.reset();

  m.network.ip = platform.ip_address();
  ProcessOptions ping_options;
  ping_options.timeout = std::chrono::seconds(10);
  auto ping = run_process(platform.ping_command(options.ping_address), ping_options);
  if (ping && ping->exit_code == 0) m.network.ping = parse_ping_time(utf8_lossy(ping->out));

  m.os = platform.os_info();
  m.drivers = platform.drivers();
  // Taken last, so it marks the end of the collection and not the processor sample.
  m.timestamp = utc_now_rfc3339();
  return m;
}

}  // namespace cvl::system_metrics
