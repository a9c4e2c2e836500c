#include "platform/printer_platform.hpp"

#include "common/platform.hpp"

namespace cvl {

PrinterPlatform& printer_platform() {
  // Decided per call so that tests (and CVL_PLATFORM) can switch; both are
  // stateless, so keeping one of each is enough.
  static const std::unique_ptr<PrinterPlatform> windows = make_windows_printer_platform();
  static const std::unique_ptr<PrinterPlatform> linux_cups = make_linux_printer_platform();
  return current_platform() == Platform::windows ? *windows : *linux_cups;
}

}  // namespace cvl
