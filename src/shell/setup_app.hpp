// The setup hook, run once on the main thread after the window "main"
// exists and before the loop serves anything: titles the window after the
// station, hands the launch mode and the station package id to the first
// page, then starts the local database, blocking until it is ready.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cvl {

class ShellApi;
struct HostContext;

using DatabaseStart = std::function<void(HostContext&)>;

// `args` are the process arguments (program path first). `start_database`
// is start_station_states; tests pass their own. Never fails; a database that
// cannot start ends the program from inside its setup.
void setup_app(ShellApi& shell, HostContext& context, const std::vector<std::string>& args,
               const DatabaseStart& start_database);

// The program's start step: the local database (database_setup), then the
// kitchen alarm and WebSocket server states, so DbState, AlarmState and
// WebSocketState are registered in that order.
void start_station_states(HostContext& context);

}  // namespace cvl
