// Raw printing to an installed printer: the bytes go straight to the port
// device when the port is a local USB, COM or LPT port, or the path of a
// printer or serial device (/dev/usb/lp0, /dev/ttyUSB0), that can be opened;
// otherwise as one raw spooler job (datatype RAW) on the named printer.
// Shared by receipt printing, the label transports and the cash drawer.
#pragma once

#include <string>

#include "common/result.hpp"
#include "platform/printer_platform.hpp"

namespace cvl {

// Success, or an error text that begins "Print failed: ".
Status print_raw_to_windows_printer(const std::string& printer_name, const std::string& port, const std::string& bytes);

// Only the spooler route (no direct port write), same answers.
Status print_raw_through_spooler(const std::string& printer_name, const std::string& bytes);

// What a spooler job's outcome means: success only when printed, otherwise
// "Print failed: " and the spooler's message; a printer the spooler does not
// know empties the printer-port cache.
Status spooler_job_status(const RawJobOutcome& outcome);

}  // namespace cvl
