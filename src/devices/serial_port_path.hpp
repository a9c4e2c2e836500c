// Turns a port text from the page into the Linux device to open: a Windows
// name ("COM3", "USB001") through the station's port map, or a device path
// under /dev/ such as /dev/ttyUSB0 or /dev/serial/by-id/... taken as it is.
// Any other text is refused with the cause "not a serial device".
#pragma once

#include <string>

#include "common/result.hpp"

namespace cvl {

Result<std::string> serial_port_device(const std::string& port_name);

}  // namespace cvl
