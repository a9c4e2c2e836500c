/*
 * Fills one registry with the shell's facility groups, passing along the objects they work with.
 */
#include "shell/shell_facilities.hpp"

#include "host/browser_launcher.hpp"
#include "shell/file_facilities.hpp"
#include "shell/http_facility.hpp"
#include "shell/open_facilities.hpp"
#include "shell/save_dialog.hpp"
#include "shell/station_shell.hpp"
#include "shell/telephony_facilities.hpp"
#include "shell/window_facilities.hpp"

namespace cvl {

void register_shell_facilities(FacilityRegistry& registry, StationShell& shell) {
  // Static, so the reference handed out below stays valid after this function returns.
  static std::unique_ptr<BrowserLauncher> launcher = make_browser_launcher();
  register_window_facilities(registry, shell);
  // The saved phone system opens the AMI socket and joins the HTTP scope.
  auto phone_system = std::make_shared<PhoneSystemServer>();
  // HTTP and telephony get the same phone_system object, so both work from one saved server.
  register_http_facility(registry, default_http_scope(), phone_system);
  register_telephony_facilities(registry, phone_system);
  register_file_facilities(registry);
  register_open_facilities(registry, *launcher);
  // The shell is itself the SaveChooser.
  register_save_dialog(registry, shell);
}

}  // namespace cvl
