/*
 * Answers a fixed set of diagnostic actions and two machine-changing ones, each with the same
 * result record. An action name is first checked against the allowed names, then mapped to a
 * platform probe whose text is parsed into JSON or wrapped when it does not parse. Read actions
 * and mutations have separate entry points, and neither accepts the other's names. The overloads
 * without a platform argument create one for the single call.
 */
#include "network/local_agent.hpp"

#include <algorithm>
#include <cstdlib>

#include "common/app_paths.hpp"
#include "common/json_reader.hpp"
#include "common/platform.hpp"
#include "common/service_hosts.hpp"

namespace cvl {

namespace {

// Splits local_agent_actions by position: the entries before this index are read actions and those
// after it are mutations. A new read action must go before "restart_spooler" and raise this
// number, or the last read action is refused.
constexpr std::size_t kReadActionCount = 15;

#if defined(__x86_64__) || defined(_M_X64)
constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::string_view kArch = "aarch64";
#else
constexpr std::string_view kArch = "unknown";
#endif

bool is_read_action(std::string_view action) {
  const auto& all = local_agent_actions();
  // The end of the read part doubles as the not-found answer, so "restart_spooler" at index 15
  // gives false although it is in the full list.
  return std::find(all.begin(), all.begin() + kReadActionCount, action) != all.begin() + kReadActionCount;
}

// The output parsed as JSON, else {raw: text} with `extra` keys after it.
json parse_or_raw(const std::string& text, json extra = json::object()) {
  auto parsed = parse_json_text(text, false);
  // Output that parses is returned as it is, and extra is then ignored. Only the fallback uses it:
  // the text abc with {"mutation": true} becomes {"raw": "abc", "mutation": true}.
  if (parsed) return std::move(*parsed);
  json out = json::object();
  out["raw"] = text;
  for (auto& [k, v] : extra.items()) out[k] = v;
  return out;
}

json error_object(const std::string& text) {
  json out = json::object();
  out["error"] = text;
  return out;
}

// A failed or empty probe still yields an object with a printers array. Parsed output keeps the
// probe's own shape, which on Linux is a single object for one printer and an array for several.
json printer_snapshot(LocalAgentPlatform& p) {
  auto out = p.printers();
  if (!out) {
    json e = error_object(out.error());
    e["printers"] = json::array();
    return e;
  }
  if (out->empty()) {
    json e = json::object();
    e["printers"] = json::array();
    e["note"] = "No printers returned";
    return e;
  }
  return parse_or_raw(*out, {{"parsed", false}});
}

json driver_list(LocalAgentPlatform& p) {
  auto out = p.printer_drivers();
  if (!out) {
    json e = error_object(out.error());
    e["drivers"] = json::array();
    return e;
  }
  if (out->empty()) return {{"drivers", json::array()}};
  return parse_or_raw(*out);
}

// On failure the status key is still present, as "unknown", beside the error text.
json spooler_state(LocalAgentPlatform& p) {
  auto out = p.spooler();
  if (!out) {
    json e = error_object(out.error());
    e["status"] = "unknown";
    return e;
  }
  return parse_or_raw(*out);
}

json queue_snapshot(LocalAgentPlatform& p) {
  auto out = p.print_queues();
  if (!out) {
    json e = error_object(out.error());
    // Set here because read_action_data returns this object as the whole answer and adds no keys
    // of its own.
    e["mutation"] = false;
    return e;
  }
  if (out->empty()) {
    json e = json::object();
    e["printers"] = json::array();
    e["mutation"] = false;
    return e;
  }
  return parse_or_raw(*out);
}

json network_state(LocalAgentPlatform& p) {
  auto out = p.network();
  if (!out) return error_object(out.error());
  return parse_or_raw(*out);
}

// Expects a name that is_read_action has accepted. Probe failures are not raised from here; they
// end up as an error key inside the returned data.
json read_action_data(std::string_view action, LocalAgentPlatform& p) {
  const std::string version(kAppVersion);
  json d = json::object();
  if (action == "get_pos_version" || action == "get_desktop_version") {
    d["version"] = version;
    d["product"] = "Corvella Desktop";
  } else if (action == "get_os_version" || action == "get_device_info") {
    d["os"] = p.os_name();
    d["arch"] = std::string(kArch);
    d["windows_ver"] = p.os_version();
    d["appVersion"] = version;
    d["mutation"] = false;
    d["note"] = "Device identifier hash not included (PII-safe)";
  } else if (action == "list_printers" || action == "get_printer_info") {
    d["printers"] = printer_snapshot(p);
    d["mutation"] = false;
  } else if (action == "get_printer_status" || action == "get_printer_connection") {
    d["printers"] = printer_snapshot(p);
    d["mutation"] = false;
    d["note"] = "Status from Windows Get-Printer; queue depth not cleared or mutated";
  } else if (action == "get_printer_driver") {
    d["drivers"] = driver_list(p);
    d["mutation"] = false;
  } else if (action == "get_spooler_status") {
    d["spooler"] = spooler_state(p);
    d["mutation"] = false;
    // A constant, not a result of the probe: it says that a restart action exists, not that it
    // would succeed.
    d["canRestart"] = true;
  } else if (action == "get_print_queue_status") {
    return queue_snapshot(p);
  } else if (action == "get_network_status") {
    d["network"] = network_state(p);
    d["mutation"] = false;
  } else if (action == "get_local_service_status" || action == "get_local_app_status") {
    // These values are fixed text, and no probe runs for them.
    d["pos"] = "running";
    d["appVersion"] = version;
    d["sqlite"] = "local-first";
    d["local_agent"] = "diagnostics_plus_manager_mutations";
    d["mutation"] = false;
    d["note"] = "Cloud sync / SignalR detail is checked by server tools, not local agent";
  } else {  // get_last_print_status
    // This branch takes every accepted name not matched above, so a read action added to the list
    // without its own branch would get this answer.
    d["last_print"] = "unknown";
    d["mutation"] = false;
    d["note"] = "No persistent local print audit store — use server error_reports if needed";
  }
  return d;
}

}  // namespace

json to_json(const LocalAgentResult& r) {
  json out = json::object();
  out["action"] = r.action;
  out["success"] = r.success;
  out["data"] = r.data;
  // The key is written in both cases, as null when there is no error.
  out["error"] = r.error ? json(*r.error) : json(nullptr);
  return out;
}

const std::vector<std::string>& local_agent_actions() {
  static const std::vector<std::string> actions = {
      "get_pos_version",          "get_desktop_version",    "get_os_version",
      "get_device_info",          "list_printers",          "get_printer_status",
      "get_printer_info",         "get_printer_connection", "get_printer_driver",
      "get_spooler_status",       "get_print_queue_status", "get_network_status",
      "get_local_service_status", "get_local_app_status",   "get_last_print_status",
      "restart_spooler",          "clear_print_queue"};
  return actions;
}

json local_agent_list_actions() { return json(local_agent_actions()); }

std::unique_ptr<LocalAgentPlatform> make_local_agent_platform() {
  // Every platform other than Windows gets the Linux probes.
  return current_platform() == Platform::windows ? make_windows_agent_platform() : make_linux_agent_platform();
}

std::string agent_dns_test_host() {
  const char* v = std::getenv("CVL_AGENT_DNS_TEST_HOST");
  // A value that is not a plain host name is treated like an unset variable.
  if (v != nullptr && is_plain_host_name(v)) return v;
  return "example.com";
}

LocalAgentResult local_agent_run(std::string_view action, LocalAgentPlatform& platform) {
  LocalAgentResult r;
  r.action = std::string(action);
  // The two mutation names are refused here as well, with the same error as an unknown name.
  if (!is_read_action(action)) {
    r.data = json::object();
    r.error = "Action not allowlisted";
    return r;
  }
  // Success means that the action was allowed and answered. If the printer probe fails, this stays
  // true and the reason is in data.printers.error.
  r.success = true;
  r.data = read_action_data(action, platform);
  return r;
}

LocalAgentResult local_agent_run_mutation(std::string_view action, LocalAgentPlatform& platform) {
  LocalAgentResult r;
  r.action = std::string(action);
  // Only a starting value: both accepted actions overwrite it, and the last branch returns before
  // it is read.
  Result<std::string> out = error("");
  if (action == "restart_spooler") {
    out = platform.restart_spooler();
  } else if (action == "clear_print_queue") {
    out = platform.clear_print_queue();
  } else {
    // Marks the kind of request, not its effect; a refused name carries it too, although nothing
    // was run.
    r.data = {{"mutation", true}};
    r.error = "Mutation not allowlisted";
    return r;
  }
  // Unlike a read action, a failed probe makes the whole result a failure.
  if (!out) {
    r.data = {{"mutation", true}};
    r.error = out.error();
    return r;
  }
  r.success = true;
  // The mutation key is added only to text that does not parse. For parsed output the platform
  // must have written the key itself, as the Linux mutations do.
  r.data = parse_or_raw(*out, {{"mutation", true}});
  return r;
}

LocalAgentResult local_agent_run(std::string_view action) {
  auto platform = make_local_agent_platform();
  return local_agent_run(action, *platform);
}

LocalAgentResult local_agent_run_mutation(std::string_view action) {
  auto platform = make_local_agent_platform();
  return local_agent_run_mutation(action, *platform);
}

}  // namespace cvl
