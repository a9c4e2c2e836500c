// Direct writes of raw bytes to a printer port device ("USB001", "COM3",
// "LPT1"), the fastest way to a locally attached receipt printer.
//
// Only port names of the known shapes are accepted; the device comes from
// the port map, must already exist and must be a character device. Nothing
// is ever created or truncated, so a caller's text can never become a file
// that gets written. A write that makes no progress for 5 seconds fails.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace cvl {

struct PortWriteOutcome {
  enum Kind { written, not_opened, write_failed };
  Kind kind = not_opened;
  std::string device;  // the device file tried, when the name mapped to one
  std::string reason;  // the system's text for a failure
  bool ok() const { return kind == written; }
};

PortWriteOutcome write_to_port_device(std::string_view port, std::string_view bytes,
                                      std::chrono::milliseconds stall_timeout = std::chrono::seconds(5));

// The same for an already resolved device path (a serial line given by the
// devices subsystem): only existing character devices are opened.
PortWriteOutcome write_to_device_file(const std::string& device, std::string_view bytes,
                                      std::chrono::milliseconds stall_timeout = std::chrono::seconds(5));

}  // namespace cvl
