// Log lines: plain lines on standard output or standard error, begun by an
// emoji status mark or a bracketed tag ("[SYNC] ", "[WebSocket]", ...). There
// is no log file and no level beyond the tag; callers write the whole line.
// Each call writes one complete line atomically with respect to other calls.
#pragma once

#include <string_view>

namespace cvl {

void log_out(std::string_view line);
void log_err(std::string_view line);

}  // namespace cvl
