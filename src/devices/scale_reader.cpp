/*
 * Reads one weight from the first configured device of type "scale". The connection text picks the
 * path: a serial scale is sent a request and its text answer is parsed, while a USB scale is found
 * by vendor id and its binary report decoded. Both parsers work on bytes alone and leave the time
 * stamp empty, so read_scale_weight adds it once a reading has succeeded.
 */
#include "devices/scale_reader.hpp"

#include <cmath>
#include <string>

#include "common/clock.hpp"
#include "common/number_format.hpp"
#include "common/text.hpp"
#include "devices/counter_device_lists.hpp"
#include "devices/serial_line.hpp"
#include "devices/serial_port_path.hpp"

namespace cvl {

namespace {
constexpr std::size_t kSerialBuffer = 64;
constexpr std::size_t kScaleReportBuffer = 8;
// Silence after which a serial answer counts as complete.
constexpr auto kQuietGap = std::chrono::milliseconds(100);
}  // namespace

// Lower-cases and splits the answer at white space: "1.250 KG\r\n" becomes the tokens "1.250" and
// "kg", giving 1.25 kg. A lone number is taken as kilograms, and tokens after the second are
// ignored.
Result<hardware::ScaleReading> scale_reading_from_answer(std::string_view bytes) {
  std::string text = ascii_lower(trim_ascii(utf8_lossy(bytes)));
  std::vector<std::string> tokens;
  std::string token;
  // The added space ends the last token, so the loop needs no extra step after it.
  for (char c : text + " ") {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      if (!token.empty()) tokens.push_back(std::move(token));
      // Also brings the moved-from string back to a known empty state.
      token.clear();
    } else {
      token.push_back(c);
    }
  }
  if (tokens.empty()) return error("Invalid scale response format");
  auto weight = parse_double(tokens[0]);
  // An infinity or NaN is refused like text that is no number.
  if (!weight || !std::isfinite(*weight)) return error("Failed to parse weight: invalid float literal");
  hardware::ScaleReading reading;
  reading.weight = *weight;
  reading.unit = tokens.size() > 1 ? tokens[1] : "kg";
  reading.stable = true;
  return reading;
}

Result<hardware::ScaleReading> scale_reading_from_report(const Bytes& report) {
  // Six bytes are the least that lets report[5] be read below.
  if (report.size() < 6) return error("Invalid scale data length");
  // Each byte is widened before its shift so the top one cannot run into a sign bit. D0 12 13 00
  // gives 1250000 mg, which the two divisions turn into 1.25 kg.
  std::uint32_t milligrams = static_cast<std::uint32_t>(report[0]) | (static_cast<std::uint32_t>(report[1]) << 8) |
                             (static_cast<std::uint32_t>(report[2]) << 16) |
                             (static_cast<std::uint32_t>(report[3]) << 24);
  hardware::ScaleReading reading;
  reading.weight = static_cast<double>(milligrams) / 1000.0 / 1000.0;
  reading.unit = "kg";
  reading.stable = report[5] == 0;
  return reading;
}

Result<hardware::ScaleReading> read_scale_weight(HidBackend& backend,
                                                 const std::vector<hardware::DeviceConfig>& devices,
                                                 ScaleTiming timing) {
  const auto* scale = first_device_of_type(devices, "scale");
  if (scale == nullptr) return error("Scale not found");

  // Stamps a good reading with the current UTC time and passes an error through unchanged.
  auto stamped = [](Result<hardware::ScaleReading> r) -> Result<hardware::ScaleReading> {
    if (r) r->timestamp = utc_now_rfc3339();
    return r;
  };

  if (scale->connection == "serial") {
    if (!scale->port) return error("Serial port not specified");
    auto device = serial_port_device(*scale->port);
    if (!device) return error("Failed to open scale serial port: " + device.error());
    auto line = SerialLine::open(*device, serial_8n1(9600, timing.wait));
    if (!line) return error("Failed to open scale serial port: " + line.error());
    auto sent = (*line)->write_all("W\r\n");
    if (!sent) return error("Failed to send weight request: " + sent.error());
    auto answer = (*line)->read_burst(kSerialBuffer, timing.wait, kQuietGap);
    if (!answer) return error("Failed to read from scale: " + answer.error());
    if (answer->empty()) return error("No data received from scale");
    return stamped(scale_reading_from_answer(*answer));
  }

  if (scale->connection == "usb") {
    auto initialised = backend.init();
    if (!initialised) return error("Failed to initialize HID API: " + initialised.error());
    // One enumeration serves all vendors; they are tried in the order of kScaleVendorIds, not in
    // the order of attachment.
    auto attached = backend.enumerate();
    for (auto vendor : kScaleVendorIds) {
      auto entry = first_device_with_vendor(attached, vendor);
      if (!entry) continue;
      auto device = backend.open_path(entry->path);
      if (!device) return error("Failed to open scale: " + device.error());
      auto report = (*device)->read(kScaleReportBuffer, static_cast<int>(timing.wait.count()));
      if (!report) return error("Failed to read scale data: " + report.error());
      // An empty report means the wait ran out, so the next vendor gets its turn with a full wait
      // of its own. A failed open or read ends the search instead.
      if (!report->empty()) return stamped(scale_reading_from_report(*report));
    }
    return error("No compatible scale found");
  }

  return error("Unsupported scale connection: " + scale->connection);
}

}  // namespace cvl
