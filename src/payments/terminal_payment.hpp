// Card-terminal payments: charge an amount on a terminal that a fresh
// hardware scan finds, by its id "VVVV_PPPP" (vendor and product id), over
// the terminal's own serial port (a text line) or over USB HID (a six-byte
// report). An approval or a decline is a PaymentResult; an error text means
// the outcome is not known.
//
// The request goes only to the device the id names: an id that names no USB
// device ("Unknown_Unknown", as printers found through the spooler have) or
// more than one scanned device is refused, and a serial terminal is reached
// only on a port that belongs to that device. Amounts that are not positive
// or do not fit the wire format are refused before anything is scanned.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "devices/hardware.hpp"
#include "devices/hid_backend.hpp"
#include "drivers/driver_records.hpp"

namespace cvl::payments {

struct TerminalPaymentRequest {
  std::string terminal_id;
  double amount = 0;  // major units
  std::string order_id;
};

// What a payment reaches the terminal through.
struct TerminalAccess {
  // The full device scan.
  std::function<std::vector<drivers::DeviceInfo>()> scan;
  // The serial ports that belong to one scanned device.
  std::function<std::vector<std::string>(const drivers::DeviceInfo&)> serial_ports;
  std::shared_ptr<HidBackend> hid;
  // How long the terminal may take to answer.
  std::chrono::milliseconds answer_timeout{30'000};
};

// The scan and ports of this platform's hardware probe, the process's HID backend.
TerminalAccess default_terminal_access();

Result<hardware::PaymentResult> process_terminal_payment(const TerminalPaymentRequest& request,
                                                         const TerminalAccess& access);

// The request line by the vendor: "AMOUNT:12.50\n" (Verifone), "PAY;12.50\n"
// (Ingenico), "AMOUNT 12.50\n" (anything else).
std::string serial_payment_line(std::string_view vendor_name, double amount);

// The amount in minor units, or the refusal text.
Result<std::uint32_t> payment_minor_units(double amount);

// Report 1 (sale), the minor units as unsigned 32-bit big-endian, then 0.
Bytes usb_payment_report(std::uint32_t minor_units);

// How a serial terminal's answer reads, the page's rule too. It approves
// only when it holds an approval word ("APPROVED", "SUCCESS", "OK", as whole
// words) and nothing that says otherwise. A failure word declines it
// ("DECLINED" and "ERROR" anywhere; "FAILED", "CANCELLED", "TIMEOUT" and the
// like as whole words); so does a negation ("NO", "NOT", "NON", "NEVER"),
// "FALSE" or a "0" value after "=" or ":" beside an approval word. A question
// mark, or no approval word, leaves it unknown. A JSON answer reads by its
// "success" and "approved" fields alone, and names its id in
// "transaction_id" or "id". Otherwise the transaction id is the first
// blank-separated word longer than five bytes or holding "TXN" that is not
// itself a status word.
struct SerialAnswer {
  enum class Kind { approved, declined, unknown };
  Kind kind = Kind::unknown;
  std::optional<std::string> transaction_id;  // approved only; absent: none in the answer
  std::string text;                           // the answer, trimmed
};
SerialAnswer read_serial_answer(std::string_view bytes);

}  // namespace cvl::payments
