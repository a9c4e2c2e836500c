// The one map between Windows port names and Linux device files, shared by
// printing and the devices subsystem.
//
// Port names have the shapes "USB001", "COM3" and "LPT1": the upper-case
// prefix USB, COM or LPT followed by 1 to 3 digits, the number at least 1.
// On Linux they map to devices by these rules:
//   USBn  -> /dev/usb/lp(n-1)     (USB printer class; USB001 is /dev/usb/lp0)
//   LPTn  -> /dev/lp(n-1)         (parallel ports)
//   COM1..COM4 -> /dev/ttyS0..3   (the PC's own UARTs, numbered as Windows does)
//   COMn (n >= 5) -> /dev/ttyUSB(n-5)  (USB serial adapters)
// A station can replace or add mappings with the environment variable
// CVL_PORT_MAP, "COM3=/dev/ttyACM0;USB001=/dev/usb/lp1" (pairs separated by
// ';' or ','), and code can add overrides at run time (settings, tests).
// An override must name a device path (see `is_accepted_device_path`);
// other values are ignored.
//
// On Windows a port is opened as "\\.\" + name for USB ports and as the bare
// name for COM and LPT ports (`windows_device_path`).
//
// Serial callers (cash drawer, serial sessions) may also name a Linux device
// directly: /dev/tty*, /dev/serial/by-id/*, /dev/usb/lp*, /dev/lp*,
// /dev/rfcomm* and /dev/pts/* (virtual serial lines) are accepted after
// normalisation (no "..", no empty segments).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cvl {

enum class PortKind { usb, com, lpt };

struct PortName {
  PortKind kind;
  unsigned number;  // 1 and up
};

// "USB001" -> {usb, 1}; nullopt for anything that is not a port name shape
// (lower case, no digits, more than 3 digits, number 0, trailing text).
std::optional<PortName> parse_port_name(std::string_view name);

// The device file that stands for a port name here: an override, else the
// default rule above. nullopt when `name` is not a port name.
std::optional<std::string> linux_device_for_port(std::string_view name);

// The port name of a Linux device path, reversing the overrides and the
// default rules ("/dev/usb/lp0" -> "USB001", "/dev/ttyS2" -> "COM3").
std::optional<std::string> port_for_linux_device(std::string_view device);

// "\\.\USB001" for USB ports, the name itself otherwise.
std::string windows_device_path(std::string_view name);

// True for a normalised absolute path under one of the accepted device
// folders listed above.
bool is_accepted_device_path(std::string_view path);

// A port name or an accepted device path, as the device file to open.
std::optional<std::string> serial_device_path(std::string_view text);

// Run-time overrides; they take precedence over CVL_PORT_MAP and the rules.
void set_port_device_override(std::string_view name, std::string_view device);
void clear_port_device_overrides();

}  // namespace cvl
