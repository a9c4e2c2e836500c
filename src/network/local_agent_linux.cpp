// The local agent's Linux probes: CUPS through the CUPS reader (printer
// names only ever come from CUPS itself), systemd for the scheduler service,
// /proc for the default route. Each probe prints the same JSON shape as the
// Windows script it stands for.
#include <netdb.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "common/process.hpp"
#include "common/text.hpp"
#include "network/local_agent.hpp"
#include "platform/cups_queries.hpp"

namespace cvl {

namespace {

// Runs one fixed command: its trimmed output, or "{program} failed: ..." /
// "{program} exit: {stderr}".
Result<std::string> run_fixed(const std::vector<std::string>& argv) {
  auto r = run_process(argv, {{}, {}, std::nullopt, std::chrono::milliseconds(15000), {}});
  if (!r) return error(argv[0] + " failed: " + r.error());
  // The program's error output is preferred as the reason; its normal output is used when that is
  // blank.
  if (r->exit_code != 0) {
    std::string err(trim_ascii(utf8_lossy(r->err)));
    if (err.empty()) err = std::string(trim_ascii(utf8_lossy(r->out)));
    return error(argv[0] + " exit: " + err);
  }
  return utf8_lossy(r->out);
}

// One queue with its state and options already turned into the text the probes show.
struct CupsPrinter {
  std::string name;
  std::string device_uri;
  std::string status;
  std::string make_and_model;
  bool shared = false;
};

// The queues with what the probes show of them; no queue at all is not a
// failure.
Result<std::vector<CupsPrinter>> cups_printers(std::vector<CupsQueue>* queues = nullptr) {
  auto list = cups_queue_list(true);
  if (list.failure && !list.failure->no_destinations()) {
    const auto& f = *list.failure;
    // Tells a program that could not be started from one that ran and failed, in the same two
    // wordings as run_fixed. For the second kind, its output stands in when there is no reason.
    if (!f.started) return error(f.program + " failed: " + f.reason);
    return error(f.program + " exit: " + (f.reason.empty() ? f.output : f.reason));
  }
  std::vector<CupsPrinter> printers;
  for (const auto& q : list.queues) {
    auto options = cups_queue_options(q.name);
    // Only the exact option value "true" counts as shared.
    printers.push_back({q.name, q.device_uri, cups_state_name(q.state), options["printer-make-and-model"],
                        options["printer-is-shared"] == "true"});
  }
  // Moved out only after the loop, which still reads the queues. The caller gets them on success
  // only, so it can ask for their jobs without listing the queues again.
  if (queues != nullptr) *queues = std::move(list.queues);
  return printers;
}

std::string scheduler_status() { return cups_scheduler_running() ? "Running" : "Stopped"; }

// Each probe builds JSON and returns it as text, which the shared agent logic parses again. Key
// names and their case differ between probes and are part of the answer, so they have to match the
// Windows shapes.
class LinuxAgentPlatform : public LocalAgentPlatform {
 public:
  std::string os_name() override { return "linux"; }

  json os_version() override {
    utsname u{};
    if (::uname(&u) != 0) return nullptr;
    std::string text = std::string(u.sysname) + " " + u.release;
    // Text that is not UTF-8 could not be written out as JSON, so it answers null, as a failed
    // uname does.
    if (!is_valid_utf8(text)) return nullptr;
    return text;
  }

  Result<std::string> printers() override {
    CVL_TRY(list, cups_printers());
    // Empty text is the agreed sign for no printers; printer_snapshot turns it into an empty array
    // with a note.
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
      // Queues without a model name are left out, and the limit of 40 applies to different models,
      // not to queues.
      if (p.make_and_model.empty() || out.size() >= 40) continue;
      bool seen = false;
      // Several queues can share one model, which should appear once. The scan covers at most 40
      // entries.
      for (const auto& d : out) seen = seen || d["Name"] == p.make_and_model;
      if (seen) continue;
      json o = json::object();
      o["Name"] = p.make_and_model;
      // Takes the first word as the manufacturer: "Acme Laser 200" gives "Acme". A name without a
      // space is used whole.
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
    // The exit code is not looked at, because systemctl is-enabled exits with a failure for a
    // disabled unit while still printing its state.
    std::string start = enabled ? std::string(trim_ascii(enabled->out)) : "";
    // Other states, such as "static" or "masked", and a command that could not be run all become
    // "Unknown".
    o["startType"] = start == "enabled" ? "Automatic" : start == "disabled" ? "Disabled" : "Unknown";
    return o.dump();
  }

