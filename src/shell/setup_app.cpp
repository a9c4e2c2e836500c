/*
 * Readies the first page and then the station's states: the window is titled and its scripts
 * handed over before the database start blocks.
 */
#include "shell/setup_app.hpp"

#include "common/host_context.hpp"
#include "common/shell_api.hpp"
#include "host/alarm_state.hpp"
#include "host/launch_mode.hpp"
#include "host/station_package.hpp"
#include "network/websocket_state.hpp"
#include "store/database_setup.hpp"

namespace cvl {

void setup_app(ShellApi& shell, HostContext& context, const std::vector<std::string>& args,
               const DatabaseStart& start_database) {
  const StationPackage package = load_station_package();
  const std::string mode = resolve_launch_mode(args, package);
  if (shell.has_window("main")) {
    (void)shell.set_window_title("main", main_window_title(args, package));
    // Until a first document has committed, evaluate_script_once queues this as a document-start
    // script and drops it after that commit, so a reload does not apply it again.
    if (auto script = launch_mode_script(mode); !script.empty()) (void)shell.evaluate_script_once("main", script);
    if (auto script = station_package_script(package.id); !script.empty())
      (void)shell.evaluate_script_once("main", script);
  }
  // Outside the window check, so the states start without a main window too.
  start_database(context);
}

void start_station_states(HostContext& context) {
  database_setup(context);
  context.states.manage(std::make_shared<AlarmState>());
  context.states.manage(std::make_shared<WebSocketState>());
}

}  // namespace cvl
