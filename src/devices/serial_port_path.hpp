// Turns a port text from the page into the Linux device to open: a Windows
// name ("COM3", "USB001") through the station's port map, or a device path
// the port map accepts (/dev/ttyUSB0, /dev/serial/by-id/..., /dev/pts/3)
// taken as it is. Any other text is refused with the cause "not a serial
// device"; the line itself then checks that the device is a tty.
#pragma once

#include <string>

#include "common/result.hpp"

namespace cvl {

Result<std::string> serial_port_device(const std::string& port_name);

}  // namespace cvl