  Result<std::string> print_queues() override {
    std::vector<CupsQueue> queues;
    // Fills queues as a side result, so the job lookup below works on the same list as the
    // printers.
    CVL_TRY(list, cups_printers(&queues));
    auto jobs = cups_jobs(queues);
    json printers = json::array();
    for (const auto& p : list) {
      json listed = json::array();
      int count = 0;
      for (const auto& j : jobs) {
        if (j.queue != p.name) continue;
        ++count;
        // Skips instead of leaving the loop, so the count goes on past the listed jobs: with 35
        // waiting, jobCount is 35 and jobs has 20 entries.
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
    // Needed here because the agent returns this object as the whole answer without wrapping it.
    out["mutation"] = false;
    out["note"] = "READ-ONLY queue snapshot; jobs are not cancelled";
    return out.dump();
  }

  Result<std::string> network() override {
    // /proc/net/route: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    std::ifstream in("/proc/net/route");
    std::string line, best_iface;
    // Negative means that no default route has been found. It stays so when the route table cannot
    // be opened, since the reads below then fail at once.
    long best_metric = -1;
    // Skips the heading line.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string iface, dest, gw, flags, refcnt, use;
      long metric = 0;
      std::string mask;
      if (!(f >> iface >> dest >> gw >> flags >> refcnt >> use >> metric >> mask)) continue;
      if (dest != "00000000" || mask != "00000000") continue;
      // The lowest metric wins, as it is the route the system prefers: of 600 and 100, the
      // interface with 100 is kept. On a tie the first one stays.
      if (best_metric < 0 || metric < best_metric) {
        best_metric = metric;
        best_iface = iface;
      }
    }
    addrinfo hints{};
    // Asks for IPv4 only, so a host with nothing but IPv6 addresses counts as not resolving.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    bool dns_ok = ::getaddrinfo(agent_dns_test_host().c_str(), nullptr, &hints, &found) == 0;
    // The list belongs to this call once it has been filled in, and only the success flag is
    // needed from it.
    if (found != nullptr) ::freeaddrinfo(found);
    json o = json::object();
    o["hasDefaultRoute"] = best_metric >= 0;
    o["interfaceAlias"] = best_metric >= 0 ? json(best_iface) : json(nullptr);
    o["dnsResolves"] = dns_ok;
    o["note"] = "No public IP or PII included";
    return o.dump();
  }

  Result<std::string> restart_spooler() override {
    // A failed restart returns its error from here, so the answer below is built only after the
    // command succeeded.
    CVL_TRY(restarted, run_fixed({"systemctl", "restart", "cups"}));
    json o = json::object();
    o["name"] = "cups";
    // Read again after the restart, so it shows the state the scheduler is in now.
    o["status"] = scheduler_status();
    o["mutation"] = true;
    o["action"] = "restart_spooler";
    return o.dump();
  }

  Result<std::string> clear_print_queue() override {
    auto queues = cups_queue_list(false).queues;
    // Counted before the cancel, because the number of removed jobs is worked out from the
    // difference.
    std::size_t before = cups_jobs(queues).size();
    std::size_t removed = 0;
    // With no jobs waiting, the cancel command is not run at all.
    if (before > 0 && run_fixed({"cancel", "-a"}).ok()) {
      std::size_t after = cups_jobs(queues).size();
      // Five jobs before and one after give 4. New jobs can arrive in between, and without the
      // comparison the unsigned subtraction would wrap to a huge number.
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
