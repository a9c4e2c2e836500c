// The local agent (`local_agent`): a small allow-listed diagnostic service.
// A caller names an action and gets a LocalAgentResult. Fifteen actions only
// read (versions, system, printers, drivers, spooler, queues, network, a
// fixed service summary); two change the machine (restart the spooler,
// remove every print job). The action name is matched exactly against fixed
// lists, and nothing of the caller's text reaches a script or command line.
//
// The decision logic (which action, the answer shapes, how an output is
// read) lives here once; a LocalAgentPlatform only produces the output
// text of each fixed probe. On Windows every probe is a fixed PowerShell
// script run by the agent's own runner; on Linux the same probes answer from
// CUPS (lpstat, lpoptions, cancel), systemd and /proc.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"

namespace cvl {

struct LocalAgentResult {
  std::string action;
  bool success = false;
  json data;
  std::optional<std::string> error;
};

// {action, success, data, error} in that order.
json to_json(const LocalAgentResult& result);

// The 17 action names: the 15 read actions, then the 2 mutations.
const std::vector<std::string>& local_agent_actions();
json local_agent_list_actions();

// The platform part. Each probe answers its output text (JSON where the
// probe produces JSON) or a runner error text.
class LocalAgentPlatform {
 public:
  virtual ~LocalAgentPlatform() = default;
  virtual std::string os_name() = 0;
  // The system's own version line, or null.
  virtual json os_version() = 0;
  virtual Result<std::string> printers() = 0;
  virtual Result<std::string> printer_drivers() = 0;
  virtual Result<std::string> spooler() = 0;
  virtual Result<std::string> print_queues() = 0;
  virtual Result<std::string> network() = 0;
  virtual Result<std::string> restart_spooler() = 0;
  virtual Result<std::string> clear_print_queue() = 0;
};

std::unique_ptr<LocalAgentPlatform> make_windows_agent_platform();
std::unique_ptr<LocalAgentPlatform> make_linux_agent_platform();
// Chosen by current_platform().
std::unique_ptr<LocalAgentPlatform> make_local_agent_platform();

// The host name whose A record the network probe resolves:
// CVL_AGENT_DNS_TEST_HOST when set to a plain host name, else "example.com".
std::string agent_dns_test_host();

// The agent's PowerShell runner: "powershell -NoProfile -NonInteractive
// -ExecutionPolicy Bypass -Command <script>", no time limit. Errors:
// "powershell failed: {system}" and "powershell exit: {stderr, trimmed}".
Result<std::string> run_agent_powershell(const std::string& script);

LocalAgentResult local_agent_run(std::string_view action, LocalAgentPlatform& platform);
LocalAgentResult local_agent_run_mutation(std::string_view action, LocalAgentPlatform& platform);
LocalAgentResult local_agent_run(std::string_view action);
LocalAgentResult local_agent_run_mutation(std::string_view action);

}  // namespace cvl
