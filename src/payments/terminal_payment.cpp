/*
 * Takes a card payment on an attached terminal: it checks the amount, scans the hardware, picks
 * the one device whose id matches the request and pays over its serial or USB connection. The
 * serial path sends a text line and judges the free-form or JSON answer; the USB path sends a
 * fixed binary report and judges one status byte. A decline is a normal result with success false,
 * while an error means the payment could not be attempted or its outcome is unclear. Hardware is
 * reached through the access object passed in, whose default version uses the real devices.
 */
#include "payments/terminal_payment.hpp"

#include <cctype>
#include <charconv>
#include <cmath>

#include "common/clock.hpp"
#include "common/json_reader.hpp"
#include "common/number_format.hpp"
#include "common/text.hpp"
#include "devices/serial_line.hpp"
#include "devices/serial_line_settings.hpp"
#include "devices/serial_port_path.hpp"
#include "drivers/driver_catalogue.hpp"
#include "drivers/hardware_scan.hpp"
#include "platform/hardware_probe.hpp"

namespace cvl::payments {

namespace {

using drivers::DeviceInfo;
using hardware::PaymentResult;
using Clock = std::chrono::steady_clock;

// Bounds the answer of a device that keeps sending without a line end.
constexpr std::size_t kMaxSerialAnswer = 256;

// Stands in when the terminal names no id of its own. Order 42 at 1700000000000 ms since the epoch
// gives TXN_42_1700000000000; the time keeps repeated attempts at one order apart unless they fall
// in the same millisecond.
std::string host_transaction_id(const std::string& order_id) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  return "TXN_" + order_id + "_" + std::to_string(ms.count());
}

// Fills what approved and declined payments have in common. The caller still has to set success
// and then the transaction id or the error.
PaymentResult result_for(const DeviceInfo& device, double amount) {
  PaymentResult r;
  r.method = "terminal";
  r.terminal = device.vendor_name + " " + device.product_name;
  r.amount = amount;
  r.timestamp = utc_now_rfc3339();
  return r;
}

std::vector<std::string> split_blank(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      if (!current.empty()) words.push_back(std::move(current));
      // A moved-from string has no guaranteed content, so it is cleared before the next word is
      // collected.
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

// Upper-case words made of letters and digits only.
std::vector<std::string> alphanumeric_words(std::string_view upper) {
  std::vector<std::string> words;
  std::string current;
  for (char c : upper) {
    // Any other byte ends a word, lower-case letters included, so the text must be upper-cased
    // first. "TIMED-OUT" gives TIMED and OUT, which lets it match the phrase "TIMED OUT".
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      current += c;
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

// Ignores case and punctuation at either end, so "[ok]" counts as a status word. The id search
// uses this to pass over the status itself.
bool is_status_word(std::string_view word) {
  std::string bare = ascii_upper(word);
  while (!bare.empty() && !std::isalnum(static_cast<unsigned char>(bare.back()))) bare.pop_back();
  while (!bare.empty() && !std::isalnum(static_cast<unsigned char>(bare.front()))) bare.erase(0, 1);
  for (std::string_view status : {"APPROVED", "SUCCESS", "OK", "DECLINED", "ERROR"})
    if (bare == status) return true;
  return false;
}

// Words and phrases that say a payment did not go through, as whole words;
// "DECLINED" and "ERROR" also decline inside other words.
constexpr std::string_view kFailureWords[] = {
    "DECLINED",  "DECLINE",  "ERROR",  "KO",   "FAILED", "FAIL",    "FAILURE", "DENIED",       "REFUSED", "REJECTED",
    "CANCELLED", "CANCELED", "CANCEL", "VOID", "VOIDED", "ABORTED", "ABORT",   "INSUFFICIENT", "TIMEOUT", "TIMED OUT"};

// Whether `phrase` (one word or several, upper case) stands in `words` as whole words.
bool holds_phrase(const std::vector<std::string>& words, std::string_view phrase) {
  auto parts = alphanumeric_words(phrase);
  if (parts.empty()) return false;
  // Adding on the left avoids subtracting unsigned sizes, which would wrap when the phrase has
  // more words than the answer. With words NOT and OK, the phrase "OK" is found at i = 1, while
  // BROKEN does not hold it.
  for (std::size_t i = 0; i + parts.size() <= words.size(); ++i) {
    bool all = true;
    for (std::size_t k = 0; k < parts.size() && all; ++k) all = words[i + k] == parts[k];
    if (all) return true;
  }
  return false;
}

bool is_alnum_ascii(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A "0" value after "=" or ":" ("APPROVED=0", "SUCCESS: '0'"); "0.50" is not one.
bool holds_zero_value(std::string_view upper) {
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (upper[i] != '=' && upper[i] != ':') continue;
    std::size_t j = i + 1;
    while (j < upper.size() &&
           (std::isspace(static_cast<unsigned char>(upper[j])) || upper[j] == '"' || upper[j] == '\''))
      ++j;
    // The zero must stand alone: "APPROVED=0" ends right after it and matches, while "=05" and ":
    // 0.50" go on with a digit or a point and do not.
    if (j < upper.size() && upper[j] == '0' &&
        (j + 1 == upper.size() || (!is_alnum_ascii(upper[j + 1]) && upper[j + 1] != '.')))
      return true;
  }
  return false;
}

// unknown and none differ in what follows: unknown ends the reading without a verdict, none passes
// the text on to the word rules.
enum class JsonOutcome { approved, declined, unknown, none };

struct JsonAnswer {
  JsonOutcome outcome = JsonOutcome::none;
  std::optional<std::string> transaction_id;
};

// Null, arrays and objects are not false values. The caller then finds they are not booleans
// either and reports unknown.
bool is_false_value(const json& value) {
  if (value.is_boolean()) return !value.get<bool>();
  if (value.is_number()) return value == 0;
  if (!value.is_string()) return false;
  const std::string text = ascii_upper(value.get<std::string>());
  return text.empty() || text == "FALSE" || text == "0" || text == "NO";
}

// A JSON object's answer reads by its "success" and "approved" fields (in
// any case): paid when each is true, declined when one is false, "false",
// 0, "0", "no" or empty; any other value leaves it unknown. A paid one names
// its id in "transaction_id", "transactionId" or "id". none: not a JSON
// object naming either field (duplicate keys: the last one counts, as on
// the page).
JsonAnswer read_json_answer(std::string_view text) {
  if (text.empty() || text.front() != '{') return {};
  auto parsed = parse_json_text(text, false);
  if (!parsed || !parsed->is_object()) return {};
  bool named = false;
  bool all_true = true;
  for (const auto& [key, value] : parsed->items()) {
    const std::string upper = ascii_upper(key);
    if (upper != "SUCCESS" && upper != "APPROVED") continue;
    named = true;
    // One false field decides at once, whatever the other says: {"success":true,"approved":0} is
    // declined. An earlier unclear value does not prevent this, so the order of the fields does
    // not matter.
    if (is_false_value(value)) return {JsonOutcome::declined, std::nullopt};
    // False has been ruled out above, so a boolean here is true. A 1 or "true" is no boolean and
    // makes the outcome unknown.
    all_true = all_true && value.is_boolean();
  }
  if (!named) return {};
  if (!all_true) return {JsonOutcome::unknown, std::nullopt};
  JsonAnswer answer{JsonOutcome::approved, std::nullopt};
  // The outer loop sets the preference: a transaction_id wins over an id field wherever they stand
  // in the object. Empty or non-string values are passed over.
  for (std::string_view id_key : {"TRANSACTION_ID", "TRANSACTIONID", "ID"})
    for (const auto& [key, value] : parsed->items())
      if (!answer.transaction_id && ascii_upper(key) == id_key && value.is_string() &&
          !value.get_ref<const std::string&>().empty())
        answer.transaction_id = value.get<std::string>();
  return answer;
}

// Accepts one to four significant hex digits without a prefix, since from_chars does not take
// "0x". Trailing characters fail the end check and "10000" fails the 16-bit limit.
std::optional<std::uint16_t> parse_hex_id(const std::string& cleaned) {
  unsigned value = 0;
  const char* end = cleaned.data() + cleaned.size();
  auto [ptr, ec] = std::from_chars(cleaned.data(), end, value, 16);
  if (cleaned.empty() || ec != std::errc() || ptr != end || value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Searches from the start after each removal, so a match formed by joining the remains goes too.
// The searched text must not be empty, since it would be found forever.
std::string remove_all(std::string text, std::string_view what) {
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what)) text.erase(pos, what.size());
  return text;
}

// Reads one answer: to its line end, 256 bytes, or the deadline, whichever
// comes first; line ends before the answer are skipped.
Result<std::string> read_answer_line(SerialLine& line, std::chrono::milliseconds timeout) {
  // One deadline covers the whole answer. Each read gets just the time left, so a device sending
  // slowly byte by byte cannot stretch the wait.
  auto deadline = Clock::now() + timeout;
  std::string bytes;
  while (bytes.size() < kMaxSerialAnswer) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    auto read = line.read_byte(left);
    if (read.status == SerialLine::ReadStatus::failed) return error(read.error);
    // Running out of time is no error: the bytes received so far, possibly none, are returned and
    // judged as the answer.
    if (read.status == SerialLine::ReadStatus::timed_out) break;
    bool line_end = read.byte == '\n' || read.byte == '\r';
    if (line_end && bytes.empty()) continue;
    if (line_end) break;
    bytes += static_cast<char>(read.byte);
  }
  return bytes;
}

Result<PaymentResult> pay_over_serial(const DeviceInfo& device, const TerminalPaymentRequest& request,
                                      const TerminalAccess& access) {
  auto ports = access.serial_ports ? access.serial_ports(device) : std::vector<std::string>{};
  if (ports.empty()) return error("No serial port found for terminal");
  // With several candidate ports nothing tells which one belongs to the terminal, so no payment
  // command is sent to a guess.
  if (ports.size() > 1) return error("Terminal has more than one serial port");
  const std::string& port = ports.front();
  auto path = serial_port_device(port);
  if (!path) return error("Failed to open serial port " + port + ": " + path.error());
  auto line = SerialLine::open(*path, serial_8n1(9600, access.answer_timeout));
  if (!line) return error("Failed to open serial port " + port + ": " + line.error());
  auto sent = (*line)->write_all(serial_payment_line(device.vendor_name, request.amount));
  if (!sent) return error("Failed to send command to terminal: " + sent.error());
  // The command is already out at this point. An error from here on does not prove that the
  // terminal took no payment.
  auto bytes = read_answer_line(**line, access.answer_timeout);
  if (!bytes) return error("Failed to read terminal response: " + bytes.error());
  SerialAnswer answer = read_serial_answer(*bytes);
  PaymentResult r = result_for(device, request.amount);
  switch (answer.kind) {
    case SerialAnswer::Kind::approved:
      r.success = true;
      // The terminal's own id is preferred.
      r.transaction_id = answer.transaction_id ? *answer.transaction_id : host_transaction_id(request.order_id);
      return r;
    case SerialAnswer::Kind::declined:
      r.success = false;
      r.error = answer.text;
      return r;
    case SerialAnswer::Kind::unknown:
      break;
  }
  return error("Unknown terminal response: " + answer.text);
}

Result<PaymentResult> pay_over_usb(const DeviceInfo& device, const TerminalPaymentRequest& request,
                                   std::uint32_t minor_units, const TerminalAccess& access) {
  if (!access.hid) return error("Failed to initialize HID API: no HID backend");
  auto init = access.hid->init();
  if (!init) return error("Failed to initialize HID API: " + init.error());
  // Ids may carry a 0x prefix in either case: "0x1A2B" becomes "1A2B" before it is parsed.
  std::string vendor_text = remove_all(remove_all(device.vendor_id, "0x"), "0X");
  auto vendor = parse_hex_id(vendor_text);
  if (!vendor) return error("Invalid vendor ID: " + vendor_text);
  std::string product_text = remove_all(remove_all(device.product_id, "0x"), "0X");
  auto product = parse_hex_id(product_text);
  if (!product) return error("Invalid product ID: " + product_text);
  auto opened = access.hid->open(*vendor, *product);
  if (!opened) return error("Failed to open USB device: " + opened.error());
  std::unique_ptr<HidDevice> hid = std::move(opened).value();  // closed when this returns
  auto sent = hid->write(usb_payment_report(minor_units));
  if (!sent) return error("Failed to send command to USB terminal: " + sent.error());
  auto answer = hid->read(64, static_cast<int>(access.answer_timeout.count()));
  if (!answer) return error("Failed to read USB terminal response: " + answer.error());
  const Bytes& bytes = *answer;
  // The length is checked before the bytes are indexed, so an empty or one-byte answer is an error
  // and not a decline.
  if (bytes.size() < 2 || bytes[0] != 0x02) return error("Invalid USB terminal response format");
  PaymentResult r = result_for(device, request.amount);
  // Zero is the approving status; any other value is a decline. No id is taken from the report, so
  // an approved payment gets a host-made one.
  if (bytes[1] == 0x00) {
    r.success = true;
    r.transaction_id = host_transaction_id(request.order_id);
  } else {
    r.success = false;
    r.error = "Payment declined by terminal";
  }
  return r;
}

}  // namespace

// The vendor is matched as a part of the name in any case. For 12.5, a Verifone name gives
// "AMOUNT:12.50", an Ingenico name "PAY;12.50" and any other "AMOUNT 12.50", each closed by a line
// feed.
std::string serial_payment_line(std::string_view vendor_name, double amount) {
  std::string vendor = ascii_lower(vendor_name);
  std::string value = format_fixed(amount, 2);
  if (vendor.find("verifone") != std::string::npos) return "AMOUNT:" + value + "\n";
  if (vendor.find("ingenico") != std::string::npos) return "PAY;" + value + "\n";
  return "AMOUNT " + value + "\n";
}

Result<std::uint32_t> payment_minor_units(double amount) {
  // NaN has to be caught here, because it would pass both comparisons below.
  if (!std::isfinite(amount)) return error("Invalid payment amount");
  // Rounding repairs binary fractions: 19.99 * 100 comes out just under 1999 and plain truncation
  // would charge 1998.
  double minor = std::round(amount * 100.0);
  if (minor < 1) return error("Payment amount must be greater than zero");
  // Checked before the cast, since converting a double outside the 32-bit range is undefined.
  if (minor > 4294967295.0) return error("Payment amount is too large for the terminal");
  return static_cast<std::uint32_t>(minor);
}

// Six bytes with the amount in the middle, highest byte first. 1250 minor units is 0x04E2 and
// gives 01 00 00 04 E2 00.
Bytes usb_payment_report(std::uint32_t minor) {
  return Bytes{0x01,
               static_cast<std::uint8_t>(minor >> 24),
               static_cast<std::uint8_t>(minor >> 16),
               static_cast<std::uint8_t>(minor >> 8),
               static_cast<std::uint8_t>(minor),
               0x00};
}

// Rules run from the strictest to the loosest: JSON fields, failure words, approval words,
// negations, a question mark, and last the search for an id. A text that no rule settles is
// returned without a kind being set here.
SerialAnswer read_serial_answer(std::string_view bytes) {
  std::string decoded = utf8_lossy(bytes);
  SerialAnswer answer;
  answer.text = std::string(trim_ascii(decoded));
  std::string upper = ascii_upper(answer.text);
  auto json_answer = read_json_answer(answer.text);
  switch (json_answer.outcome) {
    case JsonOutcome::approved:
      answer.kind = SerialAnswer::Kind::approved;
      answer.transaction_id = std::move(json_answer.transaction_id);
      return answer;
    case JsonOutcome::declined:
      answer.kind = SerialAnswer::Kind::declined;
      return answer;
    case JsonOutcome::unknown:
      // Stopping here keeps the word rules away from the JSON: in {"success":"maybe"} the field
      // name alone would count as an approval.
      return answer;
    case JsonOutcome::none:
      break;
  }
  auto words = alphanumeric_words(upper);
  bool failure = upper.find("DECLINED") != std::string::npos || upper.find("ERROR") != std::string::npos;
  // Failure is tested before approval, so "APPROVED - CANCELLED" is declined.
  for (std::string_view phrase : kFailureWords) failure = failure || holds_phrase(words, phrase);
  if (failure) {
    answer.kind = SerialAnswer::Kind::declined;
    return answer;
  }
  bool approval = false;
  for (std::string_view word : {"APPROVED", "SUCCESS", "OK"}) approval = approval || holds_phrase(words, word);
  if (!approval) return answer;
  // An approval word can be turned round by its context: "NOT APPROVED" and "APPROVED=0" are
  // declines.
  bool negated = holds_zero_value(upper);
  for (std::string_view word : {"NO", "NOT", "NON", "NEVER", "FALSE"}) negated = negated || holds_phrase(words, word);
  if (negated) {
    answer.kind = SerialAnswer::Kind::declined;
    return answer;
  }
  if (upper.find('?') != std::string::npos) return answer;
  answer.kind = SerialAnswer::Kind::approved;
  // Splits the text in its original case, so the id is kept as sent. In "OK 123 TXN12" the status
  // is skipped, 123 is too short, and TXN12 is taken for its TXN despite having five characters.
  // With no match the id stays empty and the serial path makes one.
  for (const auto& word : split_blank(decoded)) {
    if (is_status_word(word)) continue;
    if (word.size() > 5 || word.find("TXN") != std::string::npos) {
      answer.transaction_id = word;
      break;
    }
  }
  return answer;
}

TerminalAccess default_terminal_access() {
  TerminalAccess access;
  // Both callbacks hold the probe, so it lives as long as either of them or a copy does.
  auto probe = std::shared_ptr<HardwareProbe>(make_hardware_probe());
  access.scan = [probe] { return drivers::scan_devices(drivers::build_driver_catalogue(), *probe); };
  access.serial_ports = [probe](const DeviceInfo& d) {
    return probe->serial_ports_of_usb_device(d.vendor_id, d.product_id);
  };
  access.hid = hid_backend();
  return access;
}

Result<PaymentResult> process_terminal_payment(const TerminalPaymentRequest& request, const TerminalAccess& access) {
  // Comes before the scan, so a bad amount touches no hardware. The limits hold for serial
  // payments too, although just the USB path sends the minor units.
  CVL_TRY(minor_units, payment_minor_units(request.amount));
  // Printers found through the spooler all share the id Unknown_Unknown; it
  // names no device a payment could be sent to.
  if (ascii_icontains(request.terminal_id, "unknown"))
    return error("Terminal id does not name a USB device: " + request.terminal_id);
  std::vector<DeviceInfo> devices = access.scan ? access.scan() : std::vector<DeviceInfo>{};
  const DeviceInfo* terminal = nullptr;
  for (const auto& d : devices) {
    if (d.vendor_id + "_" + d.product_id != request.terminal_id) continue;
    // Two terminals of the same model share one id. The payment is refused rather than sent to
    // whichever was found first, which is why the loop goes on after a match.
    if (terminal != nullptr) return error("Terminal id is ambiguous: " + request.terminal_id);
    // Points into the local device list, which must stay unchanged until the payment is done.
    terminal = &d;
  }
  if (terminal == nullptr) return error("Terminal not found");
  if (terminal->driver_status.kind != drivers::DriverStatus::Kind::installed)
    return error("Terminal driver not installed");
  if (terminal->connection_type == "serial") return pay_over_serial(*terminal, request, access);
  if (terminal->connection_type == "usb") return pay_over_usb(*terminal, request, minor_units, access);
  return error("Unsupported connection type: " + terminal->connection_type);
}

}  // namespace cvl::payments
