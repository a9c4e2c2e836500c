// Metrics on Linux: the root file system, the interfaces' addresses, the OS
// release file, CUPS queues, and USB and network devices from sysfs.
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "common/text.hpp"
#include "devices/system_metrics_probe.hpp"
#include "platform/cups_queries.hpp"

namespace cvl::system_metrics {

namespace {

namespace fs = std::filesystem;

// Two decimals, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
double round2(double v) { return std::round(v * 100) / 100; }

// A file that cannot be opened gives an empty string, just as an empty first line does; drivers()
// treats both as no value.
std::string read_line(const fs::path& p) {
  std::ifstream in(p);
  std::string v;
  std::getline(in, v);
  return std::string(trim_ascii(v));
}

std::string os_release_value(const std::string& key) {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    // Including the "=" keeps the key VERSION from matching a VERSION_ID line.
    if (!starts_with(line, key + "=")) continue;
    std::string v = line.substr(key.size() + 1);
    // Quotes are removed only as a matching pair, and the length test keeps a single quote
    // character from counting as both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return v;
  }
  return {};
}

// Holds no state: every call reads the system again, and a source that cannot be read yields a
// default or an empty list.
class LinuxMetricsPlatform : public MetricsPlatform {
 public:
  std::optional<DiskInfo> system_disk() override {
    struct statvfs st {};
    // A file system that reports no blocks counts as a failure, so the collector sums the mounted
    // volumes instead.
    if (::statvfs("/", &st) != 0 || st.f_blocks == 0) return std::nullopt;
    constexpr double gib = 1024.0 * 1024.0 * 1024.0;
    DiskInfo d;
    // Blocks are counted in f_frsize units, and converting to double first avoids integer
    // overflow: 26214400 blocks of 4096 bytes are 100 GiB.
    d.total = round2(static_cast<double>(st.f_blocks) * st.f_frsize / gib);
    // f_bavail leaves out the blocks reserved for root, so these count as used. With 100 total and
    // 37.5 free, used is 62.5 and usage 62.5 percent.
    d.free = round2(static_cast<double>(st.f_bavail) * st.f_frsize / gib);
    d.used = d.total - d.free;
    d.usage = d.total > 0 ? round2(d.used / d.total * 100) : 0;
    return d;
  }

  std::string ip_address() override {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return "Unknown";
    std::string found = "Unknown";
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
      // An interface may have no address at all, and the family must be checked before the cast to
      // sockaddr_in.
      if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
      auto addr = ntohl(reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
      // In host order the first octet is the top byte: 127 there is loopback, and 0xA9FE in the
      // upper sixteen bits is 169.254, link-local.
      if ((addr >> 24) == 127 || (addr >> 16) == 0xA9FE) continue;
      found = std::to_string(addr >> 24) + "." + std::to_string((addr >> 16) & 255) + "." +
              std::to_string((addr >> 8) & 255) + "." + std::to_string(addr & 255);
      // Leaves the loop rather than the method, so that the list is still freed.
      break;
    }
    ::freeifaddrs(list);
    return found;
  }

  std::vector<std::string> ping_command(const std::string& address) override {
    // One echo with a reply wait of two seconds, below the ten seconds the collector allows the
    // process.
    return {"ping", "-c", "1", "-W", "2", address};
  }

  OsInfo os_info() override {
    OsInfo os;
    os.name = os_release_value("PRETTY_NAME");
    if (os.name.empty()) os.name = "Linux";
    os.version = os_release_value("VERSION_ID");
    if (os.version.empty()) os.version = "Unknown";
    utsname u{};
    os.build = ::uname(&u) == 0 ? u.release : "0";
    os.updates_available = false;
    return os;
  }

  DriverStatusInfo drivers() override {
    DriverStatusInfo d;
    if (auto queues = cups_queues()) {
      for (const auto& q : *queues)
        d.printer.push_back(
            {"Unknown", "Unknown", q.state != CupsQueue::State::disabled ? "installed" : "error", q.name});
    }
    std::error_code ec;
    std::vector<fs::path> usb;
    // With an error code a missing sysfs directory gives an empty loop, not an exception.
    // Interface entries have no idVendor, so only devices are kept.
    for (const auto& e : fs::directory_iterator("/sys/bus/usb/devices", ec))
      if (fs::exists(e.path() / "idVendor")) usb.push_back(e.path());
    // Directory order is unspecified; sorting keeps the choice of the first ten stable between
    // calls.
    std::sort(usb.begin(), usb.end());
    for (const auto& dev : usb) {
      if (d.usb.size() >= 10) break;
      std::string driver;
      std::error_code inner;
      for (const auto& sub : fs::directory_iterator(dev, inner)) {
        // Interface directories such as "1-2:1.0" carry a colon, and their driver link names the
        // driver bound to that function. The first interface with such a link decides.
        if (sub.path().filename().string().find(':') == std::string::npos) continue;
        std::error_code link;
        auto target = fs::read_symlink(sub.path() / "driver", link);
        if (!link) {
          driver = target.filename().string();
          break;
        }
      }
      std::string product = read_line(dev / "product");
      d.usb.push_back({driver.empty() ? "Unknown" : driver, "Unknown", "ok",
                       product.empty() ? std::optional<std::string>() : product});
    }
    for (const auto& e : fs::directory_iterator("/sys/class/net", ec)) {
      std::string name = e.path().filename().string();
      if (name == "lo") continue;
      // A missing operstate file ends up as "unknown".
      std::string state = ascii_lower(read_line(e.path() / "operstate"));
      d.network.push_back({name, "Unknown", state.empty() ? "unknown" : state, name});
    }
    return d;
  }
};

}  // namespace

std::unique_ptr<MetricsPlatform> make_linux_metrics_platform() { return std::make_unique<LinuxMetricsPlatform>(); }

}  // namespace cvl::system_metrics
