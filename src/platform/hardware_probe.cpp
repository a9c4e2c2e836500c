/*
 * Chooses the probe at run time; every platform other than Windows gets the Linux one.
 */
#include "platform/hardware_probe.hpp"

#include "common/platform.hpp"

namespace cvl {

std::unique_ptr<HardwareProbe> make_hardware_probe() {
  if (current_platform() == Platform::windows) return make_windows_hardware_probe();
  return make_linux_hardware_probe();
}

}  // namespace cvl
