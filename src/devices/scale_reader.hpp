// The scale: a USB HID scale of a known vendor, or a serial one asked with
// "W\r\n". A scale that is not there, or answers nothing usable, answers an
// error: a made-up weight must never reach a till.
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "devices/hardware.hpp"
#include "devices/hid_backend.hpp"

namespace cvl {

// A serial scale's answer: a number and, optionally, its unit ("1.250 KG").
// The time stamp is left empty for the caller.
Result<hardware::ScaleReading> scale_reading_from_answer(std::string_view bytes);

// A HID report: milligrams as a 32-bit little-endian number in bytes 1 to 4,
// stable when byte 6 is 0.
Result<hardware::ScaleReading> scale_reading_from_report(const Bytes& report);

struct ScaleTiming {
  std::chrono::milliseconds wait{2000};
};

Result<hardware::ScaleReading> read_scale_weight(HidBackend& backend,
                                                 const std::vector<hardware::DeviceConfig>& devices,
                                                 ScaleTiming timing = {});

}  // namespace cvl
