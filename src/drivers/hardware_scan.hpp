// The hardware scan: the USB devices the catalogue knows and every printer
// that is not virtual, each with the state of its driver. The system is asked
// through a HardwareProbe (Windows cmdlets or sysfs and CUPS); a listing that
// fails adds nothing, so a scan always answers a list.
#pragma once

#include <vector>

#include "common/json.hpp"
#include "drivers/driver_records.hpp"
#include "platform/hardware_probe.hpp"

namespace cvl::drivers {

// The installed printer queues and the USB printer ports without a printer.
std::vector<DeviceInfo> scan_printers(HardwareProbe& probe);

// The full scan: catalogue USB devices, then the printers of scan_printers,
// the plug-and-play printers and the system's printer list (each added only
// when no device of the same product name was listed before its step), then
// the final driver status of every device.
std::vector<DeviceInfo> scan_devices(const DriverCatalogue& catalogue, HardwareProbe& probe);

// The full scan with the probe of this platform.
std::vector<DeviceInfo> scan_devices(const DriverCatalogue& catalogue);

// For each device, vendor name + " " + product name -> the status's display
// text; a later device of the same key wins.
json driver_status_summary(const std::vector<DeviceInfo>& devices);

}  // namespace cvl::drivers
