/*
 * Turns one card swipe into a masked card record. read_card takes the first card reader entry of
 * the list, gets raw bytes from a HID report or a serial line, and passes them to parse_card_data,
 * which cuts out one track, checks it and fills the record. No state is kept between calls. Of the
 * account number, only the last four digits reach the result.
 */
#include "devices/card_reader.hpp"

#include <string>

#include "common/text.hpp"
#include "devices/counter_device_lists.hpp"
#include "devices/serial_line.hpp"
#include "devices/serial_port_path.hpp"

namespace cvl {

namespace {

constexpr std::size_t kCardReportBuffer = 64;
constexpr std::size_t kSerialBuffer = 256;
constexpr auto kQuietGap = std::chrono::milliseconds(100);

// An empty text passes, so callers must check the length as well.
bool all_digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

Result<hardware::CardInfo> parse_card_data(std::string_view bytes) {
  const auto invalid = [] { return error("Invalid card data"); };
  std::string text = utf8_lossy(bytes);
  // The end mark is searched for after the start mark, so a stray '?' ahead of the '%' does no
  // harm. Bytes outside the two marks are dropped.
  auto start = text.find('%');
  if (start == std::string::npos) return invalid();
  auto end = text.find('?', start + 1);
  if (end == std::string::npos) return invalid();
  std::string_view track = std::string_view(text).substr(start + 1, end - start - 1);

  // Empty fields are kept, so positions stay fixed: "B41111234^DOE/JOHN^2512101" splits into the
  // account, name and expiry fields, and an empty name still leaves the expiry at index 2.
  std::vector<std::string_view> fields;
  for (std::size_t from = 0;;) {
    auto sep = track.find('^', from);
    fields.push_back(track.substr(from, sep == std::string_view::npos ? std::string_view::npos : sep - from));
    if (sep == std::string_view::npos) break;
    from = sep + 1;
  }
  // Both tests must come before the cuts below: fields[2] has to exist, and substr(1) on an empty
  // view throws.
  if (fields.size() < 3 || fields[0].empty()) return invalid();

  // An account number is digits; the expiry is YYMM. Anything else is a
  // misread, and cutting it could split a character.
  std::string_view account = fields[0].substr(1);
  std::string_view expiry = fields[2].substr(0, 4);
  if (account.size() < 4 || !all_digits(account) || expiry.size() < 4 || !all_digits(expiry)) return invalid();

  hardware::CardInfo card;
  // The first digit alone picks the name. The length check above guarantees that it exists.
  switch (account[0]) {
    case '4':
      card.card_type = "Visa";
      break;
    case '5':
      card.card_type = "MasterCard";
      break;
    case '3':
      card.card_type = "American Express";
      break;
    default:
      card.card_type = "Unknown";
  }
  card.card_number = "****" + std::string(account.substr(account.size() - 4));
  card.holder_name = std::string(trim_ascii(fields[1]));
  // The stripe holds the year first, so "2512" becomes "12/25".
  card.expiry_date = std::string(expiry.substr(2, 2)) + "/" + std::string(expiry.substr(0, 2));
  return card;
}

Result<hardware::CardInfo> read_card(HidBackend& backend, const std::vector<hardware::DeviceConfig>& devices,
                                     CardReaderTiming timing) {
  const auto* reader = first_device_of_type(devices, "card_reader");
  if (reader == nullptr) return error("Card reader not found");

  if (reader->connection == "usb") {
    auto initialised = backend.init();
    if (!initialised) return error("Failed to initialize HID API: " + initialised.error());
    auto attached = backend.enumerate();
    // Vendors are probed in list order, and the wait applies anew to each reader found. A failed
    // open or read ends the command at once, while an empty report, meaning no swipe came, moves
    // on to the next vendor.
    for (auto vendor : kCardReaderVendorIds) {
      auto entry = first_device_with_vendor(attached, vendor);
      if (!entry) continue;
      auto device = backend.open_path(entry->path);
      if (!device) return error("Failed to open card reader: " + device.error());
      auto report = (*device)->read(kCardReportBuffer, static_cast<int>(timing.hid_wait.count()));
      if (!report) return error("Failed to read card data: " + report.error());
      if (!report->empty())
        return parse_card_data(std::string_view(reinterpret_cast<const char*>(report->data()), report->size()));
    }
    return error("No card reader found or card not swiped");
  }

  if (reader->connection == "serial") {
    if (!reader->port) return error("Serial port not specified");
    auto device = serial_port_device(*reader->port);
    if (!device) return error("Failed to open serial port: " + device.error());
    auto line = SerialLine::open(*device, serial_8n1(9600, timing.serial_wait));
    if (!line) return error("Failed to open serial port: " + line.error());
    auto swipe = (*line)->read_burst(kSerialBuffer, timing.serial_wait, kQuietGap);
    if (!swipe) return error("Failed to read from serial port: " + swipe.error());
    // Silence gets its own error, so that it can be told from a swipe that came in but did not
    // parse.
    if (swipe->empty()) return error("No data received from card reader");
    return parse_card_data(*swipe);
  }

  return error("Unsupported card reader connection: " + reader->connection);
}

}  // namespace cvl
