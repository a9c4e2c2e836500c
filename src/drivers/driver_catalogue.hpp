// The built-in driver catalogue (five counter devices and three generic
// drivers) and the catalogue questions the scan and the installer ask:
// which catalogue device has these USB ids, and which connection a printer
// port stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/driver_records.hpp"

namespace cvl::drivers {

// A fresh catalogue; each command builds its own.
DriverCatalogue build_driver_catalogue();

// The catalogue device whose vendor and product ids equal these, compared
// in lower case; the first in model-key order.
const DeviceInfo* find_catalogue_device(const DriverCatalogue& catalogue, std::string_view vendor_id,
                                        std::string_view product_id);

// The catalogue devices whose device type equals `device_type` exactly.
std::vector<DeviceInfo> device_recommendations(const DriverCatalogue& catalogue, std::string_view device_type);

// "usb", "serial", "network" or "unknown" from a printer's port name.
std::string printer_connection_type(std::string_view port_name);

// The display text of a driver status: "Installed", "Available", "Not
// Available", "Needs Update", "Installing" or "Error".
std::string driver_status_display(const DriverStatus& status);

}  // namespace cvl::drivers
