// The local agent's Linux probes: CUPS through its command-line clients
// (fixed argument vectors; printer names only ever come from CUPS itself),
// systemd for the scheduler service, /proc for the default route. Each probe
// prints the same JSON shape as the Windows script it stands for.
#include <netdb.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <fstream>
#include <map>
#include <sstream>

#include "common/process.hpp"
#include "common/text.hpp"
#include "network/local_agent.hpp"

namespace cvl {

namespace {

// Runs one fixed command: its trimmed output, or "{program} failed: ..." /
// "{program} exit: {stderr}".
Result<std::string> run_fixed(const std::vector<std::string>& argv) {
  auto r = run_process(argv, {{}, {}, std::nullopt, std::chrono::milliseconds(15000), {}});
  if (!r) return error(argv[0] + " failed: " + r.error());
  if (r->exit_code != 0) {
    std::string err(trim_ascii(utf8_lossy(r->err)));
    if (err.empty()) err = std::string(trim_ascii(utf8_lossy(r->out)));
    return error(argv[0] + " exit: " + err);
  }
  return utf8_lossy(r->out);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!trim_ascii(line).empty()) out.push_back(line);
  return out;
}

struct CupsPrinter {
  std::string name;
  std::string device_uri;
  std::string status = "Unknown";
  std::string make_and_model;
  bool shared = false;
};

// "a='b c' d=e" as lpoptions prints it.
std::map<std::string, std::string> parse_options(const std::string& text) {
  std::map<std::string, std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
    std::string key, value;
    while (i < text.size() && text[i] != '=' && text[i] != ' ' && text[i] != '\n') key += text[i++];
    if (i < text.size() && text[i] == '=') {
      ++i;
      char quote = 0;
      while (i < text.size()) {
        char c = text[i];
        if (quote != 0) {
          if (c == quote)
            quote = 0;
          else
            value += c;
        } else if (c == '\'' || c == '"') {
          quote = c;
        } else if (c == '\\' && i + 1 < text.size()) {
          value += text[++i];
        } else if (c == ' ' || c == '\n') {
          break;
        } else {
          value += c;
        }
        ++i;
      }
    }
    if (!key.empty()) out[key] = value;
  }
  return out;
}

Result<std::vector<CupsPrinter>> cups_printers() {
  auto devices = run_fixed({"lpstat", "-v"});
  if (!devices) {
    // No destinations is not a failure.
    if (devices.error().find("No destinations") != std::string::npos) return std::vector<CupsPrinter>{};
    return devices.take_error();
  }
  std::vector<CupsPrinter> printers;
  for (const auto& line : lines_of(*devices)) {
    // "device for NAME: URI"
    const std::string prefix = "device for ";
    auto colon = line.find(": ");
    if (!starts_with(line, prefix) || colon == std::string::npos) continue;
    CupsPrinter p;
    p.name = line.substr(prefix.size(), colon - prefix.size());
    p.device_uri = line.substr(colon + 2);
    printers.push_back(std::move(p));
  }
  auto states = run_fixed({"lpstat", "-p"});
  if (states) {
    for (const auto& line : lines_of(*states)) {
      for (auto& p : printers) {
        if (!starts_with(line, "printer " + p.name + " ")) continue;
        if (line.find("disabled") != std::string::npos)
          p.status = "Offline";
        else if (line.find("now printing") != std::string::npos)
          p.status = "Printing";
        else if (line.find("is idle") != std::string::npos)
          p.status = "Normal";
      }
    }
  }
  for (auto& p : printers) {
    auto options = run_fixed({"lpoptions", "-p", p.name});
    if (!options) continue;
    auto o = parse_options(*options);
    p.make_and_model = o["printer-make-and-model"];
    p.shared = o["printer-is-shared"] == "true";
  }
  return printers;
}

struct CupsJob {
  std::string printer;
  std::string id;
  long long size = 0;
};

// "NAME-ID user size date..." lines of `lpstat -o`.
std::vector<CupsJob> cups_jobs(const std::vector<CupsPrinter>& printers) {
  std::vector<CupsJob> jobs;
  auto out = run_fixed({"lpstat", "-o"});
  if (!out) return jobs;
  for (const auto& line : lines_of(*out)) {
    std::istringstream in(line);
    std::string job, user, size;
    in >> job >> user >> size;
    for (const auto& p : printers) {
      if (starts_with(job, p.name + "-")) {
        CupsJob j{p.name, job.substr(p.name.size() + 1), 0};
        for (char c : size)
          if (c >= '0' && c <= '9') j.size = j.size * 10 + (c - '0');
        jobs.push_back(std::move(j));
        break;
      }
    }
  }
  return jobs;
}

std::string scheduler_status() {
  auto r = run_fixed({"lpstat", "-r"});
  if (r && r->find("not running") == std::string::npos) return "Running";
  return "Stopped";
}

class LinuxAgentPlatform : public LocalAgentPlatform {
 public:
  std::string os_name() override { return "linux"; }

  json os_version() override {
    utsname u{};
    if (::uname(&u) != 0) return nullptr;
    std::string text = std::string(u.sysname) + " " + u.release;
    if (!is_valid_utf8(text)) return nullptr;
    return text;
  }

