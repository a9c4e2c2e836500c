#include "shell/shell_facilities.hpp"

#include "host/browser_launcher.hpp"
#include "shell/file_facilities.hpp"
#include "shell/http_facility.hpp"
#include "shell/open_facilities.hpp"
#include "shell/save_dialog.hpp"
#include "shell/station_shell.hpp"
#include "shell/window_facilities.hpp"

namespace cvl {

void register_shell_facilities(FacilityRegistry& registry, StationShell& shell) {
  static std::unique_ptr<BrowserLauncher> launcher = make_browser_launcher();
  register_window_facilities(registry, shell);
  register_http_facility(registry);
  register_file_facilities(registry);
  register_open_facilities(registry, *launcher);
  register_save_dialog(registry, shell);
}

}  // namespace cvl
