// The real station as the demo manager with caller ID on Generic SIP, the
// SIP test tool on 127.0.0.1 playing the phone system: a registrar that
// takes every REGISTER, and callers sent to the station's SIP agent. Shared
// by the caller-ID station tests and the caller-ID benchmark.
#pragma once

#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/app_paths.hpp"
#include "common/process.hpp"
#include "shell/station_harness.hpp"
#include "telephony/telephony_support.hpp"

namespace cvl::testing {

inline std::filesystem::path sipp_scenario(const std::string& name) {
  const char* source = std::getenv("CVL_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : ".") / "tests" / "shell" / "sipp" / name;
}

// The SIP test tool as a registrar on a free UDP port of 127.0.0.1, until destroyed.
class SipRegistrarTool {
 public:
  explicit SipRegistrarTool(const std::filesystem::path& log)
      : port_(testing_support::free_loopback_port(SOCK_DGRAM)),
        child_({"sipp", "-sf", sipp_scenario("registrar.xml").string(), "-i", "127.0.0.1", "-p", std::to_string(port_),
                "-nostdin", "-f", "60"},
               {}, log) {}
  std::uint16_t port() const { return port_; }
  bool running() { return child_.running(); }

 private:
  std::uint16_t port_;
  Child child_;
};

// `calls` calls one after the other from `number` to the agent on
// 127.0.0.1:`agent_port`, each ringing `ring_ms` before the caller hangs up.
// With `message_log`, every message sent and received is written there
// with its time.
inline Result<ProcessOutput> call_station(std::uint16_t agent_port, const std::string& number, int calls = 1,
                                          int ring_ms = 1000, const std::filesystem::path& message_log = {}) {
  std::vector<std::string> argv = {"sipp",
                                   "127.0.0.1:" + std::to_string(agent_port),
                                   "-sf",
                                   sipp_scenario("caller.xml").string(),
                                   "-key",
                                   "caller",
                                   number,
                                   "-d",
                                   std::to_string(ring_ms),
                                   "-i",
                                   "127.0.0.1",
                                   "-p",
                                   std::to_string(testing_support::free_loopback_port(SOCK_DGRAM)),
                                   "-m",
                                   std::to_string(calls),
                                   "-l",
                                   "1",
                                   "-nostdin",
                                   "-recv_timeout",
                                   "15s",
                                   "-timeout_error"};
  if (!message_log.empty()) argv.insert(argv.end(), {"-trace_msg", "-message_file", message_log.string()});
  ProcessOptions options;
  options.timeout = std::chrono::seconds(30 + calls * (ring_ms / 1000 + 16));
  options.cwd = std::filesystem::temp_directory_path().string();
  return run_process(argv, options);
}

// The station, signed in as the demo manager, with caller ID stored as a
// manager leaves it: Generic SIP towards the registrar, the agent on a fixed
// local port so callers can reach it. Everything lives under `root`.
class SipStation {
 public:
  static constexpr const char* kSettingsKey = "cvl_communication_settings_v1";

  explicit SipStation(const std::filesystem::path& root)
      : root_(root),
        agent_port_(testing_support::free_loopback_port(SOCK_DGRAM)),
        standin_(root / "standin.log"),
        registrar_(root / "registrar.log"),
        display_(root) {
    failure_ = start();
  }
  ~SipStation() {
    if (driver_) driver_->delete_session();
  }
  SipStation(const SipStation&) = delete;
  SipStation& operator=(const SipStation&) = delete;

  // Empty once the station is up and registered.
  const std::string& failure() const { return failure_; }
  WebDriver& driver() { return *driver_; }
  std::uint16_t agent_port() const { return agent_port_; }

 private:
  std::string start() {
    const auto& root = root_;
    if (!standin_.ready() || display_.display().empty()) return "the stand-in or the display did not start";
    driver_ = std::make_unique<WebDriver>(
        std::map<std::string, std::string>{{"DISPLAY", display_.display()},
                                           {"HOME", (root / "home").string()},
                                           {"XDG_DATA_HOME", (root / "home" / "data").string()},
                                           {"XDG_CACHE_HOME", (root / "home" / "cache").string()},
                                           {"XDG_CONFIG_HOME", (root / "home" / "config").string()}},
        root / "driver.log");
    if (!driver_->ready()) return "WebKitWebDriver did not start: " + read_text_file(root / "driver.log");
    if (auto started = start_station(*driver_, {"--automation", "--mode=admin"}); !started.empty()) return started;
    // The page scripts wait for several steps of the page in one go.
    driver_->command("POST", "/timeouts", {{"script", 120000}});
    // The password stays as typed: the store reads plain values and seals them when next saved.
    const json settings = {{"enableCallerId", true},
                           {"providerId", "generic_sip"},
                           {"autoReconnect", true},
                           {"providerConfigs",
                            {{"generic_sip",
                              {{"server", "127.0.0.1"},
                               {"port", registrar_.port()},
                               {"transport", "udp"},
                               {"username", "201"},
                               {"password", "station-201"},
                               {"localPort", agent_port_},
                               {"defaultCountryCode", "44"}}}}}};
    driver_->execute("localStorage.setItem(" + json(kSettingsKey).dump() + ", " + json(settings.dump()).dump() +
                     "); return true;");
    if (auto signed_in = sign_in_demo_role(*driver_, "manager", std::chrono::seconds(60)); !signed_in.empty())
      return signed_in;
    if (!poll_until(std::chrono::seconds(60), [&] {
          return driver_->execute("return !!document.querySelector('[data-comm-state=connected]');") == true;
        }))
      return "caller ID did not connect to the registrar: " + read_text_file(root / "registrar.log") + "; the chip: " +
             driver_
                 ->execute(
                     "const c = document.querySelector('[data-comm-state]'); return c && "
                     "[c.dataset.commState, c.textContent];")
                 .dump() +
             "; the station said:\n" + driver_->log_tail(30);
    return "";
  }

  std::filesystem::path root_;
  std::uint16_t agent_port_;
  CloudStandin standin_;
  SipRegistrarTool registrar_;
  VirtualDisplay display_;
  std::unique_ptr<WebDriver> driver_;
  std::string failure_;
};

}  // namespace cvl::testing
