// The hardware panel's summary: six fixed slots (printer, cash drawer, card
// reader, card terminal, barcode scanner, scale) filled from one device scan.
// The slot rules are a pure function of the scanned list; the scan itself
// comes from the driver catalogue, which plugs in through `set_device_scan`.
#pragma once

#include <functional>
#include <vector>

#include "devices/hardware.hpp"
#include "drivers/driver_records.hpp"

namespace cvl {

hardware::HardwareStatus hardware_status_from(const std::vector<drivers::DeviceInfo>& devices);

// `full`: the whole device scan; otherwise the quick printer scan. A failed
// scan answers an empty list.
using DeviceScan = std::function<std::vector<drivers::DeviceInfo>(bool full)>;

// Installs the scan `check_hardware_status` runs; until one is installed the
// scan finds nothing and every slot shows disconnected.
void set_device_scan(DeviceScan scan);

hardware::HardwareStatus check_hardware_status(bool full);

}  // namespace cvl
