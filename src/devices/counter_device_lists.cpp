/*
 * Supplies the fixed device lists, picks the first match from a list or a HID enumeration, and
 * shortens text for the log.
 */
#include "devices/counter_device_lists.hpp"

#include <string>

namespace cvl {

std::vector<hardware::DeviceConfig> barcode_scanner_devices() { return {{"barcode_scanner", "usb", "hid", {}}}; }

std::vector<hardware::DeviceConfig> card_reader_devices() {
  return {{"card_reader", "usb", "magnetic_stripe", "COM4"}};
}

std::vector<hardware::DeviceConfig> scale_devices() { return {{"scale", "usb", "hid", {}}}; }

// The result points into `devices`, so the list must outlive it. Null means that no entry has the
// type.
const hardware::DeviceConfig* first_device_of_type(const std::vector<hardware::DeviceConfig>& devices,
                                                   std::string_view device_type) {
  for (const auto& d : devices)
    if (d.device_type == device_type) return &d;
  return nullptr;
}

std::optional<HidDeviceEntry> first_device_with_vendor(const std::vector<HidDeviceEntry>& devices,
                                                       std::uint16_t vendor_id) {
  for (const auto& d : devices)
    if (d.vendor_id == vendor_id) return d;
  return std::nullopt;
}

std::string masked_for_log(std::string_view text) {
  // Whole characters only: the last four code points, never a cut byte.
  std::size_t start = text.size();
  // Walks back from the end. A byte whose top bits are 10 continues a UTF-8 character and is not
  // counted, so for "xé123" the walk passes both bytes of "é" and stops at its first.
  for (int seen = 0; start > 0 && seen < 4;) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) ++seen;
  }
  return "****" + std::string(text.substr(start)) + " (" + std::to_string(text.size()) + " characters)";
}

}  // namespace cvl
