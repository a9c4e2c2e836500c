/*
 * Gathers devices from several system listings into one list and then settles their driver status.
 * The listings overlap, so their order matters: earlier sources win, and each later step skips
 * product names already present when it began. Catalogue USB devices come first with full records;
 * printers known only to the system get a record with "Unknown" ids. The statuses set on the way
 * are provisional, because the last pass of scan_devices overwrites them all, whereas
 * scan_printers called alone returns them as they are.
 */
#include "drivers/hardware_scan.hpp"

#include <set>

#include "common/text.hpp"
#include "drivers/driver_catalogue.hpp"
#include "printing/virtual_printer.hpp"

namespace cvl::drivers {

namespace {

// Has no script, so on the catalogue path of the installer such a device, with its "Unknown" ids,
// needs nothing and succeeds.
DriverPackage windows_driver(std::string name) {
  return DriverPackage{std::move(name), "unknown", std::nullopt, std::nullopt, {"usb"}, {"windows"}};
}

DeviceInfo unknown_printer(std::string vendor_name, std::string product_name, std::string connection,
                           DriverStatus status, std::string driver_name) {
  DeviceInfo d;
  d.vendor_id = "Unknown";
  d.product_id = "Unknown";
  d.vendor_name = std::move(vendor_name);
  d.product_name = std::move(product_name);
  d.device_type = "printer";
  d.connection_type = std::move(connection);
  d.driver_status = status;
  d.driver_info = windows_driver(std::move(driver_name));
  return d;
}

// The driver name also serves as the vendor name. An empty or absent driver gives the vendor
// "Generic" and the driver "Windows Printer Driver".
DeviceInfo queue_device(const PrinterRow& row) {
  std::string driver = row.driver_name.value_or("");
  return unknown_printer(driver.empty() ? "Generic" : driver, row.name.value_or("Printer"),
                         printer_connection_type(row.port_name.value_or("")), DriverStatus::installed(),
                         driver.empty() ? "Windows Printer Driver" : driver);
}

std::set<std::string> product_names(const std::vector<DeviceInfo>& devices) {
  std::set<std::string> names;
  for (const auto& d : devices) names.insert(d.product_name);
  return names;
}

}  // namespace

std::vector<DeviceInfo> scan_printers(HardwareProbe& probe) {
  std::vector<DeviceInfo> devices;
  auto rows = probe.printers();
  // A failed queue listing ends the scan before the ports: without the queues there is no telling
  // whether a USB port already has its printer.
  if (!rows) return devices;
  for (const auto& row : *rows) {
    // The defaults match those of queue_device, so the name tested is the name that would be
    // listed.
    if (is_virtual_printer_name(row.name.value_or("Printer")) ||
        is_virtual_printer_driver(row.driver_name.value_or("")))
      continue;
    devices.push_back(queue_device(row));
  }
  for (const auto& port : probe.printer_ports()) {
    std::string upper = ascii_upper(port.name);
    if (!starts_with(upper, "USB")) continue;  // COM ports add nothing
    // Worked out afresh for each port, so it also sees a device added by the previous pass. With
    // ports USB001 and USB002 and no USB queue, only USB001 is added; with a USB queue, neither
    // is.
    bool usb_known = false;
    for (const auto& d : devices) usb_known = usb_known || d.connection_type == "usb";
    if (usb_known) continue;
    std::string description = port.description.value_or("");
    // The Turkish text is a general port description ("local port") that names no product, so it
    // is treated like an empty one and gives "Printer on USB001".
    std::string product =
        !description.empty() && description != "Yerel Baglanti Noktasi" ? description : "Printer on " + port.name;
    devices.push_back(unknown_printer("Generic", product, "usb", DriverStatus::available(), "Windows USB Port"));
  }
  return devices;
}

std::vector<DeviceInfo> scan_devices(const DriverCatalogue& catalogue, HardwareProbe& probe) {
  std::vector<DeviceInfo> devices;
  // Not filtered by name: two connected units of one model give two entries.
  for (const auto& id : probe.usb_devices())
    if (const DeviceInfo* known = find_catalogue_device(catalogue, id.vendor_id, id.product_id))
      devices.push_back(*known);

  probe.list_serial_ports();
  probe.list_bluetooth_devices();

  // A snapshot, not a live set: two printers of the same name within one step are both kept. It
  // must be taken again before each later step, or that step would repeat what the one before it
  // added.
  auto before = product_names(devices);
  for (auto& printer : scan_printers(probe))
    if (!before.count(printer.product_name)) devices.push_back(std::move(printer));

  before = product_names(devices);
  for (const auto& row : probe.pnp_printers()) {
    std::string name = row.friendly_name.value_or("Printer");
    if (is_virtual_printer_name(name) || before.count(name)) continue;
    // An instance id such as "USB\VID_04B8&PID_0202" marks a USB device. These rows are judged by
    // that id, not by a port name, and all others stay "unknown".
    bool usb = starts_with(ascii_upper(row.instance_id.value_or("")), "USB\\VID_");
    devices.push_back(
        unknown_printer("Generic", name, usb ? "usb" : "unknown", DriverStatus::available(), "Windows PnP Printer"));
  }

  before = product_names(devices);
  for (const auto& row : probe.system_printers()) {
    std::string name = row.name.value_or("Printer");
    if (is_virtual_printer_name(name) || is_virtual_printer_driver(row.driver_name.value_or("")) || before.count(name))
      continue;
    devices.push_back(queue_device(row));
  }

  // Runs last so that devices from every source are judged alike. Printers are looked up by
  // product name, so a catalogue printer counts as installed only if the probe finds it under its
  // catalogue name. The other known types are always "available", and a type not listed here
  // becomes "not available".
  for (auto& d : devices) {
    if (d.device_type == "printer") {
      d.driver_status = probe.printer_installed(d.product_name) ? DriverStatus::installed() : DriverStatus::available();
    } else if (d.device_type == "card_reader" || d.device_type == "scanner" || d.device_type == "scale" ||
               d.device_type == "cash_drawer") {
      d.driver_status = DriverStatus::available();
    } else {
      d.driver_status = DriverStatus::not_available();
    }
  }
  return devices;
}

std::vector<DeviceInfo> scan_devices(const DriverCatalogue& catalogue) {
  auto probe = make_hardware_probe();
  return scan_devices(catalogue, *probe);
}

json driver_status_summary(const std::vector<DeviceInfo>& devices) {
  json out = json::object();
  for (const auto& d : devices) out[d.vendor_name + " " + d.product_name] = driver_status_display(d.driver_status);
  return out;
}

}  // namespace cvl::drivers
