// corvella-manager: the station host's entry. Sets the browser arguments,
// builds the shell and the command dispatcher, creates the window "main",
// runs the setup hook and then the GTK loop until the last window closes.
//
//   corvella-manager [--mode=<launch mode>] [--automation]
//
// --automation accepts WebDriver sessions (WebKitWebDriver) for tests; only
// then may the WebKit inspector variables stay in the environment.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "common/app_paths.hpp"
#include "common/dispatcher.hpp"
#include "common/host_context.hpp"
#include "common/ids.hpp"
#include "common/log.hpp"
#include "common/managed_states.hpp"
#include "common/private_files.hpp"
#include "common/process_args.hpp"
#include "common/runtime.hpp"
#include "host/browser_arguments.hpp"
#include "host/command_table.hpp"
#include "shell/all_commands.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/bridge_endpoint.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/facility_registry.hpp"
#include "shell/setup_app.hpp"
#include "shell/shell_facilities.hpp"
#include "shell/station_shell.hpp"
#include "shell/updater/updater_apply.hpp"
#include "shell/updater_facilities.hpp"
#include "shell/window_commands.hpp"
#include "store/app_state.hpp"

namespace {

bool has_argument(const std::vector<std::string>& args, std::string_view wanted) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i] == wanted) return true;
  return false;
}

[[noreturn]] void fatal(const std::string& cause) {
  cvl::log_err("❌ error while running the application: " + cause);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cvl;
  set_process_arguments(argc, argv);
  const bool automation = has_argument(process_arguments(), "--automation");

  // An update staged by the last run is verified and installed before
  // anything else starts; once installed, this process does not go on.
  apply_staged_update(default_updater_settings());

  apply_browser_arguments();
  if (!automation) {
    // Either variable opens a remote-inspector port that can run any script
    // in the page.
    unsetenv("WEBKIT_INSPECTOR_SERVER");
    unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }

  // A data folder that cannot be made is said and ends start-up in the
  // database setup ("Failed to create app data dir", then "failed to open
  // local sqlite db"), once the window and the setup hook are there.
  const auto data_dir = app_data_dir();
  // The web view's storage (the page's local storage, IndexedDB, cookies)
  // holds the same customers' data; earlier runs may have left it readable.
  make_private_tree(data_dir / "webview");

  static AssetSource assets;
  const EmbeddedWebApp& app = embedded_web_app();
  assets.table = AssetTable(app.assets);
  assets.script_hashes.assign(app.script_hashes.begin(), app.script_hashes.end());

  std::string shell_error;
  ShellOptions shell_options{automation, data_dir / "webview", {}};
  // Test setting: window.print() writes a PDF here instead of opening the dialog.
  if (const char* file = std::getenv("CVL_PRINT_TO_FILE"); file != nullptr && *file != '\0')
    shell_options.print_to_file = file;
  auto shell = StationShell::create(&argc, &argv, std::move(shell_options), assets, &shell_error);
  if (!shell) fatal(shell_error);

  static ManagedStates states;
  states.manage(std::make_shared<AppState>());
  Runtime& runtime = Runtime::instance();
  static CommandRegistry registry(host_command_table());
  register_all_commands(registry);
  register_window_commands(registry, *shell);
  static Dispatcher dispatcher(registry, states, runtime, shell.get());
  static FacilityRegistry facilities(runtime, shell.get());
  register_shell_facilities(facilities, *shell);
  static Updater updater(default_updater_settings());
  register_updater_facilities(facilities, updater);
  shell->set_document_gone([](std::string_view label) { facilities.document_gone(label); });
  static BridgeEndpoint bridge(dispatcher, random_hex(32), &facilities);
  shell->set_bridge(&bridge);

  shell->create_main_window();
  HostContext context{states, runtime, shell.get(), data_dir};
  setup_app(*shell, context, process_arguments(), start_station_states);
  shell->load_main_page();
  shell->run();

  // Command tasks and background loops may still run on the runtime's
  // threads; ending here skips destructors that would race with them.
  cvl::log_flush();
  std::fflush(nullptr);
  std::_Exit(0);
}
