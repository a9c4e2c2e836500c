// The printer port names a user can choose from: the ports of the installed
// printers (upper case, without virtual ones) plus USB001..USB010 and
// COM1..COM10, without duplicates, USB ports first. Never fails.
#pragma once

#include <string>
#include <vector>

namespace cvl {

std::vector<std::string> scan_printer_ports();

// The list built from a printer listing (JSON text of objects with PortName;
// one object counts as a list of one); a failed or unreadable listing adds
// only the fixed names.
std::vector<std::string> printer_ports_from_listing(int exit_code, const std::string& listing);

}  // namespace cvl