  Result<std::string> printers() override {
    CVL_TRY(list, cups_printers());
    if (list.empty()) return std::string();
    json out = json::array();
    for (const auto& p : list) {
      json o = json::object();
      o["Name"] = p.name;
      o["DriverName"] = p.make_and_model;
      o["PortName"] = p.device_uri;
      o["PrinterStatus"] = p.status;
      o["Type"] = "Local";
      o["Shared"] = p.shared;
      out.push_back(std::move(o));
    }
    return one_or_list(std::move(out));
  }

  Result<std::string> printer_drivers() override {
    CVL_TRY(list, cups_printers());
    json out = json::array();
    for (const auto& p : list) {
      if (p.make_and_model.empty() || out.size() >= 40) continue;
      bool seen = false;
      for (const auto& d : out) seen = seen || d["Name"] == p.make_and_model;
      if (seen) continue;
      json o = json::object();
      o["Name"] = p.make_and_model;
      o["Manufacturer"] = p.make_and_model.substr(0, p.make_and_model.find(' '));
      o["PrinterEnvironment"] = "Linux";
      o["MajorVersion"] = nullptr;
      o["MinorVersion"] = nullptr;
      out.push_back(std::move(o));
    }
    if (out.empty()) return std::string();
    return one_or_list(std::move(out));
  }

  Result<std::string> spooler() override {
    json o = json::object();
    o["name"] = "cups";
    o["status"] = scheduler_status();
    auto enabled = run_process({"systemctl", "is-enabled", "cups"});
    std::string start = enabled ? std::string(trim_ascii(enabled->out)) : "";
    o["startType"] = start == "enabled" ? "Automatic" : start == "disabled" ? "Disabled" : "Unknown";
    return o.dump();
  }

  Result<std::string> print_queues() override {
    CVL_TRY(list, cups_printers());
    auto jobs = cups_jobs(list);
    json printers = json::array();
    for (const auto& p : list) {
      json listed = json::array();
      int count = 0;
      for (const auto& j : jobs) {
        if (j.printer != p.name) continue;
        ++count;
        if (listed.size() >= 20) continue;
        json o = json::object();
        o["id"] = j.id;
        o["document"] = nullptr;
        o["status"] = "Queued";
        o["size"] = j.size;
        listed.push_back(std::move(o));
      }
      json o = json::object();
      o["name"] = p.name;
      o["printerStatus"] = p.status;
      o["jobCount"] = count;
      o["driverName"] = p.make_and_model;
      o["portName"] = p.device_uri;
      o["jobs"] = std::move(listed);
      printers.push_back(std::move(o));
    }
    json out = json::object();
    out["printers"] = std::move(printers);
    out["mutation"] = false;
    out["note"] = "READ-ONLY queue snapshot; jobs are not cancelled";
    return out.dump();
  }

  Result<std::string> network() override {
    // /proc/net/route: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    std::ifstream in("/proc/net/route");
    std::string line, best_iface;
    long best_metric = -1;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string iface, dest, gw, flags, refcnt, use;
      long metric = 0;
      std::string mask;
      if (!(f >> iface >> dest >> gw >> flags >> refcnt >> use >> metric >> mask)) continue;
      if (dest != "00000000" || mask != "00000000") continue;
      if (best_metric < 0 || metric < best_metric) {
        best_metric = metric;
        best_iface = iface;
      }
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    bool dns_ok = ::getaddrinfo(agent_dns_test_host().c_str(), nullptr, &hints, &found) == 0;
    if (found != nullptr) ::freeaddrinfo(found);
    json o = json::object();
    o["hasDefaultRoute"] = best_metric >= 0;
    o["interfaceAlias"] = best_metric >= 0 ? json(best_iface) : json(nullptr);
    o["dnsResolves"] = dns_ok;
    o["note"] = "No public IP or PII included";
    return o.dump();
  }

  Result<std::string> restart_spooler() override {
    CVL_TRY(restarted, run_fixed({"systemctl", "restart", "cups"}));
    json o = json::object();
    o["name"] = "cups";
    o["status"] = scheduler_status();
    o["mutation"] = true;
    o["action"] = "restart_spooler";
    return o.dump();
  }

  Result<std::string> clear_print_queue() override {
    auto list = cups_printers();
    std::size_t before = list ? cups_jobs(*list).size() : 0;
    std::size_t removed = 0;
    if (before > 0 && run_fixed({"cancel", "-a"}).ok()) {
      std::size_t after = cups_jobs(*list).size();
      removed = after < before ? before - after : 0;
    }
    json o = json::object();
    o["removedJobs"] = removed;
    o["mutation"] = true;
    o["action"] = "clear_print_queue";
    return o.dump();
  }

 private:
  // A one-item list is written as the item alone, as the Windows probes do.
  static std::string one_or_list(json list) { return list.size() == 1 ? list[0].dump() : list.dump(); }
};

}  // namespace

std::unique_ptr<LocalAgentPlatform> make_linux_agent_platform() { return std::make_unique<LinuxAgentPlatform>(); }

}  // namespace cvl
