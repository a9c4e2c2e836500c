// The printer port names a user can choose from: the ports of the installed
// printers (upper case, without virtual ones) plus USB001..USB010 and
// COM1..COM10, without duplicates, USB ports first. Never fails.
#pragma once

#include <string>
#include <vector>

#include "platform/printer_platform.hpp"

namespace cvl {

std::vector<std::string> scan_printer_ports();

// The list built from a printer listing; a failed or unreadable listing
// adds only the fixed names.
std::vector<std::string> printer_ports_from_listing(const PrinterListing& listing);

}  // namespace cvl
