// The built-in device lists of the barcode scanner, card reader and scale
// commands, the vendor ids their USB paths probe, and the probe itself: the
// first HID device of the enumeration with a vendor id, whatever its product.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "devices/hardware.hpp"
#include "devices/hid_backend.hpp"

namespace cvl {

std::vector<hardware::DeviceConfig> barcode_scanner_devices();
std::vector<hardware::DeviceConfig> card_reader_devices();
// One USB HID scale: the USB path needs no port name.
std::vector<hardware::DeviceConfig> scale_devices();

const hardware::DeviceConfig* first_device_of_type(const std::vector<hardware::DeviceConfig>& devices,
                                                   std::string_view device_type);

inline constexpr std::uint16_t kScannerVendorIds[] = {0x05E0, 0x0C2E, 0x1D90, 0x1A86};
inline constexpr std::uint16_t kCardReaderVendorIds[] = {0x0801, 0x0ACD, 0x1A86, 0x1A86};
inline constexpr std::uint16_t kScaleVendorIds[] = {0x0922, 0x0EB8, 0x1A86};

std::optional<HidDeviceEntry> first_device_with_vendor(const std::vector<HidDeviceEntry>& devices,
                                                       std::uint16_t vendor_id);

// "****1234 (13 characters)": enough to follow a device in the log without
// writing what it read.
std::string masked_for_log(std::string_view text);

}  // namespace cvl
