/*
 * Builds the driver catalogue as a plain value and answers questions about it by walking it from
 * the start. Nothing is cached between calls, so the caller owns the catalogue and has to keep it
 * alive while it uses a device found in it. The text helpers below are independent of the
 * catalogue: one sorts a printer port into a connection type, the other turns a status into
 * display text. Id and port comparisons fold ASCII case first, while device types are compared
 * exactly.
 */
#include "drivers/driver_catalogue.hpp"

#include "common/text.hpp"

namespace cvl::drivers {

namespace {

// Initialised at run time, so build_driver_catalogue must not be called from the static
// initialiser of another source file, where this list might still be empty.
const std::vector<std::string> kAllSystems{"windows", "linux", "macos"};

// Ten adjacent strings of one type: two swapped arguments still compile, so check the order
// against this list when adding a device.
DeviceInfo catalogue_device(std::string vendor_id, std::string product_id, std::string vendor_name,
                            std::string product_name, std::string device_type, std::string driver_name,
                            std::string version, std::string download_url, std::string script,
                            std::string requirement) {
  DeviceInfo d;
  d.vendor_id = std::move(vendor_id);
  d.product_id = std::move(product_id);
  d.vendor_name = std::move(vendor_name);
  d.product_name = std::move(product_name);
  d.device_type = std::move(device_type);
  d.connection_type = "usb";
  // Only a starting value: scan_devices replaces the status of every device it returns.
  d.driver_status = DriverStatus::available();
  d.driver_info = DriverPackage{std::move(driver_name), std::move(version),       std::move(download_url),
                                std::move(script),      {std::move(requirement)}, kAllSystems};
  return d;
}

// Generic drivers carry neither a download address nor a script.
DriverPackage generic_driver(std::string name, std::string requirement) {
  return DriverPackage{std::move(name), "1.0.0", std::nullopt, std::nullopt, {std::move(requirement)}, kAllSystems};
}

}  // namespace

DriverCatalogue build_driver_catalogue() {
  DriverCatalogue m;
  // The map key only orders and names the entry. Scans match on the two ids and drop duplicates by
  // product name, here "TM-T20 Thermal Printer".
  m.devices["Epson TM-T20"] =
      catalogue_device("04B8", "0202", "Epson", "TM-T20 Thermal Printer", "printer", "Epson ESC/POS Driver", "2.0.0",
                       "https://epson.com/pos-software", "install_epson_driver.sh", "usb");
  m.devices["Star TSP100"] =
      catalogue_device("0519", "0001", "Star Micronics", "TSP100 Thermal Printer", "printer", "Star ESC/POS Driver",
                       "1.5.0", "https://starmicronics.com/support/", "install_star_driver.sh", "usb");
  m.devices["MagTek MSR605"] =
      catalogue_device("0801", "0001", "MagTek", "MSR605 Card Reader", "card_reader", "MagTek HID Driver", "3.0.0",
                       "https://www.magtek.com/support/software", "install_magtek_driver.sh", "hidapi");
  m.devices["Symbol LS2208"] =
      catalogue_device("05E0", "1200", "Symbol Technologies", "LS2208 Barcode Scanner", "scanner", "Symbol HID Driver",
                       "2.1.0", "https://www.zebra.com/us/en/support-downloads/software/developer-tools.html",
                       "install_symbol_driver.sh", "hidapi");
  m.devices["Mettler Toledo PS60"] = catalogue_device(
      "0922", "8001", "Mettler Toledo", "PS60 Digital Scale", "scale", "Mettler Toledo HID Driver", "1.8.0",
      "https://www.mt.com/us/en/home/products/software.html", "install_mettler_driver.sh", "hidapi");
  m.generic_drivers["generic_usb_hid"] = generic_driver("Generic USB HID Driver", "hidapi");
  m.generic_drivers["generic_serial"] = generic_driver("Generic Serial Driver", "serialport");
  m.generic_drivers["generic_bluetooth"] = generic_driver("Generic Bluetooth Driver", "bluetooth");
  return m;
}

// The result points into `catalogue`, so it must not outlive it, and a temporary catalogue would
// leave it dangling. "05e0" and "05E0" both find the LS2208; ids of "Unknown" match no entry and
// give nullptr.
const DeviceInfo* find_catalogue_device(const DriverCatalogue& catalogue, std::string_view vendor_id,
                                        std::string_view product_id) {
  std::string v = ascii_lower(vendor_id);
  std::string p = ascii_lower(product_id);
  for (const auto& [key, device] : catalogue.devices)
    if (ascii_lower(device.vendor_id) == v && ascii_lower(device.product_id) == p) return &device;
  return nullptr;
}

std::vector<DeviceInfo> device_recommendations(const DriverCatalogue& catalogue, std::string_view device_type) {
  std::vector<DeviceInfo> out;
  for (const auto& [key, device] : catalogue.devices)
    if (device.device_type == device_type) out.push_back(device);
  return out;
}

// The tests run in order and the first hit wins: "USB001" is "usb", "COM3" is "serial", and a name
// with "IP_" or "TCP" anywhere in it is "network". The patterns must stay lower case because the
// name is lowered first. An empty name gives "unknown".
std::string printer_connection_type(std::string_view port_name) {
  std::string lower = ascii_lower(port_name);
  if (starts_with(lower, "usb")) return "usb";
  if (starts_with(lower, "com")) return "serial";
  if (lower.find("ip_") != std::string::npos || lower.find("tcp") != std::string::npos) return "network";
  return "unknown";
}

std::string driver_status_display(const DriverStatus& status) {
  // The switch has no default, so a compiler can warn when a new kind is left out; the return
  // after it only serves values outside the enumeration.
  switch (status.kind) {
    case DriverStatus::Kind::installed:
      return "Installed";
    case DriverStatus::Kind::available:
      return "Available";
    case DriverStatus::Kind::not_available:
      return "Not Available";
    case DriverStatus::Kind::needs_update:
      return "Needs Update";
    case DriverStatus::Kind::installing:
      return "Installing";
    case DriverStatus::Kind::error:
      return "Error";
  }
  return "Error";
}

}  // namespace cvl::drivers
