// A station host reduced to its LAN side, for tests that drive the real
// server from outside the process (the page tests in Chromium): the real
// command table, the network subsystem's bodies and a WebSocketState.
//
// Each line on standard input is one call, {"id": n, "name": ..., "args": {...}};
// each answer is one line on standard output, "= " followed by
// {"id": n, "ok": true, "value": ...} or {"id": n, "ok": false, "error": ..., "code": ...}
// (the code only when the error has a kind).
// The server's own log lines share standard output, one line each. The end of
// standard input ends the process at once, as a station that is shut down.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "common/dispatcher.hpp"
#include "common/log.hpp"
#include "common/runtime.hpp"
#include "host/command_table.hpp"
#include "network/network_commands.hpp"
#include "network/websocket_state.hpp"

int main() {
  using cvl::json;
  cvl::CommandRegistry registry(cvl::host_command_table());
  cvl::register_network_commands(registry);
  cvl::ManagedStates states;
  states.manage(std::make_shared<cvl::WebSocketState>());
  cvl::Dispatcher dispatcher(registry, states, cvl::Runtime::instance(), nullptr);

  std::string line;
  while (std::getline(std::cin, line)) {
    json call = json::parse(line, nullptr, false);
    if (!call.is_object() || !call.contains("name") || !call["name"].is_string()) {
      cvl::log_err("[ERROR] lan_server_host: unreadable call: " + line);
      continue;
    }
    json id = call.value("id", json());
    dispatcher.invoke(
        {call["name"].get<std::string>(), call.value("args", json::object()), "main", [id](cvl::Result<json> answer) {
           json out = {{"id", id}, {"ok", answer.ok()}};
           if (answer.ok())
             out["value"] = *answer;
           else
             out["error"] = answer.error();
           if (!answer.ok() && !answer.error_code().empty()) out["code"] = answer.error_code();
           cvl::log_out("= " + out.dump());
           // The page test waits for each answer.
           cvl::log_flush();
         }});
  }
  cvl::log_flush();
  std::fflush(stdout);
  std::_Exit(0);
}
