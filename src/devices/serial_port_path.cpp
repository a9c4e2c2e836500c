/*
 * Asks the station's port map for the device and turns an empty answer into an error.
 */
#include "devices/serial_port_path.hpp"

#include "platform/port_map.hpp"

namespace cvl {

Result<std::string> serial_port_device(const std::string& port_name) {
  if (auto device = serial_device_path(port_name)) return *device;
  return error("not a serial device");
}

}  // namespace cvl
