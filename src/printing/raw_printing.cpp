#include "printing/raw_printing.hpp"

#include "common/log.hpp"
#include "common/text.hpp"
#include "platform/port_map.hpp"
#include "platform/printer_platform.hpp"
#include "platform/printer_port_device.hpp"
#include "printing/printer_port_cache.hpp"
#include "printing/virtual_printer.hpp"

namespace cvl {

Status spooler_job_status(const RawJobOutcome& outcome) {
  switch (outcome.kind) {
    case RawJobOutcome::Kind::printed:
      return ok_status();
    case RawJobOutcome::Kind::printer_not_found:
      clear_printer_cache();
      break;
    case RawJobOutcome::Kind::no_answer:
      return error("Print failed: no answer from the print spooler");
    case RawJobOutcome::Kind::failed:
    case RawJobOutcome::Kind::no_device:
      break;
  }
  return error("Print failed: " + outcome.message);
}

Status print_raw_through_spooler(const std::string& printer_name, const std::string& bytes) {
  auto outcome = printer_platform().send_raw(printer_name, bytes, RawJobForm::receipt,
                                             VirtualPrinterRule{is_virtual_printer_name, is_virtual_port});
  auto status = spooler_job_status(outcome);
  log_err("[print_receipt] Spooler answer: " + (status ? std::string("printed") : status.error()));
  return status;
}

Status print_raw_to_windows_printer(const std::string& printer_name, const std::string& port,
                                    const std::string& bytes) {
  // A port name, or a printer given by its device file (/dev/usb/lp0, a
  // serial line), is written directly; the port map only accepts paths under
  // the device folders and only character devices are opened. Anything else
  // (a TCP/IP port name, a caller's free text) goes to the spooler.
  if (auto device = serial_device_path(port); device && write_to_device_file(*device, bytes).ok()) return ok_status();
  return print_raw_through_spooler(printer_name, bytes);
}

}  // namespace cvl
