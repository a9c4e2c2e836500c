#include "printing/raw_printing.hpp"

#include "common/log.hpp"
#include "common/text.hpp"
#include "platform/port_map.hpp"
#include "platform/printer_port_device.hpp"
#include "platform/printer_system.hpp"
#include "printing/printer_port_cache.hpp"

namespace cvl {

Status read_spooler_answer(const std::string& out) {
  if (out.find("SUCCESS") != std::string::npos) return ok_status();
  if (out.find("ERROR") != std::string::npos) {
    if (out.find("Printer not found") != std::string::npos) clear_printer_cache();
    std::string message = out;
    auto first = out.find("ERROR:");
    if (first != std::string::npos) {
      auto start = first + 6;
      auto next = out.find("ERROR:", start);
      message =
          std::string(trim_ascii(out.substr(start, next == std::string::npos ? std::string::npos : next - start)));
    }
    return error("Print failed: " + message);
  }
  auto answer = trim_ascii(out);
  // PowerShell that never ran prints nothing; the job did not reach the spooler.
  if (answer.empty()) return error("Print failed: no answer from the print spooler");
  return error("Print failed: " + std::string(answer));
}

Status print_raw_through_spooler(const std::string& printer_name, const std::string& bytes) {
  auto output = printer_system().send_raw(printer_name, bytes, RawJobForm::receipt);
  log_err("[print_receipt] PowerShell stdout: " + output.out);
  if (!output.err.empty()) log_err("[print_receipt] PowerShell stderr: " + output.err);
  return read_spooler_answer(output.out);
}

Status print_raw_to_windows_printer(const std::string& printer_name, const std::string& port,
                                    const std::string& bytes) {
  // Only real port devices are written directly; anything else (a TCP/IP
  // port name, a caller's free text) goes to the spooler.
  if (parse_port_name(port) && write_to_port_device(port, bytes).ok()) return ok_status();
  return print_raw_through_spooler(printer_name, bytes);
}

}  // namespace cvl
