/*
 * Builds the hardware summary from a list of detected devices. set_device_scan installs the
 * function that finds them, and check_hardware_status runs it and passes the list to
 * hardware_status_from, which works from its argument alone. Until a scan is installed the list is
 * empty, so the slots read "disconnected" and the terminal is absent.
 */
#include "devices/hardware_status.hpp"

#include <mutex>

#include "common/text.hpp"

namespace cvl {

namespace {

using drivers::DeviceInfo;
using hardware::HardwareDevice;

// The pointer leads into `devices` and is valid only as long as that list.
const DeviceInfo* first_of_type(const std::vector<DeviceInfo>& devices, std::string_view type) {
  for (const auto& d : devices)
    if (d.device_type == type) return &d;
  return nullptr;
}

std::optional<std::string> driver_name(const DeviceInfo& d) {
  if (d.driver_info) return d.driver_info->name;
  return std::nullopt;
}

// Being found is enough for "ready"; the driver's state is not looked at here.
HardwareDevice slot(const DeviceInfo* found, const char* default_name) {
  HardwareDevice s;
  if (found != nullptr) {
    s.connected = true;
    s.name = found->product_name;
    s.driver = driver_name(*found);
    s.connection = found->connection_type;
    s.status = "ready";
  } else {
    s.name = default_name;
    s.status = "disconnected";
  }
  return s;
}

// A card reader always counts, so one device can fill both the card reader and the terminal slot.
// Other devices match by a word anywhere in the lowercased names: "Desk Terminal 5" matches
// "terminal".
bool looks_like_terminal(const DeviceInfo& d) {
  if (d.device_type == "card_reader") return true;
  auto label = ascii_lower(d.vendor_name + " " + d.product_name);
  for (const char* word : {"terminal", "verifone", "ingenico", "pax", "worldpay"})
    if (label.find(word) != std::string::npos) return true;
  return false;
}

// Guards installed_scan, which may be replaced while another thread asks for the status.
std::mutex scan_mutex;
DeviceScan installed_scan;

}  // namespace

hardware::HardwareStatus hardware_status_from(const std::vector<DeviceInfo>& devices) {
  hardware::HardwareStatus status;
  const auto* printer = first_of_type(devices, "printer");
  status.printer = slot(printer, "Printer");
  status.barcode_scanner = slot(first_of_type(devices, "scanner"), "Barcode Scanner");
  // Set after the slot is built, so the mode is reported even with no scanner attached.
  status.barcode_scanner.scan_mode = "continuous";
  const auto* reader = first_of_type(devices, "card_reader");
  status.card_reader = slot(reader, "Card Reader");
  if (reader != nullptr) status.card_reader.supported_cards = std::vector<std::string>{"Visa", "MasterCard", "Amex"};
  status.scale = slot(first_of_type(devices, "scale"), "Digital Scale");

  // A drawer hangs on the receipt printer, so a printer counts for it.
  const auto* drawer = first_of_type(devices, "cash_drawer");
  // With a printer and no drawer device this gives a connected "Cash Drawer" with driver "RJ11"
  // and connection "printer-port". With neither, driver and connection stay empty.
  auto& cash = status.cash_drawer;
  cash.connected = drawer != nullptr || printer != nullptr;
  cash.name = drawer != nullptr ? drawer->product_name : "Cash Drawer";
  cash.status = cash.connected ? "ready" : "disconnected";
  if (drawer != nullptr && drawer->driver_info)
    cash.driver = drawer->driver_info->name;
  else if (printer != nullptr)
    cash.driver = "RJ11";
  if (drawer != nullptr)
    cash.connection = drawer->connection_type;
  else if (printer != nullptr)
    cash.connection = "printer-port";

  for (const auto& d : devices) {
    if (!looks_like_terminal(d)) continue;
    HardwareDevice t;
    t.connected = true;
    t.name = d.vendor_name + " " + d.product_name;
    t.driver = driver_name(d);
    t.connection = d.connection_type;
    // Unlike the other slots, a terminal is "ready" only when its driver is installed. The first
    // match in list order wins, as the loop ends after it.
    t.status = d.driver_status.kind == drivers::DriverStatus::Kind::installed ? "ready" : "needs_driver";
    t.supported_cards = std::vector<std::string>{"Visa", "Mastercard", "Contactless"};
    status.pos_terminal = std::move(t);
    break;
  }
  return status;
}

void set_device_scan(DeviceScan scan) {
  std::lock_guard lock(scan_mutex);
  installed_scan = std::move(scan);
}

hardware::HardwareStatus check_hardware_status(bool full) {
  // The function is copied under the lock and called after its release, so a slow scan does not
  // hold up set_device_scan, and a scan that itself installs another cannot deadlock.
  DeviceScan scan;
  {
    std::lock_guard lock(scan_mutex);
    scan = installed_scan;
  }
  // Calling an empty std::function throws, so a missing scan is answered with an empty list.
  return hardware_status_from(scan ? scan(full) : std::vector<DeviceInfo>{});
}

}  // namespace cvl
