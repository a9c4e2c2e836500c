// Driver installation. A USB receipt printer is provisioned as a system
// printer (port, raw or text driver or a fallback one, then a check that the
// printer exists); any other device runs the installation script that the
// built-in catalogue names for it, from the program's own resources folder,
// or needs nothing. What the caller sends only says which device it is: the
// code the host runs comes from the catalogue alone.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "drivers/driver_records.hpp"
#include "platform/printer_platform.hpp"

namespace cvl::drivers {

struct InstallEnvironment {
  PrinterPlatform* printers = nullptr;
  // Where the catalogue's installation scripts live.
  std::filesystem::path scripts_folder;
  // The pause before a new printer is checked.
  std::chrono::milliseconds settle{2000};
};

// The resources folder beside the running program.
std::filesystem::path installation_scripts_folder();

// Makes one device usable; the error is the cause (callers add their prefix).
Status install_driver(const DeviceInfo& device, const DriverCatalogue& catalogue,
                      const InstallEnvironment& environment);

// One line per scanned device, by its driver status: already installed,
// installed now or failed, a driver error, or no driver available.
std::vector<std::string> install_all_drivers(const std::vector<DeviceInfo>& devices, const DriverCatalogue& catalogue,
                                             const InstallEnvironment& environment);

}  // namespace cvl::drivers
