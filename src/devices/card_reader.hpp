// The magnetic-stripe card reader: a USB HID reader of a known vendor, or a
// serial one, read once per command; the swipe is parsed as track 1. A swipe
// that does not parse answers "Invalid card data": a made-up card must never
// stand in for a real one.
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "devices/hardware.hpp"
#include "devices/hid_backend.hpp"

namespace cvl {

// Track 1: "%" format code and account number "^" holder name "^" YYMM and
// discretionary data "?". The answer carries only the masked number.
Result<hardware::CardInfo> parse_card_data(std::string_view bytes);

struct CardReaderTiming {
  std::chrono::milliseconds hid_wait{5000};
  std::chrono::milliseconds serial_wait{5000};
};

Result<hardware::CardInfo> read_card(HidBackend& backend, const std::vector<hardware::DeviceConfig>& devices,
                                     CardReaderTiming timing = {});

}  // namespace cvl
