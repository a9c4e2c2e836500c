/*
 * Sends reports to HID devices and reads from them, keeping each device open between commands
 * under its vendor and product id. Only send opens a device; read needs one that an earlier send
 * left open. One mutex covers the map and the device calls alike, so commands to different devices
 * also run one after another. A failed write or read drops the entry, and the next send opens the
 * device again.
 */
#include "devices/usb_device_registry.hpp"

#include <cstdio>

namespace cvl {

namespace {
constexpr std::size_t kUsbReportBuffer = 64;
constexpr std::int32_t kDefaultTimeoutMs = 5000;
}  // namespace

// Padded upper-case hex: 0x12 and 0xAB give "0012:00AB", nine characters that fit the buffer with
// their terminator. Two units of the same model share one key.
std::string usb_device_key(std::uint16_t vendor_id, std::uint16_t product_id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", vendor_id, product_id);
  return text;
}

UsbDeviceRegistry& UsbDeviceRegistry::instance() {
  static auto* registry = new UsbDeviceRegistry();  // lives until the process ends
  return *registry;
}

Result<std::string> UsbDeviceRegistry::send(HidBackend& backend, std::uint16_t vendor_id, std::uint16_t product_id,
                                            const Bytes& report) {
  auto initialised = backend.init();
  if (!initialised) return error("Failed to initialize HID API: " + initialised.error());
  backend.enumerate();
  auto key = usb_device_key(vendor_id, product_id);
  // Refused before the device is opened, but after init, so an init failure is reported first.
  if (report.empty()) return error("Failed to write to USB device: the report is empty");
  std::lock_guard lock(mutex_);
  auto it = devices_.find(key);
  if (it == devices_.end()) {
    // Opened under the lock, so two sends cannot both open the same device; a failed open leaves
    // no entry.
    auto opened = backend.open(vendor_id, product_id);
    if (!opened) return error("Failed to open USB device " + key + ": " + opened.error());
    it = devices_.emplace(key, std::move(opened).value()).first;
  }
  auto written = it->second->write(report);
  if (!written) {
    devices_.erase(it);
    return error("Failed to write to USB device: " + written.error());
  }
  return "Command sent to USB device " + key;
}

Result<Bytes> UsbDeviceRegistry::read(std::uint16_t vendor_id, std::uint16_t product_id,
                                      std::optional<std::int32_t> timeout_ms) {
  auto key = usb_device_key(vendor_id, product_id);
  int wait = timeout_ms.value_or(kDefaultTimeoutMs);
  // hidapi waits without end for a negative time-out, and this lock would
  // then stop every other HID command of the process.
  if (wait < 0) return error("Failed to read from USB device: timeoutMs must not be negative");
  std::lock_guard lock(mutex_);
  auto it = devices_.find(key);
  if (it == devices_.end()) return error("USB device " + key + " not open");
  auto got = it->second->read(kUsbReportBuffer, wait);
  if (!got) {
    devices_.erase(it);
    return error("Failed to read from USB device: " + got.error());
  }
  // Holds the result to 64 bytes even if the backend returns more.
  if (got->size() > kUsbReportBuffer) got->resize(kUsbReportBuffer);
  return got;
}

bool UsbDeviceRegistry::is_open(std::uint16_t vendor_id, std::uint16_t product_id) {
  std::lock_guard lock(mutex_);
  return devices_.count(usb_device_key(vendor_id, product_id)) != 0;
}

}  // namespace cvl
