// The process-wide printer-port cache: port text (exact, case-sensitive, the
// "tcp://" prefix already removed) -> the Windows printer name last chosen for
// it. Filled by receipt printing and the cash drawer; emptied by
// reset_printer_cache and by a spooler's "Printer not found" answer.
//
// One mutex guards the map and is held only inside each call, never across
// printing or PowerShell work. No size limit, no expiry.
#pragma once

#include <optional>
#include <string>

namespace cvl {

std::optional<std::string> get_cached_printer_name(const std::string& port);
// Stores the pair, replacing an earlier name for the port.
void cache_printer_name(const std::string& port, const std::string& printer_name);
void clear_printer_cache();

}  // namespace cvl
