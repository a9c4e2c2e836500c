// The process-wide registry of open HID devices, keyed "VVVV:PPPP" (vendor
// and product id as four upper-case hexadecimal digits each). A device is
// opened by the first report written to it and stays open for later reads.
// One lock guards the map, and both operations hold it for their whole run,
// so all HID reports of the process are serialised. A device whose write or
// read fails is closed and dropped, so a replugged device is opened afresh
// by the next write.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "devices/hid_backend.hpp"

namespace cvl {

// "05E0:1200"
std::string usb_device_key(std::uint16_t vendor_id, std::uint16_t product_id);

class UsbDeviceRegistry {
 public:
  // Writes `report` unchanged as one output report, opening the device
  // first when it is not in the registry:
  // "Command sent to USB device {VID}:{PID}".
  Result<std::string> send(HidBackend& backend, std::uint16_t vendor_id, std::uint16_t product_id, const Bytes& report);
  // One input report of at most 64 bytes, waiting at most `timeout_ms`
  // (default 5000); an empty list when none came in time. Never opens.
  Result<Bytes> read(std::uint16_t vendor_id, std::uint16_t product_id, std::optional<std::int32_t> timeout_ms);

  bool is_open(std::uint16_t vendor_id, std::uint16_t product_id);

  // The registry the commands use, made on first use.
  static UsbDeviceRegistry& instance();

 private:
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<HidDevice>> devices_;
};

}  // namespace cvl
