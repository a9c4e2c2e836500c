/*
 * Picks the implementation on each call and gives the caller sole ownership of a new object.
 */
#include "platform/printer_provisioning.hpp"

#include "common/platform.hpp"

namespace cvl {

std::unique_ptr<PrinterProvisioning> make_printer_provisioning() {
  if (current_platform() == Platform::windows) return make_windows_printer_provisioning();
  return make_linux_printer_provisioning();
}

}  // namespace cvl
