// Raw printing to an installed printer: the bytes go straight to the port
// device when the port is a local USB, COM or LPT port that can be opened,
// otherwise as one raw spooler job (datatype RAW) on the named printer.
// Shared by receipt printing, the label transports and the cash drawer.
#pragma once

#include <string>

#include "common/result.hpp"

namespace cvl {

// Success, or an error text that begins "Print failed: ".
Status print_raw_to_windows_printer(const std::string& printer_name, const std::string& port, const std::string& bytes);

// Only the spooler route (no direct port write), same answers.
Status print_raw_through_spooler(const std::string& printer_name, const std::string& bytes);

// Reads the spooler script's answer. Only the success marker counts as
// printed; "ERROR: ..." answers give the message after the marker (and a
// "Printer not found" answer empties the printer-port cache); any other
// answer, and an empty one, is a failure too.
Status read_spooler_answer(const std::string& out);

}  // namespace cvl
