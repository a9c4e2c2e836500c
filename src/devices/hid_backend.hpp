// The HID library behind a small interface: initialise, enumerate, open by
// ids or by path, and write and read reports on an open device. The host
// uses hidapi; tests install a scripted backend, because these machines have
// no HID devices at all. Errors are the library's own texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace cvl {

using Bytes = std::vector<std::uint8_t>;

struct HidDeviceEntry {
  std::string path;
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
};

// One open device; closed when destroyed.
class HidDevice {
 public:
  virtual ~HidDevice() = default;
  // Sends one output report; the first byte is the report number.
  virtual Status write(const Bytes& report) = 0;
  // One input report of at most `max` bytes, waiting at most `timeout_ms`
  // (0: do not wait). Empty when the wait ended without a report.
  virtual Result<Bytes> read(std::size_t max, int timeout_ms) = 0;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  virtual Status init() = 0;
  virtual std::vector<HidDeviceEntry> enumerate() = 0;
  // The first attached device with these ids.
  virtual Result<std::unique_ptr<HidDevice>> open(std::uint16_t vendor_id, std::uint16_t product_id) = 0;
  virtual Result<std::unique_ptr<HidDevice>> open_path(const std::string& path) = 0;
};

// The backend in use: hidapi unless a test replaced it.
std::shared_ptr<HidBackend> hid_backend();
// Replaces the backend (tests); null restores hidapi.
void set_hid_backend(std::shared_ptr<HidBackend> backend);

// The hidapi backend.
std::shared_ptr<HidBackend> make_hidapi_backend();

}  // namespace cvl
