#include "platform/printer_system.hpp"

#include "common/platform.hpp"

namespace cvl {

PrinterSystem& printer_system() {
  // Decided per call so that tests (and CVL_PLATFORM) can switch; both are
  // stateless, so keeping one of each is enough.
  static const std::unique_ptr<PrinterSystem> windows = make_windows_printer_system();
  static const std::unique_ptr<PrinterSystem> linux_cups = make_linux_printer_system();
  return current_platform() == Platform::windows ? *windows : *linux_cups;
}

}  // namespace cvl
