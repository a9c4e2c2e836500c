#include "devices/serial_port_path.hpp"

namespace cvl {

Result<std::string> serial_port_device(const std::string& port_name) {
  if (port_name.rfind("/dev/", 0) == 0) return port_name;
  return error("not a serial device");
}

}  // namespace cvl
